/*
 * Follows one chosen sibling per level down from the top-level nodes, keeping the last
 * METHOD_INFO, ATTR_CODE and attribute kind node it passes, then falls back to the method's own
 * code when no Code lay on the path.
 */
#include "ItemContext.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"

namespace {

RefAST nthSibling(RefAST node, std::size_t n)
{
    for (; node && n > 0; --n)
        node = node->getNextSibling();
    return node;
}

} // namespace

ItemContext locateItem(const RefAST& classRoot, std::size_t depth, const std::function<std::size_t(std::size_t)>& indexAt)
{
    using T = ClassFileTokenTypes;
    ItemContext context;
    RefAST node;
    RefAST innermostCode;
    for (std::size_t level = 0; level < depth; ++level) {
        // Level 0 picks among classRoot and its siblings, and each later level picks among the
        // children of the node picked one level up.
        node = nthSibling(level == 0 ? classRoot : node->getFirstChild(), indexAt(level));
        if (!node)
            return ItemContext{}; // the tree and the items disagree: claim nothing
        const int type = node->getType();
        if (type == T::CONSTANT_POOL)
            break;
        if (type == T::METHOD_INFO) {
            context.method = node;
            innermostCode = nullAST;
        } else if (type == T::ATTR_CODE) {
            innermostCode = node;
        } else if (type == T::ATTRIBUTE_INFO_LENGTH) {
            context.attribute = node->getFirstChild();
        } else if (node == context.attribute) {
            // This is reached when the node is the kind node just stored; a Code kind node is
            // taken by the ATTR_CODE branch first, so the walk goes on inside Code.
            break; // an attribute other than Code holds no further attributes
        }
    }
    if (context.method)
        context.code = innermostCode ? innermostCode : MemberNodes(context.method).code;
    return context;
}
