// The curve map file that ApplyAMP reads, as every frame server's ApplyAMP
// reads it.
#pragma once

#include "matching/curve.h"
#include "plugin/creator_host.h"
#include "plugin/input_file.h"

// The first 256 bytes of the file; anything after them is ignored. A short or
// unreadable file is refused, naming ApplyAMP and the file: padding the curve
// would ruin the output silently. So is a histogram or curve file, named by
// its kind ("it is a channel histogram file; ApplyAMP takes a 256-byte curve
// map"): its first 256 bytes are text, not a curve.
Curve ReadCurveMap(InputFile& file, CreatorHost* env);
