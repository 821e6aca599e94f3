/*
 * Writes and reads a stream of blocks, each a header line with a frame range followed by the
 * histogram text that belongs to it. The reader keeps a buffer whose offset 0 is the start of the
 * next block: NextBlock parses the header, has FindHeader pull in chunks until another header or
 * the end turns up, then cuts the block off the front. Next parses the histogram and NextScene
 * drops it, but both go through NextBlock and so share one position and one list of scenes.
 * ReadSceneCuts buffers the start of a stream to choose between this reader and the plain scene
 * list parser.
 */
#include "scenes/scene_histogram_file.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/bounded_read.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/histogram_file_text.h"
#include "histogram/histogram_text_cursor.h"
#include "scenes/line_fields.h"

namespace {

// Compared as a bare prefix, so a line that starts with "scenes" also ends the block before it and
// is then refused by ParseHeader. SceneHeaderLine spells the word out itself and must stay in step
// with this constant.
constexpr std::string_view kHeaderWord = "scene";
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
// "scene FIRST LAST" with two frame numbers of int is far shorter.
constexpr std::size_t kMaxHeaderBytes = 256;

[[noreturn]] void Fail(int line, const std::string& what) {
    throw SceneListInputError("line " + std::to_string(line) + ": " + what);
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

std::string Range(const Scene& scene) {
    return std::to_string(scene.first) + " " + std::to_string(scene.last);
}

// The lines that `text` ends (LF, CR LF or a lone CR each end one).
int LinesIn(std::string_view text) {
    int lines = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A CR counts only when no LF follows, which leaves the LF to count for the pair:
        // "a\r\nb\r" gives 2.
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) ++lines;
    }
    return lines;
}

// "scene FIRST LAST", blanks around the fields.
Scene ParseHeader(std::string_view line, int line_number) {
    const std::vector<std::string_view> fields = BlankSeparatedFields(line);
    if (fields.size() != 3 || fields[0] != kHeaderWord) {
        const std::string shown(line.substr(0, 40));
        Fail(line_number, "expected \"scene FIRST LAST\", found \"" + shown + "\"");
    }
    return ParseSceneRange(fields[1], fields[2], line_number);
}

}  // namespace

std::string SceneHeaderLine(const Scene& scene) { return "scene " + Range(scene) + "\n"; }

bool LooksLikeSceneHistogramFile(std::string_view start) {
    std::size_t at = 0;
    while (at < start.size() && (IsLineBlank(start[at]) || IsLineEnd(start[at]))) ++at;
    return start.substr(at, kHeaderWord.size()) == kHeaderWord;
}

void SceneHistogramWriter::Write(const SceneHistogram& block) {
    const Scene& scene = block.scene;
    // Widened to 64 bits before adding 1, as a last frame of INT_MAX would overflow int. The first
    // scene must start at 0; after scene 0 11 the next must start at 12.
    const std::int64_t expected = scenes_.empty() ? 0 : std::int64_t{scenes_.back().last} + 1;
    if (scene.first != expected || scene.last < scene.first) {
        throw std::invalid_argument("SceneHistogramWriter: scene " + Range(scene) +
                                    " does not start at frame " + std::to_string(expected));
    }
    // Both checks come before the first byte goes out, so a refused block leaves the stream and
    // the writer's state as they were. The first block is exempt because it is the one that sets
    // kind_ and bits_.
    if (!scenes_.empty() && (block.histogram.kind != kind_ || block.histogram.Bits() != bits_)) {
        throw std::invalid_argument("SceneHistogramWriter: scene " + Range(scene) +
                                    " is another kind or depth");
    }
    kind_ = block.histogram.kind;
    bits_ = block.histogram.Bits();
    const std::string header = SceneHeaderLine(scene);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    switch (kind_) {
        case HistogramFileKind::kYUVChannel:
            WriteDeepYUVHistogram(out_, block.histogram.Channels());
            break;
        case HistogramFileKind::kRGBChannel:
            WriteDeepRGBHistogram(out_, block.histogram.Channels());
            break;
        case HistogramFileKind::kPolar:
            WriteDeepPolarHistogramFile(out_, block.histogram.Polar());
            break;
    }
    scenes_.push_back(scene);
}

