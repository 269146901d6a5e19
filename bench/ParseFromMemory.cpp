#include "ParseFromMemory.hpp"

#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"

#include <sstream>

RefAST parseFromMemory(const std::string& bytes, std::string& error)
{
    std::istringstream input(bytes, std::ios::binary);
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
