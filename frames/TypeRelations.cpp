/*
 * Answers the verifier's questions about classes: whether one reference type is assignable to
 * another, what type two references merge to, the superclass chain, and where a field or method is
 * declared. Classes come from `m_hierarchy` through `need`, which records each name it cannot find
 * in `m_missing`. That is how an Unknown answer or a false return tells the caller which class is
 * missing. Assignability answers are cached per pair of name numbers, together with the missing
 * name.
 */
#include "TypeRelations.hpp"

#include <unordered_set>

namespace {

constexpr int kMaxChain = 256; // a longer super class chain is a cycle
const std::string kObjectName = "java/lang/Object";

bool isArrayName(const std::string& name) { return !name.empty() && name[0] == '['; }

// The elements of array `name` are objects (classes or arrays), not primitives.
bool hasReferenceElements(const std::string& name) { return name.size() > 1 && (name[1] == 'L' || name[1] == '['); }

} // namespace

// The super class of `name`, which Object has none of without being read:
// false (and missingClass set) when `name` cannot be found.
bool TypeRelations::superOf(const std::string& name, std::string& super)
{
    // Object is answered without a lookup, so the hierarchy need not hold it; its empty super ends
    // the chain walks below.
    if (name == kObjectName) {
        super.clear();
        return true;
    }
    const HierarchyClass* found = need(name);
    if (!found)
        return false;
    super = found->superName;
    return true;
}

const HierarchyClass* TypeRelations::need(const std::string& name)
{
    const HierarchyClass* found = m_hierarchy.find(name);
    if (!found)
        m_missing = name;
    return found;
}

Answer TypeRelations::isInterface(const std::string& name)
{
    // Arrays and Object are certainly classes, so no lookup is made for them.
    if (isArrayName(name) || name == kObjectName)
        return Answer::No;
    const HierarchyClass* found = need(name);
    return !found ? Answer::Unknown : found->isInterface() ? Answer::Yes : Answer::No;
}

Answer TypeRelations::isSubclassOf(const std::string& name, const std::string& ancestor)
{
    std::string at = name;
    for (int steps = 0; steps < kMaxChain; ++steps) {
        if (at == ancestor)
            return Answer::Yes;
        if (at.empty())
            return Answer::No;
        if (!superOf(at, at))
            return Answer::Unknown;
    }
    // The walk answers No after kMaxChain steps rather than looping forever.
    return Answer::No;
}

Answer TypeRelations::isAssignable(const VType& from, const VType& to)
{
    if (from == to || to.kind == TypeKind::Top)
        return Answer::Yes;
    switch (to.kind) {
    case TypeKind::Reference:
        if (from.kind == TypeKind::Null)
            return Answer::Yes;
        if (from.kind != TypeKind::Reference)
            return Answer::No;
        return referenceAssignable(from.value, to.value);
    default:
        return Answer::No;
    }
}

Answer TypeRelations::referenceAssignable(std::uint32_t from, std::uint32_t to)
{
    // Everything is assignable to Object, and this is answered before the cache is consulted.
    if (to == TypeNames::kObject)
        return Answer::Yes;
    // The pair is packed with `from` in the high 32 bits and `to` in the low 32; for example, from
    // 3 and to 7 give 0x0000000300000007.
    const std::uint64_t key = static_cast<std::uint64_t>(from) << 32 | to;
    const auto cached = m_assignable.find(key);
    if (cached != m_assignable.end()) {
        // A cached Unknown sets `m_missing` again, so the caller still reports the class that was
        // missing the first time.
        if (cached->second.answer == Answer::Unknown)
            m_missing = cached->second.missing;
        return cached->second.answer;
    }
    const Answer answer = referenceAssignableUncached(m_names.name(from), m_names.name(to));
    m_assignable.emplace(key, Cached{answer, answer == Answer::Unknown ? m_missing : std::string()});
    return answer;
}

