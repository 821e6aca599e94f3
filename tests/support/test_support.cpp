/*
 * Supplies generated clips and frames for tests inside the process, and scratch files and shell
 * commands for tests of the command-line program. Frames are filled through a function of plane,
 * byte and row, and read back without their pitch gaps for comparison. Program runs go through
 * RunInDirectory to RunCommand, with each stream caught in a file of the working directory and
 * then read into a CommandOutcome. The error helpers turn a host exception into a string, if need
 * be from a child process without root's rights.
 */
#include "tests/support/test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frameserver/environment/frame_allocation.h"

using namespace avs25;

TestHost::TestHost() { env_.RegisterPlugin(AvisynthPluginInit2); }

GeneratedClip::GeneratedClip(IScriptEnvironment* env, const VideoInfo& vi,
                             std::function<SampleFunction(int)> fill_for)
    : FakeClip(vi), env_(env), fill_for_(std::move(fill_for)) {}

PVideoFrame GeneratedClip::GetFrame(int n, IScriptEnvironment*) {
    // Noted before the frame is made, in the order asked and with repeats.
    requests_.push_back(n);
    return MakeFrame(env_, vi_, fill_for_(n));
}

VideoInfo MakeVideoInfo(int pixel_type, int width, int height, int frames) {
    VideoInfo vi;
    vi.pixel_type = pixel_type;
    vi.width = width;
    vi.height = height;
    vi.num_frames = frames;
    return vi;
}

// The fill function is called once per byte, so x is a byte offset, not a sample index. The loop
// stops at the row size and leaves the padding up to the pitch unwritten.
PVideoFrame MakeFrame(IScriptEnvironment* env, const VideoInfo& vi, const SampleFunction& fill) {
    PVideoFrame frame = env->NewVideoFrame(vi);
    const FramePlanes frame_planes = PlanesOf(vi);
    const auto& planes = frame_planes.ids;
    for (int p = 0; p < frame_planes.count; ++p) {
        std::uint8_t* row = frame->GetWritePtr(planes[p]);
        for (int y = 0; y < frame->GetHeight(planes[p]); ++y, row += frame->GetPitch(planes[p])) {
            for (int x = 0; x < frame->GetRowSize(planes[p]); ++x) row[x] = fill(planes[p], x, y);
        }
    }
    return frame;
}

PClip MakeClip(IScriptEnvironment* env, const VideoInfo& vi, SampleFunction fill) {
    return PClip(new GeneratedClip(env, vi, [fill](int) { return fill; }));
}

// Steps by the pitch but copies the row size, so frames of different pitches compare equal when
// their samples do.
std::vector<std::uint8_t> PlaneBytes(const PVideoFrame& frame, int plane) {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* row = frame->GetReadPtr(plane);
    for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
        bytes.insert(bytes.end(), row, row + frame->GetRowSize(plane));
    }
    return bytes;
}

// Adapts a function of whole samples to the byte-wise filling of MakeFrame. Above 8 bits it calls
// sample twice per sample, once for each byte, so sample must give the same answer both times: 515
// at sample 4 becomes byte 8 = 3 and byte 9 = 2.
SampleFunction SamplesOf(int bits, std::function<int(int plane, int x, int y)> sample) {
    if (bits == 8)
        return [sample](int plane, int x, int y) { return static_cast<std::uint8_t>(sample(plane, x, y)); };
    return [sample](int plane, int x, int y) {
        const int value = sample(plane, x / 2, y);
        return static_cast<std::uint8_t>(x % 2 == 0 ? value & 0xFF : value >> 8);
    };
}

std::vector<int> PlaneSamples(const PVideoFrame& frame, int plane, int bits) {
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
    if (bits == 8) return {bytes.begin(), bytes.end()};
    std::vector<int> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(bytes[i] | bytes[i + 1] << 8);
    return samples;
}

std::string FrameSamples(const PVideoFrame& frame, bool planar) {
    std::string bytes;
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const std::vector<std::uint8_t> samples = PlaneBytes(frame, plane);
        bytes.append(samples.begin(), samples.end());
        if (!planar) break;
    }
    return bytes;
}

// An empty result means equal. When one string is the start of the other, the position is the
// shorter length and no byte values are given. For "abc" against "abd" it reports byte 2: 99
// instead of 100.
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    std::string text = std::to_string(actual.size()) + " bytes against " + std::to_string(expected.size()) +
                       " expected; first difference at byte " + std::to_string(at);
    if (at < actual.size() && at < expected.size())
        text += ": " + std::to_string(static_cast<unsigned char>(actual[at])) + " instead of " +
                std::to_string(static_cast<unsigned char>(expected[at]));
    return text;
}

ScratchDirectory::ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/huemimic-test-XXXXXX";
    // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the six X's in place,
    // so it needs the string's own buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    root_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code error;
    // A test may have taken away the root's write permission, which would stop its entries from
    // being removed. The error_code forms keep file system errors from throwing out of the
    // destructor.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(root_, error);
}

