// What the deep-sample tests of both real hosts share: the clips, the jobs
// (each in AviSynth+'s and in VapourSynth's words, with the reference's
// result), and the checks of the files and frames a host made.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/host_integration/deep_reference.h"
#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

struct DeepFormat {
    const char* avs;  // AviSynth+'s pixel_type
    const char* vs;   // VapourSynth's preset
    RawFormat format;
    int width, height;
};

// 8-bit 4:2:0 (what both hosts took before deeper samples), 10-bit 4:2:0
// with chroma of odd width and height, 16-bit 4:4:4 and 12-bit
// planar RGB of odd sizes, 10-bit 4:2:2 with chroma of odd width.
extern const DeepFormat kYuv420P8, kYuv420P10, kYuv444P16, kRgbP12, kYuv422P10;

// A clip of the format, and a reference of another look (darker luma, other
// chroma, more saturated), of `format`'s size and subsampling at `bits`.
RawClip DeepClip(const DeepFormat& format, int frames = 3);
RawClip DeepReferenceClip(const DeepFormat& format, int bits, int frames = 2);

// AviSynth+'s and VapourSynth's statements setting `name` to the raw file's clip.
std::string AvsRawSource(const std::string& name, const std::string& file, const DeepFormat& format);
std::string VpyRawClip(const std::string& name, const std::string& file, const DeepFormat& format);

// A .vpy script's head: the plug-in loaded, y4m_clip imported, `hm` the namespace.
std::string VpyHead();

// c.raw and r.raw written, both measured into c.hist, r.hist (and, for YUV,
// c.polar, r.polar), c also into c2.hist every other frame; the job's clip
// is the script's output. Its input is c, or r where its clip begins so.
struct DeepJob {
    std::string what;
    std::string avs;  // the output clip
    std::string vpy;  // its statement, ending in set_output()
    bool yuv_only;
    // The expected output, from the job's input and the files measured.
    std::function<RawClip(const RawClip& input, const ScratchDirectory& dir)> reference;
    std::array<int, 3> tolerance;
};
const std::vector<DeepJob>& DeepJobs();
std::string AvsMeasuringScript(const DeepFormat& format);
std::string VpyMeasuringScript(const DeepFormat& format);
void WriteDeepInputs(const ScratchDirectory& dir, const DeepFormat& format);

// Expects the histogram file to hold the clip's histograms, in its labels.
void ExpectChannelHistogramFile(const std::string& text, const RawClip& clip, int every = 1);
void ExpectPolarHistogramFile(const std::string& text, const RawClip& clip);

// The samples of a Y4M file of frames of `frame_bytes`, without its header
// and FRAME lines; other bytes as they are.
std::string WithoutY4MHeaders(const std::string& bytes, std::size_t frame_bytes);

// The measured files and the output of a DeepJob's run against the reference.
void ExpectJobFollowsReference(const ScratchDirectory& dir, const DeepFormat& format, const DeepJob& job,
                               const std::string& output);

// Per channel, the earth mover's distance `huemimic --distance a b` prints.
std::vector<double> EarthMoversDistances(const ScratchDirectory& dir, const std::string& a,
                                         const std::string& b);

// A 10-bit 4:2:2 clip k matched to a 16-bit and to an 8-bit reference of
// its subsampling (t16, t8), the two results spliced: k.hist, t16.hist,
// t8.hist, and the matched clips' m16.hist and m8.hist.
void WriteCrossDepthInputs(const ScratchDirectory& dir);
std::string AvsCrossDepthScript();
std::string VpyCrossDepthScript();
// The files, the frames against the reference, and each matched clip closer
// to its reference than k, channel by channel.
void ExpectCrossDepthMatch(const ScratchDirectory& dir, const std::string& output);
