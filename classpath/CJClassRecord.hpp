// The class list's handle on one selected class: `load` parses the class of a
// list item and remembers the name the class declares; `syntaxTree` fetches
// that class's tree, normally from the class cache.
#ifndef QUILLON_CLASSPATH_CJCLASSRECORD_HPP
#define QUILLON_CLASSPATH_CJCLASSRECORD_HPP

#include "ValueAST.hpp"

#include <string>

class CJClassRecord {
public:
    CJClassRecord() = default;
    virtual ~CJClassRecord() = default;

    // `listedName` in dotted form (java.lang.Object), or a nested archive's
    // class as listed (ENTRY!/DOTTED). The remembered name is empty when the
    // class could be neither found nor parsed.
    void load(const std::string& listedName);

    // The tree of the remembered class, or the null tree.
    RefAST syntaxTree();

    // The class cache's key of the tree syntaxTree last gave (CJClassSource::cacheKey).
    const std::string& cacheKey() const { return m_strCacheKey; }

private:
    std::string m_strClassName; // dotted form
    std::string m_strCacheKey;
};

#endif
