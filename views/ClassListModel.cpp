/*
 * Holds every class name in one flat sequence of positions, each group owning a range from first
 * to end, and derives from it the rows of a flat list. setGroups and setFilter replace the data
 * and recompute the matching positions. rebuildRows then lays out header rows, coded with
 * kHeaderBit, and the class rows that are shown, keeping m_shown and m_shownRows in step so that
 * finding a position's row is a binary search. Folding goes through setFolded and unfoldAbove,
 * which rebuild rows inside a model reset. Stars and marks are read per row in data, so they
 * survive rebuilds.
 */
#include "ClassListModel.hpp"

#include "WidgetText.hpp"

#include <QFont>

#include <algorithm>

namespace {

QString classCount(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 class") : QStringLiteral("%1 classes").arg(count);
}

} // namespace

int ClassListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ClassListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    if (isHeader(row)) {
        const Group& group = m_groups[groupOfRow(row)];
        switch (role) {
        case Qt::DisplayRole: return headerText(group);
        case Qt::ToolTipRole: return group.toolTip.empty() ? QVariant() : QVariant(QString::fromStdString(group.toolTip));
        // Class lines give no value for this role, so a nonzero value also tells that the row is a
        // header.
        case kFoldRole: return group.folded ? 2 : 1;
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        case Qt::SizeHintRole: return m_lineSize.isValid() ? QVariant(m_lineSize) : QVariant();
        case kIndentRole: return group.level;
        default: return QVariant();
        }
    }
    const std::size_t position = positionAt(row);
    if (role == kIndentRole)
        return lineIndent(m_groups[groupOf(position)]);
    // Unsaved edits are keyed by full class name, prefix included, so the same shown name in two
    // nested archives is starred only where it was edited.
    const bool changed = !m_changed.empty() && m_changed.count(name(position)) > 0;
    if (role == Qt::DisplayRole)
        return toWidgetText(m_all.name(position)) + (changed ? QStringLiteral(" *") : QString());
    if (role == Qt::FontRole && changed) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::SizeHintRole && m_lineSize.isValid())
        return m_lineSize;
    if (role == Qt::DecorationRole && isMarked(position))
        return m_markIcon;
    if (role == Qt::ToolTipRole && isMarked(position))
        return QStringLiteral("This class breaks rules of the class-file format (see View > Problems)");
    return QVariant();
}

QString ClassListModel::headerText(const Group& group) const
{
    // The count reads "M of N" only while the filter hides something, and both numbers include
    // nested groups: a file header over 120 classes, 5 of them matching, reads "lib.jar (5 of 120
    // classes)".
    const QString count = m_filter.empty() || m_matching.size() == m_all.size()
                              ? classCount(group.total)
                              : QStringLiteral("%1 of %2").arg(group.matching).arg(classCount(group.total));
    return toWidgetText(group.header) + QStringLiteral(" (") + count + QLatin1Char(')');
}

int ClassListModel::lineIndent(const Group& group) const
{
    // A headed group's lines sit one step below its header; a headless group's lines sit below its
    // parent's header, or at zero. With one file, a nested header is at level 0 with its lines at
    // 1, and the file's own lines are at 0.
    if (!group.header.empty())
        return group.level + 1;
    return group.parent < 0 ? 0 : m_groups[static_cast<std::size_t>(group.parent)].level + 1;
}

void ClassListModel::setGroups(std::vector<ClassListGroup> groups, const std::string& filter)
{
    beginResetModel();
    m_groups.clear();
    m_groups.reserve(groups.size());
    std::vector<std::string> names;
    std::size_t count = 0;
    // Refs are kept for every position or for none, so that m_refs can be indexed by position.
    bool withRefs = false;
    for (const ClassListGroup& group : groups) {
        count += group.names.size();
        withRefs = withRefs || !group.refs.empty();
    }
    names.reserve(count);
    m_refs.clear();
    if (withRefs)
        m_refs.reserve(count);
    for (ClassListGroup& source : groups) {
        Group group;
        group.header = std::move(source.header);
        group.toolTip = std::move(source.toolTip);
        // A parent comes first; anything else is read as no parent.
        group.parent = source.parent >= 0 && static_cast<std::size_t>(source.parent) < m_groups.size() ? source.parent : -1;
        if (group.parent >= 0) {
            const Group& parent = m_groups[static_cast<std::size_t>(group.parent)];
            // A header sits one step below its parent's header; a headless parent gives no step to
            // indent from.
            group.level = parent.header.empty() ? parent.level : parent.level + 1;
        }
        group.prefix = std::move(source.prefix);
        group.first = names.size();
        // Groups without refs are padded with default refs so that m_refs stays aligned with
        // positions.
        if (withRefs)
            source.refs.resize(source.names.size());
        for (std::size_t i = 0; i < source.names.size(); ++i) {
            names.push_back(std::move(source.names[i]));
            if (withRefs)
                m_refs.push_back(source.refs[i]);
        }
        group.end = names.size();
        group.total = group.end - group.first;
        m_groups.push_back(std::move(group));
    }
    // A group's count takes in the groups inside it; parents come first.
    for (std::size_t g = m_groups.size(); g-- > 0;)
        if (m_groups[g].parent >= 0)
            m_groups[static_cast<std::size_t>(m_groups[g].parent)].total += m_groups[g].total;
    m_all = ClassNameFilter(std::move(names));
    m_filter = filter;
    m_matching = m_all.matching(m_filter);
    // Marks are by position, so new groups drop them. Until setLineSize is called again, data
    // gives no size hint.
    m_problemMarks.clear();
    m_lineSize = QSize();
    rebuildRows();
    endResetModel();
}

