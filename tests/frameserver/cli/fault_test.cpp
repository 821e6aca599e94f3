// The huemimic command and the host's readers under broken inputs, failing
// outputs and failing sources: a clear message, a non-zero status, and no
// file lost or left half-written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frameserver/analysis/analysis_functions.h"
#include "frameserver/script/script_interpreter.h"
#include "frameserver/sources/file_sources.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

namespace fs = std::filesystem;

// What a test learns from one run of the command: its exit status, and its error output together
// with whatever the surrounding shell printed.
struct Outcome {
    // Stays at -1 until RunCommand supplies a value, so an unset status matches neither the 0 nor
    // the 1 that the tests expect.
    int status = -1;
    std::string err;
};

// Runs the command in `directory`: `arguments` as the shell sees them,
// `redirect` for its standard output (a file by default), `input` a pipeline
// that feeds its standard input (/dev/null by default).
// `program` is the command to run, the built one by default.
Outcome Huemimic(const std::string& directory, const std::string& arguments, const std::string& redirect = "",
                 const std::string& input = "", const std::string& program = HUEMIMIC_CLI_PATH) {
    const std::string err = directory + "/.stderr";
    // `arguments`, `redirect`, `input` and `program` go in unquoted, so callers can pass shell
    // syntax and must quote paths themselves. The `cd` comes first, which lets scripts and input
    // pipelines use relative names. The `2>` belongs to the program alone. With an `input`, `<
    // /dev/null` has to be left out, because a redirection overrides the pipe and the program
    // would see an empty stream.
    const std::string command = "{ cd " + ShellQuote(directory) + " && " +
                                (input.empty() ? "" : input + " | ") + program + " " + arguments + " " +
                                (redirect.empty() ? "> " + ShellQuote(directory + "/.stdout") : redirect) +
                                " 2> " + ShellQuote(err) + (input.empty() ? " < /dev/null" : "") + "; }";
    Outcome outcome;
    std::string shell_output;
    outcome.status = RunCommand(command, &shell_output);
    // Shell output is appended rather than dropped, so an unexpected message from the shell breaks
    // the tests' exact comparisons of `err`.
    outcome.err = ReadFile(err) + shell_output;
    // Both capture files lie in the directory under test and must go before a test lists its
    // entries. With a custom `redirect` there is no .stdout, and fs::remove merely returns false
    // for a missing file.
    fs::remove(err);
    fs::remove(directory + "/.stdout");
    return outcome;
}

// A Y4M file of 10 frames of ffmpeg's moving pattern.
class CommandFaultTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a missing or failing ffmpeg
    // shows up as this assertion and not as misleading errors later.
    void SetUp() override {
        ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=32x16:rate=25 -frames:v 10 "
                             "-pix_fmt yuv420p -f yuv4mpegpipe " +
                             ShellQuote(Path("in.y4m"))),
                  0);
    }
    std::string Path(const std::string& name) const { return scratch_.Path(name); }

    // GoogleTest builds a new fixture object for each test, so files and permissions changed by
    // one test do not reach the next.
    ScratchDirectory scratch_;
};

TEST_F(CommandFaultTest, StandardOutputThatIsClosedOrGoesAwayEndsTheRunAfterTheMeasurement) {
    // The output argument is left off, so that the same measurement can run with `--`, which
    // writes no frames, and with `-`, which sends them to standard output.
    const std::string measure = "--eval 'Y4MSource(\"in.y4m\").WriteHistogram(\"out.hist\")'";
    // This run without frame output gives the reference histogram that the run with the closed
    // output has to reproduce.
    ASSERT_EQ(Huemimic(scratch_.Root(), measure + " --").status, 0);
    const std::string measured = ReadFile(Path("out.hist"));
    ASSERT_FALSE(measured.empty());

    // Closed before the command starts.
    fs::remove(Path("out.hist"));
    // `>&-` makes the shell start the command with no descriptor 1 at all, unlike a pipe whose
    // reader leaves later.
    const Outcome closed = Huemimic(scratch_.Root(), measure + " -", ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "huemimic: standard output is closed: there is nowhere to send the frames\n");
    // The script ran before the output was looked at: its file is whole.
    EXPECT_EQ(ReadFile(Path("out.hist")), measured);

    // Closed by the reader after the first bytes of a long clip.
    fs::remove(Path("out.hist"));
    // 100000 frames of 768 bytes are about 77 MB, far more than a pipe buffers, so the command is
    // still writing when the reader closes its end.
    const CommandOutcome cut = RunHuemimicIntoClosingReader(
        scratch_.Root(),
        "--eval 'BlankClip(width=32, height=16, length=100000).WriteHistogram(\"out.hist\", every=50000)' -",
        200);
    EXPECT_EQ(cut.status, 1);
    // `rfind(text, 0) == 0` tests for a prefix. The rest of the message says how far the output
    // got, which depends on timing, so it is left open.
    EXPECT_EQ(cut.err.rfind("huemimic: output closed by the reader after ", 0), 0u) << cut.err;
    const std::string flat = ReadFile(Path("out.hist"));
    // A complete file has three lines here. One cut off before its last newline would count fewer.
    EXPECT_EQ(std::count(flat.begin(), flat.end(), '\n'), 3) << "a whole histogram file";
}

