// The class being checked, as every area of the format checks sees it: its
// version and kind, its pool read once into arrays, the problems found so
// far; and AreaCheck, the base of each area's checks, with the look-ups in
// the pool and the reporting they share.
#ifndef QUILLON_CHECKS_CHECKEDCLASS_HPP
#define QUILLON_CHECKS_CHECKEDCLASS_HPP

#include "CheckSupport.hpp"
#include "ClassChecks.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"

#include <initializer_list>

namespace formatcheck {

using T = ClassFileTokenTypes;

enum Rule {
#define QUILLON_FORMAT_RULE(id, section, level, from, until, message) id,
#include "FormatRules.def"
#undef QUILLON_FORMAT_RULE
};

// Read once from the parsed class; every area reports into `problems`.
struct CheckedClass {
    explicit CheckedClass(const RefAST& root);

    ConstantPoolView pool;
    std::vector<int> types;                 // of each pool entry, 0 for none
    std::vector<const antlr::AST*> entries; // held by pool
    ClassNodes nodes;
    std::uint16_t major = 0;
    bool isInterface = false;
    bool isModule = false;
    std::vector<Problem> problems;
};

// Each area's checks derive from this and see the class through it; an
// area calls another's checks (a method's attributes, its code) through
// m_checked.
class AreaCheck {
public:
    explicit AreaCheck(CheckedClass& checked);

protected:
    // ---- Reporting ------------------------------------------------------------

    bool applies(Rule rule) const
    {
        const FormatRule& row = formatRules()[rule];
        return (row.from == 0 || m_major >= row.from) && (row.until == 0 || m_major < row.until);
    }

    void report(Rule rule, ByteRange range, std::string item, std::string detail)
    {
        if (!applies(rule))
            return;
        m_problems.push_back(Problem{&formatRules()[rule], range, std::move(item), std::move(detail)});
    }

    // Items are named when a problem needs them: a member's declaration and
    // an instruction's text cost more than checking them. Checks report under
    // a placeholder, which this replaces, in the problems reported since
    // `mark`, by what `label` makes.
    template <class Label>
    void nameSince(std::size_t mark, const std::string& placeholder, const Label& label)
    {
        if (mark == m_problems.size())
            return;
        std::string text;
        for (std::size_t i = mark; i < m_problems.size(); ++i) {
            std::string& item = m_problems[i].item;
            if (item.compare(0, placeholder.size(), placeholder) != 0)
                continue;
            if (text.empty())
                text = label();
            item.replace(0, placeholder.size(), text);
        }
    }

    // The values of the first children of `node`, which must be ShortAST
    // nodes of the given types in that order (as the grammar makes them);
    // false when they are not.
    static bool readShorts(const antlr::AST* node, std::initializer_list<int> types, std::uint16_t* values)
    {
        const antlr::AST* child = node->getFirstChild().get();
        for (const int type : types) {
            if (!child || child->getType() != type)
                return false;
            *values++ = static_cast<const ShortAST*>(child)->getValue();
            child = child->getNextSibling().get();
        }
        return true;
    }

    // ---- The pool ----------------------------------------------------------------

    int typeAt(std::uint32_t index) const { return index < m_types.size() ? m_types[index] : 0; }

    bool isUtf8(std::uint32_t index) const { return typeAt(index) == T::CONSTANT_UTF8; }
    bool isClass(std::uint32_t index) const { return typeAt(index) == T::CONSTANT_CLASS; }

    // The text of a Utf8 entry, or "" (no copy: the node holds it).
    const std::string& utf8(std::uint32_t index) const
    {
        static const std::string none;
        if (typeAt(index) != T::CONSTANT_UTF8)
            return none;
        return static_cast<const StringAST*>(m_entries[index])->getValue();
    }

    // The value of a pool entry that is a ShortAST (Class, MethodType...).
    std::uint16_t entryShort(std::uint32_t index) const
    {
        const auto* value = index < m_entries.size() ? dynamic_cast<const ShortAST*>(m_entries[index]) : nullptr;
        return value ? value->getValue() : 0;
    }

    // The value of child `n` of a pool entry (a NameAndType's name and type).
    std::uint16_t entryChild(std::uint32_t index, int n) const
    {
        const antlr::AST* child = index < m_entries.size() && m_entries[index] ? m_entries[index]->getFirstChild().get() : nullptr;
        for (; child && n > 0; --n)
            child = child->getNextSibling().get();
        const auto* value = dynamic_cast<const ShortAST*>(child);
        return value ? value->getValue() : 0;
    }

    // The name a Class entry gives, or "" when it gives none.
    const std::string& className(std::uint32_t index) const
    {
        static const std::string none;
        return isClass(index) ? utf8(entryShort(index)) : none;
    }

    // Reports `node` (a ShortAST holding an index) unless the index names an
    // entry of `type`; true when it does.
    bool requireEntry(Rule rule, const RefAST& node, int type, const std::string& item)
    {
        return requireIndex(rule, shortValue(node), type, rangeOf(node), item);
    }

    bool requireIndex(Rule rule, std::uint32_t index, int type, ByteRange range, const std::string& item)
    {
        if (typeAt(index) == type)
            return true;
        report(rule, range, item, m_pool.wrongReference(index, type));
        return false;
    }

    const std::string& natName(std::uint32_t nat) const { return utf8(entryChild(nat, 0)); }
    const std::string& natDescriptor(std::uint32_t nat) const { return utf8(entryChild(nat, 1)); }

    // ---- Attributes ------------------------------------------------------------------

    std::uint32_t declaredLength(const AttributeNode& attribute) const
    {
        const auto* length = dynamic_cast<const IntAST*>(attribute.lengthNode.get());
        return length ? static_cast<std::uint32_t>(length->getValue()) : 0;
    }

    // The grammar reads the attributes it knows by their structure, not by
    // their stated length; the JVM reads by the length, so the two must agree.
    void checkDeclaredLength(const AttributeNode& attribute, const std::string& item)
    {
        if (attribute.raw)
            return;
        const ByteRange range = rangeOf(attribute.lengthNode);
        const std::uint32_t contents = range.size() >= 6 ? range.size() - 6 : 0;
        if (declaredLength(attribute) != contents)
            report(AttributeLength, ByteRange{range.start + 2, range.start + 6}, item,
                   "length " + std::to_string(declaredLength(attribute)) + ", contents " + std::to_string(contents));
    }

    CheckedClass& m_checked; // for the checks of another area
    const ConstantPoolView& m_pool;
    const ClassNodes& m_nodes;
    const std::uint16_t m_major;
    const bool m_isInterface;
    const bool m_isModule;
    std::vector<Problem>& m_problems;

private:
    // Every look-up goes through these: a RefAST copy per look-up costs
    // more than the checks themselves.
    const std::vector<int>& m_types;
    const std::vector<const antlr::AST*>& m_entries;
};

} // namespace formatcheck

#endif
