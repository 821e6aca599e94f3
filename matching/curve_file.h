// The curve file written by WriteHuemimicCurve, for people and other tools:
// three blocks labelled Y, U, V, each of 256 lines "level: entry" (the label
// and a tab come straight before level 0) and an empty line. 771 lines in all.
#pragma once

#include <ostream>

#include "matching/curve.h"

void WriteCurveFile(std::ostream& out, const ChannelCurveSet& curves);
