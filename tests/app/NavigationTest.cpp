// Moving along references in the window: the index built after opening
// (cancelled by Escape, failures named), Find Usages to an instruction and
// Back, Go to Declaration through a super class and Back and Forward.
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CReferenceNavigator.hpp"
#include "CUsagesPane.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ClassPath.hpp"
#include "CodeListing.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using T = ClassFileTokenTypes;

// Wraps code bytes in a JVM Code attribute: max_stack 2, max_locals 1, the code length and bytes,
// then an empty exception table and no attributes.
Bytes code(ClassFileBuilder& b, const Bytes& bytes)
{
    return b.attribute("Code", Bytes().u2(2).u2(1).u4(static_cast<std::uint32_t>(bytes.size())).raw(bytes).u2(0).u2(0));
}

// Builds a JVM member reference constant and returns its index: the owner's class entry, a
// NameAndType (tag 12), then the reference itself, whose tag is 10 for a method and 9 for a field.
std::uint16_t memberRef(ClassFileBuilder& b, unsigned tag, const std::string& owner, const std::string& name,
                        const std::string& descriptor)
{
    const std::uint16_t owning = b.classRef(owner);
    // A fresh NameAndType is added on every call, so equal names and descriptors still get
    // separate entries.
    const std::uint16_t nameAndType = b.rawEntry(Bytes().u1(12).u2(b.nameIndex(name)).u2(b.nameIndex(descriptor)));
    return b.rawEntry(Bytes().u1(tag).u2(owning).u2(nameAndType));
}

// a/Callee declares static target()V and the field f; a/Sub extends it and
// declares nothing. a/Caller.call()V:
//   0: invokestatic a/Callee.target   3: invokestatic a/Sub.target
//   6: getstatic a/Callee.f   9: pop   10: return
ByteVector callee()
{
    ClassFileBuilder b;
    b.thisClass("a/Callee").superClass("java/lang/Object");
    b.addField(0x0009, "f", "I");
    // 0x0009 is public static. The body is the single byte 0xb1, return.
    b.addMethod(0x0009, "target", "()V", {code(b, Bytes{0xb1})});
    return b.build();
}

ByteVector sub()
{
    ClassFileBuilder b;
    // With no members of its own, a/Sub.target can only resolve through a/Callee.
    b.thisClass("a/Sub").superClass("a/Callee");
    return b.build();
}

// a/Sub2 extends a/Sub and declares target()V again.
ByteVector sub2()
{
    ClassFileBuilder b;
    b.thisClass("a/Sub2").superClass("a/Sub");
    // 0x0001 is public only. The overriding-methods test finds this redeclaration and expects it
    // shown as public void target().
    b.addMethod(0x0001, "target", "()V", {code(b, Bytes{0xb1})});
    return b.build();
}

ByteVector caller()
{
    ClassFileBuilder b;
    b.thisClass("a/Caller").superClass("java/lang/Object");
    const std::uint16_t direct = memberRef(b, 10, "a/Callee", "target", "()V");
    const std::uint16_t inherited = memberRef(b, 10, "a/Sub", "target", "()V");
    const std::uint16_t field = memberRef(b, 9, "a/Callee", "f", "I");
    b.addMethod(0x0009, "call", "()V",
                {code(b, Bytes().u1(0xb8).u2(direct).u1(0xb8).u2(inherited).u1(0xb2).u2(field).u1(0x57).u1(0xb1))});
    return b.build();
}

// The byte range of the first node of `type` in the class's tree.
ByteRange rangeOfFirst(const ByteVector& bytes, int type)
{
    installParserVocabulary();
    const ParseOutcome parsed = parseBytes(bytes);
    std::vector<RefAST> pending;
    // The search starts from every top-level sibling, not just the first tree.
    for (RefAST node = parsed.tree; node; node = node->getNextSibling())
        pending.push_back(node);
    // An index loop, because push_back while iterating would invalidate iterators. The queue makes
    // this a breadth-first search, so the first match is the shallowest, then the earliest at its
    // depth.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (pending[i]->getType() == type)
            return dynamic_cast<const ValueAST&>(*pending[i]).byteRange();
        for (RefAST child = pending[i]->getFirstChild(); child; child = child->getNextSibling())
            pending.push_back(child);
    }
    // An empty range means no node of that type, which itemWithRange then treats as a miss.
    return ByteRange{};
}

