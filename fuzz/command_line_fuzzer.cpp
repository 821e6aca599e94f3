// The huemimic command's options on arbitrary words (the input split at NUL
// bytes). Every outcome is a run, a text to print, or a usage error with its
// reason; a run's options hold together as the runner relies on. A command
// line of valid options, in an order and spelling the input picks, must be
// taken as it was meant.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frameserver/cli/command_line.h"
#include "frameserver/environment/names.h"
#include "frameserver/output/frame_pipeline.h"
#include "input_choices.h"

namespace {

CommandLine Parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

void RequireValidCommandTaken(std::string_view bytes) {
    InputChoices choose(bytes);
    std::vector<std::vector<std::string>> options;
    // A value as a word of its own after the short or the long name, or after
    // "=" in the long name.
    const auto add = [&](const std::string& short_name, const std::string& long_name,
                         const std::string& value) {
        switch (choose.Below(3)) {
            case 0:
                options.push_back({short_name, value});
                break;
            case 1:
                options.push_back({long_name, value});
                break;
            default:
                options.push_back({long_name + "=" + value});
        }
    };
    std::optional<int> start, end;
    if (choose.Either()) add("-s", "--start", std::to_string(*(start = choose.Below(100))));
    if (choose.Either()) add("-e", "--end", std::to_string(*(end = start.value_or(0) + choose.Below(100))));
    std::optional<int> requests;
    if (choose.Either())
        add("-r", "--requests", std::to_string(*(requests = 1 + choose.Below(kMaxRequests))));
    const char* const containers[] = {"y4m", "raw", "Y4M", "Raw"};
    const char* container = "y4m";
    if (choose.Either()) add("-c", "--container", container = choose.OneOf(containers));
    std::vector<std::pair<std::string, std::string>> variables;
    for (int i = choose.Below(4); i > 0; --i) {
        // A number of its own in each name: names ignore case.
        variables.emplace_back("v" + std::to_string(i) + choose.Word("abcXYZ_019", 4),
                               choose.Word("ab c.=-9", 8));
        add("-a", "--arg", variables.back().first + "=" + variables.back().second);
    }
    const bool info = choose.Either(), progress = choose.Either();
    if (info) options.push_back({choose.Either() ? "-i" : "--info"});
    if (progress) options.push_back({choose.Either() ? "-p" : "--progress"});
    std::optional<std::string> eval;
    if (choose.Either()) {
        eval = choose.Word("BlankClip() .,=019\n\"", 20);
        add("--eval", "--eval", *eval);
    }
    // The options in any order, then the script (unless given with --eval) and the OUTPUT.
    std::vector<std::string> words{"huemimic"};
    while (!options.empty()) {
        const auto next = options.begin() + choose.Below(static_cast<int>(options.size()));
        words.insert(words.end(), next->begin(), next->end());
        options.erase(next);
    }
    const std::string script = eval ? "" : choose.Word("abc_019", 8) + ".avs";
    if (!eval) words.push_back(script);
    const char* const outputs[] = {"-", "--", "out.y4m", "a b.raw"};
    const std::string output = choose.OneOf(outputs);
    words.push_back(output);

    const CommandLine command = Parse(words);
    const CommandOptions& taken = command.options;
    if (command.action != CommandLine::Action::kRun || taken.script_path != script ||
        taken.eval_text != eval || taken.output != output || taken.start != start || taken.end != end ||
        (requests && taken.requests != *requests) || taken.info != info || taken.progress != progress ||
        taken.container != (EqualsIgnoreCase(container, "raw") ? Container::kRaw : Container::kY4M) ||
        taken.variables.size() != variables.size())
        std::abort();
    // In the order of the words, which the options were shuffled into.
    for (const auto& expected : variables) {
        const auto same = [&](const NamedArgument& variable) {
            return variable.name == expected.first && variable.value.AsString() == expected.second;
        };
        if (std::find_if(taken.variables.begin(), taken.variables.end(), same) == taken.variables.end())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"huemimic"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(word);

    const CommandLine command = Parse(words);
    switch (command.action) {
        case CommandLine::Action::kUsageError:
        case CommandLine::Action::kPrint:
            if (command.text.empty()) std::abort();
            break;
        case CommandLine::Action::kPicture:
            if (command.options.picture_path.empty() || command.options.histogram_paths.size() != 2)
                std::abort();
            break;
        case CommandLine::Action::kDistance:
            if (command.options.histogram_paths.size() != 2) std::abort();
            break;
        case CommandLine::Action::kRun: {
            const CommandOptions& options = command.options;
            // A script, or the script's text; an OUTPUT unless only describing.
            if (options.script_path.empty() == !options.eval_text.has_value()) std::abort();
            if (options.output.empty() && !options.info) std::abort();
            if (options.requests < 1 || options.requests > kMaxRequests) std::abort();
            if ((options.start && *options.start < 0) || (options.end && *options.end < 0)) std::abort();
            if (options.start && options.end && *options.start > *options.end) std::abort();
            for (std::size_t i = 0; i < options.variables.size(); ++i) {
                const NamedArgument& variable = options.variables[i];
                if (variable.name.empty() || !variable.value.IsString()) std::abort();
                // Each variable set once.
                for (std::size_t j = 0; j < i; ++j) {
                    if (EqualsIgnoreCase(options.variables[j].name, variable.name)) std::abort();
                }
            }
            break;
        }
    }

    RequireValidCommandTaken(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
