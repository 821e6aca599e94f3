// A plug-in of the harness alone, HarnessInvert(clip): it proves that the real
// AviSynth+ loads a library through AvisynthPluginInit3 and that the library's
// own AVS_linkage (hidden, so it cannot bind to the host's) serves its frames.
// HarnessFailFrames(clip, first, second, from) is the clip, but frames first
// and second, and every frame from `from` on, raise an error naming the frame:
// a source that fails part way, for the measuring tests.
#include <avisynth.h>

#include <initializer_list>

const AVS_Linkage* AVS_linkage = nullptr;

namespace {

class HarnessInvert final : public GenericVideoFilter {
public:
    HarnessInvert(PClip child, IScriptEnvironment* env) : GenericVideoFilter(child) {
        if (!vi.IsYV12()) env->ThrowError("HarnessInvert: the clip must be YV12");
    }
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        const PVideoFrame in = child->GetFrame(n, env);
        PVideoFrame out = env->NewVideoFrame(vi);
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            for (int y = 0; y < in->GetHeight(plane); ++y) {
                const BYTE* from = in->GetReadPtr(plane) + y * in->GetPitch(plane);
                BYTE* to = out->GetWritePtr(plane) + y * out->GetPitch(plane);
                for (int x = 0; x < in->GetRowSize(plane); ++x) to[x] = static_cast<BYTE>(255 - from[x]);
            }
        }
        return out;
    }
};

class HarnessFailFrames final : public GenericVideoFilter {
public:
    HarnessFailFrames(PClip child, int first, int second, int from)
        : GenericVideoFilter(child), first_(first), second_(second), from_(from) {}
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        if (n == first_ || n == second_ || n >= from_)
            env->ThrowError("HarnessFailFrames: frame %d fails", n);
        return child->GetFrame(n, env);
    }
    int __stdcall SetCacheHints(int cachehints, int) override {
        // Frames from any thread at once: it keeps no state.
        return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
    }

private:
    int first_, second_, from_;
};

AVSValue __cdecl CreateHarnessFailFrames(AVSValue args, void*, IScriptEnvironment*) {
    return new HarnessFailFrames(args[0].AsClip(), args[1].AsInt(), args[2].AsInt(), args[3].AsInt());
}

AVSValue __cdecl CreateHarnessInvert(AVSValue args, void*, IScriptEnvironment* env) {
    return new HarnessInvert(args[0].AsClip(), env);
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env, const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction("HarnessInvert", "c", CreateHarnessInvert, nullptr);
    env->AddFunction("HarnessFailFrames", "ciii", CreateHarnessFailFrames, nullptr);
    return "HarnessInvert: a plug-in of the test harness";
}
