// The viewer window driven as a user drives it: start-up, Help > About,
// File > Open of archives and class files (the dialog answered by a fake),
// the command line, and what a broken class does.
#include "AppResources.hpp"
#include "CAboutDlg.hpp"
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CProblemsPane.hpp"
#include "ClassCheckRun.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CQuillonDoc.hpp"
#include "ClassCache.hpp"
#include "ArchiveReader.hpp"
#include "ClassPath.hpp"
#include "ClassMeanings.hpp"
#include "ClassTreeProjection.hpp"
#include "InMemoryClassTree.hpp"
#include "LabelEscaping.hpp"
#include "ParseBytes.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers the dialogs as a scripted user would, and remembers what it saw.
class FakePrompts : public UserPrompts {
public:
    QString m_answer; // the path the user picks; empty means Cancel
    // Counts openFileName calls; a cancelled dialog counts too, and the command line opens a file
    // with none.
    int m_openDialogs = 0;
    // The filters offered by the last open dialog.
    QStringList m_filters;
    // Each showError call in order; the tests expect none.
    std::vector<std::pair<QString, QString>> m_errors; // title, text
    // These four are filled by runModal from the dialog it was handed.
    QString m_modalTitle;
    QStringList m_modalLabels;
    QStringList m_modalButtons;
    bool m_modalIconShown = false;

    QString openFileName(QWidget*, const QStringList& filters) override
    {
        ++m_openDialogs;
        m_filters = filters;
        return m_answer;
    }

    // Inspects the dialog instead of showing it and reports Accepted, so the caller goes on as if
    // OK were pressed.
    int runModal(QDialog& dialog) override
    {
        m_modalTitle = dialog.windowTitle();
        // findChildren reaches every label in the dialog; empty texts are skipped, so an icon
        // label adds only m_modalIconShown.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                m_modalLabels << label->text();
            if (!label->pixmap().isNull())
                m_modalIconShown = true;
        }
        // Every push button's text, in the order findChildren returns them.
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            m_modalButtons << button->text();
        return QDialog::Accepted;
    }

    void showError(const QString& title, const QString& text) override { m_errors.emplace_back(title, text); }
};

// Parses the bytes and projects them into an in-memory tree; the item count comes back through
// count and the parse error is returned, so "" means the class parsed.
std::string classBytesLabelCount(const ByteVector& bytes, const std::string& className, std::size_t& count)
{
    const ParseOutcome parsed = parseBytes(bytes);
    InMemoryClassTree memory;
    ShowClass(memory, parsed.tree, className);
    count = memory.itemCount();
    return parsed.error;
}

// Whether the class path holds `archive` and nothing but it: a lookup in
// an archive may add the archive's ASCII-folded spelling as well.
::testing::AssertionResult classPathHoldsOnly(const std::string& archive)
{
    const std::vector<std::string> roots = classPathRoots();
    bool found = false;
    // A root equal to neither the archive nor its folded spelling fails at once; when the archive
    // path is already lowercase both spellings are the same string.
    for (const std::string& root : roots) {
        if (root == archive)
            found = true;
        else if (root != foldToLowerAscii(archive))
            return ::testing::AssertionFailure() << "unexpected root " << root;
    }
    if (!found)
        return ::testing::AssertionFailure() << archive << " is not on the class path";
    return ::testing::AssertionSuccess();
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before InitInstance, so any dialog raised at start-up reaches the fake.
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        QSettings().clear();
        // Handles start-up's pending events, so the test begins from a settled window.
        QApplication::processEvents();
    }

    void TearDown() override
    {
        installUserPrompts(m_previousPrompts);
        resetClassSources();
        QSettings().clear(); // the next window starts from the defaults
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CJClassList& list() { return *frame().classList(); }
    COpcodeTree& tree() { return *frame().opcodeTree(); }

    // File > Open, with the dialog answered by `path` ("" cancels it).
    void open(const std::string& path)
    {
        // Set before the trigger, because the action asks the fake for its answer while it runs.
        m_prompts.m_answer = QString::fromStdString(path);
        frame().fileOpenAction()->trigger();
    }

    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (int row = 0; row < list().count(); ++row)
            names.push_back(list().itemName(row));
        return names;
    }

    std::string topLabel()
    {
        return tree().topLevelItemCount() ? tree().topLevelItem(0)->text(0).toStdString() : std::string();
    }

    std::string selectedName()
    {
        // Empty when no row is selected.
        const QModelIndexList selected = list().selectionModel()->selectedRows();
        return selected.isEmpty() ? std::string() : list().itemName(selected.first().row());
    }

    // An archive whose entries are b/B.class, a/A.class and a text file,
    // in that order.
    std::string twoClassArchive(const std::string& name = "two.jar")
    {
        // b/B comes before a/A, so the sorted list shows that the list does not follow entry
        // order; the manifest is no class and adds no line.
        const std::string path = m_dir.file(name);
        writeArchive(path, {{"b/B.class", simpleClass("b/B")},
                            {"a/A.class", simpleClass("a/A")},
                            {"META-INF/MANIFEST.MF", Bytes().text("Manifest-Version: 1.0\n")}});
        return path;
    }

    FakePrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
};

// ---- Start-up and the frame ---------------------------------------------------

