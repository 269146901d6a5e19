#include "CJClassList.hpp"

#include "CJClassRecord.hpp"
#include "ClassNameFilter.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <antlr/ANTLRException.hpp>

#include <QAbstractListModel>
#include <QFont>
#include <QIcon>
#include <QStyle>

#include <algorithm>

// Every line in byte order of the names, and the positions of those shown.
class ClassListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return QVariant();
        const bool changed = m_changed.count(nameAt(index.row())) > 0;
        if (role == Qt::DisplayRole)
            return toWidgetText(nameAt(index.row())) + (changed ? QStringLiteral(" *") : QString());
        if (role == Qt::FontRole && changed) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::SizeHintRole && m_lineSize.isValid())
            return m_lineSize;
        if (role == Qt::DecorationRole && isMarked(positionAt(index.row())))
            return m_markIcon;
        if (role == Qt::ToolTipRole && isMarked(positionAt(index.row())))
            return QStringLiteral("This class breaks rules of the class-file format (see View > Problems)");
        return QVariant();
    }

    const std::string& nameAt(int row) const { return m_all.name(m_shown[static_cast<std::size_t>(row)]); }
    std::size_t positionAt(int row) const { return m_shown[static_cast<std::size_t>(row)]; }
    std::size_t total() const { return m_all.size(); }
    const std::string& name(std::size_t position) const { return m_all.name(position); }

    // The row showing `position`, or -1 when it is hidden.
    int rowOf(std::ptrdiff_t position) const
    {
        if (position < 0)
            return -1;
        const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), static_cast<std::size_t>(position));
        return found != m_shown.end() && *found == static_cast<std::size_t>(position)
            ? static_cast<int>(found - m_shown.begin())
            : -1;
    }

    void setNames(std::vector<std::string> sortedNames, const std::string& filter)
    {
        beginResetModel();
        m_all = ClassNameFilter(std::move(sortedNames));
        m_shown = m_all.matching(filter);
        m_problemMarks.clear();
        m_lineSize = QSize();
        endResetModel();
    }

    void setFilter(const std::string& filter)
    {
        beginResetModel();
        m_shown = m_all.matching(filter);
        m_lineSize = QSize();
        endResetModel();
    }

    std::vector<std::string> allNames() const
    {
        std::vector<std::string> names;
        names.reserve(m_all.size());
        for (std::size_t i = 0; i < m_all.size(); ++i)
            names.push_back(m_all.name(i));
        return names;
    }

    const std::vector<std::size_t>& shown() const { return m_shown; }

    void setMarked(std::set<std::string> names)
    {
        if (names == m_changed)
            return;
        m_changed = std::move(names);
        if (!m_shown.empty())
            emit dataChanged(index(0), index(rowCount() - 1));
    }
    // Every line gets this size: the view then measures no line itself.
    void setLineSize(QSize size) { m_lineSize = size; }

    // Marks the line of `name` (a class found to break rules of the format).
    void mark(const std::string& name, const QIcon& icon)
    {
        // The names are in byte order: a binary search over the positions.
        std::size_t low = 0, high = m_all.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (m_all.name(middle) < name)
                low = middle + 1;
            else
                high = middle;
        }
        if (low >= m_all.size() || m_all.name(low) != name)
            return;
        m_markIcon = icon;
        m_problemMarks.resize(m_all.size(), false);
        m_problemMarks[low] = true;
        const int row = rowOf(static_cast<std::ptrdiff_t>(low));
        if (row >= 0)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole, Qt::ToolTipRole});
    }
    bool isMarked(std::size_t position) const { return position < m_problemMarks.size() && m_problemMarks[position]; }

private:
    ClassNameFilter m_all;
    std::vector<bool> m_problemMarks; // by position; empty while none is marked
    QIcon m_markIcon;
    std::vector<std::size_t> m_shown;
    QSize m_lineSize;
    std::set<std::string> m_changed; // the classes with unsaved edits
};

CJClassList::CJClassList(QWidget* parent) : QListView(parent), m_model(new ClassListModel(this))
{
    setObjectName(QStringLiteral("CJClassList"));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long class names scroll sideways instead of being cut short.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // All lines are one size (the longest line's), so the view lays out
    // tens of thousands of them without measuring each.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CJClassList::OnItemchanged);
}

CJClassList::~CJClassList() = default;

void CJClassList::setShowClassTree(ShowClassTreeFunction showClassTree)
{
    m_showClassTree = std::move(showClassTree);
}

void CJClassList::DeleteAllItems()
{
    m_chosen = -1;
    m_model->setNames({}, m_filter);
    refilter();
}

