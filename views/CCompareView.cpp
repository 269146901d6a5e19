/*
 * Shows two item trees side by side as aligned rows, coloured by how they differ. setComparison
 * stores both trees, aligns them into AlignedRow rows and builds a pair of tree items for each row
 * in depth-first order. Each pair shares its row's index, kept in kRowIndexRole and in the
 * parallel vectors m_shownRows, m_leftShown and m_rightShown, with m_indexOfRow as the reverse
 * map. linkTrees ties scrolling, expanding and the current item of each side to the other through
 * counterpart, with m_syncing stopping the echo. m_differences lists the indexes of rows that
 * differ, which next and previous difference step through.
 */
#include "CCompareView.hpp"

#include "WidgetText.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

const QColor CCompareView::kChangedColor(255, 226, 148);
const QColor CCompareView::kOnlyLeftColor(255, 196, 196);
const QColor CCompareView::kOnlyRightColor(190, 234, 190);

namespace {

using Status = AlignedRow::Status;

// The row's depth-first index; both items of a pair hold the same value.
constexpr int kRowIndexRole = Qt::UserRole;

QString itemText(const ComparedItem* item)
{
    if (!item)
        return QString();
    // An item without a value shows its label alone, otherwise "label = value".
    return toWidgetText(item->value.empty() ? item->label : item->label + " = " + item->value);
}

QTreeWidget* makeTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setColumnCount(1);
    tree->setUniformRowHeights(true);
    // Text is never elided; with ResizeToContents a long line widens the column, and the
    // horizontal bar scrolls it.
    tree->setTextElideMode(Qt::ElideNone);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
    // Both always show a horizontal bar, so that the two viewports are
    // equally high and scroll over the same range.
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return tree;
}

QLabel* legendEntry(QWidget* parent, const QString& text, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    // The text is black whatever the palette, since the fills are light.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setContentsMargins(6, 1, 6, 1);
    return label;
}

// How one side shows a row: its text, and the colour of a difference.
void decorate(QTreeWidgetItem* item, const AlignedRow& row, bool leftSide)
{
    const ComparedItem* own = leftSide ? row.left : row.right;
    item->setText(0, itemText(own));
    QColor color;
    switch (row.status) {
    case Status::Same: break;
    case Status::Changed: color = CCompareView::kChangedColor; break;
    case Status::OnlyLeft: color = CCompareView::kOnlyLeftColor; break;
    case Status::OnlyRight: color = CCompareView::kOnlyRightColor; break;
    }
    if (color.isValid()) {
        // The side that lacks the item gets the colour as a hatch pattern instead of a solid fill.
        item->setBackground(0, own ? QBrush(color) : QBrush(color, Qt::BDiagPattern));
        item->setForeground(0, QBrush(Qt::black));
    }
    // A row that is the same on both sides but holds a difference below it is shown in bold.
    if (row.holdsDifference && row.status == Status::Same) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
}

} // namespace

CCompareView::CCompareView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CCompareView"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_left = makeTree(splitter, "LeftTree");
    m_right = makeTree(splitter, "RightTree");
    splitter->addWidget(m_left);
    splitter->addWidget(m_right);
    // Neither tree can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    auto* legend = new QHBoxLayout;
    legend->addWidget(legendEntry(this, QStringLiteral("Changed"), kChangedColor));
    legend->addWidget(legendEntry(this, QStringLiteral("Only left"), kOnlyLeftColor));
    legend->addWidget(legendEntry(this, QStringLiteral("Only right"), kOnlyRightColor));
    legend->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addLayout(legend);

    // Linking both ways lets either side lead.
    linkTrees(m_left, m_right);
    linkTrees(m_right, m_left);
}

CCompareView::~CCompareView() = default;

void CCompareView::linkTrees(QTreeWidget* from, QTreeWidget* to)
{
    // Equal structure and equal row heights: the same scroll position shows
    // the same rows. Setting the value it already has emits nothing.
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(), &QScrollBar::setValue);
    connect(from, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (QTreeWidgetItem* other = counterpart(item))
            other->setExpanded(true);
    });
    connect(from, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (QTreeWidgetItem* other = counterpart(item))
            other->setExpanded(false);
    });
    // While m_syncing is set the change is not passed on, and when the other side already has the
    // counterpart current, nothing is set.
    connect(from, &QTreeWidget::currentItemChanged, this, [this, to](QTreeWidgetItem* item) {
        if (m_syncing)
            return;
        QTreeWidgetItem* other = counterpart(item);
        if (!other || to->currentItem() == other)
            return;
        m_syncing = true;
        to->setCurrentItem(other);
        m_syncing = false;
    });
}

QTreeWidgetItem* CCompareView::counterpart(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, kRowIndexRole).toInt();
    if (index < 0 || static_cast<std::size_t>(index) >= m_shownRows.size())
        return nullptr;
    // An item of the left tree maps to the right item of the same index, any other to the left
    // item.
    return item->treeWidget() == m_left ? m_rightShown[static_cast<std::size_t>(index)]
                                        : m_leftShown[static_cast<std::size_t>(index)];
}

