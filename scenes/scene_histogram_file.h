// Scene histogram files: for each scene a line "scene FIRST LAST" (at the
// start of its line, frames included), then that scene's histogram in the
// layout of an ordinary channel or polar histogram file of the file's depth,
// so that each block reads as an ordinary histogram. The scenes follow one
// another from frame 0 as in a scene list; every block is of one kind and
// one depth.
//
// A film has a thousand scenes and a 16-bit polar block is about 2 MB: the
// reader takes one block at a time, each bounded as an ordinary histogram
// file is (kMaxHistogramFileBytes), and never holds the whole file.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "histogram/histogram_file_kind.h"
#include "scenes/scene_list.h"

// One block: a scene and its histogram.
struct SceneHistogram {
    Scene scene;
    HistogramFile histogram;
};

// Writes the blocks in order; refuses (std::invalid_argument) a scene that
// does not follow the one before, or a block of another kind or depth than
// the first.
class SceneHistogramWriter {
public:
    explicit SceneHistogramWriter(std::ostream& out) : out_(out) {}
    void Write(const SceneHistogram& block);
    const SceneList& ScenesWritten() const { return scenes_; }

private:
    std::ostream& out_;
    SceneList scenes_;
    HistogramFileKind kind_ = HistogramFileKind::kYUVChannel;
    int bits_ = 0;
};

// The "scene FIRST LAST" line of a block, with its line end.
std::string SceneHeaderLine(const Scene& scene);

// Reads the blocks of a scene histogram file in order. Every refusal is a
// SceneListInputError naming the line of the file at fault: a header that is
// not "scene FIRST LAST", a scene that overlaps, comes before or leaves a gap
// after the one before (or a first not at frame 0), a histogram that does not
// read (the histogram reader's description with the file's line), a block of
// another kind or depth than the first (or than `kind`, when given), text
// after a block's histogram, a block larger than kMaxHistogramFileBytes, and
// a file of no block.
class SceneHistogramReader {
public:
    // `already_read`: what was taken from the stream before (to tell the
    // file's kind), read first.
    explicit SceneHistogramReader(std::istream& in, std::optional<HistogramFileKind> kind = std::nullopt,
                                  std::string already_read = "")
        : in_(in), kind_(kind), pending_(std::move(already_read)) {}

    // The next block, or nullopt after the last.
    std::optional<SceneHistogram> Next();
    // The next block's scene alone (its histogram is skipped, not read), or
    // nullopt after the last.
    std::optional<Scene> NextScene();

    const SceneList& ScenesRead() const { return scenes_; }

private:
    struct Block {
        Scene scene;
        std::string text;  // the histogram, from the line after the header
        int line = 0;      // the line the histogram starts on
        int header_line = 0;
    };
    std::optional<Block> NextBlock();
    // Appends the stream's next chunk to `pending_`; false when none is left.
    bool ReadChunk();
    // Reads from the stream until `pending_` holds the start of the next
    // header past `from`, or the stream ends; the header's offset, or npos.
    std::size_t FindHeader(std::size_t from);

    std::istream& in_;
    std::optional<HistogramFileKind> kind_;
    int bits_ = 0;
    SceneList scenes_;
    std::string pending_;  // text read, from the start of the next block
    int pending_line_ = 1;
    bool started_ = false;
};

// Every block of the stream.
std::vector<SceneHistogram> ReadSceneHistograms(std::istream& in,
                                                std::optional<HistogramFileKind> kind = std::nullopt);

// The scenes of a file given as cuts: a scene list, or a scene histogram file
// whose scenes are reused (its histograms are skipped). Told apart by the
// first line that is neither blank nor a comment. Raises SceneListInputError.
SceneList ReadSceneCuts(std::istream& in);

// True when the text, after white space, starts with "scene": a scene
// histogram file rather than an ordinary one.
bool LooksLikeSceneHistogramFile(std::string_view start);