// Every dialog answers empty or 0 and errors are dropped, so nothing waits on a user.
class QuietPrompts : public UserPrompts {
public:
    QString openFileName(QWidget*, const QStringList&) override { return QString(); }
    QString openFolderName(QWidget*) override { return QString(); }
    int runModal(QDialog&) override { return 0; }
    void showError(const QString&, const QString&) override {}
};

class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        m_jar = m_dir.file("lib.jar");
        writeArchive(m_jar, {{"a/Callee.class", callee()},
                             {"a/Caller.class", caller()},
                             {"a/Sub.class", sub()},
                             {"a/Sub2.class", sub2()},
                             {"a/Broken.class", ByteVector{0xca, 0xfe, 0xba, 0xbe}}});
        // Opening starts indexing, so each test begins with indexing under way.
        m_app.OpenFile(m_jar);
    }

    void TearDown() override
    {
        installUserPrompts(m_previousPrompts);
        resetClassSources();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    CReferenceNavigator& navigator() { return *m_app.navigator(); }
    COpcodeTree& tree() { return *frame().opcodeTree(); }
    // Here the shown class is the list's chosen name, not the tree's heading.
    std::string shownClass() { return frame().classList()->selectedName(); }

    void select(const std::string& className)
    {
        CJClassList& list = *frame().classList();
        for (int row = 0; row < list.count(); ++row)
            if (list.itemName(row) == className)
                list.setCurrentRow(row);
        ASSERT_EQ(shownClass(), className);
    }

    QTreeWidgetItem* itemWithRange(ByteRange range)
    {
        for (QTreeWidgetItem* item : allItems(tree()))
            if (item->parent() && rangeOf(item) == range)
                return item;
        return nullptr;
    }

    // Code offset of the instruction chosen in the code pane, or nullopt when there is no listing
    // or no instruction is chosen.
    std::optional<std::uint32_t> chosenCodeOffset()
    {
        const CCodePane& pane = *frame().codeTabs()->codePane();
        if (!pane.listing() || !pane.chosenInstruction())
            return std::nullopt;
        return pane.listing()->instructions()[*pane.chosenInstruction()].offset;
    }

    QuietPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
    std::string m_jar;
};

} // namespace

TEST_F(Navigation, IndexingCountsFailuresAndEscapeCancelsIt)
{
    EXPECT_TRUE(navigator().isIndexing());
    // Escape on the window cancels indexing that SetUp's OpenFile started, and the status bar says
    // so.
    QTest::keyClick(&frame(), Qt::Key_Escape);
    EXPECT_FALSE(navigator().isIndexing());
    EXPECT_TRUE(frame().statusBarWidget()->currentMessage().contains(QStringLiteral("cancelled")));

    // Opening again starts it again; run to its end.
    m_app.OpenFile(m_jar);
    // Runs the new indexing to its end at once. All five classes count, a.Broken among them, with
    // a.Broken the single failure.
    navigator().finishIndexing();
    EXPECT_EQ(navigator().index().classCount(), 5u);
    ASSERT_EQ(navigator().index().failures().size(), 1u);
    EXPECT_TRUE(frame().statusBarWidget()->currentMessage().contains(QStringLiteral("1 failed to parse (a.Broken: ")))
        << frame().statusBarWidget()->currentMessage().toStdString();
}

