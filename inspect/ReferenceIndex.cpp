/*
 * Indexes the references of many classes compactly. Each owner, name, descriptor or string text is
 * interned once to a numeric id. Each reference becomes a Use holding those ids and its location.
 * For references that are neither numbers, strings nor texts, the owner, name and descriptor ids
 * each get a posting list of use numbers. find narrows a query to candidate uses through those
 * postings, or through the per-kind lists of numbers, strings and texts. It then tests every
 * candidate against the query and drops repeats at the same place.
 */
#include "ReferenceIndex.hpp"

#include "DetachedParse.hpp"

#include <algorithm>

// Answers the existing id of a text or appends it. The empty text always answers 0, which post and
// addPosted treat as "no key".
std::uint32_t ReferenceIndex::intern(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto found = m_ids.find(std::string_view(text));
    if (found != m_ids.end())
        return found->second;
    m_strings.push_back(text);
    m_internedBytes += text.size();
    const auto id = static_cast<std::uint32_t>(m_strings.size() - 1);
    // The map's key views the copy held in m_strings, not the caller's string.
    m_ids.emplace(std::string_view(m_strings.back()), id);
    return id;
}

// Unlike intern, this never adds anything: an unknown text answers 0, which addPosted ignores.
std::uint32_t ReferenceIndex::lookUp(const std::string& text) const
{
    const auto found = m_ids.find(std::string_view(text));
    return found == m_ids.end() ? 0 : found->second;
}

// Records the most recently pushed use under `key`, so it must run right after m_uses.push_back.
// The list grows to at least double its size. For example, size 8 with key 9 grows to 16, and size
// 4 with key 10 grows to 11.
void ReferenceIndex::post(Postings& postings, std::uint32_t key)
{
    if (key == 0)
        return;
    if (postings.size() <= key)
        postings.resize(std::max<std::size_t>(key + 1, postings.size() * 2));
    postings[key].push_back(static_cast<std::uint32_t>(m_uses.size() - 1));
}

// A running estimate that needs no walk over the containers, unlike memoryBytes. The 48 bytes per
// text are a flat allowance.
std::size_t ReferenceIndex::approximateBytes() const
{
    // A use with its postings; a text with its string, hash node and id.
    return m_uses.size() * (sizeof(Use) + 3 * sizeof(std::uint32_t)) + m_internedBytes
        + m_strings.size() * (sizeof(std::string) + 48);
}

