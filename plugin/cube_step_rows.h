// Running a cube step over a job's planes, row by row.
#pragma once

#include "plugin/cube_step.h"
#include "plugin/frame_job.h"

// Reads channels 0, 1 and 2 (blue, green, red) of planar RGB, or the packed
// RGB32 plane 0, from the sources and writes the destinations; in place
// where they are the same memory.
void ApplyCubeStep(const CubeStep& step, const JobPlanes& planes) noexcept;
