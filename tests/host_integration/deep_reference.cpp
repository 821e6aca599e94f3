/*
 * Works out in plain C++ what the histogram, matching and saturation functions should make of a
 * raw clip, so that tests can compare real output with it. Histogram text is split into rows,
 * checked for depth and normalised; two such histograms give level curves or radius scales, which
 * are then applied to a copy of the clip. Separate measuring functions count a clip's samples
 * directly, and the two difference functions turn a mismatch into a message. Nothing is kept
 * between calls, and input that breaks a checked rule throws std::runtime_error.
 */
#include "tests/host_integration/deep_reference.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/reference_levels.h"

namespace deep_reference {
namespace {

// Offsets run from -128 to 127, so only the corner pair (-128, -128) reaches this value. Tables
// indexed by squared radius need one entry more.
constexpr int kGridSquares = 128 * 128 + 128 * 128;  // the largest u * u + v * v of the 8-bit grid

// 1024 values give 10. Some callers drop the result and want only the exception for a bad row
// length.
int BitsOfLevels(std::size_t levels) {
    for (int bits = 8; bits <= 16; ++bits)
        if (levels == std::size_t{1} << bits) return bits;
    throw std::runtime_error("a row of " + std::to_string(levels) +
                             " values is of no depth from 8 to 16 bits");
}

// Divides by the total where Normalise multiplies by a reciprocal, so the two may differ in the
// last bits. With no samples at all, every entry is 0 / 0, not a number.
Levels Fractions(const std::vector<double>& counts) {
    double total = 0.0;
    for (const double count : counts) total += count;
    Levels fractions(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) fractions[k] = counts[k] / total;
    return fractions;
}

// The chroma pair's 8-bit cell: rounded to nearest, the top clamped.
int ToEightBits(int sample, int bits) {
    // The rounding term below would shift by -1 at 8 bits, which is undefined.
    if (bits == 8) return sample;
    // At 10 bits this adds 2 and drops two bits: 513 gives 128, 514 gives 129, and 1023 gives 256,
    // which the clamp brings back to 255.
    return std::min(255, (sample + (1 << (bits - 9))) >> (bits - 8));
}

void RequireYuv(const RawClip& clip, const char* what) {
    if (clip.format.rgb) throw std::runtime_error(std::string(what) + " takes YUV clips");
}

// Curves are indexed by the clip's own sample values, so the source must have the clip's depth.
// The target may have another, since MatchLevels resamples it.
void RequireDepth(const Levels& source, const RawClip& clip, const char* what) {
    if (BitsOfLevels(source.size()) != clip.format.bits)
        throw std::runtime_error(std::string(what) + ": the source histogram is not of the clip's depth");
}

// A chroma map that scales each pair's offsets by `scale_of(radius)`.
template <typename ScaleOf>
RawClip ScaleChroma(RawClip clip, ScaleOf scale_of) {
    const int bits = clip.format.bits, neutral = 1 << (bits - 1);
    // Brings radii of any depth to the 8-bit scale: at 10 bits the unit is 4, so an offset of 40
    // counts as radius 10.
    const double unit = static_cast<double>(1 << (bits - 8));
    for (RawFrame& frame : clip.frames) {
        RawPlane& u_plane = frame.planes[1];
        RawPlane& v_plane = frame.planes[2];
        for (std::size_t i = 0; i < u_plane.samples.size(); ++i) {
            // Both offsets are read before either sample is overwritten, because the radius needs
            // the old pair.
            const int u = u_plane.samples[i] - neutral, v = v_plane.samples[i] - neutral;
            const double radius = std::sqrt(static_cast<double>(u * u + v * v)) / unit;
            // One factor for both offsets keeps the pair's direction, apart from rounding and
            // clamping.
            const double scale = scale_of(radius);
            u_plane.samples[i] = static_cast<std::uint16_t>(ScaleOffset(u, scale, bits) + neutral);
            v_plane.samples[i] = static_cast<std::uint16_t>(ScaleOffset(v, scale, bits) + neutral);
        }
    }
    return clip;
}

}  // namespace

std::vector<Row> ParseHistogramText(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The cast matters because isalpha is undefined for negative char values. A bare "nan" or
        // "inf" also starts with a letter and so opens a new row, while "-nan" is read as a
        // number.
        if (std::isalpha(static_cast<unsigned char>(word[0]))) {
            rows.push_back({word, {}});
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // Refuses a number before the first label, and a word with anything left after its number,
        // such as "12x".
        if (rows.empty() || *end != '\0')
            throw std::runtime_error("histogram text: '" + word + "' is no value");
        rows.back().values.push_back(value);
    }
    return rows;
}

Levels Normalise(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double value : values) sum += value;
    // A row that sums to zero makes this infinite and its zero entries not a number; the matching
    // code below has to cope with such rows.
    const double reciprocal = 1.0 / sum;
    Levels out(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) out[k] = values[k] * reciprocal;
    return out;
}

