// The files of a function that writes one file from a source and a target:
// the inputs open first, so that the host knows them before the output
// opens and refuses to replace one of them.
#pragma once

#include <string>

#include "plugin/creator_host.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

struct SourceTargetOutput {
    SourceTargetOutput(const std::string& output_path, const std::string& source_path,
                       const std::string& target_path, const char* function, CreatorHost* env)
        : source(source_path, function, env),
          target(target_path, function, env),
          output(output_path, function, env) {}

    InputFile source;
    InputFile target;
    OutputFile output;
};
