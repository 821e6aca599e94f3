/*
 * Makes small test clips, writes them as raw files, builds the scripts that measure and filter
 * them in AviSynth+ and VapourSynth, and checks the results against the calculations in
 * deep_reference. The inputs must be written first, then the host run on a measuring script
 * followed by a job's clip, and only then the checks called. The checks do not receive the clips:
 * they make them again from the same format, so the generators must give the same samples each
 * time. Expected frames are computed from the histogram files the host wrote, after those files
 * have themselves been checked. The cross-depth functions take the same path for one clip matched
 * to references of two other depths.
 */
#include "tests/host_integration/deep_host_jobs.h"

#include <cctype>
#include <regex>
#include <utility>

namespace dr = deep_reference;

// 4:2:0 halves both sides, so the luma size must be even; 38 x 22 leaves chroma planes of 19 x 11,
// odd both ways.
const DeepFormat kYuv420P8{"YV12", "YUV420P8", Yuv420(8), 38, 22};
const DeepFormat kYuv420P10{"YUV420P10", "YUV420P10", Yuv420(10), 38, 22};
const DeepFormat kYuv444P16{"YUV444P16", "YUV444P16", Yuv444(16), 37, 21};
const DeepFormat kRgbP12{"RGBP12", "RGB36", PlanarRgb(12), 37, 21};
// 4:2:2 halves the width only, so the height can stay odd: the chroma planes are 19 x 21.
const DeepFormat kYuv422P10{"YUV422P10", "YUV422P10", Yuv422(10), 38, 21};

RawClip DeepClip(const DeepFormat& format, int frames) {
    return MakeSmoothClip(format.format, format.width, format.height, frames, ClipLook());
}

RawClip DeepReferenceClip(const DeepFormat& format, int bits, int frames) {
    // Only the depth is replaced in the copy; subsampling and colour family stay those of
    // `format`, so the clip can serve as a reference of another depth.
    RawFormat deep = format.format;
    deep.bits = bits;
    return MakeSmoothClip(deep, format.width, format.height, frames, ReferenceLook());
}

// For kYuv420P8 this gives c = RawSource("c.raw", 38, 22, pixel_type="YV12"). Nothing in the raw
// file tells its size or format, so both must agree with the clip that was written.
std::string AvsRawSource(const std::string& name, const std::string& file, const DeepFormat& format) {
    return name + " = RawSource(\"" + file + "\", " + std::to_string(format.width) + ", " +
           std::to_string(format.height) + ", pixel_type=\"" + format.avs + "\")\n";
}

std::string VpyRawClip(const std::string& name, const std::string& file, const DeepFormat& format) {
    return name + " = y4m_clip.RawClip(\"" + file + "\", " + std::to_string(format.width) + ", " +
           std::to_string(format.height) + ", \"" + format.vs + "\")\n";
}

// Has to come first in a script, since the later statements use vs, core, y4m_clip and hm.
// HUEMIMIC_PLUGIN_PATH must be defined by the build as a string literal, as it is joined to its
// neighbours at compile time.
std::string VpyHead() {
    return "import vapoursynth as vs\nimport y4m_clip\ncore = "
           "vs.core\ncore.std.LoadPlugin(path=\"" HUEMIMIC_PLUGIN_PATH "\")\nhm = core.huemimic\n";
}

// The names are fixed because both measuring scripts open c.raw and r.raw. The reference gets the
// clip's own depth here; references of other depths are left to WriteCrossDepthInputs.
void WriteDeepInputs(const ScratchDirectory& dir, const DeepFormat& format) {
    WriteFile(dir.Path("c.raw"), EncodeRaw(DeepClip(format)));
    WriteFile(dir.Path("r.raw"), EncodeRaw(DeepReferenceClip(format, format.format.bits)));
}

