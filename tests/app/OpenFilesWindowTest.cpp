// What is open, in the window: archives nested in the open file and several
// files open at once, each below a header line of the class list.
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "ClassPath.hpp"
#include "TestFiles.hpp"
#include "UserPrompts.hpp"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the open dialogs with the paths a test sets; empty is Cancel.
class ChoosingPrompts : public UserPrompts {
public:
    QStringList m_answer;
    QStringList m_errors;

    QString openFileName(QWidget*, const QStringList&) override { return m_answer.value(0); }
    int runModal(QDialog&) override { return 0; }
    void showError(const QString& title, const QString& text) override { m_errors << title + ": " + text; }
};

class OpenFilesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousPrompts = installUserPrompts(&m_prompts);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("quillon")}));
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

    // The lines shown, headers marked with "# ".
    std::vector<std::string> lines()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list().count(); ++row)
            texts.push_back((list().isHeader(row) ? "# " : "") + list().itemText(row).toStdString());
        return texts;
    }

    int rowOf(const std::string& text)
    {
        const std::vector<std::string> shown = lines();
        const auto found = std::find(shown.begin(), shown.end(), text);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

    std::string topLabel()
    {
        COpcodeTree& tree = *frame().opcodeTree();
        return tree.topLevelItemCount() ? tree.topLevelItem(0)->text(0).toStdString() : std::string();
    }

    ByteVector shownBytes() { return frame().hexPane()->bytes() ? *frame().hexPane()->bytes() : ByteVector(); }

    // A jar of app/Main with lib/n.jar inside it (stored), which holds n/N.
    std::string bootJar()
    {
        const std::string nested = m_dir.file("n.jar");
        writeArchive(nested, {{"n/N.class", simpleClass("n/N")}});
        std::vector<unsigned char> nestedBytes;
        readBytes(nested, nestedBytes);
        const std::string path = m_dir.file("boot.jar");
        writeArchive(path, {{"app/Main.class", simpleClass("app/Main")}, {"lib/n.jar", nestedBytes, true}});
        return path;
    }

    static void readBytes(const std::string& path, std::vector<unsigned char>& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }

    ChoosingPrompts m_prompts;
    UserPrompts* m_previousPrompts = nullptr;
    TemporaryDirectory m_dir;
    CQuillonApp m_app;
};

TEST_F(OpenFilesWindow, NestedArchiveShowsBelowAHeaderAndItsClassLoadsFromIt)
{
    m_app.OpenFile(bootJar());
    EXPECT_EQ(lines(), (std::vector<std::string>{"app.Main", "# lib/n.jar (1 class)", "n.N"}));
    EXPECT_EQ(topLabel(), "Byte Code of Class \"app.Main\"") << "the first class line is chosen, not the header";
    list().setCurrentRow(rowOf("n.N"));
    EXPECT_EQ(topLabel(), "Byte Code of Class \"lib/n.jar!/n.N\"");
    EXPECT_EQ(shownBytes(), simpleClass("n/N"));
    EXPECT_EQ(list().selectedName(), "lib/n.jar!/n.N");
    // The header is not a class: the tree keeps n.N.
    list().setCurrentRow(rowOf("# lib/n.jar (1 class)"));
    EXPECT_EQ(topLabel(), "Byte Code of Class \"lib/n.jar!/n.N\"");
    EXPECT_TRUE(m_prompts.m_errors.isEmpty()) << m_prompts.m_errors.join("\n").toStdString();
}

} // namespace
