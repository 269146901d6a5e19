/*
 * Decides what the Code and Details tabs show for an item of the class tree. showItem rebuilds the
 * chain of items from the top item down to the selected one and passes each child's index to
 * locateItem. The ItemContext it returns sends a Code attribute, a method without one, or neither
 * to the code pane, and its attribute to the details pane. The constant pool view is built once
 * per class root and replaced only when the root changes; showNothing lets go of both.
 */
#include "CCodeTabs.hpp"

#include "CCodePane.hpp"
#include "CDetailsPane.hpp"
#include "ClassNodes.hpp"
#include "COpcodeTree.hpp"
#include "ItemContext.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

const char* const CCodeTabs::kNoItemText = "Select an item of the class tree to see the code of its method.";
const char* const CCodeTabs::kNotInMethodText = "The selected item is not part of a method.";

namespace {

// These are the method access_flags bits of the class file format for native and abstract.
constexpr std::uint16_t kAccNative = 0x0100;
constexpr std::uint16_t kAccAbstract = 0x0400;

// Why `method` shows no code, in one sentence.
std::string noCodeText(const RefAST& method, const ConstantPoolView& pool)
{
    const MemberNodes member(method);
    std::string name, descriptor;
    pool.utf8At(member.nameIndex, name);
    pool.utf8At(member.descriptorIndex, descriptor);
    const std::string what = "The method " + name + descriptor;
    // Abstract is tested before native, so a method with both bits gets the abstract sentence.
    if (member.accessFlags & kAccAbstract)
        return what + " is abstract: it has no code.";
    if (member.accessFlags & kAccNative)
        return what + " is native: it has no code.";
    return what + " has no Code attribute.";
}

} // namespace

CCodeTabs::CCodeTabs(QWidget* parent)
    : QTabWidget(parent), m_codePane(new CCodePane(this)), m_detailsPane(new CDetailsPane(this))
{
    setObjectName(QStringLiteral("CCodeTabs"));
    addTab(m_codePane, QStringLiteral("Code"));
    addTab(m_detailsPane, QStringLiteral("Details"));
    showNothing();
}

CCodeTabs::~CCodeTabs() = default;

void CCodeTabs::showNothing()
{
    // Let go of the class: the tabs keep nothing of it alive.
    m_classRoot = nullAST;
    m_pool.reset();
    m_codePane->showMessage(kNoItemText);
    m_detailsPane->showMessage(kNoItemText);
}

void CCodeTabs::showItem(const COpcodeTree& tree, QTreeWidgetItem* item)
{
    const RefAST root = tree.shownRoot();
    if (!item || !root) {
        showNothing();
        return;
    }
    // The pool is read again only when another class is shown.
    if (root != m_classRoot) {
        m_classRoot = root;
        m_pool = std::make_unique<ConstantPoolView>(root);
    }
    std::vector<QTreeWidgetItem*> chain; // from the top item down to `item`
    for (QTreeWidgetItem* at = item; at; at = at->parent())
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    // For an item two levels below a top item the chain holds 3 items, so locateItem gets 2 and
    // asks for the index at levels 0 and 1, each taken as chain[level+1]'s position under
    // chain[level].
    const ItemContext context = locateItem(root, chain.size() - 1, [&chain](std::size_t level) {
        return static_cast<std::size_t>(chain[level]->indexOfChild(chain[level + 1]));
    });

    if (context.code)
        m_codePane->showCode(context.code, *m_pool);
    else if (context.method)
        m_codePane->showMessage(noCodeText(context.method, *m_pool));
    else
        m_codePane->showMessage(kNotInMethodText);
    // Every new selection leaves no instruction chosen, even when showCode kept the listing and
    // its choice, and no instructionChosen is emitted.
    m_codePane->clearChoice();
    // The details pane always gets context.attribute, whichever message the code pane shows.
    m_detailsPane->showAttribute(context.attribute, *m_pool);
}
