/*
 * Keeps the registry of functions a script can call, and runs them. AddFunction parses a signature
 * once and stores the entry; Invoke sorts its arguments into positional and named ones for Call,
 * which goes through TryCall to find the entry, bind the arguments and let Apply run the creator.
 * Apply turns what a creator throws into an AvisynthError. LoadPlugin opens a library and
 * RegisterPlugin gives its entry point this environment, so plug-ins fill the same registry. New
 * frames and writable copies both draw on frame_pools_. The path functions at the end look for a
 * library on disk and need no environment.
 */
#include "frameserver/environment/script_environment.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "frameserver/environment/blank_clip.h"
#include "frameserver/environment/clip_description.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/frame_counting.h"
#include "frameserver/environment/names.h"
#include "frameserver/environment/temporary_registry.h"

using namespace avs25;

// The built-ins are registered in the body because functions_ is constructed by then; files_ works
// on the registry of temporary files that the whole process shares.
ScriptEnvironment::ScriptEnvironment() : files_(ProcessTemporaryFiles()) { RegisterBuiltins(*this); }

void ScriptEnvironment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
    const std::string shown = name ? name : "";
    // The name is checked first because the later messages quote it. RaiseError throws, so no
    // check falls through to the next.
    if (shown.empty()) RaiseError("AddFunction: a function needs a name");
    if (!params) RaiseError(("AddFunction: '" + shown + "' has no parameter signature").c_str());
    if (!apply) RaiseError(("AddFunction: '" + shown + "' has no creator").c_str());
    // Refused here, once, so that no script call ever meets a bad signature.
    Signature signature;
    try {
        signature = ParseSignature(params);
    } catch (const std::invalid_argument& error) {
        RaiseError(("AddFunction: cannot register '" + shown + "': " + error.what()).c_str());
    }
    RegisteredFunction function{shown, params, std::move(signature), apply, user_data};
    // A replacement is written over the old entry, so names stay unique without regard to case and
    // the entry keeps its place in Functions().
    for (RegisteredFunction& existing : functions_) {
        if (EqualsIgnoreCase(existing.name, function.name)) {
            existing = std::move(function);
            return;
        }
    }
    functions_.push_back(std::move(function));
}

void ScriptEnvironment::RaiseError(const char* message) { throw AvisynthError(message ? message : ""); }

bool ScriptEnvironment::MakeWritable(PVideoFrame* frame) {
    // False means that no copy was made: the handle is null or its frame is writable already.
    // Otherwise the caller's handle is pointed at the copy, so pointers taken from the old frame
    // do not lead to the new one.
    if (!*frame || (*frame)->IsWritable()) return false;
    *frame = CopyFrame(**frame, &frame_pools_);
    return true;
}

void ScriptEnvironment::CountFrames(int items, int step, FrameCounting& counting) {
    CountFramesInParallel(items, step, frame_workers_, counting);
}

PVideoFrame ScriptEnvironment::NewVideoFrame(const VideoInfo& vi) { return frame_pools_.Allocate(vi); }

// A linear search that ignores case. The pointer leads into functions_, so use it before the next
// AddFunction, which may move or overwrite the entries.
const RegisteredFunction* ScriptEnvironment::Find(std::string_view name) const {
    for (const RegisteredFunction& function : functions_) {
        if (EqualsIgnoreCase(function.name, name)) return &function;
    }
    return nullptr;
}

bool ScriptEnvironment::FunctionExists(const char* name) { return Find(name) != nullptr; }

AVSValue ScriptEnvironment::Apply(const RegisteredFunction& function, const AVSValue::Array& args) {
    try {
        const AVSValue result = function.apply(AVSValue(args), function.user_data, this);
        // Only a clip goes through CarryDescription, together with the arguments it was made from;
        // other values are returned as they are. This stays inside the try so that its exceptions
        // are translated too.
        return result.IsClip() ? AVSValue(CarryDescription(result.AsClip(), args)) : result;
    } catch (const AvisynthError&) {
        // Passed on unchanged: when one creator invokes another, the message is not prefixed again
        // at each level. The order of the handlers matters below as well, since bad_alloc is a
        // std::exception and would otherwise be caught by the general one.
        throw;
    } catch (const std::bad_alloc&) {
        throw AvisynthError(function.name + ": out of memory");
    } catch (const std::exception& error) {
        throw AvisynthError(function.name + ": " + error.what());
    } catch (...) {
        throw AvisynthError(function.name + ": failed with an unknown error");
    }
}

