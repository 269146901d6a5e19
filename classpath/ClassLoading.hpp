// What a class load in progress needs to know about the loads around it: the
// classes whose parse is under way (to stop cyclic hierarchies) and how
// deeply loads are nested (to bound the stack), and the hooks through which
// the parser reaches the class sources.
#ifndef QUILLON_CLASSPATH_CLASSLOADING_HPP
#define QUILLON_CLASSPATH_CLASSLOADING_HPP

#include "ClassCache.hpp"
#include "ClassSourceHooks.hpp"

#include <cstddef>
#include <string>

// The most parses that run nested inside each other: a class, its super
// class, that class's super class and so on. Real hierarchies are a few
// dozen deep at most; each level costs a parse's worth of stack, so a crafted
// chain thousands deep is cut here instead of overflowing the stack.
constexpr int kMaxNestedLoadDepth = 64;

// The most bytes of archive entries that the parses under way hold at once.
// Each entry is bounded by kMaxArchiveEntrySize, but every nested load holds
// its own entry until its parse ends, so without a budget of their own a
// crafted hierarchy of entries at that bound would hold 64 of them.
constexpr std::size_t kMaxEntryBytesInLoads = 64u * 1024u * 1024u;

// Marks a parse as under way for the life of the object. The named form
// also marks the class name, so that a super class or interface chain that
// leads back to it can be stopped.
class LoadInProgress {
public:
    LoadInProgress();                              // a loose class file: name not known yet
    // `entryBytes`: the size of the archive entry the parse reads, if any.
    LoadInProgress(const std::string& internalName, std::size_t entryBytes);
    ~LoadInProgress();
    LoadInProgress(const LoadInProgress&) = delete;
    LoadInProgress& operator=(const LoadInProgress&) = delete;

    static bool isUnderWay(const std::string& internalName);
    static int depth(); // parses under way right now
    static std::size_t entryBytesHeld();

private:
    bool m_named;
    std::string m_strName;
    std::size_t m_entryBytes = 0;
};

// Classes that could not be found or parsed are not tried again: a crafted
// class naming one broken or missing class thousands of times, at every level
// of a hierarchy, would otherwise cost a lookup and a parse per mention, and
// the mentions multiply from level to level.
//
// A failure of the class itself (missing, malformed, too large) holds until
// the class sources are reset (File > Open), a root joins the class path, or
// an archive read since has changed. A failure caused by the loads around
// the class (the budgets that nested loads share) holds only until the
// outermost load ends: on its own the class may load.
//
// A class that failed to parse keeps its bytes and where the parse stopped,
// so that the viewer can show them; failures hold at most
// kMaxFailedClassBytesKept bytes together, and past that a failure is kept
// without its bytes.
struct LoadFailure {
    std::string message;           // what was reported; "" for a missing class
    bool byLoadsAround = false;
    ClassBytes bytes;              // what the parse read, or null
    std::size_t stopOffset = 0;    // the bytes the parser had consumed when it failed
    RefAST readBeforeFault;        // the items read whole before the fault (kept with the bytes), or null
};
constexpr std::size_t kMaxFailedClassBytesKept = 64u * 1024u * 1024u;
void noteLoadFailure(const std::string& internalName, const LoadFailure& failure);
// The remembered failure of `internalName`, or null.
const LoadFailure* earlierLoadFailure(const std::string& internalName);
void forgetLoadFailures();

// Installs the class sources' implementation of the parser's hooks for the
// life of the object, and puts back what was installed before.
class ScopedLoaderHooks {
public:
    ScopedLoaderHooks();
    ~ScopedLoaderHooks();
    ScopedLoaderHooks(const ScopedLoaderHooks&) = delete;
    ScopedLoaderHooks& operator=(const ScopedLoaderHooks&) = delete;

private:
    ClassSourceHooks* m_pPrevious;
};

#endif
