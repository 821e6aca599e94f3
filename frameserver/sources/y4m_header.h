// The YUV4MPEG2 stream header and FRAME headers, parsed from bytes in memory.
// Pure functions with no I/O: they never throw and never read past the view,
// so they are safe on anything (the fuzz target calls them directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame_limits.h"

// Longest stream or FRAME header accepted, newline included.
inline constexpr std::size_t kY4MMaxHeaderLength = 4096;

enum class Y4MScan {
    kComplete,    // a whole header was found and is valid
    kIncomplete,  // valid so far, but its newline is not in the bytes yet
    kInvalid,     // not a header that can be read; see the problem
};

struct Y4MStreamHeader {
    int width = 0;
    int height = 0;
    // F0:0 (unknown) and an absent F give 25:1.
    unsigned fps_numerator = 25;
    unsigned fps_denominator = 1;
    // 0:0 when unknown or absent.
    unsigned aspect_numerator = 0;
    unsigned aspect_denominator = 0;
    // 'p', 't', 'b', 'm' or '?' ('?' when absent).
    char interlacing = '?';
    // The C tag's value, empty when absent (which means 4:2:0).
    std::string colorspace;
    // The value of an XCOLORRANGE extension ("FULL", "LIMITED"), empty when absent.
    std::string color_range;
    // Bytes of the header, its newline included.
    std::size_t length = 0;

    // Bytes of one frame's samples in its layout (4:2:0 for a layout not
    // taken), chroma rounded up.
    std::size_t FrameBytes() const;
};

struct Y4MStreamHeaderResult {
    Y4MScan scan = Y4MScan::kIncomplete;
    Y4MStreamHeader header;
    // Set when invalid; worded to follow the file's name, e.g.
    // "has no width (W) in its stream header".
    std::string problem;
};

// Parses the header at the start of `bytes`. A stream whose first bytes
// cannot begin a header is invalid at once, without waiting for more.
Y4MStreamHeaderResult ParseY4MStreamHeader(std::string_view bytes);

// Empty when the host can read the stream's samples (a layout of
// frameserver/environment/y4m_layouts.h, of a size its subsampling divides); otherwise
// what is wrong and how to convert it, worded as above.
std::string Y4MFormatProblem(const Y4MStreamHeader& header);

struct Y4MFrameHeaderResult {
    Y4MScan scan = Y4MScan::kIncomplete;
    std::size_t length = 0;   // bytes of the header, its newline included
    std::string interlacing;  // the I parameter's value (e.g. "tpi"), empty when absent
    std::string problem;      // e.g. "it does not start with \"FRAME\""
};

// Parses a FRAME header (with or without parameters) at the start of `bytes`.
Y4MFrameHeaderResult ParseY4MFrameHeader(std::string_view bytes);
