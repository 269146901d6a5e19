#include "COpcodeTree.hpp"

#include "ClassTreeProjection.hpp"
#include "WidgetText.hpp"

#include <QHeaderView>
#include <QPoint>

#include <vector>

namespace {

QTreeWidgetItem* itemOf(ClassTreeTarget::ItemHandle handle)
{
    return reinterpret_cast<QTreeWidgetItem*>(handle);
}

ClassTreeTarget::ItemHandle handleOf(QTreeWidgetItem* item)
{
    return reinterpret_cast<ClassTreeTarget::ItemHandle>(item);
}

} // namespace

COpcodeTree::COpcodeTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("COpcodeTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);  // expand buttons and lines also at the top level
    setUniformRowHeights(true); // lets the view skip measuring every row
    // One column as wide as its longest visible label, scrolled sideways.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

COpcodeTree::~COpcodeTree()
{
    qDeleteAll(m_pendingTopLevel);
}

void COpcodeTree::ShowClass(antlr::RefAST root, const std::string& className)
{
    ::ShowClass(*this, root, className);
    insertPendingTopLevelItems();
}

void COpcodeTree::InsertNode(int index, ItemHandle parentItem, antlr::RefAST node)
{
    ::InsertNode(*this, index, parentItem, node);
    insertPendingTopLevelItems();
}

void COpcodeTree::deleteAllItems()
{
    qDeleteAll(m_pendingTopLevel);
    m_pendingTopLevel.clear();
    clear();
}

ClassTreeTarget::ItemHandle COpcodeTree::insertItem(ItemHandle parent, const ClassTreeItem& content)
{
    auto* item = new QTreeWidgetItem(QStringList{toWidgetText(content.label)});
    item->setData(0, kByteRangeRole,
                  QPoint(static_cast<int>(content.range.start), static_cast<int>(content.range.end)));
    if (parent == rootHandle())
        m_pendingTopLevel.append(item);
    else
        itemOf(parent)->addChild(item);
    return handleOf(item);
}

void COpcodeTree::expandItem(ItemHandle item)
{
    insertPendingTopLevelItems();
    itemOf(item)->setExpanded(true);
}

void COpcodeTree::insertPendingTopLevelItems()
{
    if (m_pendingTopLevel.isEmpty())
        return;
    addTopLevelItems(m_pendingTopLevel);
    m_pendingTopLevel.clear();
}

int COpcodeTree::itemCountInAllLevels() const
{
    int count = 0;
    std::vector<const QTreeWidgetItem*> stack{invisibleRootItem()};
    while (!stack.empty()) {
        const QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        count += item->childCount();
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    return count;
}
