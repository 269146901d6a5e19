// Editing in the window: the Edit menu and the tree's commands change the
// class shown through the edit library, the tree keeps its place, Undo and
// Redo walk named steps per class, and Save writes the archive; unsaved
// changes are asked about before the file goes.
#include "ArchiveReader.hpp"
#include "CFlagsDlg.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CClassEditor.hpp"
#include "ClassPath.hpp"
#include "ClassFileBuilder.hpp"
#include "FileOpening.hpp"
#include "TestFiles.hpp"
#include "TreeItems.hpp"
#include "UserPrompts.hpp"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class EditPrompts : public UserPrompts {
public:
    QString m_openAnswer;
    QString m_text;        // what the user types; null cancels
    QString m_proposed;    // what the text dialog proposed
    QString m_saveAnswer;
    // Defaults to Cancel, so a question about unsaved changes keeps the file open unless a test
    // sets another answer.
    UnsavedChoice m_unsaved = UnsavedChoice::Cancel;
    // Counts how many times the unsaved-changes question was put.
    int m_unsavedAsked = 0;
    QStringList m_checked; // flags the user ticks in the flags dialog
    QStringList m_unchecked;
    QStringList m_errors;

    QString m_folderAnswer;
    bool m_proceed = false; // the answer to a warning that asks whether to go on
    QStringList m_warnings;

    QString openFileName(QWidget*, const QStringList&) override { return m_openAnswer; }
    QString openFolderName(QWidget*) override { return m_folderAnswer; }
    bool askToProceed(QWidget*, const QString&, const QString& text, const QString&) override
    {
        m_warnings << text;
        return m_proceed;
    }
    QString askText(QWidget*, const QString&, const QString&, const QString& text) override
    {
        m_proposed = text;
        return m_text;
    }
    QString saveFileName(QWidget*, const QString&) override { return m_saveAnswer; }
    UnsavedChoice askUnsavedChanges(QWidget*, const QString&) override
    {
        ++m_unsavedAsked;
        return m_unsaved;
    }
    int runModal(QDialog& dialog) override
    {
        // Only the flags dialog gets boxes ticked or cleared. Every other dialog is accepted as it
        // stands.
        if (auto* flags = dynamic_cast<CFlagsDlg*>(&dialog)) {
            for (const QString& name : m_checked)
                flags->checkBox(name.toLatin1().constData())->setChecked(true);
            for (const QString& name : m_unchecked)
                flags->checkBox(name.toLatin1().constData())->setChecked(false);
        }
        // Every dialog is accepted.
        return QDialog::Accepted;
    }
    void showError(const QString&, const QString& text) override { m_errors << text; }
};

class EditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
        QSettings().clear();
        m_jar = m_dir.file("two.jar");
        // b/B is written before a/A, and a manifest is added. The list still shows a.A first and
        // opens with a.A shown.
        writeArchive(m_jar, {{"b/B.class", simpleClass("b/B")},
                             {"a/A.class", simpleClass("a/A")},
                             {"META-INF/MANIFEST.MF", Bytes().text("Manifest-Version: 1.0\n")}});
        open(m_jar);
    }
    void TearDown() override
    {
        // With the default Cancel, frame().close() returns false while edits are unsaved, as
        // SaveWritesTheArchiveAndClosingAsks shows.
        m_prompts.m_unsaved = UserPrompts::UnsavedChoice::Discard; // the window may go
        installUserPrompts(m_previous);
        resetClassSources();
        QSettings().clear();
    }

    CMainFrame& frame() { return *m_app.mainFrame(); }
    COpcodeTree& tree() { return *frame().opcodeTree(); }
    void open(const std::string& path)
    {
        // The answer is set before triggering, because the Open action takes its path from the
        // file dialog.
        m_prompts.m_openAnswer = QString::fromStdString(path);
        frame().fileOpenAction()->trigger();
    }

    // The first item whose label starts with `prefix`, made current with
    // its parents open.
    QTreeWidgetItem* choose(const QString& prefix)
    {
        // Picks the first match in allItems order.
        for (QTreeWidgetItem* item : allItems(tree())) {
            if (!item->text(0).startsWith(prefix))
                continue;
            // Each ancestor is opened so the chosen item is visible before it becomes current.
            for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            tree().setCurrentItem(item);
            return item;
        }
        ADD_FAILURE() << "no item " << prefix.toStdString();
        return nullptr;
    }
    QString currentLabel() { return tree().currentItem() ? tree().currentItem()->text(0) : QString(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // The frame is activated and the tree focused, so Ctrl shortcuts such as Ctrl+Z reach the
        // frame's actions. Control is the default modifier.
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        tree().setFocus();
        QTest::keyClick(&tree(), static_cast<Qt::Key>(key), modifiers);
    }

    EditPrompts m_prompts;
    UserPrompts* m_previous = nullptr;
    TemporaryDirectory m_dir;
    std::string m_jar;
    CQuillonApp m_app;
};