// The job's clip is to be added after this text, so that the histogram files exist by the time its
// filter opens them.
std::string AvsMeasuringScript(const DeepFormat& format) {
    std::string script = AvsRawSource("c", "c.raw", format) + AvsRawSource("r", "r.raw", format) +
                         "c.WriteHistogram(\"c.hist\")\nc.WriteHistogram(\"c2.hist\", every=2)\n"
                         "r.WriteHistogram(\"r.hist\")\n";
    // Polar histograms are of chroma as angle and radius, which an RGB clip does not have; the
    // jobs that need them are marked yuv_only.
    if (!format.format.rgb)
        script += "c.WritePolarHistogram(\"c.polar\")\nr.WritePolarHistogram(\"r.polar\")\n";
    return script;
}

std::string VpyMeasuringScript(const DeepFormat& format) {
    std::string script =
        VpyHead() + VpyRawClip("c", "c.raw", format) + VpyRawClip("r", "r.raw", format) +
        "c.huemimic.WriteHistogram(\"c.hist\")\nc.huemimic.WriteHistogram(\"c2.hist\", every=2)\n"
        "r.huemimic.WriteHistogram(\"r.hist\")\n";
    if (!format.format.rgb)
        script +=
            "c.huemimic.WritePolarHistogram(\"c.polar\")\nr.huemimic.WritePolarHistogram(\"r.polar\")\n";
    return script;
}

namespace {

std::string Text(const ScratchDirectory& dir, const char* name) { return ReadFile(dir.Path(name)); }

// Polar and saturation chroma: the scale of a pair between grid radii, and
// the product it multiplies, may be formed in another order than here, so a
// result within an ulp of a half may round either way.
constexpr std::array<int, 3> kExact{0, 0, 0}, kChromaWithinOne{0, 1, 1};

}  // namespace

namespace {

using Reference = decltype(DeepJob::reference);

// The reference of Huemimic from `source` to `target`, the channels in `affect`.
Reference Matched(const char* source, const char* target, std::array<bool, 3> affect = {true, true, true}) {
    // The files are read when the reference is called, not when the job table is built, because
    // they exist only after a host has run. The lambda keeps the two pointers and not the text, so
    // the names must outlive it, as the string literals in DeepJobs do.
    return [=](const RawClip& input, const ScratchDirectory& dir) {
        return dr::Huemimic(input, Text(dir, source), Text(dir, target), affect);
    };
}

Reference PolarMatched(const char* source, const char* target, bool luma = true) {
    // The last argument is fixed at true: chroma is matched in every polar job, and only luma can
    // be left alone.
    return [=](const RawClip& input, const ScratchDirectory& dir) {
        return dr::PolarHuemimic(input, Text(dir, source), Text(dir, target), luma, true);
    };
}

// 127 is the function's own default.
Reference Saturated(double gamma, double fixed = 127.0) {
    // The directory goes unused, since this result depends on the clip and two numbers and on no
    // measured file.
    return [=](const RawClip& input, const ScratchDirectory&) {
        return dr::SaturationGamma(input, gamma, fixed);
    };
}

// A job's clip in VapourSynth's words: each function called from the
// plug-in's namespace, Python's booleans, and the clip set as the output.
std::string InVapourSynthWords(const std::string& avs) {
    // Turns c.Huemimic("c.hist", "r.hist", affectfirst=false) into c.huemimic.Huemimic("c.hist",
    // "r.hist", affectfirst=False).set_output().
    std::string vpy;
    for (std::size_t i = 0; i < avs.size(); ++i) {
        vpy += avs[i];
        // A dot before a capital marks a function call; the dots in "c.hist" and 0.6 do not match.
        // A file name with a capital after its dot would be taken for a call. The cast is needed
        // because isupper is undefined for negative char values.
        if (avs[i] == '.' && i + 1 < avs.size() && std::isupper(static_cast<unsigned char>(avs[i + 1])))
            vpy += "huemimic.";
    }
    for (const auto& [from, to] : {std::pair{"=false", "=False"}, std::pair{"=true", "=True"}}) {
        // The search goes on from the place just replaced and still ends, because =False no longer
        // matches =false.
        for (std::size_t at = vpy.find(from); at != std::string::npos; at = vpy.find(from, at))
            vpy.replace(at, std::string(from).size(), to);
    }
    return vpy + ".set_output()";
}

DeepJob Job(const char* what, const char* avs, bool yuv_only, Reference reference,
            std::array<int, 3> tolerance) {
    // The VapourSynth statement is derived from the AviSynth+ one, so a job is written once and
    // the two hosts cannot be given different arguments.
    return {what, avs, InVapourSynthWords(avs), yuv_only, std::move(reference), tolerance};
}

}  // namespace

