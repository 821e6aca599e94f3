/*
 * Executes a parsed script statement by statement and loads script text from disk. Evaluate walks
 * an expression tree recursively and hands function calls to Call, which asks the environment and,
 * when the arguments do not bind, lets CallWithLast try once more. One map of lower-cased names
 * carries state between statements, including `last`, the clip an expression statement leaves
 * behind. AvisynthError and standard exceptions from a call come out as ScriptError at the call's
 * position; ReadScriptFile has no position to give and throws AvisynthError.
 */
#include "host/script_interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <new>

#include "host/signature.h"

namespace {

// Makes the keys of variables_, so that Clip and clip are one variable. The cast to unsigned char
// is needed because std::tolower is undefined for negative char values.
std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool AnyClip(const std::vector<AVSValue>& positional, const std::vector<NamedArgument>& named) {
    for (const AVSValue& value : positional) {
        if (value.IsClip()) return true;
    }
    for (const NamedArgument& argument : named) {
        if (argument.value.IsClip()) return true;
    }
    return false;
}

class Interpreter {
public:
    Interpreter(ScriptEnvironment& env, const Script& script, const ScriptOptions& options)
        : env_(env), script_(script), options_(options) {
        // These are in place before the first statement runs. Names that differ only in case share
        // an entry, and the later one wins.
        for (const NamedArgument& variable : options.variables) variables_[Lower(variable.name)] = variable.value;
    }

