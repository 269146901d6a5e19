// The class hierarchy the frame engine asks about: for a class name, its
// super class, interfaces, flags and declared members, as the JVM would
// load them for the class being checked. Where they come from (what is
// open, a JDK) is the caller's business: the engine only asks, and a class
// that cannot be found is answered as missing, never taken as Object.
#ifndef QUILLON_FRAMES_CLASSHIERARCHY_HPP
#define QUILLON_FRAMES_CLASSHIERARCHY_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct HierarchyMember {
    std::string name;
    std::string descriptor;
    std::uint16_t flags = 0;
};

struct HierarchyClass {
    std::string name;      // internal form: java/lang/String
    std::string superName; // "" for java/lang/Object (or a class file that names none)
    std::vector<std::string> interfaces;
    std::uint16_t flags = 0;
    std::vector<HierarchyMember> fields;
    std::vector<HierarchyMember> methods;

    bool isInterface() const { return (flags & 0x0200) != 0; }
};

class ClassHierarchy {
public:
    virtual ~ClassHierarchy() = default;
    // The class `internalName` (never an array), or null when it cannot be
    // found. The answer stays valid as long as the hierarchy lives.
    virtual const HierarchyClass* find(const std::string& internalName) = 0;
};

// Reads what the hierarchy needs from the bytes of a class file: the
// header, and the name, descriptor and flags of each field and method.
// False when the bytes are not a class file that holds them whole.
bool readHierarchyClass(const unsigned char* bytes, std::size_t size, HierarchyClass& out);

// The same, from a parsed class (the tree a parse returns).
bool hierarchyClassOfTree(const RefAST& classRoot, HierarchyClass& out);

// A hierarchy over a source of class bytes by internal name: each class is
// read once, when first asked for, and kept (the header and members only).
class ClassBytesHierarchy : public ClassHierarchy {
public:
    using ByteSource = std::function<bool(const std::string& internalName, std::vector<unsigned char>& bytes)>;
    explicit ClassBytesHierarchy(ByteSource source) : m_source(std::move(source)) {}
    const HierarchyClass* find(const std::string& internalName) override;

private:
    ByteSource m_source;
    std::unordered_map<std::string, std::unique_ptr<HierarchyClass>> m_classes; // null: not found
};

// One class answered from its own tree (the class being checked, whose
// bytes may differ from what the hierarchy would find under its name), the
// others by `rest`.
class HierarchyWithClass : public ClassHierarchy {
public:
    HierarchyWithClass(ClassHierarchy& rest, HierarchyClass self) : m_rest(rest), m_self(std::move(self)) {}
    const HierarchyClass* find(const std::string& internalName) override
    {
        return internalName == m_self.name ? &m_self : m_rest.find(internalName);
    }

private:
    ClassHierarchy& m_rest;
    HierarchyClass m_self;
};

// The classes `first` finds, and the others as `then` finds them (what is
// open, then the JDK).
class FirstFoundHierarchy : public ClassHierarchy {
public:
    FirstFoundHierarchy(ClassHierarchy& first, ClassHierarchy& then) : m_first(first), m_then(then) {}
    const HierarchyClass* find(const std::string& internalName) override
    {
        const HierarchyClass* found = m_first.find(internalName);
        return found ? found : m_then.find(internalName);
    }

private:
    ClassHierarchy& m_first;
    ClassHierarchy& m_then;
};

// The hierarchies of classes at several places (class path roots: what
// loading a class from there would find), each place's own classes first,
// then a common rest (the JDK's). Each place's hierarchy is made when first
// asked for and kept for the life of this object.
class PlacedHierarchies {
public:
    explicit PlacedHierarchies(ClassHierarchy& rest) : m_rest(rest) {}
    // The hierarchy at `place`, whose own classes `source` reads (asked
    // only when the place is new).
    ClassHierarchy& at(const std::string& place, const ClassBytesHierarchy::ByteSource& source);

private:
    struct Placed {
        Placed(ClassBytesHierarchy::ByteSource source, ClassHierarchy& rest) : own(std::move(source)), both(own, rest) {}
        ClassBytesHierarchy own;
        FirstFoundHierarchy both;
    };
    ClassHierarchy& m_rest;
    std::unordered_map<std::string, std::unique_ptr<Placed>> m_places;
};

#endif
