// Helpers the fuzz checks share: keeping the loader's and the writer's
// messages off the terminal, a scratch directory, and parsing from memory.
#ifndef QUILLON_FUZZ_FUZZSUPPORT_HPP
#define QUILLON_FUZZ_FUZZSUPPORT_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

// Sends what is written to std::cerr into a buffer for the life of the object.
class CerrToBuffer {
public:
    CerrToBuffer();
    ~CerrToBuffer();
    CerrToBuffer(const CerrToBuffer&) = delete;
    CerrToBuffer& operator=(const CerrToBuffer&) = delete;
    std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_pPrevious;
};

// An empty directory of this process's own, made afresh on every call (what
// the last call left there is removed); the whole of it goes at exit.
std::filesystem::path freshScratchDirectory();

void writeBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

struct ParsedClass {
    RefAST tree;           // null when the parse failed
    std::string className; // as far as the parse got to it
};

// Parses a class file held in memory, loading nothing else.
ParsedClass parseInMemory(const std::uint8_t* data, std::size_t size);

#endif
