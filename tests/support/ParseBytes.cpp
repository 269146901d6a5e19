/*
 * Runs the class-file lexer and parser over bytes held in memory or in a string stream. The
 * result, or the ANTLR exception that ended the parse, becomes a ParseOutcome. Both entry points
 * share parseWith, which installs the parser's token names as the node vocabulary before parsing.
 * The class name, byte offset, constant pool and node count are read after the try block, so a
 * failed parse reports them too.
 */
#include "ParseBytes.hpp"

#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/SemanticException.hpp>
#include <antlr/TokenStreamIOException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include <sstream>

namespace {

// Exposes the constant-pool index for assertions.
class InspectableParser : public ClassFileParser {
public:
    using ClassFileParser::ClassFileParser;
    // parseWith copies this list into the outcome.
    const std::vector<RefAST>& constantPoolNodes() const { return m_oCPNodeList; }
};

std::string kindOf(const antlr::ANTLRException& e)
{
    // The named classes are tested before RecognitionException, and the first match wins. A
    // RecognitionException that is none of them gets that name, and anything else falls back to
    // ANTLRException.
    if (dynamic_cast<const antlr::MismatchedTokenException*>(&e))
        return "MismatchedTokenException";
    if (dynamic_cast<const antlr::NoViableAltException*>(&e))
        return "NoViableAltException";
    if (dynamic_cast<const antlr::SemanticException*>(&e))
        return "SemanticException";
    if (dynamic_cast<const antlr::TokenStreamIOException*>(&e))
        return "TokenStreamIOException";
    if (dynamic_cast<const antlr::TokenStreamRecognitionException*>(&e))
        return "TokenStreamRecognitionException";
    if (dynamic_cast<const antlr::RecognitionException*>(&e))
        return "RecognitionException";
    return "ANTLRException";
}

ParseOutcome parseWith(ClassFileLexer& lexer, const std::string& path)
{
    InspectableParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());

    ParseOutcome outcome;
    try {
        parser.classFile(path);
        // The tree is stored only when classFile returns. On a throw it stays null, which
        // ParseOutcome documents.
        outcome.tree = parser.getAST();
    } catch (const antlr::ANTLRException& e) {
        outcome.errorKind = kindOf(e);
        outcome.error = e.toString();
        outcome.message = e.getMessage();
        outcome.readBeforeFault = parser.readBeforeFault();
    }
    outcome.className = parser.getClassName();
    outcome.packageRoot = parser.getPackageRoot();
    outcome.byteOffset = parser.byteOffset();
    outcome.constantPool = parser.constantPoolNodes();
    outcome.nodeCount = parser.nodeCount();
    return outcome;
}

} // namespace

ParseOutcome parseBytes(const ByteVector& bytes, const std::string& path)
{
    ByteInput input(bytes.data(), bytes.size());
    ClassFileLexer lexer(input);
    return parseWith(lexer, path);
}

ParseOutcome parseBytesThroughStream(const ByteVector& bytes, const std::string& path)
{
    // The byte vector becomes a std::string with an explicit range, so zero bytes are kept, and
    // the stream is opened in binary mode.
    std::istringstream input(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    ClassFileLexer lexer(input);
    return parseWith(lexer, path);
}

void installParserVocabulary()
{
    // An empty stream is enough because only the token names are wanted and nothing is parsed.
    std::istringstream none;
    ClassFileLexer lexer(none);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
}
