/*
 * Runs a parsed script by walking its statements in order. Evaluate reduces an expression to one
 * value, calling itself for operands and arguments. Named calls, method calls and clip splices all
 * meet in CallFunction, which asks the environment to make the call, may retry it with `last` in
 * front, wraps clips that come from sources and limits the length of filter chains. Variables,
 * `last` among them, share one map, and errors raised by a call leave with the script position of
 * that call. ReadScriptFile only loads text; RunScriptText parses text and runs it.
 */
#include "frameserver/script/script_interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <unordered_map>

#include "frameserver/environment/names.h"
#include "frameserver/environment/signature.h"

using namespace avs25;

namespace {

// The cast to unsigned char is needed: tolower is undefined for negative values other than EOF,
// which bytes from 0x80 up have where char is signed.
std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Tells a filter's call from a source's: CallFunction wraps a resulting clip only when this finds
// no clip among the arguments, named ones included.
bool AnyClip(const std::vector<AVSValue>& positional, const std::vector<NamedArgument>& named) {
    for (const AVSValue& value : positional) {
        if (value.IsClip()) return true;
    }
    for (const NamedArgument& argument : named) {
        if (argument.value.IsClip()) return true;
    }
    return false;
}

// The state of a single run. It keeps references to the environment, the script and the options,
// so all three must outlive it.
class Interpreter {
public:
    Interpreter(ScriptEnvironment& env, const Script& script, const ScriptOptions& options)
        : env_(env), script_(script), options_(options) {
        // Set before the first statement, so the script can read these and assign over them. Of
        // two names that differ only in case, the later one wins.
        for (const NamedArgument& variable : options.variables)
            variables_[Lower(variable.name)] = variable.value;
    }

    AVSValue Run() {
        AVSValue result;
        // True while the latest statement is a bare expression. A script that ends in an
        // assignment yields `last` instead: a line that makes a clip, followed by `x = 3`, returns
        // the clip and not 3.
        bool result_is_statement_value = false;
        for (const Statement& statement : script_.statements) {
            AVSValue value = Evaluate(*statement.value);
            switch (statement.kind) {
                // Ends the run at once: later statements are not evaluated.
                case Statement::Kind::kReturn:
                    return value;
                case Statement::Kind::kAssignment:
                    // An assignment leaves `last` alone, unless its target is `last` itself, which
                    // is a key like the others.
                    variables_[Lower(statement.target)] = std::move(value);
                    result_is_statement_value = false;
                    break;
                case Statement::Kind::kExpression:
                    // Only a clip becomes `last`; a bare number or string leaves the earlier clip
                    // in place. The value is copied here because the next line moves it away.
                    if (value.IsClip()) variables_["last"] = value;
                    result = std::move(value);
                    result_is_statement_value = true;
                    break;
            }
        }
        return result_is_statement_value ? result : Last();
    }

private:
    [[noreturn]] void Fail(SourcePosition position, const std::string& message) const {
        throw ScriptError(script_.name, position, message);
    }

    // Gives an undefined value when no clip has been made yet, so CallWithLast tests for a clip
    // before using it.
    AVSValue Last() const {
        const auto found = variables_.find("last");
        return found == variables_.end() ? AVSValue() : found->second;
    }

