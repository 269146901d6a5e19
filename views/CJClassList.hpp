// The class list: the left-hand pane, one class name (dotted form) a line,
// in ascending byte order of the names. Selecting a line loads that class
// and hands its syntax tree to the class structure tree.
#ifndef QUILLON_VIEWS_CJCLASSLIST_HPP
#define QUILLON_VIEWS_CJCLASSLIST_HPP

#include <antlr/AST.hpp>

#include <QListWidget>

#include <functional>
#include <string>

class CJClassList : public QListWidget {
    Q_OBJECT
public:
    // Receives the chosen class's tree (null when it could not be loaded)
    // and the name the list shows for it.
    using ShowClassTreeFunction = std::function<void(antlr::RefAST root, const std::string& className)>;

    explicit CJClassList(QWidget* parent = nullptr);

    void setShowClassTree(ShowClassTreeFunction showClassTree);

    void DeleteAllItems();
    // Adds a line for `className`. `index` only says in which order lines
    // were added: the list keeps them sorted whatever the index.
    void InsertItem(int index, const std::string& className);
    // Selects the first line, which loads and shows its class; does nothing
    // on an empty list.
    void SelectFirstItem();

    // The class name of line `row` exactly as it was inserted.
    std::string itemName(int row) const;

private:
    void OnItemchanged();

    ShowClassTreeFunction m_showClassTree;
};

#endif