TEST_F(Window, StartsUntitledReadyAndEmpty)
{
    EXPECT_EQ(frame().windowTitle(), "Untitled - Quillon");
    EXPECT_EQ(frame().statusBarWidget()->currentMessage(), "Ready");
    QStringList indicators;
    for (const QLabel* label : frame().indicators())
        indicators << label->text();
    // The lock-key indicators, in order.
    EXPECT_EQ(indicators, (QStringList{"CAP", "NUM", "SCRL"}));
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(tree().itemCountInAllLevels(), 0);
    EXPECT_TRUE(frame().toolBar()->isVisible());
    EXPECT_EQ(frame().toolBarArea(frame().toolBar()), Qt::TopToolBarArea);
    // No path until a file is opened.
    EXPECT_TRUE(m_app.path().empty());
}

TEST_F(Window, LeftPaneIsThreeHundredFiftyPixelsWhateverTheWindowWidth)
{
    // Narrower and wider than the usual size; the left pane keeps 350 pixels each time.
    for (int width : {1024, 700, 1600}) {
        frame().resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(frame().splitter()->sizes().value(0), 350) << "window width " << width;
        EXPECT_EQ(list().width(), 350) << "window width " << width;
    }
}

TEST_F(Window, MenusToolbarAndPrompts)
{
    QStringList menus;
    QStringList entries;
    // Every entry of every menu goes into one list, separators as "-", so the places of the
    // separators are checked too.
    for (QAction* menu : frame().menuBar()->actions()) {
        menus << menu->text();
        for (QAction* entry : menu->menu()->actions())
            entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    }
    // Top-level menus in menu-bar order; the View menu is the third, index 2, which a later test
    // uses.
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Navigate", "&Help"}));
    EXPECT_EQ(entries, (QStringList{"&Open...", "Open &Folder...", "Add &to Open Files...", "&Recent Files", "-", "Compare &With...", "Compare With Fol&der...",
                                    "&Compare", "-", "&Save", "Save &As...", "-", "E&xit",
                                    "&Undo", "&Redo", "-", "Edit &Value...", "Edit &Flags...", "Edit V&ersion...",
                                    "Re&move Attribute", "Strip &Debug Attributes", "&Toolbar", "&Status Bar", "S&plit",
                                    "-", "&Bytes", "&Code and Details", "&Meanings", "Class &Filter", "Items &Read Before a Fault", "&Problems",
                                    "&Back", "&Forward", "-", "Go to &Declaration", "Find &Usages",
                                    "&Find in Classes...", "&Subclasses and Implementers",
                                    "&All Subclasses and Implementers", "&Overriding Methods", "-", "Usages", "&About Quillon..."}));
    EXPECT_EQ(frame().fileOpenAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(frame().fileOpenAction()->statusTip(), "Open an existing document");

    QStringList tools;
    for (QAction* tool : frame().toolBar()->actions())
        tools << (tool->isSeparator() ? QStringLiteral("-") : tool->toolTip());
    // Toolbar buttons are compared by tooltip.
    EXPECT_EQ(tools, (QStringList{"Open", "-", "About", "-", "Back", "Forward"}));
    EXPECT_FALSE(frame().fileOpenAction()->icon().isNull());
    EXPECT_FALSE(frame().appAboutAction()->icon().isNull());
    EXPECT_FALSE(applicationIcon().pixmap(32, 32).isNull());
}

TEST_F(Window, StatusBarFallsBackToReadyAndTheBarsCanBeHidden)
{
    QStatusBar* status = frame().statusBarWidget();
    status->showMessage(frame().fileOpenAction()->statusTip()); // as when the pointer rests on Open
    EXPECT_EQ(status->currentMessage(), "Open an existing document");
    // Clearing a message falls back to "Ready", not to an empty bar.
    status->clearMessage();
    EXPECT_EQ(status->currentMessage(), "Ready");

    QAction* toolbarToggle = nullptr;
    QAction* statusToggle = nullptr;
    // Index 2 is the View menu.
    for (QAction* entry : frame().menuBar()->actions().value(2)->menu()->actions()) {
        if (entry->text() == "&Toolbar")
            toolbarToggle = entry;
        if (entry->text() == "&Status Bar")
            statusToggle = entry;
    }
    // Both toggles must exist before they are triggered.
    ASSERT_TRUE(toolbarToggle && statusToggle);
    // Each trigger flips one bar; a second trigger shows it again.
    toolbarToggle->trigger();
    statusToggle->trigger();
    EXPECT_FALSE(frame().toolBar()->isVisible());
    EXPECT_FALSE(status->isVisible());
    toolbarToggle->trigger();
    statusToggle->trigger();
    EXPECT_TRUE(frame().toolBar()->isVisible());
    EXPECT_TRUE(status->isVisible());
}

TEST_F(Window, AboutBox)
{
    // The About box goes through runModal, so the fake records it without showing it.
    frame().appAboutAction()->trigger();
    EXPECT_EQ(m_prompts.m_modalTitle, "About Quillon");
    // The only label with text; the icon label, having a pixmap and no text, just sets the icon
    // flag.
    EXPECT_EQ(m_prompts.m_modalLabels, QStringList{"Quillon v.1.1"});
    EXPECT_EQ(m_prompts.m_modalButtons, QStringList{"OK"});
    EXPECT_TRUE(m_prompts.m_modalIconShown);
}

TEST_F(Window, NewDocumentRestoresTheUntitledTitleAndKeepsThePanes)
{
    open(twoClassArchive());
    ASSERT_EQ(frame().windowTitle(), "two.jar - Quillon");
    // New resets the title and path but leaves the panes as they were: two classes and a filled
    // tree.
    frame().fileNewAction()->trigger();
    EXPECT_EQ(frame().windowTitle(), "Untitled - Quillon");
    EXPECT_EQ(list().count(), 2);
    EXPECT_GT(tree().itemCountInAllLevels(), 0);
}

// ---- File > Open -----------------------------------------------------------------

TEST_F(Window, OpeningAnArchiveListsItsClassesSortedAndShowsTheFirst)
{
    const std::string jar = twoClassArchive();
    open(jar);

    // The dialog's filters, in the order given.
    EXPECT_EQ(m_prompts.m_filters,
              (QStringList{"Java Files(*.jar *.zip *.class)", "Jar Files (*.jar)", "Zip Files (*.zip)",
                           "Class Files (*.class)", "Modules and Web Archives (*.jmod *.war)"}));
    // Two lines, sorted, and the first is selected and shown.
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.A", "b.B"}));
    EXPECT_EQ(selectedName(), "a.A");
    EXPECT_EQ(topLabel(), "Byte Code of Class \"a.A\"");
    std::size_t expectedItems = 0;
    // The window's tree must hold exactly as many items as the in-memory projection of the same
    // class.
    ASSERT_EQ(classBytesLabelCount(simpleClass("a/A"), "a.A", expectedItems), "");
    EXPECT_EQ(static_cast<std::size_t>(tree().itemCountInAllLevels()), expectedItems);

    EXPECT_EQ(m_app.path(), jar);
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
    EXPECT_TRUE(classPathHoldsOnly(jar));
    // The opened path is first in the recent list.
    EXPECT_EQ(m_app.recentFiles().entries().value(0).toStdString(), jar);
    EXPECT_TRUE(m_prompts.m_errors.empty());
}

TEST_F(Window, ChoosingAnotherLineShowsThatClass)
{
    open(twoClassArchive());
    // Moving the current row shows that row's class in the tree.
    list().setCurrentRow(1);
    EXPECT_EQ(topLabel(), "Byte Code of Class \"b.B\"");
    list().setCurrentRow(0);
    EXPECT_EQ(topLabel(), "Byte Code of Class \"a.A\"");
}

TEST_F(Window, ASecondOpenClearsTheFirst)
{
    open(twoClassArchive());
    const std::string second = m_dir.file("second.zip");
    writeArchive(second, {{"z/Z.class", simpleClass("z/Z")}});
    // A second File > Open replaces the first file rather than adding to it.
    open(second);

    EXPECT_EQ(listed(), std::vector<std::string>{"z.Z"});
    EXPECT_EQ(topLabel(), "Byte Code of Class \"z.Z\"");
    // The first archive has left the class path, and its class has left the cache.
    EXPECT_TRUE(classPathHoldsOnly(second));
    EXPECT_FALSE(isClassCached("a/A"));
    EXPECT_EQ(frame().windowTitle(), "second.zip - Quillon");
}

TEST_F(Window, ACancelledDialogChangesNothing)
{
    const std::string jar = twoClassArchive();
    open(jar);
    // The state is captured before the cancelled open, so every part of it can be compared after.
    const std::size_t cached = cachedClassCount();
    const int items = tree().itemCountInAllLevels();
    const std::vector<std::string> roots = classPathRoots();

    // The dialog is still counted, but nothing else changes.
    open("");
    EXPECT_EQ(m_prompts.m_openDialogs, 2);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.A", "b.B"}));
    EXPECT_EQ(tree().itemCountInAllLevels(), items);
    EXPECT_EQ(topLabel(), "Byte Code of Class \"a.A\"");
    EXPECT_EQ(m_app.path(), jar);
    EXPECT_EQ(classPathRoots(), roots);
    EXPECT_EQ(cachedClassCount(), cached);
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
}

TEST_F(Window, ABrokenClassGivesAnEmptyTreeAndOnlyALineOnStandardError)
{
    // The tree as it has always been: View > Items Read Before a Fault off.
    frame().viewReadBeforeFaultAction()->setChecked(false);
    const std::string jar = m_dir.file("broken.jar");
    ByteVector broken = simpleClass("a/A");
    // Half the bytes, so the class ends in the middle.
    broken.resize(broken.size() / 2); // ends in the middle of the class
    writeArchive(jar, {{"a/A.class", broken}});

    open(twoClassArchive()); // something to replace
    ::testing::internal::CaptureStderr();
    // The parse error goes to standard error, which is captured here.
    open(jar);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();

    // The line still lists a.A, but its tree is empty and no error dialog is shown.
    EXPECT_EQ(listed(), std::vector<std::string>{"a.A"});
    EXPECT_EQ(tree().itemCountInAllLevels(), 0);
    EXPECT_TRUE(m_prompts.m_errors.empty());
    EXPECT_FALSE(stderrText.empty());
}

TEST_F(Window, AnArchiveWithoutClassesOrAnUnreadableFileGivesEmptyPanes)
{
    const std::string empty = m_dir.file("empty.jar");
    writeArchive(empty, {{"README", Bytes().text("no classes")}});
    const std::string notAnArchive = m_dir.file("notes.txt");
    writeFile(notAnArchive, Bytes().text("text"));
    const std::string missing = m_dir.file("missing.jar");

    // Each path is opened after the good archive, so the panes must really be emptied: by a jar
    // with no classes, by a file that is no archive, and by a path never written.
    for (const std::string& path : {empty, notAnArchive, missing}) {
        open(twoClassArchive());
        open(path);
        EXPECT_EQ(list().count(), 0) << path;
        EXPECT_EQ(tree().itemCountInAllLevels(), 0) << path;
        // The path is kept even for a file that does not exist.
        EXPECT_EQ(m_app.path(), path);
        EXPECT_TRUE(m_prompts.m_errors.empty()) << path;
    }
    // The title follows the last path opened.
    EXPECT_EQ(frame().windowTitle(), "missing.jar - Quillon");
}

TEST_F(Window, OpeningALooseClassFileListsItsClassAndShowsIt)
{
    // Written under m_dir at p/q, so the package path matches the class name p/q/K.
    const std::string path = m_dir.file("p/q/K.class");
    writeFile(path, simpleClass("p/q/K"));
    open(path);
    EXPECT_EQ(listed(), std::vector<std::string>{"p.q.K"});
    EXPECT_EQ(topLabel(), "Byte Code of Class \"p.q.K\"");
    // The root is the directory above the package path: m_dir for m_dir/p/q/K.class.
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{m_dir.path()});
    EXPECT_EQ(frame().windowTitle(), "K.class - Quillon");
}

