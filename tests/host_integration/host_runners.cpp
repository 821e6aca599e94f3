/*
 * Builds shell command lines for the host programs, runs them in a given directory through
 * RunInDirectory, and makes the synthetic clips they read. The job helpers write the script into
 * the scratch folder and then call the general runner, so a script can name its files relative to
 * that folder. The runners for a host exist only where the build defines that host's macro, so
 * callers need the same guard.
 */
#include "tests/host_integration/host_runners.h"

#include <algorithm>

std::string HostHelperDirectory() { return HUEMIMIC_SOURCE_DIR "/tests/host_integration"; }

#ifdef HUEMIMIC_AVS_CLIENT
CommandOutcome RunAvsClient(const std::string& directory, const std::string& arguments,
                            const std::string& environment) {
    // Only the program path is quoted here: `environment` and `arguments` reach the shell as they
    // are, so callers quote what needs it. With an empty `environment`, env just runs the program.
    return RunInDirectory(directory,
                          "env " + environment + " " + ShellQuote(HUEMIMIC_AVS_CLIENT) + " " + arguments);
}

std::string AvsPluginOption() { return "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + " "; }

CommandOutcome RunAvsJob(const ScratchDirectory& dir, const std::string& script, const std::string& output) {
    WriteFile(dir.Path("job.avs"), script);
    return RunAvsClient(dir.Root(), AvsPluginOption() + "job.avs " + output);
}

std::vector<std::string> AvsJobOutputs(const std::vector<std::string>& scripts,
                                       const std::function<void(const ScratchDirectory&)>& inputs,
                                       const std::string& output) {
    std::vector<std::string> outputs;
    for (const std::string& script : scripts) {
        ScratchDirectory dir;
        inputs(dir);
        const CommandOutcome run = RunAvsJob(dir, script, output);
        // A failed run does not end the loop; it adds an empty string below, so outputs[k] still
        // belongs to scripts[k].
        EXPECT_EQ(run.status, 0) << RunReport("avs_client", run);
        outputs.push_back(run.status == 0 ? ReadFile(dir.Path(output)) : "");
    }
    return outputs;
}
#endif

#ifdef HUEMIMIC_VSPIPE
CommandOutcome RunVspipe(const std::string& directory, const std::string& arguments,
                         const std::string& environment) {
    // PYTHONNOUSERSITE: no vapoursynth module of the user's may shadow the built one.
#ifdef HUEMIMIC_VSPIPE_PRELOAD
    // Python itself leaks at exit, so only errors are reported.
    const std::string sanitizer =
        "LD_PRELOAD=" + ShellQuote(HUEMIMIC_VSPIPE_PRELOAD) + " ASAN_OPTIONS=detect_leaks=0 ";
#else
    const std::string sanitizer;
#endif
    // `environment` comes after the fixed assignments, and env lets the later of two assignments
    // of one name win, so a caller can override them.
    return RunInDirectory(
        directory, "env " + sanitizer + "LD_LIBRARY_PATH=" + ShellQuote(HUEMIMIC_VAPOURSYNTH_LIBRARY_PATH) +
                       " PYTHONPATH=" + ShellQuote(HUEMIMIC_VAPOURSYNTH_PYTHONPATH) + " PYTHONNOUSERSITE=1 " +
                       environment + " " + ShellQuote(HUEMIMIC_VSPIPE) + " " + arguments);
}

CommandOutcome RunVpyJob(const ScratchDirectory& dir, const std::string& script, const std::string& output) {
    WriteFile(dir.Path("job.vpy"), script);
    return RunVspipe(dir.Root(), "job.vpy " + output);
}
#endif

std::string MakeY4MFrame(int width, int height, int n) {
    std::string samples;
    // Chroma sizes round down, so width and height must be even for the planes to match what a
    // 4:2:0 reader expects.
    const int sizes[3][2] = {{width, height}, {width / 2, height / 2}, {width / 2, height / 2}};
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < sizes[plane][1]; ++y)
            for (int x = 0; x < sizes[plane][0]; ++x)
                samples += static_cast<char>((x * 7 + y * 13 + plane * 71 + n * 31) & 0xff);
    // For x=1, y=1, plane 1, frame 1 the sample is 7+13+71+31 = 122. Sums wrap at 256, so frames
    // repeat after 256 of them.
    return samples;
}

std::string MakeY4M(int width, int height, int frames, const std::string& rate) {
    std::string file = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" + rate +
                       " Ip A1:1 C420jpeg\n";
    for (int n = 0; n < frames; ++n) file += "FRAME\n" + MakeY4MFrame(width, height, n);
    return file;
}

void ExpectRawPassedReversed(
    const RawPassCase& c, const std::function<CommandOutcome(const ScratchDirectory&, const RawClip&)>& run) {
    SCOPED_TRACE(c.format);
    ScratchDirectory dir;
    RawClip clip = MakeSmoothClip(c.raw, c.width, c.height, 3, RawLook{});
    WriteFile(dir.Path("in.raw"), EncodeRaw(clip));
    const CommandOutcome outcome = run(dir, clip);
    TRACE_RUN(outcome);
    ASSERT_EQ(outcome.status, 0);
    // Reversed only now, because `run` is given the clip in its original order. Of three frames
    // the first and last change places.
    std::reverse(clip.frames.begin(), clip.frames.end());
    EXPECT_EQ(Difference(ReadFile(dir.Path("out.raw")), EncodeRaw(clip)), "");
}
