// CopyPolarHistogram and WriteHuemimicCurve take no clip: they read and
// write files and return nothing.
#include "plugin/file_functions.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"

namespace vapoursynth {

void VS_CC CreateCopyPolarHistogram(const VSMap* in, VSMap* out, void* state, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "CopyPolarHistogram";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        const std::string source = args.Text("source");
        CopyPolarHistogramFile(source, args.Text("path"), env);
    });
}

void VS_CC CreateWriteHuemimicCurve(const VSMap* in, VSMap* out, void* state, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "WriteHuemimicCurve";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        // The texts are taken in argument order, so a NUL byte is reported for the first.
        const std::string path = args.Text("path");
        const std::string source = args.Text("source");
        WriteHuemimicCurveFile(path, source, args.Text("target"), env);
    });
}

}  // namespace vapoursynth
