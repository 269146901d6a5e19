/*
 * Builds the main window: actions and menus, window-wide shortcuts, toolbar and status bar, then
 * nested splitters holding the class list and tree above and the hex pane and code tabs below, and
 * last the Problems dock. The constructor's call order matters, since each later step uses actions
 * or widgets an earlier one made. Selection flows both ways through signal connections: a tree
 * item highlights its byte range in the hex pane, and a hex cursor move selects the deepest item
 * holding that byte, then chooses the instruction in the code pane. Several View toggles and the
 * lower splitters are written to QSettings as they change; the class list's width and the window's
 * placement only on close.
 */
#include "CMainFrame.hpp"

#include "AppResources.hpp"
#include "ByteRangeLookup.hpp"
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CHexPane.hpp"
#include "CClassListPane.hpp"
#include "CJClassList.hpp"
#include "COpcodeTree.hpp"
#include "CProblemsPane.hpp"
#include "HexLayout.hpp"
#include "WindowPlacement.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Shown whenever the status bar's message empties; showParseFailure replaces it until
// showClassBytes sets it back.
const QString kIdlePrompt = QStringLiteral("Ready");
// Where the hex pane's layout is kept between runs, beside the recent-file list.
const QString kBytesVisibleKey = QStringLiteral("Bytes/Visible");
const QString kBytesSplitKey = QStringLiteral("Bytes/Split");
const QString kCodeVisibleKey = QStringLiteral("Code/Visible");
const QString kCodeSplitKey = QStringLiteral("Code/Split");
// The window's size, place and maximised state, and the class list's width.
const QString kWindowGroup = QStringLiteral("Window");
// Restored in OnCreateClient and written in closeEvent.
const QString kClassListSplitKey = QStringLiteral("Window/Split");

// Reads the point stored under kByteRangeRole, x as the start and y as the second bound; a
// negative start or a y below x gives an empty range, so (10, 14) passes and (5, 3) does not. A
// null item reads as the default point (0, 0).
ByteRange itemRange(const QTreeWidgetItem* item)
{
    const QPoint range = item ? item->data(0, COpcodeTree::kByteRangeRole).toPoint() : QPoint();
    if (range.x() < 0 || range.y() < range.x())
        return {};
    return {static_cast<std::uint32_t>(range.x()), static_cast<std::uint32_t>(range.y())};
}
} // namespace

// Public so that other classes can read and write the same settings.
const char* const CMainFrame::kMeaningsSetting = "View/Meanings";
const char* const CMainFrame::kReadBeforeFaultSetting = "View/ReadBeforeFault";

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(applicationIcon());
    createMenus();
    createAccelerators();
    // Order matters: OnCreate puts actions from createMenus on the toolbar, OnCreateClient wires
    // View actions to the panes, and createProblemsPane appends to the View menu that createMenus
    // kept.
    OnCreate();
    OnCreateClient();
    createProblemsPane();
    // As it was when it last closed; at first wide enough for the hex pane's
    // full rows and an 80-column line of code beside them, where the screen
    // allows.
    restoreWindowPlacement(*this, kWindowGroup, QSize(1280, 760));
    // A file or folder dropped anywhere on the window opens as File > Open
    // would open it (the panes take no drops of their own).
    setAcceptDrops(true);
}