TEST_F(CommandFaultTest, AStreamThatFailsMidMeasurementKeepsThePreviousHistogram) {
    WriteFile(Path("out.hist"), "previous histogram\n");
    WriteFile(Path("out.polar"), "previous histogram\n");
    // The header and five frames of the ten that the script expects.
    const std::string stream = ReadFile(Path("in.y4m"));
    // A Y4M frame is the marker "FRAME\n" of 6 bytes and then the 4:2:0 planes: 32 * 16 * 3 / 2 =
    // 768, so 774 bytes in all.
    const std::size_t frame = 6 + 32 * 16 * 3 / 2;
    // Keeps the header line, five whole frames (5 * 774 = 3870 bytes) and 100 bytes more. Those
    // are the 6-byte marker and 94 bytes of picture, so the stream stops inside the frame with
    // index 5, as the message below says.
    WriteFile(Path("cut.y4m"), stream.substr(0, stream.find('\n') + 1 + 5 * frame + 100));
    struct Row {
        const char* function;
        const char* file;
    };
    for (const Row& row : {Row{"WriteHistogram", "out.hist"}, Row{"WritePolarHistogram", "out.polar"}}) {
        // The function name starts at column 27, right after the 26 characters of `Y4MSource("-",
        // frames=10).`, which is the 1:27 in the expected message. Changing the source call moves
        // that column.
        const std::string script =
            std::string("--eval 'Y4MSource(\"-\", frames=10).") + row.function + "(\"" + row.file + "\")' --";
        const Outcome outcome = Huemimic(scratch_.Root(), script, "", "cat cut.y4m");
        EXPECT_EQ(outcome.status, 1) << row.function;
        // The error is the measuring function's, at the place where it is called.
        EXPECT_EQ(outcome.err, "huemimic: eval:1:27: Y4MSource: '-' ends inside frame 5 (of 10)\n")
            << row.function;
        EXPECT_EQ(ReadFile(Path(row.file)), "previous histogram\n") << row.function;
    }
    // Listing the whole directory also shows that the failed runs left no temporary file beside
    // the old histograms.
    EXPECT_EQ(DirectoryEntries(scratch_.Root()),
              (std::vector<std::string>{"cut.y4m", "in.y4m", "out.hist", "out.polar"}));
}