TEST_F(Window, AClassSuffixInAnyCaseMeansAClassFile)
{
    // Treated as a class file, so one line, not the empty list of an
    // archive that cannot be read. The parser then compares the file's path
    // with the class's name byte for byte, so this file fails to parse
    // ("Wrong Path!") and its line is empty.
    const std::string path = m_dir.file("p/q/K.CLASS");
    // The same bytes as a class file under a suffix in capitals.
    writeFile(path, simpleClass("p/q/K"));
    ::testing::internal::CaptureStderr();
    open(path);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(m_prompts.m_errors.empty());
}

TEST_F(Window, AClassFileThatFailsToParseListsOneEmptyLineAndShowsNothing)
{
    // The tree as it has always been: View > Items Read Before a Fault off.
    frame().viewReadBeforeFaultAction()->setChecked(false);
    const std::string path = m_dir.file("p/Bad.class");
    // Four bytes that are not the class-file magic number.
    writeFile(path, Bytes().u4(0xCAFEBABF));
    ::testing::internal::CaptureStderr();
    open(path);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();

    // The one line has an empty name, since no class name could be read.
    EXPECT_EQ(listed(), std::vector<std::string>{""});
    EXPECT_EQ(tree().itemCountInAllLevels(), 0);
    EXPECT_TRUE(m_prompts.m_errors.empty());
    EXPECT_FALSE(stderrText.empty());
}

