// The class list's header lines: how what is open becomes groups, and how
// the list shows, folds and filters them.
#include "CJClassList.hpp"
#include "ClassListGroups.hpp"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the file one default location per class, so locations stay as long as classes.
OpenFile archive(const std::string& path, std::vector<std::string> classes, std::vector<std::string> disagreements = {})
{
    OpenFile file;
    file.path = path;
    file.classes = std::move(classes);
    file.locations.resize(file.classes.size());
    file.disagreements = std::move(disagreements);
    return file;
}

// One group as a line of text: "header<parent>[prefix]: name name ..." (the
// header "-" when there is none).
std::string describe(const ClassListGroup& group)
{
    // A parent of -1 marks a top-level group. Otherwise it is the index of the file's header group
    // among the returned groups.
    std::string text = (group.header.empty() ? "-" : group.header) + "<" + std::to_string(group.parent) + ">[" +
                       group.prefix + "]:";
    for (const std::string& name : group.names)
        text += " " + name;
    return text;
}

std::vector<std::string> describe(const std::vector<ClassListGroup>& groups)
{
    std::vector<std::string> lines;
    for (const ClassListGroup& group : groups)
        lines.push_back(describe(group));
    return lines;
}

TEST(ClassListGroups, GroupByFileAndNestedArchive)
{
    // A single file gets no file header. Its own classes form a header-less group, and each nested
    // archive becomes a group whose names drop the "…!/" prefix. For example,
    // "BOOT-INF/lib/g.jar!/com.G" is shown as com.G.
    const OpenFile plain = archive("/x/plain.jar", {"a.A", "b.B"});
    const OpenFile boot = archive("/x/boot.jar", {"BOOT-INF/lib/g.jar!/com.G", "BOOT-INF/lib/g.jar!/inner.jar!/i.I",
                                                  "BOOT-INF/lib/g.jar!/z.Z", "BOOT-INF/lib/h.jar!/h.H", "app.Main"});
    struct Case {
        const char* what;
        std::vector<OpenFile> files;
        std::vector<std::string> groups;
    } cases[] = {
        {"one plain file shows as it always has", {plain}, {"-<-1>[]: a.A b.B"}},
        {"a nested archive below a header, deeper nesting its own",
         {boot},
         {"-<-1>[]: app.Main", "BOOT-INF/lib/g.jar<-1>[BOOT-INF/lib/g.jar!/]: com.G z.Z",
          "BOOT-INF/lib/g.jar!/inner.jar<-1>[BOOT-INF/lib/g.jar!/inner.jar!/]: i.I",
          "BOOT-INF/lib/h.jar<-1>[BOOT-INF/lib/h.jar!/]: h.H"}},
        {"several files each below a header, nested ones below theirs",
         {plain, boot},
         {"plain.jar<-1>[]: a.A b.B", "boot.jar<-1>[]: app.Main",
          "BOOT-INF/lib/g.jar<1>[BOOT-INF/lib/g.jar!/]: com.G z.Z",
          "BOOT-INF/lib/g.jar!/inner.jar<1>[BOOT-INF/lib/g.jar!/inner.jar!/]: i.I",
          "BOOT-INF/lib/h.jar<1>[BOOT-INF/lib/h.jar!/]: h.H"}},
        {"an empty file keeps its header", {plain, archive("/x/empty.zip", {})}, {"plain.jar<-1>[]: a.A b.B", "empty.zip<-1>[]:"}},
    };
    // With two files, boot.jar's header is group 1, so its nested groups carry parent 1. A file
    // with no classes still yields a header with no names.
    for (const Case& c : cases)
        EXPECT_EQ(describe(classListGroups(c.files)), c.groups) << c.what;
}

TEST(ClassListGroups, EachLineKnowsItsPlaceAmongTheOpenFiles)
{
    const std::vector<ClassListGroup> groups =
        classListGroups({archive("/a.jar", {"p.A"}), archive("/b.jar", {"lib/n.jar!/p.A", "p.A"})});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].refs.size(), 1u);
    EXPECT_EQ(groups[1].refs[0].file, 1u);
    EXPECT_EQ(groups[1].refs[0].index, 1u);
    EXPECT_EQ(groups[2].refs[0].file, 1u);
    EXPECT_EQ(groups[2].refs[0].index, 0u);
}

