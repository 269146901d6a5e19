// The Qt class structure tree against the in-memory tree, and the class
// list's order.
#include "ArchiveReader.hpp"
#include "CJClassList.hpp"
#include "COpcodeTree.hpp"
#include "ClassFileBuilder.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassTreeProjection.hpp"
#include "InMemoryClassTree.hpp"
#include "ModifiedUtf8.hpp"
#include "ParseBytes.hpp"
#include "TreeBuilding.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <antlr/ANTLRException.hpp>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

using T = ClassFileTokenTypes;

// A tree row as the widget shows it.
struct WidgetRow {
    // Top-level items have depth 0.
    int depth;
    QString label;
    bool expanded;
    // Expansion is part of equality, so the widget must also match the in-memory tree's expanded
    // flags.
    bool operator==(const WidgetRow& o) const { return depth == o.depth && label == o.label && expanded == o.expanded; }
};

// Lets gtest print rows when a comparison of row vectors fails.
std::ostream& operator<<(std::ostream& out, const WidgetRow& row)
{
    return out << row.depth << " " << row.label.toStdString() << (row.expanded ? " (expanded)" : "");
}

// A pre-order walk of every item without recursion. Each stack level holds a parent and the index
// of its next child. An item's own level is pushed right after its row, so its children follow it
// before its next sibling.
std::vector<WidgetRow> widgetRows(const QTreeWidget& tree)
{
    std::vector<WidgetRow> rows;
    struct Level {
        const QTreeWidgetItem* parent;
        int next;
    };
    // Starting from the invisible root makes top-level items depth 0, since depth is the stack
    // size less one.
    std::vector<Level> stack{{tree.invisibleRootItem(), 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.parent->childCount()) {
            stack.pop_back();
            continue;
        }
        const QTreeWidgetItem* item = level.parent->child(level.next++);
        rows.push_back({static_cast<int>(stack.size()) - 1, item->text(0), item->isExpanded()});
        stack.push_back({item, 0});
    }
    return rows;
}

// What the widget must show: the in-memory tree's rows, labels decoded.
std::vector<WidgetRow> expectedRows(const InMemoryClassTree& tree)
{
    std::vector<WidgetRow> rows;
    // Labels pass through toWidgetText so that decoded text is compared, as the widget shows it.
    for (const InMemoryClassTree::Row& row : tree.rows())
        rows.push_back({row.depth, toWidgetText(row.label), row.expanded});
    return rows;
}

// A small class with text that is not plain ASCII: UTF-8, Java's form of
// NUL, a surrogate pair, and a byte that is not text at all.
ByteVector classWithText()
{
    ClassFileBuilder b;
    b.thisClass("p/Caf\xC3\xA9").superClass("java/lang/Object");
    b.utf8("nul\xC0\x80" "end");
    b.utf8("pair\xED\xA0\xBD\xED\xB8\x80");
    b.utf8("bad\xFF" "after");
    b.longConstant(1);
    b.addField(0x0002, "count", "I");
    // The Code attribute body: max_stack 1, max_locals 1, a one-byte code array holding return
    // (0xB1), then an empty exception table and an empty attribute list.
    b.addMethod(0x0001, "run", "()V",
                {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0))});
    return b.build();
}

class QtTree : public ::testing::Test {
protected:
    // Builds the in-memory tree and the widget from the same root and name, then compares every
    // row in order and the total item count.
    void expectSameAsInMemory(RefAST root, const std::string& className)
    {
        InMemoryClassTree memory;
        ShowClass(memory, root, className);
        m_tree.ShowClass(root, className);
        EXPECT_EQ(widgetRows(m_tree), expectedRows(memory));
        EXPECT_EQ(static_cast<std::size_t>(m_tree.itemCountInAllLevels()), memory.itemCount());
    }

    COpcodeTree m_tree;
};

TEST_F(QtTree, HoldsWhatTheInMemoryTreeHoldsForASmallClass)
{
    const ParseOutcome parsed = parseBytes(classWithText());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    expectSameAsInMemory(parsed.tree, "p.Caf\xC3\xA9");

    const std::vector<WidgetRow> rows = widgetRows(m_tree);
    ASSERT_GT(rows.size(), 10u);
    // The name is given with dots and raw UTF-8; the top row shows it decoded inside the header
    // text.
    EXPECT_EQ(rows[0].label, QString::fromUtf8("Byte Code of Class \"p.Caf\xC3\xA9\""));
    const auto has = [&](const QString& label) {
        return std::any_of(rows.begin(), rows.end(), [&](const WidgetRow& r) { return r.label == label; });
    };
    // Java's two-byte NUL becomes a real NUL character inside the label, not the end of it.
    EXPECT_TRUE(has(QStringLiteral("[000005]:CONSTANT_UTF8:nul") + QChar(0) + QStringLiteral("end")));
    // The two three-byte surrogate halves become one character outside the Basic Multilingual
    // Plane.
    EXPECT_TRUE(has(QStringLiteral("[000006]:CONSTANT_UTF8:pair") + QString::fromUcs4(U"\U0001F600")));
    // The byte that is no text becomes U+FFFD, and the rest of the entry still shows.
    EXPECT_TRUE(has(QStringLiteral("[000007]:CONSTANT_UTF8:bad") + QChar(0xFFFD) + QStringLiteral("after")));
}

