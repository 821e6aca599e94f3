// ApplyAMP's curve map file holds one curve of 256 entries: it has nothing to
// give the levels of a deeper clip, so such a clip is refused.
#pragma once

#include <string>

// Why a clip of `bits` cannot take the curve ("ApplyAMP requires an 8-bit
// clip: its curve map holds 256 entries, and this clip is 10-bit."); empty
// at 8 bits.
std::string ApplyAMPDepthRefusal(int bits);
