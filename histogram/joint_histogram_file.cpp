/*
 * Turns a joint histogram into text and back, refusing malformed input with the number of the
 * offending line. Reading goes from bounded lines to blank-separated words to range-checked whole
 * numbers; the header comes first because its bin count limits the indices and the number of bin
 * lines that follow. Bins are gathered in file order together with their line numbers, then sorted
 * by code, which brings duplicates next to each other. The text reader wraps its input in a stream
 * and takes the same path.
 */
#include "histogram/joint_histogram_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "histogram/histogram_text_cursor.h"

namespace {

// A bin line is at most three indices and a 20-digit count; anything much
// longer is not a line of this file.
constexpr std::size_t kMaxLineBytes = 96;

// Reads one line into `line` (without its LF or CR LF); false at the end of
// the input. A line past kMaxLineBytes is refused.
bool ReadLine(std::istream& in, int number, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || !in.good()) return false;
    bool any = false;
    // Bytes come straight from the stream buffer, which leaves the stream's state alone, so the
    // end of input has to be recorded here; the next call then stops at the good() test.
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        if (c == '\n') break;
        // Tested before the byte is stored, so 96 bytes pass and the 97th is refused; a CR before
        // the LF counts towards the 96.
        if (line.size() == kMaxLineBytes)
            FailAtLine(number, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line still consumed its LF and gives true, so only the real end of input gives
    // false. A last line without LF is returned as well.
    return any;
}

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view line) {
    // The views point into the caller's line and go stale once that string is changed.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A whole number of plain digits, no sign, in [low, high].
std::uint64_t ReadWhole(std::string_view word, int line, const char* what, std::uint64_t low,
                        std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Overflow is tested first so that a number too long for 64 bits is reported as out of range,
    // not as malformed text.
    if (error == std::errc::result_out_of_range) {
        FailAtLine(line, std::string("the ") + what + " " + std::string(word) + " is out of range");
    }
    // Stopping short of the word's end is refused too: "12x" parses as 12 but leaves the x.
    if (error != std::errc() || end != word.data() + word.size()) {
        FailAtLine(line, std::string("expected the ") + what + " as a whole number, found \"" +
                             std::string(word) + "\"");
    }
    if (value < low || value > high) {
        FailAtLine(line, std::string("the ") + what + " " + std::string(word) + " is not " +
                             std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

JointHistogram ReadHeader(const std::string& line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 5 || words[0] != "JOINT" || words[1] != "bins" || words[3] != "depth") {
        FailAtLine(1, "expected the header \"JOINT bins <bins> depth <bits>\"");
    }
    JointHistogram histogram;
    const std::uint64_t bins = ReadWhole(words[2], 1, "number of bins", 2, 256);
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32. Zero
    // would pass as well, but the lower limit of 2 has already excluded it.
    if ((bins & (bins - 1)) != 0)
        FailAtLine(1, "the number of bins " + std::to_string(bins) + " is not a power of two");
    histogram.bins = static_cast<int>(bins);
    histogram.bits = static_cast<int>(ReadWhole(words[4], 1, "depth", 8, 16));
    return histogram;
}

}  // namespace

// Bins are written in the order they are held, without sorting or checking. A histogram with no
// occupied bin gives a header alone, which the reader refuses.
void WriteJointHistogramFile(std::ostream& out, const JointHistogram& histogram) {
    std::string text =
        "JOINT bins " + std::to_string(histogram.bins) + " depth " + std::to_string(histogram.bits) + "\n";
    for (const JointBin& bin : histogram.occupied) {
        text += std::to_string(bin.red);
        text += ' ';
        text += std::to_string(bin.green);
        text += ' ';
        text += std::to_string(bin.blue);
        text += ' ';
        text += std::to_string(bin.count);
        text += '\n';
    }
    out << text;
}

JointHistogram ReadJointHistogramFile(std::istream& in) {
    std::string line;
    if (!ReadLine(in, 1, line)) FailAtLine(1, "the file is empty");
    JointHistogram histogram = ReadHeader(line);
    const std::uint64_t bins = static_cast<std::uint64_t>(histogram.bins);
    // At most 256 * 256 * 256 = 16,777,216, so neither the product nor the int indices can
    // overflow.
    const std::uint64_t max_bin_lines = bins * bins * bins;
    std::vector<int> lines;  // the line of each bin, for duplicates
    std::uint64_t total = 0;
    int number = 1;
    while (ReadLine(in, number + 1, line)) {
        ++number;
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;  // blank lines, such as one at the end
        // Duplicates are found only after the last line, so this limit is what bounds the memory
        // held until then.
        if (histogram.occupied.size() == max_bin_lines) {
            FailAtLine(number,
                       "more bin lines than the " + std::to_string(max_bin_lines) + " bins of the file");
        }
        if (words.size() != 4) {
            FailAtLine(number, "expected red, green, blue and a count, found " +
                                   std::to_string(words.size()) + " values");
        }
        JointBin bin;
        bin.red = static_cast<int>(ReadWhole(words[0], number, "red bin", 0, bins - 1));
        bin.green = static_cast<int>(ReadWhole(words[1], number, "green bin", 0, bins - 1));
        bin.blue = static_cast<int>(ReadWhole(words[2], number, "blue bin", 0, bins - 1));
        bin.count = ReadWhole(words[3], number, "count", 1, std::numeric_limits<std::uint64_t>::max());
        // Compared with the room left, because the sum itself would wrap around unnoticed.
        if (bin.count > std::numeric_limits<std::uint64_t>::max() - total) {
            FailAtLine(number, "the counts sum beyond 2^64");
        }
        total += bin.count;
        histogram.occupied.push_back(bin);
        lines.push_back(number);
    }
    if (histogram.occupied.empty()) FailAtLine(number, "the file holds no occupied bin");

    // Files are written in order; any order reads, but a bin only once.
    std::vector<std::size_t> order(histogram.occupied.size());
    // Positions are sorted rather than bins, so that one index keeps serving both the bins and
    // their line numbers.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const int bins_int = histogram.bins;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::int64_t ca = JointBinCode(histogram.occupied[a], bins_int);
        const std::int64_t cb = JointBinCode(histogram.occupied[b], bins_int);
        return ca != cb ? ca < cb : lines[a] < lines[b];
    });
    std::vector<JointBin> sorted;
    sorted.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const JointBin& bin = histogram.occupied[order[k]];
        if (!sorted.empty() && JointBinCode(sorted.back(), bins_int) == JointBinCode(bin, bins_int)) {
            FailAtLine(lines[order[k]], "the bin " + std::to_string(bin.red) + " " +
                                            std::to_string(bin.green) + " " + std::to_string(bin.blue) +
                                            " is also on line " + std::to_string(lines[order[k - 1]]));
        }
        sorted.push_back(bin);
    }
    histogram.occupied = std::move(sorted);
    return histogram;
}

JointHistogram ReadJointHistogramText(std::string_view text) {
    // Braces are needed here: with parentheses the line would declare a function.
    std::istringstream in{std::string(text)};
    return ReadJointHistogramFile(in);
}

// Only the bins per axis are compared; the two depths may differ.
void CheckSameJointBins(const JointHistogram& source, const JointHistogram& target) {
    if (source.bins != target.bins) {
        throw HistogramInputError("the source has " + std::to_string(source.bins) +
                                  " bins per axis and the target " + std::to_string(target.bins) +
                                  "; a match needs the same bins");
    }
}
