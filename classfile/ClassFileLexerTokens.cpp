// The lexer's BYTE tokens: one shared token object per byte value, and the
// token at any offset of an input held in memory.
//
// The parser looks one token ahead and keeps no token once it has consumed
// it, so a token object can stand for every occurrence of its byte; its line
// and column are set anew each time it is handed out, so messages still
// name the right place. Making a token per byte of input was the largest
// single cost of a parse (the allocation and release of the token).
#include "ClassFileLexer.hpp"

#include <algorithm>

antlr::RefToken ClassFileLexer::makeToken(int type)
{
    if (type != BYTE || text.empty())
        return antlr::CharScanner::makeToken(type);
    antlr::RefToken& token = m_byteTokens[static_cast<unsigned char>(text.back())];
    if (!token)
        token = antlr::CharScanner::makeToken(type);
    token->setColumn(inputState->tokenStartColumn);
    token->setLine(inputState->tokenStartLine);
    return token;
}

ClassFileLexer::ClassFileLexer(ByteInput& input) : ClassFileLexer(static_cast<antlr::InputBuffer&>(input))
{
    m_memory = &input;
}

// The column follows the run-time's rule for consumed characters (a tab
// moves to the next tab stop), so a token made here reads in messages as
// one made by reading every byte before it.
antlr::RefToken ClassFileLexer::tokenAt(std::size_t offset)
{
    const std::size_t where = m_memory->offset();
    const int tabs = getTabSize();
    int column = 1;
    const unsigned char* end = m_memory->begin() + std::min(offset, static_cast<std::size_t>(m_memory->end() - m_memory->begin()));
    for (const unsigned char* at = m_memory->begin(); at < end; ++at)
        column = *at == '\t' ? ((column - 1) / tabs + 1) * tabs + 1 : column + 1;
    setColumn(column);
    m_memory->seek(offset);
    antlr::RefToken token = nextToken();
    m_memory->seek(where);
    return token;
}