namespace {

// The local files of a drag, in its order.
QStringList droppedPaths(const QMimeData* data)
{
    // Non-local URLs are skipped; null data or a drag without URLs yields an empty list.
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // An unset guard lets the window close; a refusal returns before anything is saved.
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    saveWindowPlacement(*this, kWindowGroup);
    QSettings().setValue(kClassListSplitKey, m_wndSplitter->saveState());
    QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags carrying no local file are left unaccepted, so the window offers no drop.
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Every local path goes out in one signal, in the drag's order.
    emit filesDropped(paths);
}

// The action is parented to the window but added to no menu or widget, so its shortcut works only
// once a caller adds it to one, as Find Class and New are with addAction.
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
    m_fileOpenFolder = addCommand(QStringLiteral("Open &Folder..."),
                                  QStringLiteral("Open a folder of class files, such as a build's output"));
    m_fileOpenFolder->setToolTip(QStringLiteral("Open Folder"));
    m_fileAddToOpen = addCommand(QStringLiteral("Add &to Open Files..."),
                                 QStringLiteral("Open more files beside those open, their classes looked up after theirs"));
    m_fileCompareWith = addCommand(QStringLiteral("Compare &With..."),
                                   QStringLiteral("Compare the class shown with a class of another file"));
    m_fileCompareWithFolder = addCommand(QStringLiteral("Compare With Fol&der..."),
                                         QStringLiteral("Compare the class shown with a class of a folder"));
    m_compareSelected = addCommand(QStringLiteral("&Compare"),
                                   QStringLiteral("Compare the two classes selected in the class list"));
    // Nothing to compare at start; the class-list handler in OnCreateClient enables Compare only
    // while exactly two lines are selected.
    for (QAction* compare : {m_fileCompareWith, m_fileCompareWithFolder, m_compareSelected})
        compare->setEnabled(false);
    m_fileSave = addCommand(QStringLiteral("&Save"), QStringLiteral("Save the edited classes into the file"));
    m_fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_fileSaveAs = addCommand(QStringLiteral("Save &As..."),
                              QStringLiteral("Save the file with the edited classes under another name"));
    m_fileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_editUndo = addCommand(QStringLiteral("&Undo"), QStringLiteral("Undo the last edit of the class shown"));
    m_editUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_editRedo = addCommand(QStringLiteral("&Redo"), QStringLiteral("Redo the edit last undone"));
    m_editRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_editValue = addCommand(QStringLiteral("Edit &Value..."), QStringLiteral("Change the constant-pool entry"));
    m_editFlags = addCommand(QStringLiteral("Edit &Flags..."), QStringLiteral("Change the access flags"));
    m_editVersion = addCommand(QStringLiteral("Edit V&ersion..."), QStringLiteral("Change the class-file version"));
    m_removeAttribute = addCommand(QStringLiteral("Re&move Attribute"), QStringLiteral("Remove the attribute"));
    m_stripDebug = addCommand(QStringLiteral("Strip &Debug Attributes"),
                              QStringLiteral("Remove the line numbers, local variable tables and source file names"));
    for (QAction* edit : {m_fileSave, m_fileSaveAs, m_editUndo, m_editRedo, m_editValue, m_editFlags, m_editVersion,
                          m_removeAttribute, m_stripDebug})
        edit->setEnabled(false);
    m_appExit = addCommand(QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents"));
    m_appExit->setToolTip(QStringLiteral("Exit"));
    // Exit goes through close(), so closeEvent's guard and settings save apply to it too.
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
    m_viewBytes = addCommand(QStringLiteral("&Bytes"), QStringLiteral("Show or hide the bytes of the class"));
    m_viewBytes->setToolTip(QStringLiteral("Toggle Bytes"));
    m_viewBytes->setCheckable(true);
    m_viewBytes->setChecked(true);
    m_viewCode = addCommand(QStringLiteral("&Code and Details"),
                            QStringLiteral("Show or hide the code of the selected method and the decoded attribute"));
    m_viewCode->setCheckable(true);
    m_viewCode->setChecked(true);
    m_viewMeanings = addCommand(QStringLiteral("&Meanings"),
                                QStringLiteral("Show or hide what each item of the class tree means"));
    m_viewMeanings->setCheckable(true);
    m_viewFilter = addCommand(QStringLiteral("Class &Filter"), QStringLiteral("Show or hide the class list's filter box"));
    m_viewFilter->setCheckable(true);
    m_viewFilter->setChecked(true);
    m_viewReadBeforeFault = addCommand(QStringLiteral("Items &Read Before a Fault"),
                                       QStringLiteral("Show or hide, for a class that fails to parse, what was read before the fault"));
    m_viewReadBeforeFault->setCheckable(true);
    // On by default; each toggle is written back at once.
    m_viewReadBeforeFault->setChecked(QSettings().value(QString::fromLatin1(kReadBeforeFaultSetting), true).toBool());
    connect(m_viewReadBeforeFault, &QAction::toggled, this,
            [](bool shown) { QSettings().setValue(QString::fromLatin1(kReadBeforeFaultSetting), shown); });
    m_findClass = addCommand(QStringLiteral("Find Class"), QStringLiteral("Type to narrow the class list"));
    m_findClass->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Find Class is in no menu, so adding it to the window is what makes Ctrl+F work anywhere in
    // it.
    addAction(m_findClass);

    m_appAbout = addCommand(QStringLiteral("&About Quillon..."),
                            QStringLiteral("Display program information, version number and copyright"));
    m_appAbout->setToolTip(QStringLiteral("About"));
    m_appAbout->setIcon(aboutIcon());

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_fileOpen);
    file->addAction(m_fileOpenFolder);
    file->addAction(m_fileAddToOpen);
    // Kept so its entries can be filled in later; it is empty here.
    m_recentFilesMenu = file->addMenu(QStringLiteral("&Recent Files"));
    file->addSeparator();
    file->addAction(m_fileCompareWith);
    file->addAction(m_fileCompareWithFolder);
    file->addAction(m_compareSelected);
    file->addSeparator();
    file->addAction(m_fileSave);
    file->addAction(m_fileSaveAs);
    file->addSeparator();
    file->addAction(m_appExit);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(m_editUndo);
    edit->addAction(m_editRedo);
    edit->addSeparator();
    edit->addAction(m_editValue);
    edit->addAction(m_editFlags);
    edit->addAction(m_editVersion);
    edit->addAction(m_removeAttribute);
    edit->addAction(m_stripDebug);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // Kept so createProblemsPane can append the dock's toggle after the other View entries.
    m_viewMenu = view;
    view->addAction(m_viewToolBar);
    view->addAction(m_viewStatusBar);
    view->addAction(m_windowSplit);
    view->addSeparator();
    view->addAction(m_viewBytes);
    view->addAction(m_viewCode);
    view->addAction(m_viewMeanings);
    view->addAction(m_viewFilter);
    view->addAction(m_viewReadBeforeFault);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(m_appAbout);
}

