// The curve file of a clip of any depth: the 8-bit layout (blocks labelled
// Y, U, V, each of one "level: entry" line per level and an empty line) with
// 2^bits lines per block.
#pragma once

#include <ostream>
#include <string_view>

#include "matching/deep_curve.h"

void WriteDeepCurveFile(std::ostream& out, const DeepChannelCurveSet& curves);

// Whether the whole text is a curve file of some depth: the blocks Y, U, V in
// that order, each of the same 2^bits lines (256 to 65,536) "level: entry",
// levels counting from 0 and entries below 2^bits, white space of any kind
// between the parts, and nothing else.
bool IsCurveFileText(std::string_view text);
