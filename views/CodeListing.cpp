/*
 * Builds the whole listing once, in the constructor. The CODE_BYTES child is disassembled, and
 * each instruction's javap text is split into lines while m_firstLine records where each
 * instruction's lines begin. The LineNumberTable and the exception table are then mapped from code
 * offsets onto instruction indices, and the operand links are computed over the finished lines.
 * Every later query is a read-only lookup: from a line to an instruction through m_firstLine, and
 * from a code or file offset to an instruction through a binary search on the instructions'
 * offsets, which must ascend.
 */
#include "CodeListing.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "JavapCode.hpp"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace {

using T = ClassFileTokenTypes;

ByteRange rangeOf(const RefAST& node)
{
    const auto* value = dynamic_cast<const ValueAST*>(node.get());
    return value ? value->byteRange() : ByteRange{};
}

std::string pcRange(const ExceptionRange& range)
{
    return std::to_string(range.startPc) + " to " + std::to_string(range.endPc);
}

} // namespace

CodeListing::CodeListing(const RefAST& codeAttribute, const ConstantPoolView& pool) : m_code(codeAttribute)
{
    const RefAST codeBytes = childOfType(codeAttribute, T::CODE_BYTES);
    m_codeRange = rangeOf(codeBytes);
    // Without a byte array the disassembly is left as constructed.
    if (const std::vector<unsigned char>* code = byteArrayValue(codeBytes))
        m_disassembly = disassemble(code->data(), code->size());

    const PoolComment comment = [&pool](std::uint32_t index) { return pool.instructionComment(index); };
    for (const Instruction& instruction : m_disassembly.instructions) {
        m_firstLine.push_back(m_lines.size());
        // A switch's text spans several lines; each becomes its own entry, and all of them belong
        // to the instruction whose first line was just recorded.
        std::istringstream text(javapInstruction(instruction, comment, 0));
        for (std::string line; std::getline(text, line);)
            m_lines.push_back(line);
    }
    // This closing entry lets lineCountOf work for the last instruction, and the fault's line,
    // pushed after it, belongs to no instruction.
    m_firstLine.push_back(m_lines.size());
    if (m_disassembly.faulted)
        m_lines.push_back("error: " + m_disassembly.fault.text());

    readLineNumbers();
    readExceptionTable(pool);
    m_links = operandLinks(m_disassembly.instructions, m_lines, m_firstLine, pool);
}

void CodeListing::readLineNumbers()
{
    // Entries whose start_pc falls in no decoded instruction are dropped, since the lookup gives
    // none.
    m_sourceLine.assign(instructionCount(), std::string());
    for (const AttributeNode& attribute : attributesUnder(childOfType(m_code, T::DEBUG_ATTRIBUTES))) {
        if (!attribute.kind || attribute.kind->getType() != T::ATTR_LINE_NUMBER_TABLE)
            continue;
        for (const RefAST& entry : childrenOfType(attribute.kind, T::LINE_NUMBER_ENTRY)) {
            const std::optional<std::size_t> at = instructionAtCodeOffset(shortValue(childOfType(entry, T::START_PC)));
            // Two entries at one instruction: the table's first stands.
            if (at && m_sourceLine[*at].empty())
                m_sourceLine[*at] = std::to_string(shortValue(childOfType(entry, T::LINE_NUMBER)));
        }
    }
}

void CodeListing::readExceptionTable(const ConstantPoolView& pool)
{
    for (const RefAST& entry : childrenOfType(childOfType(m_code, T::ATTR_EXCEPTIONS), T::EXCEPTION_INFO)) {
        ExceptionRange range;
        range.startPc = shortValue(childOfType(entry, T::START_PC));
        range.endPc = shortValue(childOfType(entry, T::END_PC));
        range.handlerPc = shortValue(childOfType(entry, T::HANDLER_PC));
        const std::uint16_t catchType = shortValue(childOfType(entry, T::CATCH_TYPE));
        // A catch_type of 0 is the JVM's catch-all, as used for finally blocks.
        range.catchType = catchType == 0 ? std::string("any") : pool.describe(catchType);
        range.firstInstruction = instructionAtOrAfter(range.startPc);
        // The max keeps a range from ever ending before it starts, even when end_pc lies at or
        // before start_pc.
        range.endInstruction = std::max(range.firstInstruction, instructionAtOrAfter(range.endPc));
        range.handlerInstruction = instructionAtCodeOffset(range.handlerPc);
        m_ranges.push_back(range);
    }

    // Lanes, first come first served in the order of the ranges' starts:
    // each range takes the leftmost lane free over all its instructions.
    std::vector<std::size_t> order(m_ranges.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so ranges with the same first instruction keep their table order, and
    // that order decides their lanes.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_ranges[a].firstInstruction < m_ranges[b].firstInstruction;
    });
    std::vector<std::size_t> laneFreeFrom; // per lane: the first instruction after its last range
    for (std::size_t index : order) {
        ExceptionRange& range = m_ranges[index];
        std::size_t lane = 0;
        // A lane is still busy while its last range reaches past this range's first instruction.
        while (lane < laneFreeFrom.size() && laneFreeFrom[lane] > range.firstInstruction)
            ++lane;
        if (lane == laneFreeFrom.size())
            laneFreeFrom.push_back(0);
        // An empty range still holds its lane for one instruction, so a range starting there goes
        // beside it. Example: A covers instructions [0,4), B [2,6) and C [4,8); A takes lane 0, B
        // lane 1 and C lane 0 again, so m_laneCount is 2.
        laneFreeFrom[lane] = std::max(range.endInstruction, range.firstInstruction + 1);
        range.lane = static_cast<int>(lane);
    }
    m_laneCount = static_cast<int>(laneFreeFrom.size());
}

