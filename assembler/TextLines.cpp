/*
 * Breaks the class text into lines, working out each line's indentation, content span and trailing
 * comment once, and reads a line's tokens through LineCursor. A cursor holds a reference to one
 * SourceLine and an offset into its text. Its reading methods skip blanks first and stop at the
 * content's end, so the comment is never read as tokens. Errors are thrown as TextError with the
 * line number and a character column, and "expected" messages quote the token that stands there.
 */
#include "TextLines.hpp"

#include <cctype>

namespace {

bool isWordChar(char c)
{
    // '<', '>', '/' and '-' count as word characters, so "<init>" or "java/lang/Object" reads as
    // one word.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '-' || c == '<' || c == '>' ||
           c == '/';
}

// Where "//" starts outside a quoted string, or npos.
std::size_t commentStart(const std::string& text, std::size_t from)
{
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A backslash inside quotes skips the next byte, so an escaped quote does not end the
            // string and a "//" inside a string is not a comment.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            return i;
        }
    }
    return std::string::npos;
}

SourceLine makeLine(int number, std::string text)
{
    SourceLine line;
    line.number = number;
    line.text = std::move(text);
    std::size_t at = 0;
    for (; at < line.text.size() && (line.text[at] == ' ' || line.text[at] == '\t'); ++at)
        line.indent = line.text[at] == '\t' ? (line.indent / 8 + 1) * 8 : line.indent + 1;
    line.begin = at;
    const std::size_t comment = commentStart(line.text, at);
    std::size_t end = comment == std::string::npos ? line.text.size() : comment;
    if (comment != std::string::npos) {
        line.hasComment = true;
        std::size_t from = comment + 2, to = line.text.size();
        while (from < to && (line.text[from] == ' ' || line.text[from] == '\t'))
            ++from;
        while (to > from && (line.text[to - 1] == ' ' || line.text[to - 1] == '\t'))
            --to;
        line.comment = line.text.substr(from, to - from);
        line.commentAt = from;
    }
    // Trailing blanks are dropped but never past `at`, so a line holding only blanks or only a
    // comment ends where it begins and counts as blank.
    while (end > at && (line.text[end - 1] == ' ' || line.text[end - 1] == '\t'))
        --end;
    line.end = end;
    return line;
}

std::string shown(const std::string& text)
{
    if (text.empty())
        return "the end of the line";
    const std::size_t cut = text.find_first_of(" \t,");
    // Shows the first token, up to a blank, tab or comma. When the text starts with a comma, that
    // comma alone is shown.
    return "\"" + text.substr(0, cut == 0 ? 1 : cut) + "\"";
}

} // namespace

std::vector<SourceLine> splitLines(const std::string& text)
{
    std::vector<SourceLine> lines;
    // A byte-order mark that an editor put first is no part of the text.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 1;
    while (start < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string::npos)
            stop = text.size();
        lines.push_back(makeLine(number++, text.substr(start, stop - start)));
        // A \r followed by \n is one break, and a lone \r or \n is one too. A break at the very
        // end adds no empty line.
        if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n')
            ++stop;
        start = stop + 1;
    }
    return lines;
}