    // The result is the value of the final statement when that is an expression, else `last`. A
    // script ending in `x = 3` thus gives the latest clip, or a default AVSValue if `last` was
    // never set.
    AVSValue Run() {
        AVSValue result;
        bool result_is_statement_value = false;
        for (const Statement& statement : script_.statements) {
            AVSValue value = Evaluate(*statement.value);
            switch (statement.kind) {
                case Statement::Kind::kReturn: return value;
                case Statement::Kind::kAssignment:
                    // The right side was evaluated before the entry changes, so `a = F(a)` reads
                    // the old value. Assigning to Last sets the implicit clip too.
                    variables_[Lower(statement.target)] = std::move(value);
                    result_is_statement_value = false;
                    break;
                case Statement::Kind::kExpression:
                    // Copied, not moved, as the next line still needs the value. A value that is
                    // no clip leaves `last` alone.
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

    AVSValue Last() const {
        const auto found = variables_.find("last");
        return found == variables_.end() ? AVSValue() : found->second;
    }

    AVSValue Evaluate(const Expression& expression) {
        switch (expression.kind) {
            case Expression::Kind::kLiteral: return expression.value;
            case Expression::Kind::kVariable: {
                const auto found = variables_.find(Lower(expression.name));
                if (found != variables_.end()) return found->second;
                if (env_.Find(expression.name)) return Call(expression, {}, {});
                if (EqualsIgnoreCase(expression.name, "last"))
                    Fail(expression.position, "'last' has no value yet: no statement before has made a clip");
                Fail(expression.position, "there is no variable or function named '" + expression.name + "'");
            }
            case Expression::Kind::kCall: {
                std::vector<AVSValue> positional;
                std::vector<NamedArgument> named;
                // The receiver becomes the first positional argument: a.F(b) calls F with (a, b).
                if (expression.receiver) positional.push_back(Evaluate(*expression.receiver));
                for (const Argument& argument : expression.arguments) {
                    AVSValue value = Evaluate(*argument.value);
                    if (argument.name.empty()) {
                        positional.push_back(std::move(value));
                    } else {
                        named.push_back({argument.name, std::move(value)});
                    }
                }
                return Call(expression, std::move(positional), std::move(named));
            }
            case Expression::Kind::kNegate: {
                const AVSValue value = Evaluate(*expression.operand);
                if (value.IsInt()) {
                    // -INT_MIN is one more than INT_MAX, so negating it would overflow.
                    if (value.AsInt() == INT_MIN) Fail(expression.position, "the negated integer is out of range");
                    return AVSValue(-value.AsInt());
                }
                if (value.IsFloat()) return AVSValue(-value.AsFloat());
                Fail(expression.position, "'-' needs a number, not " + DescribeValue(value));
            }
        }
        Fail(expression.position, "unknown expression");
    }

    AVSValue Call(const Expression& call, std::vector<AVSValue> positional, std::vector<NamedArgument> named) {
        try {
            AVSValue result;
            std::string error;
            if (!env_.TryCall(call.name, positional, named, &result, &error)) {
                result = CallWithLast(call, positional, named, error);
            }
            // A clip made from no clip comes from a source.
            if (options_.wrap_source && result.IsClip() && !AnyClip(positional, named)) {
                return AVSValue(options_.wrap_source(result.AsClip()));
            }
            return result;
        } catch (const ScriptError&) {
            // Passed on ahead of the wider handlers, so that the script name and position it
            // already carries stay as they are.
            throw;
        } catch (const AvisynthError& error) {
            Fail(call.position, error.what());
        } catch (const std::bad_alloc&) {
            Fail(call.position, call.name + ": out of memory");
        } catch (const std::exception& error) {
            Fail(call.position, call.name + ": " + error.what());
        }
    }

    // A call whose arguments do not bind is tried again with `last` in front,
    // so that "Huemimic(\"a\", \"b\")" works on the clip of the line before.
    AVSValue CallWithLast(const Expression& call, const std::vector<AVSValue>& positional,
                          const std::vector<NamedArgument>& named, const std::string& first_error) {
        const RegisteredFunction* function = env_.Find(call.name);
        const AVSValue last = Last();
        // With a receiver the script has named its first argument, and `last` in front would turn
        // a.F(1) into F(last, a, 1). Then, or without a clip in `last`, the first error stands.
        if (!function || call.receiver || !last.IsClip()) throw AvisynthError(first_error);
        std::vector<AVSValue> with_last;
        with_last.reserve(positional.size() + 1);
        with_last.push_back(last);
        with_last.insert(with_last.end(), positional.begin(), positional.end());
        AVSValue result;
        std::string retry_error;
        if (env_.TryCall(call.name, with_last, named, &result, &retry_error)) return result;
        // Say what went wrong with the reading the script most likely meant:
        // with `last` when the function wants a clip first and none was given.
        const bool wants_clip_first = !function->signature.empty() && function->signature.front().type == 'c';
        const bool clip_given_first = !positional.empty() && positional.front().IsClip();
        // If F wants a clip first, F("x") reports the retry's error, about (last, "x"). F(a, "x")
        // with a clip in a reports the first one, since the retry's would speak of (last, a, "x").
        throw AvisynthError(wants_clip_first && !clip_given_first ? retry_error : first_error);
    }

    ScriptEnvironment& env_;
    const Script& script_;
    const ScriptOptions& options_;
    std::map<std::string, AVSValue> variables_;
};

}  // namespace

AVSValue RunScript(ScriptEnvironment& env, const Script& script, const ScriptOptions& options) {
    return Interpreter(env, script, options).Run();
}

AVSValue RunScriptText(ScriptEnvironment& env, std::string_view name, std::string_view text,
                       const ScriptOptions& options) {
    // The interpreter holds only a reference to the script, which this local keeps alive for the
    // whole run.
    const Script script = ParseScript(name, text);
    return RunScript(env, script, options);
}

std::string ReadScriptFile(const std::string& path) {
    // Returns a string in type only: it throws every time, which lets each failing branch read
    // `return fail(...)`.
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
            // Saved first, as close may overwrite errno.
            const int error = errno;
            close(descriptor);
            return fail(std::strerror(error));
        }
        if (got == 0) break;
        // Tested before appending, so text never grows past the limit; a file of exactly
        // kMaxScriptFileSize bytes is accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxScriptFileSize) {
            close(descriptor);
            return fail("it is larger than " + std::to_string(kMaxScriptFileSize >> 20) + " MiB");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return text;
}
