/*
 * Turns two histogram files into an SVG picture or a distance report, for script calls and for the
 * command line alike. The script callbacks only unpack their string arguments and call the same
 * public functions that the command line uses. Both of those follow one path: open the files, read
 * and parse each into a HistogramFile, refuse a mixed pair, then branch on the kind the two share.
 * Errors are raised through the environment, and each raising call is given the name of the script
 * function.
 */
#include "host/analysis_functions.h"

#include <cctype>
#include <cstddef>
#include <locale>
#include <sstream>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/histogram_text.h"
#include "histogram/polar_histogram_file.h"
#include "host/histogram_distance.h"
#include "host/match_picture.h"
#include "host/script_environment.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

namespace {

constexpr const char* kMatchPicture = "MatchPicture";
constexpr const char* kHistogramDistance = "HistogramDistance";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One parsed file. Only the member that fits `kind` is filled, `polar` for a polar file and
// `channels` for the other two kinds; the other keeps its default, so test `kind` before reading
// either.
struct HistogramFile {
    HistogramFileKind kind = HistogramFileKind::kYUVChannel;
    ChannelHistogram channels{};
    PolarHistogram polar;
};

std::string KindText(HistogramFileKind kind) {
    switch (kind) {
        case HistogramFileKind::kYUVChannel:
            return "a channel histogram file of Y, U, V";
        case HistogramFileKind::kRGBChannel:
            return "a channel histogram file of R, G, B";
        case HistogramFileKind::kPolar:
            return "a polar histogram file";
    }
    // Every enumerator has returned above; this serves only a value outside the enumeration.
    return "";
}

// Takes in the whole text first, because telling the kinds apart means looking past the first row;
// the parser then starts again from the beginning on a stream of its own.
HistogramFile ReadHistogramFile(InputFile& file, const char* function, IScriptEnvironment* env) {
    if (!file.IsOpen()) RaiseReadError(env, function, "histogram file", file.Path(), file.Failure());
    std::string text;
    try {
        text = ReadHistogramText(file.Stream());
    } catch (const HistogramInputError& error) {
        RaiseReadError(env, function, "histogram file", file.Path(), error.Description());
    }
    HistogramFile histogram;
    histogram.kind = DetectHistogramFileKind(text);
    std::istringstream in(text);
    // A new stream takes the global locale, and one with a decimal comma would stop reading "0.5"
    // at the point.
    in.imbue(std::locale::classic());
    std::string failure;
    try {
        switch (histogram.kind) {
            case HistogramFileKind::kYUVChannel:
                ReadYUVHistogram(in, histogram.channels);
                break;
            case HistogramFileKind::kRGBChannel:
                ReadRGBHistogram(in, histogram.channels);
                break;
            case HistogramFileKind::kPolar:
                ReadPolarHistogramFile(in, histogram.polar);
                break;
        }
        return histogram;
    } catch (const HistogramInputError& error) {
        failure = error.Description();
    }
    // No return follows, so this function depends on RaiseReadError not coming back.
    RaiseReadError(env, function, "histogram file", file.Path(), failure);
}

// Both files read, then refused unless they are of one kind.
void RequireOneKind(const HistogramFile& a, const HistogramFile& b, const InputFile& a_file,
                    const InputFile& b_file, const char* function, IScriptEnvironment* env) {
    // YUV and RGB channel files count as different kinds too. Callers look only at the first
    // file's kind afterwards, so this check is what keeps them from reading an unfilled member of
    // the second.
    if (a.kind == b.kind) return;
    const std::string message = std::string(function) + ": cannot compare '" + a_file.Path() + "', " +
                                KindText(a.kind) + ", with '" + b_file.Path() + "', " + KindText(b.kind) +
                                "; both files must be of one kind";
    env->ThrowError(message.c_str());
}

// A polar kind would come out as kYUV here; callers handle polar files before they ask for labels.
ChannelLabels LabelsOf(HistogramFileKind kind) {
    return kind == HistogramFileKind::kRGBChannel ? ChannelLabels::kRGB : ChannelLabels::kYUV;
}

AVSValue CallMatchPicture(AVSValue args, void*, IScriptEnvironment* env) {
    WriteMatchPicture(args[0].AsString(""), args[1].AsString(""), args[2].AsString(""), env);
    return AVSValue(0);
}

AVSValue CallHistogramDistance(AVSValue args, void*, IScriptEnvironment* env) {
    return AVSValue(HistogramDistanceText(args[0].AsString(""), args[1].AsString(""), env));
}

}  // namespace

