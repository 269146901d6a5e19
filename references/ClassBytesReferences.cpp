/*
 * Reads a class file's bytes directly and records the references they hold as ScannedReference
 * entries, throwing Decline wherever the reading gives up. ByteScan reads in the format's order:
 * magic and version, the constant pool, the class header, fields, methods and class attributes.
 * Each structure it recognizes calls an add* method, which records a reference and marks the pool
 * entries it used. State keyed by pool index is shared by all these steps: the entry table, the
 * used marks, and caches of class names, signature classes and attribute kinds. Call sites met
 * before the BootstrapMethods attribute are deferred and completed after the whole class is read.
 * Unreached bootstrap methods and unused pool entries are added after that, and the list is then
 * sorted by byte offset.
 */
#include "ClassBytesReferences.hpp"

#include "Disassembler.hpp"
#include "ParserSupport.hpp"
#include "RawAttributeReferences.hpp"
#include "ReferenceRules.hpp"

#include <algorithm>
#include <string_view>

namespace {

// Thrown where the reading leaves the class to the parser.
struct Decline {};

// Constant-pool tags.
enum : std::uint8_t {
    // The tag of slot 0 and of the empty slot after a Long or Double; a default PoolEntry carries
    // it, so neither slot ever matches a tag lookup.
    kNone = 0, // index 0, the slot after a Long or Double
    kUtf8 = 1,
    kInteger = 3,
    kFloat = 4,
    kLong = 5,
    kDouble = 6,
    kClass = 7,
    kString = 8,
    kFieldref = 9,
    kMethodref = 10,
    kInterfaceMethodref = 11,
    kNameAndType = 12,
    kMethodHandle = 15,
    kMethodType = 16,
    kDynamic = 17,
    kInvokeDynamic = 18,
    kModule = 19,
    kPackage = 20,
};

// These three tags hold a Class index in `a` and a NameAndType index in `b`; markPoolInternalUses
// and addMemberEntry both rely on that layout.
bool isMemberRef(std::uint8_t tag) { return tag == kFieldref || tag == kMethodref || tag == kInterfaceMethodref; }

// One pool slot as read. A Utf8 entry keeps only an offset and size into the input, so its text
// stays readable only while the input buffer lives.
struct PoolEntry {
    std::uint8_t tag = kNone;
    std::uint32_t start = 0;    // of its tag byte
    std::uint16_t a = 0, b = 0; // the indexes it holds; a MethodHandle's kind and reference
    std::uint64_t bits = 0;     // a number's bits; a Utf8 entry's interned text
    std::uint32_t textAt = 0;   // a Utf8 entry's bytes
    std::uint32_t textSize = 0;
};

// Marks a cache slot that has not been computed yet, or an index that names no Utf8 entry. It is
// kept apart from 0, which classElementName uses for an array of primitives.
constexpr std::uint32_t kUnset = 0xffffffffu;

class ByteScan {
public:
    using RawOrigin = int; // a raw attribute needs nothing more to be named
    using Raw = RawAttributeReferences<ByteScan>;

    // Where a reference is recorded: `byteStart` is the absolute offset of the index bytes in the
    // class, and `codeOffset` is set only for instructions inside a Code attribute.
    struct Site {
        ReferencePlace place;
        std::uint32_t byteStart;
        std::uint32_t codeOffset = 0;
    };

    // `strings` and `out` are held by reference and must outlive the scan; scan() clears `out`
    // before filling it.
    ByteScan(const unsigned char* data, std::size_t size, InternedStrings& strings, std::vector<ScannedReference>& out)
        : m_data(data), m_size(size), m_strings(strings), m_out(out)
    {
    }

    void scan()
    {
        m_out.clear();
        // Any other magic number declines at once, before anything is recorded.
        if (u4() != 0xcafebabeu)
            throw Decline{};
        u2(); // minor
        u2(); // major
        // The pool must be read before anything that looks up entries. The uses marked next must
        // be in place before addUnusedPoolEntries runs at the end.
        readPool();
        markPoolInternalUses();
        readClassHeader();
        // The fields and then the methods. m_memberCount keeps counting across both calls, so with
        // 2 fields and 3 methods the member indexes are 0 to 4.
        readMembers();
        readMembers();
        readAttributes(true);
        if (m_pos != m_size)
            throw Decline{}; // the grammar wants the end of input here

        // Bootstrap methods come last in the class: the call sites met
        // before them are completed now, in the order met.
        m_bootstrapsKnown = true;
        // Each deferred call site gets back the member it was met in, so its bootstrap uses carry
        // that member and not the class.
        for (const Deferred& deferred : m_deferred) {
            m_memberIndex = deferred.memberIndex;
            addBootstrapUses(deferred.bootstrap, deferred.site);
        }
        // From here on, references belong to the class itself.
        m_memberIndex = -1;
        addUnreachedBootstrapMethods();
        addUnusedPoolEntries();
        // The sort is stable, so references that share a byteStart keep the order they were added
        // in. A call site's deferred bootstrap uses share its site, so they end up next to it.
        std::stable_sort(m_out.begin(), m_out.end(), [](const ScannedReference& a, const ScannedReference& b) {
            return a.byteStart < b.byteStart;
        });
    }

