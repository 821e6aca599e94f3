/*
 * Claims the output in the constructor, gathers text in memory, and writes and finishes it in
 * Commit. Failures of either step meet in Fail.
 */
#include "plugin/output_file.h"

#include <cstring>
#include <locale>

#include "plugin/creator_host.h"

OutputFile::OutputFile(std::string path, std::string function, CreatorHost* env, bool rewrites_its_input)
    : path_(std::move(path)), function_(std::move(function)), env_(env) {
    text_.imbue(std::locale::classic());
    const OutputFailure failure = target_.Open(path_, env_->Files(), rewrites_its_input);
    if (!failure.refusal.empty()) env_->ThrowError((function_ + ": " + failure.refusal).c_str());
    if (failure.error != 0) Fail(failure.error);
}

void OutputFile::Commit() {
    if (committed_) return;
    // Set before writing, so a Commit that failed is not tried again by a later call.
    committed_ = true;
    const std::string bytes = std::move(text_).str();
    if (const int error = WriteAll(target_.Descriptor(), bytes.data(), bytes.size())) Fail(error);
    if (const int error = target_.Commit()) Fail(error);
}

void OutputFile::Fail(int error_number) {
    // Replaces the target before raising, so this object no longer holds the unfinished output
    // when the error leaves.
    target_ = OutputTarget();
    const std::string message = function_ + ": cannot write '" + path_ + "': " + std::strerror(error_number);
    env_->ThrowError(message.c_str());
}
