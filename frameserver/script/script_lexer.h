// Splits script text into tokens. Statements end at line ends, so a line end
// is a token of its own; comments run from '#' to the end of the line. A
// string in """triple quotes""" may hold '"' and line ends; numbers may have
// an exponent (1e-3).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/script/script_error.h"

enum class TokenKind {
    kIdentifier,
    kInteger,
    kFloat,
    kString,
    kLeftParen,
    kRightParen,
    kComma,
    kDot,
    kEquals,
    kMinus,
    kPlus,
    kPlusPlus,
    kEndOfLine,
    kEndOfScript,
};

struct Token {
    TokenKind kind = TokenKind::kEndOfScript;
    SourcePosition position;
    std::string text;          // identifier name, string contents, or a number as written
    std::int64_t integer = 0;  // integer literals (hexadecimal ones already wrapped to 32 bits)
    double number = 0.0;       // float literals
};

// Longest line a script may have; longer ones are refused before lexing.
inline constexpr std::size_t kMaxScriptLineLength = 65536;

// Raises ScriptError naming `script` at the first character that cannot start
// a token, an unterminated string, a malformed or out-of-range number, or a
// line that is too long.
std::vector<Token> TokenizeScript(std::string_view script, std::string_view text);

// "'('", "the end of the line", "the name 'x'", ... for messages.
std::string DescribeToken(const Token& token);
