/*
 * Keeps sets of plane steps by first frame and runs the right set over a frame's planes.
 * AddFrameSteps files a set and merges the channels it writes into the job's total. Run looks the
 * set up through StepsOf, sends each step to the Apply overload of its kind, and then asks
 * WrittenChannels which planes must from now on be read from their destinations. A step kind
 * therefore needs both an Apply overload and a matching answer in WrittenChannels.
 */
#include "plugin/frame_job.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "kernels/channel_curve_planes.h"
#include "kernels/deep_planes.h"
#include "plugin/cube_step_rows.h"

namespace {

PlaneView Source(const JobPlane& plane) {
    return {plane.source, plane.source_pitch, plane.row_bytes, plane.height};
}

WritablePlaneView Destination(const JobPlane& plane) {
    return {plane.destination, plane.destination_pitch, plane.row_bytes, plane.height};
}

// The row size is halved to count 16-bit words, while the pitch is passed on unchanged: a row of
// 1440 bytes becomes 720 samples.
DeepPlaneView DeepSource(const JobPlane& plane) {
    return {reinterpret_cast<const std::uint16_t*>(plane.source), plane.source_pitch, plane.row_bytes / 2,
            plane.height};
}

WritableDeepPlaneView DeepDestination(const JobPlane& plane) {
    return {reinterpret_cast<std::uint16_t*>(plane.destination), plane.destination_pitch, plane.row_bytes / 2,
            plane.height};
}

// Inherits the call operator of every lambda given, so std::visit picks one by the step's type. A
// step kind that no lambda accepts stops the build.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the compiler deduce the bases from the lambdas in the braces, which C++17 does not do for
// an aggregate by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Each kind of step, from the sources to the destinations in one pass.
void Apply(const CurveStep& s, const JobPlanes& planes, const KernelTable& kernels) noexcept {
    const JobPlane& plane = planes[static_cast<std::size_t>(s.channel)];
    ApplyCurveToPlane(Source(plane), Destination(plane), s.curve, kernels.curve_row);
}
void Apply(const DeepCurveStep& s, const JobPlanes& planes, const KernelTable& kernels) noexcept {
    const JobPlane& plane = planes[static_cast<std::size_t>(s.channel)];
    ApplyDeepCurve(DeepSource(plane), DeepDestination(plane), s.curve, kernels);
}
void Apply(const PixelCurvesStep& s, const JobPlanes& planes, const KernelTable&) noexcept {
    s.pixels.Apply(Source(planes[0]), Destination(planes[0]));
}
void Apply(const ChromaMapStep& s, const JobPlanes& planes, const KernelTable&) noexcept {
    // The map's luma flag is off, so empty views stand in for channel 0.
    s.planes.Apply({}, Source(planes[1]), Source(planes[2]), {}, Destination(planes[1]),
                   Destination(planes[2]));
}
void Apply(const ChromaScaleStep& s, const JobPlanes& planes, const KernelTable& kernels) noexcept {
    // The scale is itself a variant; the generic lambda is compiled once for either kind, so the
    // kind is settled per plane pair and not per sample.
    std::visit(
        [&](const auto& scale) {
            ApplyChromaScale(DeepSource(planes[1]), DeepSource(planes[2]), DeepDestination(planes[1]),
                             DeepDestination(planes[2]), s.bits, scale, kernels);
        },
        s.scale);
}

void Apply(const CubeStep& s, const JobPlanes& planes, const KernelTable&) noexcept {
    ApplyCubeStep(s, planes);
}

}  // namespace

std::array<bool, 3> WrittenChannels(const PlaneStep& step) {
    return std::visit(Overloaded{
                          [](const CurveStep& s) {
                              std::array<bool, 3> written{};
                              written[static_cast<std::size_t>(s.channel)] = true;
                              return written;
                          },
                          [](const DeepCurveStep& s) {
                              std::array<bool, 3> written{};
                              written[static_cast<std::size_t>(s.channel)] = true;
                              return written;
                          },
                          [](const PixelCurvesStep&) {
                              return std::array<bool, 3>{true, false, false};
                          },
                          [](const ChromaMapStep&) {
                              return std::array<bool, 3>{false, true, true};
                          },
                          [](const ChromaScaleStep&) {
                              return std::array<bool, 3>{false, true, true};
                          },
                          [](const CubeStep& s) {
                              // RGB32's one plane holds every channel.
                              if (s.format.layout == SampleLayout::kPackedRGB32)
                                  return std::array<bool, 3>{true, false, false};
                              return std::array<bool, 3>{true, true, true};
                          },
                      },
                      step);
}

void FrameJob::AddFrameSteps(int first_frame, std::vector<PlaneStep> steps) {
    for (const PlaneStep& step : steps) {
        // The leading :: is needed: inside the class, the member WrittenChannels() hides the free
        // function.
        const std::array<bool, 3> written = ::WrittenChannels(step);
        // The flags only accumulate. A set that writes channel 0 followed by one that writes
        // channels 1 and 2 leaves all three true.
        for (std::size_t c = 0; c < 3; ++c) written_[c] = written_[c] || written[c];
    }
    // The two vectors run in parallel, entry i of one belonging to entry i of the other, so they
    // must grow together.
    first_frames_.push_back(first_frame);
    steps_.push_back(std::move(steps));
}

// Needs at least one set; Run checks this before calling. The binary search relies on the first
// frames being in ascending order.
const std::vector<PlaneStep>& FrameJob::StepsOf(int n) const {
    // The last set whose first frame is at or before n.
    const auto after = std::upper_bound(first_frames_.begin(), first_frames_.end(), n);
    // With first frames 0, 100 and 250, frame 99 finds position 1 and gets set 0, while frame 100
    // finds position 2 and gets set 1. A frame before the first set falls back to set 0, and of
    // sets with equal first frames the last added wins.
    const auto set = after == first_frames_.begin() ? 0 : std::distance(first_frames_.begin(), after) - 1;
    return steps_[static_cast<std::size_t>(set)];
}

void FrameJob::Run(int n, const JobPlanes& planes) const noexcept {
    if (steps_.empty()) return;
    // The planes as the next step reads them: a plane once written is read
    // from the destination.
    JobPlanes reads = planes;
    for (const PlaneStep& step : StepsOf(n)) {
        std::visit([&](const auto& kind) { Apply(kind, reads, kernels_); }, step);
        const std::array<bool, 3> written = ::WrittenChannels(step);
        for (std::size_t c = 0; c < 3; ++c) {
            if (!written[c]) continue;
            // Two curves on channel 0 thus compose: the second reads the first's output and not
            // the original source. For a plane processed in place this changes nothing.
            reads[c].source = reads[c].destination;
            reads[c].source_pitch = reads[c].destination_pitch;
        }
    }
}
