/*
 * Decides whether a clip fits Y4M and builds the header line that opens the output.
 * Y4MStreamHeader checks nothing itself, so it should be given only clips for which Y4MRefusal
 * returned an empty string.
 */
#include "host/y4m_writer.h"

#include "host/blank_clip.h"

std::string Y4MRefusal(const VideoInfo& vi) {
    if (!vi.IsYV12()) {
        return "Y4M output takes YV12 or I420 clips, not " + PixelTypeName(vi.pixel_type) +
               ": write it with -c raw" + (vi.IsRGB32() ? " (BGRA rows)" : "");
    }
    // Chroma has half the width and half the height, so a 5x4 clip would need two and a half
    // chroma samples per row.
    if (vi.width <= 0 || vi.height <= 0 || vi.width % 2 != 0 || vi.height % 2 != 0)
        return "Y4M output needs an even width and height above 0 for 4:2:0, not " + std::to_string(vi.width) +
               "x" + std::to_string(vi.height);
    if (vi.fps_numerator == 0 || vi.fps_denominator == 0)
        return "Y4M output needs a frame rate above 0, not " + std::to_string(vi.fps_numerator) + "/" +
               std::to_string(vi.fps_denominator);
    return "";
}

std::string Y4MStreamHeader(const VideoInfo& vi) {
    // Progressive, square pixels; 4:2:0 with the chroma siting of JPEG, the
    // default of the format, which readers take as plain yuv420p.
    return "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
           std::to_string(vi.fps_numerator) + ":" + std::to_string(vi.fps_denominator) + " Ip A1:1 C420jpeg\n";
}
