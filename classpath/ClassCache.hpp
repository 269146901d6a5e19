// The class cache: the process-wide map from a class's internal name
// (java/lang/Object) to its syntax tree, filled by every successful parse
// and emptied only by resetClassSources. Keys are compared byte for byte,
// case-sensitively; every caller shares the one cached tree.
#ifndef QUILLON_CLASSPATH_CLASSCACHE_HPP
#define QUILLON_CLASSPATH_CLASSCACHE_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The bytes a class was parsed from, shared by the cache and whoever shows them.
using ClassBytes = std::shared_ptr<const std::vector<unsigned char>>;

// The cached tree of `internalName`, or the null tree when it is absent.
RefAST cachedClass(const std::string& internalName);
bool isClassCached(const std::string& internalName);
std::size_t cachedClassCount();

// The bytes the cached tree of `internalName` was parsed from, or null.
ClassBytes cachedClassBytes(const std::string& internalName);

// Stores `tree`, and the bytes it was parsed from, under `internalName`,
// replacing what was stored there.
void cacheClass(const std::string& internalName, RefAST tree, ClassBytes bytes = nullptr);

// Removes every entry; resetClassSources calls it with the class path reset.
void clearClassCache();

#endif