int DepthOfRow(const std::vector<double>& values) { return BitsOfLevels(values.size()); }

int ChannelPlane(const RawFormat& format, int channel) {
    if (!format.rgb) return channel;
    // Channel order differs from plane order in RGB: ClipDifference lists the planes as green,
    // blue, red.
    const int planes[3] = {kRawBluePlane, kRawGreenPlane, kRawRedPlane};
    return planes[channel];
}

ChannelLevels ChannelHistogram(const RawClip& clip, int every) {
    ChannelLevels result;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<double> counts(static_cast<std::size_t>(clip.format.Top()) + 1, 0.0);
        // `every` must be at least 1, or the loop would not advance.
        for (std::size_t n = 0; n < clip.frames.size(); n += static_cast<std::size_t>(every))
            for (const std::uint16_t sample :
                 clip.frames[n].planes[ChannelPlane(clip.format, channel)].samples)
                counts[sample] += 1.0;
        // Each channel is divided by its own sample count, so subsampled chroma planes also sum to
        // 1.
        result[static_cast<std::size_t>(channel)] = Fractions(counts);
    }
    return result;
}

ChannelLevels ReadChannelHistogram(const std::string& text) {
    const std::vector<Row> rows = ParseHistogramText(text);
    if (rows.size() != 3) throw std::runtime_error("a channel histogram has three rows");
    ChannelLevels result;
    for (std::size_t k = 0; k < 3; ++k) {
        // Called only to throw on a bad length. Rows are taken by position; their labels are not
        // compared.
        BitsOfLevels(rows[k].values.size());
        result[k] = Normalise(rows[k].values);
    }
    return result;
}

// With four levels, source {0.5, 0.5, 0, 0} has midpoints 0.25, 0.75, 1, 1 and an even target has
// 0, 0.25, 0.5, 0.75 below its levels, so the curve is {1, 3, 3, 3}. Empty source bins get an
// entry too.
std::vector<int> MatchLevels(const Levels& source, const Levels& target) {
    const std::size_t n = source.size();
    const Levels cs = reference_levels::Cumulative(source);
    const Levels ct = reference_levels::Cumulative(reference_levels::Resample(target, n));
    std::vector<int> curve(n);
    // With no negative mass both cumulative sums only grow, so each scan
    // starts where the last one stopped.
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double midpoint = (cs[i] + cs[i + 1]) * 0.5;
        while (j < n - 1 && midpoint > ct[j]) ++j;
        curve[i] = static_cast<int>(j);
    }
    return curve;
}

std::array<std::vector<int>, 3> ParseCurveText(const std::string& text) {
    std::array<std::vector<int>, 3> curves;
    std::istringstream words(text);
    std::string word;
    // No label seen yet; an entry that comes before the first label is refused below.
    int curve = -1;
    while (words >> word) {
        if (std::isalpha(static_cast<unsigned char>(word[0]))) {
            if (++curve > 2) throw std::runtime_error("a curve file has three curves");
            continue;
        }
        int entry = 0;
        // The last condition also reads the entry, and runs only once the word has passed the
        // first two checks.
        if (curve < 0 || word.back() != ':' || !(words >> entry))
            throw std::runtime_error("curve text: '" + word + "' is not 'level: entry'");
        // stoi stops at the colon, so "17:" reads as 17. Requiring it to equal the entries so far
        // makes each position in the vector its level.
        if (std::stoi(word) != static_cast<int>(curves[static_cast<std::size_t>(curve)].size()))
            throw std::runtime_error("curve text: level " + word + " out of order");
        curves[static_cast<std::size_t>(curve)].push_back(entry);
    }
    return curves;
}

