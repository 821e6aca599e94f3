/*
 * Builds the one-colour clip that BlankClip returns. Arguments are checked first, then the colour
 * is worked out in both RGB and YUV, so the filler can take whichever the pixel type needs without
 * converting. A single frame is allocated and painted before the clip exists, and the clip then
 * hands out that same frame for each number asked. Nothing here keeps state between calls;
 * RegisterBuiltins ties the creator to its name and signature.
 */
#include "frameserver/environment/blank_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/frame_limits.h"
#include "frameserver/environment/names.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/script_environment.h"

using namespace avs25;

namespace {

// CreateBlankClip reads its arguments by position in this string: width is args[0], pixel_type
// args[3], color args[4], color_yuv args[5] and fps args[6]. Reordering or inserting an entry
// means renumbering those reads.
constexpr const char* kBlankClipSignature =
    "[width]i[height]i[length]i[pixel_type]s[color]i[color_yuv]i[fps]f";

// Rounds to nearest before clamping, so 254.44 gives 254, while -0.97 rounds to -1 and is held at
// 0.
int ClampByte(double value) { return static_cast<int>(std::clamp(std::lround(value), 0L, 255L)); }

// Repeats the pattern along the visible bytes of each row, starting afresh at every row, and
// leaves the bytes between row size and pitch untouched. The pattern size is the bytes after which
// the layout repeats: 3 for RGB24, 4 for RGB32 and YUY2.
void FillPlane(VideoFrame& frame, int plane, const std::uint8_t* pattern, int pattern_size) {
    std::uint8_t* row = frame.GetWritePtr(plane);
    const int row_size = frame.GetRowSize(plane);
    for (int y = 0; y < frame.GetHeight(plane); ++y, row += frame.GetPitch(plane)) {
        for (int x = 0; x < row_size; ++x) row[x] = pattern[x % pattern_size];
    }
}

// Studio-range BT.601 conversions between $RRGGBB and $YYUUVV.
unsigned RgbToYuv(unsigned rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The three weights add up to 219, so white gives 16 + 219 = 235. The chroma weights add up to
    // 0, which leaves any grey at 128. Pure red, $FF0000, comes out as $515AF0.
    const int y = ClampByte(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
    const int u = ClampByte(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
    const int v = ClampByte(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    return static_cast<unsigned>(y << 16 | u << 8 | v);
}

// Undoes RgbToYuv up to rounding, so a round trip may move a value by a step: $515AF0 returns as
// $FE0000, not $FF0000. Results outside 0 to 255, which many YUV triples give, are clamped per
// channel.
unsigned YuvToRgb(unsigned yuv) {
    const double y = ((yuv >> 16) & 0xFF) - 16.0, u = ((yuv >> 8) & 0xFF) - 128.0, v = (yuv & 0xFF) - 128.0;
    const int r = ClampByte(1.164383 * y + 1.596027 * v);
    const int g = ClampByte(1.164383 * y - 0.391762 * u - 0.812968 * v);
    const int b = ClampByte(1.164383 * y + 2.017232 * u);
    return static_cast<unsigned>(r << 16 | g << 8 | b);
}

// Row size and pitch are in bytes while the samples are 16-bit, so the sample count is halved but
// the row pointer still advances as a byte pointer.
void FillDeepPlane(VideoFrame& frame, int plane, std::uint16_t value) {
    std::uint8_t* row = frame.GetWritePtr(plane);
    const int samples = frame.GetRowSize(plane) / 2;
    for (int y = 0; y < frame.GetHeight(plane); ++y, row += frame.GetPitch(plane)) {
        auto* words = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < samples; ++x) words[x] = value;
    }
}

// The value must already be scaled to the clip's depth; it is only narrowed here to the size of
// one sample.
void FillPlanarPlane(VideoFrame& frame, const VideoInfo& vi, int plane, int value) {
    if (vi.ComponentSize() == 2) {
        FillDeepPlane(frame, plane, static_cast<std::uint16_t>(value));
    } else {
        const auto byte = static_cast<std::uint8_t>(value);
        FillPlane(frame, plane, &byte, 1);
    }
}

// Fills every visible sample of a frame of the given layout with one colour:
// rgb is $RRGGBB (with alpha in the top byte for RGB32), yuv is $YYUUVV. As
// in AviSynth+'s BlankClip, the 8-bit values are scaled to deeper samples:
// YUV by a shift (16 stays black at 10 bits as 64, 128 stays neutral
// chroma), RGB across the range (255 becomes 2^bits - 1).
void FillFrame(VideoFrame& frame, const VideoInfo& vi, unsigned rgb, unsigned yuv) {
    const std::uint8_t y = (yuv >> 16) & 0xFF, u = (yuv >> 8) & 0xFF, v = yuv & 0xFF;
    const std::uint8_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF, a = (rgb >> 24) & 0xFF;
    const int bits = vi.BitsPerComponent();
    const auto yuv_sample = [bits](int value) { return value << (bits - 8); };
    // Multiplies before dividing so that little is lost, and truncates: 128 at 10 bits is 128 *
    // 1023 / 255 = 513. At 16 bits the largest product, 255 * 65535, still fits an int, and at 8
    // bits the value is unchanged.
    const auto rgb_sample = [bits](int value) { return value * ((1 << bits) - 1) / 255; };
    // Planar RGB is tested before the general planar case, so its planes never receive YUV values.
    if (vi.IsPlanarRGB()) {
        FillPlanarPlane(frame, vi, PLANAR_G, rgb_sample(g));
        FillPlanarPlane(frame, vi, PLANAR_B, rgb_sample(b));
        FillPlanarPlane(frame, vi, PLANAR_R, rgb_sample(r));
    } else if (vi.IsPlanar()) {
        FillPlanarPlane(frame, vi, PLANAR_Y, yuv_sample(y));
        if (!vi.IsY()) {
            FillPlanarPlane(frame, vi, PLANAR_U, yuv_sample(u));
            FillPlanarPlane(frame, vi, PLANAR_V, yuv_sample(v));
        }
    } else if (vi.IsRGB32()) {
        // Packed RGB is stored blue first. The alpha byte comes from the top of rgb, so it is 0
        // when the colour was given as YUV or left out.
        const std::uint8_t pattern[4] = {b, g, r, a};
        FillPlane(frame, PLANAR_Y, pattern, 4);
    } else if (vi.IsRGB24()) {
        const std::uint8_t pattern[3] = {b, g, r};
        FillPlane(frame, PLANAR_Y, pattern, 3);
    } else if (vi.IsYUY2()) {
        // Four bytes hold two pixels, each with its own luma and both sharing one U and one V.
        const std::uint8_t pattern[4] = {y, u, y, v};
        FillPlane(frame, PLANAR_Y, pattern, 4);
    }
}

// Integer rates stay n/1 and the NTSC family (29.97, 23.976, 59.94) becomes
// n/1001, as scripts that write those numbers mean; any other rate is the
// closest fraction whose terms stay within range.
void SetFrameRate(VideoInfo& vi, double fps) {
    if (std::abs(fps - std::round(fps)) < 1e-9) {
        vi.fps_numerator = static_cast<unsigned>(std::lround(fps));
        vi.fps_denominator = 1;
        return;
    }
    // 29.97 differs from 30000/1001 by one part in a million, as do all
    // three-decimal spellings of these rates.
    const double ntsc = std::round(fps * 1001.0);
    // The tolerance is relative to the rate. For 29.97, 29.97 * 1001 rounds to 30000, and
    // 30000/1001 is about 0.00003 away, within the 0.00006 allowed. For 12.5 the nearest is
    // 12513/1001, about 0.0005 away, so it goes on to the search below.
    if (std::abs(ntsc / 1001.0 - fps) <= 2e-6 * fps) {
        vi.fps_numerator = static_cast<unsigned>(ntsc);
        vi.fps_denominator = 1001;
        return;
    }
    // Continued fraction expansion: p1/q1 is the latest accepted fraction and p0/q0 the one
    // before, seeded with the customary 0/1 and 1/0. For 12.5 the first term 12 gives 12/1, the
    // rest 0.5 inverts to 2, and the second term gives (2 * 12 + 1)/(2 * 1 + 0) = 25/2.
    constexpr unsigned long long kLimit = 1000000;
    unsigned long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = fps;
    for (int step = 0; step < 64; ++step) {
        const double whole = std::floor(rest);
        const auto a = static_cast<unsigned long long>(whole);
        const unsigned long long p2 = a * p1 + p0, q2 = a * q1 + q0;
        // Checked before the new terms are taken over, so leaving here keeps the last fraction
        // that fits.
        if (q2 > kLimit || p2 > std::numeric_limits<unsigned>::max()) break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        if (std::abs(static_cast<double>(p1) / static_cast<double>(q1) - fps) <= 1e-12 * fps) break;
        const double fraction = rest - whole;
        // A remainder this close to zero means the expansion has ended; inverting it would divide
        // by zero or yield a huge, meaningless term.
        if (fraction < 1e-12) break;
        rest = 1.0 / fraction;
    }
    // At 0.0000001, for instance, the first term gives 0/1 and the next would need a denominator
    // of 10000000, so the result is 1/1000000.
    if (p1 == 0) p1 = 1, q1 = kLimit;  // slower than any fraction in range: the slowest one
    vi.fps_numerator = static_cast<unsigned>(p1);
    vi.fps_denominator = static_cast<unsigned>(q1);
}

// The pixel type is resolved before the size checks because OddSizeRefusal judges the size against
// the layout. All refusals come before the frame is allocated.
AVSValue CreateBlankClip(AVSValue args, void*, IScriptEnvironment* env) {
    VideoInfo vi;
    vi.width = args[0].AsInt(640);
    vi.height = args[1].AsInt(480);
    vi.num_frames = args[2].AsInt(240);
    const char* type_name = args[3].AsString("YV12");
    vi.pixel_type = PixelTypeFromName(type_name);
    if (vi.pixel_type == VideoInfo::CS_UNKNOWN)
        env->ThrowError(("BlankClip: pixel_type '" + std::string(type_name) + "' is not one of " +
                         kFramePixelTypes + ", RGB24, YUY2" + UnknownPixelTypeHint(type_name))
                            .c_str());
    const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
    if (vi.width <= 0 || vi.height <= 0)
        env->ThrowError(("BlankClip: width and height must be above 0, not " + size).c_str());
    if (vi.num_frames < 0)
        env->ThrowError(
            ("BlankClip: length must not be negative, not " + std::to_string(vi.num_frames)).c_str());
    // Widened before multiplying, since 65536 x 65536 would overflow an int before it could be
    // compared.
    if (static_cast<long long>(vi.width) * vi.height > kMaxFrameSamples)
        env->ThrowError(("BlankClip: " + size + " is too large (at most 16384 x 16384 samples)").c_str());
    if (const std::string odd = OddSizeRefusal(vi); !odd.empty())
        env->ThrowError(("BlankClip: " + odd).c_str());
    const double fps = args[6].AsFloat(25.0);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(fps > 0.0) || fps > 1e6) env->ThrowError("BlankClip: fps must be above 0 and at most 1000000");
    SetFrameRate(vi, fps);

    if (args[4].Defined() && args[5].Defined())
        env->ThrowError("BlankClip: give color or color_yuv, not both");
    // With neither colour given, both forms stand for black: RGB 0, and luma 16 with neutral
    // chroma 128.
    unsigned rgb = 0;
    unsigned yuv = 0x108080;
    if (args[5].Defined()) {
        yuv = static_cast<unsigned>(args[5].AsInt()) & 0xFFFFFF;
        rgb = YuvToRgb(yuv);
    } else if (args[4].Defined()) {
        // Keeps all 32 bits, as the top byte is RGB32's alpha; -1 becomes $FFFFFFFF, white with
        // alpha 255. The YUV conversion is given the lower 24 bits.
        rgb = static_cast<unsigned>(args[4].AsInt());
        yuv = RgbToYuv(rgb & 0xFFFFFF);
    }
    // The frame is painted before the clip takes it, because from then on every request shares it.
    PVideoFrame frame = env->NewVideoFrame(vi);
    FillFrame(*frame, vi, rgb, yuv);
    return AVSValue(PClip(new BlankClip(vi, std::move(frame))));
}

}  // namespace

void RegisterBuiltins(ScriptEnvironment& env) {
    env.AddFunction("BlankClip", kBlankClipSignature, CreateBlankClip, nullptr);
}
