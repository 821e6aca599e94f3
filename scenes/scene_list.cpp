/*
 * Turns text with one "FIRST LAST" frame range per line into a list of scenes, and writes such a
 * list back. The ParseSceneList and ReadSceneList overloads end in Parse, which passes each range
 * through ParseSceneRange and then CheckSceneFollows, so a returned list starts at frame 0 and has
 * no gap or overlap. With a frame count, the list must also end exactly at the clip's last frame.
 * Refused text raises SceneListInputError, while WriteSceneList answers a bad argument with
 * std::invalid_argument.
 */
#include "scenes/scene_list.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/bounded_read.h"
#include "scenes/line_fields.h"

namespace {

const char* const kNoScene = "no scene in the list";

[[noreturn]] void Fail(int line, const std::string& what) {
    throw SceneListInputError("line " + std::to_string(line) + ": " + what);
}

// A frame number: decimal digits only (no sign, no fraction), within int.
int FrameNumber(std::string_view field, int line) {
    const std::string shown(field.substr(0, 40));
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Needs a non-empty field, as front() is undefined on an empty one. "-5" is caught here for a
    // clearer message; "-" and "+5" fall to the next check.
    if (field.front() == '-' && digits(field.substr(1))) Fail(line, "frame " + shown + " is negative");
    if (!digits(field)) Fail(line, "expected a frame number, found \"" + shown + "\"");
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // 2147483648 is all digits but past int, so it is refused here and never wraps. Leading zeros
    // are accepted: "007" is 7.
    if (error == std::errc::result_out_of_range) Fail(line, "frame " + shown + " is too large");
    if (error != std::errc{} || end != field.data() + field.size()) {
        Fail(line, "expected a frame number, found \"" + shown + "\"");
    }
    return value;
}

std::string Range(const Scene& scene) {
    return std::to_string(scene.first) + " " + std::to_string(scene.last);
}

SceneList Parse(std::string_view text, std::optional<int> frame_count) {
    SceneList scenes;
    int line_number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = text.substr(at, end - at);
        // Blank and comment lines are counted too, so messages give the line's place in the text.
        ++line_number;
        // CR LF is one line end.
        at = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n'
                 ? end + 2
                 : end + 1;
        const std::vector<std::string_view> fields = BlankSeparatedFields(line);
        // A comment needs a line of its own: "0 11 # note" splits into 4 fields and is refused
        // below.
        if (fields.empty() || fields.front().front() == '#') continue;
        if (fields.size() != 2) {
            Fail(line_number,
                 "expected two frame numbers FIRST LAST, found " + std::to_string(fields.size()) + " fields");
        }
        const Scene scene = ParseSceneRange(fields[0], fields[1], line_number);
        CheckSceneFollows(scenes, scene, line_number);
        // Checked here so that the message can name the line; the coverage check after the loop is
        // then left with lists that end too early.
        if (frame_count && scene.last >= *frame_count) {
            Fail(line_number, "scene " + Range(scene) + " goes past the clip's last frame " +
                                  std::to_string(*frame_count - 1));
        }
        scenes.push_back(scene);
    }
    if (scenes.empty()) throw SceneListInputError(kNoScene);
    if (frame_count) CheckSceneListCoversClip(scenes, *frame_count);
    return scenes;
}

std::string ReadBounded(std::istream& in) {
    std::optional<std::string> text = ReadAtMost(in, kMaxSceneListFileBytes);
    if (!text) {
        throw SceneListInputError("more than " + std::to_string(kMaxSceneListFileBytes >> 20) +
                                  " MiB: not a scene list");
    }
    if (in.bad()) throw SceneListInputError("the file could not be read");
    return std::move(*text);
}

}  // namespace

Scene ParseSceneRange(std::string_view first, std::string_view last, int line) {
    const Scene scene{FrameNumber(first, line), FrameNumber(last, line)};
    if (scene.last < scene.first) Fail(line, "scene " + Range(scene) + " ends before it starts");
    return scene;
}

void CheckSceneFollows(const SceneList& before, const Scene& scene, int line) {
    // After scene 0 11 this is 12: a scene from 14 leaves a gap, one from 10 overlaps. In 64 bits,
    // a list ending at INT_MAX expects 2147483648, which no int equals, so nothing can follow it.
    const std::int64_t expected = before.empty() ? 0 : std::int64_t{before.back().last} + 1;
    if (scene.first == expected) return;
    if (before.empty())
        Fail(line, "the first scene starts at frame " + std::to_string(scene.first) + ", not 0");
    const std::string after = " after scene " + Range(before.back()) + ": expected it to start at frame " +
                              std::to_string(expected);
    if (scene.first > expected) Fail(line, "gap before scene " + Range(scene) + after);
    Fail(line, "scene " + Range(scene) + " overlaps or comes before the one" + after);
}

SceneList ParseSceneList(std::string_view text) { return Parse(text, std::nullopt); }
SceneList ParseSceneList(std::string_view text, int frame_count) { return Parse(text, frame_count); }
SceneList ReadSceneList(std::istream& in) { return ParseSceneList(ReadBounded(in)); }
SceneList ReadSceneList(std::istream& in, int frame_count) {
    return ParseSceneList(ReadBounded(in), frame_count);
}

void CheckSceneListCoversClip(const SceneList& scenes, int frame_count) {
    // Taken from the last scene alone, which relies on a list that starts at 0 without gaps, as
    // Parse builds it. Scenes 0 11 and 12 19 cover 20 frames; for a clip of 24, frame 20 is
    // reported.
    const std::int64_t covered = scenes.empty() ? 0 : std::int64_t{scenes.back().last} + 1;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        if (scenes[k].last >= frame_count) {
            throw SceneListInputError("scene " + std::to_string(k + 1) + " (" + Range(scenes[k]) +
                                      ") goes past the clip's last frame " + std::to_string(frame_count - 1));
        }
    }
    if (covered < frame_count) {
        throw SceneListInputError("the scenes end at frame " + std::to_string(covered - 1) +
                                  " of a clip of " + std::to_string(frame_count) + " frames: frame " +
                                  std::to_string(covered) + " is not covered");
    }
}

void WriteSceneList(std::ostream& out, const SceneList& scenes, const std::vector<std::string>& comments) {
    // Scenes and comments are both checked before any output, so a refusal writes nothing.
    std::int64_t expected = 0;
    for (const Scene& scene : scenes) {
        if (scene.first != expected || scene.last < scene.first) {
            throw std::invalid_argument("WriteSceneList: scene " + Range(scene) + " does not follow frame " +
                                        std::to_string(expected - 1));
        }
        expected = std::int64_t{scene.last} + 1;
    }
    for (const std::string& comment : comments) {
        // A line end would put the rest of the comment on a line without the '#', to be read back
        // as a scene.
        if (comment.find_first_of("\r\n") != std::string::npos) {
            throw std::invalid_argument("WriteSceneList: a comment holds a line end");
        }
    }
    for (const std::string& comment : comments) out << "# " << comment << '\n';
    for (const Scene& scene : scenes) out << scene.first << ' ' << scene.last << '\n';
}
