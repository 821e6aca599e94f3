// What WriteHistogram and WritePolarHistogram do with a planar clip in every
// frame server: count its sampled frames through the host's CountFrames and
// write the file, 8-bit clips into the 8-bit files, deeper ones into files of
// their depth. The host gives its frames through `Frames`:
//   Frame Get(int n) const;                                    frame n
//   PlaneView Plane(const Frame&, int channel) const;          8-bit clips
//   DeepPlaneView DeepPlane(const Frame&, int channel) const;  9 to 16 bits
// with channel 0, 1, 2 the file's channel order (Y, U, V; or blue, green,
// red). A frame is kept while its planes are counted.
#pragma once

#include <array>
#include <ostream>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/creator_host.h"
#include "plugin/sample_format.h"

template <typename Frames>
void WriteEightBitChannelHistogram(std::ostream& out, CreatorHost& host, int frames, int every, bool rgb,
                                   const Frames& clip) {
    ChannelPlaneCounts counts =
        CountSampledFrames<ChannelPlaneCounts>(host, frames, every, [&](ChannelPlaneCounts& c, int n) {
            const auto frame = clip.Get(n);
            for (int k = 0; k < 3; ++k)
                c.channels[static_cast<std::size_t>(k)].AddPlane(clip.Plane(frame, k));
        });
    const ChannelHistogram histogram{counts.channels[0].Result(), counts.channels[1].Result(),
                                     counts.channels[2].Result()};
    rgb ? WriteRGBHistogram(out, histogram) : WriteYUVHistogram(out, histogram);
}

template <typename Frames>
void WriteDeepChannelHistogram(std::ostream& out, CreatorHost& host, int frames, int every, int bits,
                               bool rgb, const Frames& clip) {
    DeepChannelPlaneCounts counts = CountSampledFrames<DeepChannelPlaneCounts>(
        host, frames, every,
        [&](DeepChannelPlaneCounts& c, int n) {
            const auto frame = clip.Get(n);
            for (int k = 0; k < 3; ++k)
                c.channels[static_cast<std::size_t>(k)].AddPlane(clip.DeepPlane(frame, k));
        },
        DeepChannelPlaneCounts(bits));
    const DeepChannelHistogram histogram{
        bits, {counts.channels[0].Result(), counts.channels[1].Result(), counts.channels[2].Result()}};
    rgb ? WriteDeepRGBHistogram(out, histogram) : WriteDeepYUVHistogram(out, histogram);
}

// Channel 0 is luma, 1 and 2 the chroma pair.
template <typename Frames>
void WriteEightBitPolarHistogram(std::ostream& out, CreatorHost& host, int frames, int every,
                                 const Frames& clip) {
    PolarCounts counts = CountSampledFrames<PolarCounts>(host, frames, every, [&](PolarCounts& c, int n) {
        const auto frame = clip.Get(n);
        c.luma.AddPlane(clip.Plane(frame, 0));
        c.chroma.AddPlanePair(clip.Plane(frame, 1), clip.Plane(frame, 2));
    });
    WritePolarHistogramFile(out, PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
}

template <typename Frames>
void WriteDeepPolarHistogram(std::ostream& out, CreatorHost& host, int frames, int every, int bits,
                             const Frames& clip) {
    DeepPolarCounts counts = CountSampledFrames<DeepPolarCounts>(
        host, frames, every,
        [&](DeepPolarCounts& c, int n) {
            const auto frame = clip.Get(n);
            c.luma.AddPlane(clip.DeepPlane(frame, 0));
            c.chroma.AddPlanePair(clip.DeepPlane(frame, 1), clip.DeepPlane(frame, 2));
        },
        DeepPolarCounts(bits));
    WriteDeepPolarHistogramFile(out, DeepPolarHistogram{bits, counts.luma.Result(), counts.chroma.Result()});
}

// The file of a planar clip of any depth (not packed RGB32).
template <typename Frames>
void WritePlanarChannelHistogram(std::ostream& out, CreatorHost& host, int frames, int every,
                                 const SampleFormat& format, const Frames& clip) {
    if (format.IsDeep()) {
        WriteDeepChannelHistogram(out, host, frames, every, format.bits, format.IsRGB(), clip);
    } else {
        WriteEightBitChannelHistogram(out, host, frames, every, format.IsRGB(), clip);
    }
}

template <typename Frames>
void WritePlanarPolarHistogram(std::ostream& out, CreatorHost& host, int frames, int every, int bits,
                               const Frames& clip) {
    if (bits > 8) {
        WriteDeepPolarHistogram(out, host, frames, every, bits, clip);
    } else {
        WriteEightBitPolarHistogram(out, host, frames, every, clip);
    }
}
