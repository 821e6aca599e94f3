// Raw planar clips of 8 to 16 bits for the tests that run real frame
// servers: sample arrays, the file layout both hosts' test sources read and
// write (frame after frame, plane after plane, rows top first, bytes at 8
// bits and 16-bit little-endian words above), and generated content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawFormat {
    bool rgb = false;
    int bits = 8;
    int chroma_shift_x = 0;  // log2 of the horizontal subsampling of planes 1 and 2
    int chroma_shift_y = 0;

    int BytesPerSample() const { return bits > 8 ? 2 : 1; }
    int Top() const { return (1 << bits) - 1; }
    int PlaneWidth(int plane, int width) const { return plane == 0 ? width : width >> chroma_shift_x; }
    int PlaneHeight(int plane, int height) const { return plane == 0 ? height : height >> chroma_shift_y; }
};

// 4:2:0, 4:2:2 or 4:4:4 YUV, or planar RGB, at `bits`.
RawFormat Yuv420(int bits);
RawFormat Yuv422(int bits);
RawFormat Yuv444(int bits);
RawFormat PlanarRgb(int bits);

// A plane's samples, row after row without gaps.
struct RawPlane {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples;

    std::uint16_t At(int x, int y) const {
        return samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
};

// Planes in file order: Y, U, V; or, for RGB, green, blue, red (the order
// vspipe writes RGB planes in, so that its output compares directly).
struct RawFrame {
    RawPlane planes[3];
};

struct RawClip {
    RawFormat format;
    int width = 0;
    int height = 0;
    std::vector<RawFrame> frames;
};

// For RGB, the file's plane index of each colour.
inline constexpr int kRawGreenPlane = 0, kRawBluePlane = 1, kRawRedPlane = 2;

// What a smooth clip looks like: each plane a gradient tilted by `tilt`,
// centred on `centre` (a fraction of the range) and spread over `spread`
// of it, with noise of about `noise` levels of 8 bits, so that every level
// near the centre occurs and histograms have no gaps to hide a fault in.
struct RawLook {
    double centre[3] = {0.5, 0.5, 0.5};
    double spread[3] = {0.6, 0.3, 0.3};
    double tilt = 0.3;
    double noise = 3.0;
    unsigned seed = 1;
};

// The looks of the host tests' clips: a clip, and a reference of another
// look (darker, flatter, more saturated) to match it to.
RawLook ClipLook();
RawLook ReferenceLook();

// A look centred on the three planes' fractions, with its own noise seed.
RawLook LookCentredOn(double first, double second, double third, unsigned seed);

// `frames` frames of the look; frames differ by a small drift.
RawClip MakeSmoothClip(const RawFormat& format, int width, int height, int frames, const RawLook& look);

// Two scenes spliced: `frames_a` frames of look `a`, then `frames_b` of `b`
// (a cut at frame `frames_a`).
RawClip MakeTwoSceneClip(const RawFormat& format, int width, int height, int frames_a, const RawLook& a,
                         int frames_b, const RawLook& b);

// The file form of a clip, and a clip read back from it (the format and size
// given, as for a raw source); DecodeRaw throws std::runtime_error when the
// bytes are not whole frames.
std::string EncodeRaw(const RawClip& clip);
RawClip DecodeRaw(const RawFormat& format, int width, int height, const std::string& bytes);
