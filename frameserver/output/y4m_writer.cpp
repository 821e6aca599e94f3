/*
 * Decides whether a clip fits into Y4M and formats the text around its planes. Y4MRefusal comes
 * first: the stream header prints size and rate as they are and checks neither.
 * FormatY4MStreamHeader is then for the start of the stream and FormatY4MFrameHeader for the front
 * of each frame.
 */
#include "frameserver/output/y4m_writer.h"

#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/y4m_layouts.h"

using namespace avs25;

// The layout is tested before size and rate, so an RGB clip of odd size is told to use raw output,
// not to change its size.
std::string Y4MRefusal(const VideoInfo& vi) {
    const std::string name = PixelTypeName(vi.pixel_type);
    if (vi.IsRGB() || vi.IsYUY2() || vi.pixel_type == VideoInfo::CS_UNKNOWN) {
        const char* planes = vi.IsRGB32() ? " (BGRA rows)" : vi.IsPlanarRGB() ? " (G, B, R planes)" : "";
        return "Y4M output takes YUV and grey clips, not " + name + ": write it with -c raw" + planes;
    }
    if (vi.pixel_type == VideoInfo::CS_Y14)
        return "Y4M output cannot hold Y14 (ffmpeg reads no 14-bit grey Y4M): write it with -c raw, or "
               "ConvertBits(16) first";
    if (vi.width <= 0 || vi.height <= 0 || !SubsamplingDividesSize(vi)) {
        const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
        if (vi.Is420()) return "Y4M output needs an even width and height above 0 for 4:2:0, not " + size;
        if (vi.Is422()) return "Y4M output needs an even width and a height above 0 for 4:2:2, not " + size;
        return "Y4M output needs a width and height above 0, not " + size;
    }
    if (vi.fps_numerator == 0 || vi.fps_denominator == 0)
        return "Y4M output needs a frame rate above 0, not " + std::to_string(vi.fps_numerator) + "/" +
               std::to_string(vi.fps_denominator);
    return "";
}

std::string FormatY4MStreamHeader(const VideoInfo& vi, const VideoDescription& description) {
    const char interlacing = description.interlacing == '?' ? 'p' : description.interlacing;
    // A zero on either side counts as unknown: 0:1 and 1:0 are both written as 1:1.
    const bool aspect_known = description.aspect_numerator != 0 && description.aspect_denominator != 0;
    const std::string aspect = aspect_known ? std::to_string(description.aspect_numerator) + ":" +
                                                  std::to_string(description.aspect_denominator)
                                            : "1:1";
    // A 1920x1080 clip at 24000/1001 with nothing else known starts "YUV4MPEG2 W1920 H1080
    // F24000:1001 Ip A1:1 C".
    std::string header = "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
                         std::to_string(vi.fps_numerator) + ":" + std::to_string(vi.fps_denominator) + " I" +
                         interlacing + " A" + aspect + " C" +
                         Y4MColorspace(vi.pixel_type, description.chroma_siting);
    if (description.range == ColourRange::kFull) header += " XCOLORRANGE=FULL";
    if (description.range == ColourRange::kLimited) header += " XCOLORRANGE=LIMITED";
    return header + "\n";
}

std::string FormatY4MFrameHeader(const VideoDescription& description, int n) {
    // A frame gets its own tag only when the stream header says "Im". Without a table of tags, or
    // with an empty tag for frame n, the plain header is used.
    if (description.interlacing != 'm' || !description.frame_interlacing) return std::string(kY4MFrameHeader);
    const std::string tag = description.frame_interlacing->Get(n);
    return tag.empty() ? std::string(kY4MFrameHeader) : "FRAME I" + tag + "\n";
}
