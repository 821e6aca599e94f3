/*
 * Returns quietly for a depth of 8 and throws for every other value.
 */
#include "filters/amp_depth.h"

#include <string>

void CheckApplyAMPDepth(int bits) {
    if (bits == 8) return;
    throw DepthMismatchError(
        "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is " +
        std::to_string(bits) + "-bit.");
}
