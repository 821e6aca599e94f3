// The frames a measuring function reads: 0, every, 2 * every, ... below the
// clip's length. Shared by the functions of every frame server.
#pragma once

#include <cstdint>
#include <string>

// Empty when a clip of `frames` frames can be sampled with this step, else
// the refusal, naming the function ("WriteHistogram: every must be 1 or more.").
std::string SamplingRefusal(const std::string& function, int every, int frames);

// Calls visit(n) for every sampled frame, in order; 64-bit, so that a large
// step cannot overflow the frame number.
template <typename Visit>
void ForEachSampledFrame(int frames, int every, Visit visit) {
    for (std::int64_t n = 0; n < frames; n += every) visit(static_cast<int>(n));
}