Answer TypeRelations::referenceAssignableUncached(const std::string& from, const std::string& to)
{
    if (from == to || to == "java/lang/Object")
        return Answer::Yes;
    if (isArrayName(to)) {
        if (!isArrayName(from))
            return Answer::No;
        if (!hasReferenceElements(from) || !hasReferenceElements(to))
            return from == to ? Answer::Yes : Answer::No;
        // Arrays of references are assignable when their elements are, for example a String array
        // to an Object array.
        return referenceAssignableUncached(elementOf(from), elementOf(to));
    }
    // The target is a class or interface: the JVM loads it to know which.
    const Answer targetIsInterface = isInterface(to);
    if (targetIsInterface == Answer::Unknown)
        return Answer::Unknown;
    if (isArrayName(from)) {
        if (targetIsInterface == Answer::Yes)
            return to == "java/lang/Cloneable" || to == "java/io/Serializable" ? Answer::Yes : Answer::No;
        return Answer::No;
    }
    // Any class is accepted where an interface is expected; only class targets need the superclass
    // walk.
    if (targetIsInterface == Answer::Yes)
        return Answer::Yes;
    return isSubclassOf(from, to);
}

bool TypeRelations::commonSuperClass(const std::string& a, const std::string& b, std::string& out)
{
    const Answer aInterface = isInterface(a);
    if (aInterface == Answer::Unknown)
        return false;
    const Answer bInterface = isInterface(b);
    if (bInterface == Answer::Unknown)
        return false;
    if (aInterface == Answer::Yes || bInterface == Answer::Yes) {
        out = "java/lang/Object";
        return true;
    }
    // Collects a's whole chain, then walks b's chain upward; the first of b's ancestors found in
    // a's chain is the answer. For example, Integer and Long meet at Number.
    std::unordered_set<std::string> chain;
    std::string at = a;
    for (int steps = 0; steps < kMaxChain && !at.empty(); ++steps) {
        chain.insert(at);
        if (!superOf(at, at))
            return false;
    }
    at = b;
    for (int steps = 0; steps < kMaxChain && !at.empty(); ++steps) {
        if (chain.count(at)) {
            out = at;
            return true;
        }
        if (!superOf(at, at))
            return false;
    }
    out = "java/lang/Object";
    return true;
}

bool TypeRelations::mergeReferences(const std::string& a, const std::string& b, std::string& out)
{
    if (a == b) {
        out = a;
        return true;
    }
    if (!isArrayName(a) && !isArrayName(b))
        return commonSuperClass(a, b, out);
    if (isArrayName(a) && isArrayName(b)) {
        // Arrays of references merge elementwise and stay arrays: Integer[] and Long[] give an
        // array of Number.
        if (hasReferenceElements(a) && hasReferenceElements(b)) {
            std::string element;
            if (!mergeReferences(elementOf(a), elementOf(b), element))
                return false;
            out = arrayOf(element);
            return true;
        }
    }
    // An array and a class, or arrays of different primitives: both are
    // Objects, and arrays of them no more.
    out = "java/lang/Object";
    return true;
}

bool TypeRelations::merge(const VType& a, const VType& b, VType& out)
{
    if (a == b) {
        out = a;
        return true;
    }
    if (a.kind == TypeKind::Null && b.kind == TypeKind::Reference) {
        out = b;
        return true;
    }
    if (b.kind == TypeKind::Null && a.kind == TypeKind::Reference) {
        out = a;
        return true;
    }
    // Two different non-reference kinds, or a reference paired with anything but null, merge to
    // Top.
    if (a.kind != TypeKind::Reference || b.kind != TypeKind::Reference) {
        out = VType::top();
        return true;
    }
    std::string merged;
    if (!mergeReferences(m_names.name(a.value), m_names.name(b.value), merged))
        return false;
    out = m_names.reference(merged);
    return true;
}

Answer TypeRelations::findMember(const std::string& owner, const std::string& name, const std::string& descriptor,
                                bool field, const HierarchyMember*& member, std::string& declaringClass)
{
    std::string at = owner;
    // Walks the owner and then its superclasses; the first class declaring a member with the same
    // name and descriptor wins, and interfaces are not searched.
    for (int steps = 0; steps < kMaxChain && !at.empty(); ++steps) {
        const HierarchyClass* found = need(at);
        if (!found)
            return Answer::Unknown;
        for (const HierarchyMember& each : field ? found->fields : found->methods) {
            if (each.name == name && each.descriptor == descriptor) {
                declaringClass = at;
                member = &each;
                return Answer::Yes;
            }
        }
        at = found->superName;
    }
    // Answers No when the chain ends, or runs past kMaxChain, without a match.
    return Answer::No;
}