int columnOf(const SourceLine& line, std::size_t at)
{
    int column = 1;
    for (std::size_t i = 0; i < at && i < line.text.size(); ++i)
        if ((static_cast<unsigned char>(line.text[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

LineCursor::LineCursor(const SourceLine& line, std::size_t from)
    : m_line(line), m_at(from == std::string::npos ? line.begin : from)
{
}

void LineCursor::blanks()
{
    while (m_at < m_line.end && (m_line.text[m_at] == ' ' || m_line.text[m_at] == '\t'))
        ++m_at;
}

bool LineCursor::atEnd()
{
    blanks();
    return m_at >= m_line.end;
}

char LineCursor::peek()
{
    blanks();
    return m_at < m_line.end ? m_line.text[m_at] : '\0';
}

bool LineCursor::take(char c)
{
    // peek returns 0 at the end, so without the c == '\0' test take('\0') would succeed there.
    if (peek() != c || c == '\0')
        return false;
    ++m_at;
    return true;
}

bool LineCursor::takeWord(const char* word)
{
    blanks();
    const std::string expected(word);
    // The second test keeps a match from running past the content into the trailing comment.
    if (m_line.text.compare(m_at, expected.size(), expected) != 0 || m_at + expected.size() > m_line.end)
        return false;
    const std::size_t after = m_at + expected.size();
    // A word ending in a word character must not be followed by one: "int" is not taken from
    // "integer" but is taken from "int[]". A word such as "(" needs no boundary.
    if (after < m_line.end && isWordChar(m_line.text[after]) && isWordChar(expected.back()))
        return false;
    m_at = after;
    return true;
}

std::string LineCursor::word()
{
    blanks();
    const std::size_t start = m_at;
    while (m_at < m_line.end && isWordChar(m_line.text[m_at]))
        ++m_at;
    return m_line.text.substr(start, m_at - start);
}

std::string LineCursor::peekWord()
{
    const std::size_t start = m_at;
    std::string found = word();
    m_at = start;
    return found;
}

std::string LineCursor::rest()
{
    blanks();
    const std::string text = m_line.text.substr(m_at, m_line.end - m_at);
    m_at = m_line.end;
    return text;
}

bool LineCursor::peekDigit()
{
    const char c = peek();
    // A minus counts because integer() accepts one. A plus does not count, though integer()
    // accepts that too.
    return (c >= '0' && c <= '9') || c == '-';
}

std::uint16_t LineCursor::poolIndex(const char* what)
{
    blanks();
    if (peek() != '#' || m_at + 1 >= m_line.end || !std::isdigit(static_cast<unsigned char>(m_line.text[m_at + 1])))
        expected(std::string(what) + " (a pool index, #N)");
    const std::size_t start = m_at;
    ++m_at;
    std::uint32_t value = 0;
    // Checking after each digit keeps the 32-bit sum from wrapping and reports the fault at the
    // '#', so "#65536" fails on its last digit.
    while (m_at < m_line.end && std::isdigit(static_cast<unsigned char>(m_line.text[m_at]))) {
        value = value * 10 + static_cast<std::uint32_t>(m_line.text[m_at++] - '0');
        if (value > 0xFFFF)
            failAt(start, std::string(what) + ": a pool index is at most #65535");
    }
    return static_cast<std::uint16_t>(value);
}

std::int64_t LineCursor::integer(const char* what, std::int64_t min, std::int64_t max)
{
    blanks();
    const std::size_t start = m_at;
    bool negative = false;
    if (m_at < m_line.end && (m_line.text[m_at] == '-' || m_line.text[m_at] == '+'))
        negative = m_line.text[m_at++] == '-';
    int base = 10;
    if (m_at + 1 < m_line.end && m_line.text[m_at] == '0' && (m_line.text[m_at + 1] == 'x' || m_line.text[m_at + 1] == 'X')) {
        base = 16;
        m_at += 2;
    }
    const std::size_t digitsAt = m_at;
    std::int64_t value = 0;
    bool overflow = false;
    while (m_at < m_line.end) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(m_line.text[m_at])));
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            break;
        value = value * base + digit;
        // Once the magnitude passes 2^40 the flag stays set, so the range check below rejects the
        // number however many digits follow.
        overflow = overflow || value > (std::int64_t(1) << 40);
        ++m_at;
    }
    // With no digits, as in "-" or "0x", the cursor rewinds to the sign so the message shows the
    // whole token.
    if (m_at == digitsAt) {
        m_at = start;
        expected(what);
    }
    // A number must end at a non-word character, so "12abc" and "0x1g" fail here. A '-' may follow
    // directly.
    if (m_at < m_line.end && isWordChar(m_line.text[m_at]) && m_line.text[m_at] != '-') {
        m_at = start;
        expected(what);
    }
    if (negative)
        value = -value;
    if (overflow || value < min || value > max)
        failAt(start, std::string(what) + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
    return value;
}

std::uint64_t LineCursor::hexBits(const char* what, int digits)
{
    blanks();
    const std::size_t start = m_at;
    // Only a lower-case "0x" prefix is taken, with no sign. With digits 4, "0x00ff" passes and
    // "0x000ff" fails at its start.
    if (m_line.text.compare(m_at, 2, "0x") != 0)
        expected(what);
    m_at += 2;
    std::uint64_t value = 0;
    int count = 0;
    while (m_at < m_line.end && std::isxdigit(static_cast<unsigned char>(m_line.text[m_at]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(m_line.text[m_at++])));
        value = value << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++count;
    }
    if (count == 0 || count > digits)
        failAt(start, std::string("expected ") + what + ", at most " + std::to_string(digits) + " hex digits");
    return value;
}

void LineCursor::expect(char c, const char* what)
{
    if (!take(c))
        expected(what);
}

void LineCursor::expectEnd()
{
    if (!atEnd())
        expected("the end of the line");
}

void LineCursor::fail(const std::string& text) const
{
    failAt(m_at, text);
}

void LineCursor::failAt(std::size_t at, const std::string& text) const
{
    throw TextError{position(at), text};
}

void LineCursor::expected(const std::string& what)
{
    // Blanks are skipped first so that the message quotes the token standing next, taken from the
    // content and never from the comment.
    blanks();
    fail("expected " + what + ", found " + shown(m_line.text.substr(m_at, m_line.end - m_at)));
}
