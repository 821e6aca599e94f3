/*
 * Throws for a frame number outside the clip or one already flagged. It only reads the flags;
 * setting them is left to the caller.
 */
#include "scenes/new_frame_check.h"

#include <cstddef>
#include <stdexcept>
#include <string>

void CheckNewFrame(const char* who, int frame, int frame_count, const std::vector<bool>& seen) {
    if (frame < 0 || frame >= frame_count) {
        throw std::invalid_argument(std::string(who) + ": frame " + std::to_string(frame) +
                                    " is outside a clip of " + std::to_string(frame_count) + " frames");
    }
    // The range test has to come first, as it keeps this index inside `seen`.
    if (seen[static_cast<std::size_t>(frame)]) {
        throw std::invalid_argument(std::string(who) + ": frame " + std::to_string(frame) +
                                    " was given twice");
    }
}
