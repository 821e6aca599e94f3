/*
 * Turns a computed LUT into a titled cube with comment lines and hands both to WriteCube. The node
 * order passes through unchanged, since the LUT's values are copied straight across. The method
 * name serves both the comments and the default title.
 */
#include "transfer/transfer_cube.h"

#include <charconv>

namespace {

const char* MethodName(TransferMethod method) { return method == TransferMethod::kIdt ? "idt" : "mkl"; }

// to_chars ignores the locale and writes no terminating zero, so the string is cut at result.ptr;
// 1.0 gives "1" and 0.35 gives "0.35".
std::string ShortestText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

Cube TransferCube(const TransferLut& lut, const std::string& title) {
    Cube cube;
    cube.dimensions = CubeDimensions::kThree;
    cube.size = lut.size;
    cube.title = title;
    cube.values.assign(lut.values.begin(), lut.values.end());
    return cube;
}

std::vector<std::string> TransferCubeComments(const TransferLut& lut, const TransferCubeInfo& info) {
    std::vector<std::string> lines;
    lines.push_back(std::string("Huemimic joint colour transfer, method ") + MethodName(info.method) + ", " +
                    std::to_string(lut.size) + " points per axis, strength " + ShortestText(info.strength));
    const MeasuredRgb& rgb = info.measured_in;
    // Only when both fields are empty does one sentence cover them; "BT.709" with an empty range
    // gives "matrix BT.709, range not known".
    if (rgb.matrix.empty() && rgb.range.empty()) {
        lines.push_back("Measured in RGB whose matrix and range were not known");
    } else {
        lines.push_back("Measured in RGB converted from YUV with matrix " +
                        (rgb.matrix.empty() ? std::string("(not known)") : rgb.matrix) + ", " +
                        (rgb.range.empty() ? std::string("range not known") : rgb.range + " range"));
    }
    lines.push_back("Apply it to RGB converted the same way: another matrix or range gives another result");
    return lines;
}

void WriteTransferCube(std::ostream& out, const TransferLut& lut, const TransferCubeInfo& info,
                       const std::string& title) {
    // The default is resolved here, so TransferCube itself keeps an empty title as it is.
    const std::string name = title.empty() ? std::string("Huemimic ") + MethodName(info.method) : title;
    WriteCube(out, TransferCube(lut, name), TransferCubeComments(lut, info));
}
