// The comparison window, opened as a user opens it: File > Compare With...
// (the other file and its class chosen through a fake of the dialogs) and
// two classes selected in the class list, then its colours, the order in
// which F8 and Shift+F8 go through the differences, and the two trees
// moving together.
#include "CCompareFrame.hpp"
#include "CCompareView.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "ClassPath.hpp"
#include "TestFiles.hpp"
#include "UserPrompts.hpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the dialogs: the file or folder to compare with, and the class
// proposed in the list of classes (or `m_chosenClass` when set).
class ComparePrompts : public UserPrompts {
public:
    // The answer to both the file dialog and the folder dialog. A test sets it before triggering
    // Compare With.
    QString m_file;
    QString m_chosenClass;
    // The class names the chooser was given, in the order given. It stays empty when no chooser is
    // shown, as for a single class file.
    QStringList m_offered;
    // The entry at `current`. QStringList::value gives an empty string when `current` is out of
    // range.
    QString m_proposed;
    QStringList m_errors;

    QString openFileName(QWidget*, const QStringList&) override { return m_file; }
    QString openFolderName(QWidget*) override { return m_file; }
    QString chooseItem(QWidget*, const QString&, const QString&, const QStringList& items, int current) override
    {
        m_offered = items;
        m_proposed = items.value(current);
        // A set `m_chosenClass` stands for a name the user typed, which need not be in `items`.
        return m_chosenClass.isEmpty() ? m_proposed : m_chosenClass;
    }
    // Returns 0, which is QDialog::Rejected, for any modal dialog.
    int runModal(QDialog&) override { return 0; }
    // Errors are collected rather than shown, so a test can count them and match their text.
    void showError(const QString&, const QString& text) override { m_errors << text; }
};

// Two builds of p/K: the right one made `one` final, dropped `gone`, added
// `added` and names another source file.
ByteVector buildOfK(bool second, const std::string& name = "p/K", bool poolShifted = false)
{
    ClassFileBuilder b;
    // An unreferenced UTF8 entry placed first moves every later constant-pool index up by one. The
    // class means the same, but its pool differs item by item.
    if (poolShifted)
        b.utf8("an entry no item refers to");
    b.thisClass(name).superClass("java/lang/Object");
    b.addField(0x0002, "count", "I");
    // The Code attribute body in JVM layout: max_stack 1, max_locals 1, code length 1, the single
    // return opcode, no exception entries and no attributes.
    const Bytes code = Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0); // return
    // 0x0011 is ACC_PUBLIC with ACC_FINAL, and 0x0001 is ACC_PUBLIC alone, so `one` shows as a
    // changed ACCESS_FLAGS row.
    b.addMethod(second ? 0x0011 : 0x0001, "one", "()V", {b.attribute("Code", code)});
    // The second method's name differs between builds, so it aligns as one row only on the left
    // (`gone`) and one only on the right (`added`), not as a change.
    b.addMethod(0x0001, second ? "added" : "gone", "()V", {b.attribute("Code", code)});
    b.addAttribute(b.attribute("SourceFile", Bytes().u2(b.utf8(second ? "K2.java" : "K.java"))));
    return b.build();
}

std::string rowText(const AlignedRow* row)
{
    auto side = [](const ComparedItem* item) {
        // A null item gives an empty side, and an empty value gives the label alone. So an
        // only-right row reads " | public void added()".
        return !item ? std::string() : item->value.empty() ? item->label : item->label + " = " + item->value;
    };
    return side(row->left) + " | " + side(row->right);
}

class CompareWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake prompts are installed before InitInstance, so any dialog raised while the
        // application starts already goes to them. The previous prompts are kept so TearDown can
        // put them back.
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        // Settings are cleared here and in TearDown, so values stored by one test never reach the
        // next.
        QSettings().clear();
    }

    void TearDown() override
    {
        installUserPrompts(m_previousPrompts);
        resetClassSources();
        QSettings().clear();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CJClassList& list() { return *frame().classList(); }

    std::string archive(const std::string& name, const std::vector<ArchiveEntry>& entries)
    {
        const std::string path = m_dir.file(name);
        writeArchive(path, entries);
        return path;
    }

    void open(const std::string& path) { m_app.OpenFile(path); }

    // The comparison window opened last.
    CCompareFrame* compareFrame()
    {
        const QList<CCompareFrame*> frames = frame().findChildren<CCompareFrame*>();
        // Returns nullptr when no comparison window exists, which the failure cases rely on.
        return frames.isEmpty() ? nullptr : frames.back();
    }

    std::string currentRow(CCompareFrame& compare)
    {
        const AlignedRow* row = compare.view()->rowOf(compare.view()->leftTree()->currentItem());
        // Both trees must have their current item on the same aligned row. A null row gives an
        // empty string.
        EXPECT_EQ(compare.view()->rowOf(compare.view()->rightTree()->currentItem()), row) << "the sides disagree";
        return row ? rowText(row) : std::string();
    }

    // Opens left.jar in the window and compares its p.K with that of right.jar.
    CCompareFrame* compareTwoBuilds()
    {
        open(archive("left.jar", {{"p/K.class", buildOfK(false)}}));
        m_prompts.m_file = QString::fromStdString(
            archive("right.jar", {{"a/First.class", simpleClass("a/First")}, {"p/K.class", buildOfK(true)}}));
        frame().fileCompareWithAction()->trigger();
        return compareFrame();
    }

    // Members are destroyed in reverse order, so the prompts and the temporary folder outlive
    // `m_app`.
    ComparePrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
};

TEST_F(CompareWindow, CompareWithProposesTheShownClassAndColoursEachDifference)
{
    EXPECT_FALSE(frame().fileCompareWithAction()->isEnabled()); // no class shown yet
    CCompareFrame* compare = compareTwoBuilds();
    ASSERT_NE(compare, nullptr) << m_prompts.m_errors.join('\n').toStdString();
    // Names are offered in dotted form, with a.First before p.K.
    EXPECT_EQ(m_prompts.m_offered, (QStringList{"a.First", "p.K"}));
    EXPECT_EQ(m_prompts.m_proposed, "p.K");
    EXPECT_EQ(compare->view()->leftTree()->headerItem()->text(0), "p.K (left.jar)");
    EXPECT_EQ(compare->view()->rightTree()->headerItem()->text(0), "p.K (right.jar)");
    // Four rows: ACCESS_FLAGS and SourceFile changed, gone() only on the left and added() only on
    // the right.
    EXPECT_EQ(compare->summary()->text(), "4 differences: 2 changed, 1 only left, 1 only right");

    // Each difference in its colour; the blank row opposite an item one side
    // lacks is hatched in that colour.
    const CCompareView& view = *compare->view();
    std::vector<std::string> differences;
    // differenceRows yields only rows that differ, so a Same row reaching the switch counts as a
    // failure.
    for (const AlignedRow* row : differenceRows(view.rows())) {
        differences.push_back(rowText(row));
        const QBrush left = view.leftItemOf(row)->background(0);
        const QBrush right = view.rightItemOf(row)->background(0);
        switch (row->status) {
        case AlignedRow::Status::Changed:
            EXPECT_EQ(left, QBrush(CCompareView::kChangedColor)) << rowText(row);
            EXPECT_EQ(right, QBrush(CCompareView::kChangedColor)) << rowText(row);
            break;
        case AlignedRow::Status::OnlyLeft:
            EXPECT_EQ(left, QBrush(CCompareView::kOnlyLeftColor)) << rowText(row);
            // The blank opposite side gets the same colour with a BDiagPattern hatch, and its text
            // is empty.
            EXPECT_EQ(right, QBrush(CCompareView::kOnlyLeftColor, Qt::BDiagPattern)) << rowText(row);
            EXPECT_EQ(view.rightItemOf(row)->text(0), "");
            break;
        case AlignedRow::Status::OnlyRight:
            EXPECT_EQ(left, QBrush(CCompareView::kOnlyRightColor, Qt::BDiagPattern)) << rowText(row);
            EXPECT_EQ(right, QBrush(CCompareView::kOnlyRightColor)) << rowText(row);
            break;
        case AlignedRow::Status::Same: ADD_FAILURE() << "a row without a difference listed"; break;
        }
    }
    // The right side's added method comes after the method it follows there.
    EXPECT_EQ(differences, (std::vector<std::string>{"ACCESS_FLAGS = 0x0001 | ACCESS_FLAGS = 0x0011",
                                                     " | public void added()", "public void gone() | ",
                                                     "SourceFile = K.java | SourceFile = K2.java"}));

    // Rows above a difference are open, rows without one closed.
    for (int i = 0; i < view.leftTree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view.leftTree()->topLevelItem(i);
        // Only rows with children are checked. A row is expected open exactly when it holds a
        // difference below it.
        if (item->childCount() > 0) {
            EXPECT_EQ(item->isExpanded(), view.rowOf(item)->holdsDifference) << item->text(0).toStdString();
        }
    }

    // Debug attributes left out: the source file is no longer a difference.
    compare->ignoreDebugAction()->setChecked(true);
    // Checking the action recounts at once: SourceFile drops out, leaving 1 changed and the two
    // one-sided methods.
    EXPECT_EQ(compare->summary()->text(), "3 differences: 1 changed, 1 only left, 1 only right");
}

