#include "COpcodeTree.hpp"

#include "ClassMeanings.hpp"
#include "ClassTreeProjection.hpp"
#include "WidgetText.hpp"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPoint>
#include <QStyle>
#include <QToolTip>

#include <memory>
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

// Collects the meanings the projection hands out, in the order of the items.
class MeaningCollector : public ClassTreeTarget {
public:
    std::vector<std::string> meanings;

    void deleteAllItems() override { meanings.clear(); }
    ItemHandle insertItem(ItemHandle, const ClassTreeItem& item) override
    {
        meanings.push_back(item.meaning);
        return meanings.size();
    }
    void expandItem(ItemHandle) override {}
    ItemHandle rootHandle() const override { return 0; }
};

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
    m_root = root;
    m_className = className;
    std::unique_ptr<ClassMeanings> meanings;
    if (m_meaningsShown && root)
        meanings = std::make_unique<ClassMeanings>(root);
    ::ShowClass(*this, root, className, meanings.get());
    m_meaningsFilled = m_meaningsShown;
    insertPendingTopLevelItems();
}

void COpcodeTree::ShowReadBeforeFault(const std::string& error, std::uint32_t stopOffset, antlr::RefAST readItems,
                                      const std::string& className)
{
    ShowClass(readItems, className);
    auto* item = new QTreeWidgetItem(QStringList{toWidgetText(error)});
    item->setData(0, kByteRangeRole, QPoint(static_cast<int>(stopOffset), static_cast<int>(stopOffset) + 1));
    item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    item->setForeground(0, QBrush(Qt::red));
    item->setToolTip(0, toWidgetText(error));
    insertTopLevelItem(0, item);
}

QTreeWidgetItem* COpcodeTree::itemHolding(ByteRange range) const
{
    auto holds = [range](const QTreeWidgetItem* item) {
        const QPoint bytes = item->data(0, kByteRangeRole).toPoint();
        return static_cast<std::uint32_t>(bytes.x()) <= range.start && range.end <= static_cast<std::uint32_t>(bytes.y());
    };
    QTreeWidgetItem* found = nullptr;
    QTreeWidgetItem* parent = invisibleRootItem();
    for (bool deeper = true; deeper;) {
        deeper = false;
        // The last child that holds the range: an empty item (a count of
        // none) stands before the item that follows it at the same byte.
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = parent->child(i);
            if (holds(child)) {
                found = parent = child;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

QList<QTreeWidgetItem*> COpcodeTree::markProblems(const std::vector<Problem>& problems)
{
    QList<QTreeWidgetItem*> marked;
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const Problem& problem : problems) {
        QTreeWidgetItem* item = itemHolding(problem.range);
        marked.append(item);
        if (!item)
            continue;
        // Marking again (after the meanings were filled anew) adds nothing twice.
        const QString message = toWidgetText(problem.text());
        const QString meaning = item->text(kMeaningColumn);
        if (!meaning.contains(message))
            item->setText(kMeaningColumn, meaning.isEmpty() ? message : meaning + QStringLiteral("; ") + message);
        if (!item->toolTip(0).contains(message))
            item->setToolTip(0, item->toolTip(0).isEmpty() ? message : item->toolTip(0) + QStringLiteral("\n") + message);
        item->setToolTip(kMeaningColumn, item->toolTip(0));
        for (QTreeWidgetItem* each = item; each; each = each->parent())
            each->setIcon(0, icon);
    }
    return marked;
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
    if (!content.meaning.empty())
        item->setText(kMeaningColumn, toWidgetText(content.meaning));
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

void COpcodeTree::setMeaningsShown(bool shown)
{
    m_meaningsShown = shown;
    if (shown && columnCount() < 2)
        setColumnCount(2);
    if (columnCount() > kMeaningColumn)
        setColumnHidden(kMeaningColumn, !shown);
    // The label column keeps its own width; the meanings take the rest of
    // the pane and are cut where they do not fit.
    header()->setStretchLastSection(shown);
    if (shown && !m_meaningsFilled && m_root)
        fillMeanings();
}

// The projection hands out items in the order the widget holds them
// (depth first, parents before children), so the meanings of a class
// already shown go to the items in that order.
void COpcodeTree::fillMeanings()
{
    const ClassMeanings meanings(m_root);
    MeaningCollector collected;
    ::ShowClass(collected, m_root, m_className, &meanings);
    std::size_t next = 0;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty() && next < collected.meanings.size()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        item->setText(kMeaningColumn, toWidgetText(collected.meanings[next++]));
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    m_meaningsFilled = true;
}

QString COpcodeTree::toolTipAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return QString();
    // An item's own tip (a problem, a parse error) shows whatever fits.
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        return own;
    if (index.column() != kMeaningColumn)
        return QString();
    const QString text = index.data().toString();
    const int room = visualRect(index).width() - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this);
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool COpcodeTree::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    // A meaning that fits shows no tip: it is all there already.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
}
