// Members of the recognizer that the grammar's actions call: resolving class
// names through the constant pool, the package-root check, the supertype
// loads, and the attribute-name check; and the lookahead over memory.
#include "ClassFileRecognizer.hpp"

#include "ClassFileLexer.hpp"

#include "ClassSourceHooks.hpp"
#include "ParserSupport.hpp"

#include <antlr/SemanticException.hpp>

std::string ClassFileRecognizer::classNameOf(RefAST node) const
{
    if (!node || node->getType() != CLASS_INFO)
        return "";
    const std::size_t index = shortValueOf(node);
    if (index >= m_oCPNodeList.size() || !m_oCPNodeList[index]
        || m_oCPNodeList[index]->getType() != CONSTANT_CLASS)
        return "";
    const std::size_t nameIndex = shortValueOf(m_oCPNodeList[index]);
    if (nameIndex >= m_oCPNodeList.size() || !m_oCPNodeList[nameIndex]
        || m_oCPNodeList[nameIndex]->getType() != CONSTANT_UTF8)
        return "";
    return m_oCPNodeList[nameIndex]->getText();
}

void ClassFileRecognizer::beginClassFile(const std::string& path)
{
    m_strClassName.clear();
    m_strClassFilePath = path;
    m_strPackageRoot.clear();
}

// Names the class, and for a class opened from a file checks that the file
// lies where its package says, and puts the package root on the class path
// before any supertype is looked for.
void ClassFileRecognizer::resolveThisClass(RefAST thisClass)
{
    m_strClassName = classNameOf(thisClass);
    if (m_strClassFilePath.empty())
        return;
    std::string root;
    if (!packageRootOf(m_strClassFilePath, m_strClassName, root))
        throw antlr::ANTLRException("Wrong Path!");
    m_strClassFilePath = root;
    m_strPackageRoot = root;
    if (ClassSourceHooks* hooks = installedClassSourceHooks())
        hooks->addToClassPath(root);
}

void ClassFileRecognizer::loadSupertype(RefAST classInfo)
{
    if (ClassSourceHooks* hooks = installedClassSourceHooks())
        hooks->loadClass(classNameOf(classInfo));
}

void ClassFileRecognizer::requireUtf8AttributeName(std::uint16_t attribute_name_index) const
{
    if (attribute_name_index >= m_oCPNodeList.size() || !m_oCPNodeList[attribute_name_index]
        || m_oCPNodeList[attribute_name_index]->getType() != CONSTANT_UTF8)
        throw antlr::SemanticException("m_oCPNodeList[attribute_name_index]->getType() == CONSTANT_UTF8");
}

void ClassFileRecognizer::readMemoryOf(ClassFileLexer& lexer)
{
    ByteInput* input = lexer.memoryInput();
    m_memoryLexer = &lexer;
    m_next = input->begin() + input->offset();
    m_end = input->end();
}

antlr::RefToken ClassFileRecognizer::LT(unsigned int i)
{
    if (!m_next)
        return LLkParser::LT(i);
    const ByteInput* input = m_memoryLexer->memoryInput();
    return m_memoryLexer->tokenAt(static_cast<std::size_t>(m_next - input->begin()) + (i - 1));
}

RefAST ClassFileRecognizer::readBeforeFault() const
{
    // A list read in part has the range of its count alone: widen it over
    // the entries read. Linking the items as siblings changes nothing for
    // them: the parse that made them has failed, and they belong to no tree.
    for (std::size_t i = 0; i < m_readItems.size(); ++i) {
        const RefAST& item = m_readItems[i];
        item->setNextSibling(i + 1 < m_readItems.size() ? m_readItems[i + 1] : nullAST);
        RefAST last;
        for (RefAST child = item->getFirstChild(); child; child = child->getNextSibling())
            last = child;
        if (const auto* value = dynamic_cast<const ValueAST*>(last.get()))
            extendRange(item, value->byteRange().end);
    }
    return m_readItems.empty() ? nullAST : m_readItems.front();
}