TEST_F(CompareWindow, F8AndShiftF8GoRoundTheDifferencesOnBothSides)
{
    CCompareFrame* compare = compareTwoBuilds();
    ASSERT_NE(compare, nullptr);
    compare->activateWindow();
    // The window is made active so the F8 key clicks reach its actions.
    QApplication::setActiveWindow(compare);
    // Opening selects the first difference.
    EXPECT_EQ(currentRow(*compare), "ACCESS_FLAGS = 0x0001 | ACCESS_FLAGS = 0x0011");
    std::vector<std::string> visited;
    // Four presses starting on the first of four differences must end on the first again, which
    // shows that F8 wraps round.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(compare->view()->leftTree(), Qt::Key_F8);
        visited.push_back(currentRow(*compare));
    }
    EXPECT_EQ(visited, (std::vector<std::string>{" | public void added()", "public void gone() | ",
                                                 "SourceFile = K.java | SourceFile = K2.java",
                                                 "ACCESS_FLAGS = 0x0001 | ACCESS_FLAGS = 0x0011"}));
    // Shift+F8 from the first difference wraps to the last. It is pressed on the right tree, so
    // either side drives the walk.
    QTest::keyClick(compare->view()->rightTree(), Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(currentRow(*compare), "SourceFile = K.java | SourceFile = K2.java");
    // The status bar counts from 1, so the last of four differences is "4 of 4".
    EXPECT_EQ(compare->statusBar()->currentMessage(), "Difference 4 of 4");

    // A difference inside a closed row opens the rows above it.
    compare->view()->leftTree()->collapseAll();
    compare->view()->rightTree()->collapseAll();
    // F8 from the fourth difference wraps to the first, whose parent row was just collapsed on
    // both sides.
    QTest::keyClick(compare->view()->leftTree(), Qt::Key_F8);
    EXPECT_EQ(currentRow(*compare), "ACCESS_FLAGS = 0x0001 | ACCESS_FLAGS = 0x0011");
    EXPECT_TRUE(compare->view()->leftTree()->currentItem()->parent()->isExpanded());
    EXPECT_TRUE(compare->view()->rightTree()->currentItem()->parent()->isExpanded());
}

