/*
 * Builds the expression tree of a script by recursive descent over the complete token list, with
 * one or two tokens of lookahead and no backtracking. Statements are made of expressions,
 * expressions of unary terms joined by operators, and terms of primaries followed by method calls;
 * parentheses and arguments lead back to expressions. Operator and method chains are gathered in
 * loops, while real nesting is counted against a limit that bounds the recursion. The first error
 * is thrown as a ScriptError at the token concerned.
 */
#include "frameserver/script/script_parser.h"

#include <climits>

#include "frameserver/environment/names.h"
#include "frameserver/environment/signature.h"
#include "frameserver/script/script_lexer.h"

using namespace avs25;

namespace {

// The kind is tested as well as the text, so the string "true" in quotes is not taken for the
// keyword.
bool IsKeyword(const Token& token, std::string_view word) {
    return token.kind == TokenKind::kIdentifier && EqualsIgnoreCase(token.text, word);
}

// The lexer delivers these words as ordinary identifiers, so each place that accepts a name has to
// ask here first.
bool IsReserved(const Token& token) {
    return IsKeyword(token, "true") || IsKeyword(token, "false") || IsKeyword(token, "return");
}

// The token vector is not changed after construction, so references returned by Peek and Take stay
// good while the parse moves on.
class Parser {
public:
    Parser(std::string_view name, std::vector<Token> tokens) : name_(name), tokens_(std::move(tokens)) {}

    Script Run() {
        Script script;
        script.name = std::string(name_);
        while (Peek().kind != TokenKind::kEndOfScript) {
            if (Peek().kind == TokenKind::kEndOfLine) {
                ++index_;
                continue;
            }
            script.statements.push_back(ParseStatement());
            // The line end is left for the next turn of the loop, which skips it like a blank
            // line. Two expressions on one line, as in "a b", fail here at b.
            if (Peek().kind != TokenKind::kEndOfLine)
                Fail(Peek(), "expected the end of the line, found " + DescribeToken(Peek()));
        }
        return script;
    }

private:
    // Past the end this keeps returning the last token, the end of the script, so looking ahead
    // needs no bounds check.
    const Token& Peek(std::size_t ahead = 0) const {
        const std::size_t at = index_ + ahead;
        return tokens_[at < tokens_.size() ? at : tokens_.size() - 1];
    }
    // Returns the current token and then steps on, but never past the last one, so index_ always
    // stays valid.
    const Token& Take() { return tokens_[index_ < tokens_.size() - 1 ? index_++ : index_]; }

    [[noreturn]] void Fail(const Token& at, const std::string& message) const {
        throw ScriptError(std::string(name_), at.position, message);
    }