TEST_F(QtTree, HoldsWhatTheInMemoryTreeHoldsForARealClass)
{
    const std::string jar = "/usr/share/java/commons-lang3.jar";
    // Skips rather than fails where that library is absent.
    if (!std::filesystem::exists(jar))
        GTEST_SKIP() << jar << " is not installed";
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readArchiveEntryBytes(jar, "org/apache/commons/lang3/AnnotationUtils.class", bytes));
    const ParseOutcome parsed = parseBytes(ByteVector(bytes.begin(), bytes.end()));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    expectSameAsInMemory(parsed.tree, "org.apache.commons.lang3.AnnotationUtils");
    EXPECT_GT(m_tree.itemCountInAllLevels(), 1000);
}

TEST_F(QtTree, InsertsTheWholeClassInOneStepAndExpandsOnlyTheTopItem)
{
    const ParseOutcome parsed = parseBytes(classWithText());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // Counting rowsInserted shows the items went in as one insertion rather than one signal per
    // item.
    QSignalSpy inserted(m_tree.model(), &QAbstractItemModel::rowsInserted);
    m_tree.ShowClass(parsed.tree, "p.Q");
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_TRUE(m_tree.topLevelItem(0)->isExpanded());
    const std::vector<WidgetRow> rows = widgetRows(m_tree);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const WidgetRow& r) { return r.expanded; }), 1);
}

TEST_F(QtTree, NullRootOrAnotherClassLeavesNothingOfThePreviousOne)
{
    const ParseOutcome parsed = parseBytes(classWithText());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    m_tree.ShowClass(parsed.tree, "p.Q");
    ASSERT_GT(m_tree.itemCountInAllLevels(), 10);

    // A lone MAJOR node as root still gets the header row above it.
    m_tree.ShowClass(shortNode(T::MAJOR, 52), "second.One");
    EXPECT_EQ(widgetRows(m_tree), (std::vector<WidgetRow>{{0, "Byte Code of Class \"second.One\"", true},
                                                           {1, "MAJOR:52", false}}));
    // A null root leaves no items, not even the header row.
    m_tree.ShowClass(nullAST, "third.One");
    EXPECT_EQ(m_tree.itemCountInAllLevels(), 0);
}

TEST_F(QtTree, HasOneColumnAndNoHeader)
{
    EXPECT_EQ(m_tree.columnCount(), 1);
    EXPECT_TRUE(m_tree.isHeaderHidden());
    EXPECT_TRUE(m_tree.rootIsDecorated());
}

TEST_F(QtTree, ShowsAMeaningInATipOnlyWhereItDoesNotFit)
{
    const ParseOutcome parsed = parseBytes(classWithText());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    m_tree.setMeaningsShown(true);
    m_tree.show();
    m_tree.ShowClass(parsed.tree, "p.Q");
    m_tree.expandAll();
    QApplication::processEvents();

    // THIS_CLASS's meaning is the class's declaration, the longest meaning
    // here; VERSION's ("Java 5") is the shortest.
    QTreeWidgetItem* top = m_tree.topLevelItem(0);
    // The top item's children are searched by label, and both must be found.
    QTreeWidgetItem *version = nullptr, *thisClass = nullptr;
    for (int i = 0; i < top->childCount(); ++i) {
        if (top->child(i)->text(0) == "VERSION:")
            version = top->child(i);
        if (top->child(i)->text(0) == "THIS_CLASS:")
            thisClass = top->child(i);
    }
    ASSERT_TRUE(version && thisClass);
    EXPECT_EQ(version->text(COpcodeTree::kMeaningColumn), "Java 5");
    const QString declaration = QString::fromUtf8("public class p.Caf\xC3\xA9");
    EXPECT_EQ(thisClass->text(COpcodeTree::kMeaningColumn), declaration);

    const auto tipAt = [&](QTreeWidgetItem* item) {
        const QPoint where = m_tree.visualItemRect(item).center();
        // The tip asked for is at a point 4 pixels inside the meaning column, on the item's row.
        return m_tree.toolTipAt(
            QPoint(m_tree.header()->sectionViewportPosition(COpcodeTree::kMeaningColumn) + 4, where.y()));
    };
    // Each tip shows exactly when the meaning is wider than its column; the
    // pane is narrow enough for the declaration not to fit.
    m_tree.resize(m_tree.header()->sectionSize(0) + 80, 400);
    QApplication::processEvents();
    // The tree was just made only 80 pixels wider than column 0, so the meaning column has little
    // room.
    const int room = m_tree.header()->sectionSize(COpcodeTree::kMeaningColumn);
    const QFontMetrics metrics(m_tree.font());
    // Without this, the declaration case would prove nothing under a wider font.
    ASSERT_GT(metrics.horizontalAdvance(declaration), room);
    EXPECT_EQ(tipAt(thisClass), declaration);
    // Whether VERSION's short meaning fits depends on the font, so the expected tip is worked out
    // from the same metrics.
    EXPECT_EQ(tipAt(version), metrics.horizontalAdvance("Java 5") > room ? QString("Java 5") : QString());
    // Wide enough for the declaration, whose tip then disappears.
    m_tree.resize(1600, 400);
    QApplication::processEvents();
    EXPECT_EQ(tipAt(thisClass), QString()) << "it fits now";

    m_tree.setMeaningsShown(false);
    EXPECT_TRUE(m_tree.isColumnHidden(COpcodeTree::kMeaningColumn));
}

