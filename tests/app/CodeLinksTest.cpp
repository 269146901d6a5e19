// Operands of the Code tab as links in the window: underlined with the
// pointing hand only over the operand, followed by Ctrl+click, Enter and
// Go to Declaration (a switch's case lines each to their case, the switch
// itself to its default), an exception range's bar to its handler; Back
// returns from each.
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CReferenceNavigator.hpp"
#include "ClassPath.hpp"
#include "CodeClass.hpp"
#include "CodeListing.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class QuietPrompts : public UserPrompts {
public:
    QString openFileName(QWidget*, const QStringList&) override { return QString(); }
    QString openFolderName(QWidget*) override { return QString(); }
    int runModal(QDialog&) override { return 0; }
    void showError(const QString&, const QString&) override {}
};

// The `n`-th item (from 0) whose label starts with `prefix`.
QTreeWidgetItem* itemLabelled(const QTreeWidget& tree, const QString& prefix, int n = 0)
{
    for (QTreeWidgetItem* candidate : allItems(tree))
        if (candidate->text(0).startsWith(prefix) && n-- == 0)
            return candidate;
    return nullptr;
}

class CodeLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        const std::string jar = m_dir.file("links.jar");
        writeArchive(jar, {{"c/Links.class", linkClass()}, {"c/Code.class", codeClass()}});
        m_app.OpenFile(jar);
    }

    void TearDown() override
    {
        installUserPrompts(m_previousPrompts);
        resetClassSources();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CReferenceNavigator& navigator() { return *m_app.navigator(); }
    COpcodeTree& tree() { return *frame().opcodeTree(); }
    CCodePane& code() { return *frame().codeTabs()->codePane(); }

    // Shows the code of the first method of `className`.
    void showFirstCode(const std::string& className)
    {
        CJClassList& list = *frame().classList();
        for (int row = 0; row < list.count(); ++row)
            if (list.itemName(row) == className)
                list.setCurrentRow(row);
        ASSERT_EQ(list.selectedName(), className);
        QTreeWidgetItem* codeBytes = itemLabelled(tree(), QStringLiteral("CODE_BYTES"));
        ASSERT_NE(codeBytes, nullptr);
        tree().setCurrentItem(codeBytes);
        ASSERT_NE(code().listing(), nullptr);
    }

    QString lineText(int line) { return code().document()->findBlockByNumber(line).text(); }

    // The middle of character `column` of line `line`, in the viewport.
    QPoint pointAt(int line, int column)
    {
        QTextCursor at(code().document()->findBlockByNumber(line));
        at.setPosition(at.position() + column);
        const QRect box = code().cursorRect(at);
        return QPoint(box.left() + code().fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2, box.center().y());
    }

    void moveMouse(QWidget* widget, const QPoint& at)
    {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // The text the pane underlines, "" for none.
    QString underlined()
    {
        for (const QTextEdit::ExtraSelection& mark : code().extraSelections())
            if (mark.format.fontUnderline())
                return mark.cursor.selectedText();
        return QString();
    }

    std::optional<std::uint32_t> chosenOffset()
    {
        if (!code().listing() || !code().chosenInstruction())
            return std::nullopt;
        return code().listing()->instructions()[*code().chosenInstruction()].offset;
    }

    void ctrlClick(int line, int column)
    {
        QTest::mouseClick(code().viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(line, column));
    }

    QuietPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
};

} // namespace