void CMainFrame::createAccelerators()
{
    // Ctrl+N starts a new untitled document (the application connects it).
    m_fileNew = addCommand(QStringLiteral("New"), QString());
    m_fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // New is in no menu; adding it to the window makes Ctrl+N live.
    addAction(m_fileNew);

    // Cut, Copy, Paste and the other Undo key have accelerators but no
    // handler: the keys are taken here, so that they do nothing anywhere in
    // the window (the list and the tree would otherwise copy their current
    // line). Ctrl+S and Ctrl+Z are Save's and Undo's.
    const QList<QKeySequence> unhandled = {
        QKeySequence(Qt::ALT | Qt::Key_Backspace),
        QKeySequence(Qt::CTRL | Qt::Key_X),     QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::Key_C),     QKeySequence(Qt::CTRL | Qt::Key_Insert),
        QKeySequence(Qt::CTRL | Qt::Key_V),     QKeySequence(Qt::SHIFT | Qt::Key_Insert),
    };
    // One text-less action owns all these keys, so they trigger it and nothing else.
    auto* nothing = new QAction(this);
    nothing->setShortcuts(unhandled);
    addAction(nothing);

    // Both have only a status prompt; addAction below makes F6 and Shift+F6 work window-wide.
    auto* nextPane = addCommand(QString(), QStringLiteral("Switch to the next window pane"));
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    auto* previousPane = addCommand(QString(), QStringLiteral("Switch back to the previous window pane"));
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // The panes in order: the class list, the tree, the hex pane and the
    // code tabs when shown.
    connect(nextPane, &QAction::triggered, this, [this] { activatePane(1); });
    connect(previousPane, &QAction::triggered, this, [this] { activatePane(-1); });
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
    // Together with the next connection this keeps the check mark and the toolbar in step both
    // ways; setChecked with an unchanged state emits no toggled, so they do not loop.
    connect(m_viewToolBar, &QAction::toggled, m_wndToolBar, &QWidget::setVisible);
    // The toolbar's own context menu can hide it too; keep the check mark true.
    connect(m_wndToolBar, &QToolBar::visibilityChanged, m_viewToolBar, &QAction::setChecked);

    m_wndStatusBar = new QStatusBar(this);
    setStatusBar(m_wndStatusBar);
    // The message pane falls back to the idle prompt when a command prompt
    // goes away.
    connect(m_wndStatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            m_wndStatusBar->showMessage(m_strIdleMessage);
    });
    // Needs m_wndStatusBar, which is why it follows setStatusBar.
    setIdleMessage(kIdlePrompt);
    // Counts the lines a filter shows: a pane of its own, so that command
    // prompts in the message pane do not hide it.
    m_filterCount = new QLabel(m_wndStatusBar);
    m_filterCount->setObjectName(QStringLiteral("FilterCount"));
    m_filterCount->hide();
    m_wndStatusBar->addPermanentWidget(m_filterCount);
    m_wndByteStatus = new QLabel(m_wndStatusBar);
    m_wndByteStatus->setObjectName(QStringLiteral("ByteStatus"));
    m_wndStatusBar->addPermanentWidget(m_wndByteStatus);
    // The key-state indicators. Qt offers no portable way to read the lock
    // keys, so the panes show their names and are not greyed by key state.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(name), m_wndStatusBar);
        indicator->setObjectName(QString::fromLatin1(name));
        indicator->setAlignment(Qt::AlignCenter);
        // Each indicator's minimum is the width of SCRL plus 12 pixels, so all three share one
        // minimum width.
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_wndStatusBar->addPermanentWidget(indicator);
        m_indicators.append(indicator);
    }
    connect(m_viewStatusBar, &QAction::toggled, m_wndStatusBar, &QWidget::setVisible);
}

