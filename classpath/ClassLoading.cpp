#include "ClassLoading.hpp"

#include "CJClassSource.hpp"
#include "ClassPath.hpp"

#include "ArchiveIndex.hpp"

#include <map>
#include <set>

namespace {

std::set<std::string>& namesUnderWay()
{
    static std::set<std::string> s_names;
    return s_names;
}

std::map<std::string, LoadFailure>& failures()
{
    static std::map<std::string, LoadFailure> s_failures;
    return s_failures;
}

// The bytes that the failures() hold together.
std::size_t g_failureBytes = 0;

void forgetFailuresOfClasses()
{
    failures().clear();
    g_failureBytes = 0;
}

// Emptied whenever the outermost load ends.
std::map<std::string, LoadFailure>& failuresDuringLoad()
{
    static std::map<std::string, LoadFailure> s_failures;
    return s_failures;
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
        failuresDuringLoad().clear();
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

void noteLoadFailure(const std::string& internalName, const LoadFailure& failure)
{
    if (!failure.byLoadsAround) {
        LoadFailure& kept = failures()[internalName];
        g_failureBytes -= kept.bytes ? kept.bytes->size() : 0;
        kept = failure;
        if (kept.bytes && g_failureBytes + kept.bytes->size() > kMaxFailedClassBytesKept)
            kept.bytes.reset();
        if (!kept.bytes)
            kept.readBeforeFault = nullAST;
        g_failureBytes += kept.bytes ? kept.bytes->size() : 0;
    } else if (LoadInProgress::depth() > 0) {
        failuresDuringLoad()[internalName] = failure;
    }
}

const LoadFailure* earlierLoadFailure(const std::string& internalName)
{
    // A stat per archive (once per round of reads), so that a class missing
    // from an archive that was rewritten meanwhile is looked for again.
    if (!failures().empty() && dropStaleArchiveIndexes())
        forgetFailuresOfClasses();
    auto found = failures().find(internalName);
    if (found != failures().end())
        return &found->second;
    found = failuresDuringLoad().find(internalName);
    return found != failuresDuringLoad().end() ? &found->second : nullptr;
}

void forgetLoadFailures()
{
    forgetFailuresOfClasses();
    failuresDuringLoad().clear();
}

ScopedLoaderHooks::ScopedLoaderHooks() : m_pPrevious(installedClassSourceHooks())
{
    installClassSourceHooks(&g_loaderHooks);
}

ScopedLoaderHooks::~ScopedLoaderHooks()
{
    installClassSourceHooks(m_pPrevious);
}