    AVSValue Evaluate(const Expression& expression) {
        switch (expression.kind) {
            case Expression::Kind::kLiteral:
                return expression.value;
            // A variable hides a function of the same name. A name that is no variable but a known
            // function is called without arguments, and such a call may still pick up `last`.
            case Expression::Kind::kVariable: {
                const auto found = variables_.find(Lower(expression.name));
                if (found != variables_.end()) return found->second;
                if (env_.Find(expression.name)) return Call(expression, {}, {});
                if (EqualsIgnoreCase(expression.name, "last"))
                    Fail(expression.position, "'last' has no value yet: no statement before has made a clip");
                Fail(expression.position, "there is no variable or function named '" + expression.name + "'");
            }
            case Expression::Kind::kCall: {
                // A method chain runs as a loop from its innermost receiver
                // out, so its length costs no stack.
                std::vector<const Expression*> links;
                // For a.F().G() the walk collects G, then F, and stops at a. The loop below goes
                // through the links backwards, so F gets a and G gets the result of F.
                const Expression* inner = &expression;
                for (; inner->kind == Expression::Kind::kCall && inner->receiver;
                     inner = inner->receiver.get())
                    links.push_back(inner);
                // The chain starts either with a call that has no receiver or with another kind of
                // expression, such as a variable.
                AVSValue value =
                    inner->kind == Expression::Kind::kCall ? EvaluateCall(*inner, nullptr) : Evaluate(*inner);
                for (auto link = links.rbegin(); link != links.rend(); ++link)
                    value = EvaluateCall(**link, &value);
                return value;
            }
            case Expression::Kind::kNegate: {
                const AVSValue value = Evaluate(*expression.operand);
                // Integers are tested before floats so that a negated integer stays an integer.
                if (value.IsInt()) {
                    // INT_MIN has no positive counterpart in an int: -(-2147483648) would be
                    // 2147483648, one above INT_MAX.
                    if (value.AsInt() == INT_MIN)
                        Fail(expression.position, "the negated integer is out of range");
                    return AVSValue(-value.AsInt());
                }
                if (value.IsFloat()) return AVSValue(-value.AsFloat());
                Fail(expression.position, "'-' needs a number, not " + DescribeValue(value));
            }
            case Expression::Kind::kBinary: {
                // The operations lie in a flat list and are folded from the left, so 10 - 3 - 2
                // becomes 7 and then 5, and a long sum does not deepen the recursion.
                AVSValue value = Evaluate(*expression.operand);
                for (const Operation& operation : expression.operations)
                    value = Combine(operation, std::move(value), Evaluate(*operation.operand));
                return value;
            }
        }
        Fail(expression.position, "unknown expression");
    }

    // Clips are joined by the splice functions, as AviSynth+ does: '+' by
    // UnalignedSplice, '++' by AlignedSplice (with no audio the two agree).
    AVSValue Combine(const Operation& operation, AVSValue left, AVSValue right) {
        const char* shown = operation.op == BinaryOperator::kPlus       ? "'+'"
                            : operation.op == BinaryOperator::kPlusPlus ? "'++'"
                                                                        : "'-'";
        if (left.IsClip() && right.IsClip() && operation.op != BinaryOperator::kMinus) {
            const char* splice = operation.op == BinaryOperator::kPlus ? "UnalignedSplice" : "AlignedSplice";
            std::vector<AVSValue> clips;
            clips.push_back(std::move(left));
            clips.push_back(std::move(right));
            // No retry with `last`: a splice that does not bind should report its own two clips,
            // not take in a third.
            return CallFunction(splice, operation.position, std::move(clips), {}, false);
        }
        // Worked out in long long, so that a result outside int is noticed before it is narrowed:
        // 2147483647 + 1 gives 2147483648 and raises an error.
        if (operation.op != BinaryOperator::kPlusPlus && left.IsInt() && right.IsInt()) {
            const long long sum = operation.op == BinaryOperator::kPlus
                                      ? static_cast<long long>(left.AsInt()) + right.AsInt()
                                      : static_cast<long long>(left.AsInt()) - right.AsInt();
            if (sum < INT_MIN || sum > INT_MAX)
                Fail(operation.position, std::string("the result of ") + shown + " is out of range");
            return AVSValue(static_cast<int>(sum));
        }
        // Booleans are kept out by name, so true + 1.5 ends in the error at the bottom.
        const bool numbers = left.IsFloat() && right.IsFloat() && !left.IsBool() && !right.IsBool();
        if (operation.op != BinaryOperator::kPlusPlus && numbers) {
            return AVSValue(operation.op == BinaryOperator::kPlus ? left.AsFloat() + right.AsFloat()
                                                                  : left.AsFloat() - right.AsFloat());
        }
        // Only '+' joins strings; '++' and '-' on two strings fall through to the error.
        if (operation.op == BinaryOperator::kPlus && left.IsString() && right.IsString())
            return AVSValue(std::string(left.AsString()) + right.AsString());
        const char* takes = operation.op == BinaryOperator::kPlus ? "two clips, two numbers or two strings"
                            : operation.op == BinaryOperator::kPlusPlus ? "two clips"
                                                                        : "two numbers";
        Fail(operation.position, std::string(shown) + " needs " + takes + ", not " + DescribeValue(left) +
                                     " and " + DescribeValue(right));
    }

