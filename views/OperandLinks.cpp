/*
 * Marks the clickable byte ranges of a Code listing. Branch and switch targets link to the
 * instruction that starts at their offset, and operands that name pool entries link through their
 * "#N" and through the comment text after "// ". Instructions are visited in order, each from its
 * head line in firstLine, so links come out in line order; a head line past the listing ends the
 * walk.
 */
#include "OperandLinks.hpp"

#include <algorithm>
#include <optional>

namespace {

// The instruction that begins at code offset `offset`, if one does.
std::optional<std::size_t> instructionStartingAt(const std::vector<Instruction>& all, std::uint32_t offset)
{
    // This binary search assumes instructions are sorted by ascending offset. With offsets 5 and
    // 8, a wanted offset of 7 lands on the 8, which does not match, so the result is nullopt.
    const auto at = std::lower_bound(all.begin(), all.end(), offset,
                                     [](const Instruction& in, std::uint32_t wanted) { return in.offset < wanted; });
    if (at == all.end() || at->offset != offset)
        return std::nullopt;
    return static_cast<std::size_t>(at - all.begin());
}

bool namesPoolEntry(OperandLayout layout)
{
    switch (layout) {
    case OperandLayout::PoolIndexByte:
    case OperandLayout::PoolIndex:
    case OperandLayout::InterfaceCall:
    case OperandLayout::DynamicCall:
    case OperandLayout::MultiArray:
        return true;
    default:
        return false;
    }
}

// The number that ends `line`: a branch's target, a case's or the default's.
bool lastNumber(const std::string& line, std::size_t& begin, std::size_t& end)
{
    // The link spans everything after the last blank. A line with no blank links whole, and a line
    // ending in a blank gives an empty range, which yields no link.
    const std::size_t blank = line.rfind(' ');
    begin = blank == std::string::npos ? 0 : blank + 1;
    end = line.size();
    return begin < end;
}

} // namespace

std::vector<OperandLink> operandLinks(const std::vector<Instruction>& instructions,
                                      const std::vector<std::string>& lines, const std::vector<std::size_t>& firstLine,
                                      const ConstantPoolView& pool)
{
    std::vector<OperandLink> links;
    const auto toInstruction = [&](std::size_t i, std::size_t line, std::uint32_t target) {
        OperandLink link;
        link.kind = OperandLink::Kind::Instruction;
        link.line = line;
        link.instruction = i;
        const std::optional<std::size_t> to = instructionStartingAt(instructions, target);
        // A target at which no instruction begins, or a switch line beyond the listing, produces
        // no link.
        if (to && line < lines.size() && lastNumber(lines[line], link.begin, link.end)) {
            link.targetInstruction = *to;
            links.push_back(link);
        }
    };
    // This stops before firstLine's last entry, which marks the point past the last instruction.
    for (std::size_t i = 0; i < instructions.size() && i + 1 < firstLine.size(); ++i) {
        const Instruction& in = instructions[i];
        const std::size_t line = firstLine[i];
        if (line >= lines.size())
            break;
        const std::string& text = lines[line];
        switch (in.info->layout) {
        case OperandLayout::Branch:
        case OperandLayout::WideBranch:
            toInstruction(i, line, in.target);
            break;
        case OperandLayout::TableSwitch:
        case OperandLayout::LookupSwitch:
            // One line per case below the head, then the default's line.
            for (std::size_t c = 0; c < in.cases.size(); ++c)
                toInstruction(i, line + 1 + c, in.cases[c].target);
            // With three cases on lines L+1 to L+3, the default's target is read from line L+4.
            toInstruction(i, line + 1 + in.cases.size(), in.target);
            break;
        default:
            if (!namesPoolEntry(in.info->layout) || !pool.entry(in.poolIndex))
                break;
            // The head (offset, mnemonic) holds no '#', so the first one
            // starts the operand; the comment, when there is one, says what
            // the entry is and leads there too.
            OperandLink link;
            link.line = line;
            link.instruction = i;
            link.poolIndex = in.poolIndex;
            link.begin = text.find('#');
            if (link.begin == std::string::npos)
                break;
            // For "#12 ...", begin sits on the '#' and end on the first non-digit after it, so the
            // range covers "#12".
            link.end = text.find_first_not_of("0123456789", link.begin + 1);
            if (link.end == std::string::npos)
                link.end = text.size();
            links.push_back(link);
            const std::size_t comment = text.find("// ", link.end);
            // The second link keeps the same pool index and covers the comment text to the end of
            // the line; a bare "// " with nothing after it adds no link.
            if (comment != std::string::npos && comment + 3 < text.size()) {
                link.begin = comment + 3;
                link.end = text.size();
                links.push_back(link);
            }
            break;
        }
    }
    return links;
}
