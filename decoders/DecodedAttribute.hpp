// The decoded contents of an attribute that the grammar keeps as raw bytes,
// as lines the way javap -v writes them: each line with its depth below the
// attribute's own first line, and the comment javap sets at its comment
// column. Decoding stops at the first byte it cannot make sense of; the
// lines decoded before it stay, and the attribute's raw bytes stay in the
// tree.
#ifndef QUILLON_INSPECT_DECODEDATTRIBUTE_HPP
#define QUILLON_INSPECT_DECODEDATTRIBUTE_HPP

#include <cstdint>
#include <string>
#include <vector>

struct DecodedLine {
    int depth = 0;       // 0 for the attribute's first line ("StackMapTable: number_of_entries = 3")
    std::string text;    // without indentation
    std::string comment; // what javap writes after "// ", or "" for none
};

struct DecodedAttribute {
    std::vector<DecodedLine> lines;
    bool complete = true;        // false when decoding stopped early
    std::uint32_t errorOffset = 0; // then: the offset in the attribute's info bytes
    std::string problem;           // and what is wrong there
    std::string errorText() const; // "offset 12: unknown frame type 200"
};

// Collects lines as javap's line writer does: text is printed into the
// current line, a newline inside it starts a new line at the same depth,
// tab() moves what follows into the comment (a leading "// " is dropped),
// and blanks at the end of a line are dropped.
class DecodedLineWriter {
public:
    explicit DecodedLineWriter(std::vector<DecodedLine>& lines) : m_lines(lines) {}
    DecodedLineWriter& print(const std::string& text);
    DecodedLineWriter& tab();
    DecodedLineWriter& println(const std::string& text = std::string());
    void indent(int levels) { m_depth += levels; }
    int depth() const { return m_depth; }
    // Commits a line that is still open (at the end of decoding or at a fault).
    void flush();

private:
    std::vector<DecodedLine>& m_lines;
    DecodedLine m_current;
    bool m_open = false;
    bool m_inComment = false;
    int m_depth = 0;
};

// The lines as javap -v writes them when the attribute's first line is
// indented `baseIndent` blanks: two blanks more per depth, comments at
// column baseIndent + 2 * depth + 40 or one blank after the text. A decoding
// that stopped early ends with "error: offset N: problem" one level in.
std::string javapText(const DecodedAttribute& decoded, int baseIndent);

#endif
