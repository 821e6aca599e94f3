/*
 * Checks the huemimic command from the outside and some of its parts from within. Command lines
 * are parsed in-process and flattened into one text by Describe, while the run tests start the
 * built program in a scratch directory and compare its exit status, standard output, standard
 * error and the files it leaves. The video tests need ffmpeg, which supplies both the input and
 * the expected frames. The progress tests work on the formatter and the meter directly, with a
 * clock of their own. Many checks are tables of rows, and a failing row prints its arguments or
 * options.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "frameserver/cli/command_line.h"
#include "frameserver/cli/command_runner.h"
#include "frameserver/environment/progress.h"
#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

using Outcome = CommandOutcome;

// The program runs inside the scratch directory, so relative names in arguments and scripts mean
// files there. `arguments` is shell text, quotes included. The caller that passes `input` gives a
// shell command whose output becomes standard input, not the bytes themselves.
Outcome Huemimic(const ScratchDirectory& directory, const std::string& arguments,
                 const std::string& input = "") {
    return RunHuemimic(directory.Root(), arguments, input);
}

// The bytes we expect of a BlankClip frame in 4:2:0: every sample of a plane the same.
std::string FlatFrame(int width, int height, char y, char u, char v) {
    // Chroma planes have half the width and half the height, so each is a quarter of the luma:
    // 16x8 gives 128 + 32 + 32 = 192 bytes. Width and height must be even.
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    return std::string(luma, y) + std::string(luma / 4, u) + std::string(luma / 4, v);
}

// Flattens a parsed command into one text, so a single comparison covers the fields listed here
// and a failure shows them side by side. An option not given appears as -, an empty string as
// nothing, and a print action without its text, which other tests check.
std::string Describe(const CommandLine& command) {
    if (command.action == CommandLine::Action::kUsageError) return "usage error: " + command.text;
    if (command.action == CommandLine::Action::kPrint) return "print";
    const CommandOptions& o = command.options;
    std::string text = "script=" + o.script_path + " eval=" + (o.eval_text ? *o.eval_text : "-") +
                       " output=" + o.output +
                       " container=" + (o.container == Container::kRaw ? "raw" : "y4m") +
                       " start=" + (o.start ? std::to_string(*o.start) : "-") +
                       " end=" + (o.end ? std::to_string(*o.end) : "-") + " info=" + (o.info ? "1" : "0") +
                       " progress=" + (o.progress ? "1" : "0") + " plugin=" + o.plugin_path + " vars=";
    for (const NamedArgument& variable : o.variables)
        text += variable.name + ":" + variable.value.AsString("?") + ";";
    return text;
}

TEST(CommandLineTest, ParsesOptionsAndPositionals) {
    const std::string plugin = DefaultPluginPath();
    // The tail shared by the rows that change neither progress nor plug-in. It ends in vars= so
    // that a row with variables can append them.
    const std::string rest = " progress=0 plugin=" + plugin + " vars=";
    struct Row {
        std::vector<const char*> argv;
        std::string expected;
    };
    // A first -- ahead of -odd.avs ends the options, so a script name may start with a dash; a --
    // in the place of OUTPUT discards the frames. With --eval the first positional is already
    // OUTPUT. Container names ignore case (RAW). KEY=VALUE is split at the first equals sign, so
    // Key2=a=b sets Key2 to a=b; the value may be empty, the key may not. Variable names ignore
    // case, so SIZE clashes with Size, and repeating a variable is refused even with the same
    // value.
    const Row rows[] = {
        {{"a.avs", "out.y4m"},
         "script=a.avs eval=- output=out.y4m container=y4m start=- end=- info=0" + rest},
        {{"a.avs", "-"}, "script=a.avs eval=- output=- container=y4m start=- end=- info=0" + rest},
        {{"a.avs", "--"}, "script=a.avs eval=- output=-- container=y4m start=- end=- info=0" + rest},
        {{"--", "-odd.avs", "--"},
         "script=-odd.avs eval=- output=-- container=y4m start=- end=- info=0" + rest},
        {{"--eval", "BlankClip", "-"},
         "script= eval=BlankClip output=- container=y4m start=- end=- info=0" + rest},
        {{"--eval", "BlankClip", "--"},
         "script= eval=BlankClip output=-- container=y4m start=- end=- info=0" + rest},
        {{"-i", "a.avs"}, "script=a.avs eval=- output= container=y4m start=- end=- info=1" + rest},
        {{"-c", "RAW", "-s", "3", "-e", "3", "a.avs", "o"},
         "script=a.avs eval=- output=o container=raw start=3 end=3 info=0" + rest},
        {{"--container=raw", "--start=0", "a.avs", "o"},
         "script=a.avs eval=- output=o container=raw start=0 end=- info=0" + rest},
        {{"-a", "k=v", "--arg", "Key2=a=b", "-a", "e=", "a.avs", "o"},
         "script=a.avs eval=- output=o container=y4m start=- end=- info=0" + rest + "k:v;Key2:a=b;e:;"},
        {{"-p", "--plugin", "/x/lib.so", "a.avs", "o"},
         "script=a.avs eval=- output=o container=y4m start=- end=- info=0 progress=1 plugin=/x/lib.so vars="},
        {{"--help"}, "print"},
        {{"-v"}, "print"},
        // Usage errors.
        {{}, "usage error: give a SCRIPT file, or the script text with --eval (see --help)"},
        {{"a.avs"}, "usage error: give an OUTPUT: a file, - for standard output or -- to discard the frames"},
        {{"a.avs", "o", "p"}, "usage error: The following argument was not expected: p (see --help)"},
        {{"a.avs", "o", "--"}, "usage error: too many arguments: 'o' and -- are both an OUTPUT"},
        {{"--eval", "x", "o", "p"}, "usage error: with --eval, give only OUTPUT, not also 'o'"},
        {{"--bogus", "a.avs", "o"},
         "usage error: The following argument was not expected: --bogus (see --help)"},
        {{"-s", "-1", "a.avs", "o"}, "usage error: --start must be 0 or more, not -1"},
        {{"-e", "-2", "a.avs", "o"}, "usage error: --end must be 0 or more, not -2"},
        {{"-s", "5", "-e", "2", "a.avs", "o"}, "usage error: --start 5 is after --end 2"},
        {{"-s", "x", "a.avs", "o"}, "usage error: Could not convert: --start = x (see --help)"},
        {{"-a", "novalue", "a.avs", "o"},
         "usage error: -a 'novalue': expected KEY=VALUE, KEY a name of letters, digits and _"},
        {{"-a", "1x=2", "a.avs", "o"},
         "usage error: -a '1x=2': expected KEY=VALUE, KEY a name of letters, digits and _"},
        {{"-a", "=2", "a.avs", "o"},
         "usage error: -a '=2': expected KEY=VALUE, KEY a name of letters, digits and _"},
        {{"-a", "x=1", "-a", "x=2", "a.avs", "o"},
         "usage error: -a 'x=2': the variable x is already set by -a 'x=1'"},
        {{"-a", "x=1", "-a", "x=1", "a.avs", "o"},
         "usage error: -a 'x=1': the variable x is already set by -a 'x=1'"},
        {{"-a", "Size=1", "-a", "k=v", "--arg=SIZE=2", "a.avs", "o"},
         "usage error: -a 'SIZE=2': the variable SIZE is already set by -a 'Size=1'"},
    };
    for (const Row& row : rows) {
        std::vector<const char*> argv = {"huemimic"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        std::string words;
        for (const char* word : row.argv) words += std::string(word) + " ";
        EXPECT_EQ(Describe(ParseCommandLine(static_cast<int>(argv.size()), argv.data())), row.expected)
            << words;
    }
    // -c takes only the containers there are.
    const char* container[] = {"huemimic", "-c", "mp4", "a.avs", "o"};
    const std::string refused = Describe(ParseCommandLine(5, container));
    EXPECT_EQ(refused.rfind("usage error: --container: mp4 not in {y4m,raw}", 0), 0u) << refused;
}

TEST(CommandLineTest, HelpDocumentsEveryOption) {
    const char* argv[] = {"huemimic", "--help"};
    const std::string help = ParseCommandLine(2, argv).text;
    // Short and long names are looked for together, as in -a,--arg, so dropping either form is
    // noticed.
    for (const char* option :
         {"SCRIPT", "OUTPUT", "--eval", "-a,--arg", "-c,--container", "-s,--start", "-e,--end", "-i,--info",
          "-p,--progress", "--plugin", "-v,--version", "-h,--help",
          "Exit status: 0 on success, 1 when the script or the output fails, 2 for a wrong command line,\n"
          "128 + the signal's number after SIGINT, SIGTERM or SIGHUP."}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(CommandTest, ExitStatusesAndMessages) {
    ScratchDirectory scratch;
    // The blank line counts, and the call starts after "c = ", hence 3:5 in the expected message.
    // The two .hist files don't exist here, so a message about the format also shows that it is
    // checked before they are read.
    WriteFile(scratch.Path("match.avs"),
              "a = BlankClip(pixel_type=\"YUY2\")  # a format the plug-in refuses\n\nc = Huemimic(a, "
              "\"a.hist\", \"b.hist\")\n");
    struct Row {
        std::string arguments;
        int status;
        std::string err;
    };
    // Status 2 is a wrong command line and 1 a failed run. a.avs isn't in the directory, yet the
    // complaint is about the range: the command line is checked before the script is read. Columns
    // count from 1, so after the ten characters of BlankClip( the end of the line is column 11. A
    // clip of 10 frames ends at frame 9, so -e 10 is one too far. A variable set with -a is a
    // string, which is why n=5 can't serve as a length.
    const Row rows[] = {
        {"", 2, "huemimic: give a SCRIPT file, or the script text with --eval (see --help)\n"},
        {"-s 5 -e 2 a.avs -", 2, "huemimic: --start 5 is after --end 2\n"},
        {"-a x=1 -a x=2 --eval 'BlankClip' -", 2,
         "huemimic: -a 'x=2': the variable x is already set by -a 'x=1'\n"},
        {"match.avs -", 1,
         "huemimic: match.avs:3:5: " + RefusalOf("Huemimic", kTakesYUVOrRGB, "YUY2") + "\n"},
        {"missing.avs -", 1, "huemimic: cannot read script 'missing.avs': No such file or directory\n"},
        {"--eval 'BlankClip(' -", 1, "huemimic: eval:1:11: expected a value, found the end of the line\n"},
        {"--eval 'BlankClip(pixel_type=\"RGB32\")' -", 1,
         "huemimic: Y4M output takes YUV and grey clips, not RGB32: write it with -c raw (BGRA rows)\n"},
        {"--eval 'x = 1' -", 1,
         "huemimic: the script returns nothing, not a clip, so there are no frames to write: end it with a "
         "clip, "
         "or use -- as OUTPUT\n"},
        {"--eval 'x = 1' -i", 1,
         "huemimic: the script returns nothing, not a clip, so there are no frames to describe\n"},
        {"--eval 'BlankClip(length=10)' -s 12 -", 1,
         "huemimic: --start 12 is beyond the clip's last frame (9)\n"},
        {"--eval 'BlankClip(length=10)' -e 10 -", 1,
         "huemimic: --end 10 is beyond the clip's last frame (9)\n"},
        {"-a n=5 --eval 'BlankClip(length=n)' -", 1,
         "huemimic: eval:1:1: BlankClip: argument 'length' must be an int, not a string\n"},
        {"--eval 'BlankClip(length=3)' /dev/full", 1,
         "huemimic: cannot write '/dev/full': No space left on device\n"},
        {"--eval 'BlankClip(length=3)' no/such/dir/out.y4m", 1,
         "huemimic: cannot write 'no/such/dir/out.y4m': No such file or directory\n"},
        // A script that only measures may end in any value when nothing is written.
        {"--eval 'x = 1' --", 0, ""},
        {"--eval 'BlankClip(length=3)' --", 0, ""},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Huemimic(scratch, row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.arguments;
        EXPECT_EQ(outcome.err, row.err) << row.arguments;
        // Holds for the failing rows too: not even a stream header may come out before the
        // failure.
        EXPECT_EQ(outcome.out, "") << row.arguments;
    }
    // The loader's reason is the runtime's; the line and the status are ours.
    const Outcome no_plugin = Huemimic(scratch, "--plugin /nonexistent/libnone.so --eval 'BlankClip' -");
    EXPECT_EQ(no_plugin.status, 1);
    // The dot doesn't match a line break, so the reason may be any text as long as the message
    // stays on one line.
    EXPECT_TRUE(std::regex_match(no_plugin.err,
                                 std::regex("huemimic: cannot load plug-in '/nonexistent/libnone.so': .+\n")))
        << no_plugin.err;
}

TEST(CommandTest, PrintsHelpVersionAndInfoToStandardOutput) {
    ScratchDirectory scratch;
    struct Row {
        std::string arguments;
        std::string out;
    };
    // The rate 29.97 is turned into the exact fraction 30000/1001. In the last row the script
    // takes its pixel type from -a, and the variable it doesn't use is no error.
    const Row rows[] = {
        {"-v", HuemimicVersion() + "\n"},
        {"-i --eval 'BlankClip(width=16, height=8, length=7, fps=29.97, pixel_type=\"RGB32\")'",
         "width: 16\nheight: 8\npixel_type: RGB32\nframes: 7\nfps: 30000/1001 (29.970)\n"},
        {"-a kind=I420 -a size=ignored --eval 'BlankClip(width=32, height=8, length=1, pixel_type=kind)' -i "
         "-",
         "width: 32\nheight: 8\npixel_type: I420\nframes: 1\nfps: 25/1 (25.000)\n"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Huemimic(scratch, row.arguments);
        EXPECT_EQ(outcome.status, 0) << row.arguments << ": " << outcome.err;
        EXPECT_EQ(outcome.out, row.out) << row.arguments;
        EXPECT_EQ(outcome.err, "") << row.arguments;
    }
    // With standard output closed, a file still gets the frames and nothing else.
    const std::string in_scratch = "cd " + ShellQuote(scratch.Root()) + " && " HUEMIMIC_CLI_PATH " ";
    std::string err;
    // With descriptor 1 free, the next file the program opens could be given that number, and
    // whatever is printed would land among the frames. The exact comparison below would show such
    // extra bytes.
    EXPECT_EQ(RunCommand(
                  "{ " + in_scratch + "--eval 'BlankClip(width=8, height=8, length=1)' -c raw out.raw >&-; }",
                  &err),
              0)
        << err;
    EXPECT_EQ(ReadFile(scratch.Path("out.raw")), FlatFrame(8, 8, 0x10, '\x80', '\x80'));
    EXPECT_EQ(RunCommand("{ " + in_scratch + "--eval 'BlankClip' - >&-; }", &err), 1);
    EXPECT_EQ(err, "huemimic: standard output is closed: there is nowhere to send the frames\n");

    const Outcome help = Huemimic(scratch, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: huemimic"), std::string::npos);
    // --info into a file.
    const Outcome to_file = Huemimic(scratch, "-i --eval 'BlankClip(width=8, height=8, length=2)' info.txt");
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(ReadFile(scratch.Path("info.txt")),
              "width: 8\nheight: 8\npixel_type: YV12\nframes: 2\nfps: 25/1 (25.000)\n");
}

// With standard error closed the run goes on, its messages go nowhere (not
// into the output) and the status is the run's own.
TEST(CommandTest, RunsWithStandardErrorClosed) {
    ScratchDirectory scratch;
    // The brace opened here is closed by the text added after each row's arguments, where 2>&-
    // closes standard error for huemimic alone. The group's status is that of its last command, so
    // the program's own status comes back.
    const std::string in_scratch = "{ cd " + ShellQuote(scratch.Root()) + " && " HUEMIMIC_CLI_PATH " ";
    const std::string clip = "--eval 'BlankClip(width=8, height=8, length=3)' -c raw ";
    const std::string frames = FlatFrame(8, 8, 0x10, '\x80', '\x80') + FlatFrame(8, 8, 0x10, '\x80', '\x80') +
                               FlatFrame(8, 8, 0x10, '\x80', '\x80');
    struct Row {
        std::string arguments;
        int status;
        std::string out;   // standard output
        std::string file;  // out.raw afterwards, "none" when absent
    };
    // The -p row has progress to report, which must not slip into out.raw. The last two rows fail
    // and leave no out.raw, and their status is all that tells a failed run from a wrong command
    // line.
    const Row rows[] = {
        {clip + "out.raw", 0, "", frames},
        {"-p " + clip + "out.raw", 0, "", frames},
        {clip + "-", 0, frames, "none"},
        {"--eval 'Nope' out.raw", 1, "", "none"},
        {"-s x " + clip + "out.raw", 2, "", "none"},
    };
    for (const Row& row : rows) {
        // A file left by the row before would hide a run that writes none.
        std::remove(scratch.Path("out.raw").c_str());
        std::string out;
        EXPECT_EQ(RunCommand(in_scratch + row.arguments + " 2>&-; }", &out), row.status) << row.arguments;
        EXPECT_EQ(out, row.out) << row.arguments;
        EXPECT_EQ(FileExists(scratch.Path("out.raw")) ? ReadFile(scratch.Path("out.raw")) : "none", row.file)
            << row.arguments;
    }
}

TEST(CommandTest, WritesOnlyTheSelectedFramesToStandardOutput) {
    ScratchDirectory scratch;
    // Three different plane values make swapped planes visible. All four frames are alike, so this
    // test settles how many frames are written; which ones is settled by SelectsFramesByNumber.
    const std::string clip = "--eval 'BlankClip(width=16, height=8, length=4, color_yuv=$204060)'";
    const std::string header = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n";
    const std::string frame = FlatFrame(16, 8, 0x20, 0x40, 0x60);
    struct Row {
        std::string options;
        std::string out;
    };
    // Both ends are inclusive: -s 1 -e 2 gives two frames, -e 0 gives one, and -s 3 runs on to the
    // last frame, number 3. Raw output has neither the header nor the FRAME lines.
    const Row rows[] = {
        {"", header + "FRAME\n" + frame + "FRAME\n" + frame + "FRAME\n" + frame + "FRAME\n" + frame},
        {"-s 1 -e 2", header + "FRAME\n" + frame + "FRAME\n" + frame},
        {"-s 3", header + "FRAME\n" + frame},
        {"-s 2 -e 3", header + "FRAME\n" + frame + "FRAME\n" + frame},
        {"-e 3 -c raw", frame + frame + frame + frame},
        {"-e 0 -c raw", frame},
        {"-c raw -s 2", frame + frame},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Huemimic(scratch, clip + " " + row.options + " -");
        EXPECT_EQ(outcome.status, 0) << row.options << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << row.options;
        EXPECT_EQ(outcome.out, row.out) << row.options;
    }
    // A clip without frames is no error: the header alone is the whole output.
    const Outcome empty = Huemimic(scratch, "--eval 'BlankClip(width=16, height=8, length=0)' -");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, header);
}

// Gives each test its own in.y4m of ten frames, and in raw_ the same frames as plain bytes. ffmpeg
// does the conversion, so the expected frames don't pass through the code under test.
class CommandWithVideoTest : public ::testing::Test {
protected:
    // 64x48 frames that all differ, as ffmpeg's test source makes them.
    void SetUp() override {
        ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 "
                             "-pix_fmt yuv420p -f yuv4mpegpipe " +
                             ShellQuote(scratch_.Path("in.y4m")) + " && ffmpeg -v error -nostdin -i " +
                             ShellQuote(scratch_.Path("in.y4m")) + " -f rawvideo -pix_fmt yuv420p " +
                             ShellQuote(scratch_.Path("in.raw"))),
                  0);
        raw_ = ReadFile(scratch_.Path("in.raw"));
        // Ten frames of 64 * 48 * 3 / 2 = 4608 bytes are 46080. Frames cuts by that size, so a
        // wrong total must stop the test here.
        ASSERT_EQ(raw_.size(), 10u * kFrameSize);
    }
    // Both ends are inclusive: Frames(3, 6) is 4 frames, 18432 bytes from byte 13824 on.
    std::string Frames(int first, int last) const {
        return raw_.substr(first * kFrameSize, (last - first + 1) * kFrameSize);
    }

    static constexpr std::size_t kFrameSize = 64 * 48 * 3 / 2;
    ScratchDirectory scratch_;
    std::string raw_;
};

TEST_F(CommandWithVideoTest, SelectsFramesByNumber) {
    const Outcome outcome = Huemimic(scratch_, "--eval 'Y4MSource(\"in.y4m\")' -c raw -s 3 -e 6 out.raw");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(scratch_.Path("out.raw")), Frames(3, 6));
}

TEST_F(CommandWithVideoTest, RefusesAnOutputThatIsAFileTheRunReads) {
    WriteFile(scratch_.Path("s.avs"), "Y4MSource(\"in.y4m\")\n");
    WriteFile(scratch_.Path("measure.avs"), "Y4MSource(\"in.y4m\").WriteHistogram(\"measure.avs\")\n");
    ASSERT_EQ(symlink("in.y4m", scratch_.Path("link.y4m").c_str()), 0);
    // sv.mkv is a byte copy of in.y4m, so one saved content serves to check both. The directory
    // sub exists so that sub/../ leads somewhere.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(scratch_.Root()) + " && cp in.y4m sv.mkv && mkdir sub"), 0);
    struct Row {
        std::string arguments;
        std::string message;
    };
    // The rows cover the script as output, an input that the command would write to, and an output
    // of WriteHistogram that is the script, an input or the command's output. The file counts, not
    // its spelling: a symbolic link and a path through sub/.. are recognised. In the last row
    // out.y4m doesn't exist yet, so the two names must be matched without a file to look at.
    const std::vector<Row> rows = {
        {"s.avs s.avs", "huemimic: the output 's.avs' is the script itself\n"},
        {"-c raw s.avs sub/../s.avs", "huemimic: the output 'sub/../s.avs' is the script itself\n"},
        {"measure.avs --",
         "huemimic: measure.avs:1:21: WriteHistogram: the output 'measure.avs' is the script itself\n"},
        {"--eval 'Y4MSource(\"in.y4m\")' -c raw in.y4m",
         "huemimic: eval:1:1: Y4MSource: the input 'in.y4m' is also the command's output\n"},
        {"--eval 'Y4MSource(\"in.y4m\")' link.y4m",
         "huemimic: eval:1:1: Y4MSource: the input 'in.y4m' is also the command's output\n"},
        {"--eval 'VideoSource(\"sv.mkv\")' sv.mkv",
         "huemimic: eval:1:1: VideoSource: the input 'sv.mkv' is also the command's output\n"},
        {"--eval 'Y4MSource(\"in.y4m\").WriteHistogram(\"link.y4m\")' --",
         "huemimic: eval:1:21: WriteHistogram: the output 'link.y4m' is also an input of Y4MSource\n"},
        {"--eval 'Y4MSource(\"in.y4m\").WriteHistogram(\"sub/../out.y4m\")' out.y4m",
         "huemimic: eval:1:21: WriteHistogram: the output 'sub/../out.y4m' is also the command's output\n"},
    };
    const std::string video = ReadFile(scratch_.Path("in.y4m"));
    for (const Row& row : rows) {
        const Outcome outcome = Huemimic(scratch_, row.arguments);
        EXPECT_EQ(outcome.status, 1) << row.arguments;
        EXPECT_EQ(outcome.err, row.message) << row.arguments;
        // A refusal that came after the output was opened for writing could already have emptied
        // one of these files, so their contents are compared after every row.
        EXPECT_EQ(ReadFile(scratch_.Path("in.y4m")), video) << row.arguments;
        EXPECT_EQ(ReadFile(scratch_.Path("sv.mkv")), video) << row.arguments;
        EXPECT_EQ(ReadFile(scratch_.Path("s.avs")), "Y4MSource(\"in.y4m\")\n") << row.arguments;
        EXPECT_EQ(ReadFile(scratch_.Path("measure.avs")),
                  "Y4MSource(\"in.y4m\").WriteHistogram(\"measure.avs\")\n")
            << row.arguments;
    }
    std::string listing;
    RunCommand("ls -A " + ShellQuote(scratch_.Root()), &listing);
    EXPECT_EQ(listing, ".stderr\n.stdout\nin.raw\nin.y4m\nlink.y4m\nmeasure.avs\ns.avs\nsub\nsv.mkv\n");
}

// One run, one script: a file is written once, by any name; the first
// writer's file stays.
TEST_F(CommandWithVideoTest, RefusesASecondOutputToAFileTheRunWrote) {
    ASSERT_EQ(symlink("same.hist", scratch_.Path("link.hist").c_str()), 0);
    // ref.hist holds what WriteHistogram alone makes of the same video, for comparison with the
    // file the first writer leaves.
    WriteFile(scratch_.Path("ref.avs"), "Y4MSource(\"in.y4m\").WriteHistogram(\"ref.hist\")\n");
    ASSERT_EQ(Huemimic(scratch_, "ref.avs --").status, 0);
    const std::string first = "c = Y4MSource(\"in.y4m\")\nc.WriteHistogram(\"same.hist\")\n";
    struct Row {
        std::string second;
        std::string message;
    };
    // The second output is refused for another function, for another name of the file, and for a
    // function that takes files and not the clip. ref.hist exists by then, so the third row can't
    // fail for want of an input.
    const std::vector<Row> rows = {
        {"c.WritePolarHistogram(\"same.hist\")",
         "WritePolarHistogram: the output 'same.hist' was written already by WriteHistogram"},
        {"c.WriteHistogram(\"link.hist\", every=2)",
         "WriteHistogram: the output 'link.hist' was written already by WriteHistogram"},
        {"x = WriteHuemimicCurve(\"same.hist\", \"ref.hist\", \"ref.hist\")",
         "WriteHuemimicCurve: the output 'same.hist' was written already by WriteHistogram"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.second);
        // Without this, the file of the row before could pass for one written by this run.
        std::remove(scratch_.Path("same.hist").c_str());
        WriteFile(scratch_.Path("twice.avs"), first + row.second + "\n");
        const Outcome outcome = Huemimic(scratch_, "twice.avs --");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
        EXPECT_EQ(Difference(ReadFile(scratch_.Path("same.hist")), ReadFile(scratch_.Path("ref.hist"))), "");
    }
}

TEST_F(CommandWithVideoTest, AStreamThatEndsEarlyFailsAndKeepsThePreviousOutput) {
    WriteFile(scratch_.Path("out.y4m"), "previous");
    // The script asks for 12 frames and the stream holds 10, so the input runs out partway. The
    // message must contain that 10, and the earlier out.y4m must survive whole.
    const Outcome outcome = Huemimic(scratch_, "--eval 'Y4MSource(\"-\", frames=12)' out.y4m",
                                     "cat " + ShellQuote(scratch_.Path("in.y4m")));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("huemimic: Y4MSource: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("10"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(scratch_.Path("out.y4m")), "previous");
}

TEST_F(CommandWithVideoTest, PipesFramesThroughUnchanged) {
    // ffmpeg's frame checksums of its own test pattern, and of the same
    // pattern passed through huemimic between two ffmpegs.
    const std::string source =
        "ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=640x360:rate=25 -t 2 -pix_fmt yuv420p "
        "-f yuv4mpegpipe -";
    const std::string checksums = "ffmpeg -v error -f yuv4mpegpipe -i - -f framemd5 -";
    std::string alone, through;
    ASSERT_EQ(RunCommand(source + " | " + checksums, &alone), 0) << alone;
    const std::string status_file = scratch_.Path("status");
    // A pipeline returns the status of its last command, here ffmpeg, so huemimic's status is
    // written to a file on its own. The echo is redirected, so its text doesn't enter the stream.
    // frames=50 matches the source's 2 seconds at 25 frames a second.
    const int status =
        RunCommand(source + " | { " HUEMIMIC_CLI_PATH " --eval 'Y4MSource(\"-\", frames=50)' -; echo $? > " +
                       ShellQuote(status_file) + "; } | " + checksums,
                   &through);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(status_file), "0\n");
    // Two empty or cut listings would be equal too, so the length is checked before the
    // comparison.
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 60);  // ten header lines, 50 frames
    EXPECT_EQ(through, alone);
}

TEST(CommandTest, AReaderThatClosesThePipeEndsTheRunWithStatusOne) {
    ScratchDirectory scratch;
    // The reader closes after 100 bytes. How many frames are counted by then isn't fixed, so the
    // test accepts a number below the clip's 1000 and checks that the wording fits it: frame for
    // 1, frames otherwise.
    const CommandOutcome run =
        RunHuemimicIntoClosingReader(scratch.Root(), "--eval 'BlankClip(length=1000)' -", 100);
    EXPECT_EQ(run.status, 1);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        run.err, match, std::regex("huemimic: output closed by the reader after (\\d+) (frames?)\n")))
        << run.err;
    EXPECT_LT(std::stoi(match[1]), 1000);
    EXPECT_EQ(match[2] == "frame", match[1] == "1") << run.err;
}

// The count of frames the reader got, in words: a 1080p frame is larger than
// the pipe, so a reader that stops halfway through frame n + 1 got n.
TEST(CommandTest, AReaderThatClosesThePipeIsToldTheFramesInWords) {
    constexpr long kFrameBytes = 1920 * 1080 * 3 / 2;
    // The half frame leaves room for the stream header and the FRAME lines, which count among the
    // bytes read but are far smaller than half of a 3110400-byte frame.
    const struct {
        long bytes;
        const char* message;
    } rows[] = {
        {kFrameBytes / 2, "huemimic: output closed by the reader after 0 frames\n"},
        {kFrameBytes * 3 / 2, "huemimic: output closed by the reader after 1 frame\n"},
        {kFrameBytes * 5 / 2, "huemimic: output closed by the reader after 2 frames\n"},
    };
    ScratchDirectory scratch;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        const CommandOutcome run = RunHuemimicIntoClosingReader(
            scratch.Root(), "--eval 'BlankClip(width=1920, height=1080, length=20)' -", row.bytes);
        EXPECT_EQ(run.err, row.message);
    }
}

TEST(CommandTest, ShowsProgressOnStandardError) {
    ScratchDirectory scratch;
    const Outcome writing = Huemimic(scratch, "-p --eval 'BlankClip(width=16, height=8, length=5)' out.y4m");
    EXPECT_EQ(writing.status, 0) << writing.err;
    EXPECT_NE(writing.err.find("Frame: 5/5 ("), std::string::npos) << writing.err;
    EXPECT_EQ(writing.err.back(), '\n');
    // The header, then for each of 5 frames the 6 bytes of FRAME and its line end plus 192 bytes
    // of samples.
    EXPECT_EQ(ReadFile(scratch.Path("out.y4m")).size(),
              std::string("YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n").size() + 5 * (6 + 16 * 8 * 3 / 2));
    // While a measuring function reads a source's frames at load time.
    const Outcome measuring = Huemimic(
        scratch, "-p --eval 'BlankClip(width=16, height=8, length=7).WriteHistogram(\"h.hist\")' --");
    EXPECT_EQ(measuring.status, 0) << measuring.err;
    EXPECT_NE(measuring.err.find("Frame: 7/7"), std::string::npos) << measuring.err;
    EXPECT_TRUE(FileExists(scratch.Path("h.hist")));
}

TEST(ProgressTest, FormatsPositionRateAndTimeLeft) {
    struct Row {
        int done, total, fetched;
        double elapsed;
        const char* expected;
    };
    // Time left is the positions to go times the time per position so far: 38 left after 12 in
    // half a second is 1.58 s, shown as 2. With every fifth frame fetched, 10 fetches in a second
    // give 10 fps, while 50 positions in that second leave 1 s for the other 50. With no time
    // passed or no frame done there is no rate to give, so the bracket is left out. Longer times
    // stop at 99:59:59.
    const Row rows[] = {
        {12, 50, 12, 0.5, "Frame: 12/50 (24.00 fps, ETA 0:00:02)"},
        {1, 3600 * 25 + 1, 1, 1.0 / 25, "Frame: 1/90001 (25.00 fps, ETA 1:00:00)"},
        {50, 50, 50, 2.0, "Frame: 50/50 (25.00 fps, ETA 0:00:00)"},
        // Every fifth frame fetched: the rate counts fetches, the time left positions.
        {50, 100, 10, 1.0, "Frame: 50/100 (10.00 fps, ETA 0:00:01)"},
        {3, 10, 3, 0.0, "Frame: 3/10"},
        {0, 10, 0, 1.0, "Frame: 0/10"},
        {1, 1000000000, 1, 10.0, "Frame: 1/1000000000 (0.10 fps, ETA 99:59:59)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FormatProgress(row.done, row.total, row.fetched, row.elapsed), row.expected);
    }
}

TEST(ProgressTest, RefreshesAtMostTwiceASecondAndEndsTheLine) {
    double now = 100.0;
    std::string shown;
    // The meter gets both its output and its clock from outside. The clock reads `now` by
    // reference, so setting it before Update decides the time the meter sees.
    ProgressMeter meter([&](const std::string& text) { shown += text; }, [&] { return now; });
    const double times[] = {100.1, 100.3, 100.55, 100.6, 100.9, 101.0};
    int frame = 0;
    for (const double time : times) {
        now = time;
        ++frame;
        // The last argument is the start time: frame 1 at 100.1 is 0.1 s in, hence 10 fps, and
        // frame 4 at 100.6 gives 4 / 0.6 = 6.67.
        meter.Update(frame, 10, frame, 100.0);
    }
    // Shown at 100.1 and 100.6 (half a second later); 100.3, 100.55, 100.9
    // and 101.0 are held back, and the last of them is shown by Finish.
    meter.Finish();
    EXPECT_EQ(shown,
              "\rFrame: 1/10 (10.00 fps, ETA 0:00:01)"
              "\rFrame: 4/10 (6.67 fps, ETA 0:00:01) "  // padded over the longer line before
              "\rFrame: 6/10 (6.00 fps, ETA 0:00:01)\n");
    shown.clear();
    // The line is already ended, so a second Finish adds nothing, not even another line break.
    meter.Finish();
    EXPECT_EQ(shown, "");
}

TEST(ProgressTest, ASourceReportsOnlyWhileTheMeterListens) {
    TestHost host;
    std::string shown;
    double now = 0.0;
    // This clock moves on by a second each time it is read, so the expected text also depends on
    // how often the meter reads it.
    auto meter = std::make_shared<ProgressMeter>([&](const std::string& text) { shown += text; },
                                                 [&] {
                                                     now += 1.0;
                                                     return now;
                                                 });
    // A PClip takes over ownership below; the plain pointer is kept just to ask for Requests while
    // the clip is alive.
    auto* source = new GeneratedClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 4, 2, 4),
                                     [](int) { return [](int, int, int) { return std::uint8_t{0}; }; });
    const PClip clip(new ProgressClip(PClip(source), meter));
    clip->GetFrame(0, &host.Env());
    meter->ListenToSources(true);
    clip->GetFrame(1, &host.Env());
    // Frame 2 is skipped, so the position jumps from 2 to 4 while the fetches go from 1 to 2: two
    // fetches in 2 s stay at 1.00 fps.
    clip->GetFrame(3, &host.Env());
    meter->ListenToSources(false);
    clip->GetFrame(2, &host.Env());
    meter->Finish();
    // Frames fetched while the meter isn't listening still reach the source, once each and in the
    // order asked; they are just missing from the progress text.
    EXPECT_EQ(source->Requests(), (std::vector<int>{0, 1, 3, 2}));
    // Each call of the clock is a second later: started at 1, frame 1 shown at 2, frame 3 at 3.
    EXPECT_EQ(shown, "\rFrame: 2/4 (1.00 fps, ETA 0:00:01)\rFrame: 4/4 (1.00 fps, ETA 0:00:00)\n");
}

}  // namespace
