// The Code and Details tabs in the window: they follow the tree's
// selection, an instruction chosen in the code highlights its bytes, and a
// byte of the code chooses its instruction.
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CDetailsPane.hpp"
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "ClassPath.hpp"
#include "CodeClass.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class OpenPrompts : public UserPrompts {
public:
    QString m_answer;
    QString openFileName(QWidget*, const QStringList&) override { return m_answer; }
    int runModal(QDialog&) override { return QDialog::Accepted; }
    void showError(const QString&, const QString&) override {}
};

// The `n`-th item (from 0) whose label starts with `prefix`.
QTreeWidgetItem* item(const QTreeWidget& tree, const QString& prefix, int n = 0)
{
    for (QTreeWidgetItem* candidate : allItems(tree))
        if (candidate->text(0).startsWith(prefix) && n-- == 0)
            return candidate;
    return nullptr;
}

class CodeTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        QSettings().clear();
        const std::string jar = m_dir.file("code.jar");
        writeArchive(jar, {{"c/Code.class", codeClass()}});
        m_prompts.m_answer = QString::fromStdString(jar);
        frame().fileOpenAction()->trigger();
        ASSERT_EQ(tree().topLevelItemCount(), 1);
    }

    void TearDown() override
    {
        installUserPrompts(m_previousPrompts);
        resetClassSources();
        QSettings().clear();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    COpcodeTree& tree() { return *frame().opcodeTree(); }
    CCodePane& code() { return *frame().codeTabs()->codePane(); }
    CDetailsPane& details() { return *frame().codeTabs()->detailsPane(); }
    CHexPane& hex() { return *frame().hexPane(); }

    void select(QTreeWidgetItem* chosen)
    {
        ASSERT_TRUE(chosen);
        tree().setCurrentItem(chosen);
    }

    // The run method's code array in the class file.
    ByteRange runCode() { return rangeOf(item(tree(), QStringLiteral("CODE_BYTES:"))); }

    OpenPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
};

const char* const kRunListing = "   0: iload_1\n"
                                "   1: tableswitch   { // 0 to 1\n"
                                "                 0: 24\n"
                                "                 1: 30\n"
                                "           default: 30\n"
                                "      }\n"
                                "  24: iinc_w        1, 5\n"
                                "  30: return";

TEST_F(CodeTabs, AnItemOfAMethodShowsItsCodeAndOthersSaySoPlainly)
{
    EXPECT_EQ(code().toPlainText().toStdString(), CCodeTabs::kNoItemText);
    // The method's name, deep in its code, and the method's item itself.
    for (QTreeWidgetItem* inRun : {item(tree(), QStringLiteral("METHOD_INFO:"))->child(1),
                                   item(tree(), QStringLiteral("HANDLER_PC:"), 2),
                                   item(tree(), QStringLiteral("METHOD_INFO:"))}) {
        select(inRun);
        EXPECT_EQ(code().toPlainText().toStdString(), kRunListing) << inRun->text(0).toStdString();
        ASSERT_TRUE(code().listing());
        EXPECT_TRUE(code().margin()->isVisible());
    }
    select(item(tree(), QStringLiteral("MAJOR:")));
    EXPECT_EQ(code().toPlainText().toStdString(), CCodeTabs::kNotInMethodText);
    EXPECT_FALSE(code().listing());
    select(item(tree(), QStringLiteral("METHOD_INFO:"), 1)->child(1));
    EXPECT_EQ(code().toPlainText(), "The method later()V is abstract: it has no code.");
    // Without a selected item the tabs say how to get one, also after the
    // class was opened again: nothing of the last listing stays.
    tree().setCurrentItem(nullptr);
    EXPECT_EQ(code().toPlainText().toStdString(), CCodeTabs::kNoItemText);
    select(item(tree(), QStringLiteral("CODE_BYTES:")));
    ASSERT_TRUE(code().listing());
    frame().fileOpenAction()->trigger();
    EXPECT_FALSE(code().listing());
    EXPECT_EQ(details().toPlainText().toStdString(), CCodeTabs::kNoItemText);
}