void CMainFrame::OnCreateClient()
{
    // Above, the class list and the tree beside it; below, across the whole
    // width, the hex pane with the code tabs beside it, so that the hex
    // pane's full rows and an 80-column line of code both fit.
    m_wndVerticalSplitter = new QSplitter(Qt::Vertical, this);
    m_wndVerticalSplitter->setObjectName(QStringLiteral("VerticalSplitter"));
    m_wndSplitter = new QSplitter(Qt::Horizontal, m_wndVerticalSplitter);
    m_wndSplitter->setObjectName(QStringLiteral("Splitter"));
    auto* pane = new CClassListPane(m_wndSplitter);
    m_wndSplitter->addWidget(pane);
    auto* tree = new COpcodeTree(m_wndSplitter);
    m_wndSplitter->addWidget(tree);
    m_wndSplitter->setChildrenCollapsible(true); // the left pane's minimum is 0
    // The class list keeps its width when the window grows or shrinks; the
    // tree takes the rest.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    // Initial sizes first; restoreState then replaces them when a state was saved, and an empty
    // setting leaves them.
    m_wndSplitter->setSizes({kClassListWidth, width()});
    m_wndSplitter->restoreState(QSettings().value(kClassListSplitKey).toByteArray());
    m_wndBottomSplitter = new QSplitter(Qt::Horizontal, m_wndVerticalSplitter);
    m_wndBottomSplitter->setObjectName(QStringLiteral("BottomSplitter"));
    m_wndHexPane = new CHexPane(m_wndBottomSplitter);
    m_wndBottomSplitter->addWidget(m_wndHexPane);
    // Index 0 is the top row and index 1 the lower row; the 2 to 1 stretch gives the top two
    // thirds of any extra height.
    m_wndVerticalSplitter->addWidget(m_wndSplitter);
    m_wndVerticalSplitter->addWidget(m_wndBottomSplitter);
    m_wndVerticalSplitter->setStretchFactor(0, 2);
    m_wndVerticalSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_wndVerticalSplitter);

    // Read and applied before the toggled connection, so restoring the check does not write the
    // setting back.
    const bool meanings = QSettings().value(QString::fromLatin1(kMeaningsSetting), true).toBool();
    m_viewMeanings->setChecked(meanings);
    tree->setMeaningsShown(meanings);
    connect(m_viewMeanings, &QAction::toggled, this, [tree](bool shown) {
        tree->setMeaningsShown(shown);
        QSettings().setValue(QString::fromLatin1(kMeaningsSetting), shown);
    });

    connect(pane, &CClassListPane::filterStatusChanged, this, [this](const QString& text) {
        m_filterCount->setText(text);
        m_filterCount->setVisible(!text.isEmpty());
    });
    connect(m_findClass, &QAction::triggered, pane, [this, pane] {
        // Checking the action fires toggled, which shows the filter through setFilterVisible
        // before the box takes the focus.
        m_viewFilter->setChecked(true);
        pane->focusFilter();
    });
    connect(m_viewFilter, &QAction::toggled, pane, &CClassListPane::setFilterVisible);
    // Two lines selected with Ctrl (or Shift) can be compared.
    pane->classList()->setContextMenuPolicy(Qt::ActionsContextMenu);
    pane->classList()->addAction(m_compareSelected);
    connect(pane->classList(), &CJClassList::selectedCountChanged, m_compareSelected,
            [this](int selected) { m_compareSelected->setEnabled(selected == 2); });

    // View > Split: puts the split bar back where it started.
    connect(m_windowSplit, &QAction::triggered, this, [this] {
        // value(i) yields 0 for a missing pane. With panes of 300 and 900 pixels, total is 1200
        // and the sizes become 350 and 850.
        const int total = m_wndSplitter->sizes().value(0) + m_wndSplitter->sizes().value(1);
        m_wndSplitter->setSizes({kClassListWidth, total - kClassListWidth});
    });

    // Slots on one signal run in connection order, so on a cursor move selectItemAtByte runs
    // before updateByteStatus, and both before the code pane's handler connected in
    // createCodeTabs.
    connect(tree, &QTreeWidget::currentItemChanged, this, &CMainFrame::highlightItemBytes);
    connect(m_wndHexPane, &CHexPane::cursorMoved, this, &CMainFrame::selectItemAtByte);
    connect(m_wndHexPane, &CHexPane::cursorMoved, this, &CMainFrame::updateByteStatus);
    connect(m_wndHexPane, &CHexPane::highlightChanged, this, &CMainFrame::updateByteStatus);
    // Runs before the toggled connection below, so restoring the check writes nothing back and
    // visibility is set by hand.
    restoreBytesLayout();
    connect(m_viewBytes, &QAction::toggled, this, [this](bool visible) {
        m_wndHexPane->setVisible(visible);
        showLowerPanes();
        saveBytesLayout();
    });
    // Each drag of the bar between the upper and lower rows is saved at once, together with the
    // Bytes check.
    connect(m_wndVerticalSplitter, &QSplitter::splitterMoved, this, &CMainFrame::saveBytesLayout);
    // Needs the hex pane and the bottom splitter made above.
    createCodeTabs(tree);
}

