// Parameter signatures in the host's notation and the binding of script
// arguments to them: "c" clip, "s" string, "i" int, "f" float (an int is
// promoted), "b" bool; "[name]t" is an optional argument that may also be
// given by name. A type letter followed by "*" or "+" takes the positional
// arguments of that type that follow, zero or more or one or more, as one
// array ("cii*", "cc+").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/host_interface.h"

struct Parameter {
    std::string name;  // empty for a required positional parameter
    char type = 'c';
    bool optional = false;
    // '*' zero or more, '+' one or more positional arguments as one array; 0 for one value.
    char repeat = 0;
};

using Signature = std::vector<Parameter>;

// Throws std::invalid_argument on a malformed signature.
Signature ParseSignature(std::string_view text);

struct NamedArgument {
    std::string name;
    avs25::AVSValue value;
};

struct Binding {
    avs25::AVSValue::Array args;  // one value per parameter, void where absent
    std::string error;            // empty when the arguments bind
    bool Ok() const { return error.empty(); }
};

// Binds positional arguments in order, then named ones (names compared
// without case); a void value counts as left out.
Binding BindArguments(std::string_view function, const Signature& signature,
                      const std::vector<avs25::AVSValue>& positional,
                      const std::vector<NamedArgument>& named);

// "a clip", "a string", ... for messages.
std::string DescribeType(char type);
std::string DescribeValue(const avs25::AVSValue& value);
