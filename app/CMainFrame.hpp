// The main window: menu, accelerators, toolbar, status bar, and a splitter
// with the class list on the left (350 pixels at start) and the class
// structure tree on the right. Commands are exposed as actions; the
// application object connects the ones it handles.
#ifndef QUILLON_APP_CMAINFRAME_HPP
#define QUILLON_APP_CMAINFRAME_HPP

#include <QMainWindow>

class CClassListPane;
class CJClassList;
class COpcodeTree;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;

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
    // The left pane: the class list with its filter box.
    CClassListPane* classListPane() const;

    QAction* fileOpenAction() const { return m_fileOpen; }
    QAction* fileNewAction() const { return m_fileNew; }
    QAction* appAboutAction() const { return m_appAbout; }
    QAction* appExitAction() const { return m_appExit; }
    QAction* fileOpenFolderAction() const { return m_fileOpenFolder; }
    QAction* findClassAction() const { return m_findClass; }
    QAction* viewFilterAction() const { return m_viewFilter; }

    // The status bar pane that counts the lines a filter shows; hidden
    // while the list is not filtered.
    QLabel* filterCountPane() const { return m_filterCount; }

    // The key-state indicator panes, last in the status bar: CAP, NUM, SCRL.
    QList<QLabel*> indicators() const { return m_indicators; }

signals:
    // A local file or folder was dropped on the window.
    void fileDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnCreate();
    void OnCreateClient();
    void createMenus();
    void createAccelerators();
    QAction* addCommand(const QString& text, const QString& prompt);
    void activateNextPane();

    QSplitter* m_wndSplitter = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QList<QLabel*> m_indicators;
    QLabel* m_filterCount = nullptr;

    QAction* m_fileOpen = nullptr;
    QAction* m_fileNew = nullptr;
    QAction* m_appExit = nullptr;
    QAction* m_appAbout = nullptr;
    QAction* m_viewToolBar = nullptr;
    QAction* m_viewStatusBar = nullptr;
    QAction* m_windowSplit = nullptr;
    QAction* m_fileOpenFolder = nullptr;
    QAction* m_findClass = nullptr;
    QAction* m_viewFilter = nullptr;
};

#endif
