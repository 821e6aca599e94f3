/*
 * Takes call arguments out of the VapourSynth map; the optional ones are read with an error
 * variable, and the fallback is returned when it is set.
 */
#include "plugin/vapoursynth/arguments.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace vapoursynth {

// NodeRef takes over the new reference mapGetNode returns. With no error variable given, "clip"
// must be present.
NodeRef Arguments::Clip() const { return NodeRef(vsapi_->mapGetNode(in_, "clip", 0, nullptr), {vsapi_}); }

std::string Arguments::Text(const char* key, const char* fallback) const {
    int error = 0;
    const char* data = vsapi_->mapGetData(in_, key, 0, &error);
    if (error != 0 || data == nullptr) return fallback;
    const int size = vsapi_->mapGetDataSize(in_, key, 0, nullptr);
    // Built from the stored size, not up to the first NUL, so the search below can find one.
    std::string text(data, static_cast<std::size_t>(std::max(size, 0)));
    if (text.find('\0') != std::string::npos) {
        const std::string message = std::string(function_) + ": " + key + " holds a NUL byte.";
        env_->ThrowError(message.c_str());
    }
    return text;
}

int Arguments::Int(const char* key, int fallback) const {
    int error = 0;
    const std::int64_t value = vsapi_->mapGetInt(in_, key, 0, &error);
    if (error != 0) return fallback;
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool Arguments::Bool(const char* key, bool fallback) const {
    int error = 0;
    const std::int64_t value = vsapi_->mapGetInt(in_, key, 0, &error);
    return error != 0 ? fallback : value != 0;
}

double Arguments::Float(const char* key, double fallback) const {
    int error = 0;
    const double value = vsapi_->mapGetFloat(in_, key, 0, &error);
    return error != 0 ? fallback : value;
}

}  // namespace vapoursynth
