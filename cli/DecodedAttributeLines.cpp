#include "DecodedAttributeLines.hpp"

#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "LabelEscaping.hpp"

#include <sstream>
#include <string>
#include <utility>

namespace {

// The syntax-tree nodes in the order the projection makes their items:
// each top-level node and then its descendants, depth first.
std::vector<RefAST> nodesInItemOrder(const RefAST& classRoot)
{
    std::vector<RefAST> order;
    std::vector<RefAST> pending; // next sibling to visit, innermost last
    pending.push_back(classRoot);
    while (!pending.empty()) {
        const RefAST node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        order.push_back(node);
        pending.push_back(node->getNextSibling());
        pending.push_back(node->getFirstChild());
    }
    return order;
}

std::vector<std::string> decodedLines(const RefAST& rawAttribute, const ConstantPoolView& pool)
{
    std::vector<std::string> lines;
    const RefAST name = childOfType(rawAttribute, ClassFileTokenTypes::UNKNOWN_ATTRIBUTE_NAME);
    const std::vector<unsigned char>* bytes = byteArrayValue(rawAttribute);
    if (!name || !bytes || !hasAttributeDecoder(name->getText()))
        return lines;
    std::istringstream text(javapText(decodeAttribute(name->getText(), *bytes, pool), 0));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

void printTreeWithDecodedAttributes(std::ostream& out, const std::vector<InMemoryClassTree::Row>& rows,
                                    const RefAST& classRoot,
                                    const std::function<std::string(const InMemoryClassTree::Row&)>& rowText)
{
    const ConstantPoolView pool(classRoot);
    const std::vector<RefAST> nodes = nodesInItemOrder(classRoot);
    // Blocks waiting for the end of their attribute's children: (depth of
    // the attribute's item, lines).
    std::vector<std::pair<int, std::vector<std::string>>> waiting;
    auto flushDownTo = [&](int depth) {
        while (!waiting.empty() && waiting.back().first >= depth) {
            const std::string indent(static_cast<std::size_t>(2 * (waiting.back().first + 1)), ' ');
            for (const std::string& line : waiting.back().second)
                out << indent << "| " << escapeLabel(line) << "\n";
            waiting.pop_back();
        }
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const InMemoryClassTree::Row& row = rows[i];
        flushDownTo(row.depth);
        out << rowText(row) << "\n";
        // Row 0 is the item that names the class; the nodes' items follow.
        const RefAST node = i >= 1 && i - 1 < nodes.size() ? nodes[i - 1] : nullAST;
        if (node && node->getType() == ClassFileTokenTypes::ATTR_UNKNOWN) {
            std::vector<std::string> lines = decodedLines(node, pool);
            if (!lines.empty())
                waiting.emplace_back(row.depth, std::move(lines));
        }
    }
    flushDownTo(0);
}