TEST_F(CodeTabs, ChoosingAnInstructionHighlightsExactlyItsBytes)
{
    const ByteRange bytes = runCode();
    select(item(tree(), QStringLiteral("CODE_BYTES:")));
    EXPECT_EQ(hex().highlight(), bytes); // the tree's item, as before
    EXPECT_EQ(code().chosenInstruction(), std::nullopt);

    // The margin's tool tip names the range, the handler and what it catches.
    EXPECT_EQ(code().marginToolTipAt(QPoint(2, code().cursorRect(QTextCursor(code().document()->firstBlock())).center().y())),
              "In 0 to 24: catch c/Failure at 30");

    code().chooseInstruction(2);
    EXPECT_EQ(hex().highlight(), (ByteRange{bytes.start + 24, bytes.start + 30}));
    EXPECT_TRUE(frame().byteStatus()->text().endsWith(QStringLiteral("Length 6"))) << frame().byteStatus()->text().toStdString();

    // A click on a case line of the switch chooses the switch; Down goes to
    // the next instruction.
    frame().show();
    QApplication::processEvents();
    const QTextBlock caseLine = code().document()->findBlockByNumber(3);
    const QPoint at(code().cursorRect(QTextCursor(caseLine)).center().x() + 40, code().cursorRect(QTextCursor(caseLine)).center().y());
    QTest::mouseClick(code().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(code().chosenInstruction(), std::optional<std::size_t>(1));
    EXPECT_EQ(hex().highlight(), (ByteRange{bytes.start + 1, bytes.start + 24}));
    code().setFocus();
    QTest::keyClick(&code(), Qt::Key_Down); // to the default's line: still the switch
    EXPECT_EQ(code().chosenInstruction(), std::optional<std::size_t>(1));
    QTest::keyClick(&code(), Qt::Key_Down);
    QTest::keyClick(&code(), Qt::Key_Down);
    EXPECT_EQ(code().chosenInstruction(), std::optional<std::size_t>(2));
    EXPECT_EQ(hex().highlight(), (ByteRange{bytes.start + 24, bytes.start + 30}));

    // Another item of the tree takes the highlight back.
    select(item(tree(), QStringLiteral("MAXSTACK:")));
    EXPECT_EQ(code().chosenInstruction(), std::nullopt);
    EXPECT_EQ(hex().highlight(), rangeOf(tree().currentItem()));
}

TEST_F(CodeTabs, AByteOfTheCodeChoosesTheInstructionThatHoldsIt)
{
    const ByteRange bytes = runCode();
    const struct {
        std::uint32_t offset; // in the code
        std::size_t instruction;
        ByteRange range; // in the code
    } cases[] = {
        {0, 0, {0, 1}},    {1, 1, {1, 24}},  {2, 1, {1, 24}},  {3, 1, {1, 24}}, // the tableswitch's padding
        {17, 1, {1, 24}},  {24, 2, {24, 30}}, {28, 2, {24, 30}}, {30, 3, {30, 31}}, // wide's prefix and operands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        hex().setCursorOffset(bytes.start + c.offset);
        ASSERT_TRUE(tree().currentItem());
        EXPECT_TRUE(tree().currentItem()->text(0).startsWith(QStringLiteral("CODE_BYTES:"))); // the tree as before
        EXPECT_EQ(code().chosenInstruction(), std::optional<std::size_t>(c.instruction));
        EXPECT_EQ(hex().highlight(), (ByteRange{bytes.start + c.range.start, bytes.start + c.range.end}));
        const std::size_t line = code().listing()->firstLineOf(c.instruction);
        EXPECT_EQ(code().textCursor().blockNumber(), static_cast<int>(line));
    }
    // A byte beside the code selects its item and chooses nothing.
    hex().setCursorOffset(bytes.start - 1);
    EXPECT_EQ(code().chosenInstruction(), std::nullopt);
    EXPECT_EQ(hex().highlight(), rangeOf(tree().currentItem()));
}

TEST_F(CodeTabs, DetailsShowTheDecodedAttributeOrWhyThereIsNone)
{
    select(item(tree(), QStringLiteral("UNKNOWN_ATTRIBUTE_NAME:NestMembers")));
    EXPECT_TRUE(details().decodedShown());
    EXPECT_EQ(details().toPlainText(), "NestMembers:\n  c/Code$Inner\n");
    // The attribute's length item lies in the attribute too.
    select(item(tree(), QStringLiteral("UNKNOWN_ATTRIBUTE_NAME:NestHost"))->parent()->parent());
    EXPECT_TRUE(details().toPlainText().contains(QStringLiteral("error: offset 2: "))) << details().toPlainText().toStdString();
    select(item(tree(), QStringLiteral("UNKNOWN_ATTRIBUTE_NAME:StackMapTable")));
    EXPECT_TRUE(details().toPlainText().startsWith(QStringLiteral("StackMapTable: number_of_entries = 1")));
    EXPECT_EQ(code().toPlainText().toStdString(), kRunListing); // and the code of its method
    select(item(tree(), QStringLiteral("MAJOR:")));
    EXPECT_FALSE(details().decodedShown());
    EXPECT_TRUE(details().toPlainText().contains(QStringLiteral("no decoded form")));
}

TEST_F(CodeTabs, MalformedCodeShowsItsFaultAndItsBytesChooseNothingPastIt)
{
    QTreeWidgetItem* broken = item(tree(), QStringLiteral("CODE_BYTES:"), 1);
    select(broken);
    EXPECT_EQ(code().toPlainText(), "   0: iload_1\nerror: offset 1: unknown opcode 0xcb");
    const ByteRange bytes = rangeOf(broken);
    hex().setCursorOffset(bytes.start + 1);
    EXPECT_EQ(code().chosenInstruction(), std::nullopt);
    EXPECT_EQ(hex().highlight(), bytes);
    hex().setCursorOffset(bytes.start);
    EXPECT_EQ(code().chosenInstruction(), std::optional<std::size_t>(0));
}

TEST_F(CodeTabs, ViewCodeHidesTheTabsAndTheChoiceIsRemembered)
{
    QAction* toggle = frame().viewCodeAction();
    frame().show();
    QApplication::processEvents();
    EXPECT_TRUE(frame().codeTabs()->isVisible());
    toggle->trigger();
    EXPECT_FALSE(frame().codeTabs()->isVisible());
    EXPECT_TRUE(frame().hexPane()->isVisible());
    // With the bytes hidden too, the tree has the right-hand side alone.
    frame().viewBytesAction()->trigger();
    EXPECT_FALSE(frame().bottomSplitter()->isVisible());

    CMainFrame next;
    EXPECT_FALSE(next.viewCodeAction()->isChecked());
    EXPECT_TRUE(next.codeTabs()->isHidden());
    EXPECT_TRUE(next.bottomSplitter()->isHidden());
    next.viewCodeAction()->trigger();
    next.show();
    QApplication::processEvents();
    EXPECT_TRUE(next.codeTabs()->isVisible());
    EXPECT_FALSE(next.hexPane()->isVisible());
    // Shown again, the lower panes get room, not a collapsed split.
    EXPECT_GT(next.bottomSplitter()->height(), 50);
    EXPECT_GT(next.codeTabs()->width(), 200);
}

} // namespace
