// Every writer of a file follows one set of rules: the plug-in's outputs
// (WriteHistogram here), the command's frames, and VideoSource's index. A
// regular file is replaced through a temporary beside the file that links
// lead to (dangling ones included), keeping the owner and mode of the file
// it replaces; a new file gets the mode the umask gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frameserver/environment/temporary_registry.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/sources/file_sources.h"
#include "frameserver/sources/video_source.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

namespace fs = std::filesystem;

// One way of producing a file at a given path. The tests put every entry of Writers() through the
// same rule, so a new kind of output is covered by adding it there; name labels its failures.
struct Writer {
    const char* name;
    std::function<void(const std::string& path)> write;
};

// The video is encoded once for the whole suite, while gtest builds a new fixture, and with it a
// new host_, for each test.
class OutputRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        video_ = new ScratchDirectory;
        std::string output;
        ASSERT_EQ(
            RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 2 "
                       "-pix_fmt yuv420p -c:v ffv1 " +
                           ShellQuote(video_->Path("clip.mkv")),
                       &output),
            0)
            << output;
    }
    static void TearDownTestSuite() { delete video_; }

    // The functions capture this, so they must not outlive the fixture.
    std::vector<Writer> Writers() {
        return {
            {"WriteHistogram",
             [this](const std::string& path) {
                 const AVSValue clip =
                     host_.Call("BlankClip", {}, {{"width", 4}, {"height", 4}, {"length", 1}});
                 host_.Env().StartScript();  // a run of its own: a run writes a file once
                 host_.Call("WriteHistogram", {clip, AVSValue(path)});
             }},
            {"frames",
             [this](const std::string& path) {
                 OutputStream output = OutputStream::ToFile(path, host_.Env().Files());
                 output.Write("frames", 6);
                 // Commit puts the new content in place; an output that ends without it leaves the
                 // old file, as the last test checks.
                 output.Commit();
             }},
            {"index",
             [this](const std::string& path) {
                 VideoSourceOptions options;
                 options.index_paths = {path};
                 VideoSource source(video_->Path("clip.mkv"), options, &host_.Env());
                 // Makes sure the index went to the path under test, since the callers then
                 // inspect that file.
                 EXPECT_EQ(source.IndexPath(), path);
             }},
        };
    }

    static ScratchDirectory* video_;
    TestHost host_;
};

ScratchDirectory* OutputRulesTest::video_ = nullptr;

TEST_F(OutputRulesTest, LinksAreFollowedDanglingOnesIncluded) {
    struct Row {
        const char* label;
        // A relative text is resolved from the directory holding the link, so both forms lead to
        // the same file.
        std::string link_text;
        bool target_exists;
    };
    for (const Writer& writer : Writers()) {
        ScratchDirectory scratch;
        const std::vector<Row> rows = {
            {"relative", "real/file", true},
            {"absolute", scratch.Path("real/file"), true},
            {"dangling", "real/file", false},
            {"dangling, absolute", scratch.Path("real/file"), false},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(writer.name) + ", " + row.label);
            // Each row starts afresh: a target left by the row before would make a dangling link
            // valid, and create_symlink fails if the link exists. Removing the link does not touch
            // its target.
            fs::remove_all(scratch.Path("real"));
            fs::remove(scratch.Path("link"));
            fs::create_directory(scratch.Path("real"));
            if (row.target_exists) WriteFile(scratch.Path("real/file"), "old");
            fs::create_symlink(row.link_text, scratch.Path("link"));
            writer.write(scratch.Path("link"));
            // Renaming a temporary onto the link's own path would turn the link into a regular
            // file.
            EXPECT_TRUE(fs::is_symlink(scratch.Path("link")));
            EXPECT_EQ(fs::read_symlink(scratch.Path("link")).string(), row.link_text);
            ASSERT_TRUE(FileExists(scratch.Path("real/file")));
            EXPECT_NE(ReadFile(scratch.Path("real/file")), "old");
            // No temporary may remain, either beside the target or beside the link.
            EXPECT_EQ(DirectoryEntries(scratch.Path("real")), std::vector<std::string>{"file"});
            EXPECT_EQ(DirectoryEntries(scratch.Root()), (std::vector<std::string>{"link", "real"}));
        }
    }
}