bool SceneHistogramReader::ReadChunk() {
    // A read cut short by the end of the stream still returns true for the bytes it got; the call
    // after it stops here, since eofbit is then set.
    if (!in_.good()) return false;
    char chunk[kChunkBytes];
    in_.read(chunk, sizeof chunk);
    if (in_.bad()) throw SceneListInputError("the file could not be read");
    pending_.append(chunk, static_cast<std::size_t>(in_.gcount()));
    return in_.gcount() > 0;
}

std::size_t SceneHistogramReader::FindHeader(std::size_t from) {
    std::size_t searched = from;
    for (;;) {
        // A header starts a line: at the start of the text or after a line end.
        for (std::size_t at = searched; at + kHeaderWord.size() <= pending_.size(); ++at) {
            if ((at == 0 || IsLineEnd(pending_[at - 1])) &&
                pending_.compare(at, kHeaderWord.size(), kHeaderWord) == 0) {
                return at;
            }
        }
        if (pending_.size() >= kHeaderWord.size()) {
            // Offsets up to size - 5 have been tested, so the search resumes at size - 4: with 100
            // bytes held it goes on from 96, and a word split between two chunks as "scen" and "e"
            // is still found. The max keeps it from going back before `from`, into the current
            // header.
            searched = std::max(from, pending_.size() - kHeaderWord.size() + 1);
        }
        // A block may be as large as an ordinary histogram file, its header
        // line with it; past that it is refused without reading further.
        if (pending_.size() > kMaxHistogramFileBytes + kMaxHeaderBytes || !ReadChunk()) {
            return std::string::npos;
        }
    }
}

std::optional<SceneHistogramReader::Block> SceneHistogramReader::NextBlock() {
    if (!started_) {
        started_ = true;
        // White space may come before the first header.
        std::size_t at = 0;
        for (;;) {
            while (at < pending_.size() && (IsLineBlank(pending_[at]) || IsLineEnd(pending_[at]))) ++at;
            if (at < pending_.size() || !ReadChunk()) break;
        }
        pending_line_ += LinesIn(std::string_view(pending_).substr(0, at));
        pending_.erase(0, at);
    }
    // After the first call the buffer either begins at a header or is empty. Empty means the last
    // block has been taken or, with no scene recorded, that the file held none.
    if (pending_.empty()) {
        if (scenes_.empty()) throw SceneListInputError("no scene in the file");
        return std::nullopt;
    }
    std::size_t header_end = 0;
    for (;;) {
        while (header_end < pending_.size() && !IsLineEnd(pending_[header_end])) ++header_end;
        // Stops at a line end, at the end of the stream or past the header limit, so a file with
        // no line ends is not read whole just to refuse its header.
        if (header_end < pending_.size() || header_end > kMaxHeaderBytes || !ReadChunk()) break;
    }
    Block block;
    block.header_line = pending_line_;
    block.scene = ParseHeader(std::string_view(pending_).substr(0, std::min(header_end, kMaxHeaderBytes)),
                              pending_line_);
    // Done before FindHeader, so a scene out of order is refused without reading the rest of its
    // histogram.
    CheckSceneFollows(scenes_, block.scene, pending_line_);
    // The histogram: up to the next header line, or the end of the file.
    std::size_t body = header_end;
    if (body < pending_.size())
        body += pending_[body] == '\r' && body + 1 < pending_.size() && pending_[body + 1] == '\n' ? 2 : 1;
    const std::size_t next = FindHeader(body);
    const std::size_t end = next == std::string::npos ? pending_.size() : next;
    if (end - body > kMaxHistogramFileBytes) {
        Fail(block.header_line, "the histogram of scene " + Range(block.scene) + " is larger than " +
                                    std::to_string(kMaxHistogramFileBytes >> 20) + " MiB");
    }
    block.line = block.header_line + LinesIn(std::string_view(pending_).substr(0, body));
    // Copied out, because the erase below shifts the buffer; the next header then sits at offset
    // 0, where the next call expects it.
    block.text = pending_.substr(body, end - body);
    pending_line_ = block.line + LinesIn(block.text);
    pending_.erase(0, end);
    scenes_.push_back(block.scene);
    return block;
}

std::optional<Scene> SceneHistogramReader::NextScene() {
    std::optional<Block> block = NextBlock();
    if (!block) return std::nullopt;
    return block->scene;
}

