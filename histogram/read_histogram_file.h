// Reading a histogram file inside a creator: a file that did not open, or
// does not parse, is reported through the host with the function, the file
// and the reason, "<function>: cannot read histogram file '<path>': <reason>".
#pragma once

#include <string>

#include "histogram/histogram_input_error.h"
#include "plugin/input_file.h"

template <typename Histogram, typename Reader>
Histogram ReadHistogramFile(InputFile& file, Reader read, const std::string& function,
                            IScriptEnvironment* env) {
    if (!file.IsOpen()) RaiseReadError(env, function, "histogram file", file.Path(), file.Failure());
    Histogram histogram{};
    try {
        read(file.Stream(), histogram);
    } catch (const HistogramInputError& error) {
        RaiseReadError(env, function, "histogram file", file.Path(), error.Description());
    }
    return histogram;
}