RawClip ApplyChannelCurves(const RawClip& clip, const std::array<std::vector<int>, 3>& curves,
                           const std::array<bool, 3>& affect) {
    RawClip out = clip;
    for (RawFrame& frame : out.frames) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Skipping here lets callers pass empty curves for channels they leave alone, as
            // PolarHuemimic does.
            if (!affect[channel]) continue;
            for (std::uint16_t& sample :
                 frame.planes[ChannelPlane(clip.format, static_cast<int>(channel))].samples)
                sample = static_cast<std::uint16_t>(curves[channel].at(sample));
        }
    }
    return out;
}

RawClip Huemimic(const RawClip& clip, const std::string& source_text, const std::string& target_text,
                 const std::array<bool, 3>& affect) {
    const ChannelLevels source = ReadChannelHistogram(source_text);
    const ChannelLevels target = ReadChannelHistogram(target_text);
    std::array<std::vector<int>, 3> curves;
    // All three rows are checked and matched even when `affect` leaves a channel out, so a wrong
    // depth throws either way.
    for (std::size_t k = 0; k < 3; ++k) {
        RequireDepth(source[k], clip, "Huemimic");
        curves[k] = MatchLevels(source[k], target[k]);
    }
    return ApplyChannelCurves(clip, curves, affect);
}

PolarHistogram MeasurePolar(const RawClip& clip, int every) {
    RequireYuv(clip, "MeasurePolar");
    std::vector<double> luma(static_cast<std::size_t>(clip.format.Top()) + 1, 0.0);
    std::vector<double> chroma(256 * 256, 0.0);
    for (std::size_t n = 0; n < clip.frames.size(); n += static_cast<std::size_t>(every)) {
        const RawFrame& frame = clip.frames[n];
        for (const std::uint16_t sample : frame.planes[0].samples) luma[sample] += 1.0;
        for (std::size_t i = 0; i < frame.planes[1].samples.size(); ++i) {
            // Only chroma is reduced to 8 bits, which keeps the table at 65536 cells for every
            // depth; luma above keeps its full depth.
            const int u = ToEightBits(frame.planes[1].samples[i], clip.format.bits);
            const int v = ToEightBits(frame.planes[2].samples[i], clip.format.bits);
            chroma[static_cast<std::size_t>(u * 256 + v)] += 1.0;
        }
    }
    return {Fractions(luma), Fractions(chroma)};
}

PolarHistogram ReadPolarHistogram(const std::string& text) {
    const std::vector<Row> rows = ParseHistogramText(text);
    // The UV table has the same size at every depth, so the Y row alone tells the depth of the
    // file.
    if (rows.size() != 2 || rows[0].label != "Y" || rows[1].label != "UV" || rows[1].values.size() != 65536)
        throw std::runtime_error("a polar histogram is a Y row and a UV table of 65536 values");
    BitsOfLevels(rows[0].values.size());
    return {Normalise(rows[0].values), Normalise(rows[1].values)};
}

