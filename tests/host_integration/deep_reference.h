// A plain statement, for the tests, of what the plug-in's functions do to
// clips of 8 to 16 bits: histograms, channel curves, polar matching and the
// saturation gamma. It shares no code with the plug-in (it reads the files
// the plug-in writes with a parser of its own), so that a test comparing the
// two finds faults in either.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/support/raw_clip.h"

namespace deep_reference {

using Levels = std::vector<double>;           // 2^bits values, one per level
using ChannelLevels = std::array<Levels, 3>;  // in the channel order of the histogram files

// A histogram file's labelled rows, as written (not normalised).
struct Row {
    std::string label;
    std::vector<double> values;
};
// Whitespace-separated words: a word that starts with a letter is a label,
// the numbers up to the next label are its row. Throws std::runtime_error
// on a word that is neither.
std::vector<Row> ParseHistogramText(const std::string& text);

// Each value times the reciprocal of the row's sum, summed in index order:
// what the readers make of a row.
Levels Normalise(const std::vector<double>& values);

// The depth of a row of 2^bits values; throws when its length is no power of
// two from 2^8 to 2^16.
int DepthOfRow(const std::vector<double>& values);

// File plane holding channel k: Y, U, V in turn; for RGB, blue, green, red.
int ChannelPlane(const RawFormat& format, int channel);

// Fractions of each plane's samples, over frames 0, every, 2 * every, ...
ChannelLevels ChannelHistogram(const RawClip& clip, int every = 1);

// The channel file's three rows, normalised as read.
ChannelLevels ReadChannelHistogram(const std::string& text);

// The matching curve: the target brought to the source's number of bins
// (groups of bins summed, or each bin spread evenly over those it covers),
// then entry i is the first level j < n - 1 whose cumulative target mass
// below j is not below the midpoint of source bin i, or n - 1.
std::vector<int> MatchLevels(const Levels& source, const Levels& target);

// The channel file of a curve set (labels, then "level: entry" lines).
std::array<std::vector<int>, 3> ParseCurveText(const std::string& text);

// Every sample of channel k through curves[k], where affect[k] holds.
RawClip ApplyChannelCurves(const RawClip& clip, const std::array<std::vector<int>, 3>& curves,
                           const std::array<bool, 3>& affect = {true, true, true});

// Huemimic from the two files' text: the curves of the rows as read, applied.
RawClip Huemimic(const RawClip& clip, const std::string& source_text, const std::string& target_text,
                 const std::array<bool, 3>& affect = {true, true, true});

// Luma levels of the clip's depth; chroma counted on the 8-bit grid,
// cells [u * 256 + v] of pairs each rounded to 8 bits.
struct PolarHistogram {
    Levels luma;
    std::vector<double> chroma;
};
PolarHistogram MeasurePolar(const RawClip& clip, int every = 1);
PolarHistogram ReadPolarHistogram(const std::string& text);

// The new radius over the old for each grid radius above 0 (ascending).
struct RadiusScales {
    std::vector<double> radii;
    std::vector<double> scales;
};
RadiusScales MatchRadiusScales(const std::vector<double>& source_chroma,
                               const std::vector<double>& target_chroma);

// The scale of a radius in 8-bit units: a grid radius's own, linear between
// neighbouring grid radii, the first one's below it and the last one's past it.
double ScaleAt(const RadiusScales& scales, double radius);

// An offset from the neutral point scaled: nearest, halves away from zero,
// within the offsets of `bits`; not a number gives 0.
int ScaleOffset(int offset, double scale, int bits);

RawClip PolarHuemimic(const RawClip& clip, const std::string& source_text, const std::string& target_text,
                      bool affect_luma = true, bool affect_chroma = true);

// Offsets scaled by pow(s, gamma) / s, s the radius in 8-bit units over
// `fixed`, in double precision; luma is kept.
RawClip SaturationGamma(const RawClip& clip, double gamma, double fixed = 127.0);

// Empty when every sample of `actual` is within tolerance[plane] of
// `expected`'s, else where and how the first one is not.
std::string ClipDifference(const RawClip& actual, const RawClip& expected,
                           const std::array<int, 3>& tolerance);

// Empty when every written value is the expected fraction (zero exactly,
// others within 1e-5 relative, what six significant digits carry), else the
// first index that is not, with both values.
std::string RowDifference(const std::vector<double>& written, const Levels& expected);

}  // namespace deep_reference
