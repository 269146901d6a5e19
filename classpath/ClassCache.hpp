// The class cache: the process-wide map from a class's internal name
// (java/lang/Object) to its syntax tree and the bytes it was parsed from,
// filled by every successful parse and emptied by resetClassSources. Keys are
// compared byte for byte, case-sensitively; every caller shares the one
// cached tree.
//
// The cache holds at most kClassCacheBudget bytes of trees and class bytes,
// by its own accounting (ClassCache.cpp): storing a class past the budget
// lets go of the classes used least recently (a lookup or a store is a use),
// never of the one just stored. A class let go of is parsed again when it is
// asked for; whoever still holds its tree keeps it alive meanwhile.
#ifndef QUILLON_CLASSPATH_CLASSCACHE_HPP
#define QUILLON_CLASSPATH_CLASSCACHE_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// All of guava, the largest jar of a Debian system, takes about 175 MiB;
// all of java.base, some 6,400 classes, about 760 MiB.
constexpr std::size_t kClassCacheBudget = 512u * 1024u * 1024u;

// The bytes a class was parsed from, shared by the cache and whoever shows them.
using ClassBytes = std::shared_ptr<const std::vector<unsigned char>>;

// The cached tree of `internalName`, or the null tree when it is absent.
RefAST cachedClass(const std::string& internalName);
bool isClassCached(const std::string& internalName);
std::size_t cachedClassCount();

// The bytes the cached tree of `internalName` was parsed from, or null.
ClassBytes cachedClassBytes(const std::string& internalName);

// Stores `tree`, parsed from `bytes` into `nodeCount` nodes, under
// `internalName`, replacing what was stored there, and lets go of the least
// recently used classes while the cache holds more than the budget.
void cacheClass(const std::string& internalName, RefAST tree, ClassBytes bytes = nullptr,
                std::size_t nodeCount = 0);

// What the cached classes cost by the cache's accounting: each class's nodes
// at kApproxBytesPerNode, and its bytes twice (they are also held, as values,
// by its nodes).
std::size_t cachedClassMemory();

// Removes the entry of `internalName`, if any.
void forgetCachedClass(const std::string& internalName);

// Removes every entry; resetClassSources calls it with the class path reset.
void clearClassCache();

#endif
