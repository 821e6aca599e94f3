// The joint transfer on raw images, for bench/transfer_quality.py: reads two
// raw RGB images (8-bit R, G, B per pixel, row by row), measures their joint
// histograms, computes the transfer LUT from the first (the footage to
// grade) to the second (the reference), applies it with the tetrahedral cube
// kernel as a host's function would, and writes the graded image raw.
// "curves" applies the per-channel curves instead (the channel match of an
// RGB32 clip), so the script can set the two side by side.
//
//   transfer_quality_tool <idt|mkl|curves> <width> <height> <footage.rgb>
//       <reference.rgb> <out.rgb> [<cube size>] [<cube file to write>]
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "histogram/deep_histogram.h"
#include "histogram/joint_histogram_accumulator.h"
#include "lut/cube.h"
#include "lut/cube_kernels.h"
#include "matching/deep_match_curve.h"
#include "transfer/transfer_cube.h"
#include "transfer/transfer_lut.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> planes[3];  // G, B, R, as planar RGB is stored
};

Image ReadImage(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!in.eof() && !in.good()) throw std::runtime_error(path + ": cannot be read");
    if (bytes.size() != count * 3) {
        throw std::runtime_error(path + ": " + std::to_string(bytes.size()) + " bytes, not the " +
                                 std::to_string(count * 3) + " of a " + std::to_string(width) + "x" +
                                 std::to_string(height) + " RGB image");
    }
    Image image{width, height, {}};
    for (auto& plane : image.planes) plane.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        image.planes[2][i] = static_cast<std::uint8_t>(bytes[3 * i]);
        image.planes[0][i] = static_cast<std::uint8_t>(bytes[3 * i + 1]);
        image.planes[1][i] = static_cast<std::uint8_t>(bytes[3 * i + 2]);
    }
    return image;
}

void WriteImage(const std::string& path, const Image& image) {
    std::string bytes(image.planes[0].size() * 3, '\0');
    for (std::size_t i = 0; i < image.planes[0].size(); ++i) {
        bytes[3 * i] = static_cast<char>(image.planes[2][i]);
        bytes[3 * i + 1] = static_cast<char>(image.planes[0][i]);
        bytes[3 * i + 2] = static_cast<char>(image.planes[1][i]);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

PlaneView View(const std::vector<std::uint8_t>& plane, int width, int height) {
    return {plane.data(), width, width, height};
}

JointHistogram JointOf(const Image& image) {
    JointHistogramAccumulator accumulator(8);
    accumulator.AddPlanarRows(View(image.planes[0], image.width, image.height),
                              View(image.planes[1], image.width, image.height),
                              View(image.planes[2], image.width, image.height));
    return accumulator.Result();
}

// Channels in the channel histogram's order: blue, green, red.
DeepChannelHistogram ChannelsOf(const Image& image) {
    DeepChannelHistogram histogram;
    const std::vector<std::uint8_t>* planes[3] = {&image.planes[1], &image.planes[0], &image.planes[2]};
    for (int k = 0; k < 3; ++k) {
        LevelDistribution counts(256, 0.0);
        for (const std::uint8_t v : *planes[k]) counts[v] += 1.0;
        histogram.channels[k] = NormaliseLevels(counts);
    }
    return histogram;
}

Image Transfer(const Image& footage, const Image& reference, TransferMethod method, int size,
               const std::string& cube_path) {
    const TransferLut lut = ComputeTransferLut(JointOf(footage), JointOf(reference), method, size);
    std::ostringstream text;
    WriteTransferCube(text, lut, {method, 1.0, {}});
    if (!cube_path.empty()) {
        std::ofstream out(cube_path, std::ios::binary);
        out << text.str();
        if (!out) throw std::runtime_error(cube_path + ": cannot be written");
    }
    // Through the text, as a cube written and applied would go.
    const CubeGrid grid = MakeCubeGrid(ParseCube(text.str()), 8);
    const Cube8RowKernel kernel = InitCubeKernels(ChooseKernelLevel()).Row8(CubeInterpolation::kTetrahedral);
    Image out = footage;
    for (int y = 0; y < footage.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(footage.width);
        const std::uint8_t* const in[3] = {footage.planes[0].data() + at, footage.planes[1].data() + at,
                                           footage.planes[2].data() + at};
        std::uint8_t* const rows[3] = {out.planes[0].data() + at, out.planes[1].data() + at,
                                       out.planes[2].data() + at};
        kernel(in, rows, static_cast<std::size_t>(footage.width), grid);
    }
    return out;
}

Image Curves(const Image& footage, const Image& reference) {
    const DeepChannelCurveSet curves = MatchDeepChannelCurves(ChannelsOf(footage), ChannelsOf(reference));
    Image out = footage;
    const int plane_of_channel[3] = {1, 0, 2};  // blue, green, red
    for (int k = 0; k < 3; ++k) {
        for (std::uint8_t& v : out.planes[plane_of_channel[k]])
            v = static_cast<std::uint8_t>(curves.curves[k][v]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || argc > 9) {
        std::cerr << "usage: transfer_quality_tool <idt|mkl|curves> <width> <height> <footage.rgb> "
                     "<reference.rgb> <out.rgb> [<cube size>] [<cube file to write>]\n";
        return 2;
    }
    try {
        const std::string mode = argv[1];
        const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
        if (width <= 0 || height <= 0) throw std::runtime_error("the width and height must be above 0");
        const int size = argc > 7 ? std::atoi(argv[7]) : kDefaultLutSize;
        const std::string cube_path = argc > 8 ? argv[8] : "";
        const Image footage = ReadImage(argv[4], width, height);
        const Image reference = ReadImage(argv[5], width, height);
        if (mode == "curves") {
            WriteImage(argv[6], Curves(footage, reference));
        } else if (const auto method = ParseTransferMethod(mode)) {
            WriteImage(argv[6], Transfer(footage, reference, *method, size, cube_path));
        } else {
            throw std::runtime_error("the mode \"" + mode + "\" is not idt, mkl or curves");
        }
    } catch (const std::exception& error) {
        std::cerr << "transfer_quality_tool: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
