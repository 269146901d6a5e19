// The document: it holds no data, only the path of what File > Open opened,
// which names the window ("name - Quillon") and enters the recent-file list.
// With several files open it holds their paths: the title names the first
// and counts the others ("a.jar +2 more - Quillon"), and the set is one
// entry of the recent-file list.
#ifndef QUILLON_APP_CQUILLONDOC_HPP
#define QUILLON_APP_CQUILLONDOC_HPP

#include <QObject>
#include <QString>
#include <QStringList>

class RecentFileList;

class CQuillonDoc : public QObject {
    Q_OBJECT
public:
    explicit CQuillonDoc(RecentFileList& recentFiles, QObject* parent = nullptr);

    // A new untitled document.
    bool OnNewDocument();
    void SetPathName(const QString& path, bool addToRecentFileList);
    void SetPathNames(const QStringList& paths, bool addToRecentFileList);

    // The first file's path.
    const QString& GetPathName() const { return m_path; }
    // Every file's path, in the order opened.
    QStringList GetPathNames() const;
    // The file's name ("a.jar +2 more" for several), or "Untitled".
    QString GetTitle() const;
    // Whether the file has unsaved changes, which the title marks with a
    // '*' before the name.
    void SetModifiedFlag(bool modified);
    bool IsModified() const { return m_modified; }
    // What the main window's title bar shows.
    QString frameTitle() const;

signals:
    void titleChanged(const QString& frameTitle);

private:
    RecentFileList& m_recentFiles;
    QString m_path;
    QStringList m_morePaths; // after the first
    bool m_modified = false;
};

#endif