TEST_F(CompareWindow, TheTwoTreesExpandAndScrollTogether)
{
    CCompareFrame* compare = compareTwoBuilds();
    ASSERT_NE(compare, nullptr);
    // At 260 pixels high the expanded rows overflow, so the scrollbar has a range, which is
    // asserted below.
    compare->resize(500, 260);
    compare->show();
    QTreeWidget* left = compare->view()->leftTree();
    QTreeWidget* right = compare->view()->rightTree();
    ASSERT_EQ(left->topLevelItemCount(), right->topLevelItemCount());

    // Every row opened on one side or the other opens on both.
    std::vector<QTreeWidgetItem*> stack;
    for (int i = 0; i < left->topLevelItemCount(); ++i)
        stack.push_back(i % 2 ? left->topLevelItem(i) : right->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    // Pending events are processed before the trees are read.
    QApplication::processEvents();
    // Collects the left tree breadth-first. Indexing lets the vector grow while it is being
    // walked.
    std::vector<const QTreeWidgetItem*> all{left->invisibleRootItem()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (int c = 0; c < all[i]->childCount(); ++c)
            all.push_back(all[i]->child(c));
    }
    for (const QTreeWidgetItem* item : all) {
        if (item->childCount() > 0 && item != left->invisibleRootItem()) {
            EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
        }
    }

    // Scrolled on either side, both show the same rows.
    ASSERT_GT(left->verticalScrollBar()->maximum(), 0) << "the window should be too small for every row";
    EXPECT_EQ(left->verticalScrollBar()->maximum(), right->verticalScrollBar()->maximum());
    left->verticalScrollBar()->setValue(3);
    // Scrolling the left tree to 3 must move the right tree to 3. The reverse is then checked at
    // the maximum.
    EXPECT_EQ(right->verticalScrollBar()->value(), 3);
    right->verticalScrollBar()->setValue(left->verticalScrollBar()->maximum());
    EXPECT_EQ(left->verticalScrollBar()->value(), left->verticalScrollBar()->maximum());
    // The row under the top-left corner of each viewport must be the same aligned row.
    EXPECT_EQ(compare->view()->rowOf(left->itemAt(5, 5)), compare->view()->rowOf(right->itemAt(5, 5)));

    // Closing a row closes its counterpart; choosing a row chooses it on both sides.
    QTreeWidgetItem* methods = left->findItems(QStringLiteral("METHODS"), Qt::MatchExactly).value(0);
    ASSERT_NE(methods, nullptr);
    methods->setExpanded(false);
    EXPECT_FALSE(compare->view()->rightItemOf(compare->view()->rowOf(methods))->isExpanded());
    right->setCurrentItem(right->topLevelItem(0));
    // The current row is set on the right only, yet the left must follow.
    EXPECT_EQ(left->currentItem(), left->topLevelItem(0));
}

TEST_F(CompareWindow, TwoClassesSelectedWithCtrlCompareAndASingleClickStillShowsOne)
{
    // p/L is built as the second build under its own name, so both classes come from one archive.
    open(archive("both.jar", {{"p/K.class", buildOfK(false)}, {"p/L.class", buildOfK(true, "p/L")}}));
    ASSERT_EQ(list().count(), 2);
    QAction* compareSelected = frame().compareSelectedAction();
    EXPECT_FALSE(compareSelected->isEnabled());
    // The action sits among the list's actions, which is where its context menu takes entries
    // from.
    EXPECT_TRUE(list().actions().contains(compareSelected)); // the list's context menu

    // Ctrl+click adds the second line without showing it.
    const QModelIndex second = list().model()->index(1, 0);
    // Ctrl+click on row 1 while row 0 is current adds to the selection.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, list().visualRect(second).center());
    EXPECT_EQ(list().selectedNames(), (std::vector<std::string>{"p.K", "p.L"}));
    // The shown class stays p.K, because a Ctrl+click only adds to the selection.
    EXPECT_EQ(frame().opcodeTree()->topLevelItem(0)->text(0), "Byte Code of Class \"p.K\"");
    ASSERT_TRUE(compareSelected->isEnabled());
    compareSelected->trigger();
    CCompareFrame* compare = compareFrame();
    ASSERT_NE(compare, nullptr);
    // Both classes come from the same file, so the headers carry no file name.
    EXPECT_EQ(compare->view()->leftTree()->headerItem()->text(0), "p.K");
    EXPECT_EQ(compare->view()->rightTree()->headerItem()->text(0), "p.L");
    // One more changed row than in compareTwoBuilds. The only input that differs is the name p/L
    // in place of p/K.
    EXPECT_EQ(compare->summary()->text(), "5 differences: 3 changed, 1 only left, 1 only right");

    // A plain click selects and shows one line, as it always did.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, list().visualRect(second).center());
    // A plain click replaces the two-line selection with the line clicked, and the compare action
    // turns off again.
    EXPECT_EQ(list().selectedNames(), (std::vector<std::string>{"p.L"}));
    EXPECT_EQ(frame().opcodeTree()->topLevelItem(0)->text(0), "Byte Code of Class \"p.L\"");
    EXPECT_FALSE(compareSelected->isEnabled());
}

TEST_F(CompareWindow, TheWindowsOwnClassesStillLoadAfterAComparisonWithAnotherFile)
{
    open(archive("left.jar", {{"p/K.class", buildOfK(false)}, {"p/L.class", buildOfK(true, "p/L")}}));
    const std::string classFile = m_dir.file("other/p/K.class");
    // A loose class file outside any archive, at other/p/K.class.
    writeFile(classFile, buildOfK(true));
    m_prompts.m_file = QString::fromStdString(classFile);
    frame().fileCompareWithAction()->trigger();
    ASSERT_NE(compareFrame(), nullptr) << m_prompts.m_errors.join('\n').toStdString();
    EXPECT_TRUE(m_prompts.m_offered.isEmpty()); // a class file holds one class: nothing to choose
    // For a loose class file the header names the file itself.
    EXPECT_EQ(compareFrame()->view()->rightTree()->headerItem()->text(0), "p.K (K.class)");

    // Row 1 is p.L. Loading it after the comparison shows the window still reads classes from its
    // own left.jar.
    list().setCurrentRow(1);
    ASSERT_GT(frame().opcodeTree()->itemCountInAllLevels(), 1) << "p.L did not load";
    EXPECT_EQ(frame().opcodeTree()->topLevelItem(0)->text(0), "Byte Code of Class \"p.L\"");
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join('\n').toStdString();
}

TEST_F(CompareWindow, APoolInAnotherOrderIsNoDifferenceByMeaningButIsItemByItem)
{
    open(archive("left.jar", {{"p/K.class", buildOfK(false)}}));
    // The same p/K, with its constant pool shifted by one entry.
    m_prompts.m_file = QString::fromStdString(archive("right.jar", {{"p/K.class", buildOfK(false, "p/K", true)}}));
    frame().fileCompareWithAction()->trigger();
    CCompareFrame* compare = compareFrame();
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->summary()->text(), "No differences");
    EXPECT_FALSE(compare->nextDifferenceAction()->isEnabled());
    // nextDifference returns 0 when there is nothing to move to.
    EXPECT_EQ(compare->view()->nextDifference(), 0);

    // Raw mode compares pool items by index, so the shifted pool now shows differences.
    compare->rawAction()->setChecked(true);
    EXPECT_GT(compare->view()->differenceCounts().total(), 0u);
    EXPECT_TRUE(compare->nextDifferenceAction()->isEnabled());
    EXPECT_NE(compare->summary()->text(), "No differences");
}