void CCompareView::setComparison(ComparedItem left, ComparedItem right, const QString& leftTitle,
                                 const QString& rightTitle)
{
    // Changes of the current item fired while the trees are emptied are not passed to the other
    // side.
    m_syncing = true;
    m_left->clear();
    m_right->clear();
    m_shownRows.clear();
    m_leftShown.clear();
    m_rightShown.clear();
    m_differences.clear();
    m_indexOfRow.clear();
    m_syncing = false;

    // The rows point into these items, so they are stored as members before alignItems runs and
    // must outlive m_rows.
    m_leftItems = std::move(left);
    m_rightItems = std::move(right);
    // The root row stands for both classes and is never given items; its children become the
    // top-level rows.
    m_rows = alignItems(m_leftItems, m_rightItems);
    m_counts = countDifferences(m_rows);
    m_left->setHeaderLabel(leftTitle);
    m_right->setHeaderLabel(rightTitle);

    // The items are made apart from the widgets and enter them together:
    // one model update per side instead of one per row.
    QList<QTreeWidgetItem*> leftTop, rightTop;
    for (const AlignedRow& row : m_rows.children) {
        leftTop.append(new QTreeWidgetItem);
        rightTop.append(new QTreeWidgetItem);
        addRows(row, leftTop.back(), rightTop.back());
    }
    m_left->addTopLevelItems(leftTop);
    m_right->addTopLevelItems(rightTop);
    // In the order shown; the top row, which stands for both classes, has no line.
    for (const AlignedRow* row : differenceRows(m_rows)) {
        const auto shown = m_indexOfRow.find(row);
        // The root row has no index in m_indexOfRow, so it is skipped here.
        if (shown != m_indexOfRow.end())
            m_differences.push_back(shown->second);
    }
    openRowsToDifferences();
}

void CCompareView::addRows(const AlignedRow& row, QTreeWidgetItem* leftItem, QTreeWidgetItem* rightItem)
{
    // The index is the row's depth-first position, so it grows in the order the rows are shown.
    const int index = static_cast<int>(m_shownRows.size());
    for (QTreeWidgetItem* item : {leftItem, rightItem})
        item->setData(0, kRowIndexRole, index);
    decorate(leftItem, row, true);
    decorate(rightItem, row, false);
    // The row's address is the key, which stays valid as long as m_rows is not replaced.
    m_indexOfRow.emplace(&row, index);
    m_shownRows.push_back(&row);
    m_leftShown.push_back(leftItem);
    m_rightShown.push_back(rightItem);
    // Each child's items are created under its parents' items, so both trees keep the same shape.
    for (const AlignedRow& child : row.children)
        addRows(child, new QTreeWidgetItem(leftItem), new QTreeWidgetItem(rightItem));
}

// Opens every row that holds a difference below it, short of the items one
// side has alone; everything else stays closed.
void CCompareView::openRowsToDifferences()
{
    for (std::size_t i = 0; i < m_shownRows.size(); ++i) {
        const AlignedRow& row = *m_shownRows[i];
        // Rows only one side has stay closed even when their contents differ.
        const bool open = (row.status == Status::Same || row.status == Status::Changed)
            && std::any_of(row.children.begin(), row.children.end(),
                           [](const AlignedRow& child) { return child.holdsDifference; });
        if (open) {
            m_leftShown[i]->setExpanded(true);
            m_rightShown[i]->setExpanded(true);
        }
    }
}

int CCompareView::currentIndex() const
{
    const QTreeWidgetItem* current = m_left->currentItem();
    // Only the left side is read, since the right side's current item follows it; -1 means nothing
    // is current.
    return current ? current->data(0, kRowIndexRole).toInt() : -1;
}

int CCompareView::nextDifference()
{
    return goToDifference(true);
}

int CCompareView::previousDifference()
{
    return goToDifference(false);
}

int CCompareView::goToDifference(bool forward)
{
    // 0 reports that there is no difference to go to.
    if (m_differences.empty())
        return 0;
    const int current = currentIndex();
    std::size_t chosen = 0;
    if (forward) {
        // With differences {3, 8, 15}: from 8 the next is 15 and 3 is returned; from 15 the search
        // wraps to 3 and returns 1; from -1 it goes to 3. The binary search needs m_differences in
        // ascending order.
        const auto after = std::upper_bound(m_differences.begin(), m_differences.end(), current);
        chosen = after == m_differences.end() ? 0 : static_cast<std::size_t>(after - m_differences.begin());
    } else {
        // With differences {3, 8, 15}: from 8 the previous is 3 and 1 is returned; from 3, or from
        // -1, it wraps to 15 and returns 3.
        const auto before = std::lower_bound(m_differences.begin(), m_differences.end(), current);
        chosen = before == m_differences.begin() ? m_differences.size() - 1
                                                 : static_cast<std::size_t>(before - m_differences.begin()) - 1;
    }
    const auto index = static_cast<std::size_t>(m_differences[chosen]);
    // Opening the ancestors makes the row visible before it is made current.
    for (QTreeWidgetItem* parent = m_leftShown[index]->parent(); parent; parent = parent->parent())
        parent->setExpanded(true); // the right side follows
    // The right tree's current item follows through the link made in linkTrees.
    m_left->setCurrentItem(m_leftShown[index]);
    m_left->scrollToItem(m_leftShown[index]);
    // Each side is scrolled on its own so that the row is visible in both.
    m_right->scrollToItem(m_rightShown[index]);
    // The result is the 1-based position of the difference reached.
    return static_cast<int>(chosen) + 1;
}

const AlignedRow* CCompareView::rowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, kRowIndexRole).toInt();
    // An index outside the rows shown yields null.
    return index >= 0 && static_cast<std::size_t>(index) < m_shownRows.size() ? m_shownRows[static_cast<std::size_t>(index)]
                                                                               : nullptr;
}

QTreeWidgetItem* CCompareView::leftItemOf(const AlignedRow* row) const
{
    const auto found = m_indexOfRow.find(row);
    // Rows that are not shown, such as the root, have no item.
    return found == m_indexOfRow.end() ? nullptr : m_leftShown[static_cast<std::size_t>(found->second)];
}

QTreeWidgetItem* CCompareView::rightItemOf(const AlignedRow* row) const
{
    const auto found = m_indexOfRow.find(row);
    return found == m_indexOfRow.end() ? nullptr : m_rightShown[static_cast<std::size_t>(found->second)];
}
