// A clip's scenes as a user can read and edit them: text, one scene a line,
// "FIRST LAST" (both frames included), in order from frame 0, each scene
// starting on the frame after the one before ends. Blank lines and lines
// starting with '#' are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by the reader and the clip check with what is wrong and where
// ("line 3: scene 40 30 ends before it starts"); the functions that read a
// scene list name themselves and the file around it.
class SceneListInputError : public std::runtime_error {
public:
    explicit SceneListInputError(const std::string& description) : std::runtime_error(description) {}
};

struct Scene {
    int first = 0;
    int last = 0;  // included
    int Frames() const { return last - first + 1; }
    bool operator==(const Scene&) const = default;
};

// Contiguous scenes from frame 0, as the reader and the cut detector give
// them.
using SceneList = std::vector<Scene>;

// A list of a film's thousands of scenes is tens of kilobytes; far more is not
// a scene list, and an endless input is refused before it fills memory.
inline constexpr std::size_t kMaxSceneListFileBytes = std::size_t{16} << 20;

// Parses the text of a scene list (LF, CR LF or lone CR line ends). Raises
// SceneListInputError naming the line at fault ("line 4: ..."), or "no scene
// in the list" for a list without one.
SceneList ParseSceneList(std::string_view text);
// The same, and the scenes must cover exactly the frames 0 to frame_count - 1
// of a clip: a scene past the clip names its line, a list that ends early
// names the first frame not covered.
SceneList ParseSceneList(std::string_view text, int frame_count);

// One scene's two frame numbers (decimal digits, within int, LAST not before
// FIRST), as read on line `line`; raises SceneListInputError naming it.
Scene ParseSceneRange(std::string_view first, std::string_view last, int line);
// Raises SceneListInputError naming `line` unless `scene` starts where the
// scenes before it end (at frame 0 for the first): a gap, an overlap or an
// unsorted scene.
void CheckSceneFollows(const SceneList& before, const Scene& scene, int line);

// The rest of the stream, bounded by kMaxSceneListFileBytes, parsed.
SceneList ReadSceneList(std::istream& in);
SceneList ReadSceneList(std::istream& in, int frame_count);

// Raises SceneListInputError unless the scenes (contiguous from 0) cover
// exactly the frames of a clip of frame_count frames, naming the scene past
// the clip or the first frame not covered.
void CheckSceneListCoversClip(const SceneList& scenes, int frame_count);

// Writes the comment lines given (each after "# ") and one "FIRST LAST" line
// per scene; what it writes reads back as the same list.
void WriteSceneList(std::ostream& out, const SceneList& scenes,
                    const std::vector<std::string>& comments = {});
