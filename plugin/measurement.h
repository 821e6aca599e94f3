// Runs a plan's Measurement over the host's frames: counts the clip's
// sampled frames through the host's CountFrames and writes the file, 8-bit
// clips into the 8-bit files, deeper ones into files of their depth. The host
// gives its frames through `Frames`:
//   Frame Get(int n) const;                                    frame n
//   PlaneView Plane(const Frame&, int channel) const;          8-bit planes
//   DeepPlaneView DeepPlane(const Frame&, int channel) const;  9 to 16 bits
//   PlaneView PackedPlane(const Frame&) const;                 RGB32's one plane
// with channel 0, 1, 2 the file's channel order (Y, U, V; or blue, green,
// red). A frame is kept while its planes are counted.
#pragma once

#include "histogram/channel_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/creator_host.h"
#include "plugin/function_plans.h"
#include "plugin/joint_measuring.h"
#include "plugin/planar_measuring.h"
#include "plugin/scene_measurement.h"

template <typename Frames>
void RunMeasurement(Measurement& measurement, CreatorHost& host, const Frames& clip) {
    if (measurement.kind == Measurement::Kind::kSceneList ||
        measurement.kind == Measurement::Kind::kSceneChannel ||
        measurement.kind == Measurement::Kind::kScenePolar) {
        RunSceneMeasurement(measurement, host, clip);
        return;
    }
    std::ostream& out = measurement.output->Stream();
    const SampleFormat& format = measurement.format;
    if (measurement.kind == Measurement::Kind::kPolar) {
        WritePlanarPolarHistogram(out, host, measurement.frames, measurement.every, format.bits, clip);
    } else if (measurement.kind == Measurement::Kind::kJoint) {
        WriteJointHistogramOfClip(out, host, measurement.frames, measurement.every, format, clip);
    } else if (format.layout == SampleLayout::kPackedRGB32) {
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            host, measurement.frames, measurement.every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(clip.PackedPlane(clip.Get(n))); });
        WriteRGBHistogram(out, pixels.Result());
    } else {
        WritePlanarChannelHistogram(out, host, measurement.frames, measurement.every, format, clip);
    }
    measurement.output->Commit();
}
