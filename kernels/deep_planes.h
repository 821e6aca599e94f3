// Applying curves and chroma scales to planes of 8 to 16 bits, from source
// planes to destination planes of the same shape (the same planes when
// mapping in place), through a kernel table's row kernels. Samples with
// stray bits above the depth are taken as the top level.
#pragma once

#include "core/deep_plane_view.h"
#include "kernels/deep_kernels.h"
#include "kernels/kernel_table.h"
#include "kernels/source_views.h"
#include "matching/radius_scale.h"

// Every sample s becomes curve[s]; the curve has 2^bits entries. An empty
// curve leaves the samples as they are (copies them to dst).
void ApplyDeepCurve(const DeepPlaneView& src, const WritableDeepPlaneView& dst, const DeepCurveTable& curve,
                    const KernelTable& kernels);
void ApplyDeepCurve(const WritableDeepPlaneView& plane, const DeepCurveTable& curve,
                    const KernelTable& kernels);

// Every co-sited pair (U, V) of `bits`: its offsets from 2^(bits-1) are
// multiplied by the scale of its radius, rounded half away from zero and
// clamped to the depth's range. All planes use the first's width and height.
void ApplyChromaScale(const DeepPlaneView& u_src, const DeepPlaneView& v_src,
                      const WritableDeepPlaneView& u_dst, const WritableDeepPlaneView& v_dst, int bits,
                      const MatchedRadiusScale& scale, const KernelTable& kernels);
void ApplyChromaScale(const DeepPlaneView& u_src, const DeepPlaneView& v_src,
                      const WritableDeepPlaneView& u_dst, const WritableDeepPlaneView& v_dst, int bits,
                      const SaturationRadiusScale& scale, const KernelTable& kernels);
void ApplyChromaScale(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v, int bits,
                      const MatchedRadiusScale& scale, const KernelTable& kernels);
void ApplyChromaScale(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v, int bits,
                      const SaturationRadiusScale& scale, const KernelTable& kernels);

// Copies the samples of src to dst (nothing when they are the same plane).
void CopyDeepPlane(const DeepPlaneView& src, const WritableDeepPlaneView& dst);
