// The document: it holds no data, only the path of what File > Open opened,
// which names the window ("name - Quillon") and enters the recent-file list.
#ifndef QUILLON_APP_CQUILLONDOC_HPP
#define QUILLON_APP_CQUILLONDOC_HPP

#include <QObject>
#include <QString>

class RecentFileList;

class CQuillonDoc : public QObject {
    Q_OBJECT
public:
    explicit CQuillonDoc(RecentFileList& recentFiles, QObject* parent = nullptr);

    // A new untitled document.
    bool OnNewDocument();
    void SetPathName(const QString& path, bool addToRecentFileList);

    const QString& GetPathName() const { return m_path; }
    // The file's name, or "Untitled".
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
    bool m_modified = false;
};

#endif
