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
    m_modified = false;
    emit titleChanged(frameTitle());
    return true;
}

void CQuillonDoc::SetPathName(const QString& path, bool addToRecentFileList)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_modified = false;
    if (addToRecentFileList)
        m_recentFiles.add(m_path);
    emit titleChanged(frameTitle());
}

QString CQuillonDoc::GetTitle() const
{
    return m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
}

QString CQuillonDoc::frameTitle() const
{
    return (m_modified ? QStringLiteral("*") : QString()) + GetTitle() + QStringLiteral(" - Quillon");
}

void CQuillonDoc::SetModifiedFlag(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit titleChanged(frameTitle());
}
