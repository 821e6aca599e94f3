// Parameter signatures and argument binding. The input's first line is a
// signature; every further line is one argument: "@name=" first for a named
// one, then a type letter and its text: "c" a clip, "s<text>", "i<int>",
// "f<float>", "b0" or "b1", anything else a void value. What binds must fit
// the signature, and the host must bind the same arguments the same way. A
// signature and arguments that fit it, both chosen by the input, must bind,
// each value to its parameter.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frameserver/environment/script_environment.h"
#include "frameserver/environment/signature.h"
#include "input_choices.h"

using namespace avs25;

namespace {

bool FitsOne(const Parameter& parameter, const AVSValue& value) {
    switch (parameter.type) {
        case 'c':
            return value.IsClip();
        case 's':
            return value.IsString();
        case 'i':
            return value.IsInt();
        case 'f':
            return value.IsFloat() && !value.IsInt();  // an int is converted
        case 'b':
            return value.IsBool();
        default:
            return false;
    }
}

// A repeated parameter holds an array of values of its type, one at least for "+".
bool Fits(const Parameter& parameter, const AVSValue& value) {
    if (!parameter.repeat) return !value.IsArray() && FitsOne(parameter, value);
    if (!value.IsArray() || (parameter.repeat == '+' && value.ArraySize() == 0)) return false;
    for (int i = 0; i < value.ArraySize(); ++i) {
        if (!FitsOne(parameter, value[i])) return false;
    }
    return true;
}

bool Same(const AVSValue& a, const AVSValue& b) {
    if (DescribeValue(a) != DescribeValue(b)) return false;
    if (a.IsClip()) return a.AsClip().get() == b.AsClip().get();
    if (a.IsString()) return std::string_view(a.AsString()) == b.AsString();
    if (a.IsInt()) return a.AsInt() == b.AsInt();
    if (a.IsFloat())
        return a.AsFloat() == b.AsFloat() || (a.AsFloat() != a.AsFloat() && b.AsFloat() != b.AsFloat());
    if (a.IsBool()) return a.AsBool() == b.AsBool();
    if (a.IsArray()) {
        if (a.ArraySize() != b.ArraySize()) return false;
        for (int i = 0; i < a.ArraySize(); ++i) {
            if (!Same(a[i], b[i])) return false;
        }
    }
    return true;
}

// Stands in for a creator: hands back its argument array.
AVSValue ReturnArguments(AVSValue args, void*, IScriptEnvironment*) { return args; }

AVSValue ValueOf(std::string_view text, const PClip& clip) {
    if (text.empty()) return AVSValue();
    const std::string rest(text.substr(1));
    switch (text[0]) {
        case 'c':
            return AVSValue(clip);
        case 's':
            return AVSValue(rest);
        case 'i':
            return AVSValue(static_cast<int>(std::strtol(rest.c_str(), nullptr, 10)));
        case 'f':
            return AVSValue(std::strtod(rest.c_str(), nullptr));
        case 'b':
            return AVSValue(rest == "1");
        default:
            return AVSValue();
    }
}

struct Arguments {
    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
};

Arguments ParseArguments(std::string_view text, const PClip& clip) {
    Arguments arguments;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (!line.empty() && line[0] == '@' && equals != std::string_view::npos) {
            arguments.named.push_back(
                {std::string(line.substr(1, equals - 1)), ValueOf(line.substr(equals + 1), clip)});
        } else {
            arguments.positional.push_back(ValueOf(line, clip));
        }
    }
    return arguments;
}

void RequireFittingArgumentsBind(std::string_view bytes, const PClip& clip) {
    InputChoices choose(bytes);
    const char types[] = {'c', 'i', 'f', 's', 'b'};
    // A value of the type; a float parameter takes an int too, as a float.
    const auto fitting = [&](char type, AVSValue& bound) -> AVSValue {
        switch (type) {
            case 'c':
                return bound = clip;
            case 'i':
                return bound = choose.Below(256) - 128;
            case 'f':
                if (choose.Either()) {
                    const int whole = choose.Below(256);
                    bound = static_cast<double>(whole);
                    return whole;
                }
                return bound = choose.Below(256) / 8.0;
            case 's':
                return bound = choose.Either() ? std::string() : choose.Word("ab Z,=[]\"", 6);
            default:
                return bound = choose.Either();
        }
    };
    std::string text;
    std::vector<AVSValue> positional, bound;
    std::vector<NamedArgument> named;
    for (int i = choose.Below(4); i > 0; --i) {
        const char type = choose.OneOf(types);
        text += type;
        bound.emplace_back();
        positional.push_back(fitting(type, bound.back()));
    }
    for (int i = choose.Below(5); i > 0; --i) {
        const char type = choose.OneOf(types);
        // A number of its own in each name: names ignore case.
        const std::string name = "p" + std::to_string(i) + choose.Word("abZ_9", 3);
        text += "[" + name + "]" + type;
        bound.emplace_back();
        if (choose.Either()) {
            std::string spelled = name;
            for (char& c : spelled)
                if (choose.Either()) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            named.push_back({spelled, fitting(type, bound.back())});
        }
    }
    // Named arguments in any order.
    for (std::size_t i = named.size(); i > 1; --i)
        std::swap(named[i - 1], named[static_cast<std::size_t>(choose.Below(static_cast<int>(i)))]);

    const Binding binding = BindArguments("F", ParseSignature(text), positional, named);
    if (!binding.Ok() || binding.args.size() != bound.size()) std::abort();
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (binding.args[i].Defined() != bound[i].Defined() || !Same(binding.args[i], bound[i])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string signature_text(input.substr(0, end));
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    static ScriptEnvironment env;
    static const PClip clip =
        env.Call("BlankClip", {}, {{"width", 16}, {"height", 16}, {"length", 1}}).AsClip();
    RequireFittingArgumentsBind(input, clip);

    Signature signature;
    try {
        signature = ParseSignature(signature_text);
    } catch (const std::invalid_argument& error) {
        if (std::string(error.what()).rfind("malformed signature '", 0) != 0) std::abort();
        return 0;
    }
    if (signature.empty() != signature_text.empty()) std::abort();
    for (const Parameter& parameter : signature) {
        if (parameter.optional == parameter.name.empty()) std::abort();
    }

    const Arguments arguments = ParseArguments(rest, clip);

    const Binding binding = BindArguments("F", signature, arguments.positional, arguments.named);
    if (binding.Ok()) {
        if (binding.args.size() != signature.size()) std::abort();
        for (std::size_t i = 0; i < signature.size(); ++i) {
            const AVSValue& value = binding.args[i];
            if (value.Defined() ? !Fits(signature[i], value) : !signature[i].optional) std::abort();
        }
    } else if (binding.error.rfind("F: ", 0) != 0) {
        std::abort();
    }

    // The host binds through the same rules, whatever the case of the name.
    ScriptEnvironment host;
    host.AddFunction("F", signature_text.c_str(), ReturnArguments, nullptr);
    try {
        const AVSValue result = host.Call("f", arguments.positional, arguments.named);
        if (!binding.Ok() || !result.IsArray() || result.ArraySize() != static_cast<int>(signature.size()))
            std::abort();
        for (std::size_t i = 0; i < signature.size(); ++i) {
            if (!Same(result[static_cast<int>(i)], binding.args[i])) std::abort();
        }
    } catch (const AvisynthError& error) {
        // what() ends at a NUL byte that a fuzzed name may hold.
        if (binding.Ok() || std::string(error.what()) != binding.error.c_str()) std::abort();
    }
    return 0;
}