const std::vector<DeepJob>& DeepJobs() {
    // Built at the first call and kept for the whole run, so the returned reference stays valid.
    // Each clip must begin with c or r, the letter by which ExpectJobFollowsReference finds the
    // job's input.
    static const std::vector<DeepJob> jobs = {
        Job("Huemimic", "c.Huemimic(\"c.hist\", \"r.hist\")", false, Matched("c.hist", "r.hist"), kExact),
        // For RGB the first channel is blue: a plane taken for another shows.
        Job("Huemimic, first channel kept", "c.Huemimic(\"c.hist\", \"r.hist\", affectfirst=false)", false,
            Matched("c.hist", "r.hist", {false, true, true}), kExact),
        Job("Huemimic, second channel kept", "c.Huemimic(\"c.hist\", \"r.hist\", affectsecond=false)", false,
            Matched("c.hist", "r.hist", {true, false, true}), kExact),
        Job("Huemimic to the histogram of every other frame", "c.Huemimic(\"c.hist\", \"c2.hist\")", false,
            Matched("c.hist", "c2.hist"), kExact),
        Job("PolarHuemimic", "c.PolarHuemimic(\"c.polar\", \"r.polar\")", true,
            PolarMatched("c.polar", "r.polar"), kChromaWithinOne),
        Job("PolarHuemimic backwards, luma kept",
            "r.PolarHuemimic(\"r.polar\", \"c.polar\", affectfirst=false)", true,
            PolarMatched("r.polar", "c.polar", false), kChromaWithinOne),
        Job("SaturationGamma", "c.SaturationGamma(0.6, fixed=90)", true, Saturated(0.6, 90),
            kChromaWithinOne),
        Job("SaturationGamma, default fixed", "r.SaturationGamma(2)", true, Saturated(2), kChromaWithinOne),
    };
    return jobs;
}

void ExpectChannelHistogramFile(const std::string& text, const RawClip& clip, int every) {
    const std::vector<dr::Row> rows = dr::ParseHistogramText(text);
    // Fatal, because the rows are indexed below. It leaves only this function, and the caller goes
    // on with its other checks.
    ASSERT_EQ(rows.size(), 3u);
    const dr::ChannelLevels expected = dr::ChannelHistogram(clip, every);
    for (std::size_t k = 0; k < 3; ++k) {
        // Row k is labelled with the k-th letter of RGB or YUV, so an RGB file must have its rows
        // in the order R, G, B.
        EXPECT_EQ(rows[k].label, std::string(1, (clip.format.rgb ? "RGB" : "YUV")[k]));
        EXPECT_EQ(dr::RowDifference(rows[k].values, expected[k]), "") << "row " << k;
    }
}

void ExpectPolarHistogramFile(const std::string& text, const RawClip& clip) {
    const std::vector<dr::Row> rows = dr::ParseHistogramText(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Y");
    EXPECT_EQ(rows[1].label, "UV");
    const dr::PolarHistogram expected = dr::MeasurePolar(clip);
    EXPECT_EQ(dr::RowDifference(rows[0].values, expected.luma), "") << "luma";
    EXPECT_EQ(dr::RowDifference(rows[1].values, expected.chroma), "") << "chroma";
}

std::string WithoutY4MHeaders(const std::string& bytes, std::size_t frame_bytes) {
    // Bytes without the Y4M signature are returned unchanged, so the caller need not know which of
    // the two forms a host wrote.
    if (bytes.compare(0, 10, "YUV4MPEG2 ") != 0) return bytes;
    std::string samples;
    // Each frame is a FRAME line and its samples.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos && at + 1 < bytes.size();) {
        // `at` is the last byte before a FRAME line: first the newline of the stream header, later
        // the last sample of a frame. With that newline at 59 and a bare FRAME line, start is 65,
        // the samples begin at 66, and the next `at` is 65 + frame_bytes. Samples may hold the
        // byte of a newline, so they are stepped over by size and never searched; frame_bytes must
        // therefore be exact.
        const std::size_t start = bytes.find('\n', at + 1);
        if (start == std::string::npos) break;
        samples += bytes.substr(start + 1, frame_bytes);
        at = start + frame_bytes;
    }
    return samples;
}