TEST_F(CommandFaultTest, AFrameOutputThatCannotBeWrittenKeepsThePreviousFile) {
    const std::string clip = "--eval 'Y4MSource(\"in.y4m\")' ";
    // A directory the unprivileged user "nobody" may enter but not write.
    fs::create_directory(Path("locked"));
    WriteFile(Path("locked/out.y4m"), "previous output\n");
    // Without an option fs::permissions replaces the mode. The user nobody is neither owner nor
    // group here, so the "others" bits decide: it needs to enter the scratch directory and, with
    // the next line, to read the input clip.
    fs::permissions(scratch_.Root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Path("in.y4m"), fs::perms::others_read, fs::perm_options::add);
    fs::permissions(Path("locked"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Taking write permission from the owner as well makes the directory refuse an ordinary user
    // who runs the tests and owns it. The lock is on the directory and not on out.y4m, so what
    // fails is creating a file next to the old one.
    fs::permissions(Path("locked"), fs::perms::owner_write, fs::perm_options::remove);
    // Root passes every permission check, so the command runs as nobody then:
    // a copy of it and its plug-in, since nobody may not reach the build tree.
    std::string program = HUEMIMIC_CLI_PATH;
    if (geteuid() == 0) {
        fs::create_directory(Path("bin"));
        fs::copy_file(HUEMIMIC_CLI_PATH, Path("bin/huemimic"));
        fs::copy_file(HUEMIMIC_PLUGIN_PATH, Path("bin/libhuemimic.so"));
        for (const char* name : {"bin", "bin/huemimic", "bin/libhuemimic.so"})
            fs::permissions(Path(name), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        // `--clear-groups` drops root's supplementary groups, which could otherwise still grant
        // access. The shell opens the redirections before setpriv changes the user, so .stderr can
        // be created although nobody may not write to the scratch directory.
        program = "setpriv --reuid=65534 --regid=65534 --clear-groups " + ShellQuote(Path("bin/huemimic"));
    }
    const Outcome locked = Huemimic(scratch_.Root(), clip + "locked/out.y4m", "> /dev/null", "", program);
    // Given back before the checks, because an ordinary user could not delete out.y4m from a
    // directory without write permission.
    fs::permissions(Path("locked"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.err, "huemimic: cannot write 'locked/out.y4m': Permission denied\n");
    EXPECT_EQ(ReadFile(Path("locked/out.y4m")), "previous output\n");
    // Together with the unchanged content, this shows that no partial file was left next to the
    // old one.
    EXPECT_EQ(DirectoryEntries(Path("locked")), std::vector<std::string>{"out.y4m"});
}

// A tmpfs of 64 KiB, where we may mount one, that the frames overflow mid-write.
TEST_F(CommandFaultTest, AFullDiskKeepsThePreviousFile) {
    // A second directory serves as mount point, so only the output runs out of space. The
    // command's .stderr and .stdout stay in `scratch_`, where there is room for the error message.
    ScratchDirectory disk;
    // The user is checked first, so mount is tried only as root. It can fail even then, for
    // example in a container without that privilege, and the test is skipped instead of failing.
    if (geteuid() != 0 || mount("huemimic-test", disk.Root().c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const std::string out = disk.Path("out.y4m");
    WriteFile(out, "previous output\n");
    // 100 frames of 32 x 16 are 77 KB.
    const Outcome full =
        Huemimic(scratch_.Root(), "--eval 'BlankClip(width=32, height=16, length=100)' " + ShellQuote(out));
    // The content and the listing must be taken before the unmount, since a tmpfs loses its files
    // with it. No fatal assertion may stand between mount and unmount either: its early return
    // would leave the tmpfs mounted.
    const std::string kept = ReadFile(out);
    const std::vector<std::string> entries = DirectoryEntries(disk.Root());
    // MNT_DETACH takes the mount out of the tree at once, even if something still holds it busy,
    // so the directory underneath can be removed.
    umount2(disk.Root().c_str(), MNT_DETACH);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "huemimic: cannot write '" + out + "': No space left on device\n");
    EXPECT_EQ(kept, "previous output\n");
    EXPECT_EQ(entries, std::vector<std::string>{"out.y4m"});
}

TEST_F(CommandFaultTest, ScriptFilesThatAreNoScripts) {
    WriteFile(Path("empty.avs"), "");
    // The length 10 is given because the bytes contain zeros, at which a plain C string would end.
    // The literal is split after `\x7f` because the E that follows is a hexadecimal digit and
    // would be read as part of the escape.
    WriteFile(Path("binary.avs"), std::string("\x7f"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10) +
                                      std::string(1000, '\0'));
    // One byte more than 16 MiB (16777216), the smallest size that the limit has to refuse.
    WriteFile(Path("huge.avs"), std::string((16u << 20) + 1, '#'));
    WriteFile(Path("long-line.avs"), "x = \"" + std::string(100000, 'a') + "\"\n");
    struct Row {
        std::string script;
        std::string err;
    };
    // /dev/zero has no end, so its row passes only if reading stops at the limit. In long-line.avs
    // the reported column 65537 is the first one past the 65536 bytes allowed.
    const std::vector<Row> rows = {
        {"empty.avs",
         "huemimic: the script returns nothing, not a clip, so there are no frames to write: end it "
         "with a clip, or use -- as OUTPUT\n"},
        {"huge.avs", "huemimic: cannot read script 'huge.avs': it is larger than 16 MiB\n"},
        {"/dev/zero", "huemimic: cannot read script '/dev/zero': it is larger than 16 MiB\n"},
        {"long-line.avs", "huemimic: long-line.avs:1:65537: the line is longer than 65536 bytes\n"},
        {".", "huemimic: cannot read script '.': Is a directory\n"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Huemimic(scratch_.Root(), ShellQuote(row.script) + " -");
        EXPECT_EQ(outcome.status, 1) << row.script;
        EXPECT_EQ(outcome.err, row.err) << row.script;
    }
    // A binary file fails at its first byte, which the message shows.
    const Outcome binary = Huemimic(scratch_.Root(), "binary.avs -");
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.err.rfind("huemimic: binary.avs:1:1: ", 0), 0u) << binary.err;
    // The doubled backslash looks for the four visible characters \x7F: the message must spell the
    // byte out, not send it raw to the terminal.
    EXPECT_NE(binary.err.find("\\x7F"), std::string::npos) << binary.err;
}

// The host's sources and histogram functions, called as a script calls them.
class HostReaderFaultTest : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so `host_` is ready. Registration has to
    // come before the first Outcome call, which looks functions up by name.
    HostReaderFaultTest() {
        RegisterFileSources(host_.Env());
        RegisterAnalysisFunctions(host_.Env());
    }
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    // Returns the error text of a call, or "no error" if it succeeds, so a table row can compare
    // one string. Inside this class the name hides the struct Outcome above. Only AvisynthError is
    // turned into text; another exception type leaves the method and fails the test.
    std::string Outcome(const std::string& function, const std::vector<AVSValue>& positional,
                        const std::vector<NamedArgument>& named = {}) {
        try {
            const AVSValue result = host_.Call(function, positional, named);
            // A clip can be created without trouble and fail only when it is read, so one frame is
            // requested as well. It is frame 0 alone: damage further on has to be reported by the
            // call itself.
            if (result.IsClip()) result.AsClip()->GetFrame(0, &host_.Env());
        } catch (const AvisynthError& error) {
            return error.what();
        }
        return "no error";
    }

    TestHost host_;
    ScratchDirectory scratch_;
};

TEST_F(HostReaderFaultTest, SourcesRefuseBrokenFiles) {
    ASSERT_EQ(
        RunCommand(
            "ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=32x16:rate=25 -frames:v 3 -pix_fmt yuv420p "
            "-f yuv4mpegpipe " +
            ShellQuote(Path("good.y4m"))),
        0);
    const std::string good = ReadFile(Path("good.y4m"));
    WriteFile(Path("empty"), "");
    // Takes 100 bytes from the last of three frames, leaving 768 - 100 = 668. Outcome reads only
    // frame 0, which is whole, so the expected error about frame 2 has to come up when the source
    // is opened.
    WriteFile(Path("cut.y4m"), good.substr(0, good.size() - 100));
    WriteFile(Path("binary"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, '\xee'));
    WriteFile(Path("digits"), std::string(50'000'000, '7'));
    // The header has no newline, so a reader looking for its end without a limit would go through
    // all 50 MB.
    WriteFile(Path("long-header.y4m"), "YUV4MPEG2 W16 H16 X" + std::string(50'000'000, 'x'));
    struct Row {
        std::string function;
        std::string file;
        std::vector<NamedArgument> named;
        std::string message;
    };
    const auto q = [this](const std::string& name) { return "'" + Path(name) + "'"; };
    // RawSource counts all bytes as picture data. For digits, 65104 * 768 = 49999872 leaves 128 of
    // the 50000000. For cut.y4m the Y4M header and frame markers count too: 56 + 3 * 774 - 100 =
    // 2278, and 2 * 768 = 1536 leaves 742. These two figures therefore depend on ffmpeg writing a
    // 56-byte header.
    const std::vector<Row> rows = {
        {"Y4MSource", "empty", {}, "Y4MSource: " + q("empty") + " is empty"},
        {"Y4MSource",
         "cut.y4m",
         {},
         "Y4MSource: " + q("cut.y4m") +
             " ends inside frame 2 (668 of 768 bytes): frames=2 reads the whole frames before it"},
        {"Y4MSource",
         "binary",
         {},
         "Y4MSource: " + q("binary") + " is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")"},
        {"Y4MSource",
         "digits",
         {},
         "Y4MSource: " + q("digits") + " is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")"},
        {"Y4MSource",
         "/dev/zero",
         {{"frames", 2}},
         "Y4MSource: '/dev/zero' is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")"},
        {"Y4MSource",
         "long-header.y4m",
         {},
         "Y4MSource: " + q("long-header.y4m") + " has a stream header longer than 4096 bytes"},
        {"RawSource", "empty", {}, "RawSource: " + q("empty") + " is empty"},
        {"RawSource",
         "digits",
         {},
         "RawSource: " + q("digits") +
             " holds 50000000 bytes, not a whole number of 768-byte frames "
             "of 32x16 I420 (65104 frames and 128 bytes more): check width, height and pixel_type"},
        {"RawSource",
         "cut.y4m",
         {},
         "RawSource: " + q("cut.y4m") +
             " holds 2278 bytes, not a whole number of 768-byte frames "
             "of 32x16 I420 (2 frames and 742 bytes more): check width, height and pixel_type"},
    };
    for (const Row& row : rows) {
        // Device paths start with a slash and are used as they are; other names are placed in the
        // scratch directory.
        const std::string path = row.file[0] == '/' ? row.file : Path(row.file);
        std::vector<AVSValue> positional{path};
        // Raw data carries no dimensions, so width and height go with the path. 32 x 16 gives the
        // 768-byte frames named in the messages.
        if (row.function == "RawSource") positional = {path, 32, 16};
        EXPECT_EQ(Outcome(row.function, positional, row.named), row.message)
            << row.function << " " << row.file;
    }
    // What ffms2 makes of files that hold no video is its own wording; ours is the frame around it.
    for (const std::string file : {"empty", "binary", "digits"}) {
        const std::string outcome = Outcome("VideoSource", {Path(file)});
        EXPECT_EQ(outcome.rfind("VideoSource: ", 0), 0u) << file << ": " << outcome;
        EXPECT_NE(outcome.find(Path(file)), std::string::npos) << file << ": " << outcome;
    }
}

TEST_F(HostReaderFaultTest, HistogramFunctionsRefuseBrokenFilesAndKeepThePicture) {
    // Lets the host write the valid histogram itself, so good.hist follows the format that the
    // readers under test accept.
    host_.Call("WriteHistogram",
               {MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 1),
                         [](int plane, int x, int y) { return static_cast<std::uint8_t>(plane + x * y); }),
                Path("good.hist")});
    const std::string good = ReadFile(Path("good.hist"));
    WriteFile(Path("empty"), "");
    WriteFile(Path("cut.hist"), good.substr(0, good.size() / 2));
    WriteFile(Path("binary"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, '\xee'));
    // The label is right, so parsing gets as far as the first value, a single number of 50 million
    // digits. The file stays below the 64 MiB limit, otherwise the size check would answer first.
    WriteFile(Path("digits"), "Y\t" + std::string(50'000'000, '7'));
    WriteFile(Path("picture.svg"), "previous picture\n");
    struct Row {
        std::string file;
        std::string description;
    };
    const std::vector<Row> rows = {
        {"empty", "line 1: expected label Y, found the end of the file"},
        {"binary", "line 1: expected label Y, found the byte 0x89"},
        {"digits", "line 1: value 1 is not a number"},
        {"/dev/zero", "it is larger than 64 MiB"},
        {"missing", "No such file or directory"},
    };
    for (const Row& row : rows) {
        const std::string path = row.file[0] == '/' ? row.file : Path(row.file);
        const std::string reason = "cannot read histogram file '" + path + "': " + row.description;
        // The broken file is the second argument here and the first one in MatchPicture below,
        // with a good histogram in the other place, so the reason can only be about the broken
        // one.
        EXPECT_EQ(Outcome("HistogramDistance", {Path("good.hist"), path}), "HistogramDistance: " + reason)
            << row.file;
        EXPECT_EQ(Outcome("MatchPicture", {path, Path("good.hist"), Path("picture.svg")}),
                  "MatchPicture: " + reason)
            << row.file;
    }
    // One check after the loop is enough: a MatchPicture call in any of the rows that touched the
    // picture would have changed this text.
    EXPECT_EQ(ReadFile(Path("picture.svg")), "previous picture\n");
    const std::string cut =
        Outcome("MatchPicture", {Path("cut.hist"), Path("good.hist"), Path("picture.svg")});
    // Half of the file ends within its second line. How many values are left there depends on the
    // length of the numbers, so only the text before the count is compared.
    EXPECT_EQ(cut.rfind("MatchPicture: cannot read histogram file '" + Path("cut.hist") +
                            "': line 2: expected 256 values, found ",
                        0),
              0u)
        << cut;
    EXPECT_EQ(ReadFile(Path("picture.svg")), "previous picture\n");
    // /dev/full can be opened but fails each write with "no space left". Both histograms are good,
    // so the call gets past reading and the error comes from writing the picture.
    EXPECT_EQ(Outcome("MatchPicture", {Path("good.hist"), Path("good.hist"), "/dev/full"}),
              "MatchPicture: cannot write '/dev/full': No space left on device");
}

}  // namespace
