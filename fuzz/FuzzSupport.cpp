/*
 * Gives the fuzz checks an in-memory parse of class bytes, a scratch directory for the process, a
 * way to write raw bytes to a path, and a redirection of std::cerr. parseInMemory wraps the input
 * in a stream buffer that only reads it, then runs the lexer and parser over it.
 * freshScratchDirectory makes the process's temporary root once, registers its removal at exit,
 * and empties its work folder on each call.
 */
#include "FuzzSupport.hpp"

#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"

#include <antlr/ANTLRException.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>

namespace {

// Reads the input in place.
class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const std::uint8_t* data, std::size_t size)
    {
        // setg takes plain char pointers, but only a get area is set up here, so the input is read
        // and never written.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

std::filesystem::path& scratchRoot()
{
    // Stays empty until freshScratchDirectory first sets it, which is also when the removal at
    // exit is registered.
    static std::filesystem::path s_root;
    return s_root;
}

void removeScratchRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchRoot(), ignored);
}

} // namespace

CerrToBuffer::CerrToBuffer() : m_pPrevious(std::cerr.rdbuf(m_buffer.rdbuf())) {}

CerrToBuffer::~CerrToBuffer() { std::cerr.rdbuf(m_pPrevious); }

std::filesystem::path freshScratchDirectory()
{
    if (scratchRoot().empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        scratchRoot() = pattern;
        std::atexit(removeScratchRoot);
    }
    const std::filesystem::path work = scratchRoot() / "work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    return work;
}

void writeBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    // A crafted class name may make a path the file system refuses; the file
    // is then simply not there.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

ParsedClass parseInMemory(const std::uint8_t* data, std::size_t size)
{
    MemoryStreamBuf buffer(data, size);
    std::istream input(&buffer);
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    ParsedClass parsed;
    try {
        parser.classFile("");
        parsed.tree = parser.getAST();
    } catch (const antlr::ANTLRException&) {
        // a class that does not parse: the tree stays null
    }
    // The class name is read outside the try, so a class that fails to parse still reports
    // whatever name the parse reached.
    parsed.className = parser.getClassName();
    return parsed;
}