void ReferenceIndex::addClass(std::uint32_t classNumber, const std::vector<unsigned char>& bytes)
{
    if (full()) {
        // The limit is shown in MiB: for example, an m_maxBytes of 268435456 shifted right by 20
        // gives 256.
        addFailure(classNumber, "not indexed: the index holds its most (" + std::to_string(m_maxBytes >> 20) + " MiB)");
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

// Each reference becomes one Use. Every class, even one with no references, counts in m_classes.
void ReferenceIndex::addClass(std::uint32_t classNumber, const std::vector<ClassReference>& refs)
{
    ++m_classes;
    for (const ClassReference& ref : refs) {
        Use use;
        use.where.classNumber = classNumber;
        // A use in code is placed by its code offset; any other use is placed by its byte start in
        // the class.
        use.where.position = ref.place == ReferencePlace::Code ? ref.codeOffset : ref.bytes.start;
        use.where.byteStart = ref.bytes.start;
        use.where.memberIndex = ref.memberIndex;
        use.where.poolIndex = ref.poolIndex;
        use.where.kind = ref.kind;
        use.where.place = ref.place;
        use.owner = intern(ref.owner);
        use.name = intern(ref.name);
        // For numbers, the descriptor field holds an index into m_numbers rather than a string id.
        if (ref.kind == ReferenceKind::Number) {
            use.descriptor = static_cast<std::uint32_t>(m_numbers.size());
            m_numbers.push_back(ref.number);
        } else {
            // Strings and texts store their value's id in the descriptor field; asReference reads
            // it back by kind.
            use.descriptor = intern(ref.kind == ReferenceKind::String || ref.kind == ReferenceKind::Text ? ref.value
                                                                                                          : ref.descriptor);
        }
        m_uses.push_back(use);
        // Numbers, strings and texts go only to their per-kind lists. Every other kind is posted
        // under its owner, name and descriptor ids.
        switch (ref.kind) {
        case ReferenceKind::Number:
            m_numberUses.push_back(static_cast<std::uint32_t>(m_uses.size() - 1));
            break;
        case ReferenceKind::String:
            m_stringUses.push_back(static_cast<std::uint32_t>(m_uses.size() - 1));
            break;
        case ReferenceKind::Text:
            m_textUses.push_back(static_cast<std::uint32_t>(m_uses.size() - 1));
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
    // A failed class counts too, so m_classes is the number of classes attempted.
    ++m_classes;
    m_failures.push_back(IndexFailure{classNumber, message});
}

// Rebuilds only the fields that query.matches looks at: kind, place, owner, name and the one value
// slot. The location fields are left at their defaults.
ClassReference ReferenceIndex::asReference(const Use& use) const
{
    ClassReference ref;
    ref.kind = use.where.kind;
    ref.place = use.where.place;
    ref.owner = m_strings[use.owner];
    ref.name = m_strings[use.name];
    if (ref.kind == ReferenceKind::Number)
        ref.number = m_numbers[use.descriptor];
    else if (ref.kind == ReferenceKind::String || ref.kind == ReferenceKind::Text)
        ref.value = m_strings[use.descriptor];
    else
        ref.descriptor = m_strings[use.descriptor];
    return ref;
}

std::vector<IndexedUse> ReferenceIndex::find(const ReferenceQuery& query) const
{
    // The records worth testing: those under the names the query asks for,
    // or every record of the kind when no name narrows it.
    std::vector<std::uint32_t> candidates;
    const auto addPosted = [&](const Postings& postings, std::uint32_t key) {
        if (key != 0 && key < postings.size())
            candidates.insert(candidates.end(), postings[key].begin(), postings[key].end());
    };
    // A class query takes uses owned by the class, plus uses whose descriptor mentions it. For
    // example, owner java/lang/String gives "Ljava/lang/String;", which is found in
    // "(Ljava/lang/String;)V". Posting keys are string ids, so m_strings[descriptor] is that
    // descriptor's text.
    if (query.isClass()) {
        const std::uint32_t owner = lookUp(query.owner());
        addPosted(m_byOwner, owner);
        // Descriptors that name the class: few enough to find among the
        // distinct descriptors.
        const std::string named = "L" + query.owner() + ";";
        for (std::size_t descriptor = 1; descriptor < m_byDescriptor.size(); ++descriptor) {
            const std::vector<std::uint32_t>& uses = m_byDescriptor[descriptor];
            if (!uses.empty() && m_strings[descriptor].find(named) != std::string::npos)
                candidates.insert(candidates.end(), uses.begin(), uses.end());
        }
    } else if (query.isMember()) {
        // Only the name narrows here; owner and descriptor are checked by matches below.
        addPosted(m_byName, lookUp(query.name()));
    } else if (query.isNumber()) {
        candidates = m_numberUses;
    } else {
        // Strings and texts repeat across classes: each distinct one is
        // tested once.
        const std::vector<std::uint32_t>& uses = query.isString() ? m_stringUses : m_textUses;
        // One answer per string id: -1 untested, 0 no, 1 yes. The answer for the first use of a
        // text stands for every later use with the same text.
        std::vector<std::int8_t> memo(m_strings.size(), -1);
        for (std::uint32_t i : uses) {
            std::int8_t& known = memo[m_uses[i].descriptor];
            if (known < 0)
                known = query.matches(asReference(m_uses[i])) ? 1 : 0;
            if (known)
                candidates.push_back(i);
        }
    }
    // Postings under owner and descriptor can list the same use twice. Sorting also puts the uses
    // back in the order they were added.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::vector<IndexedUse> found;
    const IndexedUse* previous = nullptr;
    for (std::uint32_t i : candidates) {
        const Use& use = m_uses[i];
        // Candidates are only a narrowing, so each one is tested in full.
        if (!query.matches(asReference(use)))
            continue;
        // One per instruction or item.
        if (previous && previous->classNumber == use.where.classNumber && previous->place == use.where.place
            && previous->byteStart == use.where.byteStart && previous->position == use.where.position)
            continue;
        found.push_back(use.where);
        // Taken after push_back, so a reallocation of `found` cannot leave it stale.
        previous = &found.back();
    }
    return found;
}

// Counts allocated capacity rather than sizes. Strings of capacity 15 or less are counted as held
// inside the string object.
std::size_t ReferenceIndex::memoryBytes() const
{
    std::size_t bytes = m_uses.capacity() * sizeof(Use) + m_numbers.capacity() * sizeof(NumberValue)
        + (m_numberUses.capacity() + m_stringUses.capacity() + m_textUses.capacity()) * sizeof(std::uint32_t);
    for (const std::string& text : m_strings)
        bytes += sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
    // A hash node: the key, the value, the link and the cached hash.
    bytes += m_ids.size() * (sizeof(std::string_view) + 3 * sizeof(void*)) + m_ids.bucket_count() * sizeof(void*);
    for (const Postings* postings : {&m_byOwner, &m_byName, &m_byDescriptor}) {
        bytes += postings->capacity() * sizeof(std::vector<std::uint32_t>);
        for (const std::vector<std::uint32_t>& uses : *postings)
            bytes += uses.capacity() * sizeof(std::uint32_t);
    }
    for (const IndexFailure& failure : m_failures)
        bytes += sizeof(failure) + failure.message.capacity();
    return bytes;
}
