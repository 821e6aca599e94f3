/*
 * Turns signature text into a list of parameters and fits a call's arguments to that list.
 * ParseSignature reads the text from left to right and throws at the first mistake, while
 * BindArguments reports a mistake in Binding::error, since a bad call is an ordinary outcome for
 * its caller. Binding goes in three passes that share one record of filled parameters: positional
 * arguments, then named ones, then a check for what is still missing. The order matters, because
 * each pass relies on what the earlier ones filled.
 */
#include "frameserver/environment/signature.h"

#include <cctype>
#include <stdexcept>

#include "frameserver/environment/names.h"

using namespace avs25;

namespace {

// A new type letter needs a case in Matches and DescribeType too; without one in Matches, no value
// would ever bind to it.
bool IsTypeLetter(char c) { return c == 'c' || c == 's' || c == 'i' || c == 'f' || c == 'b'; }

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool Matches(char type, const AVSValue& value) {
    switch (type) {
        case 'c':
            return value.IsClip();
        case 's':
            return value.IsString();
        case 'i':
            return value.IsInt();
        case 'f':
            return value.IsFloat();
        case 'b':
            return value.IsBool();
        default:
            return false;
    }
}

// Unnamed parameters are numbered from 1, as a script's author counts them.
std::string NameOf(const Parameter& parameter, std::size_t index) {
    if (!parameter.name.empty()) return "'" + parameter.name + "'";
    return std::to_string(index + 1);
}

[[noreturn]] void Malformed(std::string_view text, std::size_t position, const std::string& reason) {
    throw std::invalid_argument("malformed signature '" + std::string(text) + "': " + reason +
                                " at position " + std::to_string(position + 1));
}

}  // namespace

std::string DescribeType(char type) {
    switch (type) {
        case 'c':
            return "a clip";
        case 's':
            return "a string";
        case 'i':
            return "an int";
        case 'f':
            return "a float";
        case 'b':
            return "a bool";
        default:
            return "a value";
    }
}

std::string DescribeValue(const AVSValue& value) {
    if (value.IsClip()) return "a clip";
    if (value.IsString()) return "a string";
    // Int is asked before float because an int is also accepted where a float is wanted; the other
    // way round it could be described as a float.
    if (value.IsInt()) return "an int";
    if (value.IsFloat()) return "a float";
    if (value.IsBool()) return "a bool";
    if (value.IsArray()) return "an array";
    return "nothing";
}

// Each turn of the loop reads one parameter: an optional [name], a type letter, then an optional
// repeat mark. In "c[sat]f" the first turn takes "c"; the second finds the brackets at indexes 1
// and 5, takes the name "sat" and reads "f" at 6. Empty text gives an empty signature, a function
// without parameters.
Signature ParseSignature(std::string_view text) {
    Signature signature;
    std::size_t i = 0;
    while (i < text.size()) {
        Parameter parameter;
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos) Malformed(text, i, "'[' without ']'");
            if (close == i + 1) Malformed(text, i, "empty argument name");
            parameter.name = std::string(text.substr(i + 1, close - i - 1));
            for (std::size_t c = i + 1; c < close; ++c) {
                if (!IsNameCharacter(text[c])) Malformed(text, c, "character not allowed in a name");
            }
            // Compared without case because BindArguments looks names up that way; two names
            // differing only in case could not be told apart. Unnamed parameters hold an empty
            // name, which matches none here.
            for (const Parameter& earlier : signature) {
                if (EqualsIgnoreCase(earlier.name, parameter.name))
                    Malformed(text, i, "argument name '" + parameter.name + "' used twice");
            }
            parameter.optional = true;
            i = close + 1;
        }
        if (i >= text.size()) Malformed(text, i, "type letter missing");
        if (!IsTypeLetter(text[i])) Malformed(text, i, std::string("unknown type letter '") + text[i] + "'");
        parameter.type = text[i++];
        if (i < text.size() && (text[i] == '*' || text[i] == '+')) {
            // A repetition is gathered from consecutive positional arguments, whereas a name
            // carries a single value.
            if (parameter.optional) Malformed(text, i, "a named argument cannot repeat");
            parameter.repeat = text[i++];
        }
        signature.push_back(std::move(parameter));
    }
    return signature;
}

