// A `.cube` look-up table as Adobe's format and the tools that follow it
// (ffmpeg's lut3d and lut1d, editors, OCIO) read and write it: a 3-D grid of
// RGB triples with red fastest, or three 1-D curves, over a domain per axis.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by the reader with what is wrong and where ("line 7: expected 3
// values, found 4"); the functions that read a cube name themselves and the
// file around it.
class CubeInputError : public std::runtime_error {
public:
    explicit CubeInputError(const std::string& description) : std::runtime_error(description) {}
};

enum class CubeDimensions { kThree, kOne };

inline constexpr int kMinCube3dSize = 2;
inline constexpr int kMaxCube3dSize = 65;
inline constexpr int kMinCube1dSize = 2;
inline constexpr int kMaxCube1dSize = 65536;
// A 65-point cube is a few MiB of text; far more is not a cube, and an
// endless input (a device, a pipe) is refused before it fills memory.
inline constexpr std::size_t kMaxCubeFileBytes = std::size_t{64} << 20;

struct Cube {
    CubeDimensions dimensions = CubeDimensions::kThree;
    // Points per axis of a 3-D cube, entries of a 1-D one.
    int size = 0;
    std::string title;
    std::array<float, 3> domain_min{0.0f, 0.0f, 0.0f};
    std::array<float, 3> domain_max{1.0f, 1.0f, 1.0f};
    // Red, green, blue of each point, in file order: for a 3-D cube point
    // (r, g, b) is at ((b * size + g) * size + r) * 3.
    std::vector<float> values;

    std::size_t Points() const {
        const auto n = static_cast<std::size_t>(size);
        return dimensions == CubeDimensions::kThree ? n * n * n : n;
    }
    bool operator==(const Cube&) const = default;
};

// The identity cube of a size: every point maps to itself.
Cube IdentityCube(CubeDimensions dimensions, int size);

// Parses the text of a `.cube` file: TITLE "...", LUT_3D_SIZE or
// LUT_1D_SIZE, DOMAIN_MIN and DOMAIN_MAX (or LUT_3D_INPUT_RANGE and
// LUT_1D_INPUT_RANGE, one range for all axes, as some editors write), lines
// starting with '#', blank lines and LF or CR LF line ends. Raises
// CubeInputError naming the line at fault.
Cube ParseCube(std::string_view text);

// The rest of the stream, read whole but bounded by kMaxCubeFileBytes, parsed.
Cube ReadCube(std::istream& in);

// Writes the standard text: the comment lines given (each after "# "), TITLE
// when there is one, the size, DOMAIN_MIN and DOMAIN_MAX, then the points.
// Each value is written as its shortest text that reads back as the same
// float, so a cube read back equals the one written, and a value k / 65535
// keeps its 16-bit sample.
void WriteCube(std::ostream& out, const Cube& cube, const std::vector<std::string>& comments = {});
