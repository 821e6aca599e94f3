/*
 * Resolves the decoder module's creator once per process and passes each VideoSource call on to
 * it. The outcome of that single attempt, a creator or a failure text, stays in a function-local
 * static, so a failed load is not tried again and later calls raise the same message.
 */
#include "frameserver/sources/video_source_module.h"

#include <dlfcn.h>

#include <string>

#include "frameserver/environment/messages.h"
#include "frameserver/environment/script_environment.h"

using namespace avs25;

namespace {

struct LoadedModule {
    ApplyFunc create = nullptr;
    std::string failure;
};

LoadedModule Load() {
    LoadedModule module;
    const std::string path = DefaultLibraryPath(kVideoSourceModuleName);
    // Never closed: its frames and threads may outlive any one script.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        std::string reason = text ? text : "unknown error";
        // The message built below already names the path, so a leading copy of it in the loader's
        // text is cut.
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        module.failure = "cannot load its decoder '" + path + "': " + reason;
        return module;
    }
    const auto entry = reinterpret_cast<VideoSourceModuleEntry>(dlsym(library, kVideoSourceModuleEntry));
    if (!entry) {
        module.failure =
            "cannot load its decoder '" + path + "': it has no entry point " + kVideoSourceModuleEntry;
        return module;
    }
    module.create = entry();
    return module;
}

}  // namespace

AVSValue CreateVideoSourceFromModule(AVSValue args, void* user_data, IScriptEnvironment* env) {
    static const LoadedModule module = Load();
    if (!module.create) Raise(env, "VideoSource", module.failure);
    return module.create(args, user_data, env);
}
