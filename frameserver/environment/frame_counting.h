// How our frame server counts a measuring function's sampled frames: with
// the same workers as the output (--requests), each counting into counts of
// its own.
#pragma once

#include "plugin/creator_host.h"

// Counts items 0..items-1 (item k reads frame k * step) with up to `workers`
// worker threads, as CreatorHost::CountFrames describes: items start in
// ascending order, an item starts only while its frame is fewer than
// `workers` frames past that of the lowest item not yet counted, and the
// error of the lowest failing item is raised once every worker has ended.
// One worker (or one item) counts on the calling thread.
void CountFramesInParallel(int items, int step, int workers, FrameCounting& counting);
