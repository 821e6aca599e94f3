/*
 * Carries out a parsed command and turns its outcome into an exit status. RunCommandLine parses
 * and passes on to RunCommand, which prints a text, starts a histogram tool or runs a script
 * through Run. Run claims standard output, sets up the script environment, runs the script and
 * then writes either a description of the resulting clip or its frames. Failures travel as
 * exceptions and end as one message on standard error. The order inside a run matters: files are
 * announced before the script starts, and the output is opened only after the clip and the range
 * have passed their checks.
 */
#include "frameserver/cli/command_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>

#include "frameserver/analysis/analysis_functions.h"
#include "frameserver/clip_functions/clip_functions.h"
#include "frameserver/conversions/conversion_functions.h"
#include "frameserver/environment/clip_description.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/progress.h"
#include "frameserver/output/frame_pipeline.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/script/script_interpreter.h"
#include "frameserver/sources/file_sources.h"
#include "frameserver/sources/read_once_stream.h"

using namespace avs25;

namespace {

// 1048576 bytes, or 1 MiB.
constexpr int kOutputPipeBytes = 1 << 20;

// The message is passed as an argument and not as the format, so a % in a file name is printed as
// it stands.
void PrintError(const std::string& message) { std::fprintf(stderr, "huemimic: %s\n", message.c_str()); }

// Failures that end the run with a message of their own.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Chooses where the frames go. A negative descriptor means that standard output was closed when
// the command started.
OutputStream OpenOutput(const std::string& output, int frames_descriptor, HostRunFiles& files) {
    // Tested first, or "--" would be opened as a file of that name.
    if (output == kDiscardOutputName) return OutputStream::Discard();
    // /dev/stdout and its other names are standard output as the command got it.
    if (output == kStandardOutputName || files.StandardStreamOf(output) == 1) {
        if (frames_descriptor < 0)
            throw RunError("standard output is closed: there is nowhere to send the frames");
        // Frames are binary data and would garble a terminal.
        if (isatty(frames_descriptor))
            throw RunError("standard output is a terminal: send the frames to a file or a pipe, or use --");
        // A larger pipe takes a whole frame or more per write, with fewer wake-ups of either side.
        fcntl(frames_descriptor, F_SETPIPE_SZ, kOutputPipeBytes);
        return OutputStream::ToDescriptor(frames_descriptor, "standard output");
    }
    return OutputStream::ToFile(output, &files);
}

struct FrameRange {
    int first = 0;
    int last = -1;  // below first when there is nothing to write
};

// Gives the inclusive range to write. For a clip of 100 frames the default is 0 to 99, and --start
// 100 is refused. Only typed options are checked, so an empty clip without them gives 0 to -1,
// which counts as no frames. A start after the end was already refused while parsing.
FrameRange SelectFrames(const CommandOptions& options, const VideoInfo& vi) {
    const int last_frame = vi.num_frames - 1;
    const auto beyond = [&](const char* option, int value) {
        return RunError(std::string(option) + " " + std::to_string(value) +
                        " is beyond the clip's last frame (" + std::to_string(last_frame) + ")");
    };
    FrameRange range{options.start.value_or(0), options.end.value_or(last_frame)};
    if (options.start && *options.start > last_frame) throw beyond("--start", *options.start);
    if (options.end && *options.end > last_frame) throw beyond("--end", *options.end);
    return range;
}

// One run of a script. What the handlers in Execute need, the meter and the count of frames
// written, is kept in members, because the locals of LoadAndWrite are gone when an exception
// arrives. The options are held by reference and must outlive the object.
class Run {
public:
    explicit Run(const CommandOptions& options) : options_(options) {}

    // Each handler ends the progress display before it prints, since both use standard error. The
    // handler for std::exception stands last because it would also catch bad_alloc.
    int Execute() {
        try {
            // Comes first, since the plug-in and the script that LoadAndWrite brings in may print;
            // from here on the frames for standard output go through the descriptor kept here.
            frames_descriptor_ = GuardStandardOutput();
            LoadAndWrite();
            return kExitSuccess;
        } catch (const OutputClosedError&) {
            EndProgress();
            // A reader that stops early, such as a player that is closed, gets its own message
            // with the number of frames written; the status is still that of a failure.
            PrintError("output closed by the reader after " + std::to_string(frames_written_) +
                       (frames_written_ == 1 ? " frame" : " frames"));
        } catch (const std::bad_alloc&) {
            EndProgress();
            PrintError("out of memory");
        } catch (const std::exception& error) {
            EndProgress();
            PrintError(error.what());
        }
        return kExitRuntimeError;
    }

private:
    void EndProgress() {
        // There is no meter without --progress, or when the run failed before it was made. Finish
        // is called after the script and again after the frames, so it must bear repeated calls.
        if (meter_) meter_->Finish();
    }