TEST_F(Window, RecentFileListKeepsTheLastFourPaths)
{
    std::vector<std::string> paths;
    // Five archives, r0 to r4, opened in that order; after the fifth the list holds r4, r3, r2 and
    // r1, and r0 has dropped off.
    for (int i = 0; i < 5; ++i)
        paths.push_back(twoClassArchive("r" + std::to_string(i) + ".jar"));
    for (const std::string& path : paths)
        open(path);
    // Opening r2 again moves it to the front: r2, r4, r3, r1.
    open(paths[2]); // again: moves to the front without a duplicate
    QStringList expected;
    for (int i : {2, 4, 3, 1})
        expected << QString::fromStdString(paths[static_cast<std::size_t>(i)]);
    EXPECT_EQ(m_app.recentFiles().entries(), expected);
    // The first entry is also stored in the settings.
    EXPECT_EQ(QSettings().value("Recent File List/File1").toString(), expected.first());
}

TEST_F(Window, AFileOnTheCommandLineIsOpenedLikeFileOpen)
{
    const std::string jar = twoClassArchive("cmdline.jar");
    // A second app alongside the fixture's; it still finds the fixture's fake prompts.
    CQuillonApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("quillon"), QString::fromStdString(jar)}));
    CMainFrame& other = *app.mainFrame();

    EXPECT_EQ(other.classList()->count(), 2);
    EXPECT_EQ(other.classList()->itemName(0), "a.A");
    EXPECT_EQ(other.opcodeTree()->topLevelItem(0)->text(0), "Byte Code of Class \"a.A\"");
    EXPECT_EQ(other.windowTitle(), "cmdline.jar - Quillon");
    EXPECT_EQ(app.path(), jar);
    // No open dialog is shown for a file named on the command line.
    EXPECT_EQ(m_prompts.m_openDialogs, 0);
}

