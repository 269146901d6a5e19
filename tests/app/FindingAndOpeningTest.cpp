// Finding and opening in the window: the class list's filter, files dropped
// on the window, and folders opened with File > Open Folder or named on the
// command line.
#include "CClassListPane.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "ClassPath.hpp"
#include "TestFiles.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the folder dialog with a path and counts message boxes.
class FolderPrompts : public UserPrompts {
public:
    // Path that openFolderName hands back. An empty value makes Open Folder act as if the dialog
    // was cancelled, which the last folder test relies on.
    QString m_folder;
    // Counts showError calls, so a test can assert that no message box came up.
    int m_errors = 0;
    // Tests open files by calling OpenFile directly, so the file dialog is never answered.
    QString openFileName(QWidget*, const QStringList&) override { return QString(); }
    QString openFolderName(QWidget*) override { return m_folder; }
    // Answers every modal dialog with 0 without showing it, so no test blocks on one.
    int runModal(QDialog&) override { return 0; }
    void showError(const QString&, const QString&) override { ++m_errors; }
};

// Lets the window run until `app` has listed the folder it opens.
void waitForFolderListing(CQuillonApp& app)
{
    // Polls for up to 30000 ms. processEvents lets the listing's queued work run, and the cap
    // turns a listing that never ends into a failed assertion rather than a hang.
    QElapsedTimer waited;
    waited.start();
    while (app.isListingFolder() && waited.elapsed() < 30000)
        QApplication::processEvents();
    // A fatal gtest assertion in a void helper returns only from the helper, so the calling test
    // goes on with the failure recorded.
    ASSERT_FALSE(app.isListingFolder());
}

// Drags `path` onto the window and drops it there, as a file manager does;
// false when the window refused the drag.
bool dropOnto(CMainFrame& frame, const std::string& path)
{
    // One local file URL, the form a file manager puts in a drag.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    // The drop is sent only when the enter event was accepted, so false means the window refused
    // the drag before any drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    // True says only that the drag was accepted; each test checks what the drop then opened.
    return true;
}

class FindingAndOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake prompts go in before InitInstance, so any dialog raised during start-up reaches
        // them rather than the real UI.
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        // Clearing the settings keeps recent files and view options saved by earlier runs out of
        // these checks.
        QSettings().clear();
        m_jar = m_dir.file("lib.jar");
        std::vector<ArchiveEntry> entries;
        // Five classes over packages a, b and c. The LocalCache pair is written inner class first,
        // yet the filter test expects c.LocalCache first, so the list's order is not the
        // archive's.
        for (const char* name : {"a/CharRange", "a/CharSet", "b/Other", "c/LocalCache$Segment", "c/LocalCache"})
            entries.push_back({std::string(name) + ".class", simpleClass(name)});
        writeArchive(m_jar, entries);
    }

    void TearDown() override
    {
        // Restores the previous prompts so the global hook never points at m_prompts after the
        // fixture is gone.
        installUserPrompts(m_previousPrompts);
        // Clears the class sources a test opened, so roots such as the folder checked with
        // classPathRoots do not reach the next test.
        resetClassSources();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CJClassList& list() { return *frame().classList(); }
    QLineEdit& filterBox() { return *frame().classListPane()->filterBox(); }

    // Names of the rows now shown, in list order, so the filter's effect can be compared as a
    // whole.
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (int row = 0; row < list().count(); ++row)
            names.push_back(list().itemName(row));
        return names;
    }

    // Gives -1 when no row is selected, for example while the chosen class is filtered out.
    int selectedRow()
    {
        const QModelIndexList rows = list().selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // Heading of the opcode tree's first top-level item, which names the class on show. Gives an
    // empty string when the tree is empty.
    std::string shownClass()
    {
        const COpcodeTree& tree = *frame().opcodeTree();
        return tree.topLevelItemCount() ? tree.topLevelItem(0)->text(0).toStdString() : std::string();
    }

    // Members are destroyed in reverse order, so m_app goes before m_dir and m_prompts and never
    // outlives the files or the prompts it uses.
    FolderPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
    std::string m_jar;
};

// ---- The filter ------------------------------------------------------------------

