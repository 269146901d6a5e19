/*
 * Lists class names in a list view backed by ClassListModel, in groups under headers that fold,
 * and shows the class when exactly one class line is selected. m_chosen holds the model position
 * of the class last shown, not a row, so after regrouping, filtering or folding, refilter finds
 * its row again and reselects it with m_quiet set, which keeps it from being loaded again. Headers
 * fold and unfold on a click, Return, Left or Right, and are left out wherever names are gathered
 * from the selection. A class the model has a reference for goes to the listed-class callback; any
 * other is loaded by name and its syntax tree goes to the tree callback.
 */
#include "CJClassList.hpp"

#include "CJClassRecord.hpp"
#include "ClassListModel.hpp"
#include "ClassNameFilter.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <antlr/ANTLRException.hpp>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Indents each line by its model's indent (a group's lines below their
// header, a nested archive's header below its file's) and draws a header's
// fold arrow as the class tree draws its branches'.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One indent step is one line height, used both in painting and in the width
    // fitWidthToLongestLine reserves.
    static int step(const QFontMetrics& metrics) { return metrics.height(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        const int left = option.rect.left() + index.data(ClassListModel::kIndentRole).toInt() * step(option.fontMetrics);
        indented.rect.setLeft(left);
        // Fold role 0 draws no arrow; 1 draws an open arrow, any other value a closed one.
        const int fold = index.data(ClassListModel::kFoldRole).toInt();
        if (fold == 0) {
            QStyledItemDelegate::paint(painter, indented, index);
            return;
        }
        // A header's text starts one step further in, leaving that step for the arrow.
        indented.rect.setLeft(left + step(option.fontMetrics));
        QStyledItemDelegate::paint(painter, indented, index);
        QStyleOption arrow;
        arrow.initFrom(option.widget);
        arrow.rect = QRect(left, option.rect.top(), step(option.fontMetrics), option.rect.height());
        arrow.state = QStyle::State_Children | QStyle::State_Item | (fold == 1 ? QStyle::State_Open : QStyle::State_None);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, widget);
    }
};

} // namespace

CJClassList::CJClassList(QWidget* parent) : QListView(parent), m_model(new ClassListModel(this))
{
    setObjectName(QStringLiteral("CJClassList"));
    setModel(m_model);
    // Extended selection lets a second line be picked beside the first; OnItemchanged shows a
    // class only when exactly one line is selected.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long class names scroll sideways instead of being cut short.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // All lines are one size (the longest line's), so the view lays out
    // tens of thousands of them without measuring each.
    setUniformItemSizes(true);
    setItemDelegate(new IndentingDelegate(this));
    // Selection changes drive the loading; refilter sets m_quiet around its own changes so they
    // load nothing.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CJClassList::OnItemchanged);
}

CJClassList::~CJClassList() = default;

void CJClassList::setShowClassTree(ShowClassTreeFunction showClassTree)
{
    m_showClassTree = std::move(showClassTree);
}

void CJClassList::setShowListedClass(ShowListedClassFunction showListedClass)
{
    m_showListedClass = std::move(showListedClass);
}

void CJClassList::DeleteAllItems()
{
    // Forgets the chosen class before the groups empty, so refilter finds no row and clears the
    // selection.
    m_chosen = -1;
    m_model->setGroups({}, m_filter);
    refilter();
}

void CJClassList::InsertItem(int, const std::string& className)
{
    // A single name takes the same path as many: merged with all the others and sorted.
    InsertItems({className});
}

void CJClassList::InsertItems(const std::vector<std::string>& classNames)
{
    // Read before the model is rebuilt, since m_chosen is a position in the old order.
    const std::string chosen = m_chosen >= 0 ? m_model->name(static_cast<std::size_t>(m_chosen)) : std::string();
    const bool hadChosen = m_chosen >= 0;
    std::vector<std::string> names = m_model->allNames();
    // Every current name and the new ones become one group, replacing any grouping there was.
    names.insert(names.end(), classNames.begin(), classNames.end());
    // std::string compares bytes as unsigned values: the list's order.
    std::stable_sort(names.begin(), names.end());
    if (hadChosen)
        m_chosen = std::lower_bound(names.begin(), names.end(), chosen) - names.begin();
    std::vector<ClassListGroup> groups(1);
    groups.front().names = std::move(names);
    m_model->setGroups(std::move(groups), m_filter);
    refilter();
}

