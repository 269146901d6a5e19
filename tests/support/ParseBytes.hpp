// Parses class-file bytes held in memory, the way the class loader does, and
// reports the tree or the failure.
#ifndef QUILLON_TESTS_PARSEBYTES_HPP
#define QUILLON_TESTS_PARSEBYTES_HPP

#include "ClassFileBuilder.hpp"
#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct ParseOutcome {
    RefAST tree;                      // null when the parse failed
    std::string className;
    std::string packageRoot;
    std::vector<RefAST> constantPool; // the parser's m_oCPNodeList
    std::size_t nodeCount = 0;        // the nodes the parse made
    std::string errorKind;            // exception class, "" on success
    std::string error;                // its toString(), "" on success
    std::string message;              // its getMessage(), "" on success
    std::uint32_t byteOffset = 0;     // the bytes consumed: where a failed parse stopped
    RefAST readBeforeFault;           // after a failure, the items read whole before it
    bool ok() const { return errorKind.empty(); }
};

// Parses as the class sources do: the lexer on the bytes in memory.
ParseOutcome parseBytes(const ByteVector& bytes, const std::string& path = "");
// The same through an input stream, the run-time's token buffer serving the
// parser's lookahead.
ParseOutcome parseBytesThroughStream(const ByteVector& bytes, const std::string& path = "");

// Installs the parser's vocabulary for node type names, as the loader does
// before a parse; for tests that build trees by hand.
void installParserVocabulary();

#endif
