/*
 * Parses the text headers of a YUV4MPEG2 stream from the bytes read so far, keeping no state
 * between calls. Both parsers end in one of three ways: complete with the header's length, invalid
 * with a problem text, or the result's default scan value when the bytes agree so far but hold no
 * newline, so a caller can retry from the header's start with more. The stream parser takes any
 * non-empty colour space name; Y4MFormatProblem then judges whether that layout and size can be
 * read, and FrameBytes sizes one frame's samples.
 */
#include "frameserver/sources/y4m_header.h"

#include <algorithm>

#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/y4m_layouts.h"
#include "frameserver/sources/even_size.h"
#include "plugin/host_interface.h"

namespace {

constexpr std::string_view kSignature = "YUV4MPEG2";
constexpr std::string_view kFrameTag = "FRAME";
// Ten digits are enough for 4294967295, the largest 32-bit value, and keep ParseNumber's 64-bit
// sum from overflowing. Leading zeros count towards the limit.
constexpr std::size_t kMaxDigits = 10;
// Also bounds the colour space and colour range text kept in the header.
constexpr std::size_t kMaxQuoted = 24;

// Header bytes are echoed in messages: keep them short and printable.
std::string Quote(std::string_view text) {
    std::string quoted = "'";
    for (std::size_t i = 0; i < text.size() && i < kMaxQuoted; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        quoted += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (text.size() > kMaxQuoted) quoted += "...";
    return quoted + "'";
}

// A prefix of `bytes` must agree with `tag`, and a whole tag must be followed
// by a space or the newline.
bool StartsLike(std::string_view bytes, std::string_view tag) {
    // Only the bytes both sides have are compared, so "YUV4" or empty input still passes and the
    // caller can wait for more, while "YUV4MPEG3" fails at once and "YUV4MPEG2X" fails on the byte
    // after the tag.
    const std::size_t common = std::min(bytes.size(), tag.size());
    if (bytes.substr(0, common) != tag.substr(0, common)) return false;
    if (bytes.size() > tag.size()) {
        const char next = bytes[tag.size()];
        return next == ' ' || next == '\n';
    }
    return true;
}

// Takes decimal digits alone: a sign, a space or empty text fails, and *value is then left
// untouched.
bool ParseNumber(std::string_view text, std::uint64_t* value) {
    if (text.empty() || text.size() > kMaxDigits) return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    *value = number;
    return true;
}

// Splits at the first colon, so "30000:1001" gives 30000 and 1001, while a second colon falls into
// the denominator and fails there. The outputs are written only after every check has passed.
bool ParseRatio(std::string_view text, unsigned* numerator, unsigned* denominator) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::uint64_t n = 0;
    std::uint64_t d = 0;
    if (!ParseNumber(text.substr(0, colon), &n) || !ParseNumber(text.substr(colon + 1), &d)) return false;
    constexpr std::uint64_t kMax = 0xFFFFFFFFu;
    if (n > kMax || d > kMax) return false;
    // 0:0 is the stream's way to say "unknown"; one zero alone is malformed.
    if ((n == 0) != (d == 0)) return false;
    *numerator = static_cast<unsigned>(n);
    *denominator = static_cast<unsigned>(d);
    return true;
}

bool ParseDimension(std::string_view text, int* value) {
    std::uint64_t number = 0;
    // Bounding each side by the limit for a whole frame makes the cast to int fit; the product of
    // both sides is checked once the header is read.
    if (!ParseNumber(text, &number) || number == 0 || number > static_cast<std::uint64_t>(kMaxFrameSamples))
        return false;
    *value = static_cast<int>(number);
    return true;
}

Y4MStreamHeaderResult Invalid(std::string problem) {
    Y4MStreamHeaderResult result;
    result.scan = Y4MScan::kInvalid;
    result.problem = std::move(problem);
    return result;
}

std::string BadTag(const char* what, std::string_view token) {
    return std::string("has a bad ") + what + " " + Quote(token) + " in its stream header";
}

}  // namespace

