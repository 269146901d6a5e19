// Where the super classes and interfaces of a class are looked for when
// several files, or archives nested in one, are open: first where the class
// that names them came from, as the class loaders of Spring Boot, of web
// containers and of a class path search.
//
// The open files are groups of roots, in the order they were opened; each
// group is one file's roots: the file itself (a folder's root, a loose class
// file's package root), then the archives nested in it in entry order. From
// a root R of group G the order is: R, the other roots of G in their order,
// then the roots of the other groups, group by group.
//
// While a ScopedClassLookup lives, the class sources look classes up in
// that order from the root of the class being parsed (the innermost one),
// and cache a class under its plain internal name only when the class path
// (ClassPath.hpp, byte order) would find it in the same root; elsewhere under
// qualifiedCacheKey. Without one, lookups are as they have always been.
#ifndef QUILLON_CLASSPATH_CLASSLOOKUPORDER_HPP
#define QUILLON_CLASSPATH_CLASSLOOKUPORDER_HPP

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class LookupGroups {
public:
    void clear();
    // Appends one file's roots (empty roots and repeats are passed over).
    void addGroup(const std::vector<std::string>& roots);

    std::size_t groupCount() const { return m_groups.size(); }
    std::size_t rootCount() const { return m_groupOf.size(); }
    bool holdsRoot(const std::string& root) const { return m_groupOf.count(root) != 0; }

    // Calls `visit` on each root in the order from `from` until it returns
    // true; returns that root. A root that is in no group is visited alone.
    std::optional<std::string> firstFrom(const std::string& from,
                                         const std::function<bool(const std::string&)>& visit) const;

private:
    std::vector<std::vector<std::string>> m_groups;
    std::unordered_map<std::string, std::size_t> m_groupOf;
};

// Makes the class sources look up in `groups` from `root` for the life of
// the object (`groups` must outlive it).
class ScopedClassLookup {
public:
    ScopedClassLookup(const LookupGroups& groups, const std::string& root);
    ~ScopedClassLookup();
    ScopedClassLookup(const ScopedClassLookup&) = delete;
    ScopedClassLookup& operator=(const ScopedClassLookup&) = delete;

private:
    const LookupGroups* m_pPrevious;
};

// Marks `root` as the root of the class being parsed, for the life of the
// object, so that the classes it names are looked up from there. Does
// nothing while no ScopedClassLookup lives.
class ReadingFromRoot {
public:
    explicit ReadingFromRoot(const std::string& root);
    ~ReadingFromRoot();
    ReadingFromRoot(const ReadingFromRoot&) = delete;
    ReadingFromRoot& operator=(const ReadingFromRoot&) = delete;

private:
    bool m_pushed;
};

// The groups of the ScopedClassLookup that lives, or null.
const LookupGroups* scopedLookupGroups();
// The root lookups start from now; "" when there is none.
const std::string& scopedLookupRoot();

// The cache key of a class `internalName` found in `root` where the class
// path would not find it: "ROOT!/internal/Name".
std::string qualifiedCacheKey(const std::string& root, const std::string& internalName);

#endif
