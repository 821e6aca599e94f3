/*
 * Checks how a clip's VideoDescription travels through functions called by the host. The test
 * registers a source that carries a description, a filter that knows nothing of descriptions and a
 * function that returns its argument. It then chains calls and reads the result with
 * DescriptionOf, turned into text by Shown. The description has to survive as long as width,
 * height and pixel type stay the same, and to be gone for good after a change.
 */
#include "frameserver/environment/clip_description.h"

#include <string>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A source that knows its description.
class DescribedSource final : public IClip, public DescribedClip {
public:
    DescribedSource(const VideoInfo& vi, VideoDescription description) : vi_(vi), description_(description) {}
    PVideoFrame GetFrame(int, IScriptEnvironment* env) override { return env->NewVideoFrame(vi_); }
    // True on purpose: the test later asks for parity through two filters, and a wrapper that
    // answered false by itself would be noticed.
    bool GetParity(int) override { return true; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }
    // A reference to the member, so it is valid only while this clip lives.
    const VideoDescription& Description() const override { return description_; }

private:
    VideoInfo vi_;
    VideoDescription description_;
};

// A filter as the plug-in writes one: it knows nothing of descriptions.
class Resized final : public GenericVideoFilter {
public:
    // Changes only the advertised format and converts no pixels. That is enough here, as the test
    // compares descriptions and fetches no frames.
    Resized(PClip clip, int width, int pixel_type) : GenericVideoFilter(std::move(clip)) {
        vi.width = width;
        vi.pixel_type = pixel_type;
    }
};

AVSValue CreateSource(AVSValue, void*, IScriptEnvironment*) {
    // The PClip takes ownership of the new object. The description differs from a default one, so
    // that losing it can be seen.
    return AVSValue(PClip(new DescribedSource(MakeVideoInfo(VideoInfo::CS_YV12, 64, 48, 3),
                                              {'t', ColourRange::kFull, "420mpeg2", 4, 3, nullptr})));
}

AVSValue CreateFilter(AVSValue args, void*, IScriptEnvironment*) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    // AsInt falls back to the clip's own value when the argument was left out, so a call with just
    // a clip keeps size and layout.
    return AVSValue(PClip(new Resized(clip, args[1].AsInt(vi.width), args[2].AsInt(vi.pixel_type))));
}

AVSValue ReturnClip(AVSValue args, void*, IScriptEnvironment*) { return args[0]; }

// Flattens the description to one string, so a failed comparison prints all its fields at once.
// The range appears as its enum number.
std::string Shown(const VideoDescription& d) {
    return std::string(1, d.interlacing) + " " + std::to_string(static_cast<int>(d.range)) + " " +
           d.chroma_siting + " " + std::to_string(d.aspect_numerator) + ":" +
           std::to_string(d.aspect_denominator);
}

// Functions of the plug-in pass the description on while they keep the
// clip's size and layout; a change of either ends it.
TEST(ClipDescriptionTest, FollowsFiltersThatKeepSizeAndLayout) {
    TestHost host;
    ScriptEnvironment& env = host.Env();
    env.AddFunction("Source", "", CreateSource, nullptr);
    env.AddFunction("Filter", "c[width]i[pixel_type]i", CreateFilter, nullptr);
    env.AddFunction("Same", "c", ReturnClip, nullptr);
    // Shown copies the fields into a string within this statement, before the temporary clip and
    // its description are released.
    const std::string known = Shown(DescriptionOf(*host.Call("Source", {}).AsClip()));
    const std::string unknown = Shown(VideoDescription{});
    // Stops the test if the starting description is wrong, since all later comparisons are made
    // against `known`.
    ASSERT_EQ(known, "t 2 420mpeg2 4:3");

    const PClip source = host.Call("Source", {}).AsClip();
    const PClip filtered = host.Call("Filter", {AVSValue(source)}).AsClip();
    // The input here is itself the result of a filter call, so the description has to pass on from
    // a clip that only received it.
    const PClip twice = host.Call("Filter", {AVSValue(filtered)}).AsClip();
    EXPECT_EQ(Shown(DescriptionOf(*filtered)), known);
    EXPECT_EQ(Shown(DescriptionOf(*twice)), known);
    EXPECT_TRUE(twice->GetParity(0));  // the carrier passes the clip through
    // A function that returns its argument returns it as it is.
    EXPECT_EQ(host.Call("Same", {AVSValue(source)}).AsClip().get(), source.get());
    // Each entry changes one property of the 64x48 YV12 source and leaves the other alone.
    const struct {
        const char* label;
        std::vector<NamedArgument> named;
    } changes[] = {
        {"another width", {{"width", AVSValue(32)}}},
        {"another layout", {{"pixel_type", AVSValue(static_cast<int>(VideoInfo::CS_BGR32))}}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.label);
        const PClip changed = host.Call("Filter", {AVSValue(source)}, change.named).AsClip();
        EXPECT_EQ(Shown(DescriptionOf(*changed)), unknown);
        // This second filter keeps the size and layout of its input, but the input has no
        // description left to hand on.
        EXPECT_EQ(Shown(DescriptionOf(*host.Call("Filter", {AVSValue(changed)}).AsClip())), unknown);
    }
    // A clip that never had one has none.
    const PClip blank = host.Call("BlankClip", {}).AsClip();
    EXPECT_EQ(Shown(DescriptionOf(*host.Call("Filter", {AVSValue(blank)}).AsClip())), unknown);
}

}  // namespace