// Compares how much chroma mass lies within each radius. If all source mass sits at radius 10 and
// all target mass at 20, the target's only cumulative value is 0, held by radius 20; source radius
// 10 then maps to 20 and gets scale 2.
RadiusScales MatchRadiusScales(const std::vector<double>& source_chroma,
                               const std::vector<double>& target_chroma) {
    // Masses by squared radius: the order of squares is the order of radii.
    std::vector<bool> occurs(kGridSquares + 1, false);
    std::vector<double> source_mass(kGridSquares + 1, 0.0), target_mass(kGridSquares + 1, 0.0);
    for (int u = -128; u < 128; ++u) {
        for (int v = -128; v < 128; ++v) {
            const int square = u * u + v * v;
            // Undoes the centring to find the measured cell: the neutral pair is 128 * 256 + 128.
            const std::size_t cell = static_cast<std::size_t>((u + 128) * 256 + v + 128);
            occurs[static_cast<std::size_t>(square)] = true;
            // Several cells share one radius and are summed: (3, 4) and (5, 0) both have square
            // 25.
            source_mass[static_cast<std::size_t>(square)] += source_chroma[cell];
            target_mass[static_cast<std::size_t>(square)] += target_chroma[cell];
        }
    }
    // Ascending, without numbers that are no sum of two squares: 0, 1, 2, 4, 5, 8 and so on.
    std::vector<int> squares;
    for (int square = 0; square <= kGridSquares; ++square)
        if (occurs[static_cast<std::size_t>(square)]) squares.push_back(square);

    // Mass strictly below each grid radius.
    const auto below = [&](const std::vector<double>& mass, double* total) {
        std::vector<double> cumulative;
        double running = 0.0;
        for (const int square : squares) {
            // Stored before the addition, so a radius's own mass is not in its entry.
            cumulative.push_back(running);
            running += mass[static_cast<std::size_t>(square)];
        }
        *total = running;
        return cumulative;
    };
    double source_total = 0.0, target_total = 0.0;
    const std::vector<double> source_below = below(source_mass, &source_total);
    const std::vector<double> target_below = below(target_mass, &target_total);

    // Each cumulative target value to the largest radius that has it, over
    // the radii up to the target's outermost occupied one.
    std::size_t outermost = squares.size();
    // Radii past the outermost occupied one would all hold the full total and draw colours out
    // beyond any the target has. Without positive target mass the map below stays empty.
    for (std::size_t k = squares.size(); k-- > 0;) {
        if (target_mass[static_cast<std::size_t>(squares[k])] > 0.0) {
            outermost = k;
            break;
        }
    }
    std::map<double, double> radius_of_value;
    if (outermost < squares.size()) {
        // Later assignments overwrite earlier ones, which leaves the largest radius for each
        // value. Keys that are not numbers would break the map's ordering.
        for (std::size_t k = 0; k <= outermost; ++k)
            if (!std::isnan(target_below[k]))
                radius_of_value[target_below[k]] = std::sqrt(static_cast<double>(squares[k]));
    }

    RadiusScales scales;
    // Starts past radius 0, which has no ratio.
    for (std::size_t k = 1; k < squares.size(); ++k) {
        const double radius = std::sqrt(static_cast<double>(squares[k]));
        // The source's mass up to and including this radius (its whole mass
        // past the last one), and the first target radius past that place
        // (the last one's when there is none).
        const double place = k + 1 < squares.size() ? source_below[k + 1] : source_total;
        double target_radius = std::numeric_limits<double>::quiet_NaN();
        // An empty map has no last entry to fall back on; the scale then stays not a number and
        // ScaleOffset turns it into neutral chroma.
        if (!radius_of_value.empty()) {
            const auto found = radius_of_value.upper_bound(place);
            target_radius = found == radius_of_value.end() ? std::prev(found)->second : found->second;
        }
        scales.radii.push_back(radius);
        scales.scales.push_back(target_radius / radius);
    }
    return scales;
}

double ScaleAt(const RadiusScales& scales, double radius) {
    const auto& radii = scales.radii;
    // These two returns leave only radii strictly inside the table, so the search below finds an
    // entry that has a neighbour under it. The table must not be empty.
    if (radius <= radii.front()) return scales.scales.front();
    if (radius >= radii.back()) return scales.scales.back();
    const std::size_t above =
        static_cast<std::size_t>(std::lower_bound(radii.begin(), radii.end(), radius) - radii.begin());
    // At 8 bits every radius above 0 is itself a grid radius, so its scale comes back exactly,
    // without interpolation.
    if (radii[above] == radius) return scales.scales[above];
    const std::size_t under = above - 1;
    // Between radii 1.414 (scale 5) and 2 (scale 9), radius 1.75 gives t of about 0.573 and a
    // scale of about 7.29.
    const double t = (radius - radii[under]) / (radii[above] - radii[under]);
    return scales.scales[under] + t * (scales.scales[above] - scales.scales[under]);
}