void CMainFrame::createCodeTabs(COpcodeTree* tree)
{
    m_wndCodeTabs = new CCodeTabs(m_wndBottomSplitter);
    m_wndBottomSplitter->addWidget(m_wndCodeTabs);
    // The hex pane keeps the width of its rows; the tabs take the rest.
    m_wndBottomSplitter->setStretchFactor(0, 0);
    m_wndBottomSplitter->setStretchFactor(1, 1);
    // Starts the hex pane at its preferred width with the tabs taking the rest, unless a saved
    // state replaces it.
    m_wndBottomSplitter->setSizes({m_wndHexPane->sizeHint().width(), width()});
    QSettings settings;
    m_wndBottomSplitter->restoreState(settings.value(kCodeSplitKey).toByteArray());
    const bool visible = settings.value(kCodeVisibleKey, true).toBool();
    // Set before the handler below is connected, so the restored state is not written straight
    // back.
    m_viewCode->setChecked(visible);
    m_wndCodeTabs->setVisible(visible);
    showLowerPanes();
    connect(m_viewCode, &QAction::toggled, this, [this](bool shown) {
        m_wndCodeTabs->setVisible(shown);
        showLowerPanes();
        QSettings().setValue(kCodeVisibleKey, shown);
    });
    connect(m_wndBottomSplitter, &QSplitter::splitterMoved, this,
            [this] { QSettings().setValue(kCodeSplitKey, m_wndBottomSplitter->saveState()); });

    // After the tree's own links: a byte of the code selects CODE_BYTES in
    // the tree first, then the instruction here, whose bytes are highlighted.
    connect(tree, &QTreeWidget::currentItemChanged, m_wndCodeTabs,
            [this, tree](QTreeWidgetItem* item) { m_wndCodeTabs->showItem(*tree, item); });
    CCodePane* code = m_wndCodeTabs->codePane();
    connect(code, &CCodePane::instructionChosen, m_wndHexPane, &CHexPane::setHighlight);
    connect(m_wndHexPane, &CHexPane::cursorMoved, code, &CCodePane::chooseInstructionAtByte);
}

