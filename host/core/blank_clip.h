// The host's built-in functions that need no file: BlankClip, for tests and scripts.
#pragma once

#include <string>
#include <string_view>

#include "plugin/host_interface.h"

class ScriptEnvironment;

// "YV12", "I420", "RGB32", "RGB24", "YUY2" (any case); CS_UNKNOWN otherwise.
int PixelTypeFromName(std::string_view name);
std::string PixelTypeName(int pixel_type);

// A clip that serves one frame for every frame number.
class BlankClip final : public IClip {
public:
    BlankClip(const VideoInfo& vi, PVideoFrame frame) : vi_(vi), frame_(std::move(frame)) {}

    PVideoFrame GetFrame(int, IScriptEnvironment*) override { return frame_; }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    PVideoFrame frame_;
};

// Fills every visible sample of a frame of the given layout with one colour:
// rgb is $RRGGBB (with alpha in the top byte for RGB32), yuv is $YYUUVV.
void FillFrame(VideoFrame& frame, const VideoInfo& vi, unsigned rgb, unsigned yuv);

// Studio-range BT.601 conversions between $RRGGBB and $YYUUVV.
unsigned RgbToYuv(unsigned rgb);
unsigned YuvToRgb(unsigned yuv);

void RegisterBuiltins(ScriptEnvironment& env);