TEST(ClassListGroups, DisagreementsGoToTheArchiveTheyAreAbout)
{
    // A disagreement that starts with a nested archive's header and a colon goes to that nested
    // group's tooltip. One without such a prefix joins the file's tooltip after its path.
    const std::vector<ClassListGroup> groups = classListGroups(
        {archive("/d/a.jar", {"p.A"}),
         archive("/d/b.jar", {"lib/n.jar!/m.jar!/p.M", "lib/n.jar!/p.N"},
                 {"2 entries named q/B.class; the last is used", "lib/n.jar: 2 entries named p/N.class; the last is used",
                  "lib/n.jar!/m.jar: entry p\\M.class is listed as p.M, which the JVM does not find by that name"})});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].toolTip, "/d/a.jar");
    EXPECT_EQ(groups[1].toolTip, "/d/b.jar\n2 entries named q/B.class; the last is used");
    EXPECT_EQ(groups[2].header, "lib/n.jar!/m.jar");
    EXPECT_EQ(groups[2].toolTip,
              "lib/n.jar!/m.jar: entry p\\M.class is listed as p.M, which the JVM does not find by that name");
    EXPECT_EQ(groups[3].toolTip, "lib/n.jar: 2 entries named p/N.class; the last is used");
}

// ---- The list of groups ------------------------------------------------------------

std::vector<std::string> shownTexts(const CJClassList& list)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.count(); ++row)
        texts.push_back((list.isHeader(row) ? "# " : "") + list.itemText(row).toStdString());
    return texts;
}

class GroupedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // b.jar carries one disagreement, so its header's tooltip has a second line.
        m_list.setGroups(classListGroups(
            {archive("/d/a.jar", {"p.A", "p.Same"}),
             archive("/d/b.jar", {"lib/n.jar!/n.Inner", "lib/n.jar!/n.Other", "p.Same"}, {"one disagreement"})}));
        m_list.setShowClassTree([this](antlr::RefAST, const std::string& name) { m_byName.push_back(name); });
        m_list.setShowListedClass([this](const ListedClassRef& ref, const std::string& name) {
            m_listed.push_back(name + "@" + std::to_string(ref.file) + "." + std::to_string(ref.index));
        });
        // A size gives the rows visual rectangles, which the mouse-click test needs.
        m_list.resize(300, 400);
    }

    // Moves the cursor as the arrow keys do, without choosing the line.
    void moveCursor(int row)
    {
        // NoUpdate moves the current index without selecting the row, so no class is chosen or
        // reported.
        m_list.selectionModel()->setCurrentIndex(m_list.model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }

    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&m_list, &event);
    }

    CJClassList m_list;
    std::vector<std::string> m_byName, m_listed;
};