void CMainFrame::showLowerPanes()
{
    // With both Bytes and Code off the whole lower row hides, leaving the vertical splitter's
    // height to the top row.
    m_wndBottomSplitter->setVisible(m_viewBytes->isChecked() || m_viewCode->isChecked());
}

void CMainFrame::restoreBytesLayout()
{
    const QSettings settings;
    // Restores the split between the top and lower rows; an empty setting leaves it as built.
    m_wndVerticalSplitter->restoreState(settings.value(kBytesSplitKey).toByteArray());
    const bool visible = settings.value(kBytesVisibleKey, true).toBool();
    m_viewBytes->setChecked(visible);
    m_wndHexPane->setVisible(visible);
}

void CMainFrame::saveBytesLayout() const
{
    QSettings settings;
    // Both values are saved together, since toggling Bytes and moving the bar both call this.
    settings.setValue(kBytesVisibleKey, m_viewBytes->isChecked());
    settings.setValue(kBytesSplitKey, m_wndVerticalSplitter->saveState());
}

void CMainFrame::setIdleMessage(const QString& message)
{
    // Stored so the messageChanged handler can put it back when a later message clears;
    // showMessage without a timeout keeps it until replaced.
    m_strIdleMessage = message;
    m_wndStatusBar->showMessage(message);
}

void CMainFrame::showClassBytes(ClassBytes bytes)
{
    // Resets any parse-failure message to the idle prompt.
    setIdleMessage(kIdlePrompt);
    m_wndHexPane->setBytes(std::move(bytes));
    // The tabs and the highlight are redone by hand for the current item against the new bytes, as
    // the tree's selection may not change.
    m_wndCodeTabs->showItem(*opcodeTree(), opcodeTree()->currentItem());
    highlightItemBytes(opcodeTree()->currentItem());
    updateByteStatus();
}

void CMainFrame::showParseFailure(ClassBytes bytes, std::size_t stopOffset, const std::string& message)
{
    m_wndHexPane->setBytes(std::move(bytes));
    // The tabs must not map the new bytes through the last class's code.
    m_wndCodeTabs->showItem(*opcodeTree(), opcodeTree()->currentItem());
    // The mark and the cursor both sit at the byte where parsing stopped.
    m_wndHexPane->setMark(stopOffset);
    m_wndHexPane->setCursorOffset(stopOffset);
    // As the idle message it comes back after each command prompt, until showClassBytes restores
    // Ready.
    setIdleMessage(QString::fromStdString(message));
    updateByteStatus();
}

