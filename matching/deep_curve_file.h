// The curve file of a clip of any depth: the 8-bit layout (blocks labelled
// Y, U, V, each of one "level: entry" line per level and an empty line) with
// 2^bits lines per block.
#pragma once

#include <ostream>

#include "matching/deep_curve.h"

void WriteDeepCurveFile(std::ostream& out, const DeepChannelCurveSet& curves);
