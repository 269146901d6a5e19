/*
 * Gathers the references of many classes into one flat list of uses and answers ReferenceQuery
 * lookups over them. addClass first scans a class's bytes directly and falls back to a detached
 * parse; either way the references become ScannedReference records that addReferences appends to
 * m_uses. Class and member uses are posted under their owner, name and descriptor ids, while
 * numbers, strings and texts go to value-use lists so that find can test each distinct value once.
 * A use's descriptor field holds a string id, or a number id for numbers. Classes that fail or are
 * skipped are kept as failures, and they are counted too.
 */
#include "ReferenceIndex.hpp"

#include "DetachedParse.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Integers from -kSmallIntegerBias up to kSmallIntegers - kSmallIntegerBias
// are found by value (most numbers in code are small).
constexpr std::int64_t kSmallIntegerBias = 1024;
// With a bias of 1024 and 4096 slots, integers -1024 to 3071 get a table slot: 0 goes to slot 1024
// and 3071 to slot 4095, while -1025 gives slot -1 and goes to the hash map.
constexpr std::size_t kSmallIntegers = 4096;

} // namespace

// Key 0, the empty text, is never posted. The list grows to at least key + 1 and at least double
// its size, so a run of new ids costs few reallocations. The posted use is always the last one in
// m_uses, so this must come right after the use is pushed.
void ReferenceIndex::post(Postings& postings, std::uint32_t key)
{
    if (key == 0)
        return;
    if (postings.size() <= key)
        postings.resize(std::max<std::size_t>(key + 1, postings.size() * 2));
    postings[key].push_back(static_cast<std::uint32_t>(m_uses.size() - 1));
}

// A rough count by sizes, not capacities: each use is charged three postings, each text 32 bytes
// besides its characters, and each number a 32-byte hash node.
std::size_t ReferenceIndex::approximateBytes() const
{
    // A use with its postings; a text with its place and slots; a number
    // with its hash node.
    return m_uses.size() * (sizeof(Use) + 3 * sizeof(std::uint32_t)) + m_strings.textBytes()
        + m_strings.size() * 32 + m_numbers.size() * (sizeof(NumberValue) + 32);
}

// Ids index m_numbers. The small-integer table stores id + 1 so that 0 means unseen: integer 5
// uses slot 1029, and if added() gives 7, the slot keeps 8 and 7 is returned. The table is
// allocated only when the first small integer arrives.
std::uint32_t ReferenceIndex::numberId(const NumberValue& number)
{
    const auto added = [this, &number] {
        m_numbers.push_back(number);
        return static_cast<std::uint32_t>(m_numbers.size() - 1);
    };
    if (number.integral) {
        const std::int64_t slot = number.integer + kSmallIntegerBias;
        if (slot >= 0 && slot < static_cast<std::int64_t>(kSmallIntegers)) {
            if (m_smallIntegers.empty())
                m_smallIntegers.assign(kSmallIntegers, 0);
            std::uint32_t& id = m_smallIntegers[static_cast<std::size_t>(slot)];
            if (id == 0)
                id = added() + 1;
            return id - 1;
        }
        const auto found = m_integerIds.find(number.integer);
        if (found != m_integerIds.end())
            return found->second;
        return m_integerIds.emplace(number.integer, added()).first->second;
    }
    // Reals are keyed by their bit pattern, so 0.0 and -0.0 get separate ids, and NaNs share an id
    // only when their bits agree.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number.real, sizeof bits);
    const auto found = m_realIds.find(bits);
    if (found != m_realIds.end())
        return found->second;
    return m_realIds.emplace(bits, added()).first->second;
}

void ReferenceIndex::addClass(std::uint32_t classNumber, const std::vector<unsigned char>& bytes)
{
    if (full()) {
        // The limit is shown in MiB: a limit of 268435456 bytes prints as 256.
        addFailure(classNumber, "not indexed: the index holds its most (" + std::to_string(m_maxBytes >> 20) + " MiB)");
        return;
    }
    // The scanner interns straight into m_strings and fills m_scratch. On failure the class is
    // parsed instead, and the overload below clears m_scratch before refilling it.
    if (scanClassReferences(bytes.data(), bytes.size(), m_strings, m_scratch)) {
        addReferences(classNumber, m_scratch);
        return;
    }
    DetachedParse parsed = parseDetached(bytes);
    if (!parsed.tree) {
        addFailure(classNumber, parsed.error);
        return;
    }
    addClass(classNumber, classReferences(parsed.tree));
    // The tree goes with `parsed`: nothing of it is kept.
}