// Counts words without parsing them. After the luma label and 256 values, "U V" means polar, while
// "U 12" means a YUV channel file.
HistogramFileKind DetectHistogramFileKind(std::string_view text) {
    std::size_t at = 0;
    const auto skip_space = [&] {
        while (at < text.size() && IsSpace(text[at])) ++at;
    };
    skip_space();
    if (at < text.size() && text[at] == 'R') return HistogramFileKind::kRGBChannel;
    // On empty text this moves `at` to 1, past the size of 0; the tests below compare with < and
    // >=, so nothing is read out of range.
    ++at;  // the luma label; a value may follow it at once
    // A row one value short loses its place: with 255 values the label U is skipped as the 256th,
    // the next label is V, and the answer is kYUVChannel.
    for (int value = 0; value < 256; ++value) {
        skip_space();
        while (at < text.size() && !IsSpace(text[at])) ++at;
    }
    skip_space();
    if (at >= text.size() || text[at] != 'U') return HistogramFileKind::kYUVChannel;
    ++at;
    skip_space();
    return at < text.size() && text[at] == 'V' ? HistogramFileKind::kPolar : HistogramFileKind::kYUVChannel;
}

void WriteMatchPicture(const std::string& source_path, const std::string& target_path,
                       const std::string& picture_path, IScriptEnvironment* env) {
    InputFile source_file(source_path);
    InputFile target_file(target_path);
    OutputFile picture(picture_path, kMatchPicture, env);
    const HistogramFile source = ReadHistogramFile(source_file, kMatchPicture, env);
    const HistogramFile target = ReadHistogramFile(target_file, kMatchPicture, env);
    RequireOneKind(source, target, source_file, target_file, kMatchPicture, env);
    const PictureNames names{source_path, target_path};
    if (source.kind == HistogramFileKind::kPolar) {
        picture.Stream() << PolarMatchPicture(source.polar, target.polar, names);
    } else {
        picture.Stream() << ChannelMatchPicture(source.channels, target.channels, LabelsOf(source.kind),
                                                names);
    }
    // Comes last, so an error raised while reading, comparing or drawing leaves the function
    // without a commit.
    picture.Commit();
}

std::string HistogramDistanceText(const std::string& a_path, const std::string& b_path,
                                  IScriptEnvironment* env) {
    InputFile a_file(a_path);
    InputFile b_file(b_path);
    const HistogramFile a = ReadHistogramFile(a_file, kHistogramDistance, env);
    const HistogramFile b = ReadHistogramFile(b_file, kHistogramDistance, env);
    RequireOneKind(a, b, a_file, b_file, kHistogramDistance, env);
    if (a.kind == HistogramFileKind::kPolar) return DistanceReport(PolarHistogramDistance(a.polar, b.polar));
    return DistanceReport(ChannelHistogramDistance(a.channels, b.channels, LabelsOf(a.kind)));
}

// Each "s" stands for one required string, which is why the callbacks can index args without
// checking the count; change a signature and its callback together.
void RegisterAnalysisFunctions(ScriptEnvironment& env) {
    env.AddFunction(kMatchPicture, "sss", CallMatchPicture, nullptr);
    env.AddFunction(kHistogramDistance, "ss", CallHistogramDistance, nullptr);
}
