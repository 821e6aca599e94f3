// The host's script environment: the function registry, argument binding,
// frames, and the one boundary where a creator's exceptions become host errors.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/environment/command_files.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/signature.h"
#include "io/script_files.h"
#include "plugin/host_interface.h"

struct RegisteredFunction {
    std::string name;
    std::string signature_text;
    Signature signature;
    avs25::ApplyFunc apply = nullptr;
    void* user_data = nullptr;
};

using PluginInit = const char* (*)(avs25::IScriptEnvironment*);

class ScriptEnvironment final : public avs25::IScriptEnvironment {
public:
    // Registers the host's built-in functions (BlankClip, ...).
    ScriptEnvironment();
    ~ScriptEnvironment() override = default;

    // Parses the signature now; a malformed one is refused with a host error
    // naming the function. A name registered again replaces the earlier entry.
    void AddFunction(const char* name, const char* params, avs25::ApplyFunc apply, void* user_data) override;
    bool MakeWritable(avs25::PVideoFrame* frame) override;
    avs25::PVideoFrame NewVideoFrame(const avs25::VideoInfo& vi) override;
    bool FunctionExists(const char* name) override;
    avs25::AVSValue Invoke(const char* name, const avs25::AVSValue& args,
                           const char* const* arg_names) override;
    RunFiles* Files() override { return &files_; }
    std::shared_ptr<void>& PluginData(const char* key) override { return plugin_data_[key]; }
    HostRunFiles& HostFiles() { return files_; }
    // One run runs one script: a file is written once.
    ScriptFiles* FunctionFiles() override { return function_files_.get(); }
    // Another script in this environment, as in another run: what the last
    // one's functions read and wrote is forgotten (the command runs one
    // script per environment; a test may run several).
    void StartScript() { function_files_ = ScriptFiles::Make(ScriptFiles::Rewrites::kRefused); }
    // Measuring functions count their frames with this many workers (the
    // output's --requests); 1, the default, counts them on the calling thread.
    void CountFrames(int items, int step, FrameCounting& counting) override;
    void SetFrameWorkers(int workers) { frame_workers_ = workers; }

    // Binds the arguments and calls the function; every failure, of binding
    // or inside the creator, arrives as an AvisynthError whose message names
    // the function (a host error raised by a creator keeps its message).
    avs25::AVSValue Call(std::string_view name, const std::vector<avs25::AVSValue>& positional,
                         const std::vector<NamedArgument>& named = {});
    // As Call, but returns false without calling when the arguments do not
    // bind, leaving the reason in *error.
    bool TryCall(std::string_view name, const std::vector<avs25::AVSValue>& positional,
                 const std::vector<NamedArgument>& named, avs25::AVSValue* result, std::string* error);

    const RegisteredFunction* Find(std::string_view name) const;
    const std::vector<RegisteredFunction>& Functions() const { return functions_; }

    // Runs a plug-in's entry point against this environment; returns its text.
    std::string RegisterPlugin(PluginInit init);
    // Loads a plug-in library by path (dlopen), then registers it.
    std::string LoadPlugin(const std::string& path);

protected:
    void RaiseError(const char* message) override;

private:
    avs25::AVSValue Apply(const RegisteredFunction& function, const avs25::AVSValue::Array& args);

    std::vector<RegisteredFunction> functions_;
    HostRunFiles files_;
    // Plug-in libraries stay loaded for the life of the process, so what
    // they keep here may be freed with the environment.
    std::map<std::string, std::shared_ptr<void>> plugin_data_;
    std::shared_ptr<ScriptFiles> function_files_ = ScriptFiles::Make(ScriptFiles::Rewrites::kRefused);
    int frame_workers_ = 1;
    // Frame memory is kept for the next frame of its layout: never faulted in twice.
    FramePools frame_pools_;
};

// Where the plug-in built with this host is found: beside the executable, in
// ../lib/huemimic, in the build tree, then in the install directory.
std::string DefaultPluginPath();
// Where a library of file_name that was built and installed with this host
// is found, in the same order.
std::string DefaultLibraryPath(const std::string& file_name);