TEST_F(EditWindow, ValueEditKeepsThePlaceAndUndoesByName)
{
    ASSERT_EQ(m_app.shownClassName(), "a.A");
    EXPECT_FALSE(frame().undoAction()->isEnabled());
    EXPECT_FALSE(frame().fileSaveAction()->isEnabled());
    // Constant-pool entry #5, a UTF8 string.
    QTreeWidgetItem* count = choose(QStringLiteral("[000005]:CONSTANT_UTF8:"));
    ASSERT_TRUE(count);
    const QString before = count->text(0);
    EXPECT_TRUE(frame().editValueAction()->isEnabled());
    EXPECT_FALSE(frame().editFlagsAction()->isEnabled());
    // The same commands in the tree's context menu.
    EXPECT_EQ(tree().contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(m_app.editor()->contextMenu()->actions().contains(frame().editValueAction()));
    EXPECT_TRUE(m_app.editor()->contextMenu()->actions().contains(frame().stripDebugAction()));

    m_prompts.m_text = QStringLiteral("total");
    frame().editValueAction()->trigger();
    // The dialog proposes the current value: the label's text after its last colon.
    EXPECT_EQ(m_prompts.m_proposed, before.mid(before.lastIndexOf(QLatin1Char(':')) + 1));
    EXPECT_EQ(currentLabel(), "[000005]:CONSTANT_UTF8:total");
    EXPECT_TRUE(tree().currentItem()->parent()->isExpanded());
    // The undo step is named after the edit. The & marks the menu mnemonic.
    EXPECT_EQ(frame().undoAction()->text(), "&Undo Set #5 to \"total\"");
    EXPECT_FALSE(frame().redoAction()->isEnabled());
    EXPECT_EQ(frame().windowTitle(), "*two.jar - Quillon");
    // A star marks the edited class in the list and the file in the title.
    EXPECT_EQ(frame().classList()->itemText(0), "a.A *");
    EXPECT_EQ(frame().classList()->itemText(1), "b.B");

    // Another class, then back: the edit and its history stay with a.A.
    frame().classList()->setCurrentRow(1);
    // With b.B shown, Undo turns off, because the history belongs to a.A.
    EXPECT_FALSE(frame().undoAction()->isEnabled());
    frame().classList()->setCurrentRow(0);
    EXPECT_EQ(frame().undoAction()->text(), "&Undo Set #5 to \"total\"");

    choose(QStringLiteral("[000005]:CONSTANT_UTF8:"));
    press(Qt::Key_Z);
    EXPECT_EQ(currentLabel(), before);
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
    EXPECT_EQ(frame().redoAction()->text(), "&Redo Set #5 to \"total\"");
    press(Qt::Key_Y);
    EXPECT_EQ(currentLabel(), "[000005]:CONSTANT_UTF8:total");
    press(Qt::Key_Z);
    // Ctrl+Shift+Z redoes as well, just as Ctrl+Y does.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(currentLabel(), "[000005]:CONSTANT_UTF8:total");

    // A refused edit says why and changes nothing.
    m_prompts.m_text = QStringLiteral("bad \\q");
    // The C++ literal holds a backslash followed by q. The error is reported, and the undo text is
    // unchanged, so no step was added.
    frame().editValueAction()->trigger();
    ASSERT_EQ(m_prompts.m_errors.size(), 1);
    EXPECT_TRUE(m_prompts.m_errors[0].contains("not an escape")) << m_prompts.m_errors[0].toStdString();
    EXPECT_EQ(frame().undoAction()->text(), "&Undo Set #5 to \"total\"");
}

TEST_F(EditWindow, ProposedNumbersReadBackAsTheSameValue)
{
    // Accepting what the dialog proposes changes nothing: no step is made.
    ClassFileBuilder b;
    b.thisClass("n/N").superClass("java/lang/Object");
    // Tag 6 is a double. The index list below goes 5, 7, 8, 9 because a double fills two pool
    // slots.
    b.rawEntry(Bytes().u1(6).u8(0x400921FB54442D18ull), 2); // Math.PI
    b.rawEntry(Bytes().u1(4).u4(0x3DCCCCCD));               // 0.1f
    b.rawEntry(Bytes().u1(4).u4(0xFF800000));               // -Infinity
    b.longConstant(-9000000000000000000LL);
    const std::string path = m_dir.file("n/N.class");
    writeFile(path, b.build());
    open(path);
    for (const char* entry : {"[000005]:CONSTANT_DOUBLE", "[000007]:CONSTANT_FLOAT", "[000008]:CONSTANT_FLOAT",
                              "[000009]:CONSTANT_LONG"}) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(choose(QString::fromLatin1(entry)));
        // "?" is refused, but the dialog's proposal is recorded on the way.
        m_prompts.m_text = QStringLiteral("?");
        frame().editValueAction()->trigger(); // refused, but shows what it proposes
        m_prompts.m_text = m_prompts.m_proposed;
        frame().editValueAction()->trigger();
        // No undo step means the proposed text reads back to exactly the stored value, including
        // -Infinity.
        EXPECT_FALSE(frame().undoAction()->isEnabled()) << m_prompts.m_proposed.toStdString();
    }
    // The last entry was the long, and its proposal carries an l suffix.
    EXPECT_EQ(m_prompts.m_proposed, "-9000000000000000000l");
}

