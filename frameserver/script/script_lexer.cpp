/*
 * Scans the text once from front to back, choosing a routine by the first character of each token
 * and appending to a vector that the parser later walks by index. Each routine notes the token's
 * position before it consumes anything, then leaves the offset just past what it read. The line
 * number and line start are shared by them all, so code that steps over a line end has to update
 * both, or later errors point to the wrong place. The first bad character ends the scan with a
 * ScriptError, so no partial token list is returned.
 */
#include "frameserver/script/script_lexer.h"

#include <charconv>
#include <cstdio>

#include "core/value_names.h"

namespace {

// These tests are plain range comparisons, so the locale has no influence, and a byte above 0x7F
// matches none of them whether char is signed or not.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Expects a character that passed IsHexDigit; whatever is not a digit or a lower-case letter is
// treated as upper case, so 'B' gives 1 + 10 = 11.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The cast to unsigned char comes first because a negative char would be widened with its sign:
// byte 0xE9 would print as FFFFFFE9 instead of E9.
std::string DescribeCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return std::string("byte ") + text;
}

// A '.' followed by a digit starts a float unless it follows something that a
// method call could hang on ("a.5" is a bad method name, not "a" then ".5").
bool EndsOperand(const std::vector<Token>& tokens) {
    // With no token before it, a '.' has nothing to be a method call on, so a script may begin
    // with ".5".
    if (tokens.empty()) return false;
    switch (tokens.back().kind) {
        case TokenKind::kIdentifier:
        case TokenKind::kInteger:
        case TokenKind::kFloat:
        case TokenKind::kString:
        case TokenKind::kRightParen:
            return true;
        default:
            return false;
    }
}

constexpr std::string_view kTripleQuote = "\"\"\"";

// Good for one Run: the offset stays at the end and the token vector is moved out. Both views
// refer to the caller's memory, which has to outlive the scan.
class Lexer {
public:
    Lexer(std::string_view script, std::string_view text) : script_(script), text_(text) {}

    std::vector<Token> Run() {
        // A byte-order mark that an editor put in front is not part of the script.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3, line_start_ = 3;
        // Covers the first line; each later line is checked when the '\n' in front of it is
        // passed, here or inside a triple-quoted string.
        CheckLineLength();
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '\n') {
                // Pushed before the line counter moves, so the token belongs to the line that it
                // ends.
                Push(TokenKind::kEndOfLine, Here());
                ++position_;
                ++line_;
                line_start_ = position_;
                CheckLineLength();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                // A carriage return counts as a blank, so "\r\n" yields one end-of-line token, not
                // two.
                ++position_;
            } else if (c == '#') {
                while (position_ < text_.size() && text_[position_] != '\n') ++position_;
            } else if (IsNameStart(c)) {
                LexName();
            } else if (IsDigit(c) || (c == '.' && NextIsDigit() && !EndsOperand(tokens_))) {
                LexNumber();
            } else if (c == '$') {
                LexHex();
            } else if (c == '"') {
                LexString();
            } else {
                LexPunctuation(c);
            }
        }
        // Added even when the text already ends in '\n', because the parser demands a line end
        // after each statement and the last line may lack one. The extra token reads as a blank
        // line.
        Push(TokenKind::kEndOfLine, Here());
        Push(TokenKind::kEndOfScript, Here());
        return std::move(tokens_);
    }

