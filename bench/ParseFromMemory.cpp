/*
 * Runs the lexer and parser directly over the string's bytes and turns a parse exception into the
 * null tree plus the exception's text in `error`.
 */
#include "ParseFromMemory.hpp"

#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"


RefAST parseFromMemory(const std::string& bytes, std::string& error)
{
    ByteInput input(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    try {
        parser.classFile("");
        return parser.getAST();
    } catch (const antlr::ANTLRException& e) {
        error = e.toString();
        return nullAST;
    }
}