void CMainFrame::createProblemsPane()
{
    // The dock takes ownership of the pane through setWidget.
    m_problemsPane = new CProblemsPane;
    m_problemsDock = new QDockWidget(QStringLiteral("Problems"), this);
    m_problemsDock->setObjectName(QStringLiteral("problemsDock"));
    m_problemsDock->setWidget(m_problemsPane);
    addDockWidget(Qt::BottomDockWidgetArea, m_problemsDock);
    m_problemsDock->hide(); // View > Problems shows it
    // The dock's own toggle action tracks its visibility, including a close from its title bar.
    QAction* toggle = m_problemsDock->toggleViewAction();
    toggle->setText(QStringLiteral("&Problems"));
    toggle->setStatusTip(QStringLiteral("Show or hide the rules of the class-file format that the class shown breaks"));
    m_viewMenu->addAction(toggle);
    connect(m_problemsPane, &CProblemsPane::problemChosen, this, &CMainFrame::showProblemItem);
}

void CMainFrame::showProblemItem(ByteRange range)
{
    COpcodeTree* tree = opcodeTree();
    // When no item holds the range the tree is left as it is; the hex pane still moves.
    if (QTreeWidgetItem* item = tree->itemHolding(range)) {
        for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        // Making the item current also highlights its whole range through highlightItemBytes; the
        // call below then narrows it to the problem's range, so this order matters.
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
    }
    // The problem's own bytes, which may be fewer than its item's.
    m_wndHexPane->setHighlight(range);
    m_wndHexPane->setCursorOffset(range.start);
}

void CMainFrame::highlightItemBytes(QTreeWidgetItem* item)
{
    m_wndHexPane->setHighlight(itemRange(item));
}

void CMainFrame::selectItemAtByte(std::size_t offset)
{
    COpcodeTree* tree = opcodeTree();
    // An empty tree has nothing to select.
    if (tree->topLevelItemCount() == 0)
        return;
    // Finds the deepest item holding the offset under the first top-level item only, given how to
    // count, reach and range an item's children.
    QTreeWidgetItem* item = deepestItemHolding(
        tree->topLevelItem(0), static_cast<std::uint32_t>(offset),
        [](QTreeWidgetItem* parent) { return static_cast<std::size_t>(parent->childCount()); },
        [](QTreeWidgetItem* parent, std::size_t i) { return parent->child(static_cast<int>(i)); }, itemRange);
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    // Becoming current fires highlightItemBytes, so the hex highlight moves to the item's range.
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}

void CMainFrame::updateByteStatus()
{
    // With no bytes shown the pane is blanked rather than showing an offset.
    if (m_wndHexPane->byteCount() == 0) {
        m_wndByteStatus->clear();
        return;
    }
    m_wndByteStatus->setText(QString::fromStdString(
        HexLayout::byteStatusText(m_wndHexPane->cursorOffset(), m_wndHexPane->highlight().size())));
}

CClassListPane* CMainFrame::classListPane() const
{
    // The casts depend on OnCreateClient adding the class-list pane at index 0 and the tree at
    // index 1.
    return static_cast<CClassListPane*>(m_wndSplitter->widget(0));
}

CJClassList* CMainFrame::classList() const
{
    return classListPane()->classList();
}

COpcodeTree* CMainFrame::opcodeTree() const
{
    return static_cast<COpcodeTree*>(m_wndSplitter->widget(1));
}

void CMainFrame::activatePane(int step)
{
    // Hidden hex and code panes are left out of the cycle; for the tabs, the current tab's widget
    // stands for the pane.
    QList<QWidget*> panes{classList(), opcodeTree()};
    if (m_wndHexPane->isVisible())
        panes.append(m_wndHexPane);
    if (m_wndCodeTabs->isVisible())
        panes.append(m_wndCodeTabs->currentWidget());
    int current = -1;
    for (int i = 0; i < panes.size(); ++i) {
        // Only focus on the listed widget itself counts, not on a widget inside it.
        if (panes[i]->hasFocus())
            current = i;
    }
    // When no pane has the focus, both keys go to the class list.
    const int next = current < 0 ? 0 : (current + step + static_cast<int>(panes.size())) % static_cast<int>(panes.size());
    panes[next]->setFocus(Qt::OtherFocusReason);
}
