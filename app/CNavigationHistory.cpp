/*
 * Keeps two stacks of Place snapshots, back and forward, and moves the main window between them.
 * currentPlace reads a Place from the class list, the opcode tree, the Code tab and the tree's
 * scroll bar, and showPlace writes one back. goTo, goToInstruction and the pc case of
 * goToDeclaration record the current place with pushBack, which empties the forward stack, then
 * move, then refresh m_lastPlace and the actions. m_navigating is raised while this code changes
 * the tree itself, so the currentItemChanged handler records only changes made by hand, comparing
 * each against m_lastPlace.
 */
#include "CNavigationHistory.hpp"

#include "CClassListPane.hpp"
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CJClassSource.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ClassTreeItems.hpp"
#include "CodeListing.hpp"
#include "ConstantPoolView.hpp"
#include "JavaTypes.hpp"
#include "WidgetText.hpp"

#include <QAction>
#include <QScrollBar>
#include <QStatusBar>

#include <set>
#include <utility>

using T = ClassFileTokenTypes;

namespace {

// The declaration of a member in `className` or, as the JVM resolves it, in
// its super classes and interfaces: the class that declares it and the
// member's node. Classes come through the class sources (what is open).
bool findDeclaration(const std::string& className, const ItemTarget& target, std::set<std::string>& seen,
                     std::string& declaringClass, RefAST& member, int depth = 0)
{
    // The depth cap and the seen set end the walk on a cycle of super types or a very deep
    // hierarchy; a class reached a second time, as through two interfaces with a common parent, is
    // not searched again and that path returns false.
    if (depth > 64 || !seen.insert(className).second)
        return false;
    CJClassSource source;
    const RefAST root = source.loadClass(className);
    // A class not among the open class sources ends this branch with false.
    if (!root)
        return false;
    const ConstantPoolView pool(root);
    const ClassNodes nodes(root);
    // Only the field list or the method list is walked, chosen by target.field; a class without
    // that list goes straight on to its super types.
    for (RefAST info = target.field ? (nodes.fields ? nodes.fields->getFirstChild() : nullAST)
                                    : (nodes.methods ? nodes.methods->getFirstChild() : nullAST);
         info; info = info->getNextSibling()) {
        const MemberNodes parts(info);
        std::string name, descriptor;
        // Name and descriptor must both match, so an overload with another descriptor is passed
        // over; a pool read that fails counts as no match.
        if (pool.utf8At(parts.nameIndex, name) && pool.utf8At(parts.descriptorIndex, descriptor) && name == target.name
            && descriptor == target.descriptor) {
            declaringClass = className;
            member = info;
            return true;
        }
    }
    std::string super;
    pool.classNameAt(shortValue(childOfType(childOfType(nodes.header, T::EXTENDS), T::CLASS_INFO)), super);
    std::vector<std::string> interfaces;
    for (const RefAST& item : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO)) {
        std::string name;
        if (pool.classNameAt(shortValue(item), name))
            interfaces.push_back(name);
    }
    // Fields: the interfaces, then the super class; methods: the super
    // classes first, then the interfaces.
    if (!target.field && !super.empty() && findDeclaration(super, target, seen, declaringClass, member, depth + 1))
        return true;
    for (const std::string& name : interfaces)
        if (findDeclaration(name, target, seen, declaringClass, member, depth + 1))
            return true;
    return target.field && !super.empty() && findDeclaration(super, target, seen, declaringClass, member, depth + 1);
}

} // namespace

CNavigationHistory::CNavigationHistory(CMainFrame* frame, QAction* back, QAction* forward)
    : m_frame(frame), m_back(back), m_forward(forward)
{
    // Each place the user moves to is remembered, so that Back can return
    // to the one before.
    connect(frame->opcodeTree(), &QTreeWidget::currentItemChanged, this, [this] {
        // Places left by showPlace and goTo are recorded by those methods, not here.
        if (m_navigating)
            return;
        const Place now = currentPlace();
        // Only a change of class records a place, and it is the last place seen before the change;
        // moving between items of one class adds nothing, nor does the first change after clear,
        // when m_lastPlace is empty.
        if (m_lastPlace && !m_lastPlace->className.empty() && m_lastPlace->className != now.className) {
            m_backPlaces.push_back(*m_lastPlace);
            m_forwardPlaces.clear();
            updateActions();
        }
        m_lastPlace = now;
    });
    updateActions();
}

void CNavigationHistory::clear()
{
    m_backPlaces.clear();
    m_forwardPlaces.clear();
    // Without this reset the next class shown would push a place of the file just closed.
    m_lastPlace.reset();
    updateActions();
}

void CNavigationHistory::status(const QString& text)
{
    m_frame->statusBarWidget()->showMessage(text);
}

// ---- Places ----

