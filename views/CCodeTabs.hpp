// The tabs beside the hex pane: "Code", the disassembly of the method that
// holds the selected item of the class tree, and "Details", the decoded
// structure of the attribute that holds it.
//
// A selection costs the walk from the top of the tree to the item (stopping
// outside methods and attributes), the disassembly of one method when the
// method changes, and the decoding of one attribute. The constant pool is
// read once per class shown.
#ifndef QUILLON_VIEWS_CCODETABS_HPP
#define QUILLON_VIEWS_CCODETABS_HPP

#include "ConstantPoolView.hpp"

#include <QTabWidget>

#include <memory>

class CCodePane;
class CDetailsPane;
class COpcodeTree;
class QTreeWidgetItem;

class CCodeTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit CCodeTabs(QWidget* parent = nullptr);
    ~CCodeTabs() override;

    CCodePane* codePane() const { return m_codePane; }
    CDetailsPane* detailsPane() const { return m_detailsPane; }

    // Shows what `item` of `tree` lies in (null: no item is selected).
    void showItem(const COpcodeTree& tree, QTreeWidgetItem* item);

    static const char* const kNoItemText;
    static const char* const kNotInMethodText;

private:
    void showNothing();

    CCodePane* m_codePane = nullptr;
    CDetailsPane* m_detailsPane = nullptr;
    RefAST m_classRoot; // the class m_pool was read from
    std::unique_ptr<ConstantPoolView> m_pool;
};

#endif
