#include "ClassLoading.hpp"

#include "CJClassSource.hpp"
#include "ClassPath.hpp"

#include <set>

namespace {

std::set<std::string>& namesUnderWay()
{
    static std::set<std::string> s_names;
    return s_names;
}

// Emptied whenever the outermost load ends.
std::set<std::string>& failedDuringLoad()
{
    static std::set<std::string> s_names;
    return s_names;
}

int g_depth = 0;
std::size_t g_entryBytes = 0;

// The parser's way into the class sources: a package root goes on the class
// path, and each super class and interface is loaded on a source of its own,
// since the outer parse is still reading from the caller's source.
class LoaderHooks : public ClassSourceHooks {
public:
    void addToClassPath(const std::string& root) override { ::addToClassPath(root); }
    void loadClass(const std::string& internalName) override
    {
        CJClassSource source;
        source.loadClass(internalName);
    }
};

LoaderHooks g_loaderHooks;

} // namespace

LoadInProgress::LoadInProgress() : m_named(false)
{
    ++g_depth;
}

LoadInProgress::LoadInProgress(const std::string& internalName, std::size_t entryBytes)
    : m_named(true), m_strName(internalName), m_entryBytes(entryBytes)
{
    namesUnderWay().insert(m_strName);
    ++g_depth;
    g_entryBytes += m_entryBytes;
}

LoadInProgress::~LoadInProgress()
{
    --g_depth;
    g_entryBytes -= m_entryBytes;
    if (m_named)
        namesUnderWay().erase(m_strName);
    if (g_depth == 0)
        failedDuringLoad().clear();
}

void LoadInProgress::noteFailure(const std::string& internalName)
{
    if (g_depth > 0)
        failedDuringLoad().insert(internalName);
}

bool LoadInProgress::failedEarlier(const std::string& internalName)
{
    return failedDuringLoad().count(internalName) != 0;
}

bool LoadInProgress::isUnderWay(const std::string& internalName)
{
    return namesUnderWay().count(internalName) != 0;
}

int LoadInProgress::depth()
{
    return g_depth;
}

std::size_t LoadInProgress::entryBytesHeld()
{
    return g_entryBytes;
}

ScopedLoaderHooks::ScopedLoaderHooks() : m_pPrevious(installedClassSourceHooks())
{
    installClassSourceHooks(&g_loaderHooks);
}

ScopedLoaderHooks::~ScopedLoaderHooks()
{
    installClassSourceHooks(m_pPrevious);
}
