// Undo and redo over real edits: each step gives back exactly the bytes it
// started from, steps keep their names, and a class counts as changed only
// while its bytes differ from the saved ones.
#include "EditHistory.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EditSession, UndoAndRedoWalkTheNamedSteps)
{
    const ByteVector original = simpleClass("a/A");
    EditSession session;
    EXPECT_FALSE(session.record("a.A", original, setPoolEntry(original, 0, "x"))); // refused
    const EditOutcome version = setClassVersion(original, 52, 0);
    ASSERT_TRUE(session.record("a.A", original, version));
    const EditOutcome stripped = removeAttributesNamed(version.bytes, "Code");
    ASSERT_TRUE(session.record("a.A", version.bytes, stripped));

    ClassEditHistory* history = session.history("a.A");
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(session.isChanged("a.A"));
    EXPECT_EQ(history->undoName(), "Remove every Code attribute");
    EXPECT_EQ(history->redoName(), "");

    ASSERT_TRUE(history->undo());
    EXPECT_EQ(history->current(), version.bytes);
    EXPECT_EQ(history->undoName(), "Set version to 52.0");
    EXPECT_EQ(history->redoName(), "Remove every Code attribute");
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(history->current(), original);
    EXPECT_FALSE(history->undo());
    EXPECT_FALSE(session.isChanged("a.A"));
    EXPECT_FALSE(session.hasUnsavedChanges());

    ASSERT_TRUE(history->redo());
    EXPECT_EQ(history->current(), version.bytes);
    // A new step forgets what was undone.
    EXPECT_FALSE(session.record("a.A", version.bytes, setClassVersion(version.bytes, 52, 0))); // no change
    const EditOutcome minor = setClassVersion(version.bytes, 52, 1);
    ASSERT_TRUE(session.record("a.A", version.bytes, minor));
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(*session.currentBytes("a.A"), minor.bytes);
}

TEST(EditSession, SavingMakesTheCurrentBytesTheReference)
{
    const ByteVector a = simpleClass("a/A");
    const ByteVector b = simpleClass("a/B");
    EditSession session;
    ASSERT_TRUE(session.record("a.A", a, setClassVersion(a, 50, 0)));
    ASSERT_TRUE(session.record("a.B", b, setClassVersion(b, 51, 0)));
    EXPECT_EQ(session.unsavedClasses().size(), 2u);
    EXPECT_EQ(session.changedClassNames(), (std::set<std::string>{"a.A", "a.B"}));
    EXPECT_EQ(session.currentBytes("a.C"), nullptr);

    session.markAllSaved();
    EXPECT_FALSE(session.hasUnsavedChanges());
    // Undoing past the save changes the class again, against what was saved.
    ASSERT_TRUE(session.history("a.A")->undo());
    EXPECT_TRUE(session.isChanged("a.A"));
    EXPECT_EQ(session.unsavedClasses().at("a.A"), a);
}

} // namespace
