// The lines of the class list: every class in groups (ClassListGroup.hpp),
// each group in byte order of its names, and the rows shown of them, which
// a filter and folded headers narrow.
//
// A class's position counts the classes of all groups in group order;
// headers have rows but no position. Rows are rebuilt whole when the filter
// or a header's folding changes: a pass over the positions, so that tens of
// thousands of lines fill and filter at once.
#ifndef QUILLON_VIEWS_CLASSLISTMODEL_HPP
#define QUILLON_VIEWS_CLASSLISTMODEL_HPP

#include "ClassListGroup.hpp"
#include "ClassNameFilter.hpp"

#include <QAbstractListModel>
#include <QIcon>
#include <QSize>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ClassListModel : public QAbstractListModel {
public:
    // How far a line is indented, in steps: a group's lines below its
    // header, a nested archive's header below its file's.
    static constexpr int kIndentRole = Qt::UserRole + 1;
    // For a header: 1 while its lines show, 2 while they are folded away.
    static constexpr int kFoldRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces every line; folds nothing.
    void setGroups(std::vector<ClassListGroup> groups, const std::string& filter);
    void setFilter(const std::string& filter);

    std::size_t total() const { return m_all.size(); }
    // The class name of `position` (its group's prefix and the name shown).
    std::string name(std::size_t position) const;
    std::string nameAtRow(int row) const { return isHeader(row) ? std::string() : name(positionAt(row)); }
    // What the row shows, measured in bytes (for sizing the lines).
    std::size_t textSizeAtRow(int row) const;
    std::vector<std::string> allNames() const;
    std::optional<ListedClassRef> refAt(std::size_t position) const;
    // The position of the line of `ref`, or -1.
    std::ptrdiff_t positionOf(const ListedClassRef& ref) const;

    bool isHeader(int row) const { return row >= 0 && row < rowCount() && (rowCode(row) & kHeaderBit); }
    // The position of class row `row`.
    std::size_t positionAt(int row) const { return static_cast<std::size_t>(rowCode(row)); }
    // The row showing `position`, or -1 when it is hidden.
    int rowOf(std::ptrdiff_t position) const;
    // The row of the header above `position`'s line, or -1.
    int headerRowOf(std::size_t position) const;
    // The rows of class lines, in order.
    const std::vector<std::size_t>& shownPositions() const { return m_shown; }
    // The classes the filter matches, folded or not.
    std::size_t matchingCount() const { return m_matching.size(); }

    // Folding of header row `row`'s lines (nothing for a class row).
    bool isFolded(int row) const;
    void setFolded(int row, bool folded);
    // The row of the header of `group` after a rebuild, or -1.
    int headerRowOfGroup(std::size_t group) const;
    std::size_t groupOfRow(int row) const;
    // Unfolds the headers above `position` (a class to be shown).
    void unfoldAbove(std::size_t position);

    void setMarked(std::set<std::string> names);
    // Every line gets this size: the view then measures no line itself.
    void setLineSize(QSize size) { m_lineSize = size; }
    // Marks the lines of `name` (a class found to break rules of the format).
    void mark(const std::string& name, const QIcon& icon);
    void markPosition(std::size_t position, const QIcon& icon);
    bool isMarked(std::size_t position) const { return position < m_problemMarks.size() && m_problemMarks[position]; }

private:
    static constexpr std::size_t kHeaderBit = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);

    struct Group {
        std::string header;
        std::string toolTip;
        int parent = -1;
        int level = 0; // the header's indent
        std::string prefix;
        std::size_t first = 0, end = 0; // positions
        std::size_t total = 0;          // classes, those of groups inside included
        std::size_t matching = 0;       // of those, what the filter matches
        bool folded = false;
    };

    std::size_t rowCode(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    std::size_t groupOf(std::size_t position) const;
    int lineIndent(const Group& group) const;
    QString headerText(const Group& group) const;
    void rebuildRows();

    std::vector<Group> m_groups;
    ClassNameFilter m_all; // the names shown, in position order
    std::vector<ListedClassRef> m_refs; // by position; empty when the lines have none
    std::string m_filter;
    std::vector<std::size_t> m_matching; // positions the filter matches
    std::vector<std::size_t> m_rows;     // a position, or kHeaderBit | group
    std::vector<std::size_t> m_shown;    // the positions with a row, ascending
    std::vector<int> m_shownRows;        // their rows
    std::vector<bool> m_problemMarks;    // by position; empty while none is marked
    QIcon m_markIcon;
    QSize m_lineSize;
    std::set<std::string> m_changed; // the classes with unsaved edits
};

#endif
