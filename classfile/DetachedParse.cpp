#include "DetachedParse.hpp"

#include "ByteInput.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassSourceHooks.hpp"

namespace {

// Takes the class sources' hooks away for the life of the object, so that
// the parse loads nothing and adds no root.
class NoHooks {
public:
    NoHooks() : m_previous(installedClassSourceHooks()) { installClassSourceHooks(nullptr); }
    ~NoHooks() { installClassSourceHooks(m_previous); }
    NoHooks(const NoHooks&) = delete;
    NoHooks& operator=(const NoHooks&) = delete;

private:
    ClassSourceHooks* m_previous;
};

} // namespace

DetachedParse parseDetached(const std::vector<unsigned char>& bytes)
{
    NoHooks noHooks;
    static const unsigned char kNone = 0;
    ByteInput input(bytes.empty() ? &kNone : bytes.data(), bytes.size());
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    DetachedParse result;
    try {
        parser.classFile("");
        result.tree = parser.getAST();
    } catch (const antlr::ANTLRException& e) {
        result.error = e.toString();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}