TEST_F(CodeLinks, OnlyTheOperandIsShownAsALinkUnderTheMouse)
{
    showFirstCode("c.Links");
    const QString ldc = lineText(0);
    const int hash = static_cast<int>(ldc.indexOf(QLatin1Char('#')));
    const int comment = static_cast<int>(ldc.indexOf(QStringLiteral("String")));
    const QString operand = ldc.mid(hash, ldc.indexOf(QLatin1Char(' '), hash) - hash);
    const QString caseTarget = QStringLiteral("37");
    const struct {
        int line, column;
        QString link; // "" for none
    } cases[] = {
        {0, hash, operand},
        {0, hash + 1, operand},
        {0, 6, QString()}, // the mnemonic
        {0, comment, QStringLiteral("String h\u00e9llo")},
        // The comment's last character, past one that takes two bytes.
        {0, static_cast<int>(ldc.size()) - 1, QStringLiteral("String h\u00e9llo")},
        {2, static_cast<int>(lineText(2).size()) - 1, QStringLiteral("8")}, // goto 8
        {4, static_cast<int>(lineText(4).indexOf(QLatin1Char('{'))), QString()}, // the switch's head
        {5, static_cast<int>(lineText(5).size()) - 1, caseTarget},
        {5, static_cast<int>(lineText(5).indexOf(QLatin1Char('1'))), QString()}, // the case's value
        {10, static_cast<int>(lineText(10).size()) - 1, QString()}, // goto 3: no instruction begins there
        {11, static_cast<int>(lineText(11).indexOf(QLatin1Char('#'))), QString()}, // ldc #99: no such entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lineText(c.line).toStdString() + " @" + std::to_string(c.column));
        moveMouse(code().viewport(), pointAt(c.line, c.column));
        EXPECT_EQ(underlined(), c.link);
        EXPECT_EQ(code().viewport()->cursor().shape() == Qt::PointingHandCursor, !c.link.isEmpty());
    }
    // Right of the text, and once the mouse has left, nothing is a link.
    moveMouse(code().viewport(), pointAt(0, 0) + QPoint(code().viewport()->width() - 20, 0));
    EXPECT_EQ(underlined(), QString());
    moveMouse(code().viewport(), pointAt(0, hash));
    ASSERT_EQ(underlined(), operand);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(code().viewport(), &leave);
    EXPECT_EQ(underlined(), QString());
    EXPECT_NE(code().viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CodeLinks, CtrlClickEnterAndGoToDeclarationFollowAnOperandAndBackReturns)
{
    showFirstCode("c.Links");
    QTreeWidgetItem* codeItem = tree().currentItem();
    const ByteRange codeRange = rangeOf(codeItem);

    // The call's operand goes to the method's declaration; Back returns to
    // the call.
    ctrlClick(1, static_cast<int>(lineText(1).indexOf(QLatin1Char('#'))) + 1);
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOf(itemLabelled(tree(), QStringLiteral("METHOD_INFO"), 2)));
    navigator().back();
    EXPECT_EQ(rangeOf(tree().currentItem()), codeRange);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(2));

    // A case line goes to its case; Back to the switch.
    ctrlClick(5, static_cast<int>(lineText(5).size()) - 1);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(37));
    navigator().back();
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(9));
    // A plain click only chooses; Ctrl+click off the operand, or on an
    // operand that leads nowhere, goes nowhere.
    const bool couldGoBack = navigator().backAction()->isEnabled();
    QTest::mouseClick(code().viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(6, lineText(6).size() - 1));
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(9));
    ctrlClick(3, 8);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(8));
    ctrlClick(11, static_cast<int>(lineText(11).indexOf(QLatin1Char('#'))));
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(40));
    EXPECT_EQ(navigator().backAction()->isEnabled(), couldGoBack);

    // Enter on the goto follows its branch.
    code().chooseInstruction(2);
    QTest::keyClick(&code(), Qt::Key_Return);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(8));

    // Go to Declaration on the switch goes to its default; with the text
    // cursor on a case line, to that case.
    code().chooseInstruction(4);
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(36));
    code().chooseInstruction(4);
    code().setTextCursor(QTextCursor(code().document()->findBlockByNumber(5)));
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(37));

    // A string's operand goes to its pool entry.
    code().chooseInstruction(0);
    QTest::keyClick(&code(), Qt::Key_Return);
    ASSERT_NE(tree().currentItem(), nullptr);
    ASSERT_NE(tree().currentItem()->parent(), nullptr);
    EXPECT_TRUE(tree().currentItem()->parent()->text(0).startsWith(QStringLiteral("CONSTANT_POOL")))
        << tree().currentItem()->text(0).toStdString();
    navigator().back();
    EXPECT_EQ(rangeOf(tree().currentItem()), codeRange);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(0));
}

// Whichever item of the method the tree has selected, the instruction
// chosen after it is what the commands act on; its context menu has them.
TEST_F(CodeLinks, TheInstructionChosenLastIsWhatTheCommandsActOn)
{
    showFirstCode("c.Links");
    QTreeWidgetItem* method = itemLabelled(tree(), QStringLiteral("METHOD_INFO"));
    tree().setCurrentItem(method);
    ASSERT_NE(code().listing(), nullptr);
    // An instruction whose operand leads nowhere goes nowhere, whatever the
    // tree's item would.
    code().chooseInstruction(3); // iload_1
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(8));
    EXPECT_EQ(tree().currentItem(), method);
    // The goto's target is followed, and the tree shows the code's bytes.
    ctrlClick(2, static_cast<int>(lineText(2).size()) - 1);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(8));
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_TRUE(tree().currentItem()->text(0).startsWith(QStringLiteral("CODE_BYTES")));
    tree().setCurrentItem(method);

    // A right click chooses the call; the menu offers the commands first.
    const QPoint at = pointAt(1, 8);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, code().viewport()->mapToGlobal(at));
    QApplication::sendEvent(code().viewport(), &menuEvent);
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(2));
    QMenu* menu = code().findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0], navigator().goToDeclarationAction());
    EXPECT_EQ(menu->actions()[1], navigator().findUsagesAction());
    menu->close();
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOf(itemLabelled(tree(), QStringLiteral("METHOD_INFO"), 2)));
}

TEST_F(CodeLinks, AnExceptionRangesBarLeadsToItsHandler)
{
    showFirstCode("c.Code");
    code().chooseInstruction(0);
    QWidget* margin = code().margin();
    // The first column of the margin whose point on the first line is a bar.
    const int y = pointAt(0, 0).y();
    int x = 0;
    while (x < margin->width() && !code().handlerRangeAt(QPoint(x, y)))
        ++x;
    ASSERT_LT(x, margin->width());
    EXPECT_EQ(code().handlerRangeAt(QPoint(1, y)), std::nullopt); // the source line's column

    moveMouse(margin, QPoint(x, y));
    EXPECT_EQ(margin->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(margin, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(30));
    navigator().back();
    EXPECT_EQ(chosenOffset(), std::optional<std::uint32_t>(0));
}
// The chosen instruction's highlight covers its lines: a link on them is
// painted over it, not hidden under it.
TEST_F(CodeLinks, ALinkShowsOnTheChosenInstructionToo)
{
    showFirstCode("c.Links");
    code().chooseInstruction(4);
    const QImage plain = code().viewport()->grab().toImage();
    moveMouse(code().viewport(), pointAt(5, static_cast<int>(lineText(5).size()) - 1));
    ASSERT_EQ(underlined(), QStringLiteral("37"));
    EXPECT_NE(code().viewport()->grab().toImage(), plain);
}
