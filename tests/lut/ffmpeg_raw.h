// Running ffmpeg on raw planar frames, for the tests that compare with its
// filters; they skip, saying so, where ffmpeg is not installed.
#pragma once

#include <string>

#include "tests/support/test_support.h"

inline bool FfmpegAvailable() { return RunCommand("command -v ffmpeg >/dev/null 2>&1") == 0; }

inline constexpr const char* kNoFfmpeg =
    "ffmpeg is not installed (apt-get install ffmpeg): no comparison with it";

// `bytes`, frames of `format` (an ffmpeg -pix_fmt) and `width`x`height`,
// through `filter` (an ffmpeg -vf); the raw output, or empty with the
// failure in `error`.
inline std::string ThroughFfmpegFilter(const ScratchDirectory& scratch, const std::string& bytes,
                                       const std::string& format, int width, int height,
                                       const std::string& filter, std::string& error) {
    WriteFile(scratch.Path("ffmpeg-in.raw"), bytes);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const int status =
        RunCommand("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt " + format + " -s " + size + " -i " +
                       Quote(scratch.Path("ffmpeg-in.raw")) + " -vf " + ShellQuote(filter) +
                       " -f rawvideo -pix_fmt " + format + " " + Quote(scratch.Path("ffmpeg-out.raw")),
                   &error);
    if (status != 0) return {};
    return ReadFile(scratch.Path("ffmpeg-out.raw"));
}