    // ---- What the reader of raw attributes asks ----

    Site rawIndexSite(const RawSite<ByteScan>& s, std::uint32_t at) const { return Site{s.place, at}; }

    // Called by the raw reader of BootstrapMethods. A bootstrap's position in m_bootstraps is the
    // number that the `a` field of Dynamic and InvokeDynamic entries refers to.
    void addBootstrap(Bootstrap&& entry) { m_bootstraps.push_back(std::move(entry)); }

    // Leaves `text` empty and returns false when `index` is outside the pool or names no Utf8
    // entry.
    bool utf8(std::uint32_t index, std::string& text) const
    {
        text.clear();
        const PoolEntry* entry = entryOf(index, kUtf8);
        if (!entry)
            return false;
        text.assign(textOf(*entry));
        return true;
    }

    // A valid Class entry is marked used even when it names an array of primitives, but only a
    // real class is recorded. For example, "[[I" records nothing, while "[Ljava/lang/String;"
    // records java/lang/String.
    void addClassEntry(std::uint32_t index, const Site& site)
    {
        std::uint32_t name = 0;
        if (!classElementName(index, name))
            return;
        use(index);
        if (name != 0) {
            ScannedReference& ref = add(ReferenceKind::Class, site);
            ref.owner = name;
            ref.poolIndex = static_cast<std::uint16_t>(index);
        }
    }

    // The classes named by the descriptor or signature at `utf8Index`,
    // through the entry at `poolIndex`.
    void addClassesAt(std::uint32_t utf8Index, const Site& site)
    {
        // Without an explicit pool index, the Utf8 index itself is recorded as the reference's
        // poolIndex.
        addClassesAt(utf8Index, site, static_cast<std::uint16_t>(utf8Index));
    }
    void addClassesAt(std::uint32_t utf8Index, const Site& site, std::uint16_t poolIndex)
    {
        const PoolEntry* entry = entryOf(utf8Index, kUtf8);
        if (!entry)
            return;
        // The span is computed once per Utf8 entry. A descriptor shared by many members is parsed
        // only once, and each use adds one reference per class it names.
        const auto [first, count] = signatureClasses(utf8Index, *entry);
        for (std::uint32_t i = first; i < first + count; ++i) {
            ScannedReference& ref = add(ReferenceKind::Class, site);
            ref.owner = m_signatureIds[i];
            ref.poolIndex = poolIndex;
        }
    }

    // Records the interned id held in the Utf8 entry's bits. The Utf8 entry is not marked used
    // here, because addUnusedPoolEntries reports every Utf8 entry regardless.
    void addString(std::uint32_t utf8Index, const Site& site, std::uint16_t poolIndex)
    {
        const PoolEntry* entry = entryOf(utf8Index, kUtf8);
        if (!entry)
            return;
        ScannedReference& ref = add(ReferenceKind::String, site);
        ref.value = static_cast<std::uint32_t>(entry->bits);
        ref.poolIndex = poolIndex;
    }

    // A number the instruction carries itself: it has no pool entry, so poolIndex stays 0.
    void addImmediateNumber(std::int32_t value, const Site& site)
    {
        add(ReferenceKind::Number, site).number.integer = value;
    }

    // Both integer and real are filled from the same value, so a reader of either field sees it.
    void addImpliedNumber(const ImpliedNumber& implied, const Site& site)
    {
        ScannedReference& ref = add(ReferenceKind::Number, site);
        ref.number.integral = implied.integral;
        ref.number.integer = implied.value;
        ref.number.real = implied.value;
    }