CNavigationHistory::Place CNavigationHistory::currentPlace() const
{
    Place place;
    place.className = m_frame->classList()->selectedName();
    COpcodeTree* tree = m_frame->opcodeTree();
    // itemSelected is kept apart from the path so that showPlace selects nothing for a place where
    // no item was selected.
    place.itemSelected = tree->currentItem() != nullptr;
    place.itemPath = pathOf(tree->currentItem());
    // Only the expanded items and their children are walked: no more than
    // the tree can show. Paths are carried down rather than asked of each
    // item, which would count its siblings.
    std::vector<std::pair<QTreeWidgetItem*, std::vector<int>>> pending;
    if (QTreeWidgetItem* top = tree->topLevelItem(0))
        pending.emplace_back(top, std::vector<int>());
    while (!pending.empty()) {
        auto [item, path] = std::move(pending.back());
        pending.pop_back();
        // A collapsed item is neither recorded nor descended into. Example: the top item expanded
        // with children 0 and 1, only child 1 expanded, gives expanded = [[], [1]].
        if (!item->isExpanded())
            continue;
        for (int i = 0; i < item->childCount(); ++i) {
            std::vector<int> childPath = path;
            childPath.push_back(i);
            pending.emplace_back(item->child(i), std::move(childPath));
        }
        place.expanded.push_back(std::move(path));
    }
    const CCodePane* code = m_frame->codeTabs()->codePane();
    // With no listing or no chosen instruction instructionByte stays empty, and showPlace leaves
    // the Code tab as selecting the tree item left it.
    if (code->listing() && code->chosenInstruction())
        place.instructionByte = code->listing()->fileRangeOf(*code->chosenInstruction()).start;
    place.scroll = tree->verticalScrollBar()->value();
    return place;
}

bool CNavigationHistory::selectClass(const std::string& className)
{
    CJClassList* list = m_frame->classList();
    // Already selected: true at once, and the filter is left as it is.
    if (list->selectedName() == className)
        return true;
    m_frame->classListPane()->clearFilter();
    // Unfolds the header above the class's line when one hides it.
    return list->selectClassNamed(className) && list->selectedName() == className;
}

bool CNavigationHistory::showPlace(const Place& place)
{
    // Stays raised through every tree change below, so the handler records none of them.
    m_navigating = true;
    const bool shown = selectClass(place.className);
    if (shown) {
        COpcodeTree* tree = m_frame->opcodeTree();
        const auto itemAt = [tree](const std::vector<int>& path) {
            QTreeWidgetItem* item = tree->topLevelItem(0);
            for (int index : path)
                item = item && index < item->childCount() ? item->child(index) : nullptr;
            return item;
        };
        // Expansions go first so the scroll range can hold the recorded value; a path no longer in
        // the tree is skipped.
        for (const std::vector<int>& path : place.expanded)
            if (QTreeWidgetItem* item = itemAt(path))
                item->setExpanded(true);
        QTreeWidgetItem* item = place.itemSelected ? tree->topLevelItem(0) : nullptr;
        // The walk stops at the first index out of range and selects the deepest item that still
        // exists. Example: path [2, 5] where child 2 has three children selects child 2.
        for (int index : place.itemPath) {
            if (!item || index >= item->childCount())
                break;
            item = item->child(index);
        }
        if (item) {
            // Ancestors are expanded so the item shows even when they were not among the recorded
            // expansions.
            for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            tree->setCurrentItem(item);
        }
        if (place.instructionByte)
            m_frame->codeTabs()->codePane()->chooseInstructionAtByte(*place.instructionByte);
        // The tree lays its items out later; its scroll range must hold the
        // place's position now.
        tree->doItemsLayout();
        tree->verticalScrollBar()->setValue(place.scroll);
    }
    m_navigating = false;
    // Taken after the move, so the handler's next comparison starts from the place shown.
    m_lastPlace = currentPlace();
    return shown;
}

void CNavigationHistory::pushBack()
{
    const Place here = currentPlace();
    if (!here.className.empty())
        m_backPlaces.push_back(here);
    m_forwardPlaces.clear();
}

bool CNavigationHistory::goTo(const std::string& className, std::uint32_t byteOffset, bool outermostItem)
{
    // Lets a failed jump drop the place pushBack added, whether one or none.
    const std::size_t before = m_backPlaces.size();
    pushBack();
    m_navigating = true;
    const bool shown = selectClass(className);
    // kNoItem shows the class alone.
    if (shown && byteOffset != kNoItem) {
        // Setting the hex cursor makes the tree select the deepest item at that byte, which is
        // read back just below.
        m_frame->hexPane()->setCursorOffset(byteOffset);
        COpcodeTree* tree = m_frame->opcodeTree();
        QTreeWidgetItem* item = tree->currentItem();
        const auto startOf = [](QTreeWidgetItem* at) {
            return static_cast<std::uint32_t>(at->data(0, COpcodeTree::kByteRangeRole).toPoint().x());
        };
        if (outermostItem && item) {
            // Climbs while the parent starts at the same byte (the x of the kByteRangeRole point),
            // never up to the top item. Example: the item and its parent start at 120, the
            // grandparent at 100: the parent is selected.
            while (item->parent() && item->parent()->parent() && startOf(item->parent()) == byteOffset)
                item = item->parent();
            tree->setCurrentItem(item);
        }
    }
    m_navigating = false;
    if (!shown) {
        m_backPlaces.resize(before);
        status(QStringLiteral("%1 is not in what is open").arg(toWidgetText(className)));
    }
    m_lastPlace = currentPlace();
    updateActions();
    return shown;
}

