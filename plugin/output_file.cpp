/*
 * Gathers a function's text in memory and puts it on disk in one Commit. The constructor opens the
 * target and raises any refusal or open error, so a bad path stops the function before it measures
 * anything.
 */
#include "plugin/output_file.h"

#include <cstring>
#include <locale>

#include "io/run_files.h"
#include "io/script_files.h"
#include "plugin/creator_host.h"
#include "plugin/input_file.h"

namespace {

// Why the script may not have `path` written now, or "". A standard stream is
// written in place, so nothing is lost there.
std::string ScriptRefusal(const std::string& path, CreatorHost* env, const InputFile* rewritten) {
    ScriptFiles* script = env->FunctionFiles();
    if (!script) return "";
    if (RunFiles* files = env->Files(); files && files->StandardStreamOf(path) >= 0) return "";
    // Id 0 stands for no input being rewritten.
    return script->OutputRefusal(path, rewritten ? rewritten->Use().Id() : 0);
}

}  // namespace

OutputFile::OutputFile(std::string path, std::string function, CreatorHost* env, const InputFile* rewritten)
    : path_(std::move(path)), function_(std::move(function)), env_(env) {
    text_.imbue(std::locale::classic());
    OutputFailure failure = target_.Open(path_, env_->Files());
    // The script's rules are asked only when the host's did not refuse, and a refusal of either
    // kind is raised ahead of an open error.
    if (failure.refusal.empty()) failure.refusal = ScriptRefusal(path_, env_, rewritten);
    if (!failure.refusal.empty()) {
        target_ = OutputTarget();
        env_->ThrowError((function_ + ": " + failure.refusal).c_str());
    }
    if (failure.error != 0) Fail(failure.error);
}

void OutputFile::Commit() {
    if (committed_) return;
    // Set before the writing, so a Commit that failed is not tried again: text_ has been moved
    // from by then.
    committed_ = true;
    const std::string bytes = std::move(text_).str();
    if (const int error = WriteAll(target_.Descriptor(), bytes.data(), bytes.size())) Fail(error);
    if (const int error = target_.Commit()) Fail(error);
    // Reached only when both steps succeeded, since Fail does not return; the script never records
    // a file that was not finished.
    if (ScriptFiles* script = env_->FunctionFiles()) script->Wrote(path_, function_);
}

void OutputFile::Fail(int error_number) {
    target_ = OutputTarget();
    const std::string message = function_ + ": cannot write '" + path_ + "': " + std::strerror(error_number);
    env_->ThrowError(message.c_str());
}