TEST_F(Window, AcceleratorsWithoutACommandDoNothing)
{
    const std::string jar = twoClassArchive();
    open(jar);
    // The window is made active so the key clicks reach its shortcuts.
    frame().activateWindow();
    QApplication::setActiveWindow(&frame());
    list().setFocus();
    // A sentinel text; any copy would replace it.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));

    // Ctrl+C, Ctrl+Insert, Ctrl+S, Ctrl+X, Ctrl+V and Ctrl+Z have no command here.
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.A", "b.B"}));
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
    // Still the one dialog of the first open, so none of those keys opened another.
    EXPECT_EQ(m_prompts.m_openDialogs, 1);

    // The keys that have a command do reach it.
    QTest::keyClick(&list(), Qt::Key_F6);
    // F6 moves focus from the list to the tree; Shift+F6 moves it back.
    EXPECT_TRUE(tree().hasFocus());
    QTest::keyClick(&tree(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(list().hasFocus());
    QTest::keyClick(&list(), Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N runs New.
    EXPECT_EQ(frame().windowTitle(), "Untitled - Quillon");
    m_prompts.m_answer.clear();
    QTest::keyClick(&list(), Qt::Key_O, Qt::ControlModifier);
    // Ctrl+O opens the dialog, cancelled by the cleared answer.
    EXPECT_EQ(m_prompts.m_openDialogs, 2);
}

// ---- The bytes of the class under the tree ---------------------------------------

QTreeWidgetItem* itemLabelled(const QTreeWidget& tree, const QString& label)
{
    // Returns the first item in pre-order with exactly this label, or null when none has it.
    for (QTreeWidgetItem* item : allItems(tree)) {
        if (item->text(0) == label)
            return item;
    }
    return nullptr;
}

ByteVector bytesShown(CHexPane& pane)
{
    // An empty vector when the pane holds no bytes.
    return pane.bytes() ? *pane.bytes() : ByteVector();
}

TEST_F(Window, SelectingAnItemHighlightsItsBytes)
{
    open(twoClassArchive());
    CHexPane& hex = *frame().hexPane();
    const ByteVector classA = simpleClass("a/A");
    EXPECT_EQ(bytesShown(hex), classA);

    // The major version is read after the four-byte magic and the two-byte minor, so it spans
    // bytes 6 up to 8.
    QTreeWidgetItem* major = itemLabelled(tree(), QStringLiteral("MAJOR:49"));
    ASSERT_TRUE(major);
    tree().setCurrentItem(major);
    EXPECT_EQ(hex.highlight(), (ByteRange{6, 8}));
    // The status offset comes from the hex cursor, not from the item: here 0, while the byte-click
    // test below gets 7.
    EXPECT_EQ(frame().byteStatus()->text().toStdString(), "Offset 0x0 (0)  Length 2");

    tree().setCurrentItem(tree().topLevelItem(0)); // the class: the whole file
    EXPECT_EQ(hex.highlight(), (ByteRange{0, static_cast<std::uint32_t>(classA.size())}));

    // Every other item highlights exactly its own range; one read from no
    // bytes of its own highlights nothing.
    for (QTreeWidgetItem* item : allItems(tree())) {
        // An item read from no bytes of its own has a zero-size range and must leave the highlight
        // empty.
        tree().setCurrentItem(item);
        const ByteRange range = rangeOf(item);
        EXPECT_EQ(hex.highlight(), range.size() ? range : ByteRange{}) << item->text(0).toStdString();
    }

    // Another class brings its own bytes; a new File > Open shows none.
    list().setCurrentRow(1);
    // The second line brings b/B's bytes into the pane.
    EXPECT_EQ(bytesShown(hex), simpleClass("b/B"));
    open(m_dir.file("missing.jar"));
    // Opening a missing file empties the pane and clears the byte status.
    EXPECT_EQ(hex.byteCount(), 0u);
    EXPECT_TRUE(frame().byteStatus()->text().isEmpty());
}

TEST_F(Window, ClickingAByteSelectsTheDeepestItemHoldingIt)
{
    open(twoClassArchive());
    CHexPane& hex = *frame().hexPane();
    QTreeWidgetItem* major = itemLabelled(tree(), QStringLiteral("MAJOR:49"));
    ASSERT_TRUE(major && major->parent());
    // The parent starts collapsed, so the test can see the click expand it.
    EXPECT_FALSE(major->parent()->isExpanded());

    // Byte 7 is the second byte of the major version (6 to 8); the click selects that item and
    // moves the cursor, so the status reports offset 7.
    QTest::mouseClick(hex.viewport(), Qt::LeftButton, {}, hex.hexCellRect(7).center());
    EXPECT_EQ(tree().currentItem(), major);
    EXPECT_TRUE(major->parent()->isExpanded());
    EXPECT_EQ(hex.highlight(), (ByteRange{6, 8}));
    EXPECT_EQ(frame().byteStatus()->text().toStdString(), "Offset 0x7 (7)  Length 2");

    // The keyboard moves on to the next item: the constant-pool count.
    hex.setFocus();
    // Right moves the cursor to offset 8, the first byte after the version, which belongs to the
    // constant-pool count.
    QTest::keyClick(&hex, Qt::Key_Right);
    EXPECT_EQ(hex.cursorOffset(), 8u);
    ASSERT_TRUE(tree().currentItem());
    EXPECT_TRUE(tree().currentItem()->text(0).startsWith("CONSTANT_POOL:"));

    // Every byte of every item without children selects that item, which
    // is scrolled into view with its parents expanded.
    for (QTreeWidgetItem* item : allItems(tree())) {
        // Only leaf items with bytes are walked; an item with children shares its bytes with a
        // deeper one.
        const ByteRange range = rangeOf(item);
        if (item->childCount() != 0 || range.size() == 0)
            continue;
        for (std::uint32_t offset = range.start; offset < range.end; ++offset) {
            hex.setCursorOffset(offset);
            // ASSERT stops at the first offset that selects the wrong item.
            ASSERT_EQ(tree().currentItem(), item) << item->text(0).toStdString() << " at " << offset;
        }
        for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
            EXPECT_TRUE(parent->isExpanded()) << item->text(0).toStdString();
        // The selected item must also lie inside the visible part of the tree.
        EXPECT_TRUE(tree().viewport()->rect().intersects(tree().visualItemRect(item))) << item->text(0).toStdString();
    }
}

TEST_F(Window, CtrlCInTheHexPaneCopiesTheHighlightedBytes)
{
    open(twoClassArchive());
    frame().activateWindow();
    QApplication::setActiveWindow(&frame());
    tree().setCurrentItem(itemLabelled(tree(), QStringLiteral("MAJOR:49")));
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    frame().hexPane()->setFocus();
    QTest::keyClick(frame().hexPane(), Qt::Key_C, Qt::ControlModifier);
    // The highlighted major version is copied as hex text: 49 is 0x31, so "00 31" followed by a
    // line break.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "00 31\n");
    // F6 goes round the four panes: after the bytes, the code tab shown.
    QTest::keyClick(frame().hexPane(), Qt::Key_F6);
    // F6 from the hex pane moves focus to the code pane.
    EXPECT_TRUE(frame().codeTabs()->codePane()->hasFocus());
    // F6 from the code pane wraps round to the list, and Shift+F6 from the list goes back to the
    // code pane.
    QTest::keyClick(frame().codeTabs()->codePane(), Qt::Key_F6);
    EXPECT_TRUE(list().hasFocus());
    QTest::keyClick(&list(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(frame().codeTabs()->codePane()->hasFocus());
}

TEST_F(Window, AClassThatFailsToParseShowsItsBytesWhereTheParseStoppedAndWhatWasRead)
{
    // An unknown constant-pool tag (13) at offset 10: the parser stops on the
    // byte after it, at offset 11 ("line 1:12: unexpected token").
    const ByteVector badTag = Bytes().u4(0xCAFEBABE).u2(0).u2(49).u2(2).u1(13).u1(0).u1(0);
    // Offsets 0 to 3 hold the magic, 4 and 5 minor 0, 6 and 7 major 49, 8 and 9 the pool count 2,
    // and 10 the tag; the stop is therefore 11.
    ByteVector truncated = simpleClass("a/A");
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* name;
        ByteVector bytes;
        std::size_t stop;
    } cases[] = {{"bad tag", badTag, 11}, {"truncated", truncated, truncated.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same jar path is written again in each case.
        const std::string jar = m_dir.file("broken.jar");
        writeArchive(jar, {{"a/A.class", c.bytes}});
        ::testing::internal::CaptureStderr();
        open(jar);
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        // The tree shows the error, at the byte where the parse stopped,
        // then the items read whole before it: here at least the magic
        // number and the version.
        ASSERT_EQ(tree().topLevelItemCount(), 2);
        // Two top-level items: first the error, then what was read before it; the error's text is
        // the line on standard error.
        EXPECT_EQ(tree().topLevelItem(0)->text(0).toStdString() + "\n", stderrText);
        // The error item covers one byte, the one where the parse stopped.
        EXPECT_EQ(tree().topLevelItem(0)->data(0, COpcodeTree::kByteRangeRole).toPoint(),
                  QPoint(static_cast<int>(c.stop), static_cast<int>(c.stop) + 1));
        ASSERT_GE(tree().topLevelItem(1)->childCount(), 2);
        EXPECT_TRUE(tree().topLevelItem(1)->child(0)->text(0).startsWith("MAGIC_NUMBER"));
        EXPECT_TRUE(tree().topLevelItem(1)->child(1)->text(0).startsWith("VERSION"));
        CHexPane& hex = *frame().hexPane();
        EXPECT_EQ(bytesShown(hex), c.bytes);
        // The hex pane marks the stop offset.
        EXPECT_EQ(hex.mark(), std::optional<std::size_t>(c.stop));
        // The status bar shows the error in place of "Ready".
        EXPECT_EQ(frame().statusBarWidget()->currentMessage().toStdString() + "\n", stderrText);
        // A message that is shown and then cleared falls back to the error, not to "Ready".
        frame().statusBarWidget()->showMessage(QStringLiteral("a prompt"));
        frame().statusBarWidget()->clearMessage();
        EXPECT_EQ(frame().statusBarWidget()->currentMessage().toStdString() + "\n", stderrText);
        // A class that parses brings "Ready" back.
        open(twoClassArchive());
        // Opening a class that parses brings "Ready" back and takes the mark away.
        EXPECT_EQ(frame().statusBarWidget()->currentMessage(), "Ready");
        EXPECT_EQ(hex.mark(), std::nullopt);
    }

    // Each broken class of an archive shows its own bytes, also when it is
    // chosen again after another one failed (and is not parsed again).
    const std::string twoBroken = m_dir.file("two-broken.jar");
    // One archive with both broken classes, the bad tag first.
    writeArchive(twoBroken, {{"a/A.class", badTag}, {"b/B.class", truncated}});
    ::testing::internal::CaptureStderr();
    open(twoBroken);
    // Switching between the two broken classes shows each one's own bytes and the bad tag's stop
    // at 11, without parsing it again.
    list().setCurrentRow(1);
    EXPECT_EQ(bytesShown(*frame().hexPane()), truncated);
    list().setCurrentRow(0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytesShown(*frame().hexPane()), badTag);
    EXPECT_EQ(frame().hexPane()->mark(), std::optional<std::size_t>(11));

    // A loose class file that fails: its one empty line shows its bytes.
    const std::string path = m_dir.file("p/Bad.class");
    writeFile(path, badTag);
    ::testing::internal::CaptureStderr();
    open(path);
    ::testing::internal::GetCapturedStderr();
    // The loose file lists one empty line, yet its bytes and stop are still shown.
    EXPECT_EQ(listed(), std::vector<std::string>{""});
    EXPECT_EQ(bytesShown(*frame().hexPane()), badTag);
    EXPECT_EQ(frame().hexPane()->mark(), std::optional<std::size_t>(11));
}

TEST_F(Window, ViewBytesHidesThePaneAndTheLayoutIsRemembered)
{
    QAction* bytes = frame().viewBytesAction();
    EXPECT_TRUE(bytes->isChecked());
    EXPECT_TRUE(frame().hexPane()->isVisible());
    // Read back after setSizes, since the splitter may adjust the requested 300 and 150 to the
    // space it has.
    frame().verticalSplitter()->setSizes({300, 150});
    const QList<int> sizes = frame().verticalSplitter()->sizes();
    // Unchecks View > Bytes and hides the pane; the choice is stored for later frames.
    bytes->trigger();
    EXPECT_FALSE(frame().hexPane()->isVisible());

    // A frame built after that starts with the pane hidden and the action unchecked.
    CMainFrame hidden; // the next start
    EXPECT_FALSE(hidden.viewBytesAction()->isChecked());
    EXPECT_TRUE(hidden.hexPane()->isHidden());
    // Checking the action again stores "shown", so the next frame shows the pane with the sizes
    // kept from before.
    hidden.viewBytesAction()->trigger();
    hidden.show();
    QApplication::processEvents();
    EXPECT_TRUE(hidden.hexPane()->isVisible());

    CMainFrame shown;
    shown.show();
    QApplication::processEvents();
    EXPECT_TRUE(shown.hexPane()->isVisible());
    EXPECT_EQ(shown.verticalSplitter()->sizes(), sizes);
}

// ---- The command-line tool shows the same tree -----------------------------------

// The window's tree as quillon-cli prints it: one item a line, two blanks
// of indent per level, in pre-order.
std::string printedLikeTheCommandLine(const QTreeWidget& tree)
{
    std::string text;
    std::vector<std::pair<const QTreeWidgetItem*, int>> pending;
    // Top-level items are pushed last-first, so they come off the stack in order, each at depth 0.
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(tree.topLevelItem(i), 0);
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        // Two spaces per level: depth 2 gives four; the label is escaped before it is printed.
        text += std::string(2 * depth, ' ') + escapeLabel(item->text(0).toStdString()) + "\n";
        // Children are pushed in reverse so they are popped first to last, right after their
        // parent, which gives pre-order.
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), depth + 1);
    }
    return text;
}

TEST_F(Window, CommandLineTreeShowsTheSameItemsAsTheWindow)
{
    std::vector<std::string> files = {twoClassArchive()};
    // A system jar is added only where it is installed.
    if (std::filesystem::exists("/usr/share/java/commons-lang3.jar"))
        files.push_back("/usr/share/java/commons-lang3.jar");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        open(file);
        const std::string shown = selectedName();
        ASSERT_FALSE(shown.empty());
        // Runs the command-line tool with "tree", the file and the shown class, then compares its
        // output with the window's tree printed the same way.
        const CommandResult printed = runProgram(QUILLON_CLI, {"tree", file, shown});
        ASSERT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(printed.out, printedLikeTheCommandLine(tree()));
    }
}

// ---- The column of meanings ----------------------------------------------------------

// Column 1 of every item, parents before children, as the projection
// hands the items out.
std::vector<std::string> meaningColumn(const COpcodeTree& tree)
{
    std::vector<std::string> meanings;
    // Read in pre-order, the same order as allItems.
    for (const QTreeWidgetItem* item : allItems(tree))
        meanings.push_back(item->text(COpcodeTree::kMeaningColumn).toStdString());
    return meanings;
}

std::vector<std::string> inMemoryMeanings(const ByteVector& classBytes, const std::string& className)
{
    const ParseOutcome parsed = parseBytes(classBytes);
    // The meanings are passed to the projection so that each row carries its meaning text.
    const ClassMeanings meanings(parsed.tree);
    InMemoryClassTree memory;
    ShowClass(memory, parsed.tree, className, &meanings);
    std::vector<std::string> texts;
    for (const InMemoryClassTree::Row& row : memory.rows())
        texts.push_back(row.meaning);
    return texts;
}

TEST_F(Window, MeaningsColumnHoldsTheInMemoryMeaningsAndViewMeaningsHidesIt)
{
    {
        // Settings cleared and a frame built on its own, in braces so it is gone before the
        // fixture's frame is used.
        QSettings().clear();
        CMainFrame fresh;
        EXPECT_TRUE(fresh.viewMeaningsAction()->isChecked()) << "shown unless turned off";
        EXPECT_TRUE(fresh.opcodeTree()->meaningsShown());
    }
    QAction* meanings = frame().viewMeaningsAction();
    // Set checked first, so the test starts from a known state.
    meanings->setChecked(true);
    open(twoClassArchive());
    ASSERT_EQ(selectedName(), "a.A");
    const std::vector<std::string> expectedA = inMemoryMeanings(simpleClass("a/A"), "a.A");
    EXPECT_EQ(meaningColumn(tree()), expectedA);
    EXPECT_FALSE(tree().isColumnHidden(COpcodeTree::kMeaningColumn));
    // At least one item's meaning is the class's declaration.
    EXPECT_NE(std::count(expectedA.begin(), expectedA.end(), "public class a.A"), 0);

    // The trigger unchecks the action: the column hides and the setting is stored as false.
    meanings->trigger();
    EXPECT_TRUE(tree().isColumnHidden(COpcodeTree::kMeaningColumn));
    EXPECT_FALSE(QSettings().value(CMainFrame::kMeaningsSetting).toBool());

    // A class chosen while the column is hidden gets its meanings when the
    // column comes back, its expanded items staying as they were.
    list().setCurrentRow(1);
    // b.B is chosen while the column is hidden, and one of its items is expanded.
    ASSERT_EQ(selectedName(), "b.B");
    tree().topLevelItem(0)->child(2)->setExpanded(true);
    // Showing the column again fills b.B's meanings, and the expanded item stays expanded.
    meanings->trigger();
    EXPECT_FALSE(tree().isColumnHidden(COpcodeTree::kMeaningColumn));
    EXPECT_EQ(meaningColumn(tree()), inMemoryMeanings(simpleClass("b/B"), "b.B"));
    EXPECT_TRUE(tree().topLevelItem(0)->child(2)->isExpanded());
    EXPECT_TRUE(QSettings().value(CMainFrame::kMeaningsSetting).toBool());
}

} // namespace

