// A writable plane as the read-only source of the same samples, for the
// plane loops that map in place through their source-to-destination form.
#pragma once

#include "core/deep_plane_view.h"
#include "core/plane_view.h"

inline PlaneView AsSource(const WritablePlaneView& plane) {
    return {plane.data, plane.pitch, plane.row_size, plane.height};
}

inline DeepPlaneView AsSource(const WritableDeepPlaneView& plane) {
    return {plane.data, plane.pitch, plane.width, plane.height};
}
