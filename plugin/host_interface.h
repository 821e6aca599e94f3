// The frame-server interface the plug-in is written against: clip descriptions,
// frames with per-plane pitch, counted handles, the variant argument type and
// the script environment. Everything here is header-only (inline or pure
// virtual), so the plug-in library needs no symbol from the host that loads it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plugin/creator_host.h"

// Our frame server's interface lives in a namespace of its own: the real
// AviSynth+ interface, which the same library carries for AviSynth+, has
// classes of the same names, and two definitions of one mangled name (a
// vtable, an inline member) would be merged into one. Headers that use them
// qualify them (avs25::PClip); a source file may name them unqualified after
// a using-directive of its own.
namespace avs25 {

class IScriptEnvironment;
class IClip;
class VideoFrame;

// Plane identifiers. Interleaved layouts have one plane, reached with 0 (or
// with PLANAR_Y, which names the first plane of every layout). Planar RGB
// keeps its planes G, B, R as the frame's first, second and third plane, the
// order of ffmpeg's gbrp and of VapourSynth.
enum Plane : int {
    PLANAR_Y = 1 << 0,
    PLANAR_U = 1 << 1,
    PLANAR_V = 1 << 2,
    PLANAR_R = 1 << 5,
    PLANAR_G = 1 << 6,
    PLANAR_B = 1 << 7,
};

// The host's error: raised by ThrowError, caught once at the host boundary.
class AvisynthError : public std::runtime_error {
public:
    explicit AvisynthError(const std::string& message) : std::runtime_error(message) {}
};

// What the VideoInfo queries read from a pixel type.
struct PixelFormat {
    enum Family : int { kNone, kPackedRGB, kYUY2, kPlanarYUV, kPlanarRGB, kGrey };
    Family family = kNone;
    int bits = 0;          // per component
    int width_shift = 0;   // log2 of the chroma subsampling
    int height_shift = 0;  // log2 of the chroma subsampling
    int packed_bytes = 0;  // bytes per pixel of an interleaved layout
};

struct VideoInfo {
    enum PixelType : int {
        CS_UNKNOWN = 0,
        CS_YV12 = 1,   // planar 4:2:0 (raw files order the planes Y, V, U)
        CS_I420 = 2,   // planar 4:2:0 (raw files order the planes Y, U, V)
        CS_BGR32 = 3,  // interleaved B, G, R, A
        CS_BGR24 = 4,  // interleaved B, G, R
        CS_YUY2 = 5,   // interleaved Y0 U Y1 V
        // Planar, planes Y, U, V; samples above 8 bits are little-endian
        // uint16_t holding 0 .. 2^bits-1.
        CS_YV16 = 6,
        CS_YV24 = 7,
        CS_YUV420P10 = 8,
        CS_YUV420P12 = 9,
        CS_YUV420P14 = 10,
        CS_YUV420P16 = 11,
        CS_YUV422P10 = 12,
        CS_YUV422P12 = 13,
        CS_YUV422P14 = 14,
        CS_YUV422P16 = 15,
        CS_YUV444P10 = 16,
        CS_YUV444P12 = 17,
        CS_YUV444P14 = 18,
        CS_YUV444P16 = 19,
        // Planar G, B, R.
        CS_RGBP8 = 20,
        CS_RGBP10 = 21,
        CS_RGBP12 = 22,
        CS_RGBP14 = 23,
        CS_RGBP16 = 24,
        // Grey: the Y plane only.
        CS_Y8 = 25,
        CS_Y10 = 26,
        CS_Y12 = 27,
        CS_Y14 = 28,
        CS_Y16 = 29,
        // AviSynth+'s other spellings of the 8-bit planar types.
        CS_YUV420P8 = CS_YV12,
        CS_YUV422P8 = CS_YV16,
        CS_YUV444P8 = CS_YV24,
        CS_RGBP = CS_RGBP8,
    };

    int width = 0;
    int height = 0;
    unsigned fps_numerator = 25;
    unsigned fps_denominator = 1;
    int num_frames = 0;
    int pixel_type = CS_UNKNOWN;