// Interns each reference's texts; the value slot takes the value for strings and texts and the
// descriptor for every other kind, and numbers keep their NumberValue for numberId to map later.
void ReferenceIndex::addClass(std::uint32_t classNumber, const std::vector<ClassReference>& refs)
{
    m_scratch.clear();
    for (const ClassReference& ref : refs) {
        ScannedReference scanned;
        scanned.byteStart = ref.bytes.start;
        scanned.codeOffset = ref.codeOffset;
        scanned.memberIndex = ref.memberIndex;
        scanned.poolIndex = ref.poolIndex;
        scanned.kind = ref.kind;
        scanned.place = ref.place;
        scanned.owner = m_strings.intern(ref.owner);
        scanned.name = m_strings.intern(ref.name);
        if (ref.kind == ReferenceKind::Number)
            scanned.number = ref.number;
        else
            scanned.value = m_strings.intern(ref.kind == ReferenceKind::String || ref.kind == ReferenceKind::Text
                                                 ? ref.value
                                                 : ref.descriptor);
        m_scratch.push_back(scanned);
    }
    addReferences(classNumber, m_scratch);
}

void ReferenceIndex::addReferences(std::uint32_t classNumber, const std::vector<ScannedReference>& refs)
{
    ++m_classes;
    for (const ScannedReference& ref : refs) {
        Use use;
        use.where.classNumber = classNumber;
        // Code uses are placed by their offset within the code, and every other use by its first
        // byte in the class file.
        use.where.position = ref.place == ReferencePlace::Code ? ref.codeOffset : ref.byteStart;
        use.where.byteStart = ref.byteStart;
        use.where.memberIndex = ref.memberIndex;
        use.where.poolIndex = ref.poolIndex;
        use.where.kind = ref.kind;
        use.where.place = ref.place;
        use.owner = ref.owner;
        use.name = ref.name;
        use.descriptor = ref.kind == ReferenceKind::Number ? numberId(ref.number) : ref.value;
        m_uses.push_back(use);
        const auto at = static_cast<std::uint32_t>(m_uses.size() - 1);
        // Numbers, strings and texts never enter the three postings, so class and member queries
        // never see them.
        switch (ref.kind) {
        case ReferenceKind::Number:
            m_numberUses.add(at, use.descriptor);
            break;
        case ReferenceKind::String:
            m_stringUses.add(at, use.descriptor);
            break;
        case ReferenceKind::Text:
            m_textUses.add(at, use.descriptor);
            break;
        default:
            post(m_byOwner, use.owner);
            post(m_byName, use.name);
            post(m_byDescriptor, use.descriptor);
        }
    }
}

void ReferenceIndex::addFailure(std::uint32_t classNumber, const std::string& message)
{
    ++m_classes;
    m_failures.push_back(IndexFailure{classNumber, message});
}

// Rebuilds only the fields that query.matches tests: kind, place, owner, name, and the number,
// value or descriptor. Byte and code positions are left out.
ClassReference ReferenceIndex::asReference(const Use& use) const
{
    ClassReference ref;
    ref.kind = use.where.kind;
    ref.place = use.where.place;
    ref.owner = std::string(m_strings.text(use.owner));
    ref.name = std::string(m_strings.text(use.name));
    if (ref.kind == ReferenceKind::Number)
        ref.number = m_numbers[use.descriptor];
    else if (ref.kind == ReferenceKind::String || ref.kind == ReferenceKind::Text)
        ref.value = std::string(m_strings.text(use.descriptor));
    else
        ref.descriptor = std::string(m_strings.text(use.descriptor));
    return ref;
}