void ClassListModel::setFilter(const std::string& filter)
{
    beginResetModel();
    m_filter = filter;
    m_matching = m_all.matching(m_filter);
    m_lineSize = QSize();
    rebuildRows();
    endResetModel();
}

void ClassListModel::rebuildRows()
{
    for (Group& group : m_groups)
        group.matching = 0;
    std::size_t g = 0;
    for (std::size_t position : m_matching) {
        // m_matching is ascending, so the group index only moves forward. The loop also steps over
        // empty groups, whose end equals their first.
        while (position >= m_groups[g].end)
            ++g;
        ++m_groups[g].matching;
    }
    // This is the same backward pass as for totals: nested matches count toward their parents'
    // headers.
    for (std::size_t i = m_groups.size(); i-- > 0;)
        if (m_groups[i].parent >= 0)
            m_groups[static_cast<std::size_t>(m_groups[i].parent)].matching += m_groups[i].matching;

    m_rows.clear();
    m_shown.clear();
    m_shownRows.clear();
    m_rows.reserve(m_matching.size() + m_groups.size());
    m_shown.reserve(m_matching.size());
    m_shownRows.reserve(m_matching.size());
    // While everything matches, headers of groups with no classes still show.
    const bool everything = m_matching.size() == m_all.size();
    std::vector<bool> open(m_groups.size()); // whether the group's lines show
    auto match = m_matching.begin();
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const Group& group = m_groups[i];
        const bool reached = group.parent < 0 || open[static_cast<std::size_t>(group.parent)];
        // A headless group cannot be folded away; its lines show whenever its parent's lines do.
        open[i] = reached && !(group.folded && !group.header.empty());
        // A header whose lines the filter hides all goes with them.
        if (reached && !group.header.empty() && (everything || group.matching > 0))
            m_rows.push_back(kHeaderBit | i);
        // The iterator passes every match of the group even while the group is hidden, so the next
        // group starts at its own matches.
        for (; match != m_matching.end() && *match < group.end; ++match) {
            if (!open[i])
                continue;
            m_shown.push_back(*match);
            m_shownRows.push_back(static_cast<int>(m_rows.size()));
            m_rows.push_back(*match);
        }
    }
}

std::size_t ClassListModel::groupOf(std::size_t position) const
{
    // Group ends never decrease, so this finds the first group ending after `position`, skipping
    // empty groups. With ends 3, 3 and 7, position 3 falls in the third group. `position` must be
    // below total().
    const auto found = std::upper_bound(m_groups.begin(), m_groups.end(), position,
                                        [](std::size_t p, const Group& group) { return p < group.end; });
    return static_cast<std::size_t>(found - m_groups.begin());
}

std::size_t ClassListModel::groupOfRow(int row) const
{
    const std::size_t code = rowCode(row);
    // Header codes carry the group index below kHeaderBit; class codes are positions.
    return code & kHeaderBit ? code & ~kHeaderBit : groupOf(code);
}

std::string ClassListModel::name(std::size_t position) const
{
    const Group& group = m_groups[groupOf(position)];
    return group.prefix.empty() ? m_all.name(position) : group.prefix + m_all.name(position);
}

std::size_t ClassListModel::textSizeAtRow(int row) const
{
    if (isHeader(row))
        return m_groups[groupOfRow(row)].header.size() + 24; // and its count
    return m_all.name(positionAt(row)).size();
}

std::vector<std::string> ClassListModel::allNames() const
{
    std::vector<std::string> names;
    names.reserve(m_all.size());
    for (std::size_t i = 0; i < m_all.size(); ++i)
        names.push_back(name(i));
    return names;
}