    // A constant as ldc loads it, a ConstantValue or a bootstrap argument.
    void addLoadable(std::uint32_t index, const Site& site)
    {
        // Any tag is accepted here; the switch decides what each one yields.
        const PoolEntry* entry = index < m_pool.size() ? &m_pool[index] : nullptr;
        if (!entry)
            return;
        NumberValue number;
        switch (entry->tag) {
        case kClass:
            addClassEntry(index, site);
            return;
        case kString:
            use(index);
            addString(entry->a, site, static_cast<std::uint16_t>(index));
            return;
        case kInteger:
            // The Integer's 32 bits are reinterpreted as signed, so 0xffffffff becomes -1.
            number.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->bits));
            break;
        case kLong:
            number.integer = static_cast<std::int64_t>(entry->bits);
            break;
        case kFloat:
            number.integral = false;
            number.real = floatFromBits(static_cast<std::uint32_t>(entry->bits));
            break;
        case kDouble:
            number.integral = false;
            number.real = doubleFromBits(entry->bits);
            break;
        // A MethodHandle's kind in `a` is ignored; only the member it refers to, in `b`, is
        // recorded.
        case kMethodHandle:
            use(index);
            addMemberEntry(entry->b, site);
            return;
        case kMethodType:
            use(index);
            addClassesAt(entry->a, site, static_cast<std::uint16_t>(index));
            return;
        // A Dynamic constant is handled like a call site: it records its name and type and the
        // uses of its bootstrap method.
        case kDynamic:
            addCallSite(index, site);
            return;
        // Utf8, NameAndType, Module, Package, member refs, InvokeDynamic and empty slots record
        // nothing from a loadable position and are not marked used.
        default:
            return;
        }
        // Only the four numeric tags reach this point.
        use(index);
        ScannedReference& ref = add(ReferenceKind::Number, site);
        ref.number = number;
        ref.poolIndex = static_cast<std::uint16_t>(index);
    }