std::vector<IndexedUse> ReferenceIndex::find(const ReferenceQuery& query) const
{
    // The records worth testing: those under the names the query asks for,
    // or every record of the kind when no name narrows it.
    std::vector<std::uint32_t> candidates;
    // Whether the candidates are known to match already.
    bool matched = false;
    const auto addPosted = [&](const Postings& postings, std::uint32_t key) {
        if (key != 0 && key < postings.size())
            candidates.insert(candidates.end(), postings[key].begin(), postings[key].end());
    };
    if (query.isClass()) {
        const std::uint32_t owner = m_strings.find(query.owner());
        // Descriptor example: owner "java/util/List" is sought as "Ljava/util/List;", which is
        // found inside "(Ljava/util/List;)V". The loop visits every descriptor id that has
        // postings.
        addPosted(m_byOwner, owner);
        // Descriptors that name the class: few enough to find among the
        // distinct descriptors.
        const std::string named = "L" + query.owner() + ";";
        for (std::size_t descriptor = 1; descriptor < m_byDescriptor.size(); ++descriptor) {
            const std::vector<std::uint32_t>& uses = m_byDescriptor[descriptor];
            if (!uses.empty()
                && m_strings.text(static_cast<std::uint32_t>(descriptor)).find(named) != std::string_view::npos)
                candidates.insert(candidates.end(), uses.begin(), uses.end());
        }
    } else if (query.isMember()) {
        // Members are narrowed by name alone; owner and descriptor are checked later by
        // query.matches.
        addPosted(m_byName, m_strings.find(query.name()));
    } else {
        // Numbers, strings and texts repeat across classes: each distinct
        // one is tested once, and the uses of those that match are the
        // answer, in the order added.
        const bool numbers = query.isNumber();
        const ValueUses& uses = numbers ? m_numberUses : query.isString() ? m_stringUses : m_textUses;
        // One mark per distinct value: -1 untested, 1 matches, 0 does not.
        std::vector<std::int8_t> memo(numbers ? m_numbers.size() : m_strings.size(), -1);
        if (query.isText()) {
            // Nearly every text held is some class's Utf8 entry: all are
            // tested, in the order they are stored, a text containing
            // another found along the runs of stored characters.
            if (query.textMatch() == TextMatch::Containing && !query.searchedText().empty()) {
                m_strings.markContaining(query.searchedText(), query.ignoresCase(), memo);
            } else {
                for (std::uint32_t id = 0; id < m_strings.size(); ++id)
                    memo[id] = query.matchesText(m_strings.text(id)) ? 1 : 0;
            }
        }
        // The uses appear in the order they were added, so the candidates are already ascending
        // and, being marked as matched, skip the per-use test.
        for (std::size_t k = 0; k < uses.uses.size(); ++k) {
            const std::uint32_t value = uses.values[k];
            std::int8_t& known = memo[value];
            if (known < 0)
                known = (numbers ? query.matchesNumber(m_numbers[value]) : query.matchesText(m_strings.text(value))) ? 1 : 0;
            if (known)
                candidates.push_back(uses.uses[k]);
        }
        matched = true;
    }
    // The owner and descriptor postings can hold the same use twice, so they are sorted and made
    // unique before testing.
    if (!matched) {
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }

    std::vector<IndexedUse> found;
    const IndexedUse* previous = nullptr;
    for (std::uint32_t i : candidates) {
        const Use& use = m_uses[i];
        if (!matched && !query.matches(asReference(use)))
            continue;
        // One per instruction or item.
        if (previous && previous->classNumber == use.where.classNumber && previous->place == use.where.place
            && previous->byteStart == use.where.byteStart && previous->position == use.where.position)
            continue;
        found.push_back(use.where);
        previous = &found.back();
    }
    return found;
}

std::size_t ReferenceIndex::memoryBytes() const
{
    // The uses' blocks of 512 bytes, and the map of them.
    const std::size_t useBlocks = m_uses.size() * sizeof(Use) / 512 + 1;
    std::size_t bytes = useBlocks * (512 + sizeof(void*)) + m_numbers.capacity() * sizeof(NumberValue)
        + m_numberUses.bytes() + m_stringUses.bytes() + m_textUses.bytes()
        + m_smallIntegers.capacity() * sizeof(std::uint32_t) + m_scratch.capacity() * sizeof(ScannedReference);
    bytes += m_strings.memoryBytes();
    // A hash node: the key, the value, the link; and the buckets.
    bytes += (m_integerIds.size() + m_realIds.size()) * (sizeof(std::uint64_t) + 2 * sizeof(void*))
        + (m_integerIds.bucket_count() + m_realIds.bucket_count()) * sizeof(void*);
    for (const Postings* postings : {&m_byOwner, &m_byName, &m_byDescriptor}) {
        bytes += postings->capacity() * sizeof(std::vector<std::uint32_t>);
        for (const std::vector<std::uint32_t>& uses : *postings)
            bytes += uses.capacity() * sizeof(std::uint32_t);
    }
    for (const IndexFailure& failure : m_failures)
        bytes += sizeof(failure) + failure.message.capacity();
    return bytes;
}