TEST(FlagsDialog, BoxesAndHexFollowEachOther)
{
    // 0x0209 is ACC_PUBLIC 0x0001 plus ACC_STATIC 0x0008 plus 0x0200.
    CFlagsDlg dialog(0x0209, FlagContext::Method, QStringLiteral("run"));
    EXPECT_EQ(dialog.checkBox("ACC_PUBLIC")->text(), "public");
    EXPECT_EQ(dialog.checkBox("ACC_STRICT")->text(), "strictfp");
    EXPECT_TRUE(dialog.checkBox("ACC_PUBLIC")->isChecked());
    EXPECT_TRUE(dialog.checkBox("ACC_STATIC")->isChecked());
    // ACC_SUPER belongs to classes only, so a method gets no box for it.
    EXPECT_EQ(dialog.checkBox("ACC_SUPER"), nullptr); // not a method's flag
    EXPECT_EQ(dialog.hexField()->text(), "0x0209");

    // A box keeps the bits without a name (0x0200 for a method).
    dialog.checkBox("ACC_STATIC")->setChecked(false);
    // 0x0209 less ACC_STATIC 0x0008 gives 0x0201, with the unnamed 0x0200 kept.
    EXPECT_EQ(dialog.flags(), 0x0201);
    EXPECT_EQ(dialog.hexField()->text(), "0x0201");
    dialog.hexField()->setText(QStringLiteral("0x0410"));
    // setText does not emit textEdited, so the signal is emitted by hand, as typing would.
    emit dialog.hexField()->textEdited(dialog.hexField()->text());
    EXPECT_EQ(dialog.flags(), 0x0410);
    // 0x0410 is ACC_ABSTRACT 0x0400 plus ACC_FINAL 0x0010, and ACC_PUBLIC is now clear.
    EXPECT_TRUE(dialog.checkBox("ACC_ABSTRACT")->isChecked());
    EXPECT_TRUE(dialog.checkBox("ACC_FINAL")->isChecked());
    EXPECT_FALSE(dialog.checkBox("ACC_PUBLIC")->isChecked());
}

