// The class-file parser: the recognizer generated from ClassFile.g, with a
// node factory of its own and vocabulary lookups that answer every number.
//
// One parser serves one parse: construct it over a ClassFileLexer, call
// classFile(path) inside a handler for antlr::ANTLRException, then read
// getAST(), getClassName() and getPackageRoot(). byteOffset() tells how many
// bytes the parse consumed, which after a failure is where it stopped; every
// node's byteRange() tells which bytes of the class file it stands for.
#ifndef QUILLON_CLASSFILE_CLASSFILEPARSER_HPP
#define QUILLON_CLASSFILE_CLASSFILEPARSER_HPP

#include "ClassFileRecognizer.hpp"
#include "NodeCount.hpp"

#include <antlr/ASTFactory.hpp>

class ClassFileParser : public ClassFileRecognizer {
public:
    // Ready to parse: the parser starts with the factory that all parsers
    // share, initialised once with every node class; setASTFactory may
    // replace it. Over a
    // ClassFileLexer on a ByteInput the parser reads the bytes from memory.
    explicit ClassFileParser(antlr::TokenStream& lexer);

    // The name of token type `type`, or nullptr for a number that names
    // none of the parser's types: outside the table (the generated lookup
    // reads past its table for those) or the writer's own ATT_SKIP.
    const char* getTokenName(int type) const override;
    // The table of names, with the placeholder "<100>" where the writer
    // keeps ATT_SKIP, as "<0>" and "<2>" stand for other unused numbers.
    const char* const* getTokenNames() const override;

    // The nodes this parse has made so far; the parse fails with
    // NodeLimitExceeded past kMaxNodesPerClass.
    std::size_t nodeCount() const { return m_nodeCount.nodes(); }

private:
    ParseNodeCount m_nodeCount;
};

#endif
