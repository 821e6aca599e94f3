// How the host lays out frames: every plane row starts on a 64-byte boundary
// and the pitch is always larger than the row size, so every filter meets a
// gap after each row. In AddressSanitizer builds the gaps are poisoned: any
// read or write of them stops the run.
#pragma once

#include <array>
#include <cstddef>

#include "plugin/host_interface.h"

struct PlaneShape {
    int row_size = 0;
    int height = 0;
};

// The plane shapes of a layout: three for YV12/I420 (Y, U, V), one otherwise.
std::array<PlaneShape, 3> PlaneShapesOf(const VideoInfo& vi, int* plane_count);

int PitchFor(int row_size);

// Bytes of one frame with no gap after any row, as raw files and Y4M hold it.
std::size_t PackedFrameBytes(const VideoInfo& vi);

PVideoFrame AllocateFrame(const std::array<PlaneShape, 3>& shapes, int plane_count);
PVideoFrame AllocateFrame(const VideoInfo& vi);

// A new frame with the same planes and the same row bytes (gaps not copied).
PVideoFrame CopyFrame(const VideoFrame& frame);

// True in builds where pitch gaps are poisoned.
bool PitchGapsArePoisoned();
