/*
 * Builds a comparison window over two parsed class trees, which it keeps for its lifetime. It
 * holds a CCompareView in the middle, a toolbar with the previous and next difference actions and
 * the two comparison options, and a permanent status label of counts. compare rebuilds both sides
 * from the stored roots, as meaning items or raw items, leaving out the debug attributes when
 * asked. It hands both sides to the view and refreshes the count and the navigation actions.
 * compare runs once at construction and again on each toggle of either option.
 */
#include "CCompareFrame.hpp"

#include "AppResources.hpp"
#include "CCompareView.hpp"
#include "ClassComparison.hpp"
#include "ClassTreeProjection.hpp"
#include "WindowPlacement.hpp"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QToolBar>

#include <set>
#include <string>

namespace {

// The attributes that a build with other debug settings writes otherwise.
// Where the last comparison window was, for the next one.
const QString kPlacementGroup = QStringLiteral("CompareWindow");

// Passed to both sides when Ignore Debug Attributes is checked; otherwise an empty set leaves
// everything in.
const std::set<std::string> kDebugAttributes = {"LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable",
                                                "SourceFile"};

// The label function given to rawItems: each raw item reads as nodeItemLabel gives it for its pool
// number and node.
std::string rawLabel(int poolNumber, const RefAST& node)
{
    return nodeItemLabel(poolNumber, node);
}

} // namespace

CCompareFrame::CCompareFrame(antlr::RefAST left, const QString& leftTitle, antlr::RefAST right,
                             const QString& rightTitle, QWidget* parent)
    : QMainWindow(parent), m_leftRoot(std::move(left)), m_rightRoot(std::move(right)), m_leftTitle(leftTitle),
      m_rightTitle(rightTitle), m_view(new CCompareView(this)), m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("CCompareFrame"));
    setWindowFlag(Qt::Window);
    // The window deletes itself on close, and its destructor then saves the placement.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(applicationIcon());
    setWindowTitle(QStringLiteral("%1 - %2 - Compare").arg(leftTitle, rightTitle));
    setCentralWidget(m_view);

    m_next = new QAction(QStringLiteral("&Next Difference"), this);
    m_next->setShortcut(QKeySequence(Qt::Key_F8));
    m_next->setStatusTip(QStringLiteral("Select the next difference on both sides"));
    m_previous = new QAction(QStringLiteral("&Previous Difference"), this);
    m_previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    m_previous->setStatusTip(QStringLiteral("Select the previous difference on both sides"));
    m_ignoreDebug = new QAction(QStringLiteral("Ignore &Debug Attributes"), this);
    m_ignoreDebug->setStatusTip(
        QStringLiteral("Leave out LineNumberTable, LocalVariableTable, LocalVariableTypeTable and SourceFile"));
    m_ignoreDebug->setCheckable(true);
    m_raw = new QAction(QStringLiteral("&Raw Items"), this);
    m_raw->setStatusTip(QStringLiteral("Compare the class trees item by item as they read, pool numbers included"));
    m_raw->setCheckable(true);

    auto* tools = new QToolBar(QStringLiteral("Compare"), this);
    tools->setObjectName(QStringLiteral("CompareToolbar"));
    tools->addAction(m_previous);
    tools->addAction(m_next);
    tools->addSeparator();
    tools->addAction(m_ignoreDebug);
    tools->addAction(m_raw);
    addToolBar(Qt::TopToolBarArea, tools);

    m_summary->setObjectName(QStringLiteral("DifferenceCount"));
    statusBar()->addPermanentWidget(m_summary);

    // The view moves the selection on both sides and returns that difference's number for the
    // status bar.
    connect(m_next, &QAction::triggered, this, [this] { showDifferenceNumber(m_view->nextDifference()); });
    connect(m_previous, &QAction::triggered, this, [this] { showDifferenceNumber(m_view->previousDifference()); });
    // Toggling either option redoes the whole comparison from the stored roots.
    connect(m_ignoreDebug, &QAction::toggled, this, &CCompareFrame::compare);
    connect(m_raw, &QAction::toggled, this, &CCompareFrame::compare);

    compare();
    restoreWindowPlacement(*this, kPlacementGroup, QSize(1100, 720));
}

CCompareFrame::~CCompareFrame()
{
    // Here rather than on close: the window also goes with the main window.
    saveWindowPlacement(*this, kPlacementGroup);
}

// Counts use the locale's digit grouping. E.g. 3 changed, 1 only left and 0 only right give "4
// differences: 3 changed, 1 only left, 0 only right"; a total of 1 uses "difference".
QString CCompareFrame::summaryText(std::size_t changed, std::size_t onlyLeft, std::size_t onlyRight)
{
    const std::size_t total = changed + onlyLeft + onlyRight;
    if (total == 0)
        return QStringLiteral("No differences");
    const QLocale locale;
    return QStringLiteral("%1 %2: %3 changed, %4 only left, %5 only right")
        .arg(locale.toString(static_cast<qulonglong>(total)), total == 1 ? QStringLiteral("difference")
                                                                         : QStringLiteral("differences"),
             locale.toString(static_cast<qulonglong>(changed)), locale.toString(static_cast<qulonglong>(onlyLeft)),
             locale.toString(static_cast<qulonglong>(onlyRight)));
}

void CCompareFrame::compare()
{
    // A copy of kDebugAttributes when checked, else an empty set; the raw and meaning modes both
    // take this same set.
    const std::set<std::string> ignored = m_ignoreDebug->isChecked() ? kDebugAttributes : std::set<std::string>();
    if (m_raw->isChecked()) {
        m_view->setComparison(rawItems(m_leftRoot, rawLabel, ignored), rawItems(m_rightRoot, rawLabel, ignored),
                              m_leftTitle, m_rightTitle);
    } else {
        m_view->setComparison(meaningItems(m_leftRoot, ignored), meaningItems(m_rightRoot, ignored), m_leftTitle,
                              m_rightTitle);
    }
    const DifferenceCounts counts = m_view->differenceCounts();
    m_summary->setText(summaryText(counts.changed, counts.onlyLeft, counts.onlyRight));
    // Both navigation actions are disabled when the sides agree. Any old "Difference n of m"
    // message is cleared, since the numbering may have changed.
    m_next->setEnabled(counts.total() > 0);
    m_previous->setEnabled(counts.total() > 0);
    statusBar()->clearMessage();
}

// Only a number above 0 is shown, against the total of the current comparison, e.g. "Difference 2
// of 5"; any other number leaves the status bar as it is.
void CCompareFrame::showDifferenceNumber(int number)
{
    if (number > 0) {
        statusBar()->showMessage(
            QStringLiteral("Difference %1 of %2").arg(number).arg(static_cast<qulonglong>(m_view->differenceCounts().total())));
    }
}
