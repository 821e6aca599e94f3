// The clip functions in the command against ffmpeg's filters on the same
// clip: the frames must be the same bytes, whatever the number of workers.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

// Everything after the stream header: the FRAME lines and the samples.
std::string FramesOf(const std::string& y4m) {
    const std::size_t end = y4m.find('\n');
    return end == std::string::npos ? "" : y4m.substr(end + 1);
}

std::string HeaderOf(const std::string& y4m) { return y4m.substr(0, y4m.find('\n')); }

TEST(ClipFunctionsAgainstFfmpeg, GiveFfmpegsFrames) {
    // 8-bit 4:2:0, and 10-bit 4:2:2 with its little-endian words (ffmpeg 5.1 writes it with -strict -1).
    for (const char* pixel_format : {"yuv420p", "yuv422p10le"}) {
        SCOPED_TRACE(pixel_format);
        ScratchDirectory dir;
        // 30 frames that each differ, at a width whose chroma rows are odd.
        ASSERT_EQ(
            RunCommand("cd " + ShellQuote(dir.Root()) +
                       " && ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=70x46:rate=25 -frames:v 30 "
                       "-pix_fmt " +
                       pixel_format + " -strict -1 -f yuv4mpegpipe in.y4m"),
            0);
        struct Case {
            const char* script;  // applied to a = Y4MSource("in.y4m")
            const char* filter;  // ffmpeg's -filter_complex on [0]
            const char* size;    // of our stream header, " W.. H.."
        };
        const Case cases[] = {
            {"a.Trim(5, 14)", "[0]trim=start_frame=5:end_frame=15", " W70 H46"},
            {"a.Trim(3, length=4)", "[0]trim=start_frame=3:end_frame=7", " W70 H46"},
            {"a.Trim(27, -8)", "[0]trim=start_frame=27", " W70 H46"},
            {"a.Crop(6, 4, -10, -8)", "[0]crop=w=54:h=34:x=6:y=4", " W54 H34"},
            {"a.Crop(2, 10, 40, 20)", "[0]crop=w=40:h=20:x=2:y=10", " W40 H20"},
            {"a.Trim(0, 4) + a.Trim(20, 24) ++ a.Trim(9, -1)",
             "[0]split=3[x][y][z];[x]trim=end_frame=5[p];[y]trim=start_frame=20:end_frame=25,setpts=PTS-"
             "STARTPTS["
             "q];"
             "[z]trim=start_frame=9:end_frame=10,setpts=PTS-STARTPTS[r];[p][q][r]concat=n=3",
             " W70 H46"},
            {"a.SelectEvery(3, 1)", "[0]select='eq(mod(n\\,3)\\,1)'", " W70 H46"},
            // Whole cycles: AviSynth+ ends a clip of part of one with its last frame (see the unit tests).
            {"a.Trim(0, 27).SelectEvery(4, 2, 0)",
             "[0]trim=end_frame=28,select='not(mod(n\\,2))',shuffleframes=1 0", " W70 H46"},
            {"a.Reverse()", "[0]reverse", " W70 H46"},
            {"a.Crop(8, 2, 32, 30).Trim(2, 11).Reverse().SelectEvery(2, 1)",
             "[0]crop=w=32:h=30:x=8:y=2,trim=start_frame=2:end_frame=12,reverse,select='eq(mod(n\\,2)\\,1)'",
             " W32 H30"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            ASSERT_EQ(
                RunCommand("cd " + ShellQuote(dir.Root()) +
                           " && ffmpeg -v error -nostdin -i in.y4m -filter_complex " + ShellQuote(c.filter) +
                           " -fps_mode passthrough -strict -1 -f yuv4mpegpipe -y ffmpeg.y4m"),
                0);
            const std::string expected = FramesOf(ReadFile(dir.Path("ffmpeg.y4m")));
            ASSERT_FALSE(expected.empty());
            std::string serial;
            for (const char* requests : {"1", "8"}) {
                SCOPED_TRACE(std::string("-r ") + requests);
                const CommandOutcome run = RunHuemimic(
                    dir.Root(), std::string("-r ") + requests + " --eval " +
                                    ShellQuote(std::string("a = Y4MSource(\"in.y4m\")\n") + c.script) + " -");
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(Difference(FramesOf(run.out), expected), "");
                EXPECT_NE(HeaderOf(run.out).find(c.size), std::string::npos) << HeaderOf(run.out);
                if (serial.empty()) serial = run.out;
                EXPECT_EQ(run.out, serial);
            }
        }
    }
}

}  // namespace
