// The .cube reader on arbitrary bytes. A file that reads must hold a size in
// range and finite values, one triple per point; it is written back and read
// again (the same cube must come back), and applied to a row of every colour
// corner as ApplyCube would, at 8 and 16 bits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "lut/cube.h"
#include "lut/cube_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Cube cube;
    try {
        cube = ParseCube(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const CubeInputError& error) {
        if (std::string(error.what()).rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    const bool three = cube.dimensions == CubeDimensions::kThree;
    if (cube.size < 2 || cube.size > (three ? kMaxCube3dSize : kMaxCube1dSize)) std::abort();
    if (cube.values.size() != cube.Points() * 3) std::abort();
    for (const float value : cube.values) {
        if (!std::isfinite(value)) std::abort();
    }

    // A title that would not read back is refused by the writer instead.
    if (cube.title.find('"') == std::string::npos) {
        std::ostringstream out;
        WriteCube(out, cube, {"fuzz"});
        if (!(ParseCube(out.str()) == cube)) std::abort();
    }

    std::uint8_t bytes[3][8] = {
        {0, 255, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 0, 0, 255, 255}, {0, 0, 0, 0, 255, 255, 255, 255}};
    std::uint16_t words[3][8];
    for (int p = 0; p < 3; ++p) {
        for (int x = 0; x < 8; ++x) words[p][x] = static_cast<std::uint16_t>(bytes[p][x] * 257);
    }
    std::uint8_t* const out8[3] = {bytes[0], bytes[1], bytes[2]};
    const std::uint8_t* const in8[3] = {bytes[0], bytes[1], bytes[2]};
    std::uint16_t* const out16[3] = {words[0], words[1], words[2]};
    const std::uint16_t* const in16[3] = {words[0], words[1], words[2]};
    if (three) {
        const CubeGrid grid8 = MakeCubeGrid(cube, 8), grid16 = MakeCubeGrid(cube, 16);
        for (const CubeInterpolation interpolation :
             {CubeInterpolation::kTetrahedral, CubeInterpolation::kTrilinear}) {
            InitCubeKernels(KernelLevel::kPlain).Row8(interpolation)(in8, out8, 8, grid8);
            InitCubeKernels(KernelLevel::kPlain).Row16(interpolation)(in16, out16, 8, grid16);
        }
    } else {
        ApplyCubeCurves8(in8, out8, 8, MakeCubeCurves(cube, 8));
        ApplyCubeCurves16(in16, out16, 8, MakeCubeCurves(cube, 16));
    }
    return 0;
}
