/*
 * Tests ScriptEnvironment as a registry and caller of functions. Small creators are registered
 * with AddFunction and reached through Call, TryCall or Invoke. EchoArguments turns the arguments
 * it receives into text, which shows how binding filled each slot of the signature. The throwing
 * creators show how each kind of exception ends up as a host error. The other tests cover refused
 * registrations, replacing a function and ThrowError itself.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "frameserver/environment/script_environment.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Creators for the tests: each shows what it was given, or fails in one way.
AVSValue EchoArguments(AVSValue args, void* user_data, IScriptEnvironment*) {
    // The user_data text comes first, so the result also shows which registration was called. A
    // null pointer gives no prefix, and the text then starts with "|".
    std::string text = user_data ? static_cast<const char*>(user_data) : "";
    for (int i = 0; i < args.ArraySize(); ++i) {
        const AVSValue& arg = args[i];
        text += "|";
        // Undefined slots are shown as "void", which makes omitted optional arguments visible. Int
        // is asked before float, so an int shows as i1 even if IsFloat accepts ints too.
        if (!arg.Defined())
            text += "void";
        else if (arg.IsInt())
            text += "i" + std::to_string(arg.AsInt());
        else if (arg.IsFloat())
            text += "f" + std::to_string(arg.AsFloat());
        else if (arg.IsBool())
            text += arg.AsBool() ? "true" : "false";
        else if (arg.IsString())
            text += std::string("s") + arg.AsString();
        else if (arg.IsClip())
            text += "clip";
    }
    return AVSValue(text);
}

AVSValue ThrowsHostError(AVSValue, void*, IScriptEnvironment* env) {
    // ThrowError leaves by throwing, so no return value is needed.
    env->ThrowError("Thrower: the message");
}
AVSValue ThrowsRuntimeError(AVSValue, void*, IScriptEnvironment*) {
    throw std::runtime_error("disk on fire");
}
AVSValue ThrowsOutOfRange(AVSValue, void*, IScriptEnvironment*) { throw std::out_of_range("index 9 of 3"); }
AVSValue ThrowsBadAlloc(AVSValue, void*, IScriptEnvironment*) { throw std::bad_alloc(); }
// An int has no what() and isn't a std::exception, so it tests the handling of exceptions of
// unknown type.
AVSValue ThrowsInt(AVSValue, void*, IScriptEnvironment*) { throw 42; }
AVSValue CallsInner(AVSValue, void*, IScriptEnvironment* env) {
    // Looks the inner function up by name, so "Thrower" must be registered in the same
    // environment. The empty array means no arguments.
    return env->Invoke("Thrower", AVSValue(AVSValue::Array{}));
}

TEST(ScriptEnvironment, CallsByNameWithoutCase) {
    ScriptEnvironment env;
    // Static, because the environment keeps the bare pointer for later calls. It is not const
    // because user data is passed as void*.
    static char tag[] = "tag";
    env.AddFunction("Echo", "i[flag]b[amount]f", EchoArguments, tag);
    struct Row {
        std::string name;
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        // One entry for each slot of the signature, in signature order. For {1} with AMOUNT 3 the
        // skipped flag is void and the int 3 arrives as a float: "tag|i1|void|f3.000000".
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Echo", {1}, {}, "tag|i1|void|void"},
        {"echo", {1, false}, {}, "tag|i1|false|void"},
        {"ECHO", {1}, {{"AMOUNT", 3}}, "tag|i1|void|f3.000000"},
        {"eChO", {1}, {{"Flag", true}, {"amount", 0.5}}, "tag|i1|true|f0.500000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AVSValue result = env.Call(row.name, row.positional, row.named);
        ASSERT_TRUE(result.IsString());
        EXPECT_EQ(std::string(result.AsString()), row.expected);
    }
    EXPECT_TRUE(env.FunctionExists("ECHO"));
    // A mere prefix of a registered name is no match.
    EXPECT_FALSE(env.FunctionExists("Ech"));
}

TEST(ScriptEnvironment, InvokeSeparatesNamedFromPositional) {
    ScriptEnvironment env;
    env.AddFunction("Echo", "i[flag]b[amount]f", EchoArguments, nullptr);
    // Runs parallel to the argument array: null marks a positional value and a string names the
    // value at the same index. So 7 fills the first slot, 2 goes to amount as a float, and flag
    // stays void.
    const char* const names[] = {nullptr, "amount"};
    const AVSValue result = env.Invoke("echo", AVSValue(AVSValue::Array{7, 2}), names);
    EXPECT_EQ(std::string(result.AsString()), "|i7|void|f2.000000");
    // A single value that is not an array is the one positional argument.
    EXPECT_EQ(std::string(env.Invoke("Echo", AVSValue(5), nullptr).AsString()), "|i5|void|void");
}

// Covers errors found while matching arguments to the signature, before the creator runs.
TEST(ScriptEnvironment, ReportsBindingErrorsAsHostErrors) {
    ScriptEnvironment env;
    env.AddFunction("Echo", "i[flag]b", EchoArguments, nullptr);
    // Argument numbers in messages count from 1.
    EXPECT_HOST_ERROR(env.Call("Echo", {}), "Echo: missing argument 1 (an int)");
    // Called as "echo", but the message uses the spelling given at registration.
    EXPECT_HOST_ERROR(env.Call("echo", {"x"}), "Echo: argument 1 must be an int, not a string");
    EXPECT_HOST_ERROR(env.Call("Echo", {1}, {{"flags", true}}), "Echo: no argument named 'flags'");
    EXPECT_HOST_ERROR(env.Call("Nothing", {}), "there is no function named 'Nothing'");

    AVSValue result;
    std::string error;
    // TryCall returns false and fills in the error text instead of throwing, and leaves the result
    // undefined. The bad value was passed by position, yet the message calls it 'flag' because
    // that slot has a name.
    EXPECT_FALSE(env.TryCall("Echo", {1, 2}, {}, &result, &error));
    EXPECT_EQ(error, "Echo: argument 'flag' must be a bool, not an int");
    EXPECT_FALSE(result.Defined());
}

TEST(ScriptEnvironment, ReportsEveryCreatorExceptionWithTheFunctionName) {
    struct Row {
        std::string name;
        ApplyFunc apply;
        // A host error keeps its text unchanged. Other standard exceptions get the function name
        // and what(), as in "Runtime: disk on fire", while bad_alloc and non-standard types get
        // fixed texts.
        std::string message;
    };
    const std::vector<Row> rows = {
        {"Thrower", ThrowsHostError, "Thrower: the message"},
        {"Runtime", ThrowsRuntimeError, "Runtime: disk on fire"},
        {"Range", ThrowsOutOfRange, "Range: index 9 of 3"},
        {"Memory", ThrowsBadAlloc, "Memory: out of memory"},
        {"Strange", ThrowsInt, "Strange: failed with an unknown error"},
        // A host error from a nested call keeps its own function's name.
        {"Outer", CallsInner, "Thrower: the message"},
    };
    ScriptEnvironment env;
    // All functions are registered before the first call, as Outer needs Thrower to be there when
    // it runs.
    for (const Row& row : rows) env.AddFunction(row.name.c_str(), "", row.apply, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_HOST_ERROR(env.Call(row.name, {}), row.message);
    }
}

// A refused registration has to throw and leave the function table as it was.
TEST(ScriptEnvironment, RefusesBadRegistrations) {
    struct Row {
        const char* name;
        const char* params;
        ApplyFunc apply;
        // Positions count characters from 1: in '[a]i[A]b' the second bracket is the fifth. That
        // row also shows that argument names differing only in case count as duplicates. A null
        // name and an empty one give the same message.
        std::string message;
    };
    const std::vector<Row> rows = {
        {"Bad", "c[every", EchoArguments,
         "AddFunction: cannot register 'Bad': malformed signature 'c[every': '[' without ']' at position 2"},
        {"Bad", "cq", EchoArguments,
         "AddFunction: cannot register 'Bad': malformed signature 'cq': unknown type letter 'q' at position "
         "2"},
        {"Bad", "[a]i[A]b", EchoArguments,
         "AddFunction: cannot register 'Bad': malformed signature '[a]i[A]b': argument name 'A' used twice "
         "at "
         "position 5"},
        {"", "c", EchoArguments, "AddFunction: a function needs a name"},
        {nullptr, "c", EchoArguments, "AddFunction: a function needs a name"},
        {"NoParams", nullptr, EchoArguments, "AddFunction: 'NoParams' has no parameter signature"},
        {"NoCreator", "c", nullptr, "AddFunction: 'NoCreator' has no creator"},
    };
    ScriptEnvironment env;
    // Compared with the count at the start, so the test doesn't depend on which functions a new
    // environment already has.
    const std::size_t before = env.Functions().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_HOST_ERROR(env.AddFunction(row.name, row.params, row.apply, nullptr), row.message);
    }
    EXPECT_EQ(env.Functions().size(), before);
    EXPECT_FALSE(env.FunctionExists("Bad"));
}

// Names are compared without case here too, so "ECHO" takes the place of "Echo" and adds no second
// entry.
TEST(ScriptEnvironment, RegisteringANameAgainReplacesIt) {
    ScriptEnvironment env;
    static char first[] = "first";
    static char second[] = "second";
    env.AddFunction("Echo", "", EchoArguments, first);
    const std::size_t count = env.Functions().size();
    env.AddFunction("ECHO", "i", EchoArguments, second);
    EXPECT_EQ(env.Functions().size(), count);
    // Passing an int works only with the new signature, and the prefix "second" shows that the
    // user data was replaced as well.
    EXPECT_EQ(std::string(env.Call("echo", {1}).AsString()), "second|i1");
}

TEST(ScriptEnvironment, ThrowErrorRaisesTheHostErrorWithTheMessage) {
    ScriptEnvironment env;
    // Called through the interface, as a creator would do it. No function is running, and the
    // message arrives without a prefix.
    IScriptEnvironment& host = env;
    EXPECT_HOST_ERROR(host.ThrowError("Something: went wrong."), "Something: went wrong.");
}

}  // namespace
