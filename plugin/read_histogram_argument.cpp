/*
 * Reads a named histogram file into its parsed form, or raises with the function, path and reason.
 * ReadText loads the whole text, ReadArgument parses it as the wanted or detected kind, and the
 * public functions take the histogram they need out of the result. Joint files go a separate way,
 * straight from the stream. RaiseReadError must not return, as the code after it relies on that.
 */
#include "plugin/read_histogram_argument.h"

#include <optional>
#include <span>
#include <string>

#include "histogram/histogram_file_text.h"
#include "histogram/histogram_input_error.h"
#include "histogram/joint_histogram_file.h"

namespace {

constexpr const char* kWhat = "histogram file";

std::string ReadText(InputFile& file, const char* function, CreatorHost* env) {
    if (!file.IsOpen()) RaiseReadError(env, function, kWhat, file.Path(), file.Failure());
    try {
        return ReadHistogramFileText(file.Stream());
    } catch (const HistogramInputError& error) {
        RaiseReadError(env, function, kWhat, file.Path(), error.Description());
    }
}

// Why a file that the reader of `wanted` refused is not one at all, when it
// reads as a file of the other kind; the reader's own description would
// point at a line of a file that is fine.
std::optional<std::string> OtherKind(const std::string& text, HistogramFileKind wanted,
                                     const char* function) {
    const bool polar_wanted = wanted == HistogramFileKind::kPolar;
    const HistogramFileKind polar[] = {HistogramFileKind::kPolar};
    const HistogramFileKind channel[] = {HistogramFileKind::kYUVChannel, HistogramFileKind::kRGBChannel};
    // A polar reader tries YUV and then RGB labels; a channel reader tries only polar. So a YUV
    // file given where RGB labels are wanted finds no match here and keeps the reader's own
    // reason.
    for (const HistogramFileKind kind : polar_wanted ? std::span<const HistogramFileKind>(channel)
                                                     : std::span<const HistogramFileKind>(polar)) {
        try {
            ReadHistogramFileAs(text, kind);
        } catch (const HistogramInputError&) {
            // Not this kind either, which is an expected outcome and not an error to report.
            continue;
        }
        return std::string("it is ") + HistogramFileKindName(kind) + "; " + function +
               (polar_wanted ? " takes polar histogram files (Huemimic takes channel ones)"
                             : " takes channel histogram files (PolarHuemimic takes polar ones)");
    }
    return std::nullopt;
}

// The text is held in memory because a refused file is parsed again as the other kind, which a
// stream already read to its end would not allow. Detection runs inside the try, so its input
// errors are reported like parse errors.
HistogramFile ReadArgument(InputFile& file, std::optional<HistogramFileKind> wanted, const char* function,
                           CreatorHost* env) {
    const std::string text = ReadText(file, function, env);
    std::string reason;
    try {
        return ReadHistogramFileAs(text, wanted ? *wanted : DetectHistogramFileKind(text));
    } catch (const HistogramInputError& error) {
        reason = error.Description();
    }
    // Without a wanted kind there is no other kind to name, so the reader's reason stands; it also
    // stands when OtherKind finds nothing.
    if (wanted) reason = OtherKind(text, *wanted, function).value_or(reason);
    RaiseReadError(env, function, kWhat, file.Path(), reason);
}

}  // namespace

DeepChannelHistogram ReadChannelHistogramArgument(InputFile& file, HistogramFileKind labels,
                                                  const char* function, CreatorHost* env) {
    HistogramFile read = ReadArgument(file, labels, function, env);
    // std::get throws if the variant holds the other type, so this relies on both channel kinds
    // being read into DeepChannelHistogram.
    return std::get<DeepChannelHistogram>(std::move(read.histogram));
}

DeepPolarHistogram ReadPolarHistogramArgument(InputFile& file, const char* function, CreatorHost* env) {
    HistogramFile read = ReadArgument(file, HistogramFileKind::kPolar, function, env);
    return std::get<DeepPolarHistogram>(std::move(read.histogram));
}

HistogramFile ReadHistogramArgumentOfAnyKind(InputFile& file, const char* function, CreatorHost* env) {
    return ReadArgument(file, std::nullopt, function, env);
}

JointHistogram ReadJointHistogramArgument(InputFile& file, const char* function, CreatorHost* env) {
    constexpr const char* kJointWhat = "joint histogram file";
    if (!file.IsOpen()) RaiseReadError(env, function, kJointWhat, file.Path(), file.Failure());
    try {
        return ReadJointHistogramFile(file.Stream());
    } catch (const HistogramInputError& error) {
        RaiseReadError(env, function, kJointWhat, file.Path(), error.Description());
    }
}
