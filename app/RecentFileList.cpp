#include "RecentFileList.hpp"

#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");
QString keyOf(int i) { return kSection + QStringLiteral("/File") + QString::number(i + 1); }
} // namespace

QList<QStringList> RecentFileList::entrySets() const
{
    QSettings settings;
    QList<QStringList> sets;
    for (int i = 0; i < m_size; ++i) {
        // A single path is kept as a plain string, as it always was; a set
        // as a list. A plain string reads as a list of one.
        QStringList paths = settings.value(keyOf(i)).toStringList();
        paths.removeAll(QString());
        if (!paths.isEmpty())
            sets.append(paths);
    }
    return sets;
}

QStringList RecentFileList::entries() const
{
    QStringList list;
    for (const QStringList& paths : entrySets())
        list.append(paths.front());
    return list;
}

void RecentFileList::add(const QString& path)
{
    add(QStringList{path});
}

void RecentFileList::add(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QList<QStringList> sets = entrySets();
    sets.removeAll(paths);
    sets.prepend(paths);
    QSettings settings;
    for (int i = 0; i < m_size; ++i) {
        if (i >= sets.size())
            settings.remove(keyOf(i));
        else if (sets.at(i).size() == 1)
            settings.setValue(keyOf(i), sets.at(i).front());
        else
            settings.setValue(keyOf(i), sets.at(i));
    }
}
