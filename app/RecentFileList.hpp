// The recent-file list, kept in the application's settings under
// "Recent File List" as File1 (newest) to File4. The menu shows no entries;
// the list is kept for the user's desktop and for a future menu.
#ifndef QUILLON_APP_RECENTFILELIST_HPP
#define QUILLON_APP_RECENTFILELIST_HPP

#include <QString>
#include <QStringList>

class RecentFileList {
public:
    explicit RecentFileList(int size) : m_size(size) {}

    // Puts `path` first, dropping an older entry of the same path and the
    // entries beyond the list's size.
    void add(const QString& path);
    QStringList entries() const;
    int size() const { return m_size; }

private:
    int m_size;
};

#endif