std::optional<SceneHistogram> SceneHistogramReader::Next() {
    std::optional<Block> block = NextBlock();
    if (!block) return std::nullopt;
    HistogramTextCursor text(block->text, block->line);
    const HistogramFileKind found = DetectHistogramFileKind(block->text);
    // A kind given to the constructor or taken from the first block wins over what the text looks
    // like; `found` then serves to explain a failed read.
    const HistogramFileKind wanted = kind_.value_or(found);
    SceneHistogram read{block->scene, {}};
    try {
        read.histogram.kind = wanted;
        if (wanted == HistogramFileKind::kPolar) {
            read.histogram.histogram = ReadDeepPolarHistogram(text);
        } else {
            read.histogram.histogram =
                ReadDeepChannelHistogram(text, wanted == HistogramFileKind::kRGBChannel ? "RGB" : "YUV");
        }
    } catch (const HistogramInputError& error) {
        // A block that reads as another kind is refused as that kind: the
        // reader's own description would point at a line of a fine block.
        if (found != wanted) {
            Fail(block->header_line, "the block of scene " + Range(block->scene) + " is " +
                                         HistogramFileKindName(found) + "; expected " +
                                         HistogramFileKindName(wanted));
        }
        throw SceneListInputError(error.Description());
    }
    text.SkipWhiteSpace();
    if (!text.AtEnd()) {
        Fail(text.Line(), "unexpected text after the histogram of scene " + Range(block->scene));
    }
    // With no kind given, the first block parsed fixes both kind and depth. With one given, bits_
    // is still 0 at that point and the first block fixes the depth alone. Later blocks must match:
    // a 10-bit block after 8-bit ones is refused.
    if (!kind_) {
        kind_ = wanted;
        bits_ = read.histogram.Bits();
    } else if (bits_ == 0) {
        bits_ = read.histogram.Bits();
    } else if (read.histogram.Bits() != bits_) {
        Fail(block->header_line, "the block of scene " + Range(block->scene) + " is " +
                                     DepthName(read.histogram.Bits()) + ", the blocks before it " +
                                     DepthName(bits_));
    }
    return read;
}

std::vector<SceneHistogram> ReadSceneHistograms(std::istream& in, std::optional<HistogramFileKind> kind) {
    SceneHistogramReader reader(in, kind);
    std::vector<SceneHistogram> blocks;
    while (std::optional<SceneHistogram> block = reader.Next()) blocks.push_back(std::move(*block));
    return blocks;
}

SceneList ReadSceneCuts(std::istream& in) {
    // Enough of the start to see its first line that is neither blank nor a
    // comment (comments are short; a scene list's first scene line too).
    std::string start;
    for (;;) {
        std::size_t at = 0;
        bool decided = false;
        while (at < start.size()) {
            while (at < start.size() && (IsLineBlank(start[at]) || IsLineEnd(start[at]))) ++at;
            if (at == start.size()) break;
            if (start[at] != '#') {
                // Fewer than 5 characters, such as "sce" at the end of a chunk, settle nothing
                // while the stream may have more; once it has ended they are judged as they stand.
                decided = start.size() - at >= kHeaderWord.size() || !in.good();
                break;
            }
            while (at < start.size() && !IsLineEnd(start[at])) ++at;
        }
        if (decided || !in.good() || start.size() > kMaxSceneListFileBytes) break;
        char chunk[4096];
        in.read(chunk, sizeof chunk);
        if (in.bad()) throw SceneListInputError("the file could not be read");
        start.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (in.gcount() == 0) break;
    }
    std::size_t first = 0;
    for (;;) {
        while (first < start.size() && (IsLineBlank(start[first]) || IsLineEnd(start[first]))) ++first;
        if (first < start.size() && start[first] == '#') {
            while (first < start.size() && !IsLineEnd(start[first])) ++first;
            continue;
        }
        break;
    }
    if (std::string_view(start).substr(first, kHeaderWord.size()) == kHeaderWord) {
        SceneHistogramReader reader(in, std::nullopt, std::move(start));
        // The loop body is empty because the reader collects the scenes itself; running to the end
        // puts each header through its checks.
        while (reader.NextScene()) {
        }
        return reader.ScenesRead();
    }
    // The limit is for the whole file, but ReadAtMost sees only what is left in the stream, so the
    // bytes already buffered are added to its count below.
    std::optional<std::string> rest = ReadAtMost(in, kMaxSceneListFileBytes);
    if (!rest || start.size() + rest->size() > kMaxSceneListFileBytes) {
        throw SceneListInputError("more than " + std::to_string(kMaxSceneListFileBytes >> 20) +
                                  " MiB: not a scene list");
    }
    return ParseSceneList(start + *rest);
}
