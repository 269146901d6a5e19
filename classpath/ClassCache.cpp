#include "ClassCache.hpp"

#include <map>

namespace {

struct CachedClass {
    RefAST tree;
    ClassBytes bytes;
};

std::map<std::string, CachedClass>& cache()
{
    static std::map<std::string, CachedClass> s_cache;
    return s_cache;
}

} // namespace

RefAST cachedClass(const std::string& internalName)
{
    const auto found = cache().find(internalName);
    return found == cache().end() ? nullAST : found->second.tree;
}

ClassBytes cachedClassBytes(const std::string& internalName)
{
    const auto found = cache().find(internalName);
    return found == cache().end() ? nullptr : found->second.bytes;
}

bool isClassCached(const std::string& internalName)
{
    return cache().count(internalName) != 0;
}

std::size_t cachedClassCount()
{
    return cache().size();
}

void cacheClass(const std::string& internalName, RefAST tree, ClassBytes bytes)
{
    cache()[internalName] = CachedClass{tree, std::move(bytes)};
}

void clearClassCache()
{
    cache().clear();
}
