/*
 * Runs short scripts through the lexer, parser and interpreter and compares what comes out with
 * one line of text. The fixture registers small functions with known signatures; Run turns a
 * script's result, or the error it throws, into a string, so that tables of ScriptCase can hold
 * successes and failures alike. Other tests probe the limits on nesting, line length, filter
 * chains and file size, mostly right at the limit and one step beyond. The parser is also fed
 * pseudo-random text, and the remaining tests cover preset variables, the hook around source clips
 * and the reading of script files.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "frameserver/environment/blank_clip.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/script/script_interpreter.h"
#include "frameserver/script/script_lexer.h"
#include "frameserver/script/script_parser.h"
#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// "int 5", "clip 64x32 YV12 10", ... so that one table can hold every kind of result.
std::string Describe(const AVSValue& value) {
    // The int test comes before the float test, so a value that answers to both is shown as an
    // int.
    if (value.IsClip()) {
        const VideoInfo& vi = value.AsClip()->GetVideoInfo();
        return "clip " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " +
               PixelTypeName(vi.pixel_type) + " " + std::to_string(vi.num_frames);
    }
    if (value.IsBool()) return std::string("bool ") + (value.AsBool() ? "true" : "false");
    if (value.IsInt()) return "int " + std::to_string(value.AsInt());
    if (value.IsFloat()) {
        char text[32];
        // %g drops trailing zeros and uses six significant digits, so 1e3 shows as "float 1000"
        // and 1e-3 as "float 0.001".
        std::snprintf(text, sizeof text, "float %g", value.AsFloat());
        return text;
    }
    // The text is not escaped: quotes and line ends inside the string appear in the result as they
    // are.
    if (value.IsString()) return "string \"" + std::string(value.AsString()) + "\"";
    return "nothing";
}

// Small functions with known signatures, so that method calls, named
// arguments and the retry with `last` can be seen in the results.
AVSValue WidthOf(AVSValue args, void*, IScriptEnvironment*) { return args[0].AsClip()->GetVideoInfo().width; }

// The int argument is required, so a call without it cannot bind. Width 16 with factor 3 gives 48.
AVSValue ScaledWidth(AVSValue args, void*, IScriptEnvironment*) {
    return args[0].AsClip()->GetVideoInfo().width * args[1].AsInt();
}

// The defaults stand in for arguments that were left out, so the result shows which ones arrived:
// on a clip of height 8, count=2 alone gives "none/2/8" and label="l" alone gives "l/0/8".
AVSValue Label(AVSValue args, void*, IScriptEnvironment*) {
    return std::string(args[1].AsString("none")) + "/" + std::to_string(args[2].AsInt(0)) + "/" +
           std::to_string(args[0].AsClip()->GetVideoInfo().height);
}

// A filter over its clip that does nothing, and a function that hands its clip back.
AVSValue Wrap(AVSValue args, void*, IScriptEnvironment*) { return new GenericVideoFilter(args[0].AsClip()); }
AVSValue Same(AVSValue args, void*, IScriptEnvironment*) { return args[0]; }

// Leaves a trace of each call in the vector that was registered as user data, which lets a test
// see which statements ran. The result is an int, not a clip, so it cannot become `last`.
AVSValue Record(AVSValue args, void* user_data, IScriptEnvironment*) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(args[0].AsString());
    return 0;
}

// Runs `body` on a thread whose stack is `bytes` long.
void RunOnStackOf(std::size_t bytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // takes; the body travels through the void pointer instead.
    const auto enter = [](void* function) -> void* {
        (*static_cast<const std::function<void()>*>(function))();
        return nullptr;
    };
    // Only the address of body is handed over. That is enough because the join below keeps this
    // call, and with it the reference, alive until the thread is done. The const_cast merely fits
    // the parameter type; the thread casts back to const before calling.
    ASSERT_EQ(pthread_create(&thread, &attributes, enter, const_cast<std::function<void()>*>(&body)), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

struct ScriptCase {
    const char* text;
    std::string expected;  // Describe() of the result, or the whole error message
};

class ScriptTest : public ::testing::Test {
protected:
    // In a signature, c is a clip, i an int and s a string, and a name in brackets makes the
    // argument after it optional and usable by name. Record gets the address of recorded_, so
    // scripts that call it must run while the fixture exists.
    ScriptTest() {
        env().AddFunction("Width", "c", WidthOf, nullptr);
        env().AddFunction("ScaledWidth", "ci", ScaledWidth, nullptr);
        env().AddFunction("Label", "c[label]s[count]i", Label, nullptr);
        env().AddFunction("Record", "s", Record, &recorded_);
        env().AddFunction("Wrap", "c", Wrap, nullptr);
        env().AddFunction("S", "c", Same, nullptr);
    }
    ScriptEnvironment& env() { return host_.Env(); }

    // Only AvisynthError is turned into text; any other exception leaves the function and fails
    // the test. The name "t.avs" is what the expected positions begin with. One environment serves
    // all runs of a test, so recorded_ goes on filling from run to run.
    std::string Run(const std::string& text, const ScriptOptions& options = {}) {
        try {
            return Describe(RunScriptText(env(), "t.avs", text, options));
        } catch (const AvisynthError& error) {
            return error.what();
        }
    }

    // Each script run, its result or error the expected one.
    void ExpectResults(std::span<const ScriptCase> cases) {
        for (const ScriptCase& row : cases) {
            // EXPECT keeps the loop going after a mismatch, and the script is printed because the
            // rows have no names.
            EXPECT_EQ(Run(row.text), row.expected) << "script: " << row.text;
        }
    }

    TestHost host_;
    std::vector<std::string> recorded_;
};

// Several rows fix how `last` moves. A bare clip statement sets it, and so does assigning to the
// name itself, but assigning a clip to another variable does not: after a clip 24 wide, "c =
// BlankClip(width=8, height=8)" leaves Width at 24, while a following bare "c" would make it 8.
TEST_F(ScriptTest, EvaluatesLiteralsVariablesAndCalls) {
    // Hexadecimal numbers fill 32 bits, so $FFFFFFFF is -1. The value -2147483648 is accepted
    // although 2147483648 alone is out of range, so the sign has to be taken into account with the
    // digits. The '.' binds tighter than the sign: -c.ScaledWidth(2) on a clip 16 wide is -(16 *
    // 2) = -32. The bytes EF BB BF are a UTF-8 byte order mark, which is skipped at the start.
    const ScriptCase cases[] = {
        {"42", "int 42"},
        {"$80", "int 128"},
        {"$ff", "int 255"},
        {"$FFFFFFFF", "int -1"},
        {"-5", "int -5"},
        {"-$10", "int -16"},
        {"-2147483648", "int -2147483648"},
        {"1.5", "float 1.5"},
        {".25", "float 0.25"},
        {"-0.5", "float -0.5"},
        {"1e-3", "float 0.001"},
        {"2.5E+2", "float 250"},
        {"-1e2", "float -100"},
        {".5e1", "float 5"},
        {"x = 1e3\nx", "float 1000"},
        {"\"a b # not a comment\"", "string \"a b # not a comment\""},
        {"\"\"", "string \"\""},
        // Triple quotes hold quotes and line ends; the next three quotes end them.
        {"\"\"\"a \"quoted\" word\"\"\"", "string \"a \"quoted\" word\""},
        {"\"\"\"two\nlines # kept\"\"\"", "string \"two\nlines # kept\""},
        {"\"\"\"\"\"\"", "string \"\""},
        {"\"\"\"say \"\"hi\"\" \"\"\"", "string \"say \"\"hi\"\" \""},
        {"true", "bool true"},
        {"FALSE", "bool false"},
        {"((7))", "int 7"},
        {"# only a comment\n\n7   # trailing comment\n", "int 7"},
        {"x = 3\r\nX\r\n", "int 3"},
        {"x = 4\n-x", "int -4"},
        {"x = 2.5\n-(x)", "float -2.5"},
        {"x = 1\nx = \"again\"\nx", "string \"again\""},
        {"\xEF\xBB\xBFx = 9\nx", "int 9"},
        // Calls: positional, named, case-insensitive names and argument names.
        {"BlankClip(width=64, height=32, length=10)", "clip 64x32 YV12 10"},
        {"blankclip(WIDTH=64, Height=32, LENGTH=3, pixel_type=\"rgb32\")", "clip 64x32 RGB32 3"},
        {"BlankClip(48, 16, 2, \"I420\")", "clip 48x16 I420 2"},
        {"BlankClip(8, 8, length=1)", "clip 8x8 YV12 1"},
        {"BlankClip", "clip 640x480 YV12 240"},
        // Method calls, with and without parentheses, and chains.
        {"BlankClip(width=64, height=32).Width", "int 64"},
        {"BlankClip(width=64, height=32).width()", "int 64"},
        {"c = BlankClip(width=16, height=8)\nc.ScaledWidth(3)", "int 48"},
        {"BlankClip(width=16, height=8).Label(\"x\", count=2)", "string \"x/2/8\""},
        {"BlankClip(width=16, height=8).Label(count=2)", "string \"none/2/8\""},
        {"c = BlankClip(width=16, height=8)\n-c.ScaledWidth(2)", "int -32"},
        // The implicit clip: a clip statement sets last; a call that does not
        // bind is tried again with last in front.
        {"BlankClip(width=24, height=8)\nWidth", "int 24"},
        {"BlankClip(width=24, height=8)\nWidth()", "int 24"},
        {"BlankClip(width=24, height=8)\nScaledWidth(2)", "int 48"},
        {"BlankClip(width=24, height=8)\nLabel(label=\"l\")", "string \"l/0/8\""},
        {"BlankClip(width=24, height=8)\nlast.Width", "int 24"},
        {"BlankClip(width=24, height=8)\nc = BlankClip(width=8, height=8)\nWidth", "int 24"},
        {"c = BlankClip(width=8, height=8)\nc\nWidth", "int 8"},
        {"last = BlankClip(width=40, height=8)\nWidth", "int 40"},
        // The result: the last statement's value, or last after an assignment.
        {"BlankClip(width=16, height=16)\nBlankClip(width=32, height=32)", "clip 32x32 YV12 240"},
        {"BlankClip(width=16, height=16)\nx = 5", "clip 16x16 YV12 240"},
        {"BlankClip(width=16, height=16)\nx = 5\nx", "int 5"},
        {"x = 5", "nothing"},
        {"", "nothing"},
        {"x = 1\nreturn x\nx = 2", "int 1"},
        {"BlankClip(width=16, height=16)\nreturn last", "clip 16x16 YV12 240"},
    };
    ExpectResults(cases);
}

// '+' and '-' run from the left and bind looser than a sign and than '.';
// on clips they call the splice functions (tested with them).
TEST_F(ScriptTest, EvaluatesBinaryOperators) {
    // Errors point at the operator: "2147483647 + 1" has ten digits and a space before it, so
    // column 12. Working from the left makes 10 - 2 - 3 equal 5, not 11. An int with a float gives
    // a float. No splice function is registered in this environment, so adding two clips ends in
    // the error for the missing name.
    const ScriptCase cases[] = {
        {"1 + 2", "int 3"},
        {"10 - 2 - 3", "int 5"},
        {"1 + 2 - 4", "int -1"},
        {"-2 + 3", "int 1"},
        {"x = 4\n-x + 1", "int -3"},
        {"(1 + 2) - (3 - 4)", "int 4"},
        {"1.5 + 1", "float 2.5"},
        {"1 - 0.25", "float 0.75"},
        {"\"ab\" + \"c\" + \"\"", "string \"abc\""},
        {"c = BlankClip(width=16, height=8)\nc.ScaledWidth(2) + 1", "int 33"},
        {"ScaledWidth(BlankClip(width=8, height=8), 1 + 1)", "int 16"},
        {"2147483647 + 1", "t.avs:1:12: the result of '+' is out of range"},
        {"-2147483647 - 2", "t.avs:1:13: the result of '-' is out of range"},
        {"1 ++ 2", "t.avs:1:3: '++' needs two clips, not an int and an int"},
        {"true + 1", "t.avs:1:6: '+' needs two clips, two numbers or two strings, not a bool and an int"},
        {"\"a\" - \"b\"", "t.avs:1:5: '-' needs two numbers, not a string and a string"},
        {"1 +", "t.avs:1:4: expected a value, found the end of the line"},
        {"BlankClip(width=8, height=8) + BlankClip(width=8, height=8)",
         "t.avs:1:30: there is no function named 'UnalignedSplice'"},
    };
    ExpectResults(cases);
    // A chain of operators is walked in a loop: as long as a line, on a
    // stack of 1 MiB that a chain walked by recursion would overflow.
    std::string sum = "0";
    while (sum.size() + 4 <= kMaxScriptLineLength) sum += " + 1";
    // Lives outside the thread; RunOnStackOf joins before it returns, so the value is complete
    // when it is read below.
    std::string result;
    RunOnStackOf(1 << 20, [&] { result = Run(sum); });
    // The text is one character and then four for each " + 1", so the number of ones is (size - 1)
    // / 4: "0 + 1 + 1" has 9 characters and sums to 2.
    EXPECT_EQ(result, "int " + std::to_string((sum.size() - 1) / 4));
}

TEST_F(ScriptTest, ReportsErrorsWithScriptLineAndColumn) {
    // Columns count from 1 in bytes, and a method error points at the name after the dot:
    // BlankClip(pixel_type="YUY2") takes 28 characters and the dot one, so Huemimic stands at 30.
    // The clip before the dot counts as an argument, which is why Width(1) called on a clip has
    // two. Lines inside triple quotes are counted and the column starts again on each, with "\r\n"
    // as one line end. For a decimal out of range after a sign the digits are pointed at (column
    // 6), for -$80000000 the sign (column 5).
    const ScriptCase cases[] = {
        // Errors raised by functions keep their message; the position is the
        // name of the function that raised it.
        {"BlankClip(pixel_type=\"YUY2\").Huemimic(\"a\", \"b\")",
         "t.avs:1:30: " + RefusalOf("Huemimic", kTakesYUVOrRGB, "YUY2")},
        {"a = BlankClip(pixel_type=\"YUY2\")\n\n  Huemimic(a, \"a.hist\", \"b.hist\")",
         "t.avs:3:3: " + RefusalOf("Huemimic", kTakesYUVOrRGB, "YUY2")},
        {"BlankClip(pixel_type=\"YUY2\")\nHuemimic(\"a.hist\", \"b.hist\", affectfirst=false)",
         "t.avs:2:1: " + RefusalOf("Huemimic", kTakesYUVOrRGB, "YUY2")},
        {"Width(BlankClip(pixel_type=\"XYZ\"))",
         "t.avs:1:7: BlankClip: pixel_type 'XYZ' is not one of YV12, I420, YV16, YV24, YUV420P10 ... "
         "YUV444P16, RGBP8 ... RGBP16, Y8 ... Y16, RGB32, RGB24, YUY2"},
        // Binding errors.
        {"BlankClip(width=\"x\")", "t.avs:1:1: BlankClip: argument 'width' must be an int, not a string"},
        {"x = BlankClip(width=8, height=8)\nx.ScaledWidth(\"2\")",
         "t.avs:2:3: ScaledWidth: argument 2 must be an int, not a string"},
        {"ScaledWidth(2)", "t.avs:1:1: ScaledWidth: argument 1 must be a clip, not an int"},
        {"BlankClip(width=8, height=8)\nScaledWidth(\"2\")",
         "t.avs:2:1: ScaledWidth: argument 2 must be an int, not a string"},
        {"BlankClip(width=8, height=8)\nBlankClip(widht=8)",
         "t.avs:2:1: BlankClip: no argument named 'widht'"},
        {"Width", "t.avs:1:1: Width: missing argument 1 (a clip)"},
        {"BlankClip(width=8, height=8).Width(1)",
         "t.avs:1:30: Width: too many arguments (2 given, at most 1 taken)"},
        // Names.
        {"Nope(1)", "t.avs:1:1: there is no function named 'Nope'"},
        {"BlankClip(width=8, height=8).Nope", "t.avs:1:30: there is no function named 'Nope'"},
        {"x = y", "t.avs:1:5: there is no variable or function named 'y'"},
        {"last", "t.avs:1:1: 'last' has no value yet: no statement before has made a clip"},
        {"-\"a\"", "t.avs:1:1: '-' needs a number, not a string"},
        {"x = BlankClip(width=8, height=8)\ny = -x", "t.avs:2:5: '-' needs a number, not a clip"},
        // Syntax.
        {"BlankClip(width=64",
         "t.avs:1:19: expected ',' or ')' in the arguments of BlankClip, found the end of the line"},
        {"BlankClip(width=64,)", "t.avs:1:20: expected a value, found ')'"},
        {"x = \"abc", "t.avs:1:5: the string has no closing '\"' on its line"},
        {"x = \"abc\ndef\"", "t.avs:1:5: the string has no closing '\"' on its line"},
        {"x = 1 * 2", "t.avs:1:7: unexpected '*'"},
        {"x = 1\ny = 2 3", "t.avs:2:7: expected the end of the line, found the number 3"},
        {"x = 2147483648", "t.avs:1:5: the integer 2147483648 is out of range"},
        {"x = -2147483649", "t.avs:1:6: the integer 2147483649 is out of range"},
        {"x = 99999999999999999999", "t.avs:1:5: the integer 99999999999999999999 is out of range"},
        {"x = $123456789", "t.avs:1:5: the hexadecimal number $123456789 has more than 8 digits"},
        {"x = $", "t.avs:1:5: '$' must be followed by hexadecimal digits"},
        {"x = $FG", "t.avs:1:7: unexpected 'G' in a hexadecimal number"},
        {"x = 12ab", "t.avs:1:7: unexpected 'a' after a number"},
        {"x = 1e", "t.avs:1:6: unexpected 'e' after a number"},
        {"x = 1e+", "t.avs:1:6: unexpected 'e' after a number"},
        {"x = 1.5e-x", "t.avs:1:8: unexpected 'e' after a number"},
        {"x = 1e400", "t.avs:1:5: the number 1e400 is out of range"},
        {"x = 1e3e3", "t.avs:1:8: unexpected 'e' after a number"},
        {"x = \"\"\"abc\"\"\nx", "t.avs:1:5: the string has no closing '\"\"\"'"},
        // Lines go on being counted inside a string.
        {"x = \"\"\"a\nbc\"\"\" * 1", "t.avs:2:7: unexpected '*'"},
        {"x = \"\"\"a\r\n\"\"\"\ny = )", "t.avs:3:5: expected a value, found ')'"},
        {"x = \x01", "t.avs:1:5: unexpected byte \\x01"},
        {"true = 1", "t.avs:1:1: 'true' cannot be assigned to"},
        {"x = ", "t.avs:1:5: expected a value, found the end of the line"},
        {"x = (1", "t.avs:1:7: expected ')', found the end of the line"},
        {"BlankClip(width=8, width=8)", "t.avs:1:20: the argument 'width' is given twice"},
        {"BlankClip(width=8, 8)", "t.avs:1:20: a positional argument cannot follow a named one"},
        {"BlankClip.", "t.avs:1:11: expected a function name after '.', found the end of the line"},
        {"x = return", "t.avs:1:5: 'return' must begin its line"},
        {"x = 1 return x", "t.avs:1:7: expected the end of the line, found the name 'return'"},
        {"x = -$80000000", "t.avs:1:5: the integer -$80000000 is out of range"},
        {"BlankClip(length=1).5", "t.avs:1:21: expected a function name after '.', found the number 5"},
        {"x = 1.5.Width", "t.avs:1:9: Width: argument 1 must be a clip, not a float"},
    };
    ExpectResults(cases);
}

// Checks that nesting is limited by depth alone and long lines by their bytes, and that a long
// chain of method calls is not mistaken for nesting.
TEST_F(ScriptTest, BoundsNestingAndLineLength) {
    // Makes `depth` pairs of parentheses around a 1, so that the 1 stands at column depth + 1.
    const auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // The value inside takes a level of its own, so one pair fewer than the limit is the deepest
    // that passes.
    EXPECT_EQ(Run(nested(kMaxScriptNesting - 1)), "int 1");
    const std::string too_deep = "t.avs:1:" + std::to_string(kMaxScriptNesting + 1) +
                                 ": the expression nests deeper than " + std::to_string(kMaxScriptNesting) +
                                 " levels";
    // With as many pairs as the limit the error falls on the 1; with 1000 pairs it falls on the
    // next parenthesis. Both are at column limit + 1, as the parser stops there without looking
    // further.
    EXPECT_EQ(Run(nested(kMaxScriptNesting)), too_deep);
    EXPECT_EQ(Run(nested(1000)), too_deep);

    // None of these calls is closed, so the nesting error has to come before the parser reaches
    // the end of the line and misses a ')'.
    std::string calls;
    for (int i = 0; i < 1000; ++i) calls += "Width(";
    EXPECT_NE(Run(calls).find("nests deeper than"), std::string::npos);
    // A sign in front of a sign counts as a level too, although no bracket is opened.
    std::string signs(1000, '-');
    EXPECT_NE(Run(signs + "1").find("nests deeper than"), std::string::npos);
    // A chain is no nesting: it may be as long as a line, also inside the
    // arguments of a call nested as deep as may be.
    std::string chain = "BlankClip(width=8, height=8)";
    while (chain.size() + 2 <= kMaxScriptLineLength) chain += ".S";
    // On a stack of 1 MiB, which a chain walked by recursion would overflow.
    std::string result;
    // S hands its clip back and adds no filter, so only the length of the chain is tested here and
    // not the limit on filters.
    RunOnStackOf(1 << 20, [&] { result = Run(chain); });
    EXPECT_EQ(result, "clip 8x8 YV12 240");
    EXPECT_EQ(Run("c = BlankClip(width=8, height=8)\n" + std::string(kMaxScriptNesting - 1, '(') + "c" +
                  std::string(kMaxScriptNesting - 1, ')') + ".S.S.S.S.S.S.S.S.S.S.S.S.S.S.S.S.S.S.Width"),
              "int 8");
    // Nesting inside the arguments of the links still counts.
    std::string mixed = "BlankClip(width=8, height=8)";
    // Each round puts the text so far inside one more argument list and one more pair of
    // parentheses, while no chain gets longer than one link. The error can thus come only from the
    // nesting.
    for (int i = 0; i < 40; ++i) mixed = "BlankClip(width=8, height=8).Label(label=(" + mixed + ").Label)";
    EXPECT_NE(Run(mixed).find("nests deeper than"), std::string::npos);

    const std::string long_name(kMaxScriptLineLength + 1, 'x');
    EXPECT_EQ(Run("y = 1\n" + long_name), "t.avs:2:" + std::to_string(kMaxScriptLineLength + 1) +
                                              ": the line is longer than " +
                                              std::to_string(kMaxScriptLineLength) + " bytes");
    // With its two quotes this line is exactly as long as allowed. The described result is the 9
    // characters of string "" plus the limit minus 2.
    const std::string longest_string = "\"" + std::string(kMaxScriptLineLength - 2, 'a') + "\"";
    EXPECT_EQ(Run(longest_string).size(), std::string("string \"\"").size() + kMaxScriptLineLength - 2);
}

TEST_F(ScriptTest, BoundsTheChainOfFilters) {
    // One filter more than the longest chain among a call's clips; a source
    // is none, and so is a clip handed back, on its own or through `last`.
    std::string script = "c = BlankClip(width=8, height=8)\n";
    // Brings c to exactly the longest chain allowed: BlankClip counts as 0 and each Wrap adds one.
    for (int i = 0; i < kMaxFilterChainDepth; ++i) script += "c = c.Wrap\n";
    // None of these lines may fail: S adds nothing to the depth of c, whether c is passed directly
    // or through `last`, and d starts again from a source with a depth of 1.
    script += "c = c.S\nd = BlankClip(width=8, height=8).Wrap\nS(c)\nS\n";
    EXPECT_EQ(Run(script + "c"), "clip 8x8 YV12 240");
    // The script has one line for the source, one for each Wrap and four more, which is the limit
    // plus 5; text added to it starts on the line after.
    const int next_line = kMaxFilterChainDepth + 6;
    const auto too_long = [](int line, int column) {
        return "t.avs:" + std::to_string(line) + ":" + std::to_string(column) +
               ": Wrap: the chain of filters would be longer than " + std::to_string(kMaxFilterChainDepth) +
               ", the most a script may build";
    };
    EXPECT_EQ(Run(script + "c.Wrap"), too_long(next_line, 3));
    // d.Wrap succeeds because depth belongs to a clip and is not a count of all the filters in the
    // script. Only wrapping c, by argument here and through `last` below, goes over the limit.
    EXPECT_EQ(Run(script + "d.Wrap\nWrap(c)"), too_long(next_line + 1, 1));
    EXPECT_EQ(Run(script + "d.Wrap\nc\nWrap"), too_long(next_line + 2, 1));
}

TEST(ScriptParserTest, RefusesArbitraryTextOnlyWithScriptErrors) {
    // Pieces of the notation in random order: deep nesting, stray signs,
    // broken strings and numbers must end in a ScriptError, never a crash.
    const char* pieces[] = {"(",      ")", ",",  ".",  "=",    "-",           "\n",    "#",
                            "\"",     "$", "$F", "1",  ".5",   "x",           "Width", "true",
                            "return", " ", "a=", "\r", "\x80", "99999999999", "\"s\""};
    // A fixed start value makes each run try the same texts, so a failure can be repeated.
    unsigned state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Between 0 and 199 pieces; the first round takes 12345 % 200 = 145.
        const int length = static_cast<int>(state % 200);
        for (int i = 0; i < length; ++i) {
            // A linear congruential step in unsigned arithmetic, which wraps by definition. The
            // piece is chosen from the upper bits because the low bits of such a generator repeat
            // after a short period.
            state = state * 1103515245u + 12345u;
            text += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        // One more step between rounds. Without it a state divisible by 200 would give an empty
        // text, never change again, and leave all later rounds empty.
        state = state * 1103515245u + 12345u;
        try {
            const Script script = ParseScript("f.avs", text);
            // A statement takes at least one byte, so more statements than bytes would mean that
            // the parser added some without reading on.
            EXPECT_LE(script.statements.size(), text.size()) << text;
        } catch (const ScriptError& error) {
            // rfind with position 0 tests whether the message begins with the script's name. An
            // exception of another type is not caught and fails the test.
            EXPECT_EQ(std::string(error.what()).rfind("f.avs:", 0), 0u) << text;
        }
    }
}

TEST_F(ScriptTest, ParsesTheWholeScriptBeforeRunningAnyOfIt) {
    EXPECT_EQ(Run("Record(\"first\")\nx = (\n"), "t.avs:2:6: expected a value, found the end of the line");
    // The first line is valid and would have been recorded if statements were run as they were
    // parsed.
    EXPECT_TRUE(recorded_.empty());
    // A run-time error stops the script at its line.
    EXPECT_EQ(Run("Record(\"first\")\nNope\nRecord(\"third\")"),
              "t.avs:2:1: there is no variable or function named 'Nope'");
    EXPECT_EQ(recorded_, std::vector<std::string>{"first"});
}

TEST_F(ScriptTest, PassesLastToAMeasuringFunctionThatWritesAFile) {
    // The output file is made before the format is tested; keep it in scratch space.
    ScratchDirectory scratch;
    // The path is a string and does not bind as the clip, so the call succeeds in binding only
    // with `last` in front. The tab before the name counts as one column, which gives 2:2.
    const std::string script =
        "BlankClip(pixel_type=\"YUY2\")\n\tWriteHistogram(\"" + scratch.Path("a.hist") + "\", every=2)";
    EXPECT_EQ(Run(script), "t.avs:2:2: " + RefusalOf("WriteHistogram", kTakesYUVOrRGB, "YUY2"));
}

TEST_F(ScriptTest, PresetVariablesAreSeenAsStrings) {
    ScriptOptions options;
    // The names are set in one case and read in another, as KIND and size, because variable names
    // ignore case.
    options.variables = {{"kind", AVSValue("RGB32")}, {"Size", AVSValue("8")}};
    EXPECT_EQ(Run("BlankClip(width=16, height=8, length=1, pixel_type=KIND)", options), "clip 16x8 RGB32 1");
    EXPECT_EQ(Run("size", options), "string \"8\"");
    // A preset value stays a string even when it looks like a number; it is not converted to fit
    // an int argument.
    EXPECT_EQ(Run("BlankClip(width=size)", options),
              "t.avs:1:1: BlankClip: argument 'width' must be an int, not a string");
    // The script may set them again.
    EXPECT_EQ(Run("kind = 3\nkind", options), "int 3");
}

TEST_F(ScriptTest, WrapsEveryClipThatASourceReturns) {
    std::vector<std::string> wrapped;
    ScriptOptions options;
    // The hook receives the clip and returns the one the script goes on with. This one passes the
    // clip through and notes its width, so the order of calls can be read from the list.
    options.wrap_source = [&](PClip clip) {
        wrapped.push_back(std::to_string(clip->GetVideoInfo().width));
        return clip;
    };
    EXPECT_EQ(
        Run("a = BlankClip(width=8, height=8)\nb = a.Label\nBlankClip(width=16, height=8)\nWidth(a)\nWrap",
            options),
        "clip 16x8 YV12 240");
    // Only the calls that took no clip: the two BlankClips, not Label, Width
    // or Wrap, which took `last`.
    EXPECT_EQ(wrapped, (std::vector<std::string>{"8", "16"}));

    // Returns a different clip, twice as wide, to show that the script sees the hook's result: 8
    // becomes 16. The empty frame does no harm because Width reads only the description and
    // requests no frame.
    options.wrap_source = [](PClip clip) {
        VideoInfo vi = clip->GetVideoInfo();
        vi.width *= 2;
        return PClip(new BlankClip(vi, PVideoFrame()));
    };
    EXPECT_EQ(Run("BlankClip(width=8, height=8).Width", options), "int 16");
}

TEST(ScriptFileTest, ReadsFilesAndReportsUnreadableOnes) {
    ScratchDirectory scratch;
    WriteFile(scratch.Path("a.avs"), "x = 1\n");
    EXPECT_EQ(ReadScriptFile(scratch.Path("a.avs")), "x = 1\n");
    const std::string missing = scratch.Path("missing.avs");
    EXPECT_HOST_ERROR(ReadScriptFile(missing),
                      "cannot read script '" + missing + "': No such file or directory");
    EXPECT_HOST_ERROR(ReadScriptFile(scratch.Root()),
                      "cannot read script '" + scratch.Root() + "': Is a directory");
    // One byte over the limit is refused, and the file of exactly the limit below is read in full.
    // The content does not matter, since reading does not parse.
    WriteFile(scratch.Path("huge.avs"), std::string(kMaxScriptFileSize + 1, '#'));
    EXPECT_HOST_ERROR(ReadScriptFile(scratch.Path("huge.avs")),
                      "cannot read script '" + scratch.Path("huge.avs") + "': it is larger than 16 MiB");
    WriteFile(scratch.Path("largest.avs"), std::string(kMaxScriptFileSize, '#'));
    EXPECT_EQ(ReadScriptFile(scratch.Path("largest.avs")).size(), kMaxScriptFileSize);
}

}  // namespace
