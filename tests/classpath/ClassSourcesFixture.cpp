/*
 * Implements the fixture's setup and teardown, which empty the class path and class cache around
 * each test and create a fresh temporary directory, and two helpers: one builds class bytes with
 * ClassFileBuilder, one reads a CharBuffer to its end. SetUp must run before path(), since path()
 * joins its argument onto m_dir.
 */
#include "ClassSourcesFixture.hpp"

#include "ClassPath.hpp"

#include "ArchiveReader.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

void ClassSourcesTest::SetUp()
{
    resetClassSources();
    static std::atomic<int> s_serial{0};
    // The process id and a counter shared by every fixture instance keep directory names distinct
    // between processes and between tests, e.g. quillon-classpath-4711-0, then -4711-1.
    m_dir = std::filesystem::temp_directory_path()
        / ("quillon-classpath-" + std::to_string(::getpid()) + "-" + std::to_string(s_serial++));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    ASSERT_EQ(foldToLowerAscii(m_dir.string()), m_dir.string())
        << "the tests need a temporary directory without upper-case letters (set TMPDIR)";
}

void ClassSourcesTest::TearDown()
{
    resetClassSources();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string ClassSourcesTest::path(const std::string& relative) const
{
    return (m_dir / relative).string();
}

std::string classBytes(const std::string& name, const std::string& superName,
                       const std::vector<std::string>& interfaces)
{
    ClassFileBuilder builder;
    builder.thisClass(name).superClass(superName);
    for (const std::string& interface : interfaces)
        builder.addInterface(interface);
    const ByteVector bytes = builder.build();
    return {bytes.begin(), bytes.end()};
}

std::string drain(antlr::CharBuffer* input)
{
    if (!input)
        return "<null>";
    // Ownership is taken only after the null check, so the buffer is deleted on every return that
    // reads it.
    std::unique_ptr<antlr::CharBuffer> owned(input);
    std::string bytes;
    for (int c = owned->getChar(); c != EOF; c = owned->getChar())
        bytes.push_back(static_cast<char>(c));
    return bytes;
}
