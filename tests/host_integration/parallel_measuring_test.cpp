// Measuring in the real hosts counts frames on several threads at once: the
// files are those one thread writes, at every thread count, depth and step;
// a source that fails part way raises the error of its lowest failing frame,
// as counting in order does, and the run ends (a hang fails by the test's
// timeout) with no file written.
#include <string>
#include <vector>

#include "tests/host_integration/host_runners.h"

namespace {

// The picture sides are even, as MakeY4M's halved chroma planes need, and 45 frames leave 15
// failing ones from frame 30 on.
constexpr int kWidth = 40, kHeight = 24, kFrames = 45;

// The frames fail at 13 and 17 and from 30 on, so that items past the first
// failure are in flight when it is met, and a later failure may end first.
constexpr int kFirstFailure = 13;

// One measuring call and the file it writes. Both members must name the same file, since ReadAll
// looks for `file` after the script has run `call`.
struct Measured {
    std::string file;
    std::string call;  // in the host's words, on clip `c`
};

// The file names of a set of calls, read after a run in `dir`.
std::vector<std::string> ReadAll(const ScratchDirectory& dir, const std::vector<Measured>& files) {
    // A file that was not written gives an empty string, which keeps contents[k] in step with
    // files[k] and leaves the verdict to the caller.
    std::vector<std::string> contents;
    for (const Measured& m : files)
        contents.push_back(FileExists(dir.Path(m.file)) ? ReadFile(dir.Path(m.file)) : "");
    return contents;
}

void ExpectSameFiles(const std::vector<Measured>& files, const std::vector<std::string>& expected,
                     const ScratchDirectory& dir) {
    const std::vector<std::string> got = ReadAll(dir, files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        // Without this, a baseline run that wrote nothing would agree with another run that wrote
        // nothing. A failure here leaves the remaining files of this call unchecked, but the
        // caller's loop goes on.
        ASSERT_FALSE(expected[k].empty()) << files[k].file;
        EXPECT_EQ(Difference(got[k], expected[k]), "") << files[k].file;
    }
}

#ifdef HUEMIMIC_VSPIPE
const std::vector<Measured>& VpyMeasured() {
    // The calls run in one script and one folder, so each needs a file name of its own. Between
    // them they cover 8-bit, 16-bit and RGB clips, with and without a step.
    static const std::vector<Measured> files = {
        {"8.hist", "c.huemimic.WriteHistogram('8.hist')"},
        {"8.polar", "c.huemimic.WritePolarHistogram('8.polar')"},
        {"8e4.hist", "c.huemimic.WriteHistogram('8e4.hist', every=4)"},
        {"16.hist", "c16.huemimic.WriteHistogram('16.hist')"},
        {"16e3.polar", "c16.huemimic.WritePolarHistogram('16e3.polar', every=3)"},
        {"rgb30.hist", "rgb.huemimic.WriteHistogram('rgb30.hist', every=2)"},
    };
    return files;
}

std::string VpyHead(int threads) {
    // The thread count is set before any clip is made, and so before any frame is asked for. `c`
    // must precede `c16` and `rgb`, which are converted from it.
    return "import vapoursynth as vs\nimport y4m_clip\ncore = vs.core\ncore.num_threads = " +
           std::to_string(threads) +
           "\ncore.std.LoadPlugin(path=\"" HUEMIMIC_PLUGIN_PATH
           "\")\nc = y4m_clip.Y4MClip('a.y4m')\n"
           "c16 = c.resize.Point(format=vs.YUV420P16)\n"
           "rgb = c.resize.Point(format=vs.RGB30, matrix_in_s='709')\n";
}

TEST(VapourSynthParallelMeasuring, FilesAreOneThreadsAtEveryThreadCount) {
    const std::vector<Measured>& files = VpyMeasured();
    std::string body;
    for (const Measured& m : files) body += m.call + "\n";
    std::vector<std::string> one_thread;
    // One thread must come first: that run fills `one_thread`, which the later runs are compared
    // with.
    for (const int threads : {1, 2, 3, 8, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ScratchDirectory dir;
        WriteFile(dir.Path("a.y4m"), MakeY4M(kWidth, kHeight, kFrames));
        // Only the plain clip `c` is set as output and the results of the measuring calls are
        // dropped, so the files must be written while the script itself is evaluated.
        const CommandOutcome run = RunVpyJob(dir, VpyHead(threads) + body + "c.set_output()\n", "--");
        TRACE_RUN(run);
        // Ends the whole test, so a failed first run cannot leave the later ones without a
        // baseline.
        ASSERT_EQ(run.status, 0);
        if (threads == 1) {
            one_thread = ReadAll(dir, files);
        } else {
            ExpectSameFiles(files, one_thread, dir);
        }
    }
}

TEST(VapourSynthParallelMeasuring, RaisesTheLowestFailingFramesError) {
    // ModifyFrame calls `fail` with the frame number, and an exception there fails that frame. The
    // numbers must agree with kFirstFailure: frames 0 to 12 succeed, 13 is the first to raise, and
    // 14 to 16 succeed again.
    const char* const fail =
        "def fail(n, f):\n"
        "    if n in (13, 17) or n >= 30:\n"
        "        raise ValueError('frame %d fails' % n)\n"
        "    return f\n"
        "bad = core.std.ModifyFrame(c, c, fail)\n";
    for (const int threads : {1, 4, 16}) {
        // Both calls write bad.hist, so one check below serves both. The second puts a conversion
        // between the failing clip and the measuring, so the error has to pass through another
        // filter.
        for (const char* call :
             {"bad.huemimic.WriteHistogram('bad.hist')",
              "bad.resize.Point(format=vs.YUV420P16).huemimic.WritePolarHistogram('bad.hist')"}) {
            SCOPED_TRACE(std::to_string(threads) + " threads: " + call);
            ScratchDirectory dir;
            WriteFile(dir.Path("a.y4m"), MakeY4M(kWidth, kHeight, kFrames));
            const CommandOutcome run =
                RunVpyJob(dir, VpyHead(threads) + fail + call + "\nc.set_output()\n", "--");
            TRACE_RUN(run);
            EXPECT_NE(run.status, 0);
            // This looks for the number in the measuring function's own message, the next check
            // for the text raised in the script. Had frame 17 been reported because it ended
            // first, both would fail.
            EXPECT_NE(run.err.find("cannot get frame " + std::to_string(kFirstFailure) + ": "),
                      std::string::npos);
            EXPECT_NE(run.err.find("frame 13 fails"), std::string::npos);
            // Frames 0 to 12 can be counted before the failure, so this shows that no partial
            // result is left on disk.
            EXPECT_FALSE(FileExists(dir.Path("bad.hist")));
        }
    }
}
#endif

#ifdef HUEMIMIC_AVS_CLIENT
// AviSynth+ counts on its thread pool, as many workers as the cores the
// process may run on: taskset sets the count.
CommandOutcome RunAvsOnCores(const ScratchDirectory& dir, const std::string& cores,
                             const std::string& script) {
    WriteFile(dir.Path("job.avs"), script);
    // taskset has to stand before the program, which is why RunAvsJob is not used here. An empty
    // `cores` leaves out the prefix, and the client may then use whatever cores the test process
    // has.
    const std::string confine = cores.empty() ? "" : "taskset -c " + cores + " ";
    return RunInDirectory(
        dir.Root(), confine + ShellQuote(HUEMIMIC_AVS_CLIENT) + " " + AvsPluginOption() + "job.avs out");
}

const std::vector<Measured>& AvsMeasured() {
    static const std::vector<Measured> files = {
        {"8.hist", "c.WriteHistogram(\"8.hist\")"},
        {"8.polar", "c.WritePolarHistogram(\"8.polar\")"},
        {"8e4.hist", "c.WriteHistogram(\"8e4.hist\", every=4)"},
        {"16.hist", "c16.WriteHistogram(\"16.hist\")"},
        {"16e3.polar", "c16.WritePolarHistogram(\"16e3.polar\", every=3)"},
        {"rgb32.hist", "c.ConvertToRGB32().WriteHistogram(\"rgb32.hist\", every=2)"},
    };
    return files;
}

const char* const kAvsHead = "c = Y4MSource(\"a.y4m\")\nc16 = c.ConvertBits(16)\n";

TEST(AvisynthPlusParallelMeasuring, FilesAreOneWorkersAtEveryWorkerCount) {
    const std::vector<Measured>& files = AvsMeasured();
    std::string body;
    for (const Measured& m : files) body += m.call + "\n";
    std::vector<std::string> one_worker;
    // "0" must stay first, as it gives the one-worker baseline. A range may reach past the
    // machine's last core: the system ignores the missing ones as long as one listed core is
    // usable.
    for (const char* cores : {"0", "0-1", "0-2", "0-7", ""}) {
        SCOPED_TRACE(std::string("cores ") + (*cores ? cores : "all"));
        ScratchDirectory dir;
        WriteFile(dir.Path("a.y4m"), MakeY4M(kWidth, kHeight, kFrames, "25:1"));
        const CommandOutcome run = RunAvsOnCores(dir, cores, kAvsHead + body + "c\n");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        // The baseline is known by the vector being empty, not by the core list. ReadAll returns
        // an entry for each call even if its file is missing, so only the first pass takes this
        // branch.
        if (one_worker.empty()) {
            one_worker = ReadAll(dir, files);
        } else {
            ExpectSameFiles(files, one_worker, dir);
        }
    }
}

TEST(AvisynthPlusParallelMeasuring, RaisesTheLowestFailingFramesError) {
    // Goes after kAvsHead in the script, since it uses `c`. The arguments fail frames 13, 17 and
    // 30 onwards, and the first must equal kFirstFailure.
    const std::string fail =
        "LoadPlugin(\"" HUEMIMIC_HARNESS_PLUGIN "\")\nbad = c.HarnessFailFrames(13, 17, 30)\n";
    // One core gives the in-order case; the others let frame 17, or one from 30 on, fail before
    // frame 13 has been met.
    for (const char* cores : {"0", "0-3", ""}) {
        for (const char* call :
             {"bad.WriteHistogram(\"bad.hist\")", "bad.ConvertBits(16).WritePolarHistogram(\"bad.hist\")"}) {
            SCOPED_TRACE(std::string("cores ") + (*cores ? cores : "all") + ": " + call);
            ScratchDirectory dir;
            WriteFile(dir.Path("a.y4m"), MakeY4M(kWidth, kHeight, kFrames, "25:1"));
            const CommandOutcome run = RunAvsOnCores(dir, cores, kAvsHead + fail + call + "\nc\n");
            TRACE_RUN(run);
            EXPECT_NE(run.status, 0);
            // The text is the harness filter's own, with the frame number filled in, so it must
            // come through the measuring function intact and name frame 13.
            EXPECT_NE(run.err.find("HarnessFailFrames: frame " + std::to_string(kFirstFailure) + " fails"),
                      std::string::npos);
            EXPECT_FALSE(FileExists(dir.Path("bad.hist")));
        }
    }
}
#endif

}  // namespace
