/*
 * Tests the two steps that turn a call into a function's argument array: ParseSignature reads a
 * parameter string into a Signature, and BindArguments fits positional and named arguments to it.
 * The first reports bad text by throwing std::invalid_argument, the second by an error text in the
 * Binding it returns. The binding tests pass their signatures through the parser, so they depend
 * on it accepting that text. Show turns bound values into text, which lets a row check type and
 * value together.
 */
#include "frameserver/environment/signature.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "frameserver/environment/script_environment.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// What a row expects of one parameter. Without brackets it has an empty name and is required; a
// bracketed name makes it optional. So cs[every]i gives two nameless required parameters and the
// optional every of type i.
struct ParsedParameter {
    std::string name;
    char type;
    bool optional;
};

TEST(ParseSignature, ReadsTypesNamesAndOptionality) {
    struct Row {
        std::string text;
        std::vector<ParsedParameter> expected;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {"ss", {{"", 's', false}, {"", 's', false}}},
        {"cs[every]i", {{"", 'c', false}, {"", 's', false}, {"every", 'i', true}}},
        {"cf[fixed]f", {{"", 'c', false}, {"", 'f', false}, {"fixed", 'f', true}}},
        {"css[affectfirst]b[affectsecond]b[affectthird]b",
         {{"", 'c', false},
          {"", 's', false},
          {"", 's', false},
          {"affectfirst", 'b', true},
          {"affectsecond", 'b', true},
          {"affectthird", 'b', true}}},
        {"[width]i[pixel_type]s[color_yuv]i",
         {{"width", 'i', true}, {"pixel_type", 's', true}, {"color_yuv", 'i', true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Signature signature = ParseSignature(row.text);
        // The loop below indexes expected by the signature's length, so the sizes have to agree
        // first.
        ASSERT_EQ(signature.size(), row.expected.size());
        for (std::size_t i = 0; i < signature.size(); ++i) {
            EXPECT_EQ(signature[i].name, row.expected[i].name) << "parameter " << i;
            EXPECT_EQ(signature[i].type, row.expected[i].type) << "parameter " << i;
            EXPECT_EQ(signature[i].optional, row.expected[i].optional) << "parameter " << i;
        }
    }
}

TEST(ParseSignature, RefusesMalformedText) {
    struct Row {
        std::string text;
        std::string reason;
    };
    // Positions count from 1. In c[every]x the brackets stand at 2 and 8, so the bad type letter
    // is at 9; c[every] ends at 8, and its missing letter is placed one past that, again 9. An
    // empty or repeated name is reported at its '[', as the second Every is at 9, but a bad
    // character within a name at its own place: the space in [a b]i is 3.
    const std::vector<Row> rows = {
        {"x", "unknown type letter 'x' at position 1"},
        {"cS", "unknown type letter 'S' at position 2"},
        {"c[every", "'[' without ']' at position 2"},
        {"c[]i", "empty argument name at position 2"},
        {"c[every]", "type letter missing at position 9"},
        {"c[every]x", "unknown type letter 'x' at position 9"},
        {"[a b]i", "character not allowed in a name at position 3"},
        {"[every]i[Every]i", "argument name 'Every' used twice at position 9"},
        {"c]", "unknown type letter ']' at position 2"},
        {"c[every]i*", "a named argument cannot repeat at position 10"},
        {"c*+", "unknown type letter '+' at position 3"},
        {"*", "unknown type letter '*' at position 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            ParseSignature(row.text);
            // ADD_FAILURE records the failure and lets the next row run. An exception of another
            // type is not caught here and ends the test.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "malformed signature '" + row.text + "': " + row.reason);
        }
    }
}

// What a bound argument array holds, for comparing rows.
std::string Show(const AVSValue& value) {
    if (!value.Defined()) return "void";
    if (value.IsBool()) return value.AsBool() ? "bool true" : "bool false";
    // In AviSynth's AVSValue, IsFloat is true for an int as well, so the int test has to come
    // first; otherwise int 3 would show as float 3.000000.
    if (value.IsInt()) return "int " + std::to_string(value.AsInt());
    if (value.IsFloat()) return "float " + std::to_string(value.AsFloat());
    if (value.IsString()) return std::string("string ") + value.AsString();
    if (value.IsClip()) return "clip";
    return "other";
}

TEST(BindArguments, FillsTheArgumentArray) {
    struct Row {
        std::string label;
        std::string signature;
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        std::vector<std::string> expected;
    };
    // The array has one entry per parameter in signature order, whatever order the names came in:
    // c and then a fill their own places and leave b void. An int is widened for a float
    // parameter, so 2 shows as float 2.000000. A void argument counts as not given, so every may
    // be 2 by position and void by name without being given twice.
    const std::vector<Row> rows = {
        {"absent optional is void", "cs[every]i", {AVSValue(PClip()), "a"}, {}, {"clip", "string a", "void"}},
        {"optional given by position",
         "cs[every]i",
         {AVSValue(PClip()), "a", 3},
         {},
         {"clip", "string a", "int 3"}},
        {"optional given by name",
         "cs[every]i",
         {AVSValue(PClip()), "a"},
         {{"every", 4}},
         {"clip", "string a", "int 4"}},
        {"name compared without case",
         "cs[every]i",
         {AVSValue(PClip()), "a"},
         {{"EvErY", 5}},
         {"clip", "string a", "int 5"}},
        {"int promoted to float",
         "cf[fixed]f",
         {AVSValue(PClip()), 2},
         {{"fixed", 100}},
         {"clip", "float 2.000000", "float 100.000000"}},
        {"float stays float", "cf[fixed]f", {AVSValue(PClip()), 2.5}, {}, {"clip", "float 2.500000", "void"}},
        {"named out of order, one skipped",
         "c[a]b[b]b[c]b",
         {AVSValue(PClip())},
         {{"c", false}, {"a", true}},
         {"clip", "bool true", "void", "bool false"}},
        {"void counts as left out",
         "cs[every]i",
         {AVSValue(PClip()), "a", AVSValue()},
         {},
         {"clip", "string a", "void"}},
        {"void named counts as left out",
         "cs[every]i",
         {AVSValue(PClip()), "a", 2},
         {{"every", AVSValue()}},
         {"clip", "string a", "int 2"}},
        {"no parameters", "", {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Binding binding = BindArguments("F", ParseSignature(row.signature), row.positional, row.named);
        ASSERT_TRUE(binding.Ok()) << binding.error;
        ASSERT_EQ(binding.args.size(), row.expected.size());
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(Show(binding.args[i]), row.expected[i]) << "argument " << i;
        }
    }
}

// A repeated parameter ("i*", "c+") takes the positional arguments of its
// type that follow as one array, as AviSynth+ binds them.
TEST(BindArguments, GathersRepeatedArgumentsIntoAnArray) {
    // Brackets tell the empty array of a repeated parameter that got nothing, [], from the void of
    // an optional one left out.
    const auto shown = [](const AVSValue& value) {
        if (!value.IsArray()) return Show(value);
        std::string text = "[";
        for (int i = 0; i < value.ArraySize(); ++i) text += (i ? ", " : "") + Show(value[i]);
        return text + "]";
    };
    struct Row {
        std::string signature;
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        std::vector<std::string> expected;  // or the error
    };
    const PClip none;
    // A star accepts no arguments and gives an empty array; a plus needs at least one. The plain c
    // of cc+ takes the first clip, so three clips leave two for the array. Errors number the
    // arguments as given: in cii* the string is the fourth value, though the third parameter takes
    // it. A repeated parameter counts once towards the limit, so cc+i takes at most 3 and its
    // final 2 is left over.
    const std::vector<Row> rows = {
        {"cii*", {AVSValue(none), 4}, {}, {"clip", "int 4", "[]"}},
        {"cii*", {AVSValue(none), 4, 0, 3, 1}, {}, {"clip", "int 4", "[int 0, int 3, int 1]"}},
        {"cc+", {AVSValue(none), AVSValue(none), AVSValue(none)}, {}, {"clip", "[clip, clip]"}},
        {"cf*", {AVSValue(none), 1, 2.5}, {}, {"clip", "[float 1.000000, float 2.500000]"}},
        {"cc+i[fps]f",
         {AVSValue(none), AVSValue(none), 3},
         {{"fps", 2.0}},
         {"clip", "[clip]", "int 3", "float 2.000000"}},
        {"ci*[x]b", {AVSValue(none)}, {{"x", true}}, {"clip", "[]", "bool true"}},
        {"cii*", {AVSValue(none), 4, 0, "a"}, {}, {"F: argument 4 must be an int, not a string"}},
        {"cc+", {AVSValue(none)}, {}, {"F: missing argument 2 (a clip)"}},
        {"cc+", {AVSValue(none), 1}, {}, {"F: argument 2 must be a clip, not an int"}},
        {"cc+i",
         {AVSValue(none), AVSValue(none), 1, 2},
         {},
         {"F: too many arguments (4 given, at most 3 taken)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signature + " with " + std::to_string(row.positional.size()) + " given");
        const Binding binding = BindArguments("F", ParseSignature(row.signature), row.positional, row.named);
        // Rows do not say whether they expect an error. A failed binding is compared as a list of
        // one text, so a row meant to bind fails here and shows the error it met.
        if (!binding.Ok()) {
            EXPECT_EQ(std::vector<std::string>{binding.error}, row.expected);
            continue;
        }
        std::vector<std::string> bound;
        for (const AVSValue& value : binding.args) bound.push_back(shown(value));
        EXPECT_EQ(bound, row.expected);
    }
}

TEST(BindArguments, NamesTheFunctionAndTheArgumentInEachError) {
    struct Row {
        std::string label;
        std::string signature;
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        std::string error;
    };
    // A null handle still makes a clip value rather than a void one, and its type is what these
    // rows test.
    const PClip none;
    // Nameless parameters are reported by position, counted from 1; named ones by name, even when
    // the value came by position, as with the 2.0 for every. In the last row argument 2 is missing
    // too, but the unknown name is what gets reported: s is a type letter there, not a name.
    const std::vector<Row> rows = {
        {"missing required",
         "cs[every]i",
         {AVSValue(none)},
         {},
         "WriteHistogram: missing argument 2 (a string)"},
        {"nothing given", "cs[every]i", {}, {}, "WriteHistogram: missing argument 1 (a clip)"},
        {"void for a required",
         "cs",
         {AVSValue(none), AVSValue()},
         {},
         "WriteHistogram: missing argument 2 (a string)"},
        {"surplus",
         "cs[every]i",
         {AVSValue(none), "a", 1, 2},
         {},
         "WriteHistogram: too many arguments (4 given, at most 3 taken)"},
        {"unknown name",
         "cs[every]i",
         {AVSValue(none), "a"},
         {{"evry", 1}},
         "WriteHistogram: no argument named 'evry'"},
        {"given twice, position and name",
         "cs[every]i",
         {AVSValue(none), "a", 1},
         {{"every", 2}},
         "WriteHistogram: argument 'every' given twice"},
        {"given twice by name",
         "cs[every]i",
         {AVSValue(none), "a"},
         {{"every", 1}, {"EVERY", 2}},
         "WriteHistogram: argument 'every' given twice"},
        {"positional mistyped",
         "cs[every]i",
         {AVSValue(none), 7},
         {},
         "WriteHistogram: argument 2 must be a string, not an int"},
        {"clip mistyped",
         "cs[every]i",
         {AVSValue("a"), "b"},
         {},
         "WriteHistogram: argument 1 must be a clip, not a string"},
        {"named mistyped",
         "cs[every]i",
         {AVSValue(none), "a"},
         {{"every", 1.5}},
         "WriteHistogram: argument 'every' must be an int, not a float"},
        {"float not demoted to int",
         "cs[every]i",
         {AVSValue(none), "a", 2.0},
         {},
         "WriteHistogram: argument 'every' must be an int, not a float"},
        {"bool is no int",
         "cs[every]i",
         {AVSValue(none), "a", true},
         {},
         "WriteHistogram: argument 'every' must be an int, not a bool"},
        {"int is no bool",
         "cs[every]b",
         {AVSValue(none), "a", 1},
         {},
         "WriteHistogram: argument 'every' must be a bool, not an int"},
        {"string is no float",
         "cs[every]f",
         {AVSValue(none), "a", "2"},
         {},
         "WriteHistogram: argument 'every' must be a float, not a string"},
        {"required cannot be named",
         "cs[every]i",
         {AVSValue(none)},
         {{"s", "a"}},
         "WriteHistogram: no argument named 's'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Binding binding =
            BindArguments("WriteHistogram", ParseSignature(row.signature), row.positional, row.named);
        EXPECT_EQ(binding.error, row.error);
    }
}

}  // namespace
