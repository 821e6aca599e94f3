// The options of the huemimic command and their parsing (CLI11).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frameserver/environment/signature.h"
#include "frameserver/output/frame_writer.h"

// OUTPUT values that are not files.
inline constexpr const char* kStandardOutputName = "-";
inline constexpr const char* kDiscardOutputName = "--";

struct CommandOptions {
    std::string script_path;               // empty when eval_text is set
    std::optional<std::string> eval_text;  // --eval
    std::string output;                    // a path, "-" or "--"; empty only with --info
    std::vector<NamedArgument> variables;  // -a key=value, as strings
    Container container = Container::kY4M;
    std::optional<int> start;
    std::optional<int> end;
    bool info = false;
    bool progress = false;
    // --requests: frames asked of the clip at once; 1 makes them one by one on the calling thread.
    int requests = 1;
    bool requests_given = false;  // else measuring counts on every core
    std::string plugin_path;
    // --picture SVG and --distance: the two histogram files, source first.
    std::string picture_path;
    std::vector<std::string> histogram_paths;
};

struct CommandLine {
    enum class Action {
        kRun,
        kPrint,       // help or version: print text to standard output, status 0
        kUsageError,  // print "huemimic: <text>" to standard error, status 2
        kPicture,     // write the SVG picture of the match of two histogram files
        kDistance,    // print how far apart two histogram files are
    };
    Action action = Action::kRun;
    CommandOptions options;
    std::string text;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

std::string HuemimicVersion();
