/*
 * Checks and prints the byte ranges that ValueAST nodes carry. rangeInvariantBreak first checks
 * that the top-level siblings tile the file. checkChildren then descends depth-first and returns
 * the first break as text, and an empty string means every range held. dumpRanges writes a nested
 * form with offsets counted from the first node shown.
 */
#include "RangeInvariants.hpp"

#include <sstream>

namespace {

ByteRange rangeOf(const RefAST& node)
{
    // A node that is not a ValueAST gets a value-initialized ByteRange.
    const auto* value = dynamic_cast<const ValueAST*>(node.get());
    return value ? value->byteRange() : ByteRange{};
}

std::string describe(const std::string& path, ByteRange range)
{
    std::ostringstream out;
    out << path << " [" << range.start << ',' << range.end << ")";
    return out.str();
}

// Checks the children of the node at `path` with `parent` as their bounds,
// then each child's own children.
std::string checkChildren(const RefAST& first, ByteRange parent, const std::string& path)
{
    // Siblings may leave gaps, but each must start at or after the previous one's end. [4,6) may
    // follow [2,4), but [3,6) may not.
    std::uint32_t previousEnd = parent.start;
    std::string previous;
    for (RefAST child = first; child; child = child->getNextSibling()) {
        const ByteRange range = rangeOf(child);
        const std::string childPath = path + "/" + child->typeName();
        if (range.end < range.start)
            return describe(childPath, range) + ": ends before it starts, at offset " + std::to_string(range.end);
        if (range.start < parent.start || range.end > parent.end)
            return describe(childPath, range) + ": outside its parent " + describe(path, parent) + ", at offset "
                   + std::to_string(range.start < parent.start ? range.start : parent.end);
        if (range.start < previousEnd)
            return describe(childPath, range) + ": overlaps or precedes its sibling " + previous + ", at offset "
                   + std::to_string(range.start);
        previousEnd = range.end;
        previous = describe(childPath, range);
        // The child's subtree is checked before its next sibling, so the earliest break in
        // depth-first order is returned.
        const std::string inner = checkChildren(child->getFirstChild(), range, childPath);
        if (!inner.empty())
            return inner;
    }
    return "";
}

void dumpRangesOf(std::ostream& out, const RefAST& node, std::uint32_t origin)
{
    const ByteRange range = rangeOf(node);
    // Offsets print relative to origin. A node at [10,14) with origin 10 prints as [0,4).
    out << node->typeName() << '[' << range.start - origin << ',' << range.end - origin << ')';
    if (RefAST child = node->getFirstChild()) {
        out << '(';
        for (; child; child = child->getNextSibling()) {
            dumpRangesOf(out, child, origin);
            if (child->getNextSibling())
                out << ' ';
        }
        out << ')';
    }
}

} // namespace

std::string rangeInvariantBreak(RefAST first, std::uint32_t fileSize)
{
    std::uint32_t expected = 0;
    // Top-level nodes must abut exactly. [0,4), [4,8), [8,10) in a 10-byte file pass, while [0,4),
    // [5,8) fails at the second node and names offset 4.
    for (RefAST node = first; node; node = node->getNextSibling()) {
        const ByteRange range = rangeOf(node);
        if (range.start != expected)
            return describe(node->typeName(), range) + ": the top level has a gap or overlap at offset "
                   + std::to_string(expected);
        expected = range.end;
    }
    if (expected != fileSize)
        return "the top level ends at offset " + std::to_string(expected) + " of " + std::to_string(fileSize);
    // The file itself bounds the top-level nodes.
    return checkChildren(first, {0, fileSize}, "");
}

std::string dumpRanges(RefAST node, int siblings)
{
    std::ostringstream out;
    const std::uint32_t origin = rangeOf(node).start;
    // The loop stops after `siblings` nodes or at the end of the sibling list, whichever comes
    // first.
    for (int i = 0; node && i < siblings; ++i, node = node->getNextSibling()) {
        if (i > 0)
            out << ' ';
        dumpRangesOf(out, node, origin);
    }
    return out.str();
}