TEST_F(Window, ProblemsAreMarkedInTheTreeListedInTheirPaneAndCheckedOverTheWholeFile)
{
    // a/A declares a field both public and private; b/B is sound.
    ClassFileBuilder broken;
    // Flags 0x0003 are public and private together (0x0001 and 0x0002 in the class-file format);
    // "I" is int.
    broken.thisClass("a/A").superClass("java/lang/Object");
    broken.addField(0x0003, "x", "I");
    const std::string jar = m_dir.file("problems.jar");
    writeArchive(jar, {{"a/A.class", broken.build()}, {"b/B.class", simpleClass("b/B")}});
    open(jar); // shows a.A

    CProblemsPane& pane = *frame().problemsPane();
    // One problem, of level "format", named by its path in the tree.
    ASSERT_EQ(pane.problemCount(), 1);
    EXPECT_EQ(pane.topLevelItem(0)->text(CProblemsPane::kLevelColumn), "format");
    EXPECT_EQ(pane.topLevelItem(0)->text(CProblemsPane::kItemColumn), "FIELDS / public private int x");

    // The field's flags carry the message; they and their ancestors an icon.
    QTreeWidgetItem* flags = nullptr;
    // The loop does not stop at a match, so flags ends up as the last item whose meaning holds the
    // message.
    for (QTreeWidgetItem* item : allItems(tree())) {
        if (item->text(COpcodeTree::kMeaningColumn).contains("illegal field access flags"))
            flags = item;
    }
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->text(0).startsWith("ACCESS_FLAGS"));
    EXPECT_FALSE(flags->toolTip(0).isEmpty());
    // The item and each of its ancestors carry an icon.
    for (QTreeWidgetItem* item = flags; item; item = item->parent())
        EXPECT_FALSE(item->icon(0).isNull()) << item->text(0).toStdString();

    // Meanings off and on again keep the message, once.
    frame().viewMeaningsAction()->setChecked(false);
    // Turning the meanings off and on must not add the message a second time.
    frame().viewMeaningsAction()->setChecked(true);
    EXPECT_EQ(flags->text(COpcodeTree::kMeaningColumn).count("illegal field access flags"), 1);

    // Enter on the line selects the item and highlights the problem's bytes.
    pane.setCurrentItem(pane.topLevelItem(0));
    // Return on the problem's line selects its tree item, which highlights the item's byte range.
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_EQ(tree().currentItem(), flags);
    const QPoint bytes = flags->data(0, COpcodeTree::kByteRangeRole).toPoint();
    EXPECT_EQ(frame().hexPane()->highlight(),
              (ByteRange{static_cast<std::uint32_t>(bytes.x()), static_cast<std::uint32_t>(bytes.y())}));

    // View > Problems checks every class of the file; a.A is marked.
    EXPECT_FALSE(frame().problemsDock()->isVisible());
    // The dock starts hidden, yet a.A is already marked, because the class shown was checked when
    // it was shown.
    EXPECT_TRUE(list().isMarked(0)); // the class shown, checked as it was shown
    EXPECT_FALSE(list().isMarked(1));
    // Showing the dock starts the check of every class; the wait allows up to 20 seconds.
    frame().problemsDock()->show();
    QElapsedTimer waited;
    waited.start();
    while (!m_app.classCheck()->isDone() && waited.elapsed() < 20000)
        QApplication::processEvents();
    ASSERT_TRUE(m_app.classCheck()->isDone());
    EXPECT_EQ(m_app.classCheck()->withProblems(), 1u);
    EXPECT_TRUE(list().isMarked(0));
    EXPECT_FALSE(list().isMarked(1));

    // A sound class lists no problem.
    list().setCurrentRow(1);
    // Choosing the sound b.B leaves the pane with no problems.
    EXPECT_EQ(pane.problemCount(), 0);
}

