#include "ClassFileParser.hpp"

#include "ClassFileLexer.hpp"

#include <vector>

ClassFileParser::ClassFileParser(antlr::TokenStream& lexer) : ClassFileRecognizer(lexer)
{
    // Registering a hundred node types took as long as parsing a small class.
    // The factory only maps types to node classes, so every parser shares one.
    static antlr::ASTFactory s_factory;
    static const bool s_registered = (initializeASTFactory(s_factory), true);
    (void)s_registered;
    setASTFactory(&s_factory);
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
