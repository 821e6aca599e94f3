// The arguments of a VapourSynth call, read by name. VapourSynth has checked
// their types and presence against the registered signature already; what is
// left is taking them out, with the defaults of the optional ones.
#pragma once

#include <string>

#include "VapourSynth4.h"
#include "plugin/creator_host.h"
#include "plugin/vapoursynth/handles.h"

namespace vapoursynth {

class Arguments {
public:
    Arguments(const char* function, const VSMap* in, const VSAPI* vsapi, CreatorHost* env)
        : function_(function), in_(in), vsapi_(vsapi), env_(env) {}

    // A reference of the caller's own to the clip argument "clip".
    NodeRef Clip() const;
    // A text (a file name); one holding a NUL byte is refused, as no file has
    // that name. `fallback` when absent.
    std::string Text(const char* key, const char* fallback = "") const;
    // An int, clamped to the range of int: every value beyond it behaves as its end does.
    int Int(const char* key, int fallback) const;
    // An int read as a bool: anything but 0 is true.
    bool Bool(const char* key, bool fallback) const;
    double Float(const char* key, double fallback) const;

private:
    const char* function_;
    const VSMap* in_;
    const VSAPI* vsapi_;
    CreatorHost* env_;
};

}  // namespace vapoursynth