TEST_F(GroupedList, HeadersNameTheirFilesAndCountTheirClasses)
{
    // A header counts the classes of its own group only. b.jar says 3 because its count covers the
    // nested archive's two, while totalCount counts class lines and no headers.
    EXPECT_EQ(shownTexts(m_list), (std::vector<std::string>{"# a.jar (2 classes)", "p.A", "p.Same", "# b.jar (3 classes)",
                                                            "p.Same", "# lib/n.jar (2 classes)", "n.Inner", "n.Other"}));
    EXPECT_EQ(m_list.totalCount(), 5u);
    // The lines keep their class names as listed; a header has none.
    EXPECT_EQ(m_list.itemName(0), "");
    EXPECT_EQ(m_list.itemName(6), "lib/n.jar!/n.Inner");
    // nameAtPosition counts class lines only, so position 3 is n.Inner at row 6.
    EXPECT_EQ(m_list.nameAtPosition(3), "lib/n.jar!/n.Inner");
    EXPECT_EQ(m_list.model()->index(3, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/d/b.jar\none disagreement"));
}

TEST_F(GroupedList, ChoosingALineHandsOverItsPlaceAndAHeaderLoadsNothing)
{
    // SelectFirstItem chooses row 1, p.A, which is reported as file 0, index 0. Choosing header
    // row 3 reports nothing.
    m_list.SelectFirstItem();
    m_list.setCurrentRow(4); // b.jar's p.Same
    m_list.setCurrentRow(3); // a header
    m_list.setCurrentRow(7);
    EXPECT_EQ(m_listed, (std::vector<std::string>{"p.A@0.0", "p.Same@1.2", "lib/n.jar!/n.Other@1.1"}));
    EXPECT_TRUE(m_byName.empty());
    EXPECT_EQ(m_list.selectedName(), "lib/n.jar!/n.Other");
}

TEST_F(GroupedList, FoldsByKeyAndByClickKeepingTheChosenClass)
{
    m_list.setCurrentRow(1); // p.A, shown
    moveCursor(3);
    // Folding b.jar's header also hides the lib/n.jar header beneath it, leaving four rows.
    press(Qt::Key_Left);
    EXPECT_TRUE(m_list.isFolded(3));
    EXPECT_EQ(shownTexts(m_list), (std::vector<std::string>{"# a.jar (2 classes)", "p.A", "p.Same", "# b.jar (3 classes)"}))
        << "the nested archive's header folds with its file's";
    EXPECT_EQ(m_list.currentIndex().row(), 3) << "the cursor stays on the header";
    press(Qt::Key_Right);
    EXPECT_FALSE(m_list.isFolded(3));
    EXPECT_EQ(m_list.count(), 8);

    // Left on a class line goes up to its header; a click on a header folds it.
    moveCursor(7);
    // Left on class row 7 moves to row 5, the lib/n.jar header, without folding it.
    press(Qt::Key_Left);
    EXPECT_EQ(m_list.currentIndex().row(), 5);
    m_list.show();
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.visualRect(m_list.model()->index(0, 0)).center());
    EXPECT_TRUE(m_list.isFolded(0));
    EXPECT_EQ(shownTexts(m_list).front(), "# a.jar (2 classes)");
    EXPECT_EQ(shownTexts(m_list).at(1), "# b.jar (3 classes)");
    EXPECT_EQ(m_list.selectedName(), "p.A") << "folding chose nothing";
    EXPECT_EQ(m_listed.size(), 1u);
    // With a.jar folded, its header is row 0, b.jar's is row 1, and the first visible class is row
    // 2.
    EXPECT_EQ(m_list.firstClassRow(), 2);
}

TEST_F(GroupedList, FilterSearchesEveryGroupAndHidesEmptyHeaders)
{
    int shown = -1, total = -1;
    // shownLinesChanged reports class lines matched and the total of class lines, leaving headers
    // out.
    QObject::connect(&m_list, &CJClassList::shownLinesChanged, [&](int s, int t) { shown = s, total = t; });
    m_list.setFilter("same");
    EXPECT_EQ(shownTexts(m_list), (std::vector<std::string>{"# a.jar (1 of 2 classes)", "p.Same",
                                                            "# b.jar (1 of 3 classes)", "p.Same"}));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(total, 5);
    // A nested archive's class is found by its own name, not its archive's.
    m_list.setFilter("Inner");
    EXPECT_EQ(shownTexts(m_list),
              (std::vector<std::string>{"# b.jar (1 of 3 classes)", "# lib/n.jar (1 of 2 classes)", "n.Inner"}));
    // Only the name after the nested prefix is searched, so "lib" matches nothing and every header
    // disappears.
    m_list.setFilter("lib");
    EXPECT_EQ(m_list.count(), 0);
    // A folded header keeps its matches folded, and counts them.
    m_list.setFilter("");
    m_list.setFolded(0, true);
    m_list.setFilter("p.");
    EXPECT_EQ(shownTexts(m_list), (std::vector<std::string>{"# a.jar (2 of 2 classes)", "# b.jar (1 of 3 classes)", "p.Same"}));
    // The two folded matches of a.jar count as shown, so the total is 3. SelectFirstItem then
    // skips them and takes b.jar's p.Same.
    EXPECT_EQ(shown, 3);
    m_list.SelectFirstItem();
    EXPECT_EQ(m_listed, std::vector<std::string>{"p.Same@1.2"});
}

TEST_F(GroupedList, SelectingAClassByNameUnfoldsItsHeaders)
{
    m_list.setFolded(3, true); // b.jar, and lib/n.jar with it
    EXPECT_TRUE(m_list.selectClassNamed("lib/n.jar!/n.Other"));
    EXPECT_EQ(m_list.selectedName(), "lib/n.jar!/n.Other");
    EXPECT_FALSE(m_list.isFolded(3));
    EXPECT_EQ(m_list.count(), 8);
    EXPECT_TRUE(m_list.selectClassNamed("p.Same"));
    // p.Same is listed by both files. By name, the first line wins, which is a.jar at index 1.
    EXPECT_EQ(m_listed.back(), "p.Same@0.1") << "a name two files list selects its first line";
    EXPECT_FALSE(m_list.selectClassNamed("n.Other")) << "a nested archive's class is named with its archive";
}

TEST_F(GroupedList, MarksEveryLineOfAName)
{
    m_list.markClass("p.Same");
    m_list.markClass("lib/n.jar!/n.Other");
    std::vector<int> marked;
    for (int row = 0; row < m_list.count(); ++row)
        if (m_list.isMarked(row))
            marked.push_back(row);
    // Both p.Same rows, 2 and 4, are marked, as well as n.Other at row 7.
    EXPECT_EQ(marked, (std::vector<int>{2, 4, 7}));
}

} // namespace
