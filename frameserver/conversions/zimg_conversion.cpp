/*
 * Converts frames between pixel formats by running them through zimg filter graphs. The
 * constructor builds one graph for whole frames, or two for separate fields, and works out how
 * much scratch memory a frame needs. GetFrame then allocates that memory, points zimg at the
 * planes of the source and the new frame, and runs the graphs in order. RGB32 is interleaved while
 * zimg works on planes, so such frames pass through planar copies in the scratch memory, before
 * the graphs for input and after them for output.
 */
#include "frameserver/conversions/zimg_conversion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

using namespace avs25;

namespace {

// zimg's buffers in 64-byte mode (ZIMG_CPU_AUTO_64B) start and step on 64
// bytes; frame rows do too.
constexpr std::size_t kAlignment = 64;

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64, 65 becomes 128.
std::size_t AlignUp(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

// Reads zimg's last error and clears it, so a second call for the same failure would no longer
// find the reason. The text is cut to what fits in the buffer.
std::string ZimgReason() {
    char message[1024] = {};
    const zimg_error_code_e code = zimg_get_last_error(message, sizeof message);
    zimg_clear_last_error();
    return std::string(message) + " (zimg error " + std::to_string(code) + ")";
}

// zimg's planes are R, G, B or Y, U, V.
std::array<int, 3> ZimgPlanes(const VideoInfo& vi) {
    if (vi.IsPlanarRGB()) return {PLANAR_R, PLANAR_G, PLANAR_B};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}

// Alpha is not counted: RGB32 has three planes here, and Pack fills in its fourth byte.
int PlaneCount(const VideoInfo& vi) { return vi.IsY() ? 1 : 3; }

// Memory from the aligned operator new[] must be released with the same alignment, which a plain
// delete[] would not pass on.
struct AlignedFree {
    void operator()(std::uint8_t* memory) const { ::operator delete[](memory, std::align_val_t{kAlignment}); }
};

// Planar R, G, B bytes standing in for an RGB32 frame.
struct PackedPlanes {
    std::uint8_t* data = nullptr;
    std::size_t pitch = 0;
    int height = 0;
    // The cast comes first so that the whole product is computed in size_t and not in int.
    std::uint8_t* Plane(int p) const { return data + static_cast<std::size_t>(p) * pitch * height; }
};

// Splits each pixel, stored as B, G, R, A, into the three planes. Alpha is dropped here; Pack
// takes it from the source frame itself.
void Unpack(const VideoFrame& frame, const PackedPlanes& planes, int width) {
    const std::uint8_t* row = frame.GetReadPtr();
    for (int y = 0; y < planes.height; ++y, row += frame.GetPitch()) {
        auto* r = planes.Plane(0) + y * planes.pitch;
        auto* g = planes.Plane(1) + y * planes.pitch;
        auto* b = planes.Plane(2) + y * planes.pitch;
        for (int x = 0; x < width; ++x) {
            b[x] = row[4 * x];
            g[x] = row[4 * x + 1];
            r[x] = row[4 * x + 2];
        }
    }
}

// Alpha comes from `alpha_from` when it is RGB32 too, else it is opaque.
void Pack(const PackedPlanes& planes, int width, VideoFrame& frame, const VideoFrame* alpha_from) {
    std::uint8_t* row = frame.GetWritePtr();
    for (int y = 0; y < planes.height; ++y, row += frame.GetPitch()) {
        const auto* r = planes.Plane(0) + y * planes.pitch;
        const auto* g = planes.Plane(1) + y * planes.pitch;
        const auto* b = planes.Plane(2) + y * planes.pitch;
        // The alpha row is found with the source's own pitch, which may differ from that of the
        // frame being written. `alpha_from` must be at least as large as the output.
        const std::uint8_t* alpha =
            alpha_from ? alpha_from->GetReadPtr() + y * alpha_from->GetPitch() : nullptr;
        for (int x = 0; x < width; ++x) {
            row[4 * x] = b[x];
            row[4 * x + 1] = g[x];
            row[4 * x + 2] = r[x];
            row[4 * x + 3] = alpha ? alpha[4 * x + 3] : 255;
        }
    }
}

}  // namespace

// Describes a clip to zimg as far as VideoInfo tells: RGB is full range, YUV and grey are limited
// with an unspecified matrix. RGB32 is described like planar RGB, because zimg only sees its
// unpacked planes.
zimg_image_format ImageFormatOf(const VideoInfo& vi) {
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    const PixelFormat layout = vi.Format();
    format.width = static_cast<unsigned>(vi.width);
    format.height = static_cast<unsigned>(vi.height);
    format.pixel_type = vi.ComponentSize() == 2 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    format.depth = static_cast<unsigned>(vi.BitsPerComponent());
    if (vi.IsRGB()) {
        format.color_family = ZIMG_COLOR_RGB;
        format.matrix_coefficients = ZIMG_MATRIX_RGB;
        format.pixel_range = ZIMG_RANGE_FULL;
    } else {
        format.color_family = vi.IsY() ? ZIMG_COLOR_GREY : ZIMG_COLOR_YUV;
        format.matrix_coefficients = ZIMG_MATRIX_UNSPECIFIED;
        format.pixel_range = ZIMG_RANGE_LIMITED;
    }
    // The shifts are powers of two, as zimg expects: 4:2:0 has 1 and 1, 4:2:2 has 1 and 0. Other
    // families keep zimg's default of no subsampling.
    if (layout.family == PixelFormat::kPlanarYUV) {
        format.subsample_w = static_cast<unsigned>(layout.width_shift);
        format.subsample_h = static_cast<unsigned>(layout.height_shift);
    }
    const bool subsampled = format.subsample_w != 0 || format.subsample_h != 0;
    format.chroma_location = subsampled ? ZIMG_CHROMA_LEFT : ZIMG_CHROMA_CENTER;
    return format;
}

// Luma and chroma get the same filter and parameters; a NAN parameter makes zimg use the filter's
// default.
zimg_graph_builder_params GraphParameters(zimg_resample_filter_e filter, double param_a, double param_b,
                                          zimg_dither_type_e dither) {
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    // This mode demands 64-byte alignment of buffers and strides, so kAlignment must change along
    // with it.
    params.cpu_type = ZIMG_CPU_AUTO_64B;
    params.allow_approximate_gamma = 1;
    params.resample_filter = filter;
    params.filter_param_a = param_a;
    params.filter_param_b = param_b;
    params.resample_filter_uv = filter;
    params.filter_param_a_uv = param_a;
    params.filter_param_b_uv = param_b;
    params.dither_type = dither;
    return params;
}

// Builds all graphs up front, so an unsupported conversion throws std::runtime_error here and not
// at the first frame.
ZimgConversion::ZimgConversion(PClip child, const VideoInfo& out_vi, const ConversionPlan& plan,
                               VideoDescription description)
    : GenericVideoFilter(std::move(child)), description_(std::move(description)) {
    vi = out_vi;
    std::vector<std::pair<zimg_image_format, zimg_image_format>> ends;
    if (plan.fields) {
        // Top comes first: GetFrame uses a graph's index as the first row of its field. Each graph
        // sees half the height, so 480 rows become two images of 240.
        for (const zimg_field_parity_e parity : {ZIMG_FIELD_TOP, ZIMG_FIELD_BOTTOM}) {
            zimg_image_format in = plan.in, out = plan.out;
            in.height /= 2;
            out.height /= 2;
            in.field_parity = out.field_parity = parity;
            ends.emplace_back(in, out);
        }
    } else {
        ends.emplace_back(plan.in, plan.out);
    }
    std::size_t tmp_bytes = 0;
    for (const auto& [in, out] : ends) {
        Graph graph(zimg_filter_graph_build(&in, &out, &plan.params));
        if (!graph) throw std::runtime_error(ZimgReason());
        std::size_t bytes = 0;
        if (zimg_filter_graph_get_tmp_size(graph.get(), &bytes) != ZIMG_ERROR_SUCCESS)
            throw std::runtime_error(ZimgReason());
        // The largest size is enough, as the graphs run one after another and share one temporary
        // buffer.
        tmp_bytes = std::max(tmp_bytes, bytes);
        graphs_.push_back(std::move(graph));
    }
    // The parameter `child` hides the member of that name and has been moved from, so the member
    // must be named through its class.
    const VideoInfo& in_vi = GenericVideoFilter::child->GetVideoInfo();
    // Three planes of one byte per sample: 720x480 takes a pitch of 768 and 3 * 768 * 480 =
    // 1105920 bytes. The output's size serves for the input as well, so both must have the same
    // dimensions.
    const std::size_t packed =
        3 * AlignUp(static_cast<std::size_t>(vi.width)) * static_cast<std::size_t>(vi.height);
    tmp_bytes_ = tmp_bytes;
    scratch_bytes_ = AlignUp(tmp_bytes) + (in_vi.IsRGB32() ? packed : 0) + (vi.IsRGB32() ? packed : 0);
}

// The scratch memory belongs to this call and is freed on return or when an error is thrown. It
// holds zimg's temporary buffer, then the unpacked input, then the planar output, the last two
// only for RGB32.
PVideoFrame ZimgConversion::GetFrame(int n, IScriptEnvironment* env) {
    const PVideoFrame source = child->GetFrame(n, env);
    PVideoFrame frame = env->NewVideoFrame(vi);
    const VideoInfo& in_vi = child->GetVideoInfo();

    const std::unique_ptr<std::uint8_t[], AlignedFree> scratch(static_cast<std::uint8_t*>(
        ::operator new[](std::max<std::size_t>(scratch_bytes_, kAlignment), std::align_val_t{kAlignment})));
    std::uint8_t* free_memory = scratch.get();
    void* tmp = free_memory;
    free_memory += AlignUp(tmp_bytes_);
    // Each call hands out the next part of the scratch memory and moves `free_memory` past it. The
    // sizes must agree with those summed in the constructor, or the planes would run past the end.
    const auto packed_planes = [&]() {
        PackedPlanes planes{free_memory, AlignUp(static_cast<std::size_t>(vi.width)), vi.height};
        free_memory += 3 * planes.pitch * static_cast<std::size_t>(planes.height);
        return planes;
    };
    const PackedPlanes packed_in = in_vi.IsRGB32() ? packed_planes() : PackedPlanes{};
    const PackedPlanes packed_out = vi.IsRGB32() ? packed_planes() : PackedPlanes{};
    if (in_vi.IsRGB32()) Unpack(*source, packed_in, in_vi.width);

    // Whole planes: with ZIMG_BUFFER_MAX zimg reads and writes only inside the image.
    zimg_image_buffer_const in{};
    in.version = ZIMG_API_VERSION;
    zimg_image_buffer out{};
    out.version = ZIMG_API_VERSION;
    // The fourth plane, alpha, gets a mask too, but its data pointer stays null.
    for (int p = 0; p < 4; ++p) in.plane[p].mask = out.plane[p].mask = ZIMG_BUFFER_MAX;
    const std::array<int, 3> in_planes = ZimgPlanes(in_vi), out_planes = ZimgPlanes(vi);
    // Each side counts its own planes, so for a grey clip the chroma pointers stay null.
    for (int p = 0; p < PlaneCount(in_vi); ++p) {
        in.plane[p].data = in_vi.IsRGB32() ? packed_in.Plane(p) : source->GetReadPtr(in_planes[p]);
        in.plane[p].stride =
            in_vi.IsRGB32() ? static_cast<std::ptrdiff_t>(packed_in.pitch) : source->GetPitch(in_planes[p]);
    }
    for (int p = 0; p < PlaneCount(vi); ++p) {
        out.plane[p].data = vi.IsRGB32() ? packed_out.Plane(p) : frame->GetWritePtr(out_planes[p]);
        out.plane[p].stride =
            vi.IsRGB32() ? static_cast<std::ptrdiff_t>(packed_out.pitch) : frame->GetPitch(out_planes[p]);
    }

    // Two graphs mean separate fields. Field 0 starts at row 0 and field 1 at row 1, and the
    // doubled stride then steps over the other field's rows. The buffers are copied for each pass
    // so that `in` and `out` keep describing the whole frame.
    for (std::size_t field = 0; field < graphs_.size(); ++field) {
        zimg_image_buffer_const field_in = in;
        zimg_image_buffer field_out = out;
        if (graphs_.size() == 2) {
            // A field is every other row, the bottom one from the second row.
            for (int p = 0; p < PlaneCount(in_vi); ++p) {
                field_in.plane[p].data =
                    static_cast<const std::uint8_t*>(in.plane[p].data) + field * in.plane[p].stride;
                field_in.plane[p].stride *= 2;
            }
            for (int p = 0; p < PlaneCount(vi); ++p) {
                field_out.plane[p].data =
                    static_cast<std::uint8_t*>(out.plane[p].data) + field * out.plane[p].stride;
                field_out.plane[p].stride *= 2;
            }
        }
        // The null arguments are zimg's optional row callbacks, not needed when whole planes are
        // in memory.
        if (zimg_filter_graph_process(graphs_[field].get(), &field_in, &field_out, tmp, nullptr, nullptr,
                                      nullptr, nullptr) != ZIMG_ERROR_SUCCESS)
            env->ThrowError(
                ("conversion of frame " + std::to_string(n) + " failed: " + ZimgReason()).c_str());
    }
    // Packing waits until all graphs have run, since with fields each one fills only half of the
    // planar rows.
    if (vi.IsRGB32()) Pack(packed_out, vi.width, *frame, in_vi.IsRGB32() ? source.get() : nullptr);
    return frame;
}
