// A fixture for tests of the class sources: the class path and the class
// cache are empty before and after each test, and each test has a fresh
// temporary directory whose path has no upper-case letters (so that the
// lower-cased spelling of a path below it names the same file).
#ifndef QUILLON_TESTS_CLASSPATH_CLASSSOURCESFIXTURE_HPP
#define QUILLON_TESTS_CLASSPATH_CLASSSOURCESFIXTURE_HPP

#include "ClassFileBuilder.hpp"

#include <gtest/gtest.h>
#include <antlr/CharBuffer.hpp>

#include <filesystem>
#include <string>
#include <vector>

class ClassSourcesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path below the test's temporary directory.
    std::string path(const std::string& relative) const;

    std::filesystem::path m_dir;
};

// The bytes of a minimal class `name` extending `superName` ("" for none).
std::string classBytes(const std::string& name, const std::string& superName = "",
                       const std::vector<std::string>& interfaces = {});

// Everything an input buffer delivers; deletes the buffer. "<null>" for null.
std::string drain(antlr::CharBuffer* input);

// The lines written to the standard error stream while `action` ran.
template <typename Action>
std::vector<std::string> stderrLinesOf(Action action)
{
    ::testing::internal::CaptureStderr();
    action();
    const std::string text = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    std::string::size_type start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start) + " (no newline)");
    return lines;
}

#endif
