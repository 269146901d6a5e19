// The main window: menu, accelerators, toolbar, status bar, and a splitter
// with the class list on the left (350 pixels at start) and the class
// structure tree on the right. Commands are exposed as actions; the
// application object connects the ones it handles.
#ifndef QUILLON_APP_CMAINFRAME_HPP
#define QUILLON_APP_CMAINFRAME_HPP

#include <QMainWindow>

class CJClassList;
class COpcodeTree;
class QAction;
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

    QAction* fileOpenAction() const { return m_fileOpen; }
    QAction* fileNewAction() const { return m_fileNew; }
    QAction* appAboutAction() const { return m_appAbout; }
    QAction* appExitAction() const { return m_appExit; }
    // View > Meanings: the class tree's column of meanings, on unless the
    // user turned it off (remembered in the settings under kMeaningsSetting).
    QAction* viewMeaningsAction() const { return m_viewMeanings; }
    static const char* const kMeaningsSetting;

    // The indicator panes after the message pane, in order: CAP, NUM, SCRL.
    QList<QLabel*> indicators() const { return m_indicators; }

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

    QAction* m_fileOpen = nullptr;
    QAction* m_fileNew = nullptr;
    QAction* m_appExit = nullptr;
    QAction* m_appAbout = nullptr;
    QAction* m_viewToolBar = nullptr;
    QAction* m_viewStatusBar = nullptr;
    QAction* m_windowSplit = nullptr;
    QAction* m_viewMeanings = nullptr;
};

#endif
