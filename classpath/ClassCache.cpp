#include "ClassCache.hpp"

#include "NodeCount.hpp"

#include <list>
#include <unordered_map>

namespace {

struct CachedClass {
    RefAST tree;
    ClassBytes bytes;
    std::size_t cost = 0;
    std::list<std::string>::iterator use; // its place in the order of use
};

// Looked up several times per load (the class, then each class it names),
// by names that share long package prefixes: hashed, not ordered.
struct Cache {
    std::unordered_map<std::string, CachedClass> classes;
    std::list<std::string> byUse; // most recently used first
    std::size_t cost = 0;
};

Cache& cache()
{
    static Cache s_cache;
    return s_cache;
}

// The entry of `internalName`, moved to the front of the order of use; null
// when it is absent.
CachedClass* use(const std::string& internalName)
{
    const auto found = cache().classes.find(internalName);
    if (found == cache().classes.end())
        return nullptr;
    cache().byUse.splice(cache().byUse.begin(), cache().byUse, found->second.use);
    return &found->second;
}

void remove(std::unordered_map<std::string, CachedClass>::iterator entry)
{
    cache().cost -= entry->second.cost;
    cache().byUse.erase(entry->second.use);
    cache().classes.erase(entry);
}

} // namespace

RefAST cachedClass(const std::string& internalName)
{
    const CachedClass* entry = use(internalName);
    return entry ? entry->tree : nullAST;
}

ClassBytes cachedClassBytes(const std::string& internalName)
{
    const CachedClass* entry = use(internalName);
    return entry ? entry->bytes : nullptr;
}

bool isClassCached(const std::string& internalName)
{
    return cache().classes.count(internalName) != 0;
}

std::size_t cachedClassCount()
{
    return cache().classes.size();
}

void cacheClass(const std::string& internalName, RefAST tree, ClassBytes bytes, std::size_t nodeCount)
{
    const auto old = cache().classes.find(internalName);
    if (old != cache().classes.end())
        remove(old);
    const std::size_t cost = nodeCount * kApproxBytesPerNode + 2 * (bytes ? bytes->size() : 0);
    cache().byUse.push_front(internalName);
    cache().classes[internalName] = CachedClass{tree, std::move(bytes), cost, cache().byUse.begin()};
    cache().cost += cost;
    while (cache().cost > kClassCacheBudget && cache().byUse.size() > 1)
        remove(cache().classes.find(cache().byUse.back()));
}

std::size_t cachedClassMemory()
{
    return cache().cost;
}

void forgetCachedClass(const std::string& internalName)
{
    const auto found = cache().classes.find(internalName);
    if (found != cache().classes.end())
        remove(found);
}

void clearClassCache()
{
    cache().classes.clear();
    cache().byUse.clear();
    cache().cost = 0;
}
