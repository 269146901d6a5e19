// Two classes compared side by side: the tree of each (the items the
// comparison pairs, ClassComparison.hpp), one row for each pair of
// counterparts, with a blank row opposite an item the other side lacks.
//
// The two trees move together: scrolling one scrolls the other, expanding
// or collapsing a row does the same to its counterpart, and the current row
// is the same on both sides. Rows that differ are coloured (changed, only
// left, only right; a legend below says which colour is which), rows above
// a difference are bold and open, and subtrees without a difference are
// closed.
#ifndef QUILLON_VIEWS_CCOMPAREVIEW_HPP
#define QUILLON_VIEWS_CCOMPAREVIEW_HPP

#include "AlignedComparison.hpp"
#include "ComparedItem.hpp"

#include <QColor>
#include <QWidget>

#include <unordered_map>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class CCompareView : public QWidget {
    Q_OBJECT
public:
    // The background of a changed row, and of a row only one side has (the
    // blank row opposite it is hatched in the same colour).
    static const QColor kChangedColor;
    static const QColor kOnlyLeftColor;
    static const QColor kOnlyRightColor;

    explicit CCompareView(QWidget* parent = nullptr);
    ~CCompareView() override;

    // Shows `left` against `right`, each tree headed by its title.
    void setComparison(ComparedItem left, ComparedItem right, const QString& leftTitle, const QString& rightTitle);

    QTreeWidget* leftTree() const { return m_left; }
    QTreeWidget* rightTree() const { return m_right; }
    const AlignedRow& rows() const { return m_rows; }
    DifferenceCounts differenceCounts() const { return m_counts; }

    // Selects the next (or previous) difference after (before) the current
    // row on both sides, opening the rows above it, round the end. Returns
    // its number from 1 in the order shown, or 0 when there is none.
    int nextDifference();
    int previousDifference();

    // The row shown by an item of either tree, or null.
    const AlignedRow* rowOf(const QTreeWidgetItem* item) const;
    // The item showing `row` on the left side and on the right side.
    QTreeWidgetItem* leftItemOf(const AlignedRow* row) const;
    QTreeWidgetItem* rightItemOf(const AlignedRow* row) const;

private:
    // Fills the items showing `row` on each side, and those of the rows below.
    void addRows(const AlignedRow& row, QTreeWidgetItem* leftItem, QTreeWidgetItem* rightItem);
    void openRowsToDifferences();
    int goToDifference(bool forward);
    int currentIndex() const;
    void linkTrees(QTreeWidget* from, QTreeWidget* to);
    QTreeWidgetItem* counterpart(const QTreeWidgetItem* item) const;

    QTreeWidget* m_left;
    QTreeWidget* m_right;
    ComparedItem m_leftItems, m_rightItems; // what the rows point into
    AlignedRow m_rows;
    DifferenceCounts m_counts;
    // Every row in the order shown, and the items showing it on each side.
    std::vector<const AlignedRow*> m_shownRows;
    std::vector<QTreeWidgetItem*> m_leftShown, m_rightShown;
    std::unordered_map<const AlignedRow*, int> m_indexOfRow;
    std::vector<int> m_differences; // indexes of m_shownRows that are differences
    bool m_syncing = false;
};

#endif