std::size_t Y4MStreamHeader::FrameBytes() const {
    avs25::VideoInfo vi;
    vi.pixel_type = Y4MPixelType(colorspace);
    // An unknown colour space is sized as 8-bit 4:2:0 so that a size still comes out;
    // Y4MFormatProblem is what reports the unknown name.
    if (vi.pixel_type == avs25::VideoInfo::CS_UNKNOWN) vi.pixel_type = avs25::VideoInfo::CS_YV12;
    const avs25::PixelFormat format = vi.Format();
    const std::size_t sample = static_cast<std::size_t>(vi.ComponentSize());
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (vi.IsY()) return w * h * sample;
    // Chroma sizes round up, so an odd edge keeps its chroma sample. A 5x3 frame in 8-bit 4:2:0
    // has 3x2 chroma planes and takes 15 + 2 * 6 = 27 bytes.
    const std::size_t chroma_w = (w + (std::size_t{1} << format.width_shift) - 1) >> format.width_shift;
    const std::size_t chroma_h = (h + (std::size_t{1} << format.height_shift) - 1) >> format.height_shift;
    return (w * h + 2 * chroma_w * chroma_h) * sample;
}

Y4MStreamHeaderResult ParseY4MStreamHeader(std::string_view bytes) {
    if (!StartsLike(bytes, kSignature))
        return Invalid("is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")");
    // The newline must lie within the first kY4MMaxHeaderLength bytes, however many were passed
    // in; a shorter buffer without one is merely incomplete.
    const std::size_t newline = bytes.substr(0, kY4MMaxHeaderLength).find('\n');
    if (newline == std::string_view::npos) {
        if (bytes.size() >= kY4MMaxHeaderLength)
            return Invalid("has a stream header longer than " + std::to_string(kY4MMaxHeaderLength) +
                           " bytes");
        return {};
    }

    Y4MStreamHeaderResult result;
    Y4MStreamHeader& header = result.header;
    bool has_width = false;
    bool has_height = false;
    // StartsLike has ensured that a space or the newline follows the signature, so this length
    // cannot go below zero and the first token is empty.
    std::string_view fields = bytes.substr(kSignature.size(), newline - kSignature.size());
    while (!fields.empty()) {
        const std::size_t space = fields.find(' ');
        const std::string_view token = fields.substr(0, space);
        fields = space == std::string_view::npos ? std::string_view() : fields.substr(space + 1);
        if (token.empty()) continue;  // tolerate doubled spaces
        const std::string_view value = token.substr(1);
        switch (token[0]) {
            case 'W':
                if (!ParseDimension(value, &header.width)) return Invalid(BadTag("width", token));
                has_width = true;
                break;
            case 'H':
                if (!ParseDimension(value, &header.height)) return Invalid(BadTag("height", token));
                has_height = true;
                break;
            case 'F': {
                unsigned n = 0;
                unsigned d = 0;
                if (!ParseRatio(value, &n, &d)) return Invalid(BadTag("frame rate", token));
                // F0:0 leaves the header's default frame rate in place, whereas an unknown aspect,
                // A0:0, is stored as two zeros.
                if (n != 0) {
                    header.fps_numerator = n;
                    header.fps_denominator = d;
                }
                break;
            }
            case 'A':
                if (!ParseRatio(value, &header.aspect_numerator, &header.aspect_denominator))
                    return Invalid(BadTag("pixel aspect", token));
                break;
            case 'I':
                if (value.size() != 1 || std::string_view("ptbm?").find(value[0]) == std::string_view::npos)
                    return Invalid(BadTag("interlacing", token));
                header.interlacing = value[0];
                break;
            case 'C':
                if (value.empty()) return Invalid(BadTag("colour space", token));
                header.colorspace = std::string(value.substr(0, kMaxQuoted));
                // The dots mark a cut name, so that its first 24 characters do not pass for the
                // whole of it.
                if (value.size() > kMaxQuoted) header.colorspace += "...";
                break;
            case 'X': {
                constexpr std::string_view kRange = "COLORRANGE=";
                if (value.substr(0, kRange.size()) == kRange)
                    header.color_range = std::string(value.substr(kRange.size(), kMaxQuoted));
                break;
            }
            default:
                break;  // other extensions and tags of later versions carry nothing we need
        }
    }
    if (!has_width) return Invalid("has no width (W) in its stream header");
    if (!has_height) return Invalid("has no height (H) in its stream header");
    // Multiplied in 64 bits, since two sides that each pass ParseDimension can overflow an int.
    // 20000x20000 passes there but its 400,000,000 samples are refused here.
    if (static_cast<std::int64_t>(header.width) * header.height > kMaxFrameSamples)
        return Invalid("is " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                       "; frames above 16384 x 16384 samples are refused");
    // Counts the newline, so the first frame header starts at this offset.
    header.length = newline + 1;
    result.scan = Y4MScan::kComplete;
    return result;
}

