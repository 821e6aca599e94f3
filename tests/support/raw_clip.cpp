/*
 * Generates planar test clips in memory and converts them to and from raw bytes. A format and a
 * look go into MakeSmoothClip, which shapes zeroed frames and fills them sample by sample;
 * MakeTwoSceneClip joins two of its results. EncodeRaw and DecodeRaw walk frames, planes and
 * samples in the same order, so a clip within its bit depth survives the round trip. No state
 * outlives a call, and the noise comes from the look's seed, so equal arguments give equal clips.
 */
#include "tests/support/raw_clip.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

// The values fill rgb, bits, chroma_shift_x and chroma_shift_y in that order. Shifts of 1 and 1
// give a 64x48 frame chroma planes of 32x24.
RawFormat Yuv420(int bits) { return {false, bits, 1, 1}; }
RawFormat Yuv422(int bits) { return {false, bits, 1, 0}; }
RawFormat Yuv444(int bits) { return {false, bits, 0, 0}; }
RawFormat PlanarRgb(int bits) { return {true, bits, 0, 0}; }

namespace {

// A frame of zeros with every plane of its size.
RawFrame ShapedFrame(const RawFormat& format, int width, int height) {
    RawFrame frame;
    for (int p = 0; p < 3; ++p) {
        RawPlane& plane = frame.planes[p];
        // The chroma sizes are right shifts, so odd sizes round down: a width of 5 gives chroma
        // rows of 2 samples at 4:2:0.
        plane.width = format.PlaneWidth(p, width);
        plane.height = format.PlaneHeight(p, height);
        plane.samples.resize(static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height));
    }
    return frame;
}

}  // namespace

RawLook ClipLook() {
    RawLook look;
    look.centre[1] = 0.45;
    look.centre[2] = 0.58;
    return look;
}

RawLook ReferenceLook() {
    RawLook look;
    look.centre[0] = 0.35;
    look.spread[0] = 0.4;
    look.centre[1] = 0.6;
    look.spread[1] = 0.5;
    look.centre[2] = 0.4;
    look.spread[2] = 0.45;
    look.seed = 7;
    return look;
}

RawLook LookCentredOn(double first, double second, double third, unsigned seed) {
    RawLook look;
    look.centre[0] = first;
    look.centre[1] = second;
    look.centre[2] = third;
    look.seed = seed;
    return look;
}

RawClip MakeSmoothClip(const RawFormat& format, int width, int height, int frames, const RawLook& look) {
    RawClip clip{format, width, height, {}};
    // The generator and the distribution run on through all frames and planes, so the noise
    // differs from frame to frame.
    std::mt19937 random(look.seed);
    // 256 at 8 bits and 1024 at 10, so a look keeps its shape at any depth: noise of 3.0 is a
    // deviation of 3 levels at 8 bits and 12 at 10. The distribution needs look.noise above zero.
    const double levels = static_cast<double>(format.Top() + 1);
    std::normal_distribution<double> noise(0.0, look.noise * levels / 256.0);
    for (int n = 0; n < frames; ++n) {
        RawFrame frame = ShapedFrame(format, width, height);
        for (int p = 0; p < 3; ++p) {
            RawPlane& plane = frame.planes[p];
            for (int y = 0; y < plane.height; ++y) {
                for (int x = 0; x < plane.width; ++x) {
                    // Each plane runs its own way across the frame, so the
                    // chroma pairs spread over angles as well as radii.
                    const double fx = (x + 0.5) / plane.width, fy = (y + 0.5) / plane.height;
                    // Plane 2 runs right to left, and plane 1 bottom to top in its vertical part.
                    // With a tilt from 0 to 1, t stays between 0 and 1.
                    const double along = p == 2 ? 1.0 - fx : fx;
                    const double t = along * (1.0 - look.tilt) + (p == 1 ? 1.0 - fy : fy) * look.tilt;
                    const double ripple = 0.08 * std::sin(6.0 * t + p);
                    // At 8 bits with the default look, plane 0 of frame 0 at t = 0.5 has a ripple
                    // of about 0.011, giving (0.5 + 0.6 * 0.011) * 256, about 129.7 before noise.
                    // Each later frame adds 0.01 * 256, or 2.56 levels.
                    const double value =
                        (look.centre[p] + 0.01 * n + look.spread[p] * (t - 0.5 + ripple)) * levels +
                        noise(random);
                    // Noise can carry a value past either end of the range; without the clamp a
                    // negative one would wrap to a large sample.
                    plane.samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.width) +
                                  static_cast<std::size_t>(x)] =
                        static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, long{format.Top()}));
                }
            }
        }
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

RawClip MakeTwoSceneClip(const RawFormat& format, int width, int height, int frames_a, const RawLook& a,
                         int frames_b, const RawLook& b) {
    RawClip clip = MakeSmoothClip(format, width, height, frames_a, a);
    const RawClip second = MakeSmoothClip(format, width, height, frames_b, b);
    // Both scenes share format and size, so their frames can sit in one clip. The drift starts
    // again from zero at the cut.
    clip.frames.insert(clip.frames.end(), second.frames.begin(), second.frames.end());
    return clip;
}

std::string EncodeRaw(const RawClip& clip) {
    std::string bytes;
    for (const RawFrame& frame : clip.frames) {
        for (const RawPlane& plane : frame.planes) {
            for (const std::uint16_t sample : plane.samples) {
                // Low byte first: 513 at 10 bits becomes the bytes 1 and 2.
                bytes += static_cast<char>(sample & 0xff);
                if (clip.format.bits > 8) bytes += static_cast<char>(sample >> 8);
            }
        }
    }
    return bytes;
}

RawClip DecodeRaw(const RawFormat& format, int width, int height, const std::string& bytes) {
    RawClip clip{format, width, height, {}};
    std::size_t frame_bytes = 0;
    for (int p = 0; p < 3; ++p)
        frame_bytes += static_cast<std::size_t>(format.PlaneWidth(p, width)) *
                       static_cast<std::size_t>(format.PlaneHeight(p, height)) *
                       static_cast<std::size_t>(format.BytesPerSample());
    // The zero test must come first, since the remainder by zero is undefined. Empty input passes
    // and gives a clip without frames.
    if (frame_bytes == 0 || bytes.size() % frame_bytes != 0)
        throw std::runtime_error("DecodeRaw: " + std::to_string(bytes.size()) +
                                 " bytes are not whole frames of " + std::to_string(frame_bytes));
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // The position advances in the sample loop alone. The size check above makes the last frame
    // end exactly at the end of the bytes, so byte(at + 1) stays in range.
    for (std::size_t at = 0; at < bytes.size();) {
        RawFrame frame = ShapedFrame(format, width, height);
        for (int p = 0; p < 3; ++p) {
            RawPlane& plane = frame.planes[p];
            for (std::uint16_t& sample : plane.samples) {
                sample =
                    format.bits > 8 ? static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8) : byte(at);
                at += static_cast<std::size_t>(format.BytesPerSample());
            }
        }
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}