// The types of the code are checked too: a method that returns an int as
// an Object is a code problem at the instruction the JVM names.
TEST_F(Window, TypeProblemsOfTheCodeAreListedAtTheirInstruction)
{
    ClassFileBuilder typed;
    // Minor version 0, major 52.
    typed.version(0, 52).thisClass("a/A").superClass("java/lang/Object");
    Bytes code;
    // The Code attribute's body: max_stack 1, max_locals 0, code length 2, the two instructions,
    // an empty exception table and no attributes.
    code.u2(1).u2(0).u4(2).u1(0x03).u1(0xb0).u2(0).u2(0); // iconst_0; areturn
    // Flags 0x0009 are public and static, as the expected item text shows.
    typed.addMethod(0x0009, "m", "()Ljava/lang/Object;", {typed.attribute("Code", code)});
    const std::string jar = m_dir.file("types.jar");
    writeArchive(jar, {{"a/A.class", typed.build()}, {"b/B.class", simpleClass("b/B")}});
    open(jar); // shows a.A

    CProblemsPane& pane = *frame().problemsPane();
    ASSERT_EQ(pane.problemCount(), 1);
    EXPECT_EQ(pane.topLevelItem(0)->text(CProblemsPane::kLevelColumn), "code");
    // The problem sits at offset 1, the areturn after the one-byte iconst_0.
    EXPECT_EQ(pane.topLevelItem(0)->text(CProblemsPane::kItemColumn),
              "METHODS / public static java.lang.Object m() / Code / 1: areturn");
    EXPECT_TRUE(list().isMarked(0));
}