    // A call, with the value of its receiver in front when it is a method call.
    AVSValue EvaluateCall(const Expression& call, AVSValue* receiver) {
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        // This empties the caller's value, which the chain loop then overwrites with the result of
        // this call.
        if (receiver) positional.push_back(std::move(*receiver));
        // Arguments are evaluated in the order written, though named and positional ones are
        // stored apart: x.F(1, b=2) gives the positional values x and 1, and the named value b.
        for (const Argument& argument : call.arguments) {
            AVSValue value = Evaluate(*argument.value);
            if (argument.name.empty()) {
                positional.push_back(std::move(value));
            } else {
                named.push_back({argument.name, std::move(value)});
            }
        }
        return Call(call, std::move(positional), std::move(named));
    }

    AVSValue Call(const Expression& call, std::vector<AVSValue> positional,
                  std::vector<NamedArgument> named) {
        // A method call already has its receiver as first argument, so it is not retried with
        // `last`.
        return CallFunction(call.name, call.position, std::move(positional), std::move(named),
                            !call.receiver);
    }

    // `may_add_last`: a call whose arguments do not bind is tried again with
    // `last` in front.
    AVSValue CallFunction(const std::string& name, SourcePosition position, std::vector<AVSValue> positional,
                          std::vector<NamedArgument> named, bool may_add_last) {
        try {
            AVSValue result;
            std::string error;
            // The arguments are passed without a move, because the retry, the source test and the
            // chain count below still need them.
            if (!env_.TryCall(name, positional, named, &result, &error)) {
                if (!may_add_last) throw AvisynthError(error);
                result = CallWithLast(name, positional, named, error);
                // Records that `last` took part. Without it the result would pass for a source's
                // clip, be wrapped, and be counted as a chain of length 0.
                positional.insert(positional.begin(), Last());
            }
            // A clip made from no clip comes from a source.
            if (options_.wrap_source && result.IsClip() && !AnyClip(positional, named)) {
                result = AVSValue(options_.wrap_source(result.AsClip()));
            }
            // Counted after the wrapping, since lengths are stored by address and the wrapped clip
            // is the one the script goes on with.
            if (result.IsClip()) CountChain(name, position, result.AsClip(), positional, named);
            return result;
        } catch (const ScriptError&) {
            // A ScriptError is also an AvisynthError, so it has to be caught first; the next
            // handler would put a second position in front of its message. The Fail in CountChain
            // comes through here.
            throw;
        } catch (const AvisynthError& error) {
            // The message of an AvisynthError is passed on as it is, while the handlers below put
            // the function's name in front.
            Fail(position, error.what());
        } catch (const std::bad_alloc&) {
            Fail(position, name + ": out of memory");
        } catch (const std::exception& error) {
            Fail(position, name + ": " + error.what());
        }
    }

    // Frames come through a chain of filters by nested calls, one per filter,
    // so the stack bounds how long a chain may be: each clip the script makes
    // from clips is one filter more than the longest chain among the clips it
    // was given; a source (a clip made from none) is no filter.
    void CountChain(const std::string& name, SourcePosition position, const PClip& made,
                    const std::vector<AVSValue>& positional, const std::vector<NamedArgument>& named) {
        // -1 stands for "no clip given", so a source gets -1 + 1 = 0 and a filter on it 1. A
        // function given clips with chains of 3 and 5 gets 6.
        int longest_given = -1;
        int passed_on = -1;
        const auto given = [&](const AVSValue& value) {
            if (!value.IsClip()) return;
            const auto found = chain_lengths_.find(value.AsClip().get());
            // A clip with no entry, such as one that came in through the options' variables,
            // counts as a chain of 0.
            const int length = found == chain_lengths_.end() ? 0 : found->second;
            longest_given = std::max(longest_given, length);
            // A clip handed back keeps its own length, even when a clip with a longer chain was
            // given beside it.
            if (value.AsClip() == made) passed_on = length;
        };
        for (const AVSValue& value : positional) given(value);
        for (const NamedArgument& argument : named) given(argument.value);
        // A function that hands back a clip it was given adds no filter.
        const int length = passed_on >= 0 ? passed_on : longest_given + 1;
        // A chain of exactly kMaxFilterChainDepth filters still passes.
        if (length > kMaxFilterChainDepth)
            Fail(position, name + ": the chain of filters would be longer than " +
                               std::to_string(kMaxFilterChainDepth) + ", the most a script may build");
        // Assigned rather than inserted, so that an entry left by a former clip at the same
        // address is replaced.
        chain_lengths_[made.get()] = length;
    }

