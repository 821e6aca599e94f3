#include "histogram/frame_sampling.h"

std::string SamplingRefusal(const std::string& function, int every, int frames) {
    // A step below 1 would never reach the end of the clip.
    if (every < 1) return function + ": every must be 1 or more.";
    // Nothing counted would give a file that no reader accepts.
    if (frames <= 0) return function + ": the clip has no frames to measure.";
    return {};
}
