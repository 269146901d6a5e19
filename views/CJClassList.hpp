// The class list: the left-hand pane, one class name (dotted form) a line,
// in ascending byte order of the names. Selecting a line loads that class
// and hands its syntax tree to the class structure tree. Ctrl+click and
// Shift+click select more lines (for a comparison) without loading them.
//
// The lines can be narrowed by a filter (ClassNameFilter.hpp); with the
// empty filter every line shows. The list is a view over a model of its own
// rather than a list of item objects, so that it fills and filters tens of
// thousands of lines at once.
//
// With several files open, or archives nested in the one open, the lines
// come in groups (setGroups), each below a header line that names its file
// or nested archive and counts its classes. A header is not a class:
// choosing it loads nothing. A click on it, or Left and Right on it, folds
// and unfolds its lines; the filter searches every group and hides the
// headers whose lines it hides all.
#ifndef QUILLON_VIEWS_CJCLASSLIST_HPP
#define QUILLON_VIEWS_CJCLASSLIST_HPP

#include "ClassListGroup.hpp"

#include <antlr/AST.hpp>

#include <QListView>

#include <cstddef>
#include <functional>
#include <optional>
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
    // Receives the chosen line's place among the open files and its class
    // name, in place of loading the class by name, for lines that have a
    // place (setGroups).
    using ShowListedClassFunction = std::function<void(const ListedClassRef& ref, const std::string& className)>;
    void setShowListedClass(ShowListedClassFunction showListedClass);

    void DeleteAllItems();
    // Adds a line for `className`. `index` only says in which order lines
    // were added: the list keeps them sorted whatever the index.
    void InsertItem(int index, const std::string& className);
    // Adds many lines at once, sorted once, without headers.
    void InsertItems(const std::vector<std::string>& classNames);
    // Replaces every line with `groups`, in their order; no header is folded.
    // The class chosen stays chosen when the new lines list it at the same
    // place among the open files (files added after those open).
    void setGroups(std::vector<ClassListGroup> groups);
    // Selects the first class line shown, which loads and shows its class;
    // does nothing on a list that shows none.
    void SelectFirstItem();
    // The row of the first class line shown, or -1.
    int firstClassRow() const;

    // The lines shown (all of them unless a filter or a folded header hides
    // some), headers included.
    int count() const;
    // Every class line, shown or not.
    std::size_t totalCount() const;
    // The name of class line `position` among all class lines (shown or
    // not), in the list's order; "" past the end.
    std::string nameAtPosition(std::size_t position) const;
    // Where class line `position` is listed among the open files, when its
    // lines came with places (setGroups).
    std::optional<ListedClassRef> refAtPosition(std::size_t position) const;

    // Header lines: whether shown line `row` is one, and whether its lines
    // are folded away.
    bool isHeader(int row) const;
    bool isFolded(int row) const;
    void setFolded(int row, bool folded);
    // Marks the line of `className` as a class with problems (an icon and
    // a tool tip), until the lines are replaced.
    void markClass(const std::string& className);
    // The same for class line `position` alone.
    void markPosition(std::size_t position);
    bool isMarked(int row) const;
    // The class name of shown line `row` exactly as it was inserted ("" for
    // a header), and the text the line shows for it.
    std::string itemName(int row) const;
    QString itemText(int row) const;
    // Selects shown line `row`, which loads and shows its class.
    void setCurrentRow(int row);
    // Selects the first line of `className` (as the lines name their
    // classes) among all lines, unfolding the headers above it, and shows
    // its class; false when no line, or none the filter shows, has it.
    bool selectClassNamed(const std::string& className);
    // The class last chosen, even while the filter hides its line; "" when
    // none was.
    std::string selectedName() const;

    // The names of the selected lines, in the list's order.
    std::vector<std::string> selectedNames() const;
    // Their positions among all class lines, in the list's order.
    std::vector<std::size_t> selectedPositions() const;
    // The position of the class last chosen, or -1.
    std::ptrdiff_t chosenPosition() const { return m_chosen; }

    // Shows only the lines that match `pattern`. The chosen class stays
    // selected while its line shows, and is selected again when it comes
    // back; the class structure tree keeps showing it throughout.
    void setFilter(const std::string& pattern);
    const std::string& filter() const { return m_filter; }

    // Marks the lines of `classNames` as changed (bold, with a '*' after
    // the name); every other line shows plain.
    void setMarkedNames(std::set<std::string> classNames);

signals:
    // After every change of the lines shown: how many classes the filter
    // matches (folded or not) of how many.
    void shownLinesChanged(int shown, int total);
    // After every change of the lines selected.
    void selectedCountChanged(int selected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnItemchanged();
    void showChosenClass(int row);
    // Folds or unfolds header `row`, keeping the chosen class selected and
    // the cursor on the header.
    void fold(int row, bool folded);
    void refilter();
    void fitWidthToLongestLine();

    ClassListModel* m_model;
    ShowClassTreeFunction m_showClassTree;
    ShowListedClassFunction m_showListedClass;
    std::string m_filter;
    std::ptrdiff_t m_chosen = -1; // position of the chosen class among all lines
    bool m_quiet = false;         // selection changes made by the list itself
};

#endif
