// Scene list files: the layouts a user may write, the writer read back, and
// malformed files refused with the line at fault.
#include "scenes/scene_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/scenes/print_scene.h"
#include "tests/support/error_message.h"

namespace {

TEST(SceneListTest, ReadsWhatUsersWrite) {
    const SceneList three = {{0, 9}, {10, 10}, {11, 99}};
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", "0 9\n10 10\n11 99\n"},
        {"comments, blank lines, tabs", "# cuts of reel 1\n\n0\t9\n   \n  10 10  \n\t# last\n11 99\n"},
        {"CR LF and no final line end", "# x\r\n0 9\r\n10 10\r\n11 99"},
        {"lone CR", "0 9\r10 10\r11 99\r"},
        {"leading zeros", "000 09\n010 010\n011 099\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSceneList(c.text), three);
        EXPECT_EQ(ParseSceneList(c.text, 100), three);
    }
}

TEST(SceneListTest, WrittenListsReadBack) {
    const std::vector<SceneList> lists = {
        {{0, 0}},
        {{0, 11}, {12, 30}, {31, 31}, {32, 1000}},
        {{0, 2147483646}, {2147483647, 2147483647}},
    };
    for (const SceneList& scenes : lists) {
        std::ostringstream out;
        WriteSceneList(out, scenes, {"scenes of clip.y4m", "threshold=0 min_scene=12"});
        EXPECT_EQ(out.str().rfind("# scenes of clip.y4m\n# threshold=0 min_scene=12\n0 ", 0), 0u)
            << out.str();
        std::istringstream in(out.str());
        EXPECT_EQ(ReadSceneList(in), scenes);
    }
    std::ostringstream out;
    EXPECT_THROW(WriteSceneList(out, {{0, 4}, {6, 9}}), std::invalid_argument);
    EXPECT_THROW(WriteSceneList(out, {{1, 4}}), std::invalid_argument);
    EXPECT_THROW(WriteSceneList(out, {{0, 4}}, {"two\nlines"}), std::invalid_argument);
    EXPECT_EQ(out.str(), "");
}

TEST(SceneListTest, RefusesMalformedFilesNamingTheLine) {
    const std::vector<RefusedText> cases = {
        {"not starting at 0", "# c\n5 9\n", "line 2: the first scene starts at frame 5, not 0"},
        {"gap", "0 9\n\n11 20\n",
         "line 3: gap before scene 11 20 after scene 0 9: expected it to start at frame 10"},
        {"overlap", "0 9\n9 20\n",
         "line 2: scene 9 20 overlaps or comes before the one after scene 0 9: expected it to start at frame "
         "10"},
        {"unsorted", "0 9\n10 19\n0 9\n",
         "line 3: scene 0 9 overlaps or comes before the one after scene 10 19: expected it to start at "
         "frame 20"},
        {"FIRST > LAST", "0 9\n10 5\n", "line 2: scene 10 5 ends before it starts"},
        {"one field", "0 9\n10\n", "line 2: expected two frame numbers FIRST LAST, found 1 fields"},
        {"extra field", "0 9 12\n", "line 1: expected two frame numbers FIRST LAST, found 3 fields"},
        // A comment takes a line of its own.
        {"comment after the numbers", "0 9 # a\n",
         "line 1: expected two frame numbers FIRST LAST, found 4 fields"},
        {"non-integer", "0 9.5\n", "line 1: expected a frame number, found \"9.5\""},
        {"word", "0 nine\n", "line 1: expected a frame number, found \"nine\""},
        {"plus sign", "+0 9\n", "line 1: expected a frame number, found \"+0\""},
        {"negative", "-1 9\n", "line 1: frame -1 is negative"},
        {"overflow", "0 2147483648\n", "line 1: frame 2147483648 is too large"},
        {"after the largest frame", "0 2147483647\n2147483648 2147483649\n",
         "line 2: frame 2147483648 is too large"},
        {"minus alone", "0 -\n", "line 1: expected a frame number, found \"-\""},
        {"minus and a word", "0 -x\n", "line 1: expected a frame number, found \"-x\""},
        {"empty", "", "no scene in the list"},
        {"comments only", "# nothing\n\n", "no scene in the list"},
        {"CR LF counted once", "0 9\r\n\r\n10 x\r\n", "line 3: expected a frame number, found \"x\""},
    };
    for (const RefusedText& c : cases) {
        EXPECT_EQ(ErrorMessageOf<SceneListInputError>([&] { ParseSceneList(c.text); }), c.message) << c.name;
    }
}

TEST(SceneListTest, MustCoverTheClipExactly) {
    struct Case {
        const char* name;
        std::string text;
        int frames;
        std::string message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"exact", "0 9\n10 19\n", 20, ""},
        {"past the clip", "0 9\n10 19\n20 29\n", 15,
         "line 2: scene 10 19 goes past the clip's last frame 14"},
        {"one frame past", "0 20\n", 20, "line 1: scene 0 20 goes past the clip's last frame 19"},
        {"short of the clip", "0 9\n# end\n10 14\n", 20,
         "the scenes end at frame 14 of a clip of 20 frames: frame 15 is not covered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const SceneList scenes = ParseSceneList(c.text, c.frames);
            EXPECT_EQ(c.message, "");
            EXPECT_EQ(scenes.back().last, c.frames - 1);
        } catch (const SceneListInputError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // A list made elsewhere (a detector's, another file's) is checked alike,
    // naming the scene by its number.
    EXPECT_NO_THROW(CheckSceneListCoversClip({{0, 4}, {5, 9}}, 10));
    EXPECT_EQ(ErrorMessageOf<SceneListInputError>([] {
                  CheckSceneListCoversClip({{0, 4}, {5, 9}}, 8);
              }),
              "scene 2 (5 9) goes past the clip's last frame 7");
    EXPECT_EQ(ErrorMessageOf<SceneListInputError>([] {
                  CheckSceneListCoversClip({{0, 4}, {5, 9}}, 11);
              }),
              "the scenes end at frame 9 of a clip of 11 frames: frame 10 is not covered");
}

TEST(SceneListTest, RefusesAnEndlessInput) {
    std::istringstream in(std::string(kMaxSceneListFileBytes + 1, '\n'));
    EXPECT_THROW(ReadSceneList(in), SceneListInputError);
}

}  // namespace
