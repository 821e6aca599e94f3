// The check both scene measurers make of a frame handed to them: it lies in
// the clip and has not been given before.
#pragma once

#include <vector>

// Throws std::invalid_argument naming `who` when `frame` is outside a clip of
// `frame_count` frames or `seen[frame]` is set (`seen` holds one flag a frame).
void CheckNewFrame(const char* who, int frame, int frame_count, const std::vector<bool>& seen);
