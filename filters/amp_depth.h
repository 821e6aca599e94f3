// ApplyAMP's curve map file holds one curve of 256 entries: it has nothing to
// give the levels of a deeper clip, so such a clip is refused.
#pragma once

#include "matching/deep_curve.h"

// Raises DepthMismatchError ("ApplyAMP requires an 8-bit clip: its curve map
// holds 256 entries, and this clip is 10-bit.") when `bits` is not 8.
void CheckApplyAMPDepth(int bits);