TEST_F(EditWindow, FlagsVersionAndAttributes)
{
    choose(QStringLiteral("METHOD_INFO"));
    // The first child of the first METHOD_INFO is its access flags.
    QTreeWidgetItem* flags = tree().currentItem()->child(0);
    tree().setCurrentItem(flags);
    ASSERT_EQ(flags->text(0), "ACCESS_FLAGS:1");
    ASSERT_TRUE(frame().editFlagsAction()->isEnabled());
    m_prompts.m_checked = {QStringLiteral("ACC_STATIC"), QStringLiteral("ACC_FINAL")};
    frame().editFlagsAction()->trigger();
    // 1 + ACC_STATIC 8 + ACC_FINAL 16 = 25, which is 0x0019 in the undo text.
    EXPECT_EQ(currentLabel(), "ACCESS_FLAGS:25");
    EXPECT_EQ(frame().undoAction()->text(), "&Undo Set flags of method run()V to 0x0019");

    choose(QStringLiteral("MAJOR"));
    // "52.0" is accepted as major.minor, and the label shows only the major version.
    m_prompts.m_text = QStringLiteral("52.0");
    frame().editVersionAction()->trigger();
    EXPECT_EQ(currentLabel(), "MAJOR:52");

    // The first ATTRIBUTE_INFO_LENGTH in tree order. The undo text shows it belongs to the
    // method's Code attribute.
    choose(QStringLiteral("ATTRIBUTE_INFO_LENGTH"));
    ASSERT_TRUE(frame().removeAttributeAction()->isEnabled());
    frame().removeAttributeAction()->trigger();
    EXPECT_EQ(frame().undoAction()->text(), "&Undo Remove Code");
    bool found = false;
    for (QTreeWidgetItem* item : allItems(tree()))
        found = found || item->text(0) == "METHOD_ATTRIBUTES:0";
    EXPECT_TRUE(found);

    // Three undos give back the class as it was opened.
    for (int i = 0; i < 3; ++i)
        frame().undoAction()->trigger();
    // Three steps were made: flags, version and attribute removal. All three undone leave nothing
    // to undo.
    EXPECT_FALSE(frame().undoAction()->isEnabled());
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
    ASSERT_NE(m_app.editor()->editedBytes("a.A"), nullptr);
    // Undo restores the class byte for byte.
    EXPECT_EQ(*m_app.editor()->editedBytes("a.A"), simpleClass("a/A"));
}

TEST_F(EditWindow, SaveWritesTheArchiveAndClosingAsks)
{
    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("50");
    frame().editVersionAction()->trigger();
    const ByteVector edited = [] {
        ByteVector bytes = simpleClass("a/A");
        // Byte 7 is the low byte of major_version, after the 4-byte magic and the 2-byte
        // minor_version.
        bytes[7] = 50;
        return bytes;
    }();

    // Cancel keeps the file open; Save saves it, then the other file opens.
    const std::string other = m_dir.file("other.jar");
    writeArchive(other, {{"c/C.class", simpleClass("c/C")}});
    open(other);
    // The default answer is Cancel, so the question is put once and the original jar stays open.
    EXPECT_EQ(m_prompts.m_unsavedAsked, 1);
    EXPECT_EQ(m_app.path(), m_jar);
    // Dropping a file on the window puts the same question.
    emit frame().fileDropped(QString::fromStdString(other));
    EXPECT_EQ(m_prompts.m_unsavedAsked, 2);
    EXPECT_EQ(m_app.path(), m_jar);
    // Closing is refused as well, which makes the third question.
    EXPECT_FALSE(frame().close());
    EXPECT_EQ(m_prompts.m_unsavedAsked, 3);

    // Ctrl+S saves in place and clears the stars.
    press(Qt::Key_S);
    EXPECT_EQ(frame().windowTitle(), "two.jar - Quillon");
    EXPECT_EQ(frame().classList()->itemText(0), "a.A");
    std::vector<unsigned char> saved;
    ASSERT_TRUE(readArchiveEntryBytes(m_jar, "a/A.class", saved));
    EXPECT_EQ(saved, edited);
    open(other); // nothing unsaved: no question
    // Nothing is unsaved, so the count stays at 3.
    EXPECT_EQ(m_prompts.m_unsavedAsked, 3);
    EXPECT_EQ(m_app.path(), other);

    // Save As writes another file and opens it; Discard drops the edits.
    open(m_jar);
    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("51");
    frame().editVersionAction()->trigger();
    m_prompts.m_saveAnswer = QString::fromStdString(m_dir.file("copy.jar"));
    // Save As writes copy.jar and makes it the open file.
    frame().fileSaveAsAction()->trigger();
    EXPECT_EQ(m_app.path(), m_dir.file("copy.jar"));
    // The original jar still holds the 50 saved earlier.
    ASSERT_TRUE(readArchiveEntryBytes(m_jar, "a/A.class", saved));
    EXPECT_EQ(saved, edited);
    ASSERT_TRUE(readArchiveEntryBytes(m_dir.file("copy.jar"), "a/A.class", saved));
    EXPECT_EQ(saved[7], 51);

    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("49");
    frame().editVersionAction()->trigger();
    // Discard lets the file go without writing 49.
    m_prompts.m_unsaved = UserPrompts::UnsavedChoice::Discard;
    open(other);
    EXPECT_EQ(m_app.path(), other);
    // copy.jar keeps the 51 from Save As.
    ASSERT_TRUE(readArchiveEntryBytes(m_dir.file("copy.jar"), "a/A.class", saved));
    EXPECT_EQ(saved[7], 51);
}

