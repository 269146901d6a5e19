// The class list: the left-hand pane, one class name (dotted form) a line,
// in ascending byte order of the names. Selecting a line loads that class
// and hands its syntax tree to the class structure tree. Ctrl+click and
// Shift+click select more lines (for a comparison) without loading them.
//
// The lines can be narrowed by a filter (ClassNameFilter.hpp); with the
// empty filter every line shows. The list is a view over a model of its own
// rather than a list of item objects, so that it fills and filters tens of
// thousands of lines at once.
#ifndef QUILLON_VIEWS_CJCLASSLIST_HPP
#define QUILLON_VIEWS_CJCLASSLIST_HPP

#include <antlr/AST.hpp>

#include <QListView>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class ClassListModel;

class CJClassList : public QListView {
    Q_OBJECT
public:
    // Receives the chosen class's tree (null when it could not be loaded)
    // and the name the list shows for it.
    using ShowClassTreeFunction = std::function<void(antlr::RefAST root, const std::string& className)>;

    explicit CJClassList(QWidget* parent = nullptr);
    ~CJClassList() override;

    void setShowClassTree(ShowClassTreeFunction showClassTree);

    void DeleteAllItems();
    // Adds a line for `className`. `index` only says in which order lines
    // were added: the list keeps them sorted whatever the index.
    void InsertItem(int index, const std::string& className);
    // Adds many lines at once, sorted once.
    void InsertItems(const std::vector<std::string>& classNames);
    // Selects the first line shown, which loads and shows its class; does
    // nothing on an empty list.
    void SelectFirstItem();

    // The lines shown (all of them unless a filter hides some).
    int count() const;
    // Every line, shown or not.
    std::size_t totalCount() const;
    // The name of line `position` among all lines (shown or not), in the
    // list's order; "" past the end.
    std::string nameAtPosition(std::size_t position) const;
    // Marks the line of `className` as a class with problems (an icon and
    // a tool tip), until the lines are replaced.
    void markClass(const std::string& className);
    bool isMarked(int row) const;
    // The class name of shown line `row` exactly as it was inserted, and the
    // text the line shows for it.
    std::string itemName(int row) const;
    QString itemText(int row) const;
    // Selects shown line `row`, which loads and shows its class.
    void setCurrentRow(int row);
    // The class last chosen, even while the filter hides its line; "" when
    // none was.
    std::string selectedName() const;

    // The names of the selected lines, in the list's order.
    std::vector<std::string> selectedNames() const;

    // Shows only the lines that match `pattern`. The chosen class stays
    // selected while its line shows, and is selected again when it comes
    // back; the class structure tree keeps showing it throughout.
    void setFilter(const std::string& pattern);
    const std::string& filter() const { return m_filter; }

    // Marks the lines of `classNames` as changed (bold, with a '*' after
    // the name); every other line shows plain.
    void setMarkedNames(std::set<std::string> classNames);

signals:
    // After every change of the lines shown.
    void shownLinesChanged(int shown, int total);
    // After every change of the lines selected.
    void selectedCountChanged(int selected);

private:
    void OnItemchanged();
    void refilter();
    void fitWidthToLongestLine();

    ClassListModel* m_model;
    ShowClassTreeFunction m_showClassTree;
    std::string m_filter;
    std::ptrdiff_t m_chosen = -1; // position of the chosen class among all lines
    bool m_quiet = false;         // selection changes made by the list itself
};

#endif
