// How our frame server counts a measuring function's sampled frames: with
// the same workers as the output (--requests), each counting into counts of
// its own.
#pragma once

#include "core/frame_counting.h"

// Counts items 0..items-1 (item k reads frame k * step) with up to `workers`
// worker threads, as CreatorHost::CountFrames describes: items start in
// ascending order, an item starts only while its frame is fewer than
// `workers` frames past that of the lowest item not yet counted, and the
// error of the lowest failing item is raised once every worker has ended.
// One worker (or one item) counts on the calling thread; the scheduling is
// core/parallel_counting.h's, on worker threads of our own. A file mapped for
// counting that shrank while the items were counted raises once they are
// done (see frame_allocation_mapped.h).
void CountFramesInParallel(int items, int step, int workers, FrameCounting& counting);

// True while the calling thread counts frames for CountFramesInParallel
// with four workers or more. Sources then serve it a file's mapped bytes,
// which a measuring function only reads; other threads get frames of their
// own to change (copying a frame out of a mapping for a filter was slower
// than reading it: a 2160p Huemimic pass took 1.1-1.2x the time), and so do
// fewer workers, which counted mapped pages more slowly than frames read.
bool ThreadCountsFrames();
