// What is open, in the window: archives nested in the open file and several
// files open at once, each below a header line of the class list.
#include "CClassListPane.hpp"
#include "CCompareFrame.hpp"
#include "CCompareView.hpp"
#include "CHexPane.hpp"
#include "ClassCheckRun.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CQuillonDoc.hpp"
#include "ClassPath.hpp"
#include "OpenFiles.hpp"
#include "TestFiles.hpp"
#include "UserPrompts.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QDockWidget>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the open dialogs with the paths a test sets; empty is Cancel.
class ChoosingPrompts : public UserPrompts {
public:
    // Each open dialog answers from this list: the single-file dialog takes its first entry and
    // the several-files dialog takes all of it, so a cleared list reads as Cancel for both.
    QStringList m_answer;
    // Each showError call adds one "title: text" entry; the tests expect it to stay empty and
    // print it joined when it does not.
    QStringList m_errors;

    // QStringList::value(0) gives an empty QString on an empty list, which is what makes a cleared
    // m_answer a cancelled dialog.
    QString openFileName(QWidget*, const QStringList&) override { return m_answer.value(0); }
    QStringList openFileNames(QWidget*, const QStringList&) override { return m_answer; }
    // Records what was offered and returns m_chosen whether or not it is among the items, so a
    // test sets m_chosen before the call that asks.
    QString chooseItem(QWidget*, const QString&, const QString&, const QStringList& items, int) override
    {
        m_offered = items;
        return m_chosen;
    }

    QString m_chosen;     // the class chosen for a comparison
    // The items of the last chooseItem call, checked to see which class names a comparison
    // offered.
    QStringList m_offered;
    // Shows nothing and reports 0.
    int runModal(QDialog&) override { return 0; }
    void showError(const QString& title, const QString& text) override { m_errors << title + ": " + text; }
};

class OpenFilesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prompts in place before the test are kept, so TearDown can put them back.
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        QSettings().clear();
    }

    void TearDown() override
    {
        // Restored first, so that nothing after this test reaches this fixture's prompts object.
        installUserPrompts(m_previousPrompts);
        resetClassSources();
        // Recent-file entries written by a test would otherwise be seen by the next one.
        QSettings().clear();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CJClassList& list() { return *frame().classList(); }

    // The lines shown, headers marked with "# ".
    std::vector<std::string> lines()
    {
        // Headers get a "# " prefix so an expected vector tells a header from a class line with
        // the same text.
        std::vector<std::string> texts;
        for (int row = 0; row < list().count(); ++row)
            texts.push_back((list().isHeader(row) ? "# " : "") + list().itemText(row).toStdString());
        return texts;
    }

    int rowOf(const std::string& text)
    {
        // Finds the first equal line, or -1; with p.Same in both jars this is a.jar's row.
        const std::vector<std::string> shown = lines();
        const auto found = std::find(shown.begin(), shown.end(), text);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

    std::string topLabel()
    {
        // Empty when the tree has no items, as before any class is shown.
        COpcodeTree& tree = *frame().opcodeTree();
        return tree.topLevelItemCount() ? tree.topLevelItem(0)->text(0).toStdString() : std::string();
    }

    // An empty vector when the pane holds no bytes, so a comparison never dereferences a null
    // pointer.
    ByteVector shownBytes() { return frame().hexPane()->bytes() ? *frame().hexPane()->bytes() : ByteVector(); }

    // A jar of app/Main with lib/n.jar inside it (stored), which holds n/N.
    std::string bootJar()
    {
        // The inner jar is written to disk first and read back, so its complete bytes can be
        // stored as an entry of the outer jar.
        const std::string nested = m_dir.file("n.jar");
        writeArchive(nested, {{"n/N.class", simpleClass("n/N")}});
        std::vector<unsigned char> nestedBytes;
        readBytes(nested, nestedBytes);
        const std::string path = m_dir.file("boot.jar");
        // lib/n.jar is an archive inside boot.jar; app/Main is the outer file's own class.
        writeArchive(path, {{"app/Main.class", simpleClass("app/Main")}, {"lib/n.jar", nestedBytes, true}});
        return path;
    }

    // a.jar holds a/A and p/Same; b.jar holds another p/Same and b/B.
    void writeTwoJars()
    {
        // Kept in members so the tests can compare them with the open paths and build dialog
        // answers from them.
        m_a = m_dir.file("a.jar");
        m_b = m_dir.file("b.jar");
        writeArchive(m_a, {{"p/Same.class", simpleClass("p/Same")}, {"a/A.class", simpleClass("a/A")}});
        writeArchive(m_b, {{"p/Same.class", otherSame()}, {"b/B.class", simpleClass("b/B")}});
    }

    // A class p/Same whose bytes differ from simpleClass's.
    static ByteVector otherSame()
    {
        // Adds a private long field "other" (flags 0x0002 and descriptor J in the class-file
        // format), so these bytes differ from simpleClass("p/Same") and the test can tell which
        // jar's p/Same is shown.
        ClassFileBuilder b;
        b.thisClass("p/Same").superClass("java/lang/Object");
        b.addField(0x0002, "other", "J");
        return b.build();
    }

    // Rows are 0 and 3 for the headers, 1, 2, 4 and 5 for classes; p.Same is row 2 for a.jar and
    // row 5 for b.jar.
    const std::vector<std::string> m_twoJarLines{"# a.jar (2 classes)", "a.A", "p.Same", "# b.jar (2 classes)", "b.B",
                                                 "p.Same"};

    std::vector<std::string> openPaths()
    {
        // In the order the files were opened.
        std::vector<std::string> paths;
        for (const OpenFile& file : openFiles().files())
            paths.push_back(file.path);
        return paths;
    }

    static void readBytes(const std::string& path, std::vector<unsigned char>& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        // On failure the assertion leaves the function at once and bytes stays as it was.
        ASSERT_NE(file, nullptr);
        unsigned char buffer[4096];
        // fread returns 0 at the end of the file or on a read error, which ends the loop; each
        // pass appends only the bytes it actually got.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }

    // Members are destroyed in reverse order, so the app goes first while the prompts and the
    // temporary directory still exist.
    ChoosingPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
    std::string m_a, m_b;
};

TEST_F(OpenFilesWindow, NestedArchiveShowsBelowAHeaderAndItsClassLoadsFromIt)
{
    // With one file open, that file's own classes have no header; only the nested archive gets
    // one.
    m_app.OpenFile(bootJar());
    EXPECT_EQ(lines(), (std::vector<std::string>{"app.Main", "# lib/n.jar (1 class)", "n.N"}));
    EXPECT_EQ(topLabel(), "Byte Code of Class \"app.Main\"") << "the first class line is chosen, not the header";
    list().setCurrentRow(rowOf("n.N"));
    // A class from the nested archive is named by its entry path, "!/" and the class name.
    EXPECT_EQ(topLabel(), "Byte Code of Class \"lib/n.jar!/n.N\"");
    EXPECT_EQ(shownBytes(), simpleClass("n/N"));
    EXPECT_EQ(list().selectedName(), "lib/n.jar!/n.N");
    EXPECT_FALSE(frame().stripDebugAction()->isEnabled()) << "a save would not reach into the nested archive";
    // The header is not a class: the tree keeps n.N.
    list().setCurrentRow(rowOf("# lib/n.jar (1 class)"));
    EXPECT_EQ(topLabel(), "Byte Code of Class \"lib/n.jar!/n.N\"");
    // Any error shown during the test is printed when the check fails.
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join("\n").toStdString();
}

TEST_F(OpenFilesWindow, OpenWithSeveralFilesGroupsTheListByFile)
{
    writeTwoJars();
    // Two answers make the several-files dialog return both paths.
    m_prompts.m_answer = {QString::fromStdString(m_a), QString::fromStdString(m_b)};
    frame().fileOpenAction()->trigger();
    EXPECT_EQ(openPaths(), (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(lines(), m_twoJarLines) << "a name in two files is listed in both";
    // The title names the first file and counts the others.
    EXPECT_EQ(frame().windowTitle(), "a.jar +1 more - Quillon");
    EXPECT_EQ(topLabel(), "Byte Code of Class \"a.A\"");

    // Each line shows the class of its own file.
    list().setCurrentRow(5);
    // Row 5 is b.jar's p.Same; its name alone equals a.jar's, so only the bytes show which file it
    // came from.
    EXPECT_EQ(list().selectedName(), "p.Same");
    EXPECT_EQ(shownBytes(), otherSame());
    list().setCurrentRow(2);
    EXPECT_EQ(shownBytes(), simpleClass("p/Same"));

    // The filter searches both files; folding one leaves the other.
    frame().classListPane()->filterBox()->setText("Same");
    // With the filter "Same", each header counts the matches against its file's total: 1 of 2.
    EXPECT_EQ(lines(), (std::vector<std::string>{"# a.jar (1 of 2 classes)", "p.Same", "# b.jar (1 of 2 classes)", "p.Same"}));
    // Folding row 0 hides a.jar's class line but keeps its header; b.jar's line stays.
    list().setFolded(0, true);
    EXPECT_EQ(lines(), (std::vector<std::string>{"# a.jar (1 of 2 classes)", "# b.jar (1 of 2 classes)", "p.Same"}));
    // Cleared so the list is whole again for the checks that follow.
    frame().classListPane()->filterBox()->clear();

    // A class name may stand for a class of each file: no edits meanwhile.
    EXPECT_FALSE(frame().stripDebugAction()->isEnabled());
    // The strip-debug command was checked above to be disabled with two files open, where one name
    // can stand for a class of each file.
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join("\n").toStdString();
}

TEST_F(OpenFilesWindow, AddToOpenFilesKeepsWhatIsOpenAndTheClassShown)
{
    writeTwoJars();
    m_app.OpenFile(m_a);
    // With a.jar alone there is no header, so p.Same is row 1.
    EXPECT_EQ(lines(), (std::vector<std::string>{"a.A", "p.Same"})) << "one file shows no header";
    list().setCurrentRow(1);
    // Enabled here with one file open, in contrast with the several-files case.
    EXPECT_TRUE(frame().stripDebugAction()->isEnabled());

    m_prompts.m_answer = {QString::fromStdString(m_b)};
    // Adds b.jar to what is open instead of replacing a.jar.
    frame().fileAddToOpenAction()->trigger();
    EXPECT_EQ(openPaths(), (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(lines(), m_twoJarLines);
    EXPECT_EQ(list().selectedName(), "p.Same");
    // The same class is still chosen, but a.jar's header now sits at row 0, so it has moved from
    // row 1 to row 2.
    EXPECT_EQ(list().selectionModel()->selectedRows().value(0).row(), 2) << "a.jar's p.Same stays chosen";
    EXPECT_EQ(topLabel(), "Byte Code of Class \"p.Same\"");
    EXPECT_EQ(shownBytes(), simpleClass("p/Same"));
    EXPECT_EQ(frame().windowTitle(), "a.jar +1 more - Quillon");
    // The document records both paths.
    EXPECT_EQ(m_app.document()->GetPathNames().size(), 2);

    // Cancelling the dialog changes nothing.
    m_prompts.m_answer.clear();
    // With no answer the dialog counts as cancelled and the open files stay at two.
    frame().fileAddToOpenAction()->trigger();
    EXPECT_EQ(openFiles().files().size(), 2u);
}

TEST_F(OpenFilesWindow, RecentSetReopensAllItsFilesAndSinglePathsStillOpen)
{
    writeTwoJars();
    const std::string boot = bootJar();
    m_app.OpenSeveralFiles({m_a, m_b});
    m_app.OpenFile(boot);
    // A single path is kept as it always was; the set as one entry.
    EXPECT_EQ(QSettings().value("Recent File List/File1").toString().toStdString(), boot);
    // The set opened earlier is the older entry, at index 1; boot.jar is at index 0.
    const QList<QStringList> sets = m_app.recentFiles().entrySets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[1], (QStringList{QString::fromStdString(m_a), QString::fromStdString(m_b)}));

    // File > Recent Files lists both; the second reopens the set.
    QMenu* recent = frame().recentFilesMenu();
    // Emitted by hand, as Qt would before showing the menu, so the menu fills its actions.
    emit recent->aboutToShow();
    QStringList texts;
    for (QAction* action : recent->actions())
        texts << action->text();
    // Accelerators "&1" and "&2" follow the entry order; a set is labelled like the window title.
    EXPECT_EQ(texts, (QStringList{"&1 boot.jar", "&2 a.jar +1 more"}));
    // Reopening the set replaces boot.jar with both jars.
    recent->actions().at(1)->trigger();
    EXPECT_EQ(openPaths(), (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(lines(), m_twoJarLines);
    // The single path opens on its own and replaces the two jars.
    m_app.OpenRecentFile(1);
    EXPECT_EQ(openPaths(), std::vector<std::string>{boot});
}

TEST_F(OpenFilesWindow, DropOfSeveralFilesOpensThemAll)
{
    writeTwoJars();
    QMimeData dropped;
    // The file paths are carried as local-file URLs, as a file manager's drag does.
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_a)), QUrl::fromLocalFile(QString::fromStdString(m_b))});
    QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &enter);
    // The frame must accept the drag enter, or Qt would not deliver the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // The position is arbitrary; only the carried URLs matter.
    QApplication::sendEvent(&frame(), &drop);
    // Both dropped files are open, in the order they were dropped.
    EXPECT_EQ(openPaths(), (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(lines(), m_twoJarLines);
}

TEST_F(OpenFilesWindow, CompareWithAnotherFileLeavesWhatIsOpenAsItIs)
{
    writeTwoJars();
    m_app.OpenSeveralFiles({m_a, m_b});
    list().setCurrentRow(1); // a.A
    // Taken before the comparison, to show that it leaves the class path as it was.
    const std::vector<std::string> roots = classPathRoots();

    // The other file's nested archive's classes are offered too.
    m_prompts.m_chosen = "lib/n.jar!/n.N";
    // m_chosen was set first, because CompareWith asks for the class during this call.
    m_app.CompareWith(bootJar());
    EXPECT_TRUE(m_prompts.m_offered.contains("lib/n.jar!/n.N")) << m_prompts.m_offered.join(", ").toStdString();
    const QList<CCompareFrame*> compared = frame().findChildren<CCompareFrame*>();
    // Exactly one comparison window is a child of the frame; if not, the errors shown explain why.
    ASSERT_EQ(compared.size(), 1) << m_prompts.m_errors.join("\n").toStdString();

    EXPECT_EQ(classPathRoots(), roots);
    EXPECT_EQ(openPaths(), (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(lines(), m_twoJarLines);
    // The open files' classes load as before, the second file's too.
    list().setCurrentRow(4);
    // Row 4 is b.B, the second file's class, which still loads from its own jar.
    EXPECT_EQ(topLabel(), "Byte Code of Class \"b.B\"");
    EXPECT_EQ(shownBytes(), simpleClass("b/B"));
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join("\n").toStdString();
}

TEST_F(OpenFilesWindow, CompareOfTheSameNameInTwoFilesNamesEachFile)
{
    writeTwoJars();
    m_app.OpenSeveralFiles({m_a, m_b});
    list().setCurrentRow(5); // b.jar's p.Same, shown: the left side
    // Adds a.jar's p.Same at row 2 without clearing the selection, so two rows are selected and
    // the current one stays.
    list().selectionModel()->select(list().model()->index(2, 0), QItemSelectionModel::Select);
    ASSERT_TRUE(frame().compareSelectedAction()->isEnabled());
    frame().compareSelectedAction()->trigger();
    const QList<CCompareFrame*> compared = frame().findChildren<CCompareFrame*>();
    ASSERT_EQ(compared.size(), 1) << m_prompts.m_errors.join("\n").toStdString();
    // With the same class name on both sides, each header adds the file it came from; the current
    // row gives the left side.
    EXPECT_EQ(compared.front()->view()->leftTree()->headerItem()->text(0), "p.Same (b.jar)");
    EXPECT_EQ(compared.front()->view()->rightTree()->headerItem()->text(0), "p.Same (a.jar)");
}

TEST_F(OpenFilesWindow, DisagreementsNameTheirFileAndShowInItsHeader)
{
    writeTwoJars();
    const std::string twice = m_dir.file("twice.jar");
    // Two entries share one name: the first is not a class, the second is.
    writeArchive(twice, {{"p/A.class", Bytes().text("not a class")}, {"p/A.class", simpleClass("p/A")}});
    m_app.OpenSeveralFiles({m_a, twice});
    const QString clause = QStringLiteral("2 entries named p/A.class; the last is used");
    // The warning is prefixed with the file's name.
    EXPECT_EQ(frame().statusBarWidget()->currentMessage(), "Warning: twice.jar: " + clause);
    const int header = rowOf("# twice.jar (1 class)");
    ASSERT_GE(header, 0);
    // The header's tooltip holds the file's full path, then the warning on a second line.
    EXPECT_EQ(list().model()->index(header, 0).data(Qt::ToolTipRole).toString(),
              QString::fromStdString(twice) + "\n" + clause);
    list().setCurrentRow(header + 1);
    // The row after the header is twice.jar's only class; its bytes are those of the second entry.
    EXPECT_EQ(shownBytes(), simpleClass("p/A")) << "the last entry of the name is read";
}

// A super class the JVM would not find, found only by ignoring case, is a
// warning when the class that names it is shown.
TEST_F(OpenFilesWindow, SuperClassFoundOnlyByIgnoringCaseIsAWarning)
{
    const std::string jar = m_dir.file("case.jar");
    ClassFileBuilder sub;
    // The superclass is spelled p/b, while the archive holds only p/B.
    sub.thisClass("p/Sub").superClass("p/b");
    writeArchive(jar, {{"p/B.class", simpleClass("p/B")}, {"p/Sub.class", sub.build()}});
    m_app.OpenFile(jar);
    list().setCurrentRow(rowOf("p.Sub"));
    const QString clause = QStringLiteral("case.jar: p/B.class found for p/b only by ignoring case");
    EXPECT_EQ(frame().statusBarWidget()->currentMessage(), "Warning: " + clause);
    // The tooltip may hold more text before it; only its end is fixed.
    EXPECT_TRUE(frame().statusBarWidget()->toolTip().endsWith(clause));
}

TEST_F(OpenFilesWindow, AClassFileThatDoesNotParseSaysWhyInItsHeader)
{
    writeTwoJars();
    const std::string broken = m_dir.file("Broken.class");
    // The class-file magic number followed by two bytes, so the file ends before its version is
    // complete.
    writeFile(broken, {0xCA, 0xFE, 0xBA, 0xBE, 0, 0});
    m_app.OpenSeveralFiles({m_a, broken});
    const int header = rowOf("# Broken.class (1 class)");
    // On failure the whole list is printed.
    ASSERT_GE(header, 0) << ::testing::PrintToString(lines());
    const QStringList tip = list().model()->index(header, 0).data(Qt::ToolTipRole).toString().split('\n');
    // Exactly two lines: the path, then a reason whose wording is left open.
    ASSERT_EQ(tip.size(), 2);
    EXPECT_EQ(tip[0].toStdString(), broken);
    EXPECT_FALSE(tip[1].isEmpty());
}

TEST_F(OpenFilesWindow, TheCheckOfEveryClassCoversEveryFileAndMarksItsLine)
{
    writeTwoJars();
    const std::string broken = m_dir.file("c.jar");
    // c.jar holds one class that ends after its magic number and one that parses.
    writeArchive(broken, {{"c/Bad.class", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0}}, {"c/Good.class", simpleClass("c/Good")}});
    m_app.OpenSeveralFiles({m_a, m_b, broken});
    // Showing the problems dock is followed by waiting for the check, which runs while events are
    // processed.
    frame().problemsDock()->show();
    QElapsedTimer waited;
    waited.start();
    // Gives up after 20 seconds; the assertion below then fails instead of the test hanging.
    while (!m_app.classCheck()->isDone() && waited.elapsed() < 20000)
        QApplication::processEvents();
    ASSERT_TRUE(m_app.classCheck()->isDone());
    // Of the five classes over three files, only one has problems.
    EXPECT_EQ(m_app.classCheck()->withProblems(), 1u);
    std::vector<std::string> marked;
    for (int row = 0; row < list().count(); ++row)
        if (list().isMarked(row))
            marked.push_back(list().itemText(row).toStdString());
    // Only c.Bad's line is marked; marks are read from every row, headers included.
    EXPECT_EQ(marked, std::vector<std::string>{"c.Bad"});
}

TEST(OpenFilesCommandLine, OpensEveryFileNamed)
{
    TemporaryDirectory dir;
    const std::string a = dir.file("a.jar"), c = dir.file("C.class");
    writeArchive(a, {{"a/A.class", simpleClass("a/A")}});
    writeFile(c, simpleClass("C"));
    {
        // A second app of its own, inside braces so it is destroyed before the class sources and
        // settings are reset below.
        CQuillonApp app;
        ASSERT_TRUE(app.InitInstance({QStringLiteral("quillon"), QString::fromStdString(a), QString::fromStdString(c)}));
        // Both paths named on the command line are opened.
        EXPECT_EQ(openFiles().files().size(), 2u);
        EXPECT_EQ(app.mainFrame()->windowTitle(), "a.jar +1 more - Quillon");
        // Four rows: a header and one class line for each of the two files.
        EXPECT_EQ(app.mainFrame()->classList()->count(), 4);
        EXPECT_EQ(app.mainFrame()->classList()->selectedName(), "a.A");
    }
    resetClassSources();
    QSettings().clear();
}

} // namespace