Binding BindArguments(std::string_view function, const Signature& signature,
                      const std::vector<AVSValue>& positional, const std::vector<NamedArgument>& named) {
    Binding binding;
    const std::string prefix = std::string(function) + ": ";
    binding.args.resize(signature.size());
    // Kept apart from the values: a parameter given a void value stays unbound, so a named
    // argument may still fill it, and a required one is reported as missing.
    std::vector<bool> bound(signature.size(), false);

    // A void value stands for an argument left out, as when a script passes
    // an undefined variable: the parameter keeps its default.
    auto bind = [&](std::size_t index, const AVSValue& value) {
        const Parameter& parameter = signature[index];
        if (!value.Defined()) return true;
        if (!Matches(parameter.type, value)) {
            binding.error = prefix + "argument " + NameOf(parameter, index) + " must be " +
                            DescribeType(parameter.type) + ", not " + DescribeValue(value);
            return false;
        }
        // An int given for a float parameter is stored as a float, 3 as 3.0, so the creator finds
        // the declared type.
        binding.args[index] = (parameter.type == 'f') ? AVSValue(value.AsFloat()) : value;
        bound[index] = true;
        return true;
    };
    std::size_t next = 0;
    // next counts the arguments used up and p the parameters. For "cii*" and (clip, 1, 2, 3) the
    // clip and 1 fill the first two, and the repetition takes [2, 3]. It is greedy and gives
    // nothing back: "i*i" with (1, 2) leaves the last parameter missing.
    for (std::size_t p = 0; p < signature.size() && next < positional.size(); ++p) {
        const Parameter& parameter = signature[p];
        if (!parameter.repeat) {
            if (!bind(p, positional[next++])) return binding;
            continue;
        }
        // As many of the arguments that follow as have the type.
        AVSValue::Array values;
        for (; next < positional.size() && Matches(parameter.type, positional[next]); ++next)
            values.push_back(parameter.type == 'f' ? AVSValue(positional[next].AsFloat()) : positional[next]);
        if (values.empty() && parameter.repeat == '+') {
            // The argument is not of the wanted type, or values would hold it. So bind either
            // fails and words the error, or returns true for a void value and leaves the parameter
            // unbound for the last pass to report.
            if (!bind(p, positional[next])) return binding;
            // A void value: nothing was given where one at least is needed.
            ++next;
            continue;
        }
        // For '*' the array may be empty, when the next argument has another type. next has not
        // moved then, so the following parameter tries that same argument.
        binding.args[p] = AVSValue(std::move(values));
        bound[p] = true;
    }
    // Arguments are left over. For "ci*" with (clip, 1, "a") next stops at 2, and the message says
    // that argument 3 must be an int, not a string.
    if (next < positional.size()) {
        const Parameter* last = signature.empty() ? nullptr : &signature.back();
        if (last && last->repeat) {
            // The repetition ends at the first argument of another type.
            binding.error = prefix + "argument " + std::to_string(next + 1) + " must be " +
                            DescribeType(last->type) + ", not " + DescribeValue(positional[next]);
        } else {
            binding.error = prefix + "too many arguments (" + std::to_string(positional.size()) +
                            " given, at most " + std::to_string(signature.size()) + " taken)";
        }
        return binding;
    }
    for (const NamedArgument& argument : named) {
        // The size of the signature is no valid index, so it stands for a name not found.
        std::size_t index = signature.size();
        for (std::size_t p = 0; p < signature.size(); ++p) {
            if (!signature[p].name.empty() && EqualsIgnoreCase(signature[p].name, argument.name)) index = p;
        }
        if (index == signature.size()) {
            binding.error = prefix + "no argument named '" + argument.name + "'";
            return binding;
        }
        // Skipped only after the lookup, so an unknown name is an error even with a void value,
        // while a void value for a parameter already filled is not counted as given twice.
        if (!argument.value.Defined()) continue;
        if (bound[index]) {
            binding.error = prefix + "argument '" + signature[index].name + "' given twice";
            return binding;
        }
        if (!bind(index, argument.value)) return binding;
    }
    for (std::size_t p = 0; p < signature.size(); ++p) {
        if (bound[p]) continue;
        if (signature[p].repeat == '*') {
            // A '*' parameter reaches the creator as an array even when nothing was given.
            // Unfilled optional parameters stay void, and an unfilled '+' counts as missing like
            // any required one.
            binding.args[p] = AVSValue(AVSValue::Array{});
        } else if (!signature[p].optional) {
            binding.error = prefix + "missing argument " + NameOf(signature[p], p) + " (" +
                            DescribeType(signature[p].type) + ")";
            return binding;
        }
    }
    return binding;
}
