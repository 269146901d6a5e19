// Assignability and merging of verification types over a class hierarchy,
// as the JVM's verifier decides them (JVMS §4.10.1.2, §4.10.2.2): an
// interface stands for Object as a target, an array is assignable to
// Object, Cloneable and Serializable and to arrays of assignable elements.
// Where the answer needs a class the hierarchy cannot find, it is Unknown
// and missingClass() names that class.
#ifndef QUILLON_FRAMES_TYPERELATIONS_HPP
#define QUILLON_FRAMES_TYPERELATIONS_HPP

#include "ClassHierarchy.hpp"
#include "VerificationType.hpp"

#include <string>
#include <unordered_map>

enum class Answer : std::uint8_t { No, Yes, Unknown };

class TypeRelations {
public:
    TypeRelations(ClassHierarchy& hierarchy, TypeNames& names) : m_hierarchy(hierarchy), m_names(names) {}

    // Whether a value of type `from` may stand where `to` is wanted.
    Answer isAssignable(const VType& from, const VType& to);

    // Whether class `name` is `ancestor` or has it among its super classes
    // (interfaces not counted).
    Answer isSubclassOf(const std::string& name, const std::string& ancestor);

    // Whether `name` is an interface.
    Answer isInterface(const std::string& name);

    // The type that both `a` and `b` are assignable to, as inference merges
    // them: the first common super class of two classes (Object when either
    // is an interface), arrays by their elements, top for values that
    // share none. False (and missingClass set) when a class is missing.
    bool merge(const VType& a, const VType& b, VType& out);

    // The declaration of a field or method that resolution from class
    // `owner` would find among `owner` and its super classes, and the class
    // that declares it: Yes (and `member` set), No when none declares it,
    // Unknown when a class on the way is missing.
    Answer findMember(const std::string& owner, const std::string& name, const std::string& descriptor, bool field,
                      const HierarchyMember*& member, std::string& declaringClass);

    // The class whose absence left the last answer Unknown.
    const std::string& missingClass() const { return m_missing; }

    ClassHierarchy& hierarchy() { return m_hierarchy; }
    TypeNames& names() { return m_names; }

private:
    Answer referenceAssignable(std::uint32_t from, std::uint32_t to);
    Answer referenceAssignableUncached(const std::string& from, const std::string& to);
    bool mergeReferences(const std::string& a, const std::string& b, std::string& out);
    bool commonSuperClass(const std::string& a, const std::string& b, std::string& out);
    const HierarchyClass* need(const std::string& name);
    bool superOf(const std::string& name, std::string& super);

    ClassHierarchy& m_hierarchy;
    TypeNames& m_names;
    std::string m_missing;
    // Answers of referenceAssignable by (from, to) ids; an Unknown keeps its
    // missing class beside it.
    struct Cached {
        Answer answer;
        std::string missing;
    };
    std::unordered_map<std::uint64_t, Cached> m_assignable;
};

#endif
