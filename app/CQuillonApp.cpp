#include "CQuillonApp.hpp"

#include "CAboutDlg.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonDoc.hpp"
#include "FileOpening.hpp"
#include "ClassLoading.hpp"
#include "Text.hpp"
#include "UserPrompts.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QFile>

#include <vector>

CQuillonApp::CQuillonApp() = default;

CQuillonApp::~CQuillonApp() = default;

QStringList CQuillonApp::openFileFilters()
{
    return {
        QStringLiteral("Java Files(*.jar *.zip *.class)"),
        QStringLiteral("Jar Files (*.jar)"),
        QStringLiteral("Zip Files (*.zip)"),
        QStringLiteral("Class Files (*.class)"),
    };
}

bool CQuillonApp::InitInstance(const QStringList& arguments)
{
    // Settings (the recent-file list) live under this organisation and
    // application name: on Windows the registry key of the same name.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));

    m_pDocument = std::make_unique<CQuillonDoc>(m_recentFiles);
    m_pMainWnd = std::make_unique<CMainFrame>();
    CMainFrame* frame = m_pMainWnd.get();
    connect(m_pDocument.get(), &CQuillonDoc::titleChanged, frame, &QWidget::setWindowTitle);
    connect(frame->fileOpenAction(), &QAction::triggered, this, &CQuillonApp::OnFileOpen);
    connect(frame->fileNewAction(), &QAction::triggered, this, &CQuillonApp::OnFileNew);
    connect(frame->appAboutAction(), &QAction::triggered, this, &CQuillonApp::OnAppAbout);
    frame->classList()->setShowClassTree(
        [this](antlr::RefAST root, const std::string& className) { ShowClassTree(root, className); });
    m_pDocument->OnNewDocument();

    frame->show();

    // A file named on the command line is opened as File > Open opens it.
    if (arguments.size() > 1)
        OpenFile(QFile::encodeName(arguments.at(1)).toStdString());
    return true;
}

void CQuillonApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd.get());
    userPrompts().runModal(about);
}

void CQuillonApp::OnFileOpen()
{
    const QString chosen = userPrompts().openFileName(m_pMainWnd.get(), openFileFilters());
    if (chosen.isEmpty())
        return;
    OpenFile(QFile::encodeName(chosen).toStdString());
}

void CQuillonApp::OnFileNew()
{
    m_pDocument->OnNewDocument();
}

void CQuillonApp::OpenFile(const std::string& path)
{
    m_strPath = path;
    CJClassList* list = m_pMainWnd->classList();
    list->DeleteAllItems();
    m_pMainWnd->opcodeTree()->deleteAllItems();
    m_pMainWnd->showClassBytes(nullptr);

    // Resets the class sources, then lists the one class of a class file
    // (parsed and cached on the way) or the class entries of an archive.
    const std::vector<std::string> names = openClassSources(m_strPath);
    int index = 0;
    for (const std::string& name : names)
        list->InsertItem(index++, name);

    m_pDocument->SetPathName(QFile::decodeName(QByteArray::fromStdString(m_strPath)), true);
    list->SelectFirstItem();
}

void CQuillonApp::ShowClassTree(antlr::RefAST root, const std::string& className)
{
    m_pMainWnd->opcodeTree()->ShowClass(root, className);
    // The bytes beside the tree: those the tree was parsed from, or those of
    // the class that failed, with where its parse stopped.
    const std::string internalName = replaceChar(className, '.', '/');
    if (root) {
        m_pMainWnd->showClassBytes(cachedClassBytes(internalName));
        return;
    }
    const LoadFailure* failure = earlierLoadFailure(internalName);
    if (failure && failure->bytes)
        m_pMainWnd->showParseFailure(failure->bytes, failure->stopOffset, failure->message);
    else
        m_pMainWnd->showClassBytes(nullptr);
}