int ScaleOffset(int offset, double scale, int bits) {
    const double scaled = offset * scale;
    const int lowest = -(1 << (bits - 1)), highest = (1 << (bits - 1)) - 1;
    // Neutral pairs under SaturationGamma end here, as their radius of 0 makes the product not a
    // number; 0 keeps them neutral.
    if (std::isnan(scaled)) return 0;
    // Limits are applied before the conversion to int, which is undefined for infinite or
    // oversized values. At 10 bits they are -512 and 511, so 300 scaled by 2 gives 511.
    if (scaled <= lowest) return lowest;
    if (scaled >= highest) return highest;
    return static_cast<int>(std::round(scaled));
}

RawClip PolarHuemimic(const RawClip& clip, const std::string& source_text, const std::string& target_text,
                      bool affect_luma, bool affect_chroma) {
    RequireYuv(clip, "PolarHuemimic");
    const PolarHistogram source = ReadPolarHistogram(source_text);
    const PolarHistogram target = ReadPolarHistogram(target_text);
    RequireDepth(source.luma, clip, "PolarHuemimic");
    RawClip out = clip;
    // Chroma and luma change separate planes, so the order of these two steps does not affect the
    // result.
    if (affect_chroma) {
        const RadiusScales scales = MatchRadiusScales(source.chroma, target.chroma);
        out = ScaleChroma(out, [&](double radius) { return ScaleAt(scales, radius); });
    }
    if (affect_luma) {
        const std::vector<int> luma = MatchLevels(source.luma, target.luma);
        out = ApplyChannelCurves(out, {luma, {}, {}}, {true, false, false});
    }
    return out;
}

RawClip SaturationGamma(const RawClip& clip, double gamma, double fixed) {
    RequireYuv(clip, "SaturationGamma");
    return ScaleChroma(clip, [&](double radius) {
        // A radius equal to `fixed` keeps its scale of 1. With gamma 0.5 and fixed 127, radius
        // 31.75 gives s = 0.25 and a scale of 0.5 / 0.25 = 2.
        const double s = radius / fixed;
        return std::pow(s, gamma) / s;
    });
}

std::string ClipDifference(const RawClip& actual, const RawClip& expected,
                           const std::array<int, 3>& tolerance) {
    if (actual.frames.size() != expected.frames.size())
        return std::to_string(actual.frames.size()) + " frames, expected " +
               std::to_string(expected.frames.size());
    const char* const yuv_names[3] = {"Y", "U", "V"};
    const char* const rgb_names[3] = {"green", "blue", "red"};
    for (std::size_t n = 0; n < actual.frames.size(); ++n) {
        for (std::size_t p = 0; p < 3; ++p) {
            // Only frame counts are compared above; the loops take their bounds from `expected`,
            // so both clips must share one layout. Tolerances go by plane, not by histogram
            // channel.
            const RawPlane& a = actual.frames[n].planes[p];
            const RawPlane& e = expected.frames[n].planes[p];
            for (int y = 0; y < e.height; ++y) {
                for (int x = 0; x < e.width; ++x) {
                    const int got = a.At(x, y), want = e.At(x, y);
                    if (std::abs(got - want) <= tolerance[p]) continue;
                    std::ostringstream where;
                    where << "frame " << n << ", plane " << (expected.format.rgb ? rgb_names : yuv_names)[p]
                          << ", x " << x << ", y " << y << ": " << got << ", expected " << want;
                    if (p > 0 && !expected.format.rgb) {
                        where << " (pair in " << actual.frames[n].planes[1].At(x, y) << ", "
                              << actual.frames[n].planes[2].At(x, y) << ")";
                    }
                    return where.str();
                }
            }
        }
    }
    return "";
}

std::string RowDifference(const std::vector<double>& written, const Levels& expected) {
    if (written.size() != expected.size())
        return std::to_string(written.size()) + " values, expected " + std::to_string(expected.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        // An expected 0.25 accepts about 0.2499975 to 0.2500025. A written value that is not a
        // number fails either comparison and is reported.
        const bool same =
            expected[k] == 0.0 ? written[k] == 0.0 : std::abs(written[k] - expected[k]) <= 1e-5 * expected[k];
        if (!same) {
            std::ostringstream where;
            where.precision(10);
            where << "value " << k << ": " << written[k] << ", expected " << expected[k];
            return where.str();
        }
    }
    return "";
}

}  // namespace deep_reference