void CJClassList::InsertItem(int, const std::string& className)
{
    InsertItems({className});
}

void CJClassList::InsertItems(const std::vector<std::string>& classNames)
{
    const std::string chosen = m_chosen >= 0 ? m_model->name(static_cast<std::size_t>(m_chosen)) : std::string();
    const bool hadChosen = m_chosen >= 0;
    std::vector<std::string> names = m_model->allNames();
    names.insert(names.end(), classNames.begin(), classNames.end());
    // std::string compares bytes as unsigned values: the list's order.
    std::stable_sort(names.begin(), names.end());
    if (hadChosen)
        m_chosen = std::lower_bound(names.begin(), names.end(), chosen) - names.begin();
    m_model->setNames(std::move(names), m_filter);
    refilter();
}

void CJClassList::SelectFirstItem()
{
    if (count() == 0)
        return;
    setCurrentRow(0);
}

int CJClassList::count() const
{
    return m_model->rowCount();
}

void CJClassList::markClass(const std::string& name)
{
    m_model->mark(name, style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

bool CJClassList::isMarked(int row) const
{
    return row >= 0 && row < count() && m_model->isMarked(m_model->positionAt(row));
}

std::string CJClassList::nameAtPosition(std::size_t position) const
{
    return position < m_model->total() ? m_model->name(position) : std::string();
}

std::size_t CJClassList::totalCount() const
{
    return m_model->total();
}

std::string CJClassList::itemName(int row) const
{
    if (row < 0 || row >= count())
        return std::string();
    return m_model->nameAt(row);
}

QString CJClassList::itemText(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

void CJClassList::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

std::vector<std::string> CJClassList::selectedNames() const
{
    QModelIndexList selected = selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::string> names;
    for (const QModelIndex& index : selected)
        names.push_back(itemName(index.row()));
    return names;
}

std::string CJClassList::selectedName() const
{
    return m_chosen >= 0 ? m_model->name(static_cast<std::size_t>(m_chosen)) : std::string();
}

void CJClassList::setFilter(const std::string& pattern)
{
    if (pattern == m_filter)
        return;
    m_filter = pattern;
    m_model->setFilter(m_filter);
    refilter();
}

// After the lines changed: selects the chosen class again if it shows,
// without loading it again, and sizes the lines.
void CJClassList::refilter()
{
    fitWidthToLongestLine();
    const int row = m_model->rowOf(m_chosen);
    m_quiet = true;
    if (row >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        scrollTo(m_model->index(row));
    } else {
        selectionModel()->clearSelection();
    }
    m_quiet = false;
    emit shownLinesChanged(count(), static_cast<int>(totalCount()));
    emit selectedCountChanged(static_cast<int>(selectionModel()->selectedRows().size()));
}

// The lines are as wide as the widest shown; measuring the few longest names
// (in bytes) finds it without measuring them all.
void CJClassList::fitWidthToLongestLine()
{
    constexpr std::size_t kMeasured = 32;
    std::vector<int> rows(static_cast<std::size_t>(count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    const std::size_t measured = std::min(kMeasured, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(measured), rows.end(),
                      [this](int a, int b) { return m_model->nameAt(a).size() > m_model->nameAt(b).size(); });
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QSize size(0, 0);
    for (std::size_t i = 0; i < measured; ++i) {
        option.text = itemText(rows[i]);
        option.features |= QStyleOptionViewItem::HasDisplay;
        size = size.expandedTo(style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this));
    }
    if (measured == 0) {
        option.text = QStringLiteral("X");
        size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    }
    // Set before the view lays the lines out again, which it does later.
    m_model->setLineSize(size);
}

void CJClassList::OnItemchanged()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (!m_quiet)
        emit selectedCountChanged(static_cast<int>(selected.size()));
    // A second line selected beside the first is chosen for a comparison,
    // not shown: the tree keeps its class.
    if (m_quiet || selected.size() != 1)
        return;
    const int row = selected.first().row();
    m_chosen = static_cast<std::ptrdiff_t>(m_model->positionAt(row));
    const std::string className = itemName(row);

    CJClassRecord record;
    try {
        record.load(className);
        antlr::RefAST tree = record.syntaxTree();
        if (m_showClassTree)
            m_showClassTree(tree, className);
    } catch (const antlr::ANTLRException& e) {
        userPrompts().showError(QStringLiteral("Error"), toWidgetText(e.toString()));
    } catch (...) {
        userPrompts().showError(QStringLiteral("Error"), QStringLiteral("Exception!!!"));
    }
}

void CJClassList::setMarkedNames(std::set<std::string> classNames)
{
    m_model->setMarked(std::move(classNames));
}
