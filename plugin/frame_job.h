// What a filter does to each frame, as a plan leaves it: host-free steps over
// the frame's planes, which each host's one filter class runs. A step writes
// some planes, reading any of the frame's planes; the planes no step writes
// are passed on as they are. The depth is the job's, not a class's.
//
// The planes are given by channel (0, 1, 2: Y, U, V; or blue, green, red,
// the bytes of an RGB32 pixel), each with a source and a destination: the
// same memory when the host lets the filter write its frame in place, a new
// frame's otherwise. A packed RGB32 frame is one plane, channel 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "core/kernel_level.h"
#include "kernels/channel_curve_pixels.h"
#include "kernels/deep_kernels.h"
#include "kernels/kernel_table.h"
#include "kernels/polar_curve_planes.h"
#include "matching/curve.h"
#include "matching/radius_scale.h"
#include "plugin/cube_step.h"
#include "plugin/sample_format.h"

struct JobPlane {
    const std::uint8_t* source = nullptr;
    int source_pitch = 0;
    std::uint8_t* destination = nullptr;  // null for a plane no step writes
    int destination_pitch = 0;
    int row_bytes = 0;  // visible bytes of a row
    int height = 0;
};
using JobPlanes = std::array<JobPlane, 3>;

// An 8-bit curve on one channel's plane.
struct CurveStep {
    int channel = 0;
    Curve curve{};
};

// A curve of 2^bits entries on one channel's plane of 16-bit words.
struct DeepCurveStep {
    int channel = 0;
    DeepCurveTable curve;
};

// Bytes 0, 1 and 2 of each pixel of a packed RGB32 plane through three curves.
struct PixelCurvesStep {
    ChannelCurvePixels pixels;
};

// Each co-sited 8-bit (U, V) pair of channels 1 and 2 through a chroma map.
struct ChromaMapStep {
    PolarCurvePlanes planes;  // its luma flag off
};

// Each co-sited (U, V) pair of channels 1 and 2 of `bits` scaled by the scale
// of its radius: the matched one (PolarHuemimic) or a power (SaturationGamma).
struct ChromaScaleStep {
    int bits = 16;
    std::variant<MatchedRadiusScale, SaturationRadiusScale> scale;
};

// A `.cube` on the three colour channels of RGB (plugin/cube_step.h).
using PlaneStep =
    std::variant<CurveStep, DeepCurveStep, PixelCurvesStep, ChromaMapStep, ChromaScaleStep, CubeStep>;

// The channels a step writes.
std::array<bool, 3> WrittenChannels(const PlaneStep& step);

class FrameJob {
public:
    FrameJob(SampleFormat format, KernelLevel level)
        : format_(format), level_(level), kernels_(InitKernels(level)) {}

    const SampleFormat& Format() const { return format_; }
    KernelLevel Level() const { return level_; }
    int BytesPerSample() const { return format_.IsDeep() ? 2 : 1; }

    // Adds the steps of the frames from `first_frame` on (until the next
    // set's first frame); sets are added in ascending order of first frames,
    // the first from frame 0. A job of one set applies it to every frame; a
    // job over scenes gives each scene its own tables.
    void AddFrameSteps(int first_frame, std::vector<PlaneStep> steps);

    // The channels some step writes in some frame: the host gives a new
    // frame fresh memory for these and shares the others.
    const std::array<bool, 3>& WrittenChannels() const { return written_; }
    bool ChangesAnything() const { return written_ != std::array<bool, 3>{}; }

    // Runs frame n's steps, in their order, each from the planes' sources to
    // their destinations in one pass (in place when they are the same). A
    // plane that an earlier step wrote is read as that step left it.
    void Run(int n, const JobPlanes& planes) const noexcept;

private:
    const std::vector<PlaneStep>& StepsOf(int n) const;

    SampleFormat format_;
    KernelLevel level_;
    KernelTable kernels_;
    std::array<bool, 3> written_{};
    std::vector<int> first_frames_;
    std::vector<std::vector<PlaneStep>> steps_;
};