TEST_F(FindingAndOpening, TypingNarrowsTheListAndCountsInTheStatusBar)
{
    m_app.OpenFile(m_jar);
    QLabel& count = *frame().filterCountPane();
    // The count stays hidden until some filter text is typed.
    EXPECT_TRUE(count.isHidden());

    // CRange matches CharRange but not CharSet, and LCS later matches only LocalCache$Segment, so
    // capitals in the text can stand for the starts of words. localcache shows that case is
    // ignored for a plain run of letters.
    QTest::keyClicks(&filterBox(), "CRange");
    EXPECT_EQ(listed(), std::vector<std::string>{"a.CharRange"});
    EXPECT_EQ(count.text(), "1 of 5 classes");
    EXPECT_FALSE(count.isHidden());

    filterBox().setText("localcache");
    EXPECT_EQ(listed(), (std::vector<std::string>{"c.LocalCache", "c.LocalCache$Segment"}));
    filterBox().setText("LCS");
    EXPECT_EQ(listed(), std::vector<std::string>{"c.LocalCache$Segment"});
    filterBox().setText("nothing like it");
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(count.text(), "0 of 5 classes");

    // Escape empties the box, brings back all five rows and hides the count.
    QTest::keyClick(&filterBox(), Qt::Key_Escape);
    EXPECT_EQ(filterBox().text(), "");
    EXPECT_EQ(list().count(), 5);
    EXPECT_TRUE(count.isHidden());
}

