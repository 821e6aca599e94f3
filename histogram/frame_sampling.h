// The frames a measuring function reads: 0, every, 2 * every, ... below the
// clip's length. Shared by the functions of every frame server.
#pragma once

#include <string>

// Empty when a clip of `frames` frames can be sampled with this step, else
// the refusal, naming the function ("WriteHistogram: every must be 1 or more.").
std::string SamplingRefusal(const std::string& function, int every, int frames);
