/*
 * Builds the Navigate menu, its toolbar buttons and the tree's links, and passes the work on to
 * two owned helpers. CReferenceSearches handles the index, the Usages pane and the list searches.
 * CNavigationHistory handles going to a place, Back and Forward. Most public methods only forward
 * to one of them. An event filter on the opcode tree's viewport and on the tree turns items that
 * point somewhere into links: underlined under the mouse, followed by Ctrl+click or Enter. The
 * same filter, installed on the whole application, also takes Escape during indexing and the
 * mouse's side buttons.
 */
#include "CReferenceNavigator.hpp"

#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CUsagesPane.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ClassTreeItems.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

using T = ClassFileTokenTypes;

CReferenceNavigator::CReferenceNavigator(CMainFrame* frame)
    : m_frame(frame), m_searches(std::make_unique<CReferenceSearches>(frame))
{

    // Each action is parented to the frame and added to it, so its shortcut works anywhere in the
    // main window even when the action is in no menu.
    const auto command = [this, frame](const QString& text, const QKeySequence& key, const QString& tip) {
        auto* action = new QAction(text, frame);
        action->setShortcut(key);
        action->setStatusTip(tip);
        frame->addAction(action);
        return action;
    };
    m_findUsages = command(QStringLiteral("Find &Usages"), QKeySequence(Qt::ALT | Qt::Key_F7),
                           QStringLiteral("List every use of what the selected item refers to"));
    m_findInClasses = command(QStringLiteral("&Find in Classes..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                              QStringLiteral("List every use of a string, a number or a text"));
    m_goToDeclaration = command(QStringLiteral("Go to &Declaration"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                QStringLiteral("Go to what the selected item refers to"));
    m_back = command(QStringLiteral("&Back"), QKeySequence(Qt::ALT | Qt::Key_Left),
                     QStringLiteral("Go back to the place visited before"));
    m_forward = command(QStringLiteral("&Forward"), QKeySequence(Qt::ALT | Qt::Key_Right),
                        QStringLiteral("Go forward again"));
    // These three list commands have no shortcut and are reached only from the Navigate menu.
    m_subclasses = command(QStringLiteral("&Subclasses and Implementers"), QKeySequence(),
                           QStringLiteral("List the classes that extend or implement the selected class directly"));
    m_allSubclasses = command(QStringLiteral("&All Subclasses and Implementers"), QKeySequence(),
                              QStringLiteral("List every class that extends or implements the selected class"));
    m_overriding = command(QStringLiteral("&Overriding Methods"), QKeySequence(),
                           QStringLiteral("List the methods that override the selected method"));
    m_back->setIcon(frame->style()->standardIcon(QStyle::SP_ArrowBack));
    m_forward->setIcon(frame->style()->standardIcon(QStyle::SP_ArrowForward));

    QMenu* navigate = new QMenu(QStringLiteral("&Navigate"), frame);
    navigate->addActions({m_back, m_forward});
    navigate->addSeparator();
    navigate->addActions({m_goToDeclaration, m_findUsages, m_findInClasses});
    navigate->addActions({m_subclasses, m_allSubclasses, m_overriding});
    navigate->addSeparator();
    navigate->addAction(m_searches->usagesDock()->toggleViewAction());
    // Before Help, as menus of the kind stand.
    QAction* help = frame->menuBar()->actions().isEmpty() ? nullptr : frame->menuBar()->actions().last();
    // A null `help` (an empty menu bar) makes insertMenu append the Navigate menu at the end.
    frame->menuBar()->insertMenu(help, navigate);
    frame->toolBar()->addSeparator();
    frame->toolBar()->addAction(m_back);
    frame->toolBar()->addAction(m_forward);

    COpcodeTree* tree = frame->opcodeTree();
    // The tree's context menu (built by the class editor) shows these first.
    tree->addAction(m_goToDeclaration);
    tree->addAction(m_findUsages);

    m_history = std::make_unique<CNavigationHistory>(frame, m_back, m_forward);

    // The lambdas read the selection when the action fires, not when it is connected.
    connect(m_findUsages, &QAction::triggered, this, [this] { findUsages(selectedTarget()); });
    connect(m_findInClasses, &QAction::triggered, m_searches.get(), &CReferenceSearches::openFindInClassesDialog);
    connect(m_subclasses, &QAction::triggered, this, [this] { findSubclasses(selectedTarget(), false); });
    connect(m_allSubclasses, &QAction::triggered, this, [this] { findSubclasses(selectedTarget(), true); });
    connect(m_overriding, &QAction::triggered, this, [this] { findOverriding(selectedTarget()); });
    connect(m_goToDeclaration, &QAction::triggered, this, &CReferenceNavigator::goToDeclaration);
    connect(m_back, &QAction::triggered, this, &CReferenceNavigator::back);
    connect(m_forward, &QAction::triggered, this, &CReferenceNavigator::forward);
    connect(m_searches->usagesPane(), &CUsagesPane::useActivated, this,
            [this](const QString& className, std::uint32_t offset) { goTo(className.toStdString(), offset); });

    // Items that point somewhere are links: underlined under the mouse in the
    // Meaning column, followed by Ctrl+click or Enter.
    tree->setMouseTracking(true);
    // Mouse moves and clicks reach the viewport, while key presses reach the tree itself. Both
    // need the filter.
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    // The Code tab shows its own links; following one goes through here,
    // for the history.
    CCodePane* code = frame->codeTabs()->codePane();
    connect(code, &CCodePane::followRequested, this, &CReferenceNavigator::goToDeclaration);
    connect(code, &CCodePane::instructionRequested, this, &CReferenceNavigator::goToInstruction);
    code->addAction(m_goToDeclaration);
    code->addAction(m_findUsages);
    // The item under the mouse goes with the items of the class shown.
    connect(tree->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_hovered = nullptr; });
    connect(tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_hovered = nullptr; });
    // The application-wide filter sees every event of every object, which the Escape and
    // side-button handling below needs. The destructor removes it so that no event is passed to a
    // destroyed filter.
    qApp->installEventFilter(this);
}

CReferenceNavigator::~CReferenceNavigator()
{
    qApp->removeEventFilter(this);
}

// ---- The index and its searches ----

void CReferenceNavigator::startIndexing()
{
    // Places in the history belong to what was open before, so the history is emptied before a new
    // index starts.
    m_history->clear();
    m_searches->startIndexing();
}

void CReferenceNavigator::cancelIndexing()
{
    m_searches->cancelIndexing();
}

bool CReferenceNavigator::isIndexing() const
{
    return m_searches->isIndexing();
}

const ReferenceIndex& CReferenceNavigator::index() const
{
    return m_searches->index();
}

void CReferenceNavigator::finishIndexing()
{
    m_searches->finishIndexing();
}

CUsagesPane* CReferenceNavigator::usagesPane() const
{
    return m_searches->usagesPane();
}

bool CReferenceNavigator::isListing() const
{
    return m_searches->isListing();
}

void CReferenceNavigator::finishListing()
{
    m_searches->finishListing();
}

QDockWidget* CReferenceNavigator::usagesDock() const
{
    return m_searches->usagesDock();
}

void CReferenceNavigator::findUsages(const ItemTarget& target)
{
    m_searches->findUsages(target);
}

void CReferenceNavigator::findInClasses(const QString& text, int mode, bool ignoreCase)
{
    m_searches->findInClasses(text, mode, ignoreCase);
}

void CReferenceNavigator::findSubclasses(const ItemTarget& target, bool all)
{
    m_searches->findSubclasses(target, all);
}

void CReferenceNavigator::findOverriding(const ItemTarget& target)
{
    m_searches->findOverriding(target);
}

// ---- Going to places ----

bool CReferenceNavigator::goTo(const std::string& className, std::uint32_t byteOffset, bool outermostItem)
{
    return m_history->goTo(className, byteOffset, outermostItem);
}

void CReferenceNavigator::goToDeclaration()
{
    m_history->goToDeclaration();
}

void CReferenceNavigator::goToInstruction(std::size_t instruction)
{
    m_history->goToInstruction(instruction);
}

void CReferenceNavigator::back()
{
    m_history->back();
}

void CReferenceNavigator::forward()
{
    m_history->forward();
}

// ---- The selection and its links ----

ItemTarget CReferenceNavigator::selectedTarget() const
{
    return targetOfSelection(m_frame);
}

bool CReferenceNavigator::isLinkItem(QTreeWidgetItem* item) const
{
    COpcodeTree* tree = m_frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    // With no class shown, no item, or a top-level item, there is nothing to follow.
    if (!root || !item || !item->parent())
        return false;
    const ItemNode found = nodeOfPath(root, pathOf(item));
    if (!found.node || found.poolIndex > 0)
        return false;
    const int type = found.node->getType();
    if (type == T::FIELD_INFO || type == T::METHOD_INFO || type == T::THIS_CLASS || type == T::THIS_INTERFACE)
        return false; // declarations, not references
    // Only a nonzero pool index counts as a link. A zero entry, such as the super_class of a class
    // with no superclass, refers to nothing.
    return isPoolIndexItem(found.node, found.parent) && shortValue(found.node) != 0;
}

void CReferenceNavigator::hoverLink(QTreeWidgetItem* item)
{
    COpcodeTree* tree = m_frame->opcodeTree();
    // Mouse moves over the same item change nothing, which avoids resetting the font on every
    // move.
    if (item == m_hovered)
        return;
    constexpr int kMeaningColumn = 1;
    // The previous link loses its underline before the new one gains it, so at most one item is
    // underlined at a time.
    if (m_hovered) {
        QFont font = m_hovered->font(kMeaningColumn);
        font.setUnderline(false);
        m_hovered->setFont(kMeaningColumn, font);
    }
    m_hovered = item;
    if (item) {
        QFont font = item->font(kMeaningColumn);
        font.setUnderline(true);
        item->setFont(kMeaningColumn, font);
        // The pointing-hand cursor is set on the viewport only while a link is under the mouse,
        // and it is unset otherwise.
        tree->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        tree->viewport()->unsetCursor();
    }
}

bool CReferenceNavigator::eventFilter(QObject* watched, QEvent* event)
{
    COpcodeTree* tree = m_frame->opcodeTree();
    if (watched == tree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            QTreeWidgetItem* item = tree->itemAt(at);
            // Links react only in the Meaning column (column 1). The count check keeps a
            // single-column tree from treating column 1 as present.
            const bool inMeaning = tree->columnCount() > 1 && tree->columnAt(at.x()) == 1;
            hoverLink(inMeaning && isLinkItem(item) ? item : nullptr);
        } else if (event->type() == QEvent::Leave) {
            hoverLink(nullptr);
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint());
            // Ctrl+click is taken on any item, and goToDeclaration decides whether it leads
            // anywhere. The item is made current first because goToDeclaration works from the
            // selection. Returning true keeps the click from doing its usual selection handling a
            // second time.
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && item) {
                tree->setCurrentItem(item);
                goToDeclaration();
                return true;
            }
        }
    } else if (watched == tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is taken only on a link item, so on other items it keeps its normal behavior in
        // the tree.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isLinkItem(tree->currentItem())) {
            goToDeclaration();
            return true;
        }
    }
    // While the index is being built, Escape anywhere in the window cancels
    // it, and still does what it does where it is pressed (clearing the
    // class filter, say).
    if (event->type() == QEvent::KeyPress && m_searches->isIndexing()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only widgets of the main window count, so Escape in a separate dialog does not cancel
        // indexing. The filter does not return true here, so Escape still reaches the widget it
        // was pressed in.
        if (widget && widget->window() == m_frame && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_searches->cancelIndexingAndSay();
    }
    // The mouse's side buttons anywhere in the window go back and forward.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget && widget->window() == m_frame
            && (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton)) {
            // The press is consumed, so the widget under the mouse does not also handle the side
            // button.
            mouse->button() == Qt::BackButton ? back() : forward();
            return true;
        }
    }
    // Every other event goes on as usual, because the base filter stops nothing.
    return QObject::eventFilter(watched, event);
}
