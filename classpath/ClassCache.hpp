// The class cache: the process-wide map from a class's internal name
// (java/lang/Object) to its syntax tree, filled by every successful parse
// and emptied only by resetClassSources. Keys are compared byte for byte,
// case-sensitively; every caller shares the one cached tree.
#ifndef QUILLON_CLASSPATH_CLASSCACHE_HPP
#define QUILLON_CLASSPATH_CLASSCACHE_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <string>

// The cached tree of `internalName`, or the null tree when it is absent.
RefAST cachedClass(const std::string& internalName);
bool isClassCached(const std::string& internalName);
std::size_t cachedClassCount();

// Stores `tree` under `internalName`, replacing what was stored there.
void cacheClass(const std::string& internalName, RefAST tree);

// Removes every entry; resetClassSources calls it with the class path reset.
void clearClassCache();

#endif