TEST_F(OutputRulesTest, TheReplacedFileKeepsItsModeAndANewFileGetsTheUmasks) {
    // A new file's 0666 loses the bits of 027, which gives the 0640 expected below.
    const mode_t saved = umask(027);
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        ScratchDirectory scratch;
        const std::string path = scratch.Path("out");
        writer.write(path);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "a new file";
        // None of these is what a new file would get: under this umask 0604 and 0664 would lose
        // bits, and 0600 would come out as 0640. The mode must therefore come from the replaced
        // file.
        for (const mode_t mode : {0600u, 0604u, 0664u}) {
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            writer.write(path);
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode);
        }
        EXPECT_EQ(DirectoryEntries(scratch.Root()), std::vector<std::string>{"out"});
    }
    umask(saved);
}

TEST_F(OutputRulesTest, TheReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        ScratchDirectory scratch;
        const std::string path = scratch.Path("theirs");
        WriteFile(path, "old");
        // A file created afresh by root would have uid 0, so 65534 shows that the owner was
        // carried over.
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        writer.write(path);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_NE(ReadFile(path), "old");
    }
}

// While an output is open its temporary is known to the process's registry
// (which an interrupted run empties), and it is gone with the output.
TEST_F(OutputRulesTest, TemporariesAreListedWhileTheyLive) {
    ScratchDirectory scratch;
    WriteFile(scratch.Path("out.y4m"), "old");
    std::vector<std::string> seen_by_a_frame;
    // The callback runs when a sample is made, which lets the test look at the registry from
    // inside WriteHistogram, while its output is open.
    const PClip clip = MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 4, 4, 1), [&](int, int, int) {
        seen_by_a_frame = ProcessTemporaryFiles().Listed();
        return std::uint8_t{0x40};
    });
    // True for exactly one entry of the form .name.tmp- plus six characters, in the target's
    // directory. The 12 extra characters are the leading dot, the five of .tmp- and those six.
    const auto named_for = [&](const std::vector<std::string>& listed, const std::string& name) {
        return listed.size() == 1 && listed[0].rfind(scratch.Path("." + name + ".tmp-"), 0) == 0 &&
               listed[0].size() == scratch.Path(name).size() + 12;
    };
    // The refused call must leave nothing listed, which before_a_frame checks, and must not keep
    // the next call from writing the same path.
    EXPECT_THROW(
        host_.Call("WriteHistogram", {AVSValue(clip), AVSValue(scratch.Path("h.hist")), AVSValue(0)}),
        AvisynthError);
    {
        const std::vector<std::string> before_a_frame = ProcessTemporaryFiles().Listed();
        host_.Call("WriteHistogram", {AVSValue(clip), AVSValue(scratch.Path("h.hist"))});
        EXPECT_TRUE(named_for(seen_by_a_frame, "h.hist")) << ::testing::PrintToString(seen_by_a_frame);
        EXPECT_TRUE(before_a_frame.empty());
    }
    {
        // Ends without Commit, so the temporary goes and out.y4m keeps its old content.
        OutputStream output = OutputStream::ToFile(scratch.Path("out.y4m"), host_.Env().Files());
        EXPECT_TRUE(named_for(ProcessTemporaryFiles().Listed(), "out.y4m"))
            << ::testing::PrintToString(ProcessTemporaryFiles().Listed());
    }
    EXPECT_TRUE(ProcessTemporaryFiles().Listed().empty());
    EXPECT_EQ(ReadFile(scratch.Path("out.y4m")), "old");
    EXPECT_EQ(DirectoryEntries(scratch.Root()), (std::vector<std::string>{"h.hist", "out.y4m"}));
}

}  // namespace
