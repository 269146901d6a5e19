// The class text as lines, and a cursor that reads one line's tokens and
// fails with the line, the column and what it expected there.
#ifndef QUILLON_ASSEMBLER_TEXTLINES_HPP
#define QUILLON_ASSEMBLER_TEXTLINES_HPP

#include "TextModel.hpp"

#include <cstdint>
#include <string>
#include <vector>

// What the reader stops at: where, and what was expected or is wrong.
struct TextError {
    TextPosition at;
    std::string text;
};

struct SourceLine {
    int number = 0;          // from 1
    std::string text;        // without the line break
    int indent = 0;          // columns of leading blanks (a tab to the next multiple of eight)
    std::size_t begin = 0;   // where the content starts
    std::size_t end = 0;     // where it ends: at "//" outside quotes, blanks before it dropped
    std::string comment;     // after "//", trimmed; "" without one
    std::size_t commentAt = 0; // where the comment's text starts
    bool hasComment = false;
    bool blank() const { return begin >= end; }
};

// Splits the text at line breaks (\n, \r\n or \r).
std::vector<SourceLine> splitLines(const std::string& text);

// The column (from 1, in UTF-8 characters) of byte `at` of `line`.
int columnOf(const SourceLine& line, std::size_t at);

class LineCursor {
public:
    explicit LineCursor(const SourceLine& line, std::size_t from = std::string::npos);

    const SourceLine& line() const { return m_line; }
    std::size_t offset() const { return m_at; }
    void moveTo(std::size_t at) { m_at = at; }
    TextPosition position() const { return position(m_at); }
    TextPosition position(std::size_t at) const { return {m_line.number, columnOf(m_line, at)}; }

    void blanks();
    // True when nothing but blanks (and the comment) is left.
    bool atEnd();
    char peek(); // after blanks; 0 at the end
    bool take(char c);
    // Takes `word` when it stands next, not followed by a letter or digit.
    bool takeWord(const char* word);
    // Letters, digits, '_', '$', '-', '<', '>' and '/'; "" when none stands next.
    std::string word();
    std::string peekWord();
    // The rest of the line's content, blanks at both ends dropped.
    std::string rest();

    std::uint16_t poolIndex(const char* what); // "#N", N from 0 to 65535
    // A number in decimal (with an optional minus) or 0x hex, within [min, max].
    std::int64_t integer(const char* what, std::int64_t min, std::int64_t max);
    // "0x" and at most `digits` hex digits.
    std::uint64_t hexBits(const char* what, int digits);
    bool peekDigit();
    void expect(char c, const char* what);
    void expectEnd();

    [[noreturn]] void fail(const std::string& text) const;
    [[noreturn]] void failAt(std::size_t at, const std::string& text) const;
    // "expected WHAT", with what stands there instead.
    [[noreturn]] void expected(const std::string& what);

private:
    const SourceLine& m_line;
    std::size_t m_at;
};

#endif
