#include "ClassFileParser.hpp"

#include "ClassFileLexer.hpp"

#include <vector>

ClassFileParser::ClassFileParser(antlr::TokenStream& lexer) : ClassFileRecognizer(lexer)
{
    initializeASTFactory(m_ownFactory);
    setASTFactory(&m_ownFactory);
    auto* bytes = dynamic_cast<ClassFileLexer*>(&lexer);
    if (bytes && bytes->memoryInput())
        readMemoryOf(*bytes);
}

const char* ClassFileParser::getTokenName(int type) const
{
    if (type < 0 || type >= getNumTokens() || type == ATT_SKIP)
        return nullptr;
    return ClassFileRecognizer::getTokenName(type);
}

const char* const* ClassFileParser::getTokenNames() const
{
    static const std::vector<const char*> names = [this] {
        const char* const* generated = ClassFileRecognizer::getTokenNames();
        std::vector<const char*> table(generated, generated + getNumTokens() + 1); // with the closing null
        table[ATT_SKIP] = "<100>";
        return table;
    }();
    return names.data();
}
