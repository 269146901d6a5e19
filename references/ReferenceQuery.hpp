// What a search over references looks for, and whether a reference is one
// of its answers: a class, a member (all overloads, or one descriptor), a
// string (exact, containing or a regular expression), a number, or any Utf8
// text.
//
// Class and member names are matched as the class file names them (the
// symbolic reference): a member reference naming a subclass of the class
// that declares the member is not a use of the member unless that subclass
// is added with addOwner. A class is used by every reference that names it:
// a Class entry, the owner of a member reference, a descriptor or signature.
#ifndef QUILLON_INSPECT_REFERENCEQUERY_HPP
#define QUILLON_INSPECT_REFERENCEQUERY_HPP

#include "ClassReferences.hpp"
#include "RegexMatcher.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TextMatch { Exact, Containing, Regex };

class ReferenceQuery {
public:
    // `internalName` with '/' (java/util/List).
    static ReferenceQuery forClass(const std::string& internalName);
    // `descriptor` "" for every overload (and for a field); a descriptor
    // starting with '(' asks for a method only.
    static ReferenceQuery forMember(const std::string& owner, const std::string& name, const std::string& descriptor);
    // A regular expression is a Perl-compatible one over the bytes of the
    // text (see RegexMatcher); throws RegexError for a malformed one.
    static ReferenceQuery forString(const std::string& text, TextMatch match, bool ignoreCase);
    static ReferenceQuery forText(const std::string& text, TextMatch match, bool ignoreCase);
    static ReferenceQuery forNumber(const NumberValue& number);

    // The readings of a target as quillon-cli refs takes it: a class
    // (java.util.List), a member with all its overloads (java.util.List.add),
    // a method with its descriptor (java.util.List.add(Ljava/lang/Object;)Z),
    // a constructor (java.util.ArrayList.<init>) or a field
    // (java.lang.System.out), with '.' or '/' between the package parts.
    // A name that may be a class or a member gives both readings, the class
    // first; none for an empty or malformed target.
    static std::vector<ReferenceQuery> readingsOf(const std::string& target);

    // Parses a number as Java writes one: 10, -3, 0x1F, 123L, 1.5f, 2.5d,
    // 1e3; false when `text` is none.
    static bool parseNumber(const std::string& text, NumberValue& number);

    bool matches(const ClassReference& ref) const;
    // For a string or text query: whether `text` is one it asks for.
    bool matchesText(std::string_view text) const;
    // For a number query: whether `number` is the one it asks for.
    bool matchesNumber(const NumberValue& number) const;
    // For a member query: the same name (and descriptor, when given),
    // whatever class the reference names.
    bool matchesIgnoringOwner(const ClassReference& ref) const;

    bool isMember() const { return m_kind == Kind::Member; }
    bool isClass() const { return m_kind == Kind::Class; }
    bool isString() const { return m_kind == Kind::String; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isNumber() const { return m_kind == Kind::Number; }
    const std::string& owner() const { return m_owners.front(); }
    const std::string& name() const { return m_name; }
    const std::string& descriptor() const { return m_descriptor; }
    // For a string or text query: how it matches, and the text it looks
    // for (in lower case when it ignores case).
    TextMatch textMatch() const { return m_match; }
    bool ignoresCase() const { return m_ignoreCase; }
    const std::string& searchedText() const { return m_text; }
    // Another class whose member references count as uses of the member
    // (a subclass that inherits it).
    void addOwner(const std::string& internalName) { m_owners.push_back(internalName); }

private:
    enum class Kind { Class, Member, String, Text, Number };
    // Whether `text` holds `part` (folded, when ignoring case).
    bool contains(std::string_view text, const std::string& part) const;

    Kind m_kind = Kind::Class;
    std::vector<std::string> m_owners{std::string()};
    std::string m_name;
    std::string m_descriptor;
    std::string m_text; // folded when ignoring case
    TextMatch m_match = TextMatch::Exact;
    bool m_ignoreCase = false;
    std::shared_ptr<const RegexMatcher> m_regex;
    // Characters every match of the expression holds (lower case when
    // ignoring case); "" when none is known. Texts without them are passed
    // over without running the expression.
    std::string m_required;
    NumberValue m_number;
};

#endif