private:
    // Columns count bytes from 1, so a tab is one column and a two-byte UTF-8 character is two.
    // Offset 5 on a line that starts at 3 is column 3.
    SourcePosition Here() const { return {line_, static_cast<int>(position_ - line_start_) + 1}; }

    [[noreturn]] void Fail(SourcePosition where, const std::string& message) const {
        throw ScriptError(std::string(script_), where, message);
    }

    // Looks ahead from line_start_, which must already point to the new line. The line end, "\r\n"
    // included, is not counted: 65536 bytes pass, and 65537 fail at column 65537.
    void CheckLineLength() const {
        std::size_t end = text_.find('\n', line_start_);
        if (end == std::string_view::npos) end = text_.size();
        if (end > line_start_ && text_[end - 1] == '\r') --end;
        if (end - line_start_ > kMaxScriptLineLength)
            Fail({line_, static_cast<int>(kMaxScriptLineLength) + 1},
                 "the line is longer than " + std::to_string(kMaxScriptLineLength) + " bytes");
    }

    bool NextIsDigit() const { return position_ + 1 < text_.size() && IsDigit(text_[position_ + 1]); }

    // The reference points into the vector and is good only until the next Push, so callers fill
    // in the token at once.
    Token& Push(TokenKind kind, SourcePosition where) {
        Token token;
        token.kind = kind;
        token.position = where;
        tokens_.push_back(std::move(token));
        return tokens_.back();
    }

    // Keywords get no kind of their own; the parser recognises them by comparing the text without
    // regard to case.
    void LexName() {
        const SourcePosition where = Here();
        const std::size_t start = position_;
        while (position_ < text_.size() && IsNameChar(text_[position_])) ++position_;
        Push(TokenKind::kIdentifier, where).text = std::string(text_.substr(start, position_ - start));
    }

    // Also entered at the '.' of ".5", where the first loop consumes nothing and the fraction test
    // takes over.
    void LexNumber() {
        const SourcePosition where = Here();
        const std::size_t start = position_;
        while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
        // The '.' belongs to the number only if a digit follows. In "5.Name" the number ends at 5
        // and the '.' becomes a token for a method call.
        bool is_float =
            position_ + 1 < text_.size() && text_[position_] == '.' && IsDigit(text_[position_ + 1]);
        if (is_float) {
            ++position_;
            while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
        }
        // An exponent needs its digits: "1e" stays the error it was.
        if (const std::size_t digits_at = ExponentDigits(); digits_at != 0) {
            // An exponent makes a float even without a '.', so "2e3" is 2000.0 and not an integer.
            is_float = true;
            position_ = digits_at;
            while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
        }
        // Without this test "12ab" would split into a number and a name, and the error would come
        // later and be harder to understand.
        if (position_ < text_.size() && IsNameChar(text_[position_]))
            Fail(Here(), "unexpected " + DescribeCharacter(text_[position_]) + " after a number");
        const std::string_view digits = text_.substr(start, position_ - start);
        if (is_float) {
            double value = 0.0;
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The limit lies below the largest double, so 1e301 is refused although a double could
            // hold it.
            if (result.ec != std::errc() || !(value <= 1e300))
                Fail(where, "the number " + std::string(digits) + " is out of range");
            Token& token = Push(TokenKind::kFloat, where);
            token.number = value;
            token.text = std::string(digits);
            return;
        }
        // Anything above 2^31 is out of range either way; the parser decides
        // about 2^31 itself, which only fits when negated.
        std::int64_t value = 0;
        // Testing after every digit keeps the sum from overflowing however long the literal is:
        // before each multiplication the value is at most 2^31, far inside 64 bits.
        for (const char digit : digits) {
            value = value * 10 + (digit - '0');
            if (value > (std::int64_t{1} << 31))
                Fail(where, "the integer " + std::string(digits) + " is out of range");
        }
        Token& token = Push(TokenKind::kInteger, where);
        token.integer = value;
        token.text = std::string(digits);
    }

    // Where the digits of an exponent ('e' or 'E', a sign, digits) begin at
    // the current position; 0 when there is none.
    std::size_t ExponentDigits() const {
        // Works on a copy of the offset, so a failed match consumes nothing. For "1e-3", called at
        // offset 1, it returns 3; a match can never give 0, since the 'e' comes before the digits.
        std::size_t at = position_;
        if (at >= text_.size() || (text_[at] != 'e' && text_[at] != 'E')) return 0;
        ++at;
        if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
        return at < text_.size() && IsDigit(text_[at]) ? at : 0;
    }

    void LexHex() {
        const SourcePosition where = Here();
        ++position_;
        const std::size_t start = position_;
        while (position_ < text_.size() && IsHexDigit(text_[position_])) ++position_;
        const std::size_t count = position_ - start;
        if (count == 0) Fail(where, "'$' must be followed by hexadecimal digits");
        if (position_ < text_.size() && IsNameChar(text_[position_]))
            Fail(Here(), "unexpected " + DescribeCharacter(text_[position_]) + " in a hexadecimal number");
        // Eight digits fill the 32 bits exactly, so this has to precede the shifting below, which
        // would drop the upper bits. Leading zeros count as digits too.
        if (count > 8)
            Fail(where, "the hexadecimal number $" + std::string(text_.substr(start, count)) +
                            " has more than 8 digits");
        std::uint32_t value = 0;
        for (std::size_t i = start; i < position_; ++i)
            value = value << 4 | static_cast<std::uint32_t>(HexValue(text_[i]));
        // Colours with an alpha byte ($FF000000) wrap to negative ints, as 32-bit colours do.
        Token& token = Push(TokenKind::kInteger, where);
        // $FF000000 is stored as -16777216. As the result always fits an int, the parser's range
        // test for positive integers cannot reject a hexadecimal literal.
        token.integer = static_cast<std::int32_t>(value);
        token.text = "$" + std::string(text_.substr(start, count));
    }

    void LexString() {
        // Has to come first: otherwise the opening three quotes would read as an empty string
        // followed by the start of another.
        if (text_.substr(position_, 3) == kTripleQuote) return LexTripleQuotedString();
        const SourcePosition where = Here();
        const std::size_t start = ++position_;
        while (position_ < text_.size() && text_[position_] != '"' && text_[position_] != '\n') ++position_;
        if (position_ >= text_.size() || text_[position_] != '"')
            Fail(where, "the string has no closing '\"' on its line");
        // There are no escape sequences; a backslash is kept as an ordinary character.
        Push(TokenKind::kString, where).text = std::string(text_.substr(start, position_ - start));
        ++position_;
    }

    // """...""" holds any text up to the next three quotes, '"' and line
    // ends too, so a script can write what a plain string cannot.
    void LexTripleQuotedString() {
        const SourcePosition where = Here();
        const std::size_t start = position_ + kTripleQuote.size();
        const std::size_t end = text_.find(kTripleQuote, start);
        if (end == std::string_view::npos) Fail(where, "the string has no closing '\"\"\"'");
        // The contents are walked only to count lines and check their lengths, so that tokens
        // after the string get the right position. The token itself keeps the position of the
        // opening quotes, taken before the walk.
        for (position_ = start; position_ < end; ++position_) {
            if (text_[position_] != '\n') continue;
            ++line_;
            line_start_ = position_ + 1;
            CheckLineLength();
        }
        Push(TokenKind::kString, where).text = std::string(text_.substr(start, end - start));
        // The first three quotes close the string, so contents cannot end in '"': the fourth quote
        // of """a"""" would begin a new string.
        position_ = end + kTripleQuote.size();
    }

    void LexPunctuation(char c) {
        // The longer operator is tried first, so "a+++b" gives '++' and then '+'.
        if (c == '+' && position_ + 1 < text_.size() && text_[position_ + 1] == '+') {
            Push(TokenKind::kPlusPlus, Here());
            position_ += 2;
            return;
        }
        static constexpr ValueName<char, TokenKind> kPunctuation[] = {
            {'(', TokenKind::kLeftParen}, {')', TokenKind::kRightParen}, {',', TokenKind::kComma},
            {'.', TokenKind::kDot},       {'=', TokenKind::kEquals},     {'-', TokenKind::kMinus},
            {'+', TokenKind::kPlus},
        };
        const TokenKind* kind = Find(kPunctuation, c);
        if (!kind) Fail(Here(), "unexpected " + DescribeCharacter(c));
        Push(*kind, Here());
        ++position_;
    }

    // Used only to name the script in errors.
    std::string_view script_;
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t line_start_ = 0;
    int line_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

