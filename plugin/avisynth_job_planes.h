// A frame job's plane of a frame of either AviSynth interface (ours or
// AviSynth+'s, whose frames answer alike): `plane` of `source` read, of
// `destination` written, if the job writes it; the source itself maps it in
// place.
#pragma once

#include "plugin/frame_job.h"

template <typename Frame>
JobPlane AvisynthJobPlane(const Frame& source, const Frame* destination, int plane) {
    JobPlane job_plane{source->GetReadPtr(plane), source->GetPitch(plane), nullptr, 0,
                       source->GetRowSize(plane), source->GetHeight(plane)};
    if (destination != nullptr) {
        job_plane.destination = (*destination)->GetWritePtr(plane);
        job_plane.destination_pitch = (*destination)->GetPitch(plane);
    }
    return job_plane;
}