    static constexpr PixelFormat FormatOf(int pixel_type) {
        // Each family's types, its first to its last: the deep ones run in
        // steps of 10, 12, 14, 16 bits.
        struct Types {
            int first;
            int last;
            PixelFormat format;  // of the first
        };
        constexpr Types kTypes[] = {
            {CS_BGR32, CS_BGR32, {PixelFormat::kPackedRGB, 8, 0, 0, 4}},
            {CS_BGR24, CS_BGR24, {PixelFormat::kPackedRGB, 8, 0, 0, 3}},
            {CS_YUY2, CS_YUY2, {PixelFormat::kYUY2, 8, 1, 0, 2}},
            {CS_YV12, CS_I420, {PixelFormat::kPlanarYUV, 8, 1, 1, 0}},  // planes in two orders
            {CS_YV16, CS_YV16, {PixelFormat::kPlanarYUV, 8, 1, 0, 0}},
            {CS_YV24, CS_YV24, {PixelFormat::kPlanarYUV, 8, 0, 0, 0}},
            {CS_RGBP8, CS_RGBP8, {PixelFormat::kPlanarRGB, 8, 0, 0, 0}},
            {CS_Y8, CS_Y8, {PixelFormat::kGrey, 8, 0, 0, 0}},
            {CS_YUV420P10, CS_YUV420P16, {PixelFormat::kPlanarYUV, 10, 1, 1, 0}},
            {CS_YUV422P10, CS_YUV422P16, {PixelFormat::kPlanarYUV, 10, 1, 0, 0}},
            {CS_YUV444P10, CS_YUV444P16, {PixelFormat::kPlanarYUV, 10, 0, 0, 0}},
            {CS_RGBP10, CS_RGBP16, {PixelFormat::kPlanarRGB, 10, 0, 0, 0}},
            {CS_Y10, CS_Y16, {PixelFormat::kGrey, 10, 0, 0, 0}},
        };
        for (const Types& types : kTypes) {
            if (pixel_type < types.first || pixel_type > types.last) continue;
            PixelFormat format = types.format;
            if (format.bits > 8) format.bits += 2 * (pixel_type - types.first);
            return format;
        }
        return {};
    }
    PixelFormat Format() const { return FormatOf(pixel_type); }

    bool HasVideo() const { return width > 0 && height > 0; }
    int BitsPerComponent() const { return Format().bits; }
    // Bytes of one sample: 1 up to 8 bits, 2 above.
    int ComponentSize() const {
        const int bits = BitsPerComponent();
        return bits == 0 ? 0 : bits > 8 ? 2 : 1;
    }
    int NumComponents() const {
        switch (Format().family) {
            case PixelFormat::kNone:
                return 0;
            case PixelFormat::kGrey:
                return 1;
            case PixelFormat::kPackedRGB:
                return Format().packed_bytes == 4 ? 4 : 3;
            default:
                return 3;
        }
    }
    // As in AviSynth+, grey and YUY2 count as YUV.
    bool IsYUV() const {
        const auto family = Format().family;
        return family == PixelFormat::kPlanarYUV || family == PixelFormat::kGrey ||
               family == PixelFormat::kYUY2;
    }
    bool IsRGB() const {
        const auto family = Format().family;
        return family == PixelFormat::kPackedRGB || family == PixelFormat::kPlanarRGB;
    }
    bool IsPlanarRGB() const { return Format().family == PixelFormat::kPlanarRGB; }
    bool IsY() const { return Format().family == PixelFormat::kGrey; }
    bool IsPlanar() const {
        const auto family = Format().family;
        return family == PixelFormat::kPlanarYUV || family == PixelFormat::kPlanarRGB ||
               family == PixelFormat::kGrey;
    }
    bool Is420() const { return IsSubsampled(1, 1); }
    bool Is422() const { return IsSubsampled(1, 0); }
    bool Is444() const { return IsSubsampled(0, 0); }
    bool IsYV12() const { return pixel_type == CS_YV12 || pixel_type == CS_I420; }
    bool IsI420() const { return pixel_type == CS_I420; }
    bool IsRGB32() const { return pixel_type == CS_BGR32; }
    bool IsRGB24() const { return pixel_type == CS_BGR24; }
    bool IsYUY2() const { return pixel_type == CS_YUY2; }
    bool IsSameColorspace(const VideoInfo& other) const {
        return pixel_type == other.pixel_type || (IsYV12() && other.IsYV12());
    }
    // Log2 of a plane's subsampling. As in AviSynth+, asking for the chroma
    // of a grey or packed RGB layout is an error.
    int GetPlaneWidthSubsampling(int plane) const {
        return Subsampling(plane, Format().width_shift, "GetPlaneWidthSubsampling");
    }
    int GetPlaneHeightSubsampling(int plane) const {
        return Subsampling(plane, Format().height_shift, "GetPlaneHeightSubsampling");
    }
    // Bytes per pixel of the first plane.
    int BytesPerPixel() const {
        const PixelFormat format = Format();
        return format.packed_bytes != 0 ? format.packed_bytes : ComponentSize() == 2 ? 2 : 1;
    }
    // Bytes of a row of the plane; 0 for a plane the layout does not have.
    // Interleaved layouts give their one plane's row for any plane.
    int RowSize(int plane = PLANAR_Y) const {
        if (!HasPlane(plane)) return 0;
        return (width >> ChromaShift(plane, Format().width_shift)) * BytesPerPixel();
    }
    int PlaneHeight(int plane = PLANAR_Y) const {
        if (!HasPlane(plane)) return 0;
        return height >> ChromaShift(plane, Format().height_shift);
    }

private:
    static constexpr bool IsChroma(int plane) { return plane == PLANAR_U || plane == PLANAR_V; }
    static constexpr bool IsRGBPlane(int plane) {
        return plane == PLANAR_G || plane == PLANAR_B || plane == PLANAR_R;
    }
    bool IsSubsampled(int width_shift, int height_shift) const {
        const PixelFormat format = Format();
        return format.family == PixelFormat::kPlanarYUV && format.width_shift == width_shift &&
               format.height_shift == height_shift;
    }
    bool HasPlane(int plane) const {
        switch (Format().family) {
            case PixelFormat::kPlanarYUV:
                return !IsRGBPlane(plane);
            case PixelFormat::kPlanarRGB:
                return !IsChroma(plane);
            case PixelFormat::kGrey:
                return !IsChroma(plane) && !IsRGBPlane(plane);
            default:
                return true;
        }
    }
    int ChromaShift(int plane, int shift) const {
        return IsChroma(plane) && Format().family == PixelFormat::kPlanarYUV ? shift : 0;
    }
    int Subsampling(int plane, int shift, const char* function) const {
        if (!IsChroma(plane)) return 0;
        const auto family = Format().family;
        if (family == PixelFormat::kPlanarYUV || family == PixelFormat::kYUY2) return shift;
        if (family == PixelFormat::kPlanarRGB) return 0;
        throw AvisynthError(std::string(function) + ": this pixel type has no U or V plane");
    }
};

// Counted handle over objects that carry an atomic reference count and a
// virtual destructor (clips and frames).
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void AddRef() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int RefCount() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    mutable std::atomic<int> count_{0};
};

