/*
 * Implements the writer-test helpers declared in the header. writeClass runs one walk into a
 * temporary binary string stream and returns the bytes. hexOf and firstDifference turn byte
 * strings into readable failure text.
 */
#include "WriterTestSupport.hpp"

#include <algorithm>
#include <cstdio>

int CerrCapture::lineCount() const
{
    const std::string captured = m_buffer.str();
    // Counts newline characters, so a final line without one is not counted.
    return static_cast<int>(std::count(captured.begin(), captured.end(), '\n'));
}

std::string hexOf(const std::string& bytes)
{
    std::string out;
    // Two hex digits plus the terminator. For example, 0xCA gives "CA".
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += pair;
    }
    return out;
}

std::string hexOf(const ByteVector& bytes) { return hexOf(asString(bytes)); }

std::string asString(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string writeClass(ClassFileWriter& writer, const RefAST& root)
{
    std::ostringstream out(std::ios::binary);
    writer.setOut(&out);
    writer.classFile(root);
    // Clears the output before returning, because out is destroyed when this function returns and
    // the writer would otherwise keep pointing at it.
    writer.setOut(nullptr);
    return out.str();
}

std::string writeClass(const RefAST& root)
{
    ClassFileWriter writer;
    return writeClass(writer, root);
}

std::size_t firstDifference(const std::string& a, const std::string& b)
{
    // Compares only over the shorter length, so mismatch never reads past the end of b. For
    // example, "AB" and "ABC" agree over 2 bytes.
    const auto mismatch = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin());
    const auto offset = static_cast<std::size_t>(mismatch.first - a.begin());
    // With equal prefixes the offset is the shorter length. It counts as a difference only when
    // the sizes differ, so "AB" and "ABC" give 2 while "AB" and "AB" give npos.
    if (offset < std::min(a.size(), b.size()) || a.size() != b.size())
        return offset;
    return std::string::npos;
}
