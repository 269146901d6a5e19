// The class structure tree: the right-hand pane, a Qt tree filled by the
// projection of ClassTreeProjection.hpp.
#ifndef QUILLON_VIEWS_COPCODETREE_HPP
#define QUILLON_VIEWS_COPCODETREE_HPP

#include "ClassTreeTarget.hpp"

#include <antlr/AST.hpp>

#include <QList>
#include <QTreeWidget>

#include <string>

class COpcodeTree : public QTreeWidget, public ClassTreeTarget {
    Q_OBJECT
public:
    // Item data of column 0 under this role: the item's byte range as a
    // QPoint(start, end).
    static constexpr int kByteRangeRole = Qt::UserRole;

    explicit COpcodeTree(QWidget* parent = nullptr);
    ~COpcodeTree() override;

    // Replaces the content by the projection of `root` and its siblings
    // under the top item naming `className`; a null root empties the pane.
    void ShowClass(antlr::RefAST root, const std::string& className);
    void InsertNode(int index, ItemHandle parentItem, antlr::RefAST node);

    // ClassTreeTarget. Top-level items are built apart from the widget and
    // enter it together, when one of them is expanded or when ShowClass
    // ends: one model update for the whole class instead of one per item.
    void deleteAllItems() override;
    ItemHandle insertItem(ItemHandle parent, const ClassTreeItem& content) override;
    void expandItem(ItemHandle item) override;
    ItemHandle rootHandle() const override { return 0; }

    // The number of items in the widget, at every depth.
    int itemCountInAllLevels() const;

private:
    void insertPendingTopLevelItems();

    QList<QTreeWidgetItem*> m_pendingTopLevel;
};

#endif