TEST_F(CompareWindow, ProblemsWithTheOtherFileAreReportedAndOpenNoWindow)
{
    open(archive("left.jar", {{"p/K.class", buildOfK(false)}}));
    struct Case {
        const char* name;
        std::string file;
        QString chosenClass;
        const char* error; // a part of the message
    };
    const std::string broken = m_dir.file("broken/p/K.class");
    // The class-file magic followed by two bytes, cut off long before a whole header.
    writeFile(broken, {0xCA, 0xFE, 0xBA, 0xBE, 0, 0});
    const std::vector<Case> cases = {
        {"an archive without classes", archive("empty.jar", {{"README", Bytes().text("no classes")}}), {},
         "holds no classes"},
        {"a class file that does not parse", broken, {}, "K.class"},
        {"a class name typed that the archive lacks", archive("other.jar", {{"p/K.class", buildOfK(true)}}),
         QStringLiteral("p.Missing"), "holds no class p.Missing"},
    };
    for (const Case& each : cases) {
        // Errors are cleared on each pass, so each case's single error is counted alone.
        m_prompts.m_errors.clear();
        m_prompts.m_file = QString::fromStdString(each.file);
        // The first two cases leave this empty, so any chooser that appears uses its own proposal.
        m_prompts.m_chosenClass = each.chosenClass;
        // CompareWith is called with the path directly, without going through the file dialog.
        m_app.CompareWith(each.file);
        EXPECT_EQ(compareFrame(), nullptr) << each.name;
        ASSERT_EQ(m_prompts.m_errors.size(), 1) << each.name;
        // Only a part of the message is matched, because the full text may also carry the path.
        EXPECT_TRUE(m_prompts.m_errors.front().contains(QString::fromLatin1(each.error)))
            << each.name << ": " << m_prompts.m_errors.front().toStdString();
    }
}

} // namespace
