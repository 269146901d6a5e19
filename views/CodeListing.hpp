// The Code tab's content for one method, apart from any widget: the
// disassembly as javap -c lines, which instruction each line belongs to,
// where each instruction lies in the class file, the source lines of the
// LineNumberTable and the ranges of the exception table, each given a lane
// of the margin so that overlapping ranges stand side by side.
#ifndef QUILLON_VIEWS_CODELISTING_HPP
#define QUILLON_VIEWS_CODELISTING_HPP

#include "ConstantPoolView.hpp"
#include "Disassembler.hpp"
#include "OperandLinks.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of the exception table, in instructions of the listing.
struct ExceptionRange {
    std::uint32_t startPc = 0, endPc = 0, handlerPc = 0;
    std::string catchType; // the class caught, or "any"
    // The instructions [first, end) whose offsets lie in [startPc, endPc).
    std::size_t firstInstruction = 0, endInstruction = 0;
    std::optional<std::size_t> handlerInstruction; // the instruction at handlerPc
    int lane = 0; // the margin's column; ranges that share instructions never share a lane
};

class CodeListing {
public:
    // The listing of `codeAttribute` (an ATTR_CODE node), with the operand
    // comments of `pool`. Malformed code lists up to its fault, then the
    // fault's line.
    CodeListing(const RefAST& codeAttribute, const ConstantPoolView& pool);

    const RefAST& codeAttribute() const { return m_code; }

    // Every line: one for each instruction (more for a switch), then
    // "error: offset N: ..." when the code did not decode to its end.
    const std::vector<std::string>& lines() const { return m_lines; }
    bool faulted() const { return m_disassembly.faulted; }

    const std::vector<Instruction>& instructions() const { return m_disassembly.instructions; }
    std::size_t instructionCount() const { return m_disassembly.instructions.size(); }
    // The lines of instruction `i`: [first, first + count).
    std::size_t firstLineOf(std::size_t i) const { return m_firstLine[i]; }
    std::size_t lineCountOf(std::size_t i) const { return m_firstLine[i + 1] - m_firstLine[i]; }
    // The instruction that line `line` shows; none for the fault's line.
    std::optional<std::size_t> instructionOfLine(std::size_t line) const;

    // The instruction whose bytes hold `offset` of the code array, or of
    // the class file; none outside the instructions that decoded.
    std::optional<std::size_t> instructionAtCodeOffset(std::uint32_t offset) const;
    std::optional<std::size_t> instructionAtFileOffset(std::size_t offset) const;
    // The bytes of the class file that instruction `i` occupies.
    ByteRange fileRangeOf(std::size_t i) const;
    // The code array in the class file.
    ByteRange codeRange() const { return m_codeRange; }

    // The margin: the source line that begins at line `line` ("" for none),
    // from the method's LineNumberTable.
    std::string sourceLineAt(std::size_t line) const;
    const std::vector<ExceptionRange>& exceptionRanges() const { return m_ranges; }
    int laneCount() const { return m_laneCount; }
    // What the margin's tool tip says at line `line`: one sentence for each
    // range that covers the line's instruction or has its handler there.
    std::string exceptionToolTipAt(std::size_t line) const;

    // The operands that lead somewhere, in the order of the lines.
    const std::vector<OperandLink>& links() const { return m_links; }
    // The links of line `line`, left to right.
    std::vector<OperandLink> linksOfLine(std::size_t line) const;
    // What Go to Declaration follows from line `line`: the line's own link
    // (a switch's case line leads to that case); on the other lines of a
    // switch, its default target; none for an instruction without one.
    std::optional<OperandLink> linkFollowedFrom(std::size_t line) const;

private:
    void readLineNumbers();
    void readExceptionTable(const ConstantPoolView& pool);
    std::size_t instructionAtOrAfter(std::uint32_t offset) const;

    RefAST m_code;
    ByteRange m_codeRange;
    Disassembly m_disassembly;
    std::vector<std::string> m_lines;
    std::vector<std::size_t> m_firstLine; // per instruction, and one past the last
    std::vector<std::string> m_sourceLine; // per instruction
    std::vector<ExceptionRange> m_ranges;
    int m_laneCount = 0;
    std::vector<OperandLink> m_links;
};

#endif