TEST_F(Navigation, FindUsagesLeadsToTheInstructionAndBackReturns)
{
    // Indexing is finished first, so the search covers every class.
    navigator().finishIndexing();
    select("a.Callee");
    const ByteVector bytes = callee();
    // The method target()V, as the tree shows it.
    ByteRange method = rangeOfFirst(bytes, T::METHOD_INFO);
    QTreeWidgetItem* item = itemWithRange(method);
    ASSERT_NE(item, nullptr);
    tree().setCurrentItem(item);
    navigator().findUsagesAction()->trigger();
    // Lets the listing of uses finish before its results are read.
    navigator().finishListing();

    CUsagesPane& pane = *navigator().usagesPane();
    EXPECT_FALSE(navigator().usagesDock()->isHidden());
    ASSERT_EQ(pane.useCount(), 1);
    // Uses nest as class, then member, then use, so the use sits two levels below a.Caller.
    QTreeWidgetItem* use = pane.tree()->topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(pane.tree()->topLevelItem(0)->text(0), QStringLiteral("a.Caller"));
    EXPECT_EQ(use->text(0), QStringLiteral("code 0"));
    EXPECT_TRUE(use->text(1).startsWith(QStringLiteral("invokestatic"))) << use->text(1).toStdString();

    pane.activate(use);
    EXPECT_EQ(shownClass(), "a.Caller");
    EXPECT_EQ(chosenCodeOffset(), std::optional<std::uint32_t>(0));
    // Three highlighted bytes: the invokestatic opcode and its u2 index.
    EXPECT_EQ(frame().hexPane()->highlight().size(), 3u);

    navigator().back();
    EXPECT_EQ(shownClass(), "a.Callee");
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(rangeOf(tree().currentItem()), method);
    // Only one step was taken, so Back is now spent and Forward can redo it.
    EXPECT_FALSE(navigator().backAction()->isEnabled());
    EXPECT_TRUE(navigator().forwardAction()->isEnabled());
}

// Enter on a use in the Usages pane leads to it everywhere it shows: the
// class, the code's tree item, the instruction and its bytes.
TEST_F(Navigation, EnterOnAUseLeadsToItsInstructionEverywhereAndBackReturns)
{
    navigator().finishIndexing();
    select("a.Callee");
    // Only the getstatic at offset 6 uses the field f.
    QTreeWidgetItem* field = itemWithRange(rangeOfFirst(callee(), T::FIELD_INFO));
    ASSERT_NE(field, nullptr);
    tree().setCurrentItem(field);
    navigator().findUsagesAction()->trigger();
    navigator().finishListing();
    CUsagesPane& pane = *navigator().usagesPane();
    ASSERT_EQ(pane.useCount(), 1);
    QTreeWidget& uses = *pane.tree();
    uses.setCurrentItem(uses.topLevelItem(0)->child(0)->child(0));
    // Return on a use does what activate does.
    QTest::keyClick(&uses, Qt::Key_Return);

    // getstatic a/Callee.f at 6 of a/Caller.call.
    const ByteRange code = rangeOfFirst(caller(), T::CODE_BYTES);
    EXPECT_EQ(shownClass(), "a.Caller");
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(rangeOf(tree().currentItem()), code);
    EXPECT_EQ(chosenCodeOffset(), std::optional<std::uint32_t>(6));
    // The instruction's bytes sit 6 bytes into the code. getstatic is 3 bytes long, so the range
    // runs from start+6 up to start+9.
    EXPECT_EQ(frame().hexPane()->highlight(), (ByteRange{code.start + 6, code.start + 9}));

    navigator().back();
    EXPECT_EQ(shownClass(), "a.Callee");
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOfFirst(callee(), T::FIELD_INFO));
}

