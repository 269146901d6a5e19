#include "RecentFileList.hpp"

#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");
QString keyOf(int i) { return kSection + QStringLiteral("/File") + QString::number(i + 1); }
} // namespace

QStringList RecentFileList::entries() const
{
    QSettings settings;
    QStringList list;
    for (int i = 0; i < m_size; ++i) {
        const QString path = settings.value(keyOf(i)).toString();
        if (!path.isEmpty())
            list.append(path);
    }
    return list;
}

void RecentFileList::add(const QString& path)
{
    QStringList list = entries();
    list.removeAll(path);
    list.prepend(path);
    QSettings settings;
    for (int i = 0; i < m_size; ++i) {
        if (i < list.size())
            settings.setValue(keyOf(i), list.at(i));
        else
            settings.remove(keyOf(i));
    }
}
