// The lexer's BYTE tokens: one shared token object per byte value.
//
// The parser looks one token ahead and keeps no token once it has consumed
// it, so a token object can stand for every occurrence of its byte; its line
// and column are set anew each time it is handed out, so messages still
// name the right place. Making a token per byte of input was the largest
// single cost of a parse (the allocation and release of the token).
#include "ClassFileLexer.hpp"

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
