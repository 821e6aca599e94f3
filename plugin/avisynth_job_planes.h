// A frame job's plane of a frame of either AviSynth interface (ours or
// AviSynth+'s, whose frames answer alike): `plane` of `source` read, of
// `destination` written; one frame for both maps it in place.
#pragma once

#include "plugin/frame_job.h"

template <typename Frame>
JobPlane AvisynthJobPlane(const Frame& source, const Frame& destination, int plane) {
    return {source->GetReadPtr(plane),    source->GetPitch(plane),        destination->GetWritePtr(plane),
            destination->GetPitch(plane), destination->GetRowSize(plane), destination->GetHeight(plane)};
}