// A folder's class file that another program rewrote since it was read is
// not overwritten: the save says so, and a save before it went through.
TEST_F(EditWindow, FolderSaveLeavesAClassChangedOutside)
{
    const std::string folder = m_dir.file("classes");
    const std::string file = folder + "/a/A.class";
    writeFile(file, simpleClass("a/A"));
    m_prompts.m_folderAnswer = QString::fromStdString(folder);
    frame().fileOpenFolderAction()->trigger();
    QElapsedTimer waited;
    waited.start();
    // Polls, processing events, while the folder is still being listed, for up to 30000 ms.
    while (m_app.isListingFolder() && waited.elapsed() < 30000)
        QApplication::processEvents();
    ASSERT_EQ(m_app.shownClassName(), "a.A");

    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("50");
    frame().editVersionAction()->trigger();
    press(Qt::Key_S);
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join(QLatin1Char('\n')).toStdString();
    std::vector<unsigned char> saved;
    ASSERT_TRUE(readClassFileBytes(file, saved));
    // The first save into the folder went through.
    EXPECT_EQ(saved[7], 50);

    ByteVector outside = simpleClass("a/A");
    // Byte 5 is the low byte of minor_version. Changing it makes the file differ from what was
    // read.
    outside[5] = 7;
    writeFile(file, outside);
    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("51");
    frame().editVersionAction()->trigger();
    press(Qt::Key_S);
    // The second save reports one error and leaves the file as it was written outside.
    ASSERT_EQ(m_prompts.m_errors.size(), 1);
    EXPECT_TRUE(m_prompts.m_errors[0].contains(QStringLiteral("changed since it was read"))) << m_prompts.m_errors[0].toStdString();
    ASSERT_TRUE(readClassFileBytes(file, saved));
    EXPECT_EQ(saved, outside);
}

// Saving a changed class into a signed jar asks first: Cancel keeps the jar
// and the edits; removing the signature saves the jar unsigned.
TEST_F(EditWindow, SignedJarAsksBeforeItsSignatureGoes)
{
    const std::string jar = m_dir.file("signed.jar");
    // The manifest has a per-entry section for a/A.class, and SIGNER.SF with SIGNER.RSA sign the
    // jar.
    writeArchive(jar, {{"META-INF/MANIFEST.MF",
                        Bytes().text("Manifest-Version: 1.0\r\n\r\nName: a/A.class\r\nSHA-256-Digest: AAAA\r\n\r\n")},
                       {"META-INF/SIGNER.SF", Bytes().text("Signature-Version: 1.0\r\n\r\n")},
                       {"META-INF/SIGNER.RSA", Bytes().text("block")},
                       {"a/A.class", simpleClass("a/A")}});
    open(jar);
    choose(QStringLiteral("MAJOR"));
    m_prompts.m_text = QStringLiteral("50");
    frame().editVersionAction()->trigger();

    // With `m_proceed` false, the save stops after the warning: no error, the title keeps its star
    // and the signature files stay.
    press(Qt::Key_S);
    ASSERT_EQ(m_prompts.m_warnings.size(), 1);
    EXPECT_TRUE(m_prompts.m_warnings[0].contains(QStringLiteral("signed.jar is signed (META-INF/SIGNER.SF, META-INF/SIGNER.RSA)")))
        << m_prompts.m_warnings[0].toStdString();
    EXPECT_TRUE(m_prompts.m_errors.isEmpty());
    EXPECT_EQ(frame().windowTitle(), "*signed.jar - Quillon");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readArchiveEntryBytes(jar, "META-INF/SIGNER.SF", bytes));

    m_prompts.m_proceed = true;
    // Saving again and agreeing to go on asks a second time, then writes the jar.
    press(Qt::Key_S);
    EXPECT_EQ(m_prompts.m_warnings.size(), 2);
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(frame().windowTitle(), "signed.jar - Quillon");
    EXPECT_FALSE(readArchiveEntryBytes(jar, "META-INF/SIGNER.SF", bytes));
    EXPECT_FALSE(readArchiveEntryBytes(jar, "META-INF/SIGNER.RSA", bytes));
    ASSERT_TRUE(readArchiveEntryBytes(jar, "META-INF/MANIFEST.MF", bytes));
    // Only the manifest's main section is left, because the per-entry digest section is dropped.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Manifest-Version: 1.0\r\n\r\n");
    ASSERT_TRUE(readArchiveEntryBytes(jar, "a/A.class", bytes));
    EXPECT_EQ(bytes[7], 50);
}

} // namespace
