// The application object: start-up, File > Open, Help > About, and the
// entry through which the class list shows a class in the tree.
#ifndef QUILLON_APP_CQUILLONAPP_HPP
#define QUILLON_APP_CQUILLONAPP_HPP

#include "RecentFileList.hpp"

#include <antlr/AST.hpp>

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CQuillonDoc;
class FolderWalk;

class CQuillonApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentFileCount = 4;

    CQuillonApp();
    ~CQuillonApp() override;

    // Creates the main window and shows it, then opens the file named by
    // the first argument after the program's name, if any, the way File >
    // Open opens a chosen file. Needs a QApplication. Returns false when the
    // window cannot be created.
    bool InitInstance(const QStringList& arguments);

    void OnAppAbout();
    // Asks for a file, then opens it with OpenFile; a cancelled dialog
    // changes nothing.
    void OnFileOpen();
    // Asks for a folder, then opens it with OpenFile.
    void OnFileOpenFolder();
    // Ctrl+N: a new untitled document; the panes keep what they show.
    void OnFileNew();
    // What File > Open does with the chosen path: empties the class sources
    // and both panes, lists the classes of the archive or the one class of
    // a class file, names the document, and selects the first line, which
    // shows its class.
    //
    // A folder is listed in steps between which the window goes on
    // responding; its first line is selected when the listing is complete.
    void OpenFile(const std::string& path);
    // Whether a folder's listing is still under way.
    bool isListingFolder() const { return m_folderWalk != nullptr; }

    void ShowClassTree(antlr::RefAST root, const std::string& className);

    CMainFrame* mainFrame() const { return m_pMainWnd.get(); }
    CQuillonDoc* document() const { return m_pDocument.get(); }
    RecentFileList& recentFiles() { return m_recentFiles; }
    // The path last chosen with File > Open (or on the command line).
    const std::string& path() const { return m_strPath; }

    // The open-file dialog's filters, the first selected when it opens.
    static QStringList openFileFilters();

private:
    void continueFolderListing(unsigned generation);
    void showListedClasses(const std::vector<std::string>& names);

    std::string m_strPath;
    std::unique_ptr<FolderWalk> m_folderWalk;
    unsigned m_openGeneration = 0; // tells a stale step of a folder listing from the current one
    RecentFileList m_recentFiles{kRecentFileCount};
    std::unique_ptr<CQuillonDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

#endif