void CNavigationHistory::back()
{
    // An empty stack does nothing; its action is disabled then.
    if (m_backPlaces.empty())
        return;
    // The place left goes on the other stack before the move, so the opposite action returns to
    // it.
    m_forwardPlaces.push_back(currentPlace());
    const Place place = m_backPlaces.back();
    m_backPlaces.pop_back();
    showPlace(place);
    updateActions();
}

void CNavigationHistory::forward()
{
    if (m_forwardPlaces.empty())
        return;
    m_backPlaces.push_back(currentPlace());
    const Place place = m_forwardPlaces.back();
    m_forwardPlaces.pop_back();
    showPlace(place);
    updateActions();
}

void CNavigationHistory::updateActions()
{
    m_back->setEnabled(!m_backPlaces.empty());
    m_forward->setEnabled(!m_forwardPlaces.empty());
}

void CNavigationHistory::goToInstruction(std::size_t instruction)
{
    const CodeListing* listing = m_frame->codeTabs()->codePane()->listing();
    // No listing or an index past its end: nothing moves and nothing is recorded.
    if (!listing || instruction >= listing->instructionCount())
        return;
    pushBack();
    // The hex pane's cursor selects the code in the tree, which chooses the
    // instruction in the Code tab.
    m_frame->hexPane()->setCursorOffset(listing->fileRangeOf(instruction).start);
    m_lastPlace = currentPlace();
    updateActions();
}

void CNavigationHistory::goToDeclaration()
{
    COpcodeTree* tree = m_frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    if (!root)
        return;
    // An operand of the instruction chosen in the Code tab: a branch or a
    // switch's target goes to its instruction; a pool entry that names no
    // class or member (a string, a number, a call site) goes to the entry.
    const CCodePane* code = m_frame->codeTabs()->codePane();
    const ItemNode found = nodeOfPath(root, pathOf(tree->currentItem()));
    std::uint32_t operandEntry = 0;
    const bool onInstruction = code->listing() && code->chosenInstruction();
    if (onInstruction) {
        // A link to an instruction jumps there; any other keeps its pool index for the last step,
        // tried only after class and member targets.
        if (const std::optional<OperandLink> link = code->followedLink()) {
            if (link->kind == OperandLink::Kind::Instruction) {
                goToInstruction(link->targetInstruction);
                return;
            }
            operandEntry = link->poolIndex;
        }
    }
    // A pc of an exception table, line number or local variable entry goes
    // to the instruction at that offset of its code.
    if (!onInstruction && found.node
        && (found.node->getType() == T::START_PC || found.node->getType() == T::END_PC
            || found.node->getType() == T::HANDLER_PC)) {
        const RefAST codeBytes = childOfType(enclosingCode(root, pathOf(tree->currentItem())), T::CODE_BYTES);
        const std::vector<unsigned char>* bytes = byteArrayValue(codeBytes);
        const std::uint16_t pc = shortValue(found.node);
        // A pc inside the code moves the cursor to the code bytes' file start plus pc: code bytes
        // at 400 and pc 12 give 412. Otherwise only the status bar speaks.
        if (bytes && pc < bytes->size()) {
            pushBack();
            m_frame->hexPane()->setCursorOffset(dynamic_cast<const ValueAST&>(*codeBytes).byteRange().start + pc);
            m_lastPlace = currentPlace();
            updateActions();
        } else {
            status(QStringLiteral("pc %1 is outside the code").arg(pc));
        }
        return;
    }
    const ItemTarget target = targetOfSelection(m_frame);
    switch (target.kind) {
    case ItemTarget::Kind::Class:
        // goTo takes the dotted name that javaClassName gives.
        goTo(javaClassName(target.owner), kNoItem);
        return;
    case ItemTarget::Kind::Member: {
        std::set<std::string> seen;
        std::string declaring;
        RefAST member;
        // The search starts at the owner named by the reference and climbs its super types from
        // there.
        if (findDeclaration(target.owner, target, seen, declaring, member))
            goTo(javaClassName(declaring), dynamic_cast<const ValueAST&>(*member).byteRange().start, true);
        else
            status(QStringLiteral("%1 is not declared in what is open").arg(toWidgetText(target.title())));
        return;
    }
    default:
        break;
    }
    // Any other index into the pool goes to its entry.
    const ConstantPoolView pool(root);
    // The followed operand's entry first; else a selected item whose poolIndex is negative and
    // that isPoolIndexItem accepts, read as an index; else 0, which names nothing since the pool
    // has no entry 0.
    const std::uint32_t index = operandEntry ? operandEntry
        : !onInstruction && found.node && found.poolIndex < 0 && isPoolIndexItem(found.node, found.parent)
        ? shortValue(found.node)
        : 0;
    const RefAST entry = index ? pool.entry(index) : nullAST;
    if (entry)
        goTo(m_frame->classList()->selectedName(), dynamic_cast<const ValueAST&>(*entry).byteRange().start, true);
    else
        status(QStringLiteral("The selected item refers to nothing to go to"));
}