TEST_F(FindingAndOpening, EnterShowsTheFirstMatchAndDownThenEnterTheChosenOne)
{
    m_app.OpenFile(m_jar);
    // Opening shows the first class at once, with no click.
    ASSERT_EQ(shownClass(), "Byte Code of Class \"a.CharRange\"");

    QTest::keyClicks(&filterBox(), "Local");
    // Return in the box shows the first remaining match, here c.LocalCache.
    QTest::keyClick(&filterBox(), Qt::Key_Return);
    EXPECT_EQ(shownClass(), "Byte Code of Class \"c.LocalCache\"");

    filterBox().setText("Char");
    ASSERT_EQ(list().count(), 2);
    QTest::keyClick(&filterBox(), Qt::Key_Down);
    // Also accepts no focus widget at all, since an inactive test window has none.
    EXPECT_TRUE(list().hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(list().currentIndex().row(), 0);
    QTest::keyClick(&list(), Qt::Key_Down); // moving in the list chooses as it goes
    EXPECT_EQ(shownClass(), "Byte Code of Class \"a.CharSet\"");
    // Up then Return chooses a.CharRange again.
    QTest::keyClick(&list(), Qt::Key_Up);
    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_EQ(shownClass(), "Byte Code of Class \"a.CharRange\"");
}

TEST_F(FindingAndOpening, TheChosenClassStaysChosenWhileFilteredOutAndAfterClearing)
{
    m_app.OpenFile(m_jar);
    list().setCurrentRow(2); // b.Other
    ASSERT_EQ(shownClass(), "Byte Code of Class \"b.Other\"");

    filterBox().setText("Char");
    // With b.Other filtered out, no row is selected, but the list still names it as chosen and its
    // code stays shown.
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_EQ(list().selectedName(), "b.Other");
    EXPECT_EQ(shownClass(), "Byte Code of Class \"b.Other\"");

    filterBox().setText("Oth");
    EXPECT_EQ(selectedRow(), 0);
    filterBox().clear();
    // Clearing the filter puts the selection back on b.Other's own row, 2, rather than the row it
    // held while filtered.
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(list().itemName(selectedRow()), "b.Other");
    EXPECT_EQ(shownClass(), "Byte Code of Class \"b.Other\"");
    EXPECT_EQ(m_prompts.m_errors, 0);
}

TEST_F(FindingAndOpening, CtrlFFocusesTheFilterAndOpeningClearsIt)
{
    m_app.OpenFile(m_jar);
    // The window is made active because Ctrl+F, as a window shortcut, reaches it only while it is
    // active.
    frame().activateWindow();
    QApplication::setActiveWindow(&frame());
    list().setFocus();
    // The filter is hidden through the View action first, to show that Ctrl+F brings it back as
    // well as focusing it.
    frame().viewFilterAction()->setChecked(false);
    EXPECT_TRUE(filterBox().isHidden());
    QTest::keyClick(&list(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(filterBox().isHidden());
    EXPECT_TRUE(filterBox().hasFocus());

    filterBox().setText("Char");
    // Reopening, even the same file, empties the filter and lists every class.
    m_app.OpenFile(m_jar);
    EXPECT_EQ(filterBox().text(), "");
    EXPECT_EQ(list().count(), 5);
}

// ---- Drag and drop -------------------------------------------------------------

TEST_F(FindingAndOpening, AFileDroppedOnTheWindowOpensAsFileOpenWould)
{
    ASSERT_TRUE(dropOnto(frame(), m_jar));

    // A drop does what File > Open does: it lists the classes, shows the first, sets the title and
    // path, and puts the file first in recent files.
    EXPECT_EQ(list().count(), 5);
    EXPECT_EQ(shownClass(), "Byte Code of Class \"a.CharRange\"");
    EXPECT_EQ(frame().windowTitle(), "lib.jar - Quillon");
    EXPECT_EQ(m_app.recentFiles().entries().value(0).toStdString(), m_jar);
    EXPECT_EQ(m_app.path(), m_jar);
}

// An archive that disagrees with itself opens as the JVM reads it, with a
// warning in the status bar and every disagreement in its tooltip; the next
// file that agrees clears both.
TEST_F(FindingAndOpening, ArchiveDisagreementsAreAWarningWithTheirListInTheTooltip)
{
    const std::string tricky = m_dir.file("tricky.jar");
    // Two entries share p/A.class, the first not a class at all, and a third ends in a slash. p.A
    // parses only because the last duplicate is used.
    writeArchive(tricky, {{"p/A.class", Bytes().text("not a class")},
                          {"p/A.class", simpleClass("p/A")},
                          {"q/B.class/", simpleClass("q/B")}});
    ASSERT_TRUE(dropOnto(frame(), tricky));
    EXPECT_EQ(listed(), (std::vector<std::string>{"p.A", "q.B"}));
    EXPECT_EQ(shownClass(), "Byte Code of Class \"p.A\"");
    QStatusBar* status = frame().statusBarWidget();
    EXPECT_EQ(status->currentMessage().toStdString(),
              "Warning: 2 entries named p/A.class; the last is used (and 1 more: see the tooltip)");
    EXPECT_EQ(status->toolTip().toStdString(),
              "2 entries named p/A.class; the last is used\n"
              "entry q/B.class/ has a folder's name; it is read as q/B.class, as the JVM reads it");

    // Dropping an archive that agrees with itself clears the tooltip.
    ASSERT_TRUE(dropOnto(frame(), m_jar));
    EXPECT_EQ(status->toolTip(), QString());
}

TEST_F(FindingAndOpening, ADragWithoutALocalFileIsRefused)
{
    QMimeData text;
    text.setText(QStringLiteral("a.CharRange"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/lib.jar"))});
    for (QMimeData* data : {&text, &remote}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Qt events start out accepted, so ignoring it first means isAccepted reflects only the
        // window's own answer.
        enter.ignore();
        QApplication::sendEvent(&frame(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
}

// ---- Folders ---------------------------------------------------------------------

TEST_F(FindingAndOpening, OpenFolderListsItsClassesAndShowsTheFirst)
{
    const std::string classes = m_dir.file("target/classes");
    writeFile(classes + "/p/q/K.class", simpleClass("p/q/K"));
    writeFile(classes + "/a/First.class", simpleClass("a/First"));
    // This file's folder says wrong/Place, but the class inside names itself p/q/K.
    writeFile(classes + "/wrong/Place.class", simpleClass("p/q/K"));
    m_app.OpenFile(m_jar); // something to replace

    m_prompts.m_folder = QString::fromStdString(classes);
    frame().fileOpenFolderAction()->trigger();
    // The folder is listed in the background, so the test waits before checking the rows.
    waitForFolderListing(m_app);

    // Rows are named by where each file sits, so the misplaced class shows as wrong.Place.
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.First", "p.q.K", "wrong.Place"}));
    EXPECT_EQ(shownClass(), "Byte Code of Class \"a.First\"");
    EXPECT_EQ(frame().windowTitle(), "classes - Quillon");
    // The opened folder becomes the only class path root.
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{classes});

    ::testing::internal::CaptureStderr();
    // Choosing the misplaced class prints Wrong Path! to stderr and leaves the tree empty, without
    // a message box.
    list().setCurrentRow(2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Wrong Path!\n");
    EXPECT_EQ(frame().opcodeTree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_prompts.m_errors, 0);

    m_prompts.m_folder.clear(); // Cancel changes nothing
    frame().fileOpenFolderAction()->trigger();
    EXPECT_EQ(list().count(), 3);
}

TEST_F(FindingAndOpening, AFolderOnTheCommandLineOrDroppedIsListedToo)
{
    const std::string classes = m_dir.file("out");
    writeFile(classes + "/x/Y.class", simpleClass("x/Y"));

    // A second app, with the folder as its command-line argument, runs beside m_app.
    CQuillonApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("quillon"), QString::fromStdString(classes)}));
    waitForFolderListing(app);
    EXPECT_EQ(app.mainFrame()->classList()->itemName(0), "x.Y");
    EXPECT_EQ(app.mainFrame()->windowTitle(), "out - Quillon");

    // Dropping the same folder onto m_app's window lists it too, again in the background.
    ASSERT_TRUE(dropOnto(frame(), classes));
    waitForFolderListing(m_app);
    EXPECT_EQ(listed(), std::vector<std::string>{"x.Y"});
}

} // namespace
