/*
 * Turns the words of the command line into a CommandLine value: a script to run, a text to print,
 * a usage error or a histogram tool to start. ParseCommandLine takes off a final "--", lets CLI11
 * fill GivenWords and part of CommandOptions, and then has the Set functions check the words and
 * move them into the options. Each of those returns an empty string or a complaint, and the first
 * complaint becomes the usage error. Nothing is printed here and the process is not ended; the
 * caller acts on the result.
 */
#include "frameserver/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "frameserver/environment/names.h"
#include "frameserver/environment/script_environment.h"
#include "frameserver/output/frame_pipeline.h"

#ifndef HUEMIMIC_VERSION
// Used when the build defines no version. It has to be a string literal, because HuemimicVersion
// joins it to another literal at compile time.
#define HUEMIMIC_VERSION "0.1.0"
#endif

using namespace avs25;

namespace {

// Accepts a letter or _ followed by letters, digits or _: "_x1" passes, "1x" and the empty string
// do not.
bool IsName(const std::string& text) {
    // The cast matters, since isalpha is undefined for negative values and a char above 0x7F may
    // be one.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (const char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

// Wrong usage travels as a value, so the caller chooses the stream and the exit status. The
// options keep their defaults and are not meant to be read.
CommandLine UsageError(std::string message) {
    CommandLine command;
    command.action = CommandLine::Action::kUsageError;
    command.text = std::move(message);
    return command;
}

CommandLine PrintText(std::string text) {
    CommandLine command;
    command.action = CommandLine::Action::kPrint;
    command.text = std::move(text);
    return command;
}

constexpr const char* kFooter =
    "OUTPUT is a file, - for standard output, or -- to run the script and write nothing: for scripts that\n"
    "only measure, whose measuring functions read their frames while the script runs. To fetch every\n"
    "frame and drop it, write to /dev/null. Only frames reach standard output: anything else printed\n"
    "goes to standard error.\n"
    "Exit status: 0 on success, 1 when the script or the output fails, 2 for a wrong command line,\n"
    "128 + the signal's number after SIGINT, SIGTERM or SIGHUP.\n"
    "Example: ffmpeg -i in.mkv -f yuv4mpegpipe - | huemimic match.avs - | ffmpeg -i - out.mkv";

// The words of the command line as CLI11 fills them in, before they are checked.
struct GivenWords {
    // The first free word, whatever it means: the script file, the OUTPUT when --eval is given, or
    // the source histogram file with --picture or --distance.
    std::string script;
    // The second free word: the OUTPUT, or the target histogram file of a histogram tool.
    std::string output;
    std::string eval_text;
    std::vector<std::string> arguments;
    std::string container = "y4m";
    // The -1 is a filler and is not read unless start_given is set, so a typed "--start -1" can
    // still be told from no --start and refused.
    int start = -1;
    int end = -1;
    std::string picture;
    bool distance = false;
    bool discard = false;  // the last word was "--"
    // Which options appeared at all, once parsed.
    bool eval = false;
    // Kept apart from the text, so that --picture with an empty name is refused instead of being
    // taken for no --picture.
    bool picture_given = false;
    bool start_given = false;
    bool end_given = false;
};

// CLI11 keeps references to the variables bound here, so given and options must outlive the parse.
// Words that need a check or depend on each other go to given; info, progress, requests and
// plugin_path go straight into the options. Defaults must be set before this call, because
// capture_default_str copies them into the help text.
void AddOptions(CLI::App& app, GivenWords& given, CommandOptions& options) {
    // Neither free word is marked as required, since which ones are needed depends on --eval,
    // --info, "--" and the histogram tools. The checks after the parse decide.
    app.add_option("SCRIPT", given.script, "The script file (left out with --eval)");
    app.add_option("OUTPUT", given.output,
                   "Where the frames go: a file, - (standard output) or -- (nowhere)");
    app.add_option("--eval", given.eval_text,
                   "Run this script text instead of a file; messages call it 'eval'")
        ->type_name("TEXT");
    // An option bound to a vector would otherwise go on taking words: in "-a x=1 match.avs
    // out.y4m" it would swallow the script and the output. With one value per -a, several
    // variables need several -a.
    app.add_option("-a,--arg", given.arguments,
                   "Set the script variable KEY to the string VALUE (repeatable)")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    app.add_option("-c,--container", given.container,
                   "Frame container: y4m (YUV and grey) or raw (planes Y U V, G B R or Y, or BGRA rows)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"y4m", "raw"}, CLI::ignore_case))
        ->capture_default_str();
    app.add_option("-s,--start", given.start, "First frame to write (default 0)")->type_name("N");
    app.add_option("-e,--end", given.end, "Last frame to write, inclusive (default the clip's last)")
        ->type_name("N");
    app.add_flag("-i,--info", options.info,
                 "Print width, height, pixel type, frames and fps of the result as 'key: value' lines "
                 "(to OUTPUT, which may then be left out) instead of frames");
    app.add_flag("-p,--progress", options.progress,
                 "Show 'Frame: n/total (fps, ETA)' on standard error, also while measuring functions read "
                 "their frames");
    // The limits in the text are built from the constants, so the help follows them when they
    // change; the shift by 20 turns bytes into MiB.
    app.add_option(
           "-r,--requests", options.requests,
           "Frames of the clip requested at once, each by a worker thread, while reading and writing "
           "overlap; 1 makes and writes one frame after another (default: the number of cores, at most " +
               std::to_string(kOverlappingRequests) + ", or " +
               std::to_string(kOverlappingSmallFrameRequests) + " for frames of " +
               std::to_string(kSmallFrameBytes >> 20) +
               " MiB or less, and frames that take under 10 us are made on one thread; measuring functions "
               "then count on every core). At most " +
               std::to_string(kMaxRequests) +
               ", and fewer when that many frames would take more than a quarter of the machine's memory")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--plugin", options.plugin_path, "The plug-in library to load")
        ->type_name("PATH")
        ->capture_default_str();
    app.add_option("--picture", given.picture,
                   "Write an SVG picture of the match of two histogram files, given instead of SCRIPT and "
                   "OUTPUT (source first): distributions before and after, and the curves; of scene "
                   "histogram files, a row per scene")
        ->type_name("SVG");
    app.add_flag("--distance", given.distance,
                 "Print, per channel, how far apart two histogram files are (given instead of SCRIPT and "
                 "OUTPUT): the largest gap of their cumulative distributions and the earth mover's distance; "
                 "of scene histogram files, a table with a row per scene");
    app.set_version_flag("-v,--version", HuemimicVersion(), "Print the version and exit");
}

// --picture SVG SOURCE TARGET, or --distance SOURCE TARGET.
CommandLine HistogramToolCommand(const GivenWords& given) {
    // With both options given this picks --distance, but the next line returns before the name is
    // used.
    const char* option = given.distance ? "--distance" : "--picture";
    if (given.picture_given && given.distance) return UsageError("give --picture or --distance, not both");
    // A final "--" is refused even after two files, because these tools have no OUTPUT to discard.
    if (given.script.empty() || given.output.empty() || given.discard)
        return UsageError(std::string(option) + " needs two histogram files: the source, then the target");
    if (!given.distance && given.picture.empty())
        return UsageError("--picture needs the name of the SVG file to write");
    // Starts from fresh options and carries over only the picture path and the two files, so other
    // options such as --start have no effect on a histogram tool.
    CommandLine command;
    command.action = given.distance ? CommandLine::Action::kDistance : CommandLine::Action::kPicture;
    command.options.picture_path = given.picture;
    // The order counts: RunHistogramTool takes the first as the source and the second as the
    // target.
    command.options.histogram_paths = {given.script, given.output};
    return command;
}

// Sets the script (or the --eval text) and the OUTPUT; empty, or what is wrong.
std::string SetScriptAndOutput(const GivenWords& given, CommandOptions& options) {
    std::string script = given.script;
    std::string output = given.output;
    if (given.eval) {
        // Set even when the text is empty; having a value, not its length, is what marks an --eval
        // run later.
        options.eval_text = given.eval_text;
        // Without a script file, the first word is the OUTPUT.
        if (!output.empty()) return "with --eval, give only OUTPUT, not also '" + script + "'";
        // In "--eval TEXT out.y4m" CLI11 has put out.y4m into script, so it moves to output and
        // script_path stays empty.
        output = script;
        script.clear();
    } else if (script.empty()) {
        return "give a SCRIPT file, or the script text with --eval (see --help)";
    }
    if (given.discard) {
        // Runs after the --eval shuffle, so "match.avs out.y4m --" and "--eval TEXT out.y4m --"
        // are both caught.
        if (!output.empty()) return "too many arguments: '" + output + "' and -- are both an OUTPUT";
        output = kDiscardOutputName;
    }
    // Only --info may go without an OUTPUT; its lines then go to standard output.
    if (output.empty() && !options.info)
        return "give an OUTPUT: a file, - for standard output or -- to discard the frames";
    options.script_path = script;
    options.output = output;
    return "";
}

// Each -a KEY=VALUE as a string variable; empty, or what is wrong.
std::string SetVariables(const std::vector<std::string>& arguments, std::vector<NamedArgument>* variables) {
    for (const std::string& argument : arguments) {
        // Splits at the first =, so the value may hold more of them: "x=a=b" sets x to "a=b", and
        // "x=" sets it to an empty string.
        const std::size_t equals = argument.find('=');
        // Without an = this is the whole argument, which the next check refuses.
        const std::string key = argument.substr(0, equals);
        if (equals == std::string::npos || !IsName(key))
            return "-a '" + argument + "': expected KEY=VALUE, KEY a name of letters, digits and _";
        // Script names ignore case, so X and x are one variable.
        for (const NamedArgument& earlier : *variables) {
            // A repeated name is refused rather than letting the last one win, and the message
            // shows the earlier setting.
            if (EqualsIgnoreCase(earlier.name, key))
                return "-a '" + argument + "': the variable " + key + " is already set by -a '" +
                       earlier.name + "=" + earlier.value.AsString() + "'";
        }
        variables->push_back({key, AVSValue(argument.substr(equals + 1))});
    }
    return "";
}

// --start, --end and --requests; empty, or what is wrong.
std::string SetFrameOptions(const GivenWords& given, CommandOptions& options) {
    // The optional in the options stays empty unless --start was typed, so the run can tell a
    // chosen frame 0 from the default.
    if (given.start_given) {
        if (given.start < 0) return "--start must be 0 or more, not " + std::to_string(given.start);
        options.start = given.start;
    }
    if (given.end_given) {
        if (given.end < 0) return "--end must be 0 or more, not " + std::to_string(given.end);
        options.end = given.end;
    }
    // Checked whether typed or default, as both land in the same field.
    if (options.requests < 1) return "--requests must be 1 or more, not " + std::to_string(options.requests);
    if (options.requests > kMaxRequests)
        return "--requests must be at most " + std::to_string(kMaxRequests) + ", not " +
               std::to_string(options.requests);
    // Equal values are fine and mean one frame. Whether the frames exist is not known until the
    // script has run, so SelectFrames checks that.
    if (options.start && options.end && *options.start > *options.end)
        return "--start " + std::to_string(*options.start) + " is after --end " +
               std::to_string(*options.end);
    return "";
}

}  // namespace

std::string HuemimicVersion() { return "huemimic " HUEMIMIC_VERSION; }

// Skips the program's name, and copes with an argc of 0. Help, version and wrong usage come back
// as actions, not as exceptions.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    // "--" is CLI11's end of options; as the last word it is our OUTPUT that
    // discards the frames (after a SCRIPT, as vspipe takes it).
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    GivenWords given;
    // Only the last word counts; a "--" further forward stays in place for CLI11. It must go
    // before the parse, which would otherwise consume it without a trace.
    if (!words.empty() && words.back() == kDiscardOutputName) {
        given.discard = true;
        words.pop_back();
    }

    CLI::App app{"Runs a Huemimic script and writes the frames of the clip it returns.", "huemimic"};
    app.footer(kFooter);
    CommandOptions options;
    // These two defaults come before AddOptions, which captures them for the help text, and before
    // the parse, which overwrites them.
    options.plugin_path = DefaultPluginPath();
    options.requests = DefaultRequests();
    AddOptions(app, given, options);
    try {
        // This overload of parse takes the words from the back of the vector, so they are handed
        // over in reverse.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Help and version requests are thrown as kinds of ParseError, so their handlers must
        // stand before the general one.
        return PrintText(app.help());
    } catch (const CLI::CallForVersion&) {
        return PrintText(HuemimicVersion() + "\n");
    } catch (const CLI::ParseError& error) {
        return UsageError(std::string(error.what()) + " (see --help)");
    }
    // Counts are known only after the parse. They record that an option was typed, even with a
    // value equal to its default.
    given.eval = app.count("--eval") > 0;
    given.picture_given = app.count("--picture") > 0;
    given.start_given = app.count("--start") > 0;
    given.end_given = app.count("--end") > 0;
    options.requests_given = app.count("--requests") > 0;

    // Comes before the script checks, because the two free words are histogram files here and not
    // a SCRIPT and an OUTPUT.
    if (given.picture_given || given.distance) return HistogramToolCommand(given);
    std::string refusal = SetScriptAndOutput(given, options);
    if (refusal.empty()) refusal = SetVariables(given.arguments, &options.variables);
    // The parser let through only y4m and raw, in any case of letters, so whatever is not raw is
    // y4m.
    options.container = EqualsIgnoreCase(given.container, "raw") ? Container::kRaw : Container::kY4M;
    if (refusal.empty()) refusal = SetFrameOptions(given, options);
    if (!refusal.empty()) return UsageError(refusal);

    // The action stays at its default, kRun.
    CommandLine command;
    command.options = std::move(options);
    return command;
}
