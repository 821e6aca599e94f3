// Parses script text into statements. The whole script is parsed before any
// of it runs, so a syntax error on a late line cannot leave the files of
// earlier lines half-made.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/script/script_error.h"
#include "plugin/host_interface.h"

struct Expression;
using ExpressionPointer = std::unique_ptr<Expression>;

struct Argument {
    std::string name;  // empty for a positional argument
    ExpressionPointer value;
    SourcePosition position;
};

enum class BinaryOperator {
    kPlus,      // clips: UnalignedSplice; numbers: sum; strings: joined
    kPlusPlus,  // clips: AlignedSplice
    kMinus,     // numbers: difference
};

// One step of a chain of binary operators: "+ operand".
struct Operation {
    BinaryOperator op = BinaryOperator::kPlus;
    SourcePosition position;  // of the operator
    ExpressionPointer operand;
};

struct Expression {
    enum class Kind {
        kLiteral,   // value
        kVariable,  // name: a variable, or a function called without arguments
        kCall,      // name(arguments), or receiver.name(arguments)
        kNegate,    // -operand
        kBinary,    // operand, then each of operations from the left
    };

    Expression() = default;
    ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    Kind kind = Kind::kLiteral;
    SourcePosition position;  // for calls, the position of the function's name
    avs25::AVSValue value;
    std::string name;
    ExpressionPointer receiver;  // a method call's left side, else null
    std::vector<Argument> arguments;
    ExpressionPointer operand;
    std::vector<Operation> operations;
};

struct Statement {
    enum class Kind { kExpression, kAssignment, kReturn };

    Kind kind = Kind::kExpression;
    SourcePosition position;
    std::string target;  // the assigned variable
    ExpressionPointer value;
};

struct Script {
    std::string name;  // for messages: the file as given, or "eval"
    std::vector<Statement> statements;
};

// Deepest nesting of parentheses, argument lists and signs; deeper scripts
// are refused instead of exhausting the stack. A method chain is no nesting:
// a.F.G.H is as deep as a.F, and may be as long as a line; nor is a chain of
// binary operators, a + b + c.
inline constexpr int kMaxScriptNesting = 64;

// Raises ScriptError at the first syntax error.
Script ParseScript(std::string_view name, std::string_view text);