std::optional<ListedClassRef> ClassListModel::refAt(std::size_t position) const
{
    // Past the end, and always when no group had refs, there is no ref.
    if (position >= m_refs.size())
        return std::nullopt;
    return m_refs[position];
}

std::ptrdiff_t ClassListModel::positionOf(const ListedClassRef& ref) const
{
    const auto found = std::find_if(m_refs.begin(), m_refs.end(), [&](const ListedClassRef& line) {
        return line.file == ref.file && line.index == ref.index;
    });
    return found == m_refs.end() ? -1 : found - m_refs.begin();
}

int ClassListModel::rowOf(std::ptrdiff_t position) const
{
    if (position < 0)
        return -1;
    // m_shown is ascending, so a binary search finds the position and m_shownRows gives its row.
    // Folded and filtered positions are absent, which gives -1.
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), static_cast<std::size_t>(position));
    return found != m_shown.end() && *found == static_cast<std::size_t>(position)
        ? m_shownRows[static_cast<std::size_t>(found - m_shown.begin())]
        : -1;
}

int ClassListModel::headerRowOfGroup(std::size_t group) const
{
    // A header hidden by a folded parent or by the filter has no row, which gives -1.
    const auto found = std::find(m_rows.begin(), m_rows.end(), kHeaderBit | group);
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int ClassListModel::headerRowOf(std::size_t position) const
{
    std::size_t group = groupOf(position);
    // This climbs through headless groups to the nearest headed ancestor; a one-file list's own
    // classes have none and give -1.
    while (m_groups[group].header.empty()) {
        if (m_groups[group].parent < 0)
            return -1;
        group = static_cast<std::size_t>(m_groups[group].parent);
    }
    return headerRowOfGroup(group);
}

bool ClassListModel::isFolded(int row) const
{
    return row >= 0 && row < rowCount() && isHeader(row) && m_groups[groupOfRow(row)].folded;
}

void ClassListModel::setFolded(int row, bool folded)
{
    // Class rows, rows out of range and calls that change nothing return without a model reset.
    if (row < 0 || row >= rowCount() || !isHeader(row) || m_groups[groupOfRow(row)].folded == folded)
        return;
    beginResetModel();
    m_groups[groupOfRow(row)].folded = folded;
    rebuildRows();
    endResetModel();
}

void ClassListModel::unfoldAbove(std::size_t position)
{
    if (position >= m_all.size())
        return;
    bool changed = false;
    // Every group from the position's own up through its parents is unfolded; the reset happens
    // only if one of them was folded.
    for (int group = static_cast<int>(groupOf(position)); group >= 0; group = m_groups[static_cast<std::size_t>(group)].parent) {
        changed = changed || m_groups[static_cast<std::size_t>(group)].folded;
        m_groups[static_cast<std::size_t>(group)].folded = false;
    }
    if (!changed)
        return;
    beginResetModel();
    rebuildRows();
    endResetModel();
}

void ClassListModel::setMarked(std::set<std::string> names)
{
    // An equal set returns early, so the view is not repainted.
    if (names == m_changed)
        return;
    m_changed = std::move(names);
    // Every row is repainted, because stars and bold text depend on the whole set.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

void ClassListModel::mark(const std::string& name, const QIcon& icon)
{
    // Each group's names are in byte order: a binary search in each group
    // whose prefix the name carries. A name two files list is marked in both.
    for (const Group& group : m_groups) {
        // A group with an empty prefix takes every name, so a nested name is also searched among a
        // file's own lines.
        if (name.compare(0, group.prefix.size(), group.prefix) != 0)
            continue;
        const std::string shown = name.substr(group.prefix.size());
        std::size_t low = group.first, high = group.end;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (m_all.name(middle) < shown)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < group.end && m_all.name(low) == shown)
            markPosition(low, icon);
    }
}

void ClassListModel::markPosition(std::size_t position, const QIcon& icon)
{
    if (position >= m_all.size())
        return;
    // One icon serves every mark; the latest call sets it for all of them.
    m_markIcon = icon;
    // The mark vector grows to full size on the first mark; before that, isMarked is false for
    // every position.
    m_problemMarks.resize(m_all.size(), false);
    m_problemMarks[position] = true;
    // Only a shown row is repainted; a hidden one picks the mark up from data once rows are
    // rebuilt.
    const int row = rowOf(static_cast<std::ptrdiff_t>(position));
    if (row >= 0)
        emit dataChanged(index(row), index(row), {Qt::DecorationRole, Qt::ToolTipRole});
}