// Back and Forward through several places return to each as it was left:
// the class, its tree item, the instruction chosen and the tree's scroll.
TEST_F(Navigation, BackAndForwardReturnToEachPlaceAsItWasLeft)
{
    // A snapshot of one place, so Back and Forward can be compared field by field with what was
    // left.
    struct Seen {
        std::string className;
        ByteRange item;
        std::optional<std::uint32_t> instruction;
        int scroll;
    };
    // Each place as the window settles on it.
    const auto here = [this] {
        // Pending events run first, so scroll and selection updates have landed before the
        // snapshot.
        QApplication::processEvents();
        QTreeWidgetItem* item = tree().currentItem();
        return Seen{shownClass(), item ? rangeOf(item) : ByteRange{}, chosenCodeOffset(),
                    tree().verticalScrollBar()->value()};
    };
    const auto expectAt = [this](const Seen& seen, const char* step) {
        SCOPED_TRACE(step);
        QApplication::processEvents();
        EXPECT_EQ(shownClass(), seen.className);
        QTreeWidgetItem* item = tree().currentItem();
        EXPECT_EQ(item ? rangeOf(item) : ByteRange{}, seen.item);
        EXPECT_EQ(chosenCodeOffset(), seen.instruction);
        EXPECT_EQ(tree().verticalScrollBar()->value(), seen.scroll);
    };
    // A small tree leaves nothing to scroll.
    frame().resize(frame().width(), 320);
    QApplication::processEvents();

    // 1. a/Caller, the code's second call chosen, the tree scrolled to its end.
    select("a.Caller");
    const ByteRange code = rangeOfFirst(caller(), T::CODE_BYTES);
    // The hex cursor 3 bytes into the code chooses the invokestatic at offset 3, the one that
    // names a/Sub.target.
    frame().hexPane()->setCursorOffset(code.start + 3);
    tree().verticalScrollBar()->setValue(tree().verticalScrollBar()->maximum());
    const Seen first = here();
    // A zero here would mean scrolling was not restored by anything, so the scroll check would
    // prove nothing.
    ASSERT_GT(first.scroll, 0) << "the tree should be taller than its window";
    // 2. Its declaration in a/Callee (a/Sub names it).
    navigator().goToDeclarationAction()->trigger();
    const Seen second = here();
    EXPECT_EQ(second.className, "a.Callee");
    // 3. From a/Callee's super class item nowhere (not open), then from a/Sub's to a/Callee.
    select("a.Sub");
    // Child 0 of the extends item is the super class index, which in a/Sub points to a/Callee. The
    // scroll goes back to 0 so this place differs from the first.
    tree().setCurrentItem(itemWithRange(rangeOfFirst(sub(), T::EXTENDS))->child(0));
    tree().verticalScrollBar()->setValue(0);
    const Seen third = here();
    // Return on that link item follows it, which gives the fourth place.
    QTest::keyClick(&tree(), Qt::Key_Return);
    const Seen fourth = here();
    EXPECT_EQ(fourth.className, "a.Callee");

    navigator().back();
    expectAt(third, "back to a/Sub");
    navigator().back();
    // Selecting a/Sub left a/Callee as the declaration showed it.
    expectAt(second, "back to the declaration");
    navigator().back();
    expectAt(first, "back to the call");
    // Back has reached the first place, so there is nothing further back.
    EXPECT_FALSE(navigator().backAction()->isEnabled());
    navigator().forward();
    expectAt(second, "forward to the declaration");
    navigator().forward();
    expectAt(third, "forward to a/Sub");
    navigator().forward();
    expectAt(fourth, "forward to a/Callee");
    // Forward has run out at the last place visited.
    EXPECT_FALSE(navigator().forwardAction()->isEnabled());
}