    const Token& Expect(TokenKind kind, const std::string& what) {
        if (Peek().kind != kind) Fail(Peek(), "expected " + what + ", found " + DescribeToken(Peek()));
        return Take();
    }

    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        // Each unary term and each argument list adds a level: "((1))" reaches 3, and so does
        // "f(1)", by way of the call, its argument list and the 1.
        Nesting(Parser& parser, const Token& at) : parser_(parser) {
            if (++parser_.depth_ > kMaxScriptNesting)
                parser_.Fail(
                    at, "the expression nests deeper than " + std::to_string(kMaxScriptNesting) + " levels");
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    Statement ParseStatement() {
        Statement statement;
        statement.position = Peek().position;
        if (IsKeyword(Peek(), "return")) {
            Take();
            statement.kind = Statement::Kind::kReturn;
            // A value is required; a bare 'return' fails in the expression parser at the end of
            // the line.
            statement.value = ParseExpression();
            return statement;
        }
        // The second token decides: a name followed by '=' is an assignment, and any other name
        // begins an expression.
        if (Peek().kind == TokenKind::kIdentifier && Peek(1).kind == TokenKind::kEquals) {
            // 'return' was dealt with above, so the words refused here are true and false.
            if (IsReserved(Peek())) Fail(Peek(), "'" + Peek().text + "' cannot be assigned to");
            statement.kind = Statement::Kind::kAssignment;
            statement.target = Take().text;
            Take();
            statement.value = ParseExpression();
            return statement;
        }
        statement.kind = Statement::Kind::kExpression;
        statement.value = ParseExpression();
        return statement;
    }

    // expression := unary (('+' | '++' | '-') unary)*, from the left, as
    // one flat chain that the evaluator walks in a loop.
    ExpressionPointer ParseExpression() {
        const Token& first = Peek();
        ExpressionPointer head = ParseUnary();
        // A lone operand is returned without a wrapper, so a kBinary node always has at least one
        // operation.
        if (!IsBinaryOperator(Peek().kind)) return head;
        auto chain = std::make_unique<Expression>();
        chain->kind = Expression::Kind::kBinary;
        chain->position = first.position;
        chain->operand = std::move(head);
        // "a - b + c" becomes operand a with the operations (-, b) and (+, c), which means (a - b)
        // + c. Each operand gives back its nesting level before the next is parsed, so a long sum
        // does not come near the limit.
        while (IsBinaryOperator(Peek().kind)) {
            const Token& op = Take();
            Operation operation;
            operation.op = op.kind == TokenKind::kPlus       ? BinaryOperator::kPlus
                           : op.kind == TokenKind::kPlusPlus ? BinaryOperator::kPlusPlus
                                                             : BinaryOperator::kMinus;
            // Kept for each operation, so that an error can point to the operator concerned and
            // not to the start of the chain.
            operation.position = op.position;
            operation.operand = ParseUnary();
            chain->operations.push_back(std::move(operation));
        }
        return chain;
    }

    static bool IsBinaryOperator(TokenKind kind) {
        return kind == TokenKind::kPlus || kind == TokenKind::kPlusPlus || kind == TokenKind::kMinus;
    }

    // unary := '-' unary | primary ('.' name [arguments])*
    ExpressionPointer ParseUnary() {
        const Token& first = Peek();
        // Placed here because all recursion passes through this method: repeated signs,
        // parentheses and arguments alike.
        Nesting nesting(*this, first);
        if (first.kind == TokenKind::kMinus) {
            Take();
            // A sign binds looser than '.': "-5" is a literal, "-x.F" is -(x.F).
            const bool bare_number = Peek(1).kind != TokenKind::kDot;
            // Folding the sign into the literal is what lets -2147483648 be written, as
            // ParsePrimary refuses 2147483648 by itself.
            if (bare_number && Peek().kind == TokenKind::kInteger) return NegativeInteger(first, Take());
            if (bare_number && Peek().kind == TokenKind::kFloat)
                return Literal(first, AVSValue(-Take().number));
            auto negate = std::make_unique<Expression>();
            negate->kind = Expression::Kind::kNegate;
            negate->position = first.position;
            // The operand is parsed with its method calls, so "-5.F" negates the result of F. Each
            // further sign costs one level.
            negate->operand = ParseUnary();
            return negate;
        }
        ExpressionPointer expression = ParsePrimary();
        // A chain is a sequence, not a nesting: the evaluator walks it in a
        // loop, so its links add no level.
        while (Peek().kind == TokenKind::kDot) {
            Take();
            const Token& name = Expect(TokenKind::kIdentifier, "a function name after '.'");
            if (IsReserved(name)) Fail(name, "'" + name.text + "' is not a function name");
            auto call = std::make_unique<Expression>();
            call->kind = Expression::Kind::kCall;
            call->position = name.position;
            call->name = name.text;
            // Everything parsed so far becomes the receiver, so in "a.F.G" the outermost node is
            // G, which owns F, which owns a.
            call->receiver = std::move(expression);
            // The parentheses are optional after a '.', so "a.F" is a call, whereas a plain "F" is
            // parsed as a variable.
            if (Peek().kind == TokenKind::kLeftParen) ParseArguments(*call);
            expression = std::move(call);
        }
        return expression;
    }

    ExpressionPointer ParsePrimary() {
        const Token& token = Peek();
        switch (token.kind) {
            case TokenKind::kInteger: {
                Take();
                // The lexer lets through nothing above 2^31, so 2147483648 is the one value this
                // refuses.
                if (token.integer > INT_MAX) Fail(token, "the integer " + token.text + " is out of range");
                return Literal(token, AVSValue(static_cast<int>(token.integer)));
            }
            case TokenKind::kFloat:
                Take();
                return Literal(token, AVSValue(token.number));
            case TokenKind::kString:
                Take();
                return Literal(token, AVSValue(token.text));
            case TokenKind::kLeftParen: {
                Take();
                // Parentheses leave no node behind; the shape of the tree keeps the grouping. In
                // "a - (b + c)" the inner chain is a single operand of the outer one.
                ExpressionPointer inner = ParseExpression();
                Expect(TokenKind::kRightParen, "')'");
                return inner;
            }
            case TokenKind::kIdentifier: {
                Take();
                if (IsKeyword(token, "true")) return Literal(token, AVSValue(true));
                if (IsKeyword(token, "false")) return Literal(token, AVSValue(false));
                // Without this test the word would pass as a variable or function name in the
                // middle of an expression.
                if (IsKeyword(token, "return")) Fail(token, "'return' must begin its line");
                auto expression = std::make_unique<Expression>();
                expression->position = token.position;
                expression->name = token.text;
                if (Peek().kind == TokenKind::kLeftParen) {
                    expression->kind = Expression::Kind::kCall;
                    ParseArguments(*expression);
                } else {
                    expression->kind = Expression::Kind::kVariable;
                }
                return expression;
            }
            default:
                Fail(token, "expected a value, found " + DescribeToken(token));
        }
    }

    // arguments := '(' [argument (',' argument)*] ')'; argument := [name '='] expression
    void ParseArguments(Expression& call) {
        // Callers have already seen the '(' and leave it to be taken here.
        const Token& open = Take();
        Nesting nesting(*this, open);
        bool named_seen = false;
        if (Peek().kind != TokenKind::kRightParen) {
            while (true) {
                Argument argument;
                argument.position = Peek().position;
                if (Peek().kind == TokenKind::kIdentifier && Peek(1).kind == TokenKind::kEquals) {
                    if (IsReserved(Peek())) Fail(Peek(), "'" + Peek().text + "' is not an argument name");
                    argument.name = Take().text;
                    Take();
                    // Positional arguments have no name and so cannot match; names that differ
                    // only in case count as the same.
                    for (const Argument& earlier : call.arguments) {
                        // The name and its '=' have both been taken by now, so index_ - 2 is the
                        // name, where the error belongs.
                        if (EqualsIgnoreCase(earlier.name, argument.name))
                            Fail(tokens_[index_ - 2], "the argument '" + argument.name + "' is given twice");
                    }
                    named_seen = true;
                } else if (named_seen && Peek().kind != TokenKind::kRightParen) {
                    Fail(Peek(), "a positional argument cannot follow a named one");
                }
                // After a comma another argument must follow: "f(1,)" fails here with "expected a
                // value", as does "f(a=1,)", which the test above lets through for that reason.
                argument.value = ParseExpression();
                call.arguments.push_back(std::move(argument));
                if (Peek().kind != TokenKind::kComma) break;
                Take();
            }
        }
        if (Peek().kind != TokenKind::kRightParen)
            Fail(Peek(),
                 "expected ',' or ')' in the arguments of " + call.name + ", found " + DescribeToken(Peek()));
        Take();
    }

    ExpressionPointer Literal(const Token& at, AVSValue value) const {
        auto literal = std::make_unique<Expression>();
        literal->kind = Expression::Kind::kLiteral;
        literal->position = at.position;
        literal->value = std::move(value);
        return literal;
    }

    // The position is that of the sign, where the literal begins. Negating in 64 bits keeps
    // 2147483648 exact, and the result just fits an int.
    ExpressionPointer NegativeInteger(const Token& sign, const Token& number) const {
        const std::int64_t value = -number.integer;
        // The upper bound matters for hexadecimal literals: $80000000 is already -2147483648, and
        // its negation does not fit an int.
        if (value < INT_MIN || value > INT_MAX)
            Fail(sign, "the integer -" + number.text + " is out of range");
        return Literal(sign, AVSValue(static_cast<int>(value)));
    }

    // A view of the caller's string; Run copies it into the Script, which can therefore outlive
    // it.
    std::string_view name_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    // Levels open at the moment, changed only by Nesting.
    int depth_ = 0;
};

}  // namespace

// The whole text is tokenized before parsing starts, so a bad character on the last line is
// reported ahead of a syntax error on the first.
Script ParseScript(std::string_view name, std::string_view text) {
    return Parser(name, TokenizeScript(name, text)).Run();
}

Expression::~Expression() {
    // A method chain as long as a line would take as many nested destructor
    // calls; unlink it one receiver at a time instead.
    while (receiver) {
        // The rest of the chain is detached before the assignment destroys the front node. That
        // node then has no receiver left, so its own destructor skips this loop and does not
        // recurse down the chain.
        ExpressionPointer next = std::move(receiver->receiver);
        receiver = std::move(next);
    }
}
