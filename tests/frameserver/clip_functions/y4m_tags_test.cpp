// The Y4M tags the command writes after the clip functions: what still holds
// of the sources' stream headers, and each frame's interlacing tag of a
// stream of mixed interlacing on the frame it moved to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A 4x2 4:2:0 file of `frames` frames whose first sample is its number, with
// the given stream parameters and, for "Im", FRAME tags that alternate.
std::string SmallY4M(const std::string& parameters, int frames) {
    std::string file = "YUV4MPEG2 W4 H2 F25:1 " + parameters + "\n";
    for (int n = 0; n < frames; ++n) {
        const bool mixed = parameters.find("Im") != std::string::npos;
        file += std::string(mixed ? (n % 2 ? "FRAME Itii\n" : "FRAME Ibii\n") : "FRAME\n");
        file += std::string(1, static_cast<char>(n)) + std::string(11, '\x10');
    }
    return file;
}

// The stream header, then each frame's header with the frame's first sample.
std::vector<std::string> Headers(const std::string& y4m, std::size_t frame_bytes) {
    std::vector<std::string> headers;
    std::size_t at = 0;
    while (at < y4m.size()) {
        const std::size_t end = y4m.find('\n', at);
        std::string header = y4m.substr(at, end - at);
        at = end + 1;
        if (!headers.empty()) {
            header += " #" + std::to_string(static_cast<int>(y4m[at]));
            at += frame_bytes;
        }
        headers.push_back(header);
    }
    return headers;
}

TEST(ClipFunctionTags, FollowTheFramesIntoTheOutput) {
    ScratchDirectory dir;
    WriteFile(dir.Path("m.y4m"), SmallY4M("Im A4:3 C420mpeg2 XCOLORRANGE=FULL", 4));
    WriteFile(dir.Path("p.y4m"), SmallY4M("Ip A4:3 C420mpeg2 XCOLORRANGE=FULL", 2));
    WriteFile(dir.Path("t.y4m"), SmallY4M("It A1:1 C420mpeg2", 1));
    struct Case {
        const char* script;
        std::vector<std::string> headers;
        std::size_t frame_bytes = 12;  // 4x2 samples and two 2x1 chroma planes
    };
    const std::string full = "YUV4MPEG2 W4 H2 F25:1 Im A4:3 C420mpeg2 XCOLORRANGE=FULL";
    const Case cases[] = {
        {"m.Reverse()", {full, "FRAME Itii #3", "FRAME Ibii #2", "FRAME Itii #1", "FRAME Ibii #0"}},
        {"m.Trim(1, 2).Crop(0, 0, 2, 2)",
         {"YUV4MPEG2 W2 H2 F25:1 Im A4:3 C420mpeg2 XCOLORRANGE=FULL", "FRAME Itii #1", "FRAME Ibii #2"},
         6},
        {"m.SelectEvery(2, 1)",
         {"YUV4MPEG2 W4 H2 F25:2 Im A4:3 C420mpeg2 XCOLORRANGE=FULL", "FRAME Itii #1", "FRAME Itii #3"}},
        {"p.Loop(2)",
         {"YUV4MPEG2 W4 H2 F25:1 Ip A4:3 C420mpeg2 XCOLORRANGE=FULL", "FRAME #0", "FRAME #1", "FRAME #0",
          "FRAME #1"}},
        // Clips of other interlacing make a mixed stream; the tags they differ on are left out.
        {"p + t + m.Trim(0, -1)",
         {"YUV4MPEG2 W4 H2 F25:1 Im A1:1 C420mpeg2", "FRAME I1pp #0", "FRAME I1pp #1", "FRAME Itii #0",
          "FRAME Ibii #0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string script =
            std::string("m = Y4MSource(\"m.y4m\")\np = Y4MSource(\"p.y4m\")\nt = Y4MSource(\"t.y4m\")\n") +
            c.script;
        const CommandOutcome run = RunHuemimic(dir.Root(), "--eval " + ShellQuote(script) + " -");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Headers(run.out, c.frame_bytes), c.headers);
    }
}

}  // namespace
