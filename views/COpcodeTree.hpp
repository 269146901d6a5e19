// The class structure tree: the right-hand pane, a Qt tree filled by the
// projection of ClassTreeProjection.hpp. Beside the item labels it can show
// a second column with each item's meaning; a meaning that does not fit
// shows whole in a tool tip.
#ifndef QUILLON_VIEWS_COPCODETREE_HPP
#define QUILLON_VIEWS_COPCODETREE_HPP

#include "ClassChecks.hpp"
#include "ClassTreeTarget.hpp"

#include <antlr/AST.hpp>

#include <QList>
#include <QTreeWidget>

#include <string>
#include <vector>

class COpcodeTree : public QTreeWidget, public ClassTreeTarget {
    Q_OBJECT
public:
    // Item data of column 0 under this role: the item's byte range as a
    // QPoint(start, end).
    static constexpr int kByteRangeRole = Qt::UserRole;
    static constexpr int kMeaningColumn = 1;

    explicit COpcodeTree(QWidget* parent = nullptr);
    ~COpcodeTree() override;

    // Replaces the content by the projection of `root` and its siblings
    // under the top item naming `className`; a null root empties the pane.
    void ShowClass(antlr::RefAST root, const std::string& className);
    void InsertNode(int index, ItemHandle parentItem, antlr::RefAST node);

    // A class that failed to parse: a first item with the parser's message
    // `error` and the byte where the parse stopped, then, under the top item
    // naming `className`, the projection of `readItems`, the items read
    // whole before the fault (none when null).
    // Marks the items of the class shown that `problems` point at: each
    // such item (the deepest whose bytes hold the problem's) and its
    // ancestors get an icon, the item the message in its meaning and tool
    // tip. Returns the items marked, in the order of `problems`.
    QList<QTreeWidgetItem*> markProblems(const std::vector<Problem>& problems);
    // The deepest item whose bytes hold all of `range`, or null.
    QTreeWidgetItem* itemHolding(ByteRange range) const;

    void ShowReadBeforeFault(const std::string& error, std::uint32_t stopOffset, antlr::RefAST readItems,
                             const std::string& className);

    // ClassTreeTarget. Top-level items are built apart from the widget and
    // enter it together, when one of them is expanded or when ShowClass
    // ends: one model update for the whole class instead of one per item.
    void deleteAllItems() override;
    ItemHandle insertItem(ItemHandle parent, const ClassTreeItem& content) override;
    void expandItem(ItemHandle item) override;
    ItemHandle rootHandle() const override { return 0; }

    // The class shown (its first top-level node), or null.
    antlr::RefAST shownRoot() const { return m_root; }

    // The number of items in the widget, at every depth.
    int itemCountInAllLevels() const;

    // Shows or hides the column of meanings. Off at first: one column, as
    // the tree has always been. Meanings are computed only while the column
    // is shown; turning it on fills the class already shown, keeping what
    // is expanded.
    void setMeaningsShown(bool shown);
    bool meaningsShown() const { return m_meaningsShown; }

    // The tool tip for the point `pos` of the viewport: the meaning there
    // when it is wider than its column, otherwise "".
    QString toolTipAt(const QPoint& pos) const;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void insertPendingTopLevelItems();
    void fillMeanings();

    QList<QTreeWidgetItem*> m_pendingTopLevel;
    bool m_meaningsShown = false;
    bool m_meaningsFilled = false; // the items shown carry their meanings
    antlr::RefAST m_root;          // the class shown, for filling meanings later
    std::string m_className;
};

#endif
