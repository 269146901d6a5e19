#include "CJClassList.hpp"

#include "CJClassRecord.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <antlr/ANTLRException.hpp>

#include <QString>

namespace {

// A line of the list. It keeps the class name as the bytes it came as: the
// sort compares those bytes, and a name whose bytes are not valid text (shown
// with U+FFFD) is still loaded by its real name.
class ClassListItem : public QListWidgetItem {
public:
    explicit ClassListItem(const std::string& className)
        : QListWidgetItem(toWidgetText(className), nullptr, QListWidgetItem::UserType), m_className(className)
    {
    }

    const std::string& className() const { return m_className; }

    bool operator<(const QListWidgetItem& other) const override
    {
        if (other.type() != QListWidgetItem::UserType)
            return QListWidgetItem::operator<(other);
        return m_className < static_cast<const ClassListItem&>(other).m_className;
    }

private:
    std::string m_className;
};

} // namespace

CJClassList::CJClassList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("CJClassList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long class names scroll sideways instead of being cut short.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Sorted insertion: every line goes to its place by ClassListItem's
    // order (std::string comparison, i.e. unsigned byte order).
    setSortingEnabled(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &CJClassList::OnItemchanged);
}

void CJClassList::setShowClassTree(ShowClassTreeFunction showClassTree)
{
    m_showClassTree = std::move(showClassTree);
}

void CJClassList::DeleteAllItems()
{
    clear();
}

void CJClassList::InsertItem(int index, const std::string& className)
{
    insertItem(index, new ClassListItem(className));
}

void CJClassList::SelectFirstItem()
{
    if (count() == 0)
        return;
    setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

std::string CJClassList::itemName(int row) const
{
    const QListWidgetItem* line = item(row);
    if (!line)
        return std::string();
    if (line->type() == QListWidgetItem::UserType)
        return static_cast<const ClassListItem*>(line)->className();
    return line->text().toStdString();
}

void CJClassList::OnItemchanged()
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const std::string className = itemName(row(selected.first()));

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
