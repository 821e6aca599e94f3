// The README's tables of the functions and their arguments are checked
// against the functions' descriptions, so that they cannot drift: the
// signature table (ours and AviSynth+'s, which take the same signatures)
// and VapourSynth's table of arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plugin/function_descriptions.h"
#include "tests/support/test_support.h"

namespace {

// The rows of the table under the first line of README.md that starts with
// `heading` whose first line begins with `header`.
std::vector<std::vector<std::string>> TableRows(const std::string& heading, const std::string& header) {
    std::istringstream readme(ReadFile(HUEMIMIC_SOURCE_DIR "/README.md"));
    std::string line;
    bool in_section = false, in_table = false, in_code = false;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(readme, line)) {
        // A "#" in a fenced example is a comment, not a heading.
        if (line.rfind("```", 0) == 0) in_code = !in_code;
        if (in_code) continue;
        if (line.rfind("#", 0) == 0) {
            if (in_table) break;
            in_section = line == heading;
            continue;
        }
        if (!in_section) continue;
        if (!in_table) {
            in_table = line.rfind(header, 0) == 0;
            continue;
        }
        if (line.rfind("|", 0) != 0) break;
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::istringstream cells_text(line.substr(1));
        std::string cell;
        while (std::getline(cells_text, cell, '|')) cells.push_back(cell.substr(1, cell.size() - 2));
        rows.push_back(cells);
    }
    return rows;
}

// A default as a Python caller writes it.
std::string PythonValue(const ParameterDescription& p) {
    switch (p.type) {
        case ParameterType::kBool:
            return p.default_value != 0.0 ? "True" : "False";
        case ParameterType::kInt:
            return std::to_string(static_cast<int>(p.default_value));
        case ParameterType::kText:
            return "\"" + std::string(p.default_text) + "\"";
        default: {
            std::ostringstream text;
            text << p.default_value;
            return text.str().find('.') == std::string::npos ? text.str() + ".0" : text.str();
        }
    }
}

// "clip, path, every=1"; "; returns the clip" for a measuring function.
std::string VapourSynthCell(const FunctionDescription& function) {
    std::string cell = "`";
    for (std::size_t k = 0; k < function.parameter_count; ++k) {
        const ParameterDescription& p = function.At(k);
        if (k > 0) cell += ", ";
        cell += std::string(p.vapoursynth_name);
        if (p.optional) cell += "=" + PythonValue(p);
    }
    cell += "`";
    if (function.returns == Returns::kInputClip) cell += "; returns the clip";
    return cell;
}

TEST(ReadmeTables, TheSignatureTableIsTheDescriptions) {
    const auto rows = TableRows("## The plug-in's functions", "| Function | Signature |");
    ASSERT_EQ(rows.size(), kFunctionDescriptions.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(kFunctionDescriptions[i].name);
        ASSERT_GE(rows[i].size(), 2u);
        EXPECT_EQ(rows[i][0], "`" + std::string(kFunctionDescriptions[i].name) + "`");
        EXPECT_EQ(rows[i][1], "`" + std::string(kAvisynthSignatures[i].View()) + "`");
    }
}

// A row may name several functions of one argument list.
TEST(ReadmeTables, VapourSynthsTableOfArgumentsIsTheDescriptions) {
    const auto rows = TableRows("## In VapourSynth", "| Function | Arguments |");
    std::size_t named = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        std::istringstream names(row[0]);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name.front() == ' ') name.erase(0, 1);
            SCOPED_TRACE(name);
            const FunctionDescription* found = nullptr;
            for (const FunctionDescription& function : kFunctionDescriptions) {
                if ("`" + std::string(function.name) + "`" == name) found = &function;
            }
            ASSERT_NE(found, nullptr) << "no such function";
            EXPECT_EQ(row[1], VapourSynthCell(*found));
            ++named;
        }
    }
    EXPECT_EQ(named, kFunctionDescriptions.size());
}

}  // namespace
