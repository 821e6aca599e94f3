#include "frameserver/sources/file_sources.h"

#include <string>

#include "frameserver/environment/script_environment.h"
#include "frameserver/sources/raw_source.h"
#include "frameserver/sources/video_source_module.h"
#include "frameserver/sources/y4m_source.h"
#include "io/run_files.h"
#include "io/script_files.h"

using namespace avs25;

namespace {

constexpr char kY4MSource[] = "Y4MSource";
constexpr char kVideoSource[] = "VideoSource";
constexpr char kRawSource[] = "RawSource";

// Tells the run which file the source reads before it opens it, so that the
// command's output can never be a file a source reads ("-" is standard input).
template <ApplyFunc create, const char* name>
AVSValue CreateNotedSource(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const std::string path = args[0].AsString("");
    // "-" is standard input: a file given as standard input that the output
    // appends to would never end (`< x.y4m >> x.y4m`).
    if (RunFiles* files = env->Files()) {
        const std::string refusal = files->InputRefusal(path == "-" ? "/dev/stdin" : path);
        if (!refusal.empty()) env->ThrowError((std::string(name) + ": " + refusal).c_str());
    }
    // The run keeps the file read for as long as it runs, whatever the source.
    if (ScriptFiles* script = env->FunctionFiles(); script && path != "-") script->Read(path, name);
    return create(std::move(args), user_data, env);
}

}  // namespace

void RegisterFileSources(ScriptEnvironment& env, const StreamReading* streams) {
    // The creators only read the settings.
    env.AddFunction(kY4MSource, "s[frames]i", CreateNotedSource<CreateY4MSource, kY4MSource>,
                    const_cast<StreamReading*>(streams));
    env.AddFunction(kVideoSource, "s[pixel_type]s[track]i[cache]b",
                    CreateNotedSource<CreateVideoSourceFromModule, kVideoSource>,
                    const_cast<StreamReading*>(streams));
    env.AddFunction(kRawSource, "sii[pixel_type]s[fps_num]i[fps_den]i[frames]i",
                    CreateNotedSource<CreateRawSource, kRawSource>, const_cast<StreamReading*>(streams));
}
