/*
 * Turns look-up table text into a Cube and back, and builds identity tables. ReadCube loads a
 * bounded stream and hands its text to ParseCube, which passes over it once, treating each line as
 * skippable, a row of values or a keyword. The first mistake ends the parse: Fail throws with the
 * line number, so a caller gets a complete Cube or none. The size must precede the rows, and
 * keywords may not follow them; the row count and the domain order are checked after the last
 * line. WriteCube emits its lines in the order this requires.
 */
#include "lut/cube.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "core/bounded_read.h"

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw CubeInputError("line " + std::to_string(line) + ": " + what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same characters, not a copy, as Words does, so the text must outlive the
// result.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The blank-separated words of a line.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

std::string Quoted(std::string_view word) {
    // Cuts long words so that a stray line of any length still gives a readable message.
    constexpr std::size_t kShown = 40;
    return "\"" + std::string(word.substr(0, kShown)) + (word.size() > kShown ? "...\"" : "\"");
}

// A finite number written whole; from_chars takes no '+', which some tools
// write before exponents only, so a leading one is allowed here.
float ParseNumber(std::string_view word, int line) {
    std::string_view digits = word;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) Fail(line, Quoted(word) + " is out of range");
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "1.0x". It also accepts "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        Fail(line, Quoted(word) + " is not a number");
    }
    return value;
}

// Needs at least the keyword in `words`, since the messages quote words[0]. The whole word must be
// consumed, so "33.0" fails even though its digits alone would be in range.
int ParseSize(const std::vector<std::string_view>& words, int line, int lowest, int highest) {
    if (words.size() != 2) Fail(line, std::string(words[0]) + " takes one value");
    int size = 0;
    const std::string_view word = words[1];
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), size);
    if (error != std::errc() || end != word.data() + word.size() || size < lowest || size > highest) {
        Fail(line, std::string(words[0]) + " must be a whole number from " + std::to_string(lowest) + " to " +
                       std::to_string(highest) + ", found " + Quoted(word));
    }
    return size;
}

void ParseTriple(const std::vector<std::string_view>& words, std::size_t first, int line, float* out) {
    // The subtraction is unsigned, so `first` must not exceed the word count: it is 0 for a row of
    // values and 1 after a keyword.
    const std::size_t found = words.size() - first;
    if (found != 3) Fail(line, "expected 3 values, found " + std::to_string(found));
    for (std::size_t k = 0; k < 3; ++k) out[k] = ParseNumber(words[first + k], line);
}

// The text between the quotes of a TITLE line; a title without quotes is
// taken as it stands, as ffmpeg and Resolve read it.
std::string ParseTitle(std::string_view rest, int line) {
    rest = Trimmed(rest);
    if (rest.empty() || rest.front() != '"') return std::string(rest);
    // There is no escape for a quote: the second one closes the title, and anything but blanks
    // after it is an error.
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) Fail(line, "the title has no closing quote");
    if (!Trimmed(rest.substr(close + 1)).empty()) Fail(line, "text after the title's closing quote");
    return std::string(rest.substr(1, close - 1));
}

// The first character alone decides, so a line such as "nan 0 0" is treated as a keyword line, not
// as a row with a bad number.
bool StartsTableRow(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

}  // namespace

Cube IdentityCube(CubeDimensions dimensions, int size) {
    Cube cube;
    cube.dimensions = dimensions;
    cube.size = size;
    cube.values.resize(cube.Points() * 3);
    // The size must be at least 2, or this divides by zero.
    const float step = 1.0f / static_cast<float>(size - 1);
    for (std::size_t point = 0; point < cube.Points(); ++point) {
        const auto n = static_cast<std::size_t>(size);
        for (std::size_t k = 0; k < 3; ++k) {
            // Takes the point number apart in base n, red being the lowest digit. With size 3,
            // point 14 gives red 14 % 3 = 2, green 14 / 3 % 3 = 1 and blue 14 / 9 % 3 = 1, so the
            // values are 1, 0.5 and 0.5. A 1-D cube puts the same ramp in all three channels.
            const std::size_t at = dimensions == CubeDimensions::kOne ? point
                                                                      : point /
                                                                            (k == 0   ? 1
                                                                             : k == 1 ? n
                                                                                      : n * n) %
                                                                            n;
            cube.values[point * 3 + k] = static_cast<float>(at) * step;
        }
    }
    return cube;
}

