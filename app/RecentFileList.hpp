// The recent-file list, kept in the application's settings under
// "Recent File List" as File1 (newest) to File4. An entry is one path, or a
// set of files opened together (kept as a list of paths under its key).
// File > Recent Files shows the entries.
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
    // The same for a set of files opened together (one path: as add).
    void add(const QStringList& paths);
    // The first path of each entry, newest first.
    QStringList entries() const;
    // Every entry's paths, newest first.
    QList<QStringList> entrySets() const;
    int size() const { return m_size; }

private:
    int m_size;
};

#endif
