/*
 * Keeps the paths of what is open and an unsaved-changes flag, and turns them into the window
 * title. Each change to either emits titleChanged with the new frameTitle. SetPathName routes
 * through SetPathNames, which makes the paths absolute, keeps the first apart from the rest,
 * clears the flag and, when asked, adds the whole set as one recent-file entry.
 */
#include "CQuillonDoc.hpp"

#include "RecentFileList.hpp"

#include <QFileInfo>

CQuillonDoc::CQuillonDoc(RecentFileList& recentFiles, QObject* parent)
    : QObject(parent), m_recentFiles(recentFiles)
{
}

bool CQuillonDoc::OnNewDocument()
{
    m_path.clear();
    m_morePaths.clear();
    m_modified = false;
    emit titleChanged(frameTitle());
    return true;
}

void CQuillonDoc::SetPathName(const QString& path, bool addToRecentFileList)
{
    SetPathNames({path}, addToRecentFileList);
}

void CQuillonDoc::SetPathNames(const QStringList& paths, bool addToRecentFileList)
{
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    // With an empty list, value(0) is an empty QString and mid(1) is empty, so the document reads
    // as Untitled and nothing enters the recent-file list.
    m_path = absolute.value(0);
    m_morePaths = absolute.mid(1);
    m_modified = false;
    if (addToRecentFileList && !absolute.isEmpty())
        m_recentFiles.add(absolute);
    emit titleChanged(frameTitle());
}

QStringList CQuillonDoc::GetPathNames() const
{
    return m_path.isEmpty() ? QStringList() : QStringList{m_path} + m_morePaths;
}

QString CQuillonDoc::GetTitle() const
{
    if (m_path.isEmpty())
        return QStringLiteral("Untitled");
    const QString first = QFileInfo(m_path).fileName();
    // With the paths /x/a.jar, /y/b.jar and /z/c.jar this gives "a.jar +2 more".
    return m_morePaths.isEmpty() ? first : QStringLiteral("%1 +%2 more").arg(first).arg(m_morePaths.size());
}

QString CQuillonDoc::frameTitle() const
{
    return (m_modified ? QStringLiteral("*") : QString()) + GetTitle() + QStringLiteral(" - Quillon");
}

void CQuillonDoc::SetModifiedFlag(bool modified)
{
    // Returning when nothing changed keeps titleChanged from firing on repeated calls with the
    // same value.
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit titleChanged(frameTitle());
}
