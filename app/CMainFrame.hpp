// The main window: menu, accelerators, toolbar, status bar, and a splitter
// with the class list on the left (350 pixels at first) and the class
// structure tree on the right; below both, the hex pane of the class's
// bytes (View > Bytes) and, beside it, the Code and Details tabs (View >
// Code and Details). Commands are exposed as actions; the application
// object connects the ones it handles.
//
// The window's size, place and maximised state and the class list's width
// are kept in the settings when it closes and restored when it is made.
//
// The tree and the hex pane follow each other: the selected item's bytes are
// highlighted, and the byte under the hex cursor selects the deepest item
// that holds it. The Code tab shows the method of the selected item; a
// chosen instruction's bytes are highlighted, and a byte of the code
// chooses the instruction that holds it.
#ifndef QUILLON_APP_CMAINFRAME_HPP
#define QUILLON_APP_CMAINFRAME_HPP

#include "ClassCache.hpp"

#include <QMainWindow>

#include <cstddef>
#include <functional>
#include <string>

class CCodeTabs;
class CHexPane;
class CClassListPane;
class CJClassList;
class COpcodeTree;
class CProblemsPane;
class QAction;
class QCloseEvent;
class QDockWidget;
class QMenu;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidgetItem;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClassListWidth = 350;

    explicit CMainFrame(QWidget* parent = nullptr);

    QSplitter* splitter() const { return m_wndSplitter; }
    QStatusBar* statusBarWidget() const { return m_wndStatusBar; }
    QToolBar* toolBar() const { return m_wndToolBar; }
    // The splitter's panes: row 0, column 0 and column 1.
    CJClassList* classList() const;
    COpcodeTree* opcodeTree() const;
    // Below the class list and the tree, in the vertical splitter that
    // holds the splitter above and the lower row.
    CHexPane* hexPane() const { return m_wndHexPane; }
    QSplitter* verticalSplitter() const { return m_wndVerticalSplitter; }
    QAction* viewBytesAction() const { return m_viewBytes; }
    // Beside the hex pane, in the lower row.
    CCodeTabs* codeTabs() const { return m_wndCodeTabs; }
    QSplitter* bottomSplitter() const { return m_wndBottomSplitter; }
    QAction* viewCodeAction() const { return m_viewCode; }
    // The status bar's pane for the hex cursor's offset and the highlight's length.
    QLabel* byteStatus() const { return m_wndByteStatus; }

    // Shows the bytes of the class in the tree (null: none).
    void showClassBytes(ClassBytes bytes);
    // Shows the bytes of a class that failed to parse, marks `stopOffset`,
    // where the parse stopped, and puts `message` in the status bar in place
    // of "Ready" until other bytes are shown.
    void showParseFailure(ClassBytes bytes, std::size_t stopOffset, const std::string& message);
    // The left pane: the class list with its filter box.
    CClassListPane* classListPane() const;

    QAction* fileOpenAction() const { return m_fileOpen; }
    QAction* fileNewAction() const { return m_fileNew; }
    QAction* appAboutAction() const { return m_appAbout; }
    QAction* appExitAction() const { return m_appExit; }
    // View > Meanings: the class tree's column of meanings, on unless the
    // user turned it off (remembered in the settings under kMeaningsSetting).
    QAction* viewMeaningsAction() const { return m_viewMeanings; }
    static const char* const kMeaningsSetting;
    // View > Items Read Before a Fault: a class that fails to parse shows
    // its error and the items read whole before the fault in the tree (on
    // unless turned off, kept under kReadBeforeFaultSetting); off, its tree
    // stays empty. Takes effect when a class is next shown.
    QAction* viewReadBeforeFaultAction() const { return m_viewReadBeforeFault; }
    static const char* const kReadBeforeFaultSetting;
    // The Problems pane (a dock below the panes; View > Problems shows and
    // hides it): the problems of the class shown. Choosing one selects its
    // item in the tree and highlights its bytes.
    CProblemsPane* problemsPane() const { return m_problemsPane; }
    QDockWidget* problemsDock() const { return m_problemsDock; }
    // Selects the item that holds `range` and highlights the range.
    void showProblemItem(ByteRange range);
    QAction* fileOpenFolderAction() const { return m_fileOpenFolder; }
    // File > Add to Open Files...: more files beside those open.
    QAction* fileAddToOpenAction() const { return m_fileAddToOpen; }
    // File > Recent Files: filled by the application when it opens.
    QMenu* recentFilesMenu() const { return m_recentFilesMenu; }
    // File > Compare With... and Compare With Folder...: the class shown
    // against a class of another file (enabled while a class is shown).
    QAction* fileCompareWithAction() const { return m_fileCompareWith; }
    QAction* fileCompareWithFolderAction() const { return m_fileCompareWithFolder; }
    // File > Compare, also in the class list's context menu: the two classes
    // selected in the list (enabled while exactly two are).
    QAction* compareSelectedAction() const { return m_compareSelected; }
    QAction* findClassAction() const { return m_findClass; }
    QAction* viewFilterAction() const { return m_viewFilter; }

    // The status bar pane that counts the lines a filter shows; hidden
    // while the list is not filtered.
    QLabel* filterCountPane() const { return m_filterCount; }

    // Editing: File > Save and Save As, Edit > Undo and Redo (named after
    // their steps), and the edits of the tree's current item, also in the
    // tree's context menu. The class editor (CClassEditor) drives them.
    QAction* fileSaveAction() const { return m_fileSave; }
    QAction* fileSaveAsAction() const { return m_fileSaveAs; }
    QAction* undoAction() const { return m_editUndo; }
    QAction* redoAction() const { return m_editRedo; }
    QAction* editValueAction() const { return m_editValue; }
    QAction* editFlagsAction() const { return m_editFlags; }
    QAction* editVersionAction() const { return m_editVersion; }
    QAction* removeAttributeAction() const { return m_removeAttribute; }
    QAction* stripDebugAction() const { return m_stripDebug; }
    // Asked before the window closes; false keeps it open.
    void setCloseGuard(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

    // The key-state indicator panes, last in the status bar: CAP, NUM, SCRL.
    QList<QLabel*> indicators() const { return m_indicators; }

signals:
    // A local file or folder was dropped on the window.
    void fileDropped(const QString& path);
    // Local files or folders were dropped on the window (one or more).
    void filesDropped(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnCreate();
    void OnCreateClient();
    void createMenus();
    void createAccelerators();
    QAction* addCommand(const QString& text, const QString& prompt);
    // Moves the focus `step` panes on (1 next, -1 previous), round the end.
    void activatePane(int step);
    void restoreBytesLayout();
    void saveBytesLayout() const;
    void createCodeTabs(COpcodeTree* tree);
    void createProblemsPane();
    void showLowerPanes();
    void setIdleMessage(const QString& message);
    void highlightItemBytes(QTreeWidgetItem* item);
    void selectItemAtByte(std::size_t offset);
    void updateByteStatus();

    QSplitter* m_wndSplitter = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QList<QLabel*> m_indicators;
    QLabel* m_wndByteStatus = nullptr;
    QSplitter* m_wndVerticalSplitter = nullptr;
    CHexPane* m_wndHexPane = nullptr;
    QSplitter* m_wndBottomSplitter = nullptr;
    CCodeTabs* m_wndCodeTabs = nullptr;
    QString m_strIdleMessage;
    QLabel* m_filterCount = nullptr;

    QAction* m_fileOpen = nullptr;
    QAction* m_fileNew = nullptr;
    QAction* m_appExit = nullptr;
    QAction* m_appAbout = nullptr;
    QAction* m_viewToolBar = nullptr;
    QAction* m_viewStatusBar = nullptr;
    QAction* m_windowSplit = nullptr;
    QAction* m_viewBytes = nullptr;
    QAction* m_viewCode = nullptr;
    QAction* m_viewMeanings = nullptr;
    QAction* m_fileOpenFolder = nullptr;
    QAction* m_fileCompareWith = nullptr;
    QAction* m_fileCompareWithFolder = nullptr;
    QAction* m_compareSelected = nullptr;
    QAction* m_findClass = nullptr;
    QAction* m_viewFilter = nullptr;
    QAction* m_fileSave = nullptr;
    QAction* m_fileSaveAs = nullptr;
    QAction* m_editUndo = nullptr;
    QAction* m_editRedo = nullptr;
    QAction* m_editValue = nullptr;
    QAction* m_editFlags = nullptr;
    QAction* m_editVersion = nullptr;
    QAction* m_removeAttribute = nullptr;
    QAction* m_stripDebug = nullptr;
    std::function<bool()> m_mayClose;
    QAction* m_viewReadBeforeFault = nullptr;
    QMenu* m_viewMenu = nullptr;
    QDockWidget* m_problemsDock = nullptr;
    CProblemsPane* m_problemsPane = nullptr;
    QAction* m_fileAddToOpen = nullptr;
    QMenu* m_recentFilesMenu = nullptr;
};

#endif
