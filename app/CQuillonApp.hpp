// The application object: start-up, File > Open, Help > About, and the
// entry through which the class list shows a class in the tree.
#ifndef QUILLON_APP_CQUILLONAPP_HPP
#define QUILLON_APP_CQUILLONAPP_HPP

#include "ClassChecks.hpp"
#include "ClassProblems.hpp"
#include "OpenFiles.hpp"
#include "RecentFileList.hpp"

#include <antlr/AST.hpp>

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CClassEditor;
class CMainFrame;
class CReferenceNavigator;
class CQuillonDoc;
class ClassCheckRun;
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
    // File > Add to Open Files...: asks for files, then AddToOpenFiles.
    void OnFileAddToOpenFiles();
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
    // Several files at once (the command line, File > Open with several
    // chosen, a drop): every file below a header of its own in the class
    // list, a class looked up in its own file first, then in the others in
    // the order given. One path is OpenFile's.
    void OpenSeveralFiles(const std::vector<std::string>& paths);
    // Opens `paths` after the files open, which stay open with the class
    // shown and the edits; nothing open: as OpenSeveralFiles.
    void AddToOpenFiles(const std::vector<std::string>& paths);
    // Opens entry `entry` of the recent-file list (newest 0), all its files.
    void OpenRecentFile(int entry);
    // Whether a folder's listing is still under way.
    bool isListingFolder() const { return m_folderWalk != nullptr; }

    void ShowClassTree(antlr::RefAST root, const std::string& className);
    // Shows the class of a line of the class list: loaded from the file that
    // lists it when several files are open or it is a nested archive's.
    void ShowListedClass(const ListedClassRef& ref, const std::string& className);

    // File > Compare With... (a file) and Compare With Folder...: asks for
    // the other file, then passes it to CompareWith.
    void OnFileCompareWith();
    void OnFileCompareWithFolder();
    // Opens a comparison of the class shown (left) with a class of
    // `otherPath` (right): its one class for a class file; for an archive or
    // folder the class the user chooses, the class shown's name proposed
    // when the other file has it. Problems are reported in a message box.
    void CompareWith(const std::string& otherPath);
    // File > Compare: the two classes selected in the class list, the one
    // shown (if it is one of them) on the left.
    void OnCompareSelected();

    // The check of every class of the open file, which runs while the
    // Problems pane shows.
    ClassCheckRun* classCheck() const { return m_classCheck; }

    CMainFrame* mainFrame() const { return m_pMainWnd.get(); }
    // The edits of the open file (Edit menu, File > Save).
    CClassEditor* editor() const { return m_editor; }
    // The name of the class the tree shows, "" when none.
    const std::string& shownClassName() const { return m_shownName; }
    CQuillonDoc* document() const { return m_pDocument.get(); }
    RecentFileList& recentFiles() { return m_recentFiles; }
    // The path last chosen with File > Open (or on the command line); the
    // first of several.
    const std::string& path() const { return m_strPath; }
    // References: the index of what is open, the Usages pane, Back and Forward.
    CReferenceNavigator* navigator() const { return m_navigator.get(); }

    // The open-file dialog's filters, the first selected when it opens.
    static QStringList openFileFilters();

private:
    void continueFolderListing(unsigned generation);
    // Stops work over what is open and empties the panes; returns the new
    // generation of what is open.
    unsigned clearWhatIsOpen();
    void fillRecentFilesMenu();
    // The disagreements of every open file.
    std::vector<std::string> allDisagreements() const;
    // Says where the archive just opened disagrees with itself or with the
    // JVM's reading of it (ArchiveClassEntries.hpp).
    void showArchiveDisagreements(const std::vector<std::string>& disagreements);
    void showReadingDisagreements();
    void showListedClasses();
    // `listed`, when not null, is where the tree and its bytes came from.
    void showClass(antlr::RefAST root, const std::string& className, const LoadedListedClass* listed);
    void showComparison(antlr::RefAST left, const QString& leftTitle, antlr::RefAST right, const QString& rightTitle);
    void setShownClass(antlr::RefAST root, const std::string& className);

    std::string m_strPath;
    antlr::RefAST m_shownRoot; // the class the tree shows, for a comparison
    std::string m_shownName;
    std::unique_ptr<FolderWalk> m_folderWalk;
    unsigned m_openGeneration = 0; // tells a stale step of a folder listing from the current one
    RecentFileList m_recentFiles{kRecentFileCount};
    std::unique_ptr<CQuillonDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    CClassEditor* m_editor = nullptr; // owned by the main window
    ClassProblems m_classProblems;          // the format and the types, over what is open
    ClassCheckRun* m_classCheck = nullptr; // a child of this object
    std::vector<Problem> m_shownProblems;  // of the class the tree shows
    // After the frame, so that it goes first.
    std::unique_ptr<CReferenceNavigator> m_navigator;
};

#endif
