/*
 * Builds the javap-style lines of a decoded attribute and lays them out as text. DecodedLineWriter
 * keeps one open line: print() appends to its text or, after tab(), to its comment, and println()
 * trims it and commits it. javapText then indents each line by depth and aligns the comments in a
 * column.
 */
#include "DecodedAttribute.hpp"

namespace {

const int kCommentColumn = 40;
const int kIndentWidth = 2;

void trimRight(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

} // namespace

std::string DecodedAttribute::errorText() const
{
    return "offset " + std::to_string(errorOffset) + ": " + problem;
}

// Splits `text` at each '\n'. Every newline commits the current line, and empty pieces never open
// a line, so print("a\nb") gives a committed "a" and an open "b".
DecodedLineWriter& DecodedLineWriter::print(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string piece = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (!piece.empty()) {
            if (!m_open) {
                m_current = DecodedLine();
                m_current.depth = m_depth;
                m_open = true;
            }
            if (m_inComment) {
                // Only the first piece of a comment loses its "// ", so later pieces keep any
                // slashes they contain.
                if (m_current.comment.empty() && piece.compare(0, 3, "// ") == 0)
                    m_current.comment += piece.substr(3);
                else
                    m_current.comment += piece;
            } else {
                m_current.text += piece;
            }
        }
        if (newline == std::string::npos)
            break;
        println();
        start = newline + 1;
    }
    return *this;
}

// Opens a line even with no text yet, so a line can consist of a comment alone.
DecodedLineWriter& DecodedLineWriter::tab()
{
    if (!m_open) {
        m_current = DecodedLine();
        m_current.depth = m_depth;
        m_open = true;
    }
    m_inComment = true;
    return *this;
}

DecodedLineWriter& DecodedLineWriter::println(const std::string& text)
{
    print(text);
    // With nothing open, this commits an empty line at the current depth.
    if (!m_open) {
        m_current = DecodedLine();
        m_current.depth = m_depth;
    }
    trimRight(m_current.text);
    trimRight(m_current.comment);
    m_lines.push_back(m_current);
    m_open = false;
    m_inComment = false;
    return *this;
}

void DecodedLineWriter::flush()
{
    if (m_open)
        println();
}

std::string javapText(const DecodedAttribute& decoded, int baseIndent)
{
    std::string out;
    for (const DecodedLine& line : decoded.lines) {
        const int indent = baseIndent + kIndentWidth * line.depth;
        // A line with neither text nor comment is written as a bare newline with no indentation.
        std::string text = line.text.empty() && line.comment.empty() ? std::string()
                                                                      : std::string(static_cast<std::size_t>(indent), ' ') + line.text;
        if (!line.comment.empty()) {
            const std::size_t column = static_cast<std::size_t>(indent + kCommentColumn);
            // With baseIndent 4 at depth 1, the indent is 6 and the column is 46. A 14-character
            // text is padded with 32 blanks, while text already past the column gets one blank.
            text += text.size() < column ? std::string(column - text.size(), ' ') : std::string(" ");
            text += "// " + line.comment;
        }
        out += text + "\n";
    }
    if (!decoded.complete)
        out += std::string(static_cast<std::size_t>(baseIndent + kIndentWidth), ' ') + "error: " + decoded.errorText() + "\n";
    return out;
}
