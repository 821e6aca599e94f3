// The joint transfer as the `.cube` file that ffmpeg's lut3d, editors and
// OCIO read: TITLE, LUT_3D_SIZE, DOMAIN_MIN/MAX 0 and 1, red fastest, each
// value the shortest text that reads back as the same float (enough for any
// 16-bit sample), after comment lines that say how it was made and which RGB
// it was measured in. A cube applied after another YUV-to-RGB conversion
// than the one measured gives another result, so the file says which.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lut/cube.h"
#include "transfer/transfer_lut.h"

// How the measured clips' RGB came about, as far as the host knows it; an
// empty field is not known. Both empty: nothing is known.
struct MeasuredRgb {
    std::string matrix;  // e.g. "BT.709", "BT.601"
    std::string range;   // e.g. "limited", "full"
};

struct TransferCubeInfo {
    TransferMethod method = TransferMethod::kIdt;
    double strength = 1.0;
    MeasuredRgb measured_in;
};

// The LUT as a 3-D cube (values as floats) with the title given.
Cube TransferCube(const TransferLut& lut, const std::string& title);

// The comment lines of the file, without their "# ".
std::vector<std::string> TransferCubeComments(const TransferLut& lut, const TransferCubeInfo& info);

// The whole text; the title defaults to the method's name. Raises
// std::invalid_argument (from WriteCube) for a title or a measured-in text
// holding a line end or, in the title, a quote.
void WriteTransferCube(std::ostream& out, const TransferLut& lut, const TransferCubeInfo& info,
                       const std::string& title = "");
