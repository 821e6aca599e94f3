// A call's arguments as a plan takes them: by parameter position, each of
// its description's type, an absent optional one replaced by its default.
// Every host reads them the same way, through its own reader of one value;
// the clip stays with the host.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "plugin/function_descriptions.h"

class FunctionArguments {
public:
    using Value = std::variant<std::monostate, std::string, int, bool, double>;

    // Reads the parameters of `id` in their order. `host` reads one value of
    // parameter k, described by p, the fallback being its default:
    //   std::string Text(std::size_t k, const ParameterDescription& p)
    //   int Int(k, p, int fallback), bool Bool(k, p, bool fallback),
    //   double Float(k, p, double fallback)
    template <typename HostArguments>
    static FunctionArguments Read(FunctionId id, const HostArguments& host) {
        const FunctionDescription& function = DescriptionOf(id);
        FunctionArguments arguments;
        arguments.values_.resize(function.parameter_count);
        for (std::size_t k = 0; k < function.parameter_count; ++k) {
            const ParameterDescription& p = function.At(k);
            Value& value = arguments.values_[k];
            switch (p.type) {
                case ParameterType::kClip:
                    break;
                case ParameterType::kText:
                    value = host.Text(k, p);
                    break;
                case ParameterType::kInt:
                    value = host.Int(k, p, static_cast<int>(p.default_value));
                    break;
                case ParameterType::kBool:
                    value = host.Bool(k, p, p.default_value != 0.0);
                    break;
                case ParameterType::kFloat:
                    value = host.Float(k, p, p.default_value);
                    break;
            }
        }
        return arguments;
    }

    const std::string& Text(std::size_t k) const { return std::get<std::string>(values_[k]); }
    int Int(std::size_t k) const { return std::get<int>(values_[k]); }
    bool Bool(std::size_t k) const { return std::get<bool>(values_[k]); }
    double Float(std::size_t k) const { return std::get<double>(values_[k]); }

private:
    std::vector<Value> values_;
};
