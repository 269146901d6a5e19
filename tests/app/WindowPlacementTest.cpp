// The main window and the comparison window reopen where, and as large as,
// they were when they closed, maximised if they were, fitted to a smaller
// screen; the main window keeps the class list's width too. At its first
// size the window gives an 80-column line of code room beside the hex
// pane's full rows.
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CCompareFrame.hpp"
#include "CHexPane.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "ClassPath.hpp"
#include "CodeClass.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "WindowPlacement.hpp"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

TEST(FittedToScreen, ShrinksAndMovesARectangleIntoTheAvailableArea)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect secondScreen(1920, 0, 1280, 1024);
    struct Case {
        QRect saved, available, fitted;
    };
    const Case cases[] = {
        {QRect(10, 20, 800, 600), screen, QRect(10, 20, 800, 600)},          // fits: as it was
        {QRect(100, 50, 2500, 1400), screen, QRect(0, 0, 1024, 768)},        // larger: the whole screen
        {QRect(600, 500, 800, 600), screen, QRect(224, 168, 800, 600)},      // past the right and bottom
        {QRect(-300, -40, 800, 600), screen, QRect(0, 0, 800, 600)},         // past the left and top
        {QRect(3000, 100, 800, 600), secondScreen, QRect(2400, 100, 800, 600)}, // a screen right of another
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedToScreen(c.saved, c.available), c.fitted) << c.saved.x() << "," << c.saved.y();
}

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A rectangle well inside the screen, unlike any default.
    static QRect somewhere()
    {
        const QRect screen = available();
        return QRect(screen.left() + 31, screen.top() + 17, screen.width() * 3 / 4, screen.height() * 2 / 3);
    }

    static antlr::RefAST someClass()
    {
        const ParseOutcome parsed = parseBytes(simpleClass("a/A"));
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        return parsed.tree;
    }
};

TEST_F(WindowPlacement, TheMainWindowReopensAtTheSizePlaceAndSplitItClosedWith)
{
    {
        CMainFrame first;
        first.show();
        first.setGeometry(somewhere());
        QApplication::processEvents();
        first.splitter()->setSizes({210, first.splitter()->width() - 210});
        first.close();
    }
    CMainFrame next;
    next.show();
    QApplication::processEvents();
    EXPECT_EQ(next.geometry(), somewhere());
    EXPECT_FALSE(next.isMaximized());
    EXPECT_EQ(next.splitter()->sizes().value(0), 210);
}

TEST_F(WindowPlacement, AWindowClosedMaximisedReopensMaximisedAndKeepsItsNormalPlace)
{
    {
        CMainFrame first;
        first.show();
        first.setGeometry(somewhere());
        QApplication::processEvents();
        first.showMaximized();
        QApplication::processEvents();
        first.close();
    }
    CMainFrame next;
    next.show();
    QApplication::processEvents();
    EXPECT_TRUE(next.isMaximized());
    EXPECT_EQ(next.normalGeometry(), somewhere());
}

TEST_F(WindowPlacement, APlaceKeptFromALargerScreenIsFittedToThisOne)
{
    const QRect screen = available();
    QSettings().setValue(QStringLiteral("Window/Geometry"),
                         QRect(screen.left() - 400, screen.top() + 100, screen.width() + 900, screen.height() + 500));
    CMainFrame next;
    next.show();
    QApplication::processEvents();
    // The whole screen; the platform may nudge it to keep its frame in view.
    EXPECT_EQ(next.size(), screen.size());
    EXPECT_TRUE(screen.contains(next.geometry().topLeft()));
}

TEST_F(WindowPlacement, WithNothingKeptTheClassListHasItsFirstWidth)
{
    CMainFrame first;
    first.show();
    QApplication::processEvents();
    EXPECT_EQ(first.splitter()->sizes().value(0), CMainFrame::kClassListWidth);
    EXPECT_LE(first.width(), available().width());
}

TEST_F(WindowPlacement, TheComparisonWindowReopensAsTheLastOneWas)
{
    {
        auto* first = new CCompareFrame(someClass(), QStringLiteral("left"), someClass(), QStringLiteral("right"));
        first->show();
        first->setGeometry(somewhere());
        QApplication::processEvents();
        first->close(); // deletes itself
    }
    QApplication::processEvents();
    {
        CCompareFrame next(someClass(), QStringLiteral("left"), someClass(), QStringLiteral("right"));
        next.show();
        QApplication::processEvents();
        EXPECT_EQ(next.geometry(), somewhere());
        next.showMaximized();
        QApplication::processEvents();
    }
    CCompareFrame last(someClass(), QStringLiteral("left"), someClass(), QStringLiteral("right"));
    last.show();
    QApplication::processEvents();
    EXPECT_TRUE(last.isMaximized());
}

TEST_F(WindowPlacement, AtTheFirstSizeAnEightyColumnLineOfCodeFitsBesideTheHexPanesFullRows)
{
    TemporaryDirectory directory;
    {
        CQuillonApp app;
        ASSERT_TRUE(app.InitInstance({QStringLiteral("quillon")}));
        CMainFrame& frame = *app.mainFrame();
        frame.resize(1280, 760); // the first size, where the screen is large enough
        const std::string jar = directory.file("code.jar");
        writeArchive(jar, {{"c/Code.class", codeClass()}});
        app.OpenFile(jar);
        // A method's code shows, with its margin of lines and ranges.
        for (QTreeWidgetItem* item : allItems(*frame.opcodeTree()))
            if (item->text(0).startsWith(QStringLiteral("CODE_BYTES:"))) {
                frame.opcodeTree()->setCurrentItem(item);
                break;
            }
        QApplication::processEvents();
        const CHexPane& hex = *frame.hexPane();
        EXPECT_GE(hex.width(), hex.sizeHint().width());
        const CCodePane& code = *frame.codeTabs()->codePane();
        ASSERT_FALSE(code.toPlainText().isEmpty());
        const int textWidth = code.viewport()->width() - 2 * static_cast<int>(code.document()->documentMargin());
        EXPECT_GE(textWidth / code.fontMetrics().horizontalAdvance(QLatin1Char('0')), 80);
    }
    resetClassSources();
}

} // namespace