    // A call whose arguments do not bind is tried again with `last` in front,
    // so that "Huemimic(\"a\", \"b\")" works on the clip of the line before.
    AVSValue CallWithLast(const std::string& name, const std::vector<AVSValue>& positional,
                          const std::vector<NamedArgument>& named, const std::string& first_error) {
        const RegisteredFunction* function = env_.Find(name);
        const AVSValue last = Last();
        // With no such function, or no clip in `last`, there is nothing to retry and the first
        // error stands.
        if (!function || !last.IsClip()) throw AvisynthError(first_error);
        // The retry works on a copy; CallFunction adds `last` to its own list once this has
        // succeeded.
        std::vector<AVSValue> with_last;
        with_last.reserve(positional.size() + 1);
        with_last.push_back(last);
        with_last.insert(with_last.end(), positional.begin(), positional.end());
        AVSValue result;
        std::string retry_error;
        if (env_.TryCall(name, with_last, named, &result, &retry_error)) return result;
        // Say what went wrong with the reading the script most likely meant:
        // with `last` when the function wants a clip first and none was given.
        const bool wants_clip_first = !function->signature.empty() && function->signature.front().type == 'c';
        // When the script already put a clip in front, the retry only pushed another one before
        // it, and its error would speak of arguments the script does not contain.
        const bool clip_given_first = !positional.empty() && positional.front().IsClip();
        throw AvisynthError(wants_clip_first && !clip_given_first ? retry_error : first_error);
    }

    ScriptEnvironment& env_;
    const Script& script_;
    const ScriptOptions& options_;
    // Keyed by lower-case name, which makes variables case-insensitive; each lookup and assignment
    // has to use a lower-case key.
    std::map<std::string, AVSValue> variables_;
    // The longest chain of filters behind each clip the script has made. A
    // clip that is gone may leave its address here; the next clip a call
    // returns there is counted anew, and no clip reaches the script otherwise.
    std::unordered_map<const IClip*, int> chain_lengths_;
};

}  // namespace

// Each run starts with fresh variables and chain lengths, so of these nothing carries over from
// one script to the next.
AVSValue RunScript(ScriptEnvironment& env, const Script& script, const ScriptOptions& options) {
    return Interpreter(env, script, options).Run();
}

AVSValue RunScriptText(ScriptEnvironment& env, std::string_view name, std::string_view text,
                       const ScriptOptions& options) {
    // Parsed in full before anything runs, so a syntax error on the last line stops the script
    // before its first call. The local also keeps the statements alive while the interpreter
    // refers to them.
    const Script script = ParseScript(name, text);
    return RunScript(env, script, options);
}

std::string ReadScriptFile(const std::string& path) {
    // Throws every time; the string return type only lets the callers below write `return
    // fail(...)`.
    auto fail = [&](const std::string& reason) -> std::string {
        throw AvisynthError("cannot read script '" + path + "': " + reason);
    };
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return fail(std::strerror(errno));
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Kept because close may change errno before the message is made.
            const int error = errno;
            close(descriptor);
            return fail(std::strerror(error));
        }
        if (got == 0) break;
        // Checked before the append, so the text does not grow past the limit, and a file of
        // exactly that size is accepted. Counting the bytes as they arrive also bounds a pipe,
        // which has no size to ask for beforehand.
        if (text.size() + static_cast<std::size_t>(got) > kMaxScriptFileSize) {
            close(descriptor);
            return fail("it is larger than " + std::to_string(kMaxScriptFileSize >> 20) + " MiB");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return text;
}
