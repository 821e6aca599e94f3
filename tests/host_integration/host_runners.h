// Runs the real frame servers that scripts/build-hosts built: our AviSynth+
// client and VapourSynth's vspipe, each in a directory, with its standard
// output and error captured. A test puts TRACE_RUN(run) right after each run,
// before it asserts anything of the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

// The folder of y4m_clip.py, which .vpy scripts import to read Y4M files.
std::string HostHelperDirectory();

// `avs_client arguments` (shell text) in `directory`, with `environment`
// (shell text, "NAME=VALUE ...") set for it.
CommandOutcome RunAvsClient(const std::string& directory, const std::string& arguments,
                            const std::string& environment = "");

// The avs_client option that loads the built plug-in, and a space.
std::string AvsPluginOption();

// `script` written to job.avs in `dir` and run by avs_client with the
// plug-in loaded, writing `output`.
CommandOutcome RunAvsJob(const ScratchDirectory& dir, const std::string& script, const std::string& output);

// What each script writes to `output`, each run by RunAvsJob in a folder of
// its own that `inputs` fills first; empty for a run that failed, which
// fails the test with the run's report.
std::vector<std::string> AvsJobOutputs(const std::vector<std::string>& scripts,
                                       const std::function<void(const ScratchDirectory&)>& inputs,
                                       const std::string& output);

// `vspipe arguments` (shell text) in `directory`, with the built library and
// Python module (and y4m_clip.py) found first; `environment` holds more
// NAME=value words (shell text) for it.
CommandOutcome RunVspipe(const std::string& directory, const std::string& arguments,
                         const std::string& environment = "");

// `script` written to job.vpy in `dir` and run by vspipe, writing `output`.
CommandOutcome RunVpyJob(const ScratchDirectory& dir, const std::string& script, const std::string& output);

// A 4:2:0 Y4M file with the header our frame server and avs_client write and
// `frames` frames of distinct samples (every byte depends on frame, plane and
// position).
std::string MakeY4M(int width, int height, int frames, const std::string& rate = "30000:1001");

// Frame `n` of MakeY4M's file: its samples, without the FRAME line.
std::string MakeY4MFrame(int width, int height, int n);

// A planar raw format, by the host's name of it, and a picture size.
struct RawPassCase {
    const char* format;
    RawFormat raw;
    int width, height;
};

// Writes a smooth three-frame clip of `c` as in.raw in a scratch folder,
// has `run(dir, clip)` make a host read it and write its frames reversed
// (so that frames are not taken for one another) to out.raw, and expects
// out.raw to hold exactly those.
void ExpectRawPassedReversed(
    const RawPassCase& c, const std::function<CommandOutcome(const ScratchDirectory&, const RawClip&)>& run);
