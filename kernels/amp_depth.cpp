/*
 * Accepts 8 bits with an empty string and names any other depth.
 */
#include "kernels/amp_depth.h"

std::string ApplyAMPDepthRefusal(int bits) {
    if (bits == 8) return {};
    return "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is " +
           std::to_string(bits) + "-bit.";
}
