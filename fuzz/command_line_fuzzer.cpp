// The huemimic command's options on arbitrary words (the input split at NUL
// bytes). Every outcome is a run, a text to print, or a usage error with its
// reason; a run's options hold together as the runner relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/core/names.h"
#include "host/output/frame_pipeline.h"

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
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    const CommandLine command = ParseCommandLine(static_cast<int>(words.size()), argv.data());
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
    return 0;
}
