/*
 * Holds the out-of-line parts of DiagnosticCapture, which sends std::cerr into a string stream
 * from construction on. lastLine reads the captured text, and forwardAllButLastLine restores the
 * real buffer and writes back all but the trailing lines. linesOf drops empty lines, so both count
 * only non-empty ones.
 */
#include "DiagnosticCapture.hpp"

#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string DiagnosticCapture::lastLine() const
{
    const std::vector<std::string> lines = linesOf(m_text.str());
    return lines.empty() ? std::string() : lines.back();
}

void DiagnosticCapture::release()
{
    if (m_saved) {
        std::cerr.rdbuf(m_saved);
        m_saved = nullptr;
    }
}

void DiagnosticCapture::forwardAllButLastLine(int keep)
{
    // After a release nothing is captured any more, so a second call, including the destructor's,
    // does nothing.
    if (!m_saved)
        return;
    release();
    std::vector<std::string> lines = linesOf(m_text.str());
    // When keep is at least the line count, nothing is forwarded.
    const std::size_t forward = lines.size() > static_cast<std::size_t>(keep) ? lines.size() - keep : 0;
    for (std::size_t i = 0; i < forward; ++i)
        std::cerr << lines[i] << "\n";
    m_text.str("");
}