// ---- The class list ---------------------------------------------------------------

std::vector<std::string> listedNames(const CJClassList& list)
{
    std::vector<std::string> names;
    for (int row = 0; row < list.count(); ++row)
        names.push_back(list.itemName(row));
    return names;
}

TEST(ClassList, KeepsLinesInByteOrderOfTheNames)
{
    CJClassList list;
    const std::vector<std::string> inserted = {"b.B", "a.c", "A.d", "a.b$1", "a.b", "caf\xC3\xA9.X", "z.Z", "a.B"};
    for (std::size_t i = 0; i < inserted.size(); ++i)
        list.InsertItem(static_cast<int>(i), inserted[i]);
    // Upper case before lower case, a prefix before its extensions, and
    // bytes above 0x7F after every ASCII letter.
    const std::vector<std::string> expected = {"A.d", "a.B", "a.b", "a.b$1", "a.c", "b.B", "caf\xC3\xA9.X", "z.Z"};
    // Order is by bytes: 'A' (0x41) before 'a' (0x61), 'B' before 'b', and a name before any
    // longer name it begins. Insertion order plays no part.
    EXPECT_EQ(listedNames(list), expected);
    // Row 6 holds the name with the two-byte letter, shown decoded.
    EXPECT_EQ(list.itemText(6), QString::fromUtf8("caf\xC3\xA9.X"));
}

TEST(ClassList, KeepsTheBytesOfANameThatIsNotValidText)
{
    CJClassList list;
    list.InsertItem(0, "bad\xFF.Name");
    // itemName gives back the raw bytes unchanged, while itemText shows U+FFFD for the byte that
    // is no text.
    EXPECT_EQ(list.itemName(0), "bad\xFF.Name");
    EXPECT_EQ(list.itemText(0), QStringLiteral("bad") + QChar(0xFFFD) + QStringLiteral(".Name"));
}

// A plain click selects one line; Ctrl and Shift select more, for a comparison.
TEST(ClassList, ExtendedSelectionOfWholeLines)
{
    CJClassList list;
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Records the message boxes instead of showing them.
class RecordingPrompts : public UserPrompts {
public:
    // Installs itself on construction and puts the previous prompts back on destruction, so
    // recording ends with the object.
    RecordingPrompts() : m_previous(installUserPrompts(this)) {}
    ~RecordingPrompts() override { installUserPrompts(m_previous); }
    // No file is ever chosen, and every dialog returns 0.
    QString openFileName(QWidget*, const QStringList&) override { return QString(); }
    int runModal(QDialog&) override { return 0; }
    // Each error is recorded as title|text so the whole list can be compared at once.
    void showError(const QString& title, const QString& text) override { m_boxes << title + "|" + text; }

    QStringList m_boxes;

private:
    UserPrompts* m_previous;
};

TEST(ClassList, ReportsWhatEscapesTheLoadingInAMessageBoxAndStaysUsable)
{
    // Declared before the list, so the list is destroyed first, while these prompts are still
    // installed.
    RecordingPrompts prompts;
    CJClassList list;
    list.InsertItem(0, "a.Antlr");
    list.InsertItem(1, "b.Other");
    list.InsertItem(2, "c.Fine");
    std::vector<std::string> shown;
    list.setShowClassTree([&](RefAST root, const std::string& className) {
        EXPECT_FALSE(root); // nothing is on the class path
        if (className == "a.Antlr")
            throw antlr::ANTLRException("unexpected token");
        if (className == "b.Other")
            throw std::runtime_error("anything else");
        shown.push_back(className);
    });

    // Selecting rows 0, 1 and 2 in turn loads each class. The ANTLR exception's message is shown,
    // any other exception gets a fixed text, and the list keeps working, so the third class loads.
    list.SelectFirstItem();
    list.setCurrentRow(1);
    list.setCurrentRow(2);
    // The generic box does not carry the runtime_error's own message.
    EXPECT_EQ(prompts.m_boxes, (QStringList{"Error|unexpected token", "Error|Exception!!!"}));
    EXPECT_EQ(shown, std::vector<std::string>{"c.Fine"});
}

TEST(ClassList, EmptyListSelectsNothing)
{
    CJClassList list;
    int calls = 0;
    list.setShowClassTree([&](RefAST, const std::string&) { ++calls; });
    // With no rows nothing is selected, so the callback never runs.
    list.SelectFirstItem();
    EXPECT_EQ(calls, 0);
}

} // namespace
