#include "histogram/polar_histogram_file.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

AVSValue CreateCopyPolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "CopyPolarHistogram";
    InputFile input(args[0].AsString(""), kFunction, env);
    // The output is written only on Commit, after the whole input has been
    // read, so the input may also be the output.
    OutputFile output(args[1].AsString(""), kFunction, env, /*rewrites_its_input=*/true);

    const PolarHistogram histogram = ReadPolarHistogramArgument(input, kFunction, env);

    WritePolarHistogramFile(output.Stream(), histogram);
    output.Commit();
    return 0;
}