// Returns an empty string when the stream can be read. The layout is settled first, because the
// size check depends on its subsampling.
std::string Y4MFormatProblem(const Y4MStreamHeader& header) {
    avs25::VideoInfo vi;
    vi.pixel_type = Y4MPixelType(header.colorspace);
    if (vi.pixel_type == avs25::VideoInfo::CS_UNKNOWN) {
        std::string shown;
        for (const char c : header.colorspace) {
            const unsigned char u = static_cast<unsigned char>(c);
            shown += (u >= 0x20 && u < 0x7F) ? c : '?';
        }
        // A name such as "420p9" is caught by its ending; "mono9" has no 'p' before the digit and
        // is compared whole below.
        const bool nine_bits = shown.size() > 1 && shown.back() == '9' && shown[shown.size() - 2] == 'p';
        const std::string why =
            nine_bits || shown == "mono9"
                ? "9-bit samples are not read (the depths read are 8, 10, 12, 14 and 16 bits)"
                : "the layouts read are " + Y4MLayoutsTaken();
        return "is C" + shown + "; " + why + ": convert with ffmpeg -pix_fmt " +
               Y4MConversionFor(header.colorspace);
    }
    vi.width = header.width;
    vi.height = header.height;
    if (!SubsamplingDividesSize(vi)) {
        // A vertical shift means the height must be even too: 1920x1081 is refused in 4:2:0 but
        // not in 4:2:2.
        const bool both = vi.Format().height_shift != 0;
        return "is " + std::to_string(header.width) + "x" + std::to_string(header.height) + "; " +
               (both ? "4:2:0 is read only with an even width and height: "
                     : "4:2:2 is read only with an even width: ") +
               EvenSizeAdvice(header.width, header.height, both);
    }
    return {};
}

Y4MFrameHeaderResult ParseY4MFrameHeader(std::string_view bytes) {
    Y4MFrameHeaderResult result;
    if (!StartsLike(bytes, kFrameTag)) {
        result.scan = Y4MScan::kInvalid;
        result.problem = "it does not start with \"FRAME\"";
        return result;
    }
    const std::size_t newline = bytes.substr(0, kY4MMaxHeaderLength).find('\n');
    if (newline == std::string_view::npos) {
        if (bytes.size() >= kY4MMaxHeaderLength) {
            result.scan = Y4MScan::kInvalid;
            result.problem = "it is longer than " + std::to_string(kY4MMaxHeaderLength) + " bytes";
        }
        // Short input without a newline leaves with the default scan value, as in the stream
        // parser.
        return result;
    }
    // Frame parameters do not change how samples are read; the interlacing of
    // each frame is kept for a stream of mixed interlacing.
    std::string_view fields = bytes.substr(kFrameTag.size(), newline - kFrameTag.size());
    while (!fields.empty()) {
        const std::size_t space = fields.find(' ');
        const std::string_view token = fields.substr(0, space);
        fields = space == std::string_view::npos ? std::string_view() : fields.substr(space + 1);
        // Keeps at most three characters after the 'I' without checking them, so "Itpp" gives
        // "tpp". A bare "I" is ignored, and the last such token wins.
        if (token.size() > 1 && token[0] == 'I') result.interlacing = std::string(token.substr(1, 3));
    }
    result.scan = Y4MScan::kComplete;
    result.length = newline + 1;
    return result;
}
