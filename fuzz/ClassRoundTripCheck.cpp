#include "FuzzChecks.hpp"
#include "FuzzSupport.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassFileWriter.hpp"
#include "ClassTreeProjection.hpp"
#include "InMemoryClassTree.hpp"

#include <cmath>
#include <set>

namespace {

using T = ClassFileTokenTypes;

std::string written(const RefAST& tree, std::string& messages)
{
    std::ostringstream out;
    CerrToBuffer captured;
    ClassFileWriter writer(&out);
    writer.classFile(tree);
    messages = captured.text();
    return out.str();
}

std::size_t nodeCount(const RefAST& first)
{
    std::size_t count = 0;
    std::vector<RefAST> pending{first};
    while (!pending.empty()) {
        RefAST node = pending.back();
        pending.pop_back();
        for (; node; node = node->getNextSibling()) {
            ++count;
            if (RefAST child = node->getFirstChild())
                pending.push_back(child);
        }
    }
    return count;
}

// Whether the writer must give back the very bytes it was parsed from. Two
// things of the format map several inputs to one tree: a NaN constant is kept
// as the canonical NaN, and an attribute's name is written as the index of
// the last Utf8 entry spelling it, so a pool that spells a text twice may
// come back with other indexes.
bool mustComeBackExactly(const RefAST& root)
{
    RefAST pool = root;
    while (pool && pool->getType() != T::CONSTANT_POOL)
        pool = pool->getNextSibling();
    if (!pool)
        return true;
    std::set<std::string> texts;
    for (RefAST entry = pool->getFirstChild(); entry; entry = entry->getNextSibling()) {
        switch (entry->getType()) {
        case T::CONSTANT_UTF8:
            if (!texts.insert(entry->getText()).second)
                return false;
            break;
        case T::CONSTANT_FLOAT:
            if (std::isnan(static_cast<FloatAST*>(entry.get())->getValue()))
                return false;
            break;
        case T::CONSTANT_DOUBLE:
            if (std::isnan(static_cast<DoubleAST*>(entry.get())->getValue()))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::string checkClassRoundTrip(const std::uint8_t* data, std::size_t size)
{
    const ParsedClass parsed = parseInMemory(data, size);
    if (!parsed.tree)
        return "";

    InMemoryClassTree shown;
    ShowClass(shown, parsed.tree, parsed.className);
    if (shown.itemCount() != nodeCount(parsed.tree) + 1)
        return "the class tree shows " + std::to_string(shown.itemCount()) + " items for "
               + std::to_string(nodeCount(parsed.tree)) + " nodes";

    std::string messages;
    const std::string first = written(parsed.tree, messages);
    if (!messages.empty())
        return "the writer reported: " + messages;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (first == input)
        return "";
    if (mustComeBackExactly(parsed.tree))
        return "written back as " + std::to_string(first.size()) + " bytes that differ from the "
               + std::to_string(size) + " parsed";

    const ParsedClass again = parseInMemory(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    if (!again.tree)
        return "what the writer wrote does not parse";
    if (written(again.tree, messages) != first)
        return "writing the class twice gives two different results";
    return "";
}