void ExpectJobFollowsReference(const ScratchDirectory& dir, const DeepFormat& format, const DeepJob& job,
                               const std::string& output) {
    const RawClip clip = DeepClip(format);
    const RawClip reference = DeepReferenceClip(format, format.format.bits);
    {
        // The braces end the trace with the block, so a later failure is not reported under this
        // file's name.
        SCOPED_TRACE("c.hist");
        ExpectChannelHistogramFile(Text(dir, "c.hist"), clip);
    }
    {
        SCOPED_TRACE("c2.hist");
        ExpectChannelHistogramFile(Text(dir, "c2.hist"), clip, 2);
    }
    {
        SCOPED_TRACE("r.hist");
        ExpectChannelHistogramFile(Text(dir, "r.hist"), reference);
    }
    if (!format.format.rgb) {
        SCOPED_TRACE("polar files");
        ExpectPolarHistogramFile(Text(dir, "c.polar"), clip);
        ExpectPolarHistogramFile(Text(dir, "r.polar"), reference);
    }
    // Some jobs filter the reference clip instead, and those begin with r.
    const RawClip& input = job.avs[0] == 'r' ? reference : clip;
    const RawClip expected = job.reference(input, dir);
    // The bytes of one frame come from the encoded clip divided by its frames: for 38 x 22 at
    // 8-bit 4:2:0 that is 836 + 2 * 209 = 1254. The reference clip has fewer frames but the same
    // frame size, so the figure serves for both inputs.
    const RawClip made =
        DecodeRaw(format.format, format.width, format.height,
                  WithoutY4MHeaders(ReadFile(dir.Path(output)), EncodeRaw(clip).size() / clip.frames.size()));
    EXPECT_EQ(dr::ClipDifference(made, expected, job.tolerance), "") << "frames";
    // Compared with kExact, not with the job's tolerance, so that a change of one step in one
    // sample is enough to count as a change.
    EXPECT_NE(dr::ClipDifference(made, input, kExact), "") << "the job changed nothing";
}

std::vector<double> EarthMoversDistances(const ScratchDirectory& dir, const std::string& a,
                                         const std::string& b) {
    const CommandOutcome run = RunHuemimic(dir.Root(), "--distance " + ShellQuote(a) + " " + ShellQuote(b));
    TRACE_RUN(run);
    // Not fatal, as gtest's ASSERT macros cannot be used in a function that returns a value.
    // Callers should check the number of distances before indexing them.
    EXPECT_EQ(run.status, 0);
    std::vector<double> distances;
    // The class admits e and signs, so a tiny distance printed as 1.5e-05 is read whole.
    const std::regex line("earth mover's distance ([0-9.eE+-]+)");
    for (auto m = std::sregex_iterator(run.out.begin(), run.out.end(), line); m != std::sregex_iterator();
         ++m)
        distances.push_back(std::stod((*m)[1]));
    EXPECT_EQ(distances.size(), 3u) << run.out;
    return distances;
}

namespace {

// These describe t16.raw and t8.raw to the hosts. Size and subsampling must stay equal to those of
// kYuv422P10, from which WriteCrossDepthInputs makes both clips by changing only the depth.
const DeepFormat kYuv422P16{"YUV422P16", "YUV422P16", Yuv422(16), 38, 21};
const DeepFormat kYuv422P8{"YV16", "YUV422P8", Yuv422(8), 38, 21};

}  // namespace

void WriteCrossDepthInputs(const ScratchDirectory& dir) {
    WriteFile(dir.Path("k.raw"), EncodeRaw(DeepClip(kYuv422P10)));
    WriteFile(dir.Path("t16.raw"), EncodeRaw(DeepReferenceClip(kYuv422P10, 16)));
    WriteFile(dir.Path("t8.raw"), EncodeRaw(DeepReferenceClip(kYuv422P10, 8)));
}

