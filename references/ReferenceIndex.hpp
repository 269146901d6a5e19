// The references of every class of what is open, kept compactly for
// queries: names, descriptors and texts interned once each, one small
// record per reference, and per name the records that mention it. The
// trees the references were taken from are not kept; the index is built
// class by class (in slices, by whoever drives it), and a class that fails
// to parse is counted and named, never skipped silently.
//
// What a record does not keep (the instruction's text, the member's
// declaration) is read again from the class when a result is shown.
#ifndef QUILLON_INSPECT_REFERENCEINDEX_HPP
#define QUILLON_INSPECT_REFERENCEINDEX_HPP

#include "ClassBytesReferences.hpp"
#include "ClassReferences.hpp"
#include "InternedStrings.hpp"
#include "ReferenceQuery.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One use as the index keeps it.
struct IndexedUse {
    std::uint32_t classNumber;   // as the builder numbered the classes
    std::uint32_t position;      // the code offset (place Code) or the first byte of the item
    std::uint32_t byteStart;     // in the class file
    std::int32_t memberIndex;    // as ClassReference::memberIndex
    std::uint16_t poolIndex;
    ReferenceKind kind;
    ReferencePlace place;
};

// The most the index holds, by approximateBytes(): the class cache's budget.
// All of java.base takes about 103 MiB; past the bound, classes are counted
// as failures ("not indexed") rather than held, so that hostile input (a
// jar of huge pools) cannot exhaust memory.
constexpr std::size_t kMaxIndexBytes = 512u * 1024u * 1024u;

struct IndexFailure {
    std::uint32_t classNumber;
    std::string message;
};

class ReferenceIndex {
public:
    // Adds the references of class `classNumber`, read from `bytes`; a
    // class that does not parse is noted as a failure. The references are
    // read straight from the bytes where that reading takes the class, and
    // from its parsed tree otherwise: the same references either way.
    void addClass(std::uint32_t classNumber, const std::vector<unsigned char>& bytes);
    void addClass(std::uint32_t classNumber, const std::vector<ClassReference>& refs);
    void addFailure(std::uint32_t classNumber, const std::string& message);

    // The uses that match, in the order the classes were added and in
    // class-file order within a class; one per instruction or item.
    std::vector<IndexedUse> find(const ReferenceQuery& query) const;

    std::size_t classCount() const { return m_classes; }
    std::size_t referenceCount() const { return m_uses.size(); }
    const std::vector<IndexFailure>& failures() const { return m_failures; }
    // The bytes the index holds, by its own accounting of its containers.
    std::size_t memoryBytes() const;
    // A cheap estimate of memoryBytes(), kept as classes are added.
    std::size_t approximateBytes() const;
    bool full() const { return approximateBytes() > m_maxBytes; }
    // For tests: a smaller bound than kMaxIndexBytes.
    void setMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }

private:
    struct Use {
        IndexedUse where;
        std::uint32_t owner;      // interned; 0 for none
        std::uint32_t name;       // interned; 0 for none
        std::uint32_t descriptor; // interned descriptor or value; for numbers an index into m_numbers
    };

    void addReferences(std::uint32_t classNumber, const std::vector<ScannedReference>& refs);
    std::uint32_t numberId(const NumberValue& number);
    using Postings = std::vector<std::vector<std::uint32_t>>; // by interned id
    void post(Postings& postings, std::uint32_t key);
    ClassReference asReference(const Use& use) const;

    InternedStrings m_strings;
    // In blocks: adding uses never moves those already held.
    std::deque<Use> m_uses;
    // Each number once: small integers by value, the others by their bits.
    std::vector<NumberValue> m_numbers;
    std::vector<std::uint32_t> m_smallIntegers; // value + kSmallIntegerBias; 0 for none yet
    std::unordered_map<std::int64_t, std::uint32_t> m_integerIds;
    std::unordered_map<std::uint64_t, std::uint32_t> m_realIds;
    // The uses of numbers, strings and texts, each with its value beside
    // it, so that a search reads them in one sweep.
    struct ValueUses {
        std::vector<std::uint32_t> uses;
        std::vector<std::uint32_t> values; // a number's or a text's id
        void add(std::uint32_t use, std::uint32_t value)
        {
            uses.push_back(use);
            values.push_back(value);
        }
        std::size_t bytes() const { return (uses.capacity() + values.capacity()) * sizeof(std::uint32_t); }
    };
    ValueUses m_numberUses;
    // The uses by the class they name (owner) and by member name, value or text.
    Postings m_byOwner;
    Postings m_byName;
    Postings m_byDescriptor;
    ValueUses m_stringUses, m_textUses;
    std::vector<IndexFailure> m_failures;
    std::size_t m_classes = 0;
    std::size_t m_maxBytes = kMaxIndexBytes;
    std::vector<ScannedReference> m_scratch; // the references of the class being added
};

#endif