TEST_F(Navigation, GoToDeclarationFindsTheMemberInTheSuperClassAndBackAndForwardReturn)
{
    select("a.Caller");
    const ByteRange codeBytes = rangeOfFirst(caller(), T::CODE_BYTES);
    // Choose the call that names a/Sub.target, which a/Callee declares.
    frame().hexPane()->setCursorOffset(codeBytes.start + 3);
    // Offset 3 is the call that names a/Sub.target.
    ASSERT_EQ(chosenCodeOffset(), std::optional<std::uint32_t>(3));
    navigator().goToDeclarationAction()->trigger();

    EXPECT_EQ(shownClass(), "a.Callee");
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOfFirst(callee(), T::METHOD_INFO));

    navigator().back();
    EXPECT_EQ(shownClass(), "a.Caller");
    // Back returns to the same instruction that was chosen, not just to the class.
    EXPECT_EQ(chosenCodeOffset(), std::optional<std::uint32_t>(3));

    navigator().forward();
    EXPECT_EQ(shownClass(), "a.Callee");
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOfFirst(callee(), T::METHOD_INFO));

    // A class that is not open is said to be so.
    select("a.Sub");
    // From a/Sub, the super class link leads to a/Callee.
    tree().setCurrentItem(itemWithRange(rangeOfFirst(sub(), T::EXTENDS))->child(0));
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(shownClass(), "a.Callee");
    select("a.Callee");
    // a/Callee's super class is java/lang/Object, which no open archive holds, so the class shown
    // stays the same and the status bar explains why.
    tree().setCurrentItem(itemWithRange(rangeOfFirst(callee(), T::EXTENDS))->child(0));
    navigator().goToDeclarationAction()->trigger();
    EXPECT_EQ(shownClass(), "a.Callee");
    EXPECT_TRUE(frame().statusBarWidget()->currentMessage().contains(QStringLiteral("java.lang.Object is not in what is open")))
        << frame().statusBarWidget()->currentMessage().toStdString();
}

TEST_F(Navigation, LinkItemsFollowOnEnterAndCtrlClick)
{
    select("a.Sub");
    QTreeWidgetItem* superClass = itemWithRange(rangeOfFirst(sub(), T::EXTENDS))->child(0);
    QTreeWidgetItem* version = itemWithRange(rangeOfFirst(sub(), T::VERSION));
    ASSERT_NE(superClass, nullptr);
    ASSERT_NE(version, nullptr);
    // The super class index follows as a link. The version item has nothing to follow.
    EXPECT_TRUE(navigator().isLinkItem(superClass));
    EXPECT_FALSE(navigator().isLinkItem(version));

    // Enter on the super class's index goes to a/Callee.
    tree().setCurrentItem(superClass);
    QTest::keyClick(&tree(), Qt::Key_Return);
    EXPECT_EQ(shownClass(), "a.Callee");

    // Ctrl+click on it, back in a/Sub, does the same.
    navigator().back();
    ASSERT_EQ(shownClass(), "a.Sub");
    // The item is found again after Back, as a/Callee's tree was shown in between and the earlier
    // pointer need not still be valid.
    superClass = itemWithRange(rangeOfFirst(sub(), T::EXTENDS))->child(0);
    // Scrolled into view so the centre of its rect is on the viewport when clicked.
    tree().scrollToItem(superClass);
    const QPoint at = tree().visualItemRect(superClass).center();
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(shownClass(), "a.Callee");
}

TEST_F(Navigation, SubclassesDirectOrAllAndOverridingMethods)
{
    navigator().finishIndexing();
    select("a.Callee");
    ItemTarget calleeClass;
    calleeClass.kind = ItemTarget::Kind::Class;
    // Owner is given in the slash form class files use.
    calleeClass.owner = "a/Callee";
    CUsagesPane& pane = *navigator().usagesPane();

    // false lists direct subclasses only, just a/Sub, reached through its super class entry.
    navigator().findSubclasses(calleeClass, false);
    navigator().finishListing();
    ASSERT_EQ(pane.useCount(), 1);
    EXPECT_EQ(pane.tree()->topLevelItem(0)->text(0), QStringLiteral("a.Sub"));
    EXPECT_EQ(pane.tree()->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("super class"));

    // true follows the chain, so a/Sub2 joins through a/Sub, making two.
    navigator().findSubclasses(calleeClass, true);
    navigator().finishListing();
    ASSERT_EQ(pane.useCount(), 2);
    EXPECT_EQ(pane.tree()->topLevelItem(1)->text(0), QStringLiteral("a.Sub2"));

    // The method itself, chosen in the tree.
    tree().setCurrentItem(itemWithRange(rangeOfFirst(callee(), T::METHOD_INFO)));
    // Only a/Sub2 declares target()V again, so it is the one overriding class.
    navigator().overridingAction()->trigger();
    ASSERT_EQ(pane.useCount(), 1);
    EXPECT_EQ(pane.tree()->topLevelItem(0)->text(0), QStringLiteral("a.Sub2"));
    EXPECT_EQ(pane.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("public void target()"));
}