bool ScriptEnvironment::TryCall(std::string_view name, const std::vector<AVSValue>& positional,
                                const std::vector<NamedArgument>& named, AVSValue* result,
                                std::string* error) {
    const RegisteredFunction* function = Find(name);
    if (!function) {
        *error = "there is no function named '" + std::string(name) + "'";
        return false;
    }
    // The registered spelling of the name goes into binding errors, not the caller's. Nothing is
    // written to *result on a failed binding, while an error from the creator still leaves as an
    // exception.
    Binding binding = BindArguments(function->name, function->signature, positional, named);
    if (!binding.Ok()) {
        *error = binding.error;
        return false;
    }
    *result = Apply(*function, binding.args);
    return true;
}

AVSValue ScriptEnvironment::Call(std::string_view name, const std::vector<AVSValue>& positional,
                                 const std::vector<NamedArgument>& named) {
    AVSValue result;
    std::string error;
    if (!TryCall(name, positional, named, &result, &error)) throw AvisynthError(error);
    return result;
}

AVSValue ScriptEnvironment::Invoke(const char* name, const AVSValue& args, const char* const* arg_names) {
    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
    // An array gives one argument per element, a single defined value counts as one argument, and
    // a void value as none. arg_names is read only below this count, so it needs no terminator,
    // and a null entry in it marks a positional argument.
    const int count = args.IsArray() ? args.ArraySize() : (args.Defined() ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        if (arg_names && arg_names[i]) {
            named.push_back({arg_names[i], args[i]});
        } else {
            positional.push_back(args[i]);
        }
    }
    return Call(name, positional, named);
}

std::string ScriptEnvironment::RegisterPlugin(PluginInit init) {
    const char* text = init(this);
    // The text is copied into a string here; an entry point that returns null yields an empty one.
    return text ? text : "";
}

std::string ScriptEnvironment::LoadPlugin(const std::string& path) {
    // The library stays loaded for the life of the process: its filters may
    // outlive this environment.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        // The text is copied at once, because a later dl call may overwrite the loader's buffer.
        std::string reason = text ? text : "unknown error";
        // The loader repeats the path in front of its reason; say it once.
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        throw AvisynthError("cannot load plug-in '" + path + "': " + reason);
    }
    auto init = reinterpret_cast<PluginInit>(dlsym(library, "AvisynthPluginInit2"));
    if (!init) {
        // Nothing from the library has run through its entry point or been registered yet, so no
        // function pointer into it is left behind by closing it.
        dlclose(library);
        throw AvisynthError("cannot load plug-in '" + path + "': it has no entry point AvisynthPluginInit2");
    }
    return RegisterPlugin(init);
}

std::string DefaultPluginPath() { return DefaultLibraryPath("libhuemimic.so"); }

std::string DefaultLibraryPath(const std::string& file_name) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code form does not throw: where the link cannot be read, the candidates beside the
    // executable are left out. For /usr/bin/huemimic they include /usr/bin/<file_name> and
    // /usr/lib/huemimic/<file_name>.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error) {
        candidates.push_back(executable.parent_path() / file_name);
#ifdef HUEMIMIC_RELATIVE_PLUGIN_DIR
        // Installed: bin/huemimic finds <libdir>/huemimic/<file_name> under the same prefix.
        candidates.push_back(executable.parent_path().parent_path() / HUEMIMIC_RELATIVE_PLUGIN_DIR /
                             file_name);
#endif
        candidates.push_back(executable.parent_path().parent_path() / "lib" / "huemimic" / file_name);
    }
    // The build tree before the install directory: a program that is not
    // installed (a test, a copied binary) was built with that plug-in, and a
    // stale installed one must not stand in for it.
#ifdef HUEMIMIC_BUILD_PLUGIN_DIR
    candidates.push_back(fs::path(HUEMIMIC_BUILD_PLUGIN_DIR) / file_name);
#endif
#ifdef HUEMIMIC_INSTALL_PLUGIN_DIR
    candidates.push_back(fs::path(HUEMIMIC_INSTALL_PLUGIN_DIR) / file_name);
#endif
    for (const fs::path& candidate : candidates) {
        // The first existing candidate wins, so the order of the pushes above is the search order.
        // A path that cannot be examined counts as absent.
        if (fs::exists(candidate, error)) return candidate.string();
    }
    // With no file found, the first candidate is returned so that a failed load names a definite
    // path. With no candidates, the bare file name leaves the search to dlopen.
    return candidates.empty() ? file_name : candidates.front().string();
}
