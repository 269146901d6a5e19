// Helpers shared by the writer tests: running a walk into a byte string,
// catching what the walk reports on the standard error stream, and showing
// bytes as hex for readable failures.
#ifndef QUILLON_TESTS_WRITER_WRITERTESTSUPPORT_HPP
#define QUILLON_TESTS_WRITER_WRITERTESTSUPPORT_HPP

#include "ClassFileBuilder.hpp"
#include "ClassFileWriter.hpp"

#include <iostream>
#include <sstream>
#include <string>

using W = ClassFileWriterTokenTypes;

// Redirects std::cerr into a buffer for the lifetime of the object.
class CerrCapture {
public:
    CerrCapture() : m_previous(std::cerr.rdbuf(m_buffer.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(m_previous); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;

    std::string text() const { return m_buffer.str(); }
    int lineCount() const;

private:
    std::ostringstream m_buffer;
    std::streambuf* m_previous;
};

// "CA FE BA BE": bytes as upper-case hex pairs separated by blanks.
std::string hexOf(const std::string& bytes);
std::string hexOf(const ByteVector& bytes);

// The bytes that `writer` writes for the class whose first top-level node
// is `root`.
std::string writeClass(ClassFileWriter& writer, const RefAST& root);
std::string writeClass(const RefAST& root);

std::string asString(const ByteVector& bytes);

// The index of the first byte where two byte strings differ (the shorter
// length when one is a prefix of the other), or npos when they are equal.
std::size_t firstDifference(const std::string& a, const std::string& b);

#endif