TEST_F(Navigation, APcOfATableGoesToItsInstruction)
{
    // a/Callee's field f has no code; a/Caller.call()'s code has no tables,
    // so the check is on a class with an exception table.
    ClassFileBuilder b;
    b.thisClass("a/Guarded").superClass("java/lang/Object");
    const std::uint16_t failure = b.classRef("java/lang/Exception");
    // 0: nop  1: nop  2: return  3: athrow; [0,2) -> 3 catch Exception
    b.addMethod(0x0009, "run", "()V",
                {b.attribute("Code", Bytes().u2(1).u2(1).u4(4).u1(0).u1(0).u1(0xb1).u1(0xbf)
                                         .u2(1).u2(0).u2(2).u2(3).u2(failure).u2(0))});
    const ByteVector guarded = b.build();
    // Rewrites the archive with this class alone, then reopens it.
    writeArchive(m_jar, {{"a/Guarded.class", guarded}});
    m_app.OpenFile(m_jar);
    select("a.Guarded");
    QTreeWidgetItem* handler = itemWithRange(rangeOfFirst(guarded, T::HANDLER_PC));
    ASSERT_NE(handler, nullptr);
    tree().setCurrentItem(handler);
    navigator().goToDeclarationAction()->trigger();
    // Go to Declaration on handler_pc chooses the instruction at 3, the athrow.
    EXPECT_EQ(chosenCodeOffset(), std::optional<std::uint32_t>(3));
    navigator().back();
    // Back returns to the handler_pc item it left.
    EXPECT_EQ(rangeOf(tree().currentItem()), rangeOfFirst(guarded, T::HANDLER_PC));
}

TEST_F(Navigation, FindInClassesAndTheMouseSideButtons)
{
    navigator().finishIndexing();
    CUsagesPane& pane = *navigator().usagesPane();
    navigator().findInClasses(QStringLiteral("callee"), CReferenceNavigator::AnyText, true);
    navigator().finishListing();
    // The Utf8 entries a/Callee: one in a/Callee and a/Sub, two in a/Caller
    // (the builder spells the name once for each of its references).
    EXPECT_EQ(pane.useCount(), 4);
    navigator().findInClasses(QStringLiteral("callee"), CReferenceNavigator::AnyText, false);
    navigator().finishListing();
    EXPECT_EQ(pane.useCount(), 0);
    // ( is not a valid regular expression, so the search stops and the status bar says so.
    navigator().findInClasses(QStringLiteral("("), CReferenceNavigator::StringRegex, false);
    EXPECT_TRUE(frame().statusBarWidget()->currentMessage().contains(QStringLiteral("no regular expression")));

    // Going to a use, then the mouse's back button returns and its forward
    // button goes there again.
    select("a.Sub");
    navigator().findInClasses(QStringLiteral("callee"), CReferenceNavigator::AnyText, true);
    navigator().finishListing();
    // The first use found leads into a/Callee, which makes a step to go back from.
    pane.activate(pane.tree()->topLevelItem(0)->child(0)->child(0));
    ASSERT_EQ(shownClass(), "a.Callee");
    const QPoint at(10, 10);
    // The side button is set both as the button and in the buttons held, and the event is sent
    // straight to the tree's viewport.
    QMouseEvent back(QEvent::MouseButtonPress, at, tree().viewport()->mapToGlobal(at), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree().viewport(), &back);
    EXPECT_EQ(shownClass(), "a.Sub");
    QMouseEvent forward(QEvent::MouseButtonPress, at, tree().viewport()->mapToGlobal(at), Qt::ForwardButton,
                        Qt::ForwardButton, Qt::NoModifier);
    // The forward button retakes the step that Back undid.
    QApplication::sendEvent(tree().viewport(), &forward);
    EXPECT_EQ(shownClass(), "a.Callee");
}
