// Shared helpers of the test programs: a host with the plug-in registered,
// clips built from generated frames, and scratch directories.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frameserver/environment/script_environment.h"
#include "plugin/host_interface.h"
#include "tests/support/fake_clip.h"

// A host environment with the plug-in's functions registered (linked in).
class TestHost {
public:
    TestHost();
    ScriptEnvironment& Env() { return env_; }
    avs25::AVSValue Call(const std::string& name, const std::vector<avs25::AVSValue>& positional,
                         const std::vector<NamedArgument>& named = {}) {
        return env_.Call(name, positional, named);
    }

private:
    ScriptEnvironment env_;
};

// Writes sample values into a fresh frame: fill(plane, x, y) for each visible
// byte (x counts bytes within the row; plane is PLANAR_Y for interleaved layouts).
using SampleFunction = std::function<std::uint8_t(int plane, int x, int y)>;

// A clip whose frame n is made by fill_for(n). Each GetFrame returns a fresh,
// unshared frame and counts the request.
class GeneratedClip final : public FakeClip {
public:
    GeneratedClip(avs25::IScriptEnvironment* env, const avs25::VideoInfo& vi,
                  std::function<SampleFunction(int frame)> fill_for);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

    const std::vector<int>& Requests() const { return requests_; }

private:
    avs25::IScriptEnvironment* env_;
    std::function<SampleFunction(int)> fill_for_;
    std::vector<int> requests_;
};

avs25::VideoInfo MakeVideoInfo(int pixel_type, int width, int height, int frames);

// A clip of frames filled by one function for every frame.
avs25::PClip MakeClip(avs25::IScriptEnvironment* env, const avs25::VideoInfo& vi, SampleFunction fill);
avs25::PVideoFrame MakeFrame(avs25::IScriptEnvironment* env, const avs25::VideoInfo& vi,
                             const SampleFunction& fill);

// Fills the samples of a clip of `bits` (a byte each at 8 bits, a 16-bit
// little-endian word above) with sample(plane, x, y), x counting samples.
SampleFunction SamplesOf(int bits, std::function<int(int plane, int x, int y)> sample);

// The visible bytes of a plane, row after row (no pitch gaps).
std::vector<std::uint8_t> PlaneBytes(const avs25::PVideoFrame& frame, int plane);
// Its samples, row after row: bytes at 8 bits, 16-bit words above.
std::vector<int> PlaneSamples(const avs25::PVideoFrame& frame, int plane, int bits);
// The visible bytes of a frame: Y, U, V of a planar frame (Y4M's order), the
// one plane of a packed one.
std::string FrameSamples(const avs25::PVideoFrame& frame, bool planar = true);

// Empty when equal, else where the bytes first differ: whole frames are too
// long to print.
std::string Difference(const std::string& actual, const std::string& expected);
inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The names in a directory, sorted: what a run left behind.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// A fresh directory under the test temp dir, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A refusal case's two histogram files, "a.hist" (the source) and "b.hist"
// (the target), with these contents; "missing" leaves that file out.
void WriteSourceAndTarget(const ScratchDirectory& scratch, const std::string& source,
                          const std::string& target);
bool FileExists(const std::string& path);

// Runs a shell command, returns its exit status; captures standard output and error.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The text as one word of a shell command, whatever it holds.
std::string ShellQuote(const std::string& text);

struct CommandOutcome {
    int status = -1;
    std::string out;  // the command's standard output
    std::string err;  // its standard error, and anything the shell said
};

// How a run ended and what it wrote to standard error, for the message of a
// failure: "vspipe: status 1, standard error:" and the text (its last 16 KiB
// when longer).
std::string RunReport(const std::string& name, const CommandOutcome& run);

// Every failure reported in the rest of the scope carries the run's status
// and standard error, so that whatever is asserted of its result (the
// status, the output, the files it wrote) shows why it went wrong. Placed
// right after the run.
#define TRACE_RUN(run) SCOPED_TRACE(RunReport(#run, run))

// Runs `input | command` (shell text) in `directory`, its standard output
// and error captured; standard input is /dev/null when `input` is empty.
CommandOutcome RunInDirectory(const std::string& directory, const std::string& command,
                              const std::string& input = "");

// RunInDirectory of the built huemimic command with the arguments (shell text).
CommandOutcome RunHuemimic(const std::string& directory, const std::string& arguments,
                           const std::string& input = "");

// `huemimic arguments` in `directory` (shell text, the frames to standard
// output) read by a reader that takes the first `bytes` bytes and closes
// the pipe: the command's exit status (-1 when none was recorded) and its
// standard error.
CommandOutcome RunHuemimicIntoClosingReader(const std::string& directory, const std::string& arguments,
                                            long bytes);

// What a stream source says after "frame N was asked for ..." when a frame
// it has passed is asked for.
inline constexpr const char* kStreamReadTwice =
    ". A script that reads it twice, as one that measures it and also outputs it does, needs a file: save "
    "the "
    "stream to a file and open that, or measure in one run and match in the next";

// The host error that `call` raised, or "no error".
std::string HostErrorOf(const std::function<void()>& call);

// HostErrorOf(call) in a child process as the unprivileged user "nobody"
// when we are root (root passes every permission check), directly otherwise.
std::string HostErrorAsUnprivilegedUser(const std::function<void()>& call);

// Expects `body` to raise an AvisynthError whose message is exactly `message`.
#define EXPECT_HOST_ERROR(body, message)                                 \
    do {                                                                 \
        try {                                                            \
            body;                                                        \
            ADD_FAILURE() << "expected the host error: " << (message);   \
        } catch (const avs25::AvisynthError& error_) {                   \
            EXPECT_EQ(std::string(error_.what()), std::string(message)); \
        }                                                                \
    } while (0)