// Binary search for the first instruction whose offset is not below `offset`; an offset past the
// last instruction gives instructionCount(), the end of a range that reaches the end of the code.
std::size_t CodeListing::instructionAtOrAfter(std::uint32_t offset) const
{
    const std::vector<Instruction>& all = m_disassembly.instructions;
    return static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), offset,
                                                     [](const Instruction& in, std::uint32_t at) {
                                                         return in.offset < at;
                                                     }) -
                                    all.begin());
}

std::optional<std::size_t> CodeListing::instructionOfLine(std::size_t line) const
{
    // The fault's line, and anything after it, lies at or past the closing entry.
    if (line >= m_firstLine.back())
        return std::nullopt;
    const auto next = std::upper_bound(m_firstLine.begin(), m_firstLine.end(), line);
    return static_cast<std::size_t>(next - m_firstLine.begin()) - 1;
}

std::optional<std::size_t> CodeListing::instructionAtCodeOffset(std::uint32_t offset) const
{
    const std::vector<Instruction>& all = m_disassembly.instructions;
    // The last instruction that starts at or before `offset`.
    const auto after = std::upper_bound(all.begin(), all.end(), offset,
                                        [](std::uint32_t at, const Instruction& in) { return at < in.offset; });
    if (after == all.begin())
        return std::nullopt;
    const Instruction& holder = *(after - 1);
    // An offset beyond the holder's bytes lies past the decoded code. Example: with instructions
    // at 0 (length 1) and 1 (length 3), offset 2 gives 2 - 1 = 1 < 3, so instruction 1.
    if (offset - holder.offset >= holder.length)
        return std::nullopt;
    return static_cast<std::size_t>(after - all.begin()) - 1;
}

std::optional<std::size_t> CodeListing::instructionAtFileOffset(std::size_t offset) const
{
    if (offset < m_codeRange.start || offset >= m_codeRange.end)
        return std::nullopt;
    return instructionAtCodeOffset(static_cast<std::uint32_t>(offset - m_codeRange.start));
}

ByteRange CodeListing::fileRangeOf(std::size_t i) const
{
    const Instruction& in = m_disassembly.instructions[i];
    // A file offset is the code array's start plus the offset within the code.
    const std::uint32_t start = m_codeRange.start + in.offset;
    return ByteRange{start, start + in.length};
}

std::string CodeListing::sourceLineAt(std::size_t line) const
{
    const std::optional<std::size_t> instruction = instructionOfLine(line);
    // Only an instruction's first line shows its source line, so a switch's further lines stay
    // blank.
    if (!instruction || m_firstLine[*instruction] != line)
        return std::string();
    return m_sourceLine[*instruction];
}

std::string CodeListing::exceptionToolTipAt(std::size_t line) const
{
    const std::optional<std::size_t> instruction = instructionOfLine(line);
    if (!instruction)
        return std::string();
    std::string tip;
    auto add = [&tip](const std::string& sentence) { tip += (tip.empty() ? "" : "\n") + sentence; };
    // Ranges are half-open in instructions, so the instruction at end_pc is not covered; covering
    // sentences come before handler sentences.
    for (const ExceptionRange& range : m_ranges) {
        if (range.firstInstruction <= *instruction && *instruction < range.endInstruction)
            add("In " + pcRange(range) + ": catch " + range.catchType + " at " + std::to_string(range.handlerPc));
    }
    for (const ExceptionRange& range : m_ranges) {
        // This compares optionals, and `instruction` is set here, so a range whose handler lies on
        // no instruction matches nothing.
        if (range.handlerInstruction == instruction)
            add("Handler at " + std::to_string(range.handlerPc) + ": catches " + range.catchType + " thrown in " +
                pcRange(range));
    }
    return tip;
}

std::vector<OperandLink> CodeListing::linksOfLine(std::size_t line) const
{
    // Relies on m_links being sorted by line; the links of `line` are the run that starts here.
    auto link = std::lower_bound(m_links.begin(), m_links.end(), line,
                                 [](const OperandLink& at, std::size_t wanted) { return at.line < wanted; });
    std::vector<OperandLink> found;
    for (; link != m_links.end() && link->line == line; ++link)
        found.push_back(*link);
    return found;
}

std::optional<OperandLink> CodeListing::linkFollowedFrom(std::size_t line) const
{
    const std::optional<std::size_t> instruction = instructionOfLine(line);
    if (!instruction)
        return std::nullopt;
    // The head and the closing brace of a switch lead to its default, on
    // the line before the brace.
    const OperandLayout layout = instructions()[*instruction].info->layout;
    if (layout == OperandLayout::TableSwitch || layout == OperandLayout::LookupSwitch) {
        const std::size_t first = firstLineOf(*instruction);
        const std::size_t last = first + lineCountOf(*instruction) - 1;
        if (line == first || line == last)
            line = last - 1;
    }
    const std::vector<OperandLink> links = linksOfLine(line);
    if (links.empty())
        return std::nullopt;
    // A line with several links follows its leftmost one.
    return links.front();
}
