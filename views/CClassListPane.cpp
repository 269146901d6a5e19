/*
 * Stacks a filter line edit above a CJClassList and wires them together. Typed text becomes the
 * list's filter. Each change in shown and total lines becomes a status text, emitted as an empty
 * string while no filter is set. An event filter on the box turns Escape, Enter and Down into
 * clearing, showing the first shown line, and moving into the list.
 */
#include "CClassListPane.hpp"

#include "CJClassList.hpp"
#include "ClassNameFilter.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

CClassListPane::CClassListPane(QWidget* parent)
    : QWidget(parent), m_filterBox(new QLineEdit(this)), m_list(new CJClassList(this))
{
    setObjectName(QStringLiteral("ClassListPane"));
    m_filterBox->setObjectName(QStringLiteral("ClassFilter"));
    m_filterBox->setPlaceholderText(QStringLiteral("Filter classes (Ctrl+F)"));
    m_filterBox->setClearButtonEnabled(true);
    // Routes the box's events through eventFilter below before the box handles them.
    m_filterBox->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBox);
    layout->addWidget(m_list);

    connect(m_filterBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_list->setFilter(text.toStdString()); });
    connect(m_list, &CJClassList::shownLinesChanged, this, [this](int shown, int total) {
        // An empty string tells listeners to clear the status once the filter text is empty.
        emit filterStatusChanged(m_list->filter().empty()
                                     ? QString()
                                     : QString::fromStdString(filterCountText(static_cast<std::size_t>(shown),
                                                                              static_cast<std::size_t>(total))));
    });
    // Enter (or a double click, as the platform has it) on a line shows it.
    connect(m_list, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { m_list->setCurrentRow(index.row()); });
}

void CClassListPane::focusFilter()
{
    setFilterVisible(true);
    m_filterBox->setFocus(Qt::ShortcutFocusReason);
    // Selecting the existing text lets the next keystroke replace it.
    m_filterBox->selectAll();
}

void CClassListPane::clearFilter()
{
    m_filterBox->clear();
}

void CClassListPane::setFilterVisible(bool visible)
{
    // Clears before hiding, so a hidden box never leaves the list narrowed.
    if (!visible)
        clearFilter();
    m_filterBox->setVisible(visible);
}

void CClassListPane::showFirstShownLine()
{
    m_list->SelectFirstItem();
}

bool CClassListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_filterBox || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
        clearFilter();
        // Returning true consumes the key, so the box does not also handle it.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showFirstShownLine();
        return true;
    case Qt::Key_Down:
        // With no lines, Down is swallowed and focus stays in the box.
        if (m_list->count() == 0)
            return true;
        // Into the list, on its first line (or on the chosen one, if shown),
        // without choosing it yet.
        if (!m_list->currentIndex().isValid())
            m_list->selectionModel()->setCurrentIndex(m_list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        // The focus change alone moves focus into the list. The NoUpdate above sets the current
        // line without selecting it.
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