// The result ends with an end-of-line and an end-of-script token even for empty text, so it is
// never empty; the parser's lookahead relies on that.
std::vector<Token> TokenizeScript(std::string_view script, std::string_view text) {
    return Lexer(script, text).Run();
}

// Names and numbers are quoted as written, but a string is described without its contents, which
// may be long or span lines.
std::string DescribeToken(const Token& token) {
    switch (token.kind) {
        case TokenKind::kIdentifier:
            return "the name '" + token.text + "'";
        case TokenKind::kInteger:
        case TokenKind::kFloat:
            return "the number " + token.text;
        default:
            break;
    }
    static constexpr ValueName<TokenKind, const char*> kDescriptions[] = {
        {TokenKind::kString, "a string"},
        {TokenKind::kLeftParen, "'('"},
        {TokenKind::kRightParen, "')'"},
        {TokenKind::kComma, "','"},
        {TokenKind::kDot, "'.'"},
        {TokenKind::kEquals, "'='"},
        {TokenKind::kMinus, "'-'"},
        {TokenKind::kPlus, "'+'"},
        {TokenKind::kPlusPlus, "'++'"},
        {TokenKind::kEndOfLine, "the end of the line"},
        {TokenKind::kEndOfScript, "the end of the script"},
    };
    return LookUp(kDescriptions, token.kind, "a token");
}