void CJClassList::setGroups(std::vector<ClassListGroup> groups)
{
    // A position does not outlive a regrouping, so the chosen class is kept by its reference and
    // looked up again in the new groups.
    const std::optional<ListedClassRef> chosen =
        m_chosen >= 0 ? m_model->refAt(static_cast<std::size_t>(m_chosen)) : std::nullopt;
    m_chosen = -1;
    m_model->setGroups(std::move(groups), m_filter);
    if (chosen)
        m_chosen = m_model->positionOf(*chosen);
    refilter();
}

void CJClassList::SelectFirstItem()
{
    const int row = firstClassRow();
    if (row >= 0)
        setCurrentRow(row);
}

int CJClassList::firstClassRow() const
{
    const std::vector<std::size_t>& shown = m_model->shownPositions();
    // The first matching class's row, or -1 when none matches, so a header is never selected here.
    return shown.empty() ? -1 : m_model->rowOf(static_cast<std::ptrdiff_t>(shown.front()));
}

int CJClassList::count() const
{
    return m_model->rowCount();
}

void CJClassList::markClass(const std::string& name)
{
    m_model->mark(name, style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

void CJClassList::markPosition(std::size_t position)
{
    m_model->markPosition(position, style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

bool CJClassList::isMarked(int row) const
{
    // Header rows have no position, so they never count as marked; rows out of range are not
    // marked either.
    return row >= 0 && row < count() && !m_model->isHeader(row) && m_model->isMarked(m_model->positionAt(row));
}

std::optional<ListedClassRef> CJClassList::refAtPosition(std::size_t position) const
{
    return m_model->refAt(position);
}

bool CJClassList::isHeader(int row) const
{
    return m_model->isHeader(row);
}

bool CJClassList::isFolded(int row) const
{
    return m_model->isFolded(row);
}

void CJClassList::setFolded(int row, bool folded)
{
    fold(row, folded);
}

std::string CJClassList::nameAtPosition(std::size_t position) const
{
    // A position out of range gives an empty name instead of reaching the model.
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
    return m_model->nameAtRow(row);
}

QString CJClassList::itemText(int row) const
{
    // The text as the view draws it, which fitWidthToLongestLine measures.
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

void CJClassList::setCurrentRow(int row)
{
    // ClearAndSelect emits selectionChanged, so a class row set here is shown by OnItemchanged.
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

std::vector<std::string> CJClassList::selectedNames() const
{
    // selectedRows comes in selection order; sorting by row gives the names top to bottom.
    QModelIndexList selected = selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::string> names;
    for (const QModelIndex& index : selected)
        if (!m_model->isHeader(index.row()))
            names.push_back(itemName(index.row()));
    return names;
}

bool CJClassList::selectClassNamed(const std::string& className)
{
    // Searches every position, shown or not, so a class in a folded group is found and its groups
    // unfolded; one the filter hides still gets no row and gives false.
    for (std::size_t position = 0; position < m_model->total(); ++position) {
        if (m_model->name(position) != className)
            continue;
        m_model->unfoldAbove(position);
        refilter();
        const int row = m_model->rowOf(static_cast<std::ptrdiff_t>(position));
        if (row < 0)
            return false;
        setCurrentRow(row);
        scrollTo(m_model->index(row));
        return true;
    }
    return false;
}

std::vector<std::size_t> CJClassList::selectedPositions() const
{
    std::vector<std::size_t> positions;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (!m_model->isHeader(index.row()))
            positions.push_back(m_model->positionAt(index.row()));
    // Sorted into model order, whatever order the lines were selected in.
    std::sort(positions.begin(), positions.end());
    return positions;
}

std::string CJClassList::selectedName() const
{
    return m_chosen >= 0 ? m_model->name(static_cast<std::size_t>(m_chosen)) : std::string();
}

void CJClassList::setFilter(const std::string& pattern)
{
    // The same pattern returns early, sparing a refilter of the whole list.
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
    // When the chosen class has no row, negative, the selection is cleared instead.
    const int row = m_model->rowOf(m_chosen);
    // Quiet, so OnItemchanged neither loads the class again nor emits a count; the count is
    // emitted once below.
    m_quiet = true;
    if (row >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        scrollTo(m_model->index(row));
    } else {
        selectionModel()->clearSelection();
    }
    m_quiet = false;
    emit shownLinesChanged(static_cast<int>(m_model->matchingCount()), static_cast<int>(totalCount()));
    emit selectedCountChanged(static_cast<int>(selectedNames().size()));
}

// The lines are as wide as the widest shown; measuring the few longest names
// (in bytes) finds it without measuring them all.
void CJClassList::fitWidthToLongestLine()
{
    constexpr std::size_t kMeasured = 32;
    // Every row, of which only the kMeasured with the largest model text size are measured.
    std::vector<int> rows(static_cast<std::size_t>(count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    const std::size_t measured = std::min(kMeasured, rows.size());
    // partial_sort brings the 32 largest to the front without ordering the rest, which stays cheap
    // over tens of thousands of lines.
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(measured), rows.end(),
                      [this](int a, int b) { return m_model->textSizeAtRow(a) > m_model->textSizeAtRow(b); });
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QSize size(0, 0);
    int deepest = 0;
    for (std::size_t i = 0; i < measured; ++i) {
        const QModelIndex index = m_model->index(rows[i]);
        QStyleOptionViewItem line(option);
        line.text = itemText(rows[i]);
        line.features |= QStyleOptionViewItem::HasDisplay;
        int indent = index.data(ClassListModel::kIndentRole).toInt();
        // Headers are drawn bold and one step further in for the arrow, so they are measured that
        // way.
        if (m_model->isHeader(rows[i])) {
            line.font.setBold(true);
            line.fontMetrics = QFontMetrics(line.font);
            ++indent; // the fold arrow
        }
        deepest = std::max(deepest, indent);
        size = size.expandedTo(style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), this));
    }
    // The deepest measured indent is added once to the widest size: depth 2 with 16 px steps adds
    // 32 px.
    size.rwidth() += deepest * IndentingDelegate::step(option.fontMetrics);
    // An empty list still gets a line size, measured from one character.
    if (measured == 0) {
        option.text = QStringLiteral("X");
        size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    }
    // Set before the view lays the lines out again, which it does later.
    m_model->setLineSize(size);
}

void CJClassList::OnItemchanged()
{
    const std::vector<std::string> selected = selectedNames();
    if (!m_quiet)
        emit selectedCountChanged(static_cast<int>(selected.size()));
    // A second line selected beside the first is chosen for a comparison,
    // not shown: the tree keeps its class. A header is not a class.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (m_quiet || rows.size() != 1 || m_model->isHeader(rows.first().row()))
        return;
    showChosenClass(rows.first().row());
}

void CJClassList::showChosenClass(int row)
{
    const std::size_t position = m_model->positionAt(row);
    // Set before loading, so refilter reselects this line even when loading fails.
    m_chosen = static_cast<std::ptrdiff_t>(position);
    const std::string className = itemName(row);
    const std::optional<ListedClassRef> ref = m_model->refAt(position);
    // Errors from either path end in an error dialog and do not leave this method.
    try {
        // A class the model has a reference for goes to the listed-class callback alone; the load
        // by name below runs only without one.
        if (ref && m_showListedClass) {
            m_showListedClass(*ref, className);
            return;
        }
        CJClassRecord record;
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

void CJClassList::fold(int row, bool folded)
{
    if (!m_model->isHeader(row) || m_model->isFolded(row) == folded)
        return;
    // The group is taken before folding, since refilter can move the header's row; the current
    // index then goes back to the header without selecting it, so no class is loaded.
    const std::size_t group = m_model->groupOfRow(row);
    m_model->setFolded(row, folded);
    refilter();
    const int header = m_model->headerRowOfGroup(group);
    if (header >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(header), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(header));
    }
}

void CJClassList::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        // Left folds a header and Right unfolds it; Return toggles it. Keys with modifiers go to
        // the list view.
        if (m_model->isHeader(row) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            fold(row, event->key() == Qt::Key_Left);
            return;
        }
        if (m_model->isHeader(row) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            fold(row, !m_model->isFolded(row));
            return;
        }
        // Left on a class line goes up to its header, as in a tree.
        if (!m_model->isHeader(row) && event->key() == Qt::Key_Left) {
            const int header = m_model->headerRowOf(m_model->positionAt(row));
            if (header >= 0) {
                selectionModel()->setCurrentIndex(m_model->index(header), QItemSelectionModel::NoUpdate);
                scrollTo(m_model->index(header));
                return;
            }
        }
    }
    QListView::keyPressEvent(event);
}

void CJClassList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left press on a header toggles it instead of selecting it, so the mouse never makes a
    // header the selection.
    if (event->button() == Qt::LeftButton && index.isValid() && m_model->isHeader(index.row())) {
        fold(index.row(), !m_model->isFolded(index.row()));
        return;
    }
    QListView::mousePressEvent(event);
}

void CJClassList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of the two folded or unfolded the header already.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_model->isHeader(index.row()))
        return;
    QListView::mouseDoubleClickEvent(event);
}

void CJClassList::setMarkedNames(std::set<std::string> classNames)
{
    m_model->setMarked(std::move(classNames));
}
