#include "ClassCache.hpp"

#include <map>

namespace {

std::map<std::string, RefAST>& cache()
{
    static std::map<std::string, RefAST> s_cache;
    return s_cache;
}

} // namespace

RefAST cachedClass(const std::string& internalName)
{
    const auto found = cache().find(internalName);
    return found == cache().end() ? nullAST : found->second;
}

bool isClassCached(const std::string& internalName)
{
    return cache().count(internalName) != 0;
}

std::size_t cachedClassCount()
{
    return cache().size();
}

void cacheClass(const std::string& internalName, RefAST tree)
{
    cache()[internalName] = tree;
}

void clearClassCache()
{
    cache().clear();
}