    // Sets up the environment, runs the script and writes its result. Returning means success;
    // each failure is thrown to Execute.
    void LoadAndWrite() {
        // Measuring is processor work: workers past the cores would only
        // hold more frames (a 2160p frame is 12 MB each). Unlike the
        // output's requests, it gains from every core (a 2160p
        // WritePolarHistogram took 0.146 s with 15 workers, 0.175 s with 8).
        const int counting_workers =
            options_.requests_given ? std::min(options_.requests, ProcessorCount()) : ProcessorCount();
        // Workers may ask a stream for frames up to this many apart.
        const int window = std::max(options_.requests, counting_workers);
        // Declared before env, and so destroyed after it, because the file sources are registered
        // with a pointer to it. With --requests 1 the window is 1 and the second member false;
        // with --requests 4 on 16 cores the window is 4.
        const StreamReading streams{window, window > 1};
        ScriptEnvironment env;
        env.SetFrameWorkers(counting_workers);
        // Points into env, a local of this method, so the handlers in Execute must not use files_.
        files_ = &env.HostFiles();
        files_->SetStandardOutput(frames_descriptor_);
        // Before anything runs, so that no output of the script or of the
        // command replaces the script, and no source reads the command's output.
        if (!options_.eval_text) {
            // An empty string means accepted; otherwise it is the message to fail with.
            const std::string refusal = files_->SetScript(options_.script_path);
            if (!refusal.empty()) throw RunError(refusal);
        }
        const std::string& named = options_.output;
        // Only a real path is announced: the output may be empty with --info, and "-" and "--"
        // name no file.
        if (!named.empty() && named != kStandardOutputName && named != kDiscardOutputName) {
            const std::string refusal = files_->SetCommandOutput(named);
            if (!refusal.empty()) throw RunError(refusal);
        }
        // The functions and the plug-in must be in place before RunScriptText, as the script may
        // call them from its first line.
        RegisterFileSources(env, &streams);
        RegisterClipFunctions(env);
        RegisterAnalysisFunctions(env);
        RegisterConversions(env);
        env.LoadPlugin(options_.plugin_path);

        ScriptOptions script_options;
        script_options.variables = options_.variables;
        if (options_.progress) {
            meter_ = std::make_shared<ProgressMeter>();
            meter_->ListenToSources(true);
            // Each source clip the script opens is wrapped, so reads made by measuring functions
            // show up as progress. The lambda shares ownership of the meter, so it does not depend
            // on this object staying alive.
            script_options.wrap_source = [meter = meter_](PClip clip) {
                return PClip(new ProgressClip(clip, meter));
            };
        }
        const std::string name = options_.eval_text ? "eval" : options_.script_path;
        const std::string text =
            options_.eval_text ? *options_.eval_text : ReadScriptFile(options_.script_path);
        const AVSValue result = RunScriptText(env, name, text, script_options);
        files_->ScriptFinished();
        if (meter_) {
            meter_->Finish();
            // From here the report function below counts the frames written; sources that went on
            // reporting would mix a second count into the same display.
            meter_->ListenToSources(false);
        }

        // Measuring functions have read their frames while the script ran;
        // fetching them again would double the work and cannot work at all
        // for a source that reads standard input.
        if (options_.output == kDiscardOutputName && !options_.info) return;
        // Checked only now, because with "--" a script may end with any value.
        if (!result.IsClip()) {
            throw RunError(
                "the script returns " + DescribeValue(result) + ", not a clip, so there are no frames" +
                (options_.info ? " to describe" : " to write: end it with a clip, or use -- as OUTPUT"));
        }
        const PClip clip = result.AsClip();
        const VideoInfo vi = clip->GetVideoInfo();
        if (options_.info) {
            OutputStream output = OpenInfoOutput();
            const std::string description = DescribeClip(vi);
            output.Write(description.data(), description.size());
            // Reached only if the write did not throw, as with the frames below.
            output.Commit();
            return;
        }

        const FrameRange range = SelectFrames(options_, vi);
        // Both ends are included: 10 to 19 makes 10 frames, and 0 to -1 makes none.
        const int count = range.last - range.first + 1;
        const double started = meter_ ? meter_->Now() : 0.0;
        const auto report = [&](int n) {
            // n is the frame's number in the clip, not a count: with --start 10, frame 12 is the
            // third one.
            frames_written_ = n - range.first + 1;
            if (meter_) meter_->Update(frames_written_, count, frames_written_, started);
        };
        // Asked before the output is opened, so a clip that the container cannot hold leaves an
        // existing output file untouched.
        const std::string refusal = ContainerRefusal(options_.container, vi);
        if (!refusal.empty()) throw RunError(refusal);
        OutputStream output = OpenOutput(options_.output, frames_descriptor_, *files_);
        FrameWriter writer(options_.container, vi, output, DescriptionOf(*clip));
        const int requests = RequestsFor(vi, count);
        // A number given by the user is followed as it is; without one, the second function is
        // left to find out whether overlapping pays for this clip.
        if (options_.requests_given)
            WriteFramesPipelined(*clip, &env, writer, range.first, range.last, requests, report);
        else
            WriteFramesWhereTheyOverlap(*clip, &env, writer, range.first, range.last, requests, report);
        // A failed or interrupted write throws past this line, so the output is committed only
        // after the whole range.
        output.Commit();
        EndProgress();
    }

