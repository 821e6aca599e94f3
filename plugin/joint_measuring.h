// What WriteJointHistogram does in every frame server: counts the joint
// red-green-blue histogram of an RGB clip's sampled frames through the host's
// CountFrames (each worker into a cube of its own, merged exactly at the end,
// so any share of the frames gives the same file) and writes the sparse
// file. The host gives its frames as for the channel files
// (plugin/measurement.h): channel 0, 1, 2 are blue, green and red.
#pragma once

#include <ostream>

#include "histogram/joint_histogram_accumulator.h"
#include "histogram/joint_histogram_file.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/creator_host.h"
#include "plugin/sample_format.h"

template <typename Frames>
void WriteJointHistogramOfClip(std::ostream& out, CreatorHost& host, int frames, int every,
                               const SampleFormat& format, const Frames& clip) {
    const JointHistogramAccumulator counts = CountSampledFrames<JointHistogramAccumulator>(
        host, frames, every,
        [&](JointHistogramAccumulator& c, int n) {
            const auto frame = clip.Get(n);
            if (format.layout == SampleLayout::kPackedRGB32) {
                c.AddRGB32Rows(clip.PackedPlane(frame));
            } else if (format.IsDeep()) {
                c.AddPlanarRows(clip.DeepPlane(frame, 1), clip.DeepPlane(frame, 0), clip.DeepPlane(frame, 2));
            } else {
                c.AddPlanarRows(clip.Plane(frame, 1), clip.Plane(frame, 0), clip.Plane(frame, 2));
            }
        },
        JointHistogramAccumulator(format.bits));
    WriteJointHistogramFile(out, counts.Result());
}