Cube ParseCube(std::string_view text) {
    Cube cube;
    bool sized = false;
    bool has_title = false, has_min = false, has_max = false;
    int line = 0;
    std::size_t rows = 0;
    std::size_t at = 0;
    // Starts at 1 so that an empty text is still reported at a real line.
    int last_line = 1;
    int domain_line = 0;
    while (at < text.size()) {
        ++line;
        // LF, CR LF and a lone CR each end a line, as in the histogram files.
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view content = Trimmed(text.substr(at, end - at));
        // CR LF is stepped over as one end; taken as two, it would double the line numbers in
        // messages. At the end of the text the substr is empty and `at` becomes size + 1, which
        // ends the loop.
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        last_line = line;
        if (content.empty() || content.front() == '#') continue;
        const std::vector<std::string_view> words = Words(content);
        if (StartsTableRow(content.front())) {
            if (!sized) Fail(line, "a row of values before LUT_3D_SIZE or LUT_1D_SIZE");
            // Tested before the row is stored, as `values` has room for exactly Points() triples.
            if (rows == cube.Points()) {
                Fail(line, "more rows than the " + std::to_string(cube.Points()) + " of the size");
            }
            if (words.size() != 3) Fail(line, "expected 3 values, found " + std::to_string(words.size()));
            // Allocated at the first row, once the size is known and can no longer change, because
            // a second size line is refused.
            if (cube.values.empty()) cube.values.resize(cube.Points() * 3);
            ParseTriple(words, 0, line, cube.values.data() + rows * 3);
            ++rows;
            continue;
        }
        const std::string_view keyword = words[0];
        if (rows > 0) Fail(line, Quoted(keyword) + " after the rows of values");
        if (keyword == "TITLE") {
            if (has_title) Fail(line, "a second TITLE");
            has_title = true;
            // Cut from the line rather than rebuilt from `words`, which would lose the blanks
            // inside the title.
            cube.title = ParseTitle(content.substr(keyword.size()), line);
        } else if (keyword == "LUT_3D_SIZE" || keyword == "LUT_1D_SIZE") {
            if (sized) Fail(line, "a second size (LUT_3D_SIZE or LUT_1D_SIZE)");
            sized = true;
            const bool three = keyword == "LUT_3D_SIZE";
            cube.dimensions = three ? CubeDimensions::kThree : CubeDimensions::kOne;
            cube.size = three ? ParseSize(words, line, kMinCube3dSize, kMaxCube3dSize)
                              : ParseSize(words, line, kMinCube1dSize, kMaxCube1dSize);
        } else if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
            // A reference, so that one branch serves both keywords and marks the right flag.
            bool& seen = keyword == "DOMAIN_MIN" ? has_min : has_max;
            if (seen) Fail(line, "a second " + std::string(keyword));
            seen = true;
            domain_line = line;
            ParseTriple(words, 1, line,
                        keyword == "DOMAIN_MIN" ? cube.domain_min.data() : cube.domain_max.data());
        } else if (keyword == "LUT_3D_INPUT_RANGE" || keyword == "LUT_1D_INPUT_RANGE") {
            if (has_min || has_max) Fail(line, "a second domain");
            // Setting both flags makes a later DOMAIN_MIN, DOMAIN_MAX or second range line fail as
            // a duplicate.
            has_min = has_max = true;
            domain_line = line;
            if (words.size() != 3) Fail(line, "expected 2 values, found " + std::to_string(words.size() - 1));
            cube.domain_min.fill(ParseNumber(words[1], line));
            cube.domain_max.fill(ParseNumber(words[2], line));
        } else {
            Fail(line, "unknown keyword " + Quoted(keyword));
        }
    }
    if (!sized) Fail(last_line, "no LUT_3D_SIZE or LUT_1D_SIZE");
    if (rows != cube.Points()) {
        Fail(last_line,
             "expected " + std::to_string(cube.Points()) + " rows of values, found " + std::to_string(rows));
    }
    for (std::size_t k = 0; k < 3; ++k) {
        if (!(cube.domain_min[k] < cube.domain_max[k])) {
            Fail(domain_line, "DOMAIN_MIN must be below DOMAIN_MAX on every axis");
        }
    }
    return cube;
}

Cube ReadCube(std::istream& in) {
    const std::optional<std::string> text = ReadAtMost(in, kMaxCubeFileBytes);
    if (!text) throw CubeInputError("it is larger than 64 MiB");
    // The parser works on views into `text`, which ends with this function; the title is copied
    // into the cube, so the result does not depend on it.
    return ParseCube(*text);
}

// Builds the whole text in memory first, so a refused title or comment throws before anything
// reaches the stream. Comments may hold quotes, the title may not.
void WriteCube(std::ostream& out, const Cube& cube, const std::vector<std::string>& comments) {
    // A quote or a line end would end the title or comment early and change
    // the cube read back.
    const auto check = [](const std::string& line, std::string_view what, bool quotes) {
        for (const char c : line) {
            if (c == '\n' || c == '\r' || (quotes && c == '"')) {
                throw std::invalid_argument("WriteCube: the " + std::string(what) + " holds a line end" +
                                            (quotes ? " or a quote" : ""));
            }
        }
    };
    check(cube.title, "title", true);
    std::string text;
    for (const std::string& comment : comments) {
        check(comment, "comment", false);
        text += "# " + comment + "\n";
    }
    if (!cube.title.empty()) text += "TITLE \"" + cube.title + "\"\n";
    text += cube.dimensions == CubeDimensions::kThree ? "LUT_3D_SIZE " : "LUT_1D_SIZE ";
    text += std::to_string(cube.size) + "\n";
    // The shortest text of a float, sign and exponent included, fits well within 32 characters.
    // to_chars writes no terminator, so the length comes from result.ptr.
    char number[32];
    const auto append = [&](float value) {
        const auto result = std::to_chars(number, number + sizeof number, value);
        text.append(number, result.ptr);
    };
    // Loops over addresses, not values, so that the comparison below can tell which bound it is on
    // even when both hold equal numbers.
    for (const auto* domain : {&cube.domain_min, &cube.domain_max}) {
        text += domain == &cube.domain_min ? "DOMAIN_MIN" : "DOMAIN_MAX";
        for (const float value : *domain) {
            text += ' ';
            append(value);
        }
        text += '\n';
    }
    // Reads three values per step, so `values` must hold whole triples, and Points() of them if
    // ParseCube is to accept the text.
    for (std::size_t i = 0; i < cube.values.size(); i += 3) {
        append(cube.values[i]);
        text += ' ';
        append(cube.values[i + 1]);
        text += ' ';
        append(cube.values[i + 2]);
        text += '\n';
    }
    // A failed write is recorded in the stream's state, which is the caller's to check.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