    // --requests, bounded by the frames there are and by the memory that
    // many frames in flight would take; a cut is told, not silent.
    int RequestsFor(const VideoInfo& vi, int count) const {
        const int requests_asked = options_.requests_given ? options_.requests : DefaultRequestsFor(vi);
        // With --requests 16 and 5 frames to write, 5 are wanted. The inner max keeps the number
        // at 1 for an empty range.
        const int wanted = std::min(requests_asked, std::max(count, 1));
        const std::uint64_t budget = FrameMemoryBudget();
        const int requests = RequestsWithinBudget(wanted, vi, budget);
        // Only a cut made for memory is reported; having fewer frames than requests is not worth a
        // message.
        if (requests < wanted)
            PrintError("--requests " + std::to_string(requests_asked) + ": making " +
                       std::to_string(requests) + " frames at once, since " + std::to_string(wanted) +
                       " frames of " + std::to_string(vi.width) + "x" + std::to_string(vi.height) +
                       " would take more than a quarter of the machine's memory (" +
                       std::to_string(budget >> 20) + " MiB)");
        return requests;
    }

    OutputStream OpenInfoOutput() const {
        // Goes around OpenOutput on purpose: that refuses a terminal, which is a fine place for a
        // few lines of text.
        if ((options_.output.empty() || options_.output == kStandardOutputName) && frames_descriptor_ >= 0)
            return OutputStream::ToDescriptor(frames_descriptor_, "standard output");
        // Standard output is closed here, so this call is made for its error message.
        if (options_.output.empty()) return OpenOutput(kStandardOutputName, frames_descriptor_, *files_);
        return OpenOutput(options_.output, frames_descriptor_, *files_);
    }

    const CommandOptions& options_;
    // Stays -1 until Execute has claimed standard output, and below 0 if that was closed.
    int frames_descriptor_ = -1;
    HostRunFiles* files_ = nullptr;  // the environment's, while it lives
    // Updated by the report function after the script has run; the message about a closed output
    // reads it.
    int frames_written_ = 0;
    std::shared_ptr<ProgressMeter> meter_;
};

}  // namespace

// One "key: value" line per property. A rate of 24000/1001 is written "24000/1001 (23.976)".
std::string DescribeClip(const VideoInfo& vi) {
    char rate[64];
    // A clip without a frame rate may have a denominator of 0; it is shown as 0.000 instead of
    // dividing by it.
    const double fps = vi.fps_denominator ? static_cast<double>(vi.fps_numerator) / vi.fps_denominator : 0.0;
    std::snprintf(rate, sizeof rate, "%u/%u (%.3f)", vi.fps_numerator, vi.fps_denominator, fps);
    return "width: " + std::to_string(vi.width) + "\nheight: " + std::to_string(vi.height) +
           "\npixel_type: " + PixelTypeName(vi.pixel_type) + "\nframes: " + std::to_string(vi.num_frames) +
           "\nfps: " + rate + "\n";
}

int RunHuemimic(const CommandOptions& options) {
    // A reader that goes away is an EPIPE to report, not a signal that kills.
    std::signal(SIGPIPE, SIG_IGN);
    return Run(options).Execute();
}

// Needs no script, plug-in or registered functions, only an environment to pass on. The command
// must hold two histogram paths, which HistogramToolCommand sees to.
int RunHistogramTool(const CommandLine& command) {
    try {
        ScriptEnvironment env;
        const std::vector<std::string>& files = command.options.histogram_paths;
        if (command.action == CommandLine::Action::kPicture) {
            WriteMatchPicture(files[0], files[1], command.options.picture_path, &env);
            return kExitSuccess;
        }
        const std::string report = HistogramDistanceText(files[0], files[1], &env);
        std::fputs(report.c_str(), stdout);
        // Output to stdout is buffered, so a full disk or a closed pipe may show up only at the
        // flush; its result decides the status.
        return std::fflush(stdout) == 0 ? kExitSuccess : kExitRuntimeError;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return kExitRuntimeError;
    }
}

// The switch has no default label, so a compiler can warn when a new action is not handled.
int RunCommand(const CommandLine& command) {
    switch (command.action) {
        case CommandLine::Action::kPrint:
            std::fputs(command.text.c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitRuntimeError;
        case CommandLine::Action::kUsageError:
            PrintError(command.text);
            return kExitUsageError;
        case CommandLine::Action::kRun:
            return RunHuemimic(command.options);
        case CommandLine::Action::kPicture:
        case CommandLine::Action::kDistance:
            return RunHistogramTool(command);
    }
    // Reached only by a value outside the enumeration.
    return kExitRuntimeError;
}

// The outermost guard: it also covers exceptions thrown while parsing, such as running out of
// memory, so that they end in a message and a status instead of terminating the process.
int RunCommandLine(int argc, const char* const* argv) {
    try {
        return RunCommand(ParseCommandLine(argc, argv));
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    return kExitRuntimeError;
}