private:
    // Gives the instruction walker access to this class's private members when walkCode passes it
    // `*this`.
    template <class Walk, class SiteOf>
    friend void ::walkCodeReferences(Walk&, const unsigned char*, std::size_t, SiteOf);

    // A call site met before the bootstrap methods were read, saved with its site and member so
    // its uses can be recorded later as though at that point.
    struct Deferred {
        std::uint16_t bootstrap;
        Site site;
        std::int32_t memberIndex;
    };

    // ---- Reading, as the grammar reads ----

    bool more() const { return m_pos < m_size; }

    // The readers below are big-endian and throw Decline at the end of input. m_pos never passes
    // m_size, so `m_size - m_pos` cannot wrap. For example, bytes 01 02 read as 258.
    std::uint8_t u1()
    {
        if (m_pos >= m_size)
            throw Decline{};
        return m_data[m_pos++];
    }

    std::uint16_t u2()
    {
        if (m_size - m_pos < 2)
            throw Decline{};
        const auto value = static_cast<std::uint16_t>(m_data[m_pos] << 8 | m_data[m_pos + 1]);
        m_pos += 2;
        return value;
    }

    std::uint32_t u4()
    {
        if (m_size - m_pos < 4)
            throw Decline{};
        const std::uint32_t value = std::uint32_t(m_data[m_pos]) << 24 | std::uint32_t(m_data[m_pos + 1]) << 16
            | std::uint32_t(m_data[m_pos + 2]) << 8 | m_data[m_pos + 3];
        m_pos += 4;
        return value;
    }

    // Takes up to `count` bytes, as far as the input holds them.
    std::uint32_t take(std::uint32_t count)
    {
        // Clamps to what is left: asking for 10 bytes with 4 remaining moves 4 and returns 4.
        // Callers compare the result when the whole length matters.
        const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_size - m_pos));
        m_pos += taken;
        return taken;
    }

    std::uint32_t here() const { return static_cast<std::uint32_t>(m_pos); }

    // `count` is constant_pool_count, so valid indexes run from 1 to count-1. The loop also stops
    // at the end of input, which can leave m_pool shorter than `count`; every lookup therefore
    // bounds itself by m_pool.size().
    void readPool()
    {
        const std::uint16_t count = u2();
        m_count = count;
        // Slot 0 is an empty kNone entry, so pool indexes can be used as vector indexes.
        m_pool.assign(1, PoolEntry{});
        m_pool.reserve(count + 1u);
        for (unsigned i = 1; i < count && more();) {
            PoolEntry entry;
            entry.start = here();
            entry.tag = u1();
            switch (entry.tag) {
            case kClass: case kString: case kMethodType: case kModule: case kPackage:
                entry.a = u2();
                break;
            case kFieldref: case kMethodref: case kInterfaceMethodref: case kNameAndType: case kDynamic:
            case kInvokeDynamic:
                entry.a = u2();
                entry.b = u2();
                break;
            case kInteger: case kFloat:
                entry.bits = u4();
                break;
            // High word first, then low word.
            case kLong: case kDouble:
                entry.bits = std::uint64_t(u4()) << 32;
                entry.bits |= u4();
                break;
            case kMethodHandle:
                entry.a = u1();
                entry.b = u2();
                break;
            case kUtf8: {
                const std::uint16_t length = u2();
                entry.textAt = here();
                // A truncated Utf8 entry keeps only the bytes present. The loop then stops at the
                // end of input, and the next u2 in readClassHeader declines.
                entry.textSize = take(length);
                entry.bits = m_strings.intern(textOf(entry));
                break;
            }
            default: // Unicode entries and tags the grammar rejects
                throw Decline{};
            }
            m_pool.push_back(entry);
            ++i;
            // A Long or Double takes two slots: a Long at index 5 leaves 6 empty, and the next
            // entry is 7. As the last entry it can push the pool one slot past `count`.
            if (entry.tag == kLong || entry.tag == kDouble) {
                m_pool.emplace_back();
                ++i;
            }
        }
        // m_used is sized by the declared count plus one to cover that extra slot. The caches are
        // sized by the pool as actually read.
        m_used.assign(count + 1u, false);
        m_classNames.assign(m_pool.size(), kUnset);
        m_signatures.assign(m_pool.size(), Span{kUnset, 0});
        m_known.assign(m_pool.size(), kUnknownYet);
    }

    // Each site is taken before its index is read, so byteStart points at the index bytes. A
    // superclass index of 0 records nothing, because slot 0 is empty.
    void readClassHeader()
    {
        u2(); // access flags
        std::uint32_t at = here();
        addClassEntry(u2(), Site{ReferencePlace::ThisClass, at});
        at = here();
        addClassEntry(u2(), Site{ReferencePlace::SuperClass, at});
        const std::uint16_t interfaces = u2();
        for (unsigned i = 0; i < interfaces && more(); ++i) {
            at = here();
            addClassEntry(u2(), Site{ReferencePlace::Interfaces, at});
        }
    }

    // The fields, or the methods: their descriptors and attributes.
    void readMembers()
    {
        // A count left above zero means the input ended inside the list, which declines.
        std::uint16_t count = u2();
        for (; count > 0 && more(); --count) {
            u2(); // access flags
            u2(); // name
            const std::uint32_t at = here();
            const std::uint16_t descriptor = u2();
            std::uint16_t attributes = u2();
            // Every reference added while reading this member's descriptor and attributes carries
            // this index.
            m_memberIndex = m_memberCount++;
            addClassesAt(descriptor, Site{ReferencePlace::Descriptor, at});
            for (; attributes > 0 && more(); --attributes)
                readAttribute(false);
            // Remaining attributes mean the input ended early.
            if (attributes != 0)
                throw Decline{};
        }
        if (count != 0)
            throw Decline{};
        m_memberIndex = -1;
    }

    void readAttributes(bool classLevel)
    {
        std::uint16_t count = u2();
        for (; count > 0 && more(); --count)
            readAttribute(classLevel);
        if (count != 0)
            throw Decline{};
    }

    // Classifies each attribute name once per Utf8 index and caches the result. The caller must
    // already have checked that nameIndex is a Utf8 entry inside the pool.
    KnownAttribute knownAt(std::uint16_t nameIndex)
    {
        std::uint8_t& known = m_known[nameIndex];
        if (known == kUnknownYet)
            known = static_cast<std::uint8_t>(knownAttribute(std::string(textOf(m_pool[nameIndex]))));
        return static_cast<KnownAttribute>(known);
    }

    void readAttribute(bool classLevel)
    {
        const std::uint16_t nameIndex = u2();
        // An attribute name must be a Utf8 entry; anything else declines before the cache is
        // touched.
        if (nameIndex >= m_pool.size() || m_pool[nameIndex].tag != kUtf8)
            throw Decline{};
        // Most known attributes are read by their structure, not by this length. Only SourceFile,
        // Synthetic, Deprecated and unrecognized attributes look at it.
        const std::uint32_t length = u4();
        std::uint32_t at = 0;
        switch (knownAt(nameIndex)) {
        case KnownAttribute::Code:
            readCode();
            break;
        case KnownAttribute::ConstantValue:
            at = here();
            addLoadable(u2(), Site{ReferencePlace::ConstantValue, at});
            break;
        case KnownAttribute::Exceptions: {
            const std::uint16_t count = u2();
            for (unsigned i = 0; i < count && more(); ++i) {
                at = here();
                const std::uint16_t index = u2();
                if (index == 0)
                    throw Decline{};
                addClassEntry(index, Site{ReferencePlace::Exceptions, at});
            }
            break;
        }
        case KnownAttribute::LineNumberTable:
            readTable(4);
            break;
        case KnownAttribute::LocalVariableTable: {
            const std::uint16_t count = u2();
            for (unsigned i = 0; i < count && more(); ++i) {
                u2(); // start_pc
                u2(); // length
                u2(); // name
                at = here();
                addClassesAt(u2(), Site{ReferencePlace::LocalVariableTable, at});
                u2(); // index
            }
            break;
        }
        case KnownAttribute::SourceFile:
            // A SourceFile of any length other than 2 is read as a raw attribute instead.
            if (length == 2)
                u2();
            else
                readOther(nameIndex, length, classLevel);
            break;
        case KnownAttribute::StackMap:
            throw Decline{};
        case KnownAttribute::InnerClasses: {
            const std::uint16_t count = u2();
            unsigned i = 0;
            for (; i < count && more(); ++i) {
                at = here();
                const std::uint16_t inner = u2();
                const std::uint16_t outer = u2();
                u2(); // name
                u2(); // flags
                addClassEntry(inner, Site{ReferencePlace::InnerClasses, at});
                // The outer class index sits two bytes after the inner one, hence `at + 2`. An
                // index of 0 records nothing.
                addClassEntry(outer, Site{ReferencePlace::InnerClasses, at + 2});
            }
            // A table cut short by the end of input declines.
            if (i != count)
                throw Decline{};
            break;
        }
        case KnownAttribute::Synthetic:
        case KnownAttribute::Deprecated:
            if (length != 0)
                throw Decline{};
            break;
        case KnownAttribute::PMGClass:
            u2();
            u2();
            break;
        case KnownAttribute::Signature:
            at = here();
            addClassesAt(u2(), Site{ReferencePlace::Signature, at});
            break;
        case KnownAttribute::EnclosingMethod: {
            at = here();
            const std::uint16_t owner = u2();
            const std::uint16_t method = u2();
            addClassEntry(owner, Site{ReferencePlace::EnclosingMethod, at});
            // The method's NameAndType index follows the owner's by two bytes.
            addEnclosingMethod(owner, method, Site{ReferencePlace::EnclosingMethod, at + 2});
            break;
        }
        case KnownAttribute::RuntimeVisibleAnnotations:
        case KnownAttribute::RuntimeInvisibleAnnotations: {
            const std::uint16_t count = u2();
            for (unsigned i = 0; i < count && more(); ++i)
                readAnnotation();
            break;
        }
        case KnownAttribute::AnnotationDefault:
            readElementValue();
            break;
        case KnownAttribute::Other:
            readOther(nameIndex, length, classLevel);
            break;
        }
    }

    // A counted table of fixed-size entries that must be read whole.
    void readTable(unsigned entrySize)
    {
        const std::uint16_t count = u2();
        unsigned i = 0;
        for (; i < count && more(); ++i) {
            for (unsigned half = 0; half < entrySize / 2; ++half)
                u2();
        }
        if (i != count)
            throw Decline{};
    }

    void readCode()
    {
        // The Code attribute's own attributes are read through readAttributes(false), so a Code
        // nested inside another declines here.
        if (m_inCode)
            throw Decline{};
        m_inCode = true;
        u2(); // max_stack
        u2(); // max_locals
        const std::uint32_t length = u4();
        const std::uint32_t codeStart = here();
        // The whole bytecode must be present; a short array declines.
        if (take(length) != length)
            throw Decline{};
        // Instructions are walked before the handler table, so their references come first in the
        // output until the final sort.
        walkCode(codeStart, length);
        const std::uint16_t handlers = u2();
        unsigned i = 0;
        for (; i < handlers && more(); ++i) {
            u2(); // start_pc
            u2(); // end_pc
            u2(); // handler_pc
            const std::uint32_t at = here();
            // The catch type index. 0, meaning any exception, records nothing because slot 0 is
            // empty.
            addClassEntry(u2(), Site{ReferencePlace::ExceptionTable, at});
        }
        if (i != handlers)
            throw Decline{};
        readAttributes(false);
        m_inCode = false;
    }

    // The type is a Utf8 descriptor index, so its classes come from the signature parser, not from
    // a Class entry.
    void readAnnotation()
    {
        const std::uint32_t at = here();
        const std::uint16_t type = u2();
        const std::uint16_t pairs = u2();
        addClassesAt(type, Site{ReferencePlace::Annotation, at});
        for (unsigned i = 0; i < pairs && more(); ++i) {
            u2(); // element name
            readElementValue();
        }
    }

    void readElementValue()
    {
        // The depth limit counts nested arrays and annotations together, because readAnnotation
        // reenters readElementValue.
        if (m_elementDepth >= kMaxElementValueNesting)
            throw Decline{};
        ++m_elementDepth;
        const std::uint8_t tag = u1();
        // The site is taken after the tag byte, so it points at the index that follows.
        const std::uint32_t at = here();
        const Site site{ReferencePlace::Annotation, at};
        switch (tag) {
        case 'e': {
            const std::uint16_t type = u2();
            u2(); // constant name
            addClassesAt(type, site);
            break;
        }
        case 'c':
            addClassesAt(u2(), site);
            break;
        case '@':
            readAnnotation();
            break;
        case '[': {
            const std::uint16_t count = u2();
            for (unsigned i = 0; i < count && more(); ++i)
                readElementValue();
            break;
        }
        case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z': case 's': {
            // Read by the entry it names, whatever the tag says.
            const std::uint16_t index = u2();
            if (index < m_pool.size() && m_pool[index].tag == kUtf8)
                addString(index, site, index);
            else
                addLoadable(index, site);
            break;
        }
        default:
            throw Decline{};
        }
        --m_elementDepth;
    }

    // An attribute of a structure the grammar does not read: its bytes as
    // far as the input holds them.
    void readOther(std::uint16_t nameIndex, std::uint32_t length, bool classLevel)
    {
        // The raw reader sees at most `length` bytes, and fewer if the input ends first.
        const std::uint32_t infoStart = here();
        const std::uint32_t taken = take(length);
        const std::string_view name = textOf(m_pool[nameIndex]);
        RawSite<ByteScan> site{*this, InfoReader(m_data + infoStart, taken), 0, infoStart,
                               ReferencePlace::BootstrapMethods};
        // Only the first class-level BootstrapMethods attribute fills m_bootstraps; a later one,
        // or one on a member, goes through the ordinary rules.
        if (classLevel && !m_bootstrapsRead && name == "BootstrapMethods") {
            m_bootstrapsRead = true;
            Raw::run(site, Raw::readBootstrapMethods);
        } else if (const Raw::Rule* rule = Raw::find(name.data(), name.size())) {
            site.place = rule->place;
            Raw::run(site, rule->read);
        }
    }

    void walkCode(std::uint32_t codeStart, std::uint32_t length)
    {
        // byteStart is the instruction's absolute offset. For example, code at byte 300 with an
        // instruction at offset 5 gives byteStart 305 and codeOffset 5.
        walkCodeReferences(*this, m_data + codeStart, length, [codeStart](const Instruction& in) {
            return Site{ReferencePlace::Code, codeStart + in.offset, in.offset};
        });
    }

    // ---- The pool ----

    const PoolEntry* entryOf(std::uint32_t index, std::uint8_t tag) const
    {
        return index < m_pool.size() && m_pool[index].tag == tag ? &m_pool[index] : nullptr;
    }

    std::string_view textOf(const PoolEntry& entry) const
    {
        // A view into the input buffer, not a copy.
        return std::string_view(reinterpret_cast<const char*>(m_data) + entry.textAt, entry.textSize);
    }

    std::uint32_t utf8Id(std::uint32_t index) const
    {
        const PoolEntry* entry = entryOf(index, kUtf8);
        // The id was interned when the pool was read, so no text is compared here.
        return entry ? static_cast<std::uint32_t>(entry->bits) : kUnset;
    }

    void use(std::uint32_t index)
    {
        // Out-of-range indexes are ignored, so callers may pass unchecked indexes.
        if (index < m_used.size())
            m_used[index] = true;
    }

    void markPoolInternalUses()
    {
        // A member ref's Class entry and a MethodHandle's target are marked used, so the final
        // pass does not report them on their own. The class is recorded as part of the member
        // instead.
        for (std::uint32_t i = 1; i < m_count && i < m_pool.size(); ++i) {
            if (isMemberRef(m_pool[i].tag))
                use(m_pool[i].a);
            else if (m_pool[i].tag == kMethodHandle)
                use(m_pool[i].b);
        }
    }

    // The class a Class entry names, an array class as its element class
    // (0 for an array of primitives); false when the entry names none.
    bool classElementName(std::uint32_t index, std::uint32_t& name)
    {
        // Both the Class entry and its Utf8 name must exist; otherwise nothing is cached.
        const PoolEntry* entry = entryOf(index, kClass);
        if (!entry || !entryOf(entry->a, kUtf8))
            return false;
        std::uint32_t& cached = m_classNames[index];
        if (cached == kUnset) {
            const PoolEntry& text = m_pool[entry->a];
            // A plain class name reuses the Utf8 entry's interned id.
            cached = static_cast<std::uint32_t>(text.bits);
            const std::string_view full = textOf(text);
            if (!full.empty() && full[0] == '[') {
                const std::size_t start = full.find_first_not_of('[');
                // For "[[Ljava/lang/String;", start is 2, so "java/lang/String" is interned. "[I",
                // or any name without the L...; form, gives 0.
                if (start == std::string_view::npos || full[start] != 'L' || full.back() != ';')
                    cached = 0;
                else
                    cached = m_strings.intern(full.substr(start + 1, full.size() - start - 2));
            }
        }
        name = cached;
        return true;
    }

    // The class a Class entry names as it stands (an array class as such).
    std::uint32_t classNameId(std::uint32_t index) const
    {
        // An array class keeps its full name here, such as "[I" for an owner of clone.
        const PoolEntry* entry = entryOf(index, kClass);
        return entry ? utf8Id(entry->a) : kUnset;
    }

    bool nameAndType(std::uint32_t index, std::uint32_t& name, std::uint32_t& descriptor) const
    {
        // Both name and descriptor must be Utf8 entries; if either is missing the result is false.
        const PoolEntry* entry = entryOf(index, kNameAndType);
        if (!entry)
            return false;
        name = utf8Id(entry->a);
        descriptor = utf8Id(entry->b);
        return name != kUnset && descriptor != kUnset;
    }

    // `first` indexes into m_signatureIds, and `first == kUnset` marks a span not computed yet.
    struct Span {
        std::uint32_t first;
        std::uint32_t count;
    };

    // The classes a descriptor or signature names, each once, interned
    // once per class.
    Span signatureClasses(std::uint32_t utf8Index, const PoolEntry& entry)
    {
        Span& span = m_signatures[utf8Index];
        if (span.first != kUnset)
            return span;
        class Collect : public SignatureClassSink {
        public:
            Collect(InternedStrings& strings, std::vector<std::uint32_t>& ids, std::uint32_t first)
                : m_strings(strings), m_ids(ids), m_first(first)
            {
            }
            // Duplicates are removed only within this span, searching from m_first. A descriptor
            // such as "(Ljava/lang/String;Ljava/lang/String;)V" yields one id.
            void found(std::string_view name) override
            {
                // An array inside a class name names no class.
                if (name.empty() || name[0] == '[')
                    return;
                const std::uint32_t id = m_strings.intern(name);
                if (std::find(m_ids.begin() + m_first, m_ids.end(), id) == m_ids.end())
                    m_ids.push_back(id);
            }

        private:
            InternedStrings& m_strings;
            std::vector<std::uint32_t>& m_ids;
            std::uint32_t m_first;
        };
        const auto first = static_cast<std::uint32_t>(m_signatureIds.size());
        Collect collect(m_strings, m_signatureIds, first);
        scanSignatureClasses(textOf(entry), collect);
        span = Span{first, static_cast<std::uint32_t>(m_signatureIds.size()) - first};
        return span;
    }

    // ---- References ----

    ScannedReference& add(ReferenceKind kind, const Site& site)
    {
        // The returned reference is invalidated by the next add, since the vector may grow.
        // Callers fill its fields before adding another.
        m_out.emplace_back();
        ScannedReference& ref = m_out.back();
        ref.kind = kind;
        ref.place = site.place;
        ref.byteStart = site.byteStart;
        ref.codeOffset = site.codeOffset;
        ref.memberIndex = m_memberIndex;
        return ref;
    }

    void addMemberEntry(std::uint32_t index, const Site& site)
    {
        // The pool entry is marked used only when its owner and its NameAndType are both complete.
        const PoolEntry* entry = index < m_pool.size() ? &m_pool[index] : nullptr;
        if (!entry || !isMemberRef(entry->tag))
            return;
        const std::uint32_t owner = classNameId(entry->a);
        std::uint32_t name = 0, descriptor = 0;
        if (owner == kUnset || !nameAndType(entry->b, name, descriptor))
            return;
        use(index);
        ScannedReference& ref = add(entry->tag == kFieldref ? ReferenceKind::Field : ReferenceKind::Method, site);
        ref.owner = owner;
        ref.name = name;
        ref.value = descriptor;
        ref.poolIndex = static_cast<std::uint16_t>(index);
    }

    void addEnclosingMethod(std::uint32_t ownerIndex, std::uint32_t nameAndTypeIndex, const Site& site)
    {
        // A method index of 0, meaning no enclosing method, fails the nameAndType check and
        // records nothing. The recorded poolIndex is the NameAndType index.
        const std::uint32_t owner = classNameId(ownerIndex);
        std::uint32_t name = 0, descriptor = 0;
        if (owner == kUnset || !nameAndType(nameAndTypeIndex, name, descriptor))
            return;
        ScannedReference& ref = add(ReferenceKind::Method, site);
        ref.owner = owner;
        ref.name = name;
        ref.value = descriptor;
        ref.poolIndex = static_cast<std::uint16_t>(nameAndTypeIndex);
    }

    void addCallSite(std::uint32_t index, const Site& site)
    {
        const PoolEntry* entry = index < m_pool.size() ? &m_pool[index] : nullptr;
        if (!entry || (entry->tag != kInvokeDynamic && entry->tag != kDynamic))
            return;
        // The entry is marked used, and its bootstrap uses are still recorded, even when its
        // NameAndType is not valid.
        use(index);
        std::uint32_t name = 0, descriptor = 0;
        if (nameAndType(entry->b, name, descriptor)) {
            ScannedReference& ref = add(ReferenceKind::CallSite, site);
            ref.name = name;
            ref.value = descriptor;
            ref.poolIndex = static_cast<std::uint16_t>(index);
        }
        // m_bootstraps stays empty until the end of the class has been read, so uses found now are
        // queued.
        if (!m_bootstrapsKnown) {
            m_deferred.push_back(Deferred{entry->a, site, m_memberIndex});
            return;
        }
        addBootstrapUses(entry->a, site);
    }

    void addBootstrapUses(std::uint16_t bootstrap, const Site& site)
    {
        // An unknown bootstrap number is ignored. Depths 0 to 8 proceed, so at most 9 nested
        // bootstraps are followed.
        if (bootstrap >= m_bootstraps.size() || m_bootstrapDepth > 8)
            return;
        // A bootstrap argument may be a dynamic constant with a bootstrap
        // method of its own; a cycle of them ends at the depth bound.
        ++m_bootstrapDepth;
        Bootstrap& entry = m_bootstraps[bootstrap];
        // A reached bootstrap is skipped by addUnreachedBootstrapMethods.
        entry.reached = true;
        // The handle and arguments are recorded at the call site's place, not at the bootstrap's
        // own bytes.
        addLoadable(entry.handle, site);
        for (std::uint16_t argument : entry.arguments)
            addLoadable(argument, site);
        --m_bootstrapDepth;
    }

    void addUnreachedBootstrapMethods()
    {
        // A Dynamic argument here may reach a later bootstrap and mark it reached, so that one is
        // then skipped in this loop.
        for (std::size_t i = 0; i < m_bootstraps.size(); ++i) {
            if (m_bootstraps[i].reached)
                continue;
            const Site site{ReferencePlace::BootstrapMethods, m_bootstraps[i].bytes.start};
            addLoadable(m_bootstraps[i].handle, site);
            for (std::uint16_t argument : m_bootstraps[i].arguments)
                addLoadable(argument, site);
        }
    }

    void addUnusedPoolEntries()
    {
        // This runs after every other reading, so only entries nothing reached are reported. An
        // entry reached while handling an earlier unused one is marked in time to be skipped.
        for (std::uint32_t i = 1; i < m_count && i < m_pool.size(); ++i) {
            const PoolEntry& entry = m_pool[i];
            if (entry.tag == kNone)
                continue;
            // Pool entries are recorded at their tag byte.
            const Site site{ReferencePlace::ConstantPool, entry.start};
            // Every Utf8 entry is reported as text, whether used or not.
            if (entry.tag == kUtf8) {
                ScannedReference& ref = add(ReferenceKind::Text, site);
                ref.value = static_cast<std::uint32_t>(entry.bits);
                ref.poolIndex = static_cast<std::uint16_t>(i);
                continue;
            }
            if (m_used[i])
                continue;
            if (isMemberRef(entry.tag))
                addMemberEntry(i, site);
            else if (entry.tag == kInvokeDynamic)
                addCallSite(i, site);
            else
                addLoadable(i, site);
        }
    }

    // Marks an m_known slot whose attribute name has not been classified yet.
    static constexpr std::uint8_t kUnknownYet = 0xff;

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    InternedStrings& m_strings;
    std::vector<ScannedReference>& m_out;

    // The declared pool count; it can exceed m_pool.size() when the input ends inside the pool.
    std::uint16_t m_count = 0;
    std::vector<PoolEntry> m_pool;
    std::vector<bool> m_used;
    std::vector<std::uint32_t> m_classNames; // by Class entry: its element class, interned
    std::vector<Span> m_signatures;          // by Utf8 entry: the classes it names, in m_signatureIds
    std::vector<std::uint32_t> m_signatureIds;
    std::vector<std::uint8_t> m_known; // by Utf8 entry: the attribute it names

    std::vector<Bootstrap> m_bootstraps;
    std::vector<Deferred> m_deferred;
    bool m_bootstrapsRead = false;
    bool m_bootstrapsKnown = false;
    // Nesting depth of addBootstrapUses, checked against its bound of 8.
    int m_bootstrapDepth = 0;

    // -1 outside any member; otherwise the member being read, fields first.
    std::int32_t m_memberIndex = -1;
    std::int32_t m_memberCount = 0;
    bool m_inCode = false;
    int m_elementDepth = 0;
};

} // namespace

bool scanClassReferences(const unsigned char* bytes, std::size_t size, InternedStrings& strings,
                         std::vector<ScannedReference>& out)
{
    // The size is checked before any reading.
    if (size >= kLargestScannedClass)
        return false;
    // With size 0, kEmpty gives a non-null pointer, and the first u4 declines at once.
    static const unsigned char kEmpty = 0;
    try {
        ByteScan(size ? bytes : &kEmpty, size, strings, out).scan();
        return true;
    } catch (const Decline&) {
        return false;
    }
}
