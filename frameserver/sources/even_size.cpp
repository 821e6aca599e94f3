/*
 * Rounds each size down to even for a crop; when that leaves a side of 0, rounds both up for a
 * scale instead: 1x47 would crop to 0x46, so the advice is to scale to 2x48.
 */
#include "frameserver/sources/even_size.h"

std::string EvenSizeAdvice(int width, int height, bool even_height) {
    const int cropped_width = width / 2 * 2;
    const int cropped_height = even_height ? height / 2 * 2 : height;
    if (cropped_width > 0 && cropped_height > 0) {
        const std::string w = std::to_string(cropped_width);
        const std::string h = std::to_string(cropped_height);
        return "crop it to " + w + "x" + h + " (ffmpeg -vf crop=" + w + ":" + h + ":0:0)";
    }
    const std::string w = std::to_string((width + 1) / 2 * 2);
    const std::string h = std::to_string(even_height ? (height + 1) / 2 * 2 : height);
    return "scale it to " + w + "x" + h + " (ffmpeg -vf scale=" + w + ":" + h + ":flags=neighbor)";
}
