/*
 * Builds a three-level tree of search results (class, then member, then each use) one use at a
 * time through addUse, between begin and finish. A label above the tree shows the search title,
 * the running count of uses and a note. Activating a use line, by double click or Enter, emits
 * useActivated with its class name and byte offset.
 */
#include "CUsagesPane.hpp"

#include "WidgetText.hpp"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kClassRole = Qt::UserRole;
constexpr int kOffsetRole = Qt::UserRole + 1;

} // namespace

CUsagesPane::CUsagesPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_summary = new QLabel(this);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Use"), QStringLiteral("Code")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->setColumnWidth(0, 420);
    m_tree->setUniformRowHeights(true);
    m_tree->installEventFilter(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemActivated, this, &CUsagesPane::activate);
    updateSummary();
}

void CUsagesPane::begin(const QString& title)
{
    m_tree->clear();
    m_title = title;
    m_note = QStringLiteral("searching\u2026");
    m_count = 0;
    // clear() deleted the items these pointed to, so they must be reset before the next addUse
    // compares against them.
    m_lastClass = m_lastMember = nullptr;
    updateSummary();
}

void CUsagesPane::addUse(const std::string& className, const std::string& member, const std::string& place,
                         const std::string& text, std::uint32_t byteOffset)
{
    const QString name = toWidgetText(className);
    // Only the last class item is compared. Uses arriving for A, B, A produce two separate A
    // items, so callers should send each class's uses together.
    if (!m_lastClass || m_lastClass->data(0, kClassRole).toString() != name) {
        m_lastClass = new QTreeWidgetItem(m_tree, {name});
        m_lastClass->setData(0, kClassRole, name);
        m_lastClass->setExpanded(true);
        // Forces a fresh member item, so a member name repeated under a new class is not attached
        // to the old class.
        m_lastMember = nullptr;
    }
    const QString memberText = toWidgetText(member);
    if (!m_lastMember || m_lastMember->text(0) != memberText) {
        m_lastMember = new QTreeWidgetItem(m_lastClass, {memberText});
        m_lastMember->setExpanded(true);
    }
    auto* use = new QTreeWidgetItem(m_lastMember, {toWidgetText(place), toWidgetText(text)});
    // The class name is stored on the use line itself, so activate needs no walk up to the parent.
    use->setData(0, kClassRole, name);
    // Only use lines carry an offset, which is how activate tells them from class and member
    // lines.
    use->setData(0, kOffsetRole, static_cast<qulonglong>(byteOffset));
    ++m_count;
    updateSummary();
}

void CUsagesPane::finish(const QString& note)
{
    m_note = note;
    updateSummary();
}

void CUsagesPane::activate(QTreeWidgetItem* item)
{
    if (!item || !item->data(0, kOffsetRole).isValid())
        return;
    emit useActivated(item->data(0, kClassRole).toString(),
                      static_cast<std::uint32_t>(item->data(0, kOffsetRole).toULongLong()));
}

bool CUsagesPane::eventFilter(QObject* watched, QEvent* event)
{
    // Enter goes to the use, as a double click does.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            activate(m_tree->currentItem());
            // Returning true consumes the key, so the tree does not also handle Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUsagesPane::updateSummary()
{
    // With a title "Find" and one use this shows "Find: 1 use"; any other count takes "uses".
    QString text = m_title.isEmpty() ? QStringLiteral("No search yet (Alt+F7, Ctrl+Shift+F)")
                                     : QStringLiteral("%1: %2 %3").arg(m_title).arg(m_count).arg(m_count == 1 ? "use" : "uses");
    // The note follows an em dash: "searching…" after begin, until finish replaces it.
    if (!m_note.isEmpty())
        text += QStringLiteral(" \u2014 ") + m_note;
    m_summary->setText(text);
}
