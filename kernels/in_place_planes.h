// The in-place form that every plane job shares: each plane is its own
// source. A job derives from InPlacePlanes<Job>, brings its Apply in beside
// its own (`using InPlacePlanes::Apply;`) and writes only the
// source-to-destination form.
#pragma once

#include <type_traits>

#include "core/deep_plane_view.h"
#include "core/plane_view.h"
#include "kernels/source_views.h"

template <class Job>
class InPlacePlanes {
public:
    // Maps the visible samples of the planes in place; no pitch gap is touched.
    template <class... Planes>
    requires(... && (std::is_same_v<Planes, WritablePlaneView> ||
                     std::is_same_v<Planes, WritableDeepPlaneView>)) void Apply(const Planes&... planes) const
        noexcept(noexcept(std::declval<const Job&>().Apply(AsSource(planes)..., planes...))) {
        static_cast<const Job&>(*this).Apply(AsSource(planes)..., planes...);
    }
};
