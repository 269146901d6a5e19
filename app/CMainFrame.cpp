#include "CMainFrame.hpp"

#include "AppResources.hpp"
#include "CJClassList.hpp"
#include "COpcodeTree.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {
const QString kIdlePrompt = QStringLiteral("Ready");
}

const char* const CMainFrame::kMeaningsSetting = "View/Meanings";

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(applicationIcon());
    createMenus();
    createAccelerators();
    OnCreate();
    OnCreateClient();
    resize(1024, 700);
}

QAction* CMainFrame::addCommand(const QString& text, const QString& prompt)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(prompt);
    return action;
}

void CMainFrame::createMenus()
{
    m_fileOpen = addCommand(QStringLiteral("&Open..."), QStringLiteral("Open an existing document"));
    m_fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_fileOpen->setToolTip(QStringLiteral("Open"));
    m_fileOpen->setIcon(openIcon());
    m_appExit = addCommand(QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents"));
    m_appExit->setToolTip(QStringLiteral("Exit"));
    connect(m_appExit, &QAction::triggered, this, &QWidget::close);

    m_viewToolBar = addCommand(QStringLiteral("&Toolbar"), QStringLiteral("Show or hide the toolbar"));
    m_viewToolBar->setToolTip(QStringLiteral("Toggle ToolBar"));
    m_viewStatusBar = addCommand(QStringLiteral("&Status Bar"), QStringLiteral("Show or hide the status bar"));
    m_viewStatusBar->setToolTip(QStringLiteral("Toggle StatusBar"));
    for (QAction* toggle : {m_viewToolBar, m_viewStatusBar}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    m_windowSplit = addCommand(QStringLiteral("S&plit"), QStringLiteral("Split the active window into panes"));
    m_windowSplit->setToolTip(QStringLiteral("Split"));
    m_viewMeanings = addCommand(QStringLiteral("&Meanings"),
                                QStringLiteral("Show or hide what each item of the class tree means"));
    m_viewMeanings->setCheckable(true);

    m_appAbout = addCommand(QStringLiteral("&About Quillon..."),
                            QStringLiteral("Display program information, version number and copyright"));
    m_appAbout->setToolTip(QStringLiteral("About"));
    m_appAbout->setIcon(aboutIcon());

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_fileOpen);
    file->addSeparator();
    file->addAction(m_appExit);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(m_viewToolBar);
    view->addAction(m_viewStatusBar);
    view->addAction(m_windowSplit);
    view->addSeparator();
    view->addAction(m_viewMeanings);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(m_appAbout);
}

void CMainFrame::createAccelerators()
{
    // Ctrl+N starts a new untitled document (the application connects it).
    m_fileNew = addCommand(QStringLiteral("New"), QString());
    m_fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(m_fileNew);

    // Save, Undo, Cut, Copy and Paste have accelerators but no handler: the
    // keys are taken here, so that they do nothing anywhere in the window
    // (the list and the tree would otherwise copy their current line).
    const QList<QKeySequence> unhandled = {
        QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::Key_Z),     QKeySequence(Qt::ALT | Qt::Key_Backspace),
        QKeySequence(Qt::CTRL | Qt::Key_X),     QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::Key_C),     QKeySequence(Qt::CTRL | Qt::Key_Insert),
        QKeySequence(Qt::CTRL | Qt::Key_V),     QKeySequence(Qt::SHIFT | Qt::Key_Insert),
    };
    auto* nothing = new QAction(this);
    nothing->setShortcuts(unhandled);
    addAction(nothing);

    auto* nextPane = addCommand(QString(), QStringLiteral("Switch to the next window pane"));
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    auto* previousPane = addCommand(QString(), QStringLiteral("Switch back to the previous window pane"));
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // With two panes, the next and the previous pane are the same one.
    connect(nextPane, &QAction::triggered, this, &CMainFrame::activateNextPane);
    connect(previousPane, &QAction::triggered, this, &CMainFrame::activateNextPane);
    addAction(nextPane);
    addAction(previousPane);
}

void CMainFrame::OnCreate()
{
    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("Toolbar"));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->addAction(m_fileOpen);
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(m_appAbout);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    connect(m_viewToolBar, &QAction::toggled, m_wndToolBar, &QWidget::setVisible);
    // The toolbar's own context menu can hide it too; keep the check mark true.
    connect(m_wndToolBar, &QToolBar::visibilityChanged, m_viewToolBar, &QAction::setChecked);

    m_wndStatusBar = new QStatusBar(this);
    setStatusBar(m_wndStatusBar);
    // The message pane falls back to the idle prompt when a command prompt
    // goes away.
    connect(m_wndStatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            m_wndStatusBar->showMessage(kIdlePrompt);
    });
    m_wndStatusBar->showMessage(kIdlePrompt);
    // The key-state indicators. Qt offers no portable way to read the lock
    // keys, so the panes show their names and are not greyed by key state.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(name), m_wndStatusBar);
        indicator->setObjectName(QString::fromLatin1(name));
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_wndStatusBar->addPermanentWidget(indicator);
        m_indicators.append(indicator);
    }
    connect(m_viewStatusBar, &QAction::toggled, m_wndStatusBar, &QWidget::setVisible);
}

void CMainFrame::OnCreateClient()
{
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("Splitter"));
    m_wndSplitter->addWidget(new CJClassList(m_wndSplitter));
    m_wndSplitter->addWidget(new COpcodeTree(m_wndSplitter));
    m_wndSplitter->setChildrenCollapsible(true); // the left pane's minimum is 0
    // The class list keeps its width when the window grows or shrinks; the
    // tree takes the rest.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({kClassListWidth, width()});
    setCentralWidget(m_wndSplitter);

    COpcodeTree* tree = opcodeTree();
    const bool meanings = QSettings().value(QString::fromLatin1(kMeaningsSetting), true).toBool();
    m_viewMeanings->setChecked(meanings);
    tree->setMeaningsShown(meanings);
    connect(m_viewMeanings, &QAction::toggled, this, [tree](bool shown) {
        tree->setMeaningsShown(shown);
        QSettings().setValue(QString::fromLatin1(kMeaningsSetting), shown);
    });

    // View > Split: puts the split bar back where it started.
    connect(m_windowSplit, &QAction::triggered, this, [this] {
        const int total = m_wndSplitter->sizes().value(0) + m_wndSplitter->sizes().value(1);
        m_wndSplitter->setSizes({kClassListWidth, total - kClassListWidth});
    });
}

CJClassList* CMainFrame::classList() const
{
    return static_cast<CJClassList*>(m_wndSplitter->widget(0));
}

COpcodeTree* CMainFrame::opcodeTree() const
{
    return static_cast<COpcodeTree*>(m_wndSplitter->widget(1));
}

void CMainFrame::activateNextPane()
{
    QWidget* list = classList();
    if (list->hasFocus())
        opcodeTree()->setFocus(Qt::OtherFocusReason);
    else
        list->setFocus(Qt::OtherFocusReason);
}
