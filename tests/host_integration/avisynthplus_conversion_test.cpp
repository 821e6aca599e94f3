// A script of conversions runs unchanged in our frame server and in
// AviSynth+: the names, argument order and meanings are AviSynth+'s. The
// samples are zimg's here and AviSynth+'s own there, so they may differ by
// rounding, but not by a different matrix, range, siting or depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/host_integration/host_runners.h"
#include "tests/support/test_support.h"

namespace {

// Steep ramps with a little texture, where a chroma sample placed half a
// sample off, or another matrix, shows far above rounding (noise would show
// the two resamplers' kernels instead). Chroma sits at the left, as
// AviSynth+ takes it when nothing says otherwise.
std::string RampY4M(int width, int height, int frames) {
    std::string file = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                       " F30000:1001 Ip A1:1 C420mpeg2\n";
    for (int n = 0; n < frames; ++n) {
        file += "FRAME\n";
        for (int p = 0; p < 3; ++p) {
            const int shift = p == 0 ? 0 : 1;
            for (int y = 0; y < height >> shift; ++y) {
                for (int x = 0; x < width >> shift; ++x) {
                    const int value = x * (p == 0 ? 5 : 11) + y * (p == 0 ? 3 : 7) + p * 16 + n * 9 +
                                      (x * 7 + y * 13 + p * 5) % 5;
                    file += static_cast<char>(std::min(value, 255));
                }
            }
        }
    }
    return file;
}

// The samples of a Y4M file after its stream header (FRAME lines included).
std::string Payload(const std::string& y4m) { return y4m.substr(std::min(y4m.find('\n') + 1, y4m.size())); }

TEST(AvisynthPlusConversions, RunOurScriptsUnchangedAndAgreeButForRounding) {
    // Measured: at most 3 apart and 0.55 on average; chroma half a sample
    // off is 5 and 2.0, Rec601 for Rec709 36 and 23.
    constexpr int kLargest = 3;
    constexpr double kMean = 0.75;
    const char* const scripts[] = {
        "ConvertToYV24(chromaresample=\"spline36\").ConvertToYV12(ChromaOutPlacement=\"MPEG2\")",
        "ConvertToPlanarRGB(matrix=\"Rec709\").ConvertToYV12(matrix=\"Rec709\")",
        // Positional: the argument order is AviSynth+'s too.
        "ConvertToRGB32(\"PC.601\", true).ConvertToYV12(true, \"PC.601\")",
        "ConvertToYV24(ChromaInPlacement=\"top_left\").ConvertToYV12(ChromaOutPlacement=\"center\")",
        "ConvertBits(16).ConvertBits(10, dither=-1).ConvertBits(8)",
        "ConvertToYUV422(ChromaInPlacement=\"left\").ConvertBits(12).ConvertToYUV420().ConvertBits(8)",
        "ConvertBits(fulld=true).ConvertBits(fulls=true, fulld=false)",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ScratchDirectory dir;
        WriteFile(dir.Path("in.y4m"), RampY4M(38, 44, 2));
        WriteFile(dir.Path("script.avs"), "Y4MSource(\"in.y4m\")." + std::string(script) + "\n");
        const CommandOutcome ours = RunHuemimic(dir.Root(), "script.avs ours.y4m");
        TRACE_RUN(ours);
        ASSERT_EQ(ours.status, 0);
        const CommandOutcome theirs = RunAvsClient(dir.Root(), "script.avs theirs.y4m");
        TRACE_RUN(theirs);
        ASSERT_EQ(theirs.status, 0);
        const std::string a = Payload(ReadFile(dir.Path("ours.y4m"))),
                          b = Payload(ReadFile(dir.Path("theirs.y4m")));
        ASSERT_EQ(a.size(), b.size());
        int largest = 0;
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int difference =
                std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
            largest = std::max(largest, difference);
            sum += difference;
        }
        EXPECT_LE(largest, kLargest);
        EXPECT_LE(sum / static_cast<double>(a.size()), kMean);
    }
}

}  // namespace