template <typename T>
class CountedHandle {
public:
    CountedHandle() = default;
    CountedHandle(T* object) : object_(object) {  // NOLINT: implicit, as handles are used
        if (object_) object_->AddRef();
    }
    CountedHandle(const CountedHandle& other) : CountedHandle(other.object_) {}
    CountedHandle(CountedHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    CountedHandle& operator=(CountedHandle other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~CountedHandle() {
        if (object_) object_->Release();
    }

    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const CountedHandle& other) const { return object_ == other.object_; }

private:
    T* object_ = nullptr;
};

using PClip = CountedHandle<IClip>;
using PVideoFrame = CountedHandle<VideoFrame>;

// The memory of a frame. The host owns how it is allocated and freed.
class VideoFrameBuffer : public RefCounted {
public:
    VideoFrameBuffer(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

struct PlaneLayout {
    std::size_t offset = 0;
    int pitch = 0;
    int row_size = 0;
    int height = 0;
};

// A frame: up to three planes inside one counted buffer. Frames are made by
// the host only; a filter writes to a frame after MakeWritable.
class VideoFrame : public RefCounted {
public:
    VideoFrame(CountedHandle<VideoFrameBuffer> buffer, const PlaneLayout& y, const PlaneLayout& u = {},
               const PlaneLayout& v = {})
        : buffer_(std::move(buffer)), planes_{y, u, v} {}

    int GetPitch(int plane = PLANAR_Y) const { return Layout(plane).pitch; }
    int GetRowSize(int plane = PLANAR_Y) const { return Layout(plane).row_size; }
    int GetHeight(int plane = PLANAR_Y) const { return Layout(plane).height; }
    const std::uint8_t* GetReadPtr(int plane = PLANAR_Y) const {
        return buffer_->Data() + Layout(plane).offset;
    }
    std::uint8_t* GetWritePtr(int plane = PLANAR_Y) const { return buffer_->Data() + Layout(plane).offset; }
    // True when no other frame or handle shares this frame's memory.
    bool IsWritable() const { return RefCount() == 1 && buffer_->RefCount() == 1; }
    const CountedHandle<VideoFrameBuffer>& Buffer() const { return buffer_; }
    const PlaneLayout& Layout(int plane) const {
        switch (plane) {
            case PLANAR_U:
            case PLANAR_B:
                return planes_[1];
            case PLANAR_V:
            case PLANAR_R:
                return planes_[2];
            default:
                return planes_[0];
        }
    }

private:
    CountedHandle<VideoFrameBuffer> buffer_;
    PlaneLayout planes_[3];
};

class IClip : public RefCounted {
public:
    static constexpr int kInterfaceVersion = 2;

    virtual int GetVersion() { return kInterfaceVersion; }
    virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool GetParity(int n) = 0;
    virtual void GetAudio(void* buffer, std::int64_t start, std::int64_t count, IScriptEnvironment* env) = 0;
    virtual void SetCacheHints(int cachehints, int frame_range) = 0;
    virtual const VideoInfo& GetVideoInfo() = 0;
};

// The variant of script values, arguments and results.
class AVSValue {
public:
    using Array = std::vector<AVSValue>;

    AVSValue() = default;
    AVSValue(bool b) : value_(b) {}
    AVSValue(int i) : value_(i) {}
    AVSValue(double f) : value_(f) {}
    AVSValue(float f) : value_(static_cast<double>(f)) {}
    AVSValue(const char* s) : value_(std::string(s ? s : "")) {}
    AVSValue(std::string s) : value_(std::move(s)) {}
    AVSValue(PClip clip) : value_(std::move(clip)) {}
    AVSValue(IClip* clip) : value_(PClip(clip)) {}
    AVSValue(Array elements) : value_(std::make_shared<const Array>(std::move(elements))) {}

    bool Defined() const { return !std::holds_alternative<std::monostate>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsInt() const { return std::holds_alternative<int>(value_); }
    // An int is accepted wherever a float is asked for.
    bool IsFloat() const { return std::holds_alternative<double>(value_) || IsInt(); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsClip() const { return std::holds_alternative<PClip>(value_); }
    bool IsArray() const { return std::holds_alternative<ArrayPtr>(value_); }

    PClip AsClip() const { return IsClip() ? std::get<PClip>(value_) : PClip(); }
    bool AsBool(bool fallback = false) const { return IsBool() ? std::get<bool>(value_) : fallback; }
    int AsInt(int fallback = 0) const { return IsInt() ? std::get<int>(value_) : fallback; }
    double AsFloat(double fallback = 0.0) const {
        if (IsInt()) return std::get<int>(value_);
        if (std::holds_alternative<double>(value_)) return std::get<double>(value_);
        return fallback;
    }
    const char* AsString(const char* fallback = nullptr) const {
        return IsString() ? std::get<std::string>(value_).c_str() : fallback;
    }

    int ArraySize() const { return IsArray() ? static_cast<int>(ArrayRef().size()) : 1; }
    const AVSValue& operator[](int index) const { return IsArray() ? ArrayRef().at(index) : *this; }

private:
    using ArrayPtr = std::shared_ptr<const Array>;
    const Array& ArrayRef() const { return *std::get<ArrayPtr>(value_); }

    std::variant<std::monostate, bool, int, double, std::string, PClip, ArrayPtr> value_;
};

using ApplyFunc = AVSValue (*)(AVSValue args, void* user_data, IScriptEnvironment* env);

// The host's error and its record of the run's files come from CreatorHost.
class IScriptEnvironment : public CreatorHost {
public:
    // Registers a script function; the signature is in the host's notation
    // ("c", "s", "i", "f", "b", "[name]t" for optional named arguments).
    virtual void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) = 0;
    // Gives *frame memory of its own, copying it only when it is shared.
    virtual bool MakeWritable(PVideoFrame* frame) = 0;
    // A new frame of the described layout, with pitch gaps between rows.
    virtual PVideoFrame NewVideoFrame(const VideoInfo& vi) = 0;
    virtual bool FunctionExists(const char* name) = 0;
    virtual AVSValue Invoke(const char* name, const AVSValue& args,
                            const char* const* arg_names = nullptr) = 0;
    // What a plug-in keeps in this environment between calls (its caches),
    // under a key of its own: empty until the plug-in fills it, freed with
    // the environment.
    virtual std::shared_ptr<void>& PluginData(const char* key) = 0;
};

// Forwards every operation to the child clip; filters override GetFrame.
class GenericVideoFilter : public IClip {
public:
    explicit GenericVideoFilter(PClip clip) : child(std::move(clip)), vi(child->GetVideoInfo()) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
    bool GetParity(int n) override { return child->GetParity(n); }
    void GetAudio(void* buffer, std::int64_t start, std::int64_t count, IScriptEnvironment* env) override {
        child->GetAudio(buffer, start, count, env);
    }
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi; }

protected:
    PClip child;
    VideoInfo vi;
};

}  // namespace avs25

// The one entry point of a plug-in library.
extern "C" __attribute__((visibility("default"))) const char* AvisynthPluginInit2(
    avs25::IScriptEnvironment* env);