// The three sources are measured before either match reads their files. WriteHistogram returns its
// clip, so m16 and m8 are measured and kept in one statement. Both have the format of k, whatever
// the depth of their reference, and can therefore be spliced.
std::string AvsCrossDepthScript() {
    return AvsRawSource("k", "k.raw", kYuv422P10) + AvsRawSource("t16", "t16.raw", kYuv422P16) +
           AvsRawSource("t8", "t8.raw", kYuv422P8) +
           R"(k.WriteHistogram("k.hist")
t16.WriteHistogram("t16.hist")
t8.WriteHistogram("t8.hist")
m16 = k.Huemimic("k.hist", "t16.hist").WriteHistogram("m16.hist")
m8 = k.Huemimic("k.hist", "t8.hist").WriteHistogram("m8.hist")
m16 + m8
)";
}

// The namespace has to be named again before each chained call, and the parentheses make
// set_output() apply to both clips joined.
std::string VpyCrossDepthScript() {
    return VpyHead() + VpyRawClip("k", "k.raw", kYuv422P10) + VpyRawClip("t16", "t16.raw", kYuv422P16) +
           VpyRawClip("t8", "t8.raw", kYuv422P8) +
           R"(k.huemimic.WriteHistogram("k.hist")
t16.huemimic.WriteHistogram("t16.hist")
t8.huemimic.WriteHistogram("t8.hist")
m16 = k.huemimic.Huemimic("k.hist", "t16.hist").huemimic.WriteHistogram("m16.hist")
m8 = k.huemimic.Huemimic("k.hist", "t8.hist").huemimic.WriteHistogram("m8.hist")
(m16 + m8).set_output()
)";
}

void ExpectCrossDepthMatch(const ScratchDirectory& dir, const std::string& output) {
    const RawClip clip = DeepClip(kYuv422P10);
    const RawClip deep = DeepReferenceClip(kYuv422P10, 16), shallow = DeepReferenceClip(kYuv422P10, 8);
    ExpectChannelHistogramFile(Text(dir, "k.hist"), clip);
    ExpectChannelHistogramFile(Text(dir, "t16.hist"), deep);
    ExpectChannelHistogramFile(Text(dir, "t8.hist"), shallow);

    // Not const, since the second match is appended to it further down.
    RawClip expected = dr::Huemimic(clip, Text(dir, "k.hist"), Text(dir, "t16.hist"));
    const RawClip to_shallow = dr::Huemimic(clip, Text(dir, "k.hist"), Text(dir, "t8.hist"));
    {
        SCOPED_TRACE("m16.hist");
        ExpectChannelHistogramFile(Text(dir, "m16.hist"), expected);
    }
    {
        SCOPED_TRACE("m8.hist");
        ExpectChannelHistogramFile(Text(dir, "m8.hist"), to_shallow);
    }
    // Done only after m16.hist has been checked, as that file covers the first match alone. The
    // order follows the scripts' m16 + m8.
    expected.frames.insert(expected.frames.end(), to_shallow.frames.begin(), to_shallow.frames.end());
    // The output is decoded as it stands, so it must be bare samples without Y4M headers.
    const RawClip made =
        DecodeRaw(kYuv422P10.format, kYuv422P10.width, kYuv422P10.height, ReadFile(dir.Path(output)));
    EXPECT_EQ(dr::ClipDifference(made, expected, kExact), "") << "frames, to 16 bits then to 8";

    for (const auto& [matched, target] :
         {std::pair{"m16.hist", "t16.hist"}, std::pair{"m8.hist", "t8.hist"}}) {
        SCOPED_TRACE(std::string(matched) + " against " + target);
        const std::vector<double> before = EarthMoversDistances(dir, "k.hist", target);
        const std::vector<double> after = EarthMoversDistances(dir, matched, target);
        ASSERT_EQ(before.size(), after.size());
        // Strictly less: a channel that came no closer to its reference fails, even if its
        // distance is unchanged.
        for (std::size_t k = 0; k < after.size(); ++k) EXPECT_LT(after[k], before[k]) << "channel " << k;
    }
}