// A file that cannot be opened gives an empty string, not an error; RunHuemimicIntoClosingReader
// relies on this.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the last bytes, so a failure to write them is seen by the check below.
    out.close();
    // An input cut short (a full disk) would fail the test far from here, or not at all.
    if (!out) ADD_FAILURE() << "cannot write " << path << " (" << bytes.size() << " bytes)";
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Returns the exit code, 128 plus the signal number if the shell itself was killed, or -1 if it
// could not be started. The appended redirection covers only the last command of a list, so
// callers group longer ones.
int RunCommand(const std::string& command, std::string* output) {
    const std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    std::string text;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), got);
    // The output has been read to its end by now, so the command cannot be stuck on a full pipe
    // while pclose waits for it.
    const int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified; sorting lets a test compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A status of 139, for example, is reported as signal 11 with its name.
std::string RunReport(const std::string& name, const CommandOutcome& run) {
    constexpr std::size_t kMostShown = 16 << 10;
    std::string report = name + ": status " + std::to_string(run.status);
    // The shell gives 128 + the number of a signal that ended the command.
    if (run.status > 128 && run.status < 128 + NSIG)
        report += " (signal " + std::to_string(run.status - 128) + ", " + strsignal(run.status - 128) + ")";
    if (run.err.empty()) return report + ", nothing on standard error";
    if (run.err.size() <= kMostShown) return report + ", standard error:\n" + run.err;
    return report + ", standard error (its last " + std::to_string(kMostShown) + " bytes):\n" +
           run.err.substr(run.err.size() - kMostShown);
}

// The input is itself a shell command, piped into the main one; the status is then that of the
// main command, not of the input. Without input, standard input is /dev/null, so a command that
// reads it meets the end at once.
CommandOutcome RunInDirectory(const std::string& directory, const std::string& command,
                              const std::string& input) {
    // These files stay in the directory afterwards, so DirectoryEntries lists them too.
    const std::string out = directory + "/.stdout", err = directory + "/.stderr";
    // Grouped, so that the redirections are not overridden by those RunCommand adds.
    const std::string grouped = "{ cd " + ShellQuote(directory) + " && " +
                                (input.empty() ? "" : input + " | ") + command + " > " + ShellQuote(out) +
                                " 2> " + ShellQuote(err) + (input.empty() ? " < /dev/null" : "") + "; }";
    CommandOutcome outcome;
    std::string shell_output;
    outcome.status = RunCommand(grouped, &shell_output);
    outcome.out = ReadFile(out);
    // The shell's own output holds what escaped the redirections, such as a failed cd or the
    // errors of the input command.
    outcome.err = ReadFile(err) + shell_output;
    return outcome;
}

// The arguments reach the shell as they stand, so paths with special characters need ShellQuote.
CommandOutcome RunHuemimic(const std::string& directory, const std::string& arguments,
                           const std::string& input) {
    return RunInDirectory(directory, HUEMIMIC_CLI_PATH " " + arguments, input);
}

CommandOutcome RunHuemimicIntoClosingReader(const std::string& directory, const std::string& arguments,
                                            long bytes) {
    // The pipeline's status would be that of head, so the program's own goes through a file. Once
    // head has taken its bytes and quit, further writes meet a closed pipe.
    const std::string err = directory + "/.stderr", status = directory + "/.status";
    RunCommand("{ cd " + ShellQuote(directory) + " && " HUEMIMIC_CLI_PATH " " + arguments + " 2> " +
               ShellQuote(err) + "; echo $? > " + ShellQuote(status) + "; } | head -c " +
               std::to_string(bytes) + " > /dev/null");
    CommandOutcome outcome;
    const std::string code = ReadFile(status);
    // An empty file means no status was recorded, which is reported as -1.
    outcome.status = code.empty() ? -1 : std::stoi(code);
    outcome.err = ReadFile(err);
    return outcome;
}

std::string HostErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AvisynthError& error) {
        return error.what();
    }
    return "no error";
}

// Root passes file permission checks, so a test of an unreadable file would see no error. The call
// therefore runs in a child that gives up root, and whatever it changes in memory is lost to the
// caller; only the message comes back.
std::string HostErrorAsUnprivilegedUser(const std::function<void()>& call) {
    if (geteuid() != 0) return HostErrorOf(call);
    int channel[2];
    if (pipe(channel) != 0) return "cannot make a pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result = "cannot become nobody";
        // The user goes last: once it has changed, the process may no longer change its groups.
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0)
            result = HostErrorOf(call);
        const ssize_t written = write(channel[1], result.data(), result.size());
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    // While the parent held this end open, its read loop would never see the end of the data.
    close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
    return result;
}

void WriteSourceAndTarget(const ScratchDirectory& scratch, const std::string& source,
                          const std::string& target) {
    // The text "missing" leaves the file out, while an empty string still writes an empty file.
    if (source != "missing") WriteFile(scratch.Path("a.hist"), source);
    if (target != "missing") WriteFile(scratch.Path("b.hist"), target);
}
