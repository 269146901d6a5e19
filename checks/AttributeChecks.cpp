/*
 * Checks the attributes of a parsed class file's fields, methods and the class itself against the
 * JVM's rules, and reports each finding with the byte range it covers. Each free function at the
 * end builds a short-lived AttributeChecks over the shared CheckedClass and calls one entry
 * method. The class gets report, requireEntry, requireIndex, the pool view and m_major from
 * AreaCheck. Within one call, an OnceOnly set remembers which attribute names were met so that
 * repeats are reported. The class-level pass first collects InnerClasses, EnclosingMethod and
 * BootstrapMethods, then runs the checks that need all of them.
 */
#include "AttributeChecks.hpp"

#include "CodeChecks.hpp"
#include "FormatNames.hpp"
#include "MemberChecks.hpp"

namespace formatcheck {
namespace {

// Inheritance is private: the AreaCheck helpers are used inside the class and not exposed through
// it.
class AttributeChecks : AreaCheck {
public:
    using AreaCheck::AreaCheck;

    void checkFieldAttributes(const RefAST& info, const std::string& owner, bool isStatic, const std::string& descriptor)
    {
        OnceOnly once;
        for (const AttributeNode& attribute : attributesUnder(childOfType(info, T::FIELD_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            checkDeclaredLength(attribute, item);
            // A ConstantValue on a non-static field goes to the next branch instead. There
            // checkCommonAttribute neither counts it nor checks it, so it passes without a
            // finding.
            if (name == "ConstantValue" && isStatic) {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                checkConstantValue(attribute, item, descriptor);
            } else if (m_major >= kJava5) {
                checkCommonAttribute(attribute, name, item, once, {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                                                   "RuntimeVisibleTypeAnnotations",
                                                                   "RuntimeInvisibleTypeAnnotations"});
            }
        }
    }

    void checkConstantValue(const AttributeNode& attribute, const std::string& item, const std::string& descriptor)
    {
        const RefAST valueNode = attribute.kind;
        // A raw attribute, one not parsed into fields, is never read through shortValue. It
        // returns before any check, as does a field with an empty descriptor.
        const std::uint32_t index = attribute.raw ? 0 : shortValue(valueNode);
        if (attribute.raw || descriptor.empty())
            return;
        // Index 0 and any index at or past the pool count are out of range; the message names
        // Integer as the expected kind.
        if (index == 0 || index >= m_pool.count()) {
            report(ConstantValueKind, rangeOf(valueNode), item, m_pool.wrongReference(index, T::CONSTANT_INTEGER));
            return;
        }
        const int type = typeAt(index);
        int expected = 0;
        switch (descriptor[0]) {
        case 'J': expected = T::CONSTANT_LONG; break;
        case 'F': expected = T::CONSTANT_FLOAT; break;
        case 'D': expected = T::CONSTANT_DOUBLE; break;
        case 'B': case 'C': case 'S': case 'Z': case 'I': expected = T::CONSTANT_INTEGER; break;
        case 'L':
            if (descriptor == "Ljava/lang/String;")
                expected = T::CONSTANT_STRING;
            break;
        default: break;
        }
        if (expected == 0 || type != expected) {
            // A type of 0 is shown as "no entry".
            const char* found = type ? ConstantPoolView::kindName(type) : "no entry";
            report(ConstantValueKind, rangeOf(valueNode), item,
                   hashIndex(index) + " is " + found + " for a field of type " + descriptor);
        }
    }

    // Signature and the attributes of `onceOnly` (each at most once), from
    // version 49 on; the attributes the JVM reads the same way on fields,
    // methods and the class.
    void checkCommonAttribute(const AttributeNode& attribute, const std::string& name, const std::string& item,
                              OnceOnly& once, std::initializer_list<const char*> onceOnly)
    {
        // Signature is handled first and returns, so it is never looked up in onceOnly. Its index
        // is checked only when the attribute was parsed and its declared length is 2.
        if (name == "Signature") {
            if (once.seen(name))
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
            if (!attribute.raw && declaredLength(attribute) == 2)
                requireEntry(AttributeIndex, childOfType(attribute.kind, T::SIGNATURE_INDEX), T::CONSTANT_UTF8, item);
            return;
        }
        // Names outside onceOnly, including unknown attributes, are accepted any number of times.
        for (const char* each : onceOnly) {
            if (name == each && once.seen(name))
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
        }
    }

    void checkMethodAttributes(const RefAST& info, const std::string& owner, std::uint16_t flags, int argumentSlots)
    {
        OnceOnly once;
        // Records whether a parsed Code attribute was met, for the presence check after the loop.
        bool hasCode = false;
        for (const AttributeNode& attribute : attributesUnder(childOfType(info, T::METHOD_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            checkDeclaredLength(attribute, item);
            // Only a Code attribute parsed into an ATTR_CODE node counts. A Code name on any other
            // node is ignored by the later branches and leaves hasCode false, so a concrete method
            // is then also reported as lacking Code.
            if (name == "Code" && attribute.kind && attribute.kind->getType() == T::ATTR_CODE) {
                hasCode = true;
                if (flags & (kNative | kAbstract))
                    report(CodePresence, rangeOf(attribute.lengthNode), item, "code in a native or abstract method");
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                checkCode(m_checked, attribute.kind, item, argumentSlots);
            } else if (name == "Exceptions") {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                // Each listed exception must be a Class entry; a bad one does not stop the rest
                // from being checked.
                for (const RefAST& each : childrenOfType(attribute.kind, T::EXCEPTION_CLASS))
                    requireEntry(AttributeIndex, each, T::CONSTANT_CLASS, item);
            } else if (name == "MethodParameters") {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                // The expected length is 1 plus 4 per parameter, with the count taken from the
                // first raw byte; e.g. a count of 3 needs 13 bytes. An empty body expects 1. The
                // comparison runs only on raw attributes.
                const std::uint32_t expected = attribute.raw && !attribute.raw->empty() ? 1 + 4u * (*attribute.raw)[0] : 1;
                if (attribute.raw && attribute.raw->size() != expected)
                    report(AttributeLength, rangeOf(attribute.lengthNode), item,
                           "length " + std::to_string(attribute.raw->size()) + ", its count needs " + std::to_string(expected));
            } else if (m_major >= kJava5) {
                checkCommonAttribute(attribute, name, item, once,
                                     {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                      "RuntimeVisibleParameterAnnotations", "RuntimeInvisibleParameterAnnotations",
                                      "AnnotationDefault", "RuntimeVisibleTypeAnnotations",
                                      "RuntimeInvisibleTypeAnnotations"});
            }
        }
        // A method that is neither native nor abstract must carry Code; the finding covers the
        // whole method_info.
        if (!hasCode && !(flags & (kNative | kAbstract)))
            report(CodePresence, rangeOf(info), owner, "no Code attribute");
    }

    // ---- The class's attributes ----------------------------------------------------------

    void checkClassAttributes(const BootstrapUse& bootstrap)
    {
        OnceOnly once;
        const AttributeNode* innerClasses = nullptr;
        const AttributeNode* enclosing = nullptr;
        bool bootstrapSeen = false;
        bool nestHost = false, nestMembers = false;
        // Only the bits in kClassFlagsKept are kept, so the final-class test below sees nothing
        // else.
        const std::uint16_t classFlags = shortValue(childOfType(m_nodes.header, T::ACCESS_FLAGS)) & kClassFlagsKept;
        // A local copy: innerClasses and enclosing point into it, so they are valid only until
        // this method returns.
        const std::vector<AttributeNode> attributes = attributesUnder(m_nodes.attributes);
        for (const AttributeNode& attribute : attributes) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = "ATTRIBUTES / " + name;
            const ByteRange whole = rangeOf(attribute.lengthNode);
            checkDeclaredLength(attribute, item);
            // Reports a repeat of the current name. It captures name, item and whole by reference,
            // so it is called only within the same loop pass.
            auto twice = [&] {
                if (once.seen(name))
                    report(AttributeTwice, whole, item, name);
            };
            if (name == "SourceFile") {
                // A raw SourceFile is reported as a length finding, giving its declared length
                // against 2; only a parsed one has its index checked.
                if (attribute.raw)
                    report(AttributeLength, whole, item, "SourceFile length " + std::to_string(declaredLength(attribute)) + ", expected 2");
                twice();
                if (!attribute.raw)
                    requireEntry(AttributeIndex, attribute.kind, T::CONSTANT_UTF8, item);
            } else if (name == "SourceDebugExtension") {
                twice();
            } else if (name == "InnerClasses") {
                twice();
                // Only the first parsed InnerClasses is kept for the entry checks; any repeat is
                // reported by twice.
                if (!innerClasses && !attribute.raw)
                    innerClasses = &attribute;
            } else if (m_major < kJava5) {
                // Below kJava5, every attribute not handled above is skipped, so EnclosingMethod,
                // Signature and the annotation attributes go unchecked in older files.
                continue;
            } else if (name == "EnclosingMethod") {
                twice();
                if (!attribute.raw && declaredLength(attribute) == 4)
                    checkEnclosingMethod(attribute, item);
                // The first EnclosingMethod is recorded even when raw. It only triggers
                // checkInnerClasses, which still needs a parsed InnerClasses to check anything.
                if (!enclosing)
                    enclosing = &attribute;
            } else if (name == "BootstrapMethods" && m_major >= kJava7) {
                twice();
                bootstrapSeen = true;
                // Only a raw BootstrapMethods is walked, byte by byte. m_bootstrapCount is set
                // only on that path.
                if (attribute.raw)
                    checkBootstrapMethods(attribute, item);
            } else if (name == "Signature" || name == "RuntimeVisibleAnnotations" || name == "RuntimeInvisibleAnnotations" ||
                       name == "RuntimeVisibleTypeAnnotations" || name == "RuntimeInvisibleTypeAnnotations") {
                checkCommonAttribute(attribute, name, item, once,
                                     {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                      "RuntimeVisibleTypeAnnotations", "RuntimeInvisibleTypeAnnotations"});
            } else if (m_major < kJava11) {
                // Below kJava11, the nest, Record and PermittedSubclasses attributes are skipped.
                continue;
            } else if (name == "NestMembers" || name == "NestHost") {
                twice();
                const bool members = name == "NestMembers";
                // NestHost together with NestMembers is a conflict, reported on whichever comes
                // second. The flag is set after the test, so the first of the two never reports.
                if (members ? nestHost : nestMembers)
                    report(NestConflict, whole, item, "");
                (members ? nestMembers : nestHost) = true;
                if (attribute.raw)
                    checkClassList(attribute, item, members);
            } else if (name == "Record" && m_major >= kJava16) {
                twice();
                if (attribute.raw)
                    checkRecord(attribute, item);
            } else if (name == "PermittedSubclasses" && m_major >= kJava17) {
                twice();
                // A final class is not allowed PermittedSubclasses; the test uses the masked
                // flags.
                if (classFlags & kFinal)
                    report(PermittedInFinal, whole, item, "");
                if (attribute.raw)
                    checkClassList(attribute, item, true);
            }
        }
        // checkInnerClasses does nothing without a parsed InnerClasses, so an EnclosingMethod
        // alone yields no InnerClasses finding.
        if (innerClasses || enclosing)
            checkInnerClasses(innerClasses);
        // A negative maxIndex skips both checks. Otherwise the attribute must exist, and when its
        // count was read there must be more entries than the largest index used; e.g. index 3
        // needs at least 4. While m_bootstrapCount is still -1, the count comparison is skipped.
        if (bootstrap.maxIndex >= 0) {
            if (!bootstrapSeen)
                report(PoolBootstrapMissing, rangeOf(bootstrap.node), "ATTRIBUTES", "");
            else if (m_bootstrapCount >= 0 && bootstrap.maxIndex >= m_bootstrapCount)
                report(PoolBootstrapIndex, rangeOf(bootstrap.node), "CONSTANT_POOL",
                       "index " + std::to_string(bootstrap.maxIndex) + " with " + std::to_string(m_bootstrapCount) +
                           " bootstrap methods");
        }
    }

    void checkEnclosingMethod(const AttributeNode& attribute, const std::string& item)
    {
        const RefAST classNode = childOfType(attribute.kind, T::CLASS_INFO);
        const RefAST methodNode = childOfType(attribute.kind, T::METHOD_INFO);
        // The class index must not be 0. The method index may be 0 and is checked only when set.
        if (shortValue(classNode) == 0)
            report(EnclosingMethodEntry, rangeOf(classNode), item, "");
        else
            requireEntry(AttributeIndex, classNode, T::CONSTANT_CLASS, item);
        if (shortValue(methodNode) != 0)
            requireEntry(AttributeIndex, methodNode, T::CONSTANT_NAMEANDTYPE, item);
    }

    // NestMembers, PermittedSubclasses (a count and Class entries) and
    // NestHost (one Class entry).
    void checkClassList(const AttributeNode& attribute, const std::string& item, bool counted)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        RawReader in(raw);
        // NestHost has no count, so count is 1 and only its 2-byte index is expected. A counted
        // list needs 2 bytes of count plus 2 per index, e.g. 3 members need 8 bytes.
        const std::uint32_t count = counted ? in.u2() : 1;
        const std::uint64_t expected = counted ? 2 + 2ull * count : 2;
        if (raw.size() != expected) {
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   "length " + std::to_string(raw.size()) + ", expected " + std::to_string(expected));
            // A wrong length stops before any index is read, so no entry finding comes from a
            // misread list.
            return;
        }
        // Findings use file offsets: base is the start of the attribute.kind range, and in.at() is
        // the offset within the body.
        const std::uint32_t base = rangeOf(attribute.kind).start;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            requireIndex(AttributeIndex, in.u2(), T::CONSTANT_CLASS, ByteRange{at, at + 2}, item);
        }
    }

    void checkBootstrapMethods(const AttributeNode& attribute, const std::string& item)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        const ByteRange whole = rangeOf(attribute.lengthNode);
        const std::uint32_t base = rangeOf(attribute.kind).start;
        // Fewer than 2 bytes leave no room for the count.
        if (raw.size() < 2) {
            report(AttributeLength, whole, item, "length " + std::to_string(raw.size()));
            return;
        }
        RawReader in(raw);
        const std::uint32_t count = in.u2();
        // Stored before the entries are validated, so the class-level comparison uses the declared
        // count even when an entry later fails.
        m_bootstrapCount = static_cast<int>(count);
        // The JVM copies the attribute into one array of u2: two per entry,
        // then the rest; an entry whose arguments would run past it fails.
        const std::uint64_t operands = 2ull * count + (raw.size() - 2) / 2;
        std::uint64_t fill = 2ull * count;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            const std::uint32_t handle = in.u2();
            const std::uint32_t arguments = in.u2();
            // Running short here means the body ended inside this entry's header; the walk stops
            // at the first such entry.
            if (in.isShort()) {
                report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                return;
            }
            // The handle must be a MethodHandle entry. A finding here does not stop the walk.
            requireIndex(BootstrapEntry, handle, T::CONSTANT_METHODHANDLE, ByteRange{at, at + 2}, item);
            // With count 1 and a 10-byte body, operands is 2 + 4 = 6 and fill starts at 2. An
            // entry of 2 arguments passes, since 2 + 1 + 2 = 5 is below 6, and fill then becomes
            // 6.
            if (fill + 1 + arguments >= operands) {
                report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                return;
            }
            fill += 2 + arguments;
            for (std::uint32_t k = 0; k < arguments; ++k) {
                const std::uint32_t argumentAt = base + static_cast<std::uint32_t>(in.at());
                const std::uint32_t argument = in.u2();
                if (in.isShort()) {
                    report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                    return;
                }
                // Each argument must be a loadable kind. An index with no entry gives type 0,
                // which is reported as "no entry".
                const int type = typeAt(argument);
                const bool loadable = type == T::CONSTANT_INTEGER || type == T::CONSTANT_FLOAT || type == T::CONSTANT_LONG ||
                                      type == T::CONSTANT_DOUBLE || type == T::CONSTANT_CLASS || type == T::CONSTANT_STRING ||
                                      type == T::CONSTANT_METHODHANDLE || type == T::CONSTANT_METHODTYPE ||
                                      type == T::CONSTANT_DYNAMIC;
                if (!loadable)
                    report(BootstrapEntry, ByteRange{argumentAt, argumentAt + 2}, item,
                           "argument " + hashIndex(argument) + " is " + (type ? ConstantPoolView::kindName(type) : "no entry"));
            }
        }
        // Bytes left after the last entry are reported, along with where the entries ended.
        if (in.at() != raw.size())
            report(AttributeLength, whole, item,
                   "entries end at " + std::to_string(in.at()) + " of " + std::to_string(raw.size()) + " bytes");
    }

    void checkRecord(const AttributeNode& attribute, const std::string& item)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        const std::uint32_t base = rangeOf(attribute.kind).start;
        RawReader in(raw);
        const std::uint32_t count = in.u2();
        // The loops stop as soon as the reader runs short; the check after them reports that as
        // running past the attribute.
        for (std::uint32_t i = 0; i < count && !in.isShort(); ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            const std::uint32_t name = in.u2();
            const std::uint32_t descriptor = in.u2();
            const std::uint32_t attributes = in.u2();
            if (in.isShort())
                break;
            const std::string component = item + " / " + std::to_string(i);
            // Each component begins with its name index at `at` and its descriptor index at `at +
            // 2`. utf8 is read only after requireIndex accepted the index, and the name is then
            // held to the field-name rules of this version.
            if (requireIndex(AttributeIndex, name, T::CONSTANT_UTF8, ByteRange{at, at + 2}, component) &&
                !isLegalFieldName(utf8(name), m_major))
                report(RecordComponent, ByteRange{at, at + 2}, component, "name \"" + utf8(name) + "\"");
            if (requireIndex(AttributeIndex, descriptor, T::CONSTANT_UTF8, ByteRange{at + 2, at + 4}, component) &&
                !isLegalFieldDescriptor(utf8(descriptor), m_major))
                report(RecordComponent, ByteRange{at + 2, at + 4}, component, "descriptor \"" + utf8(descriptor) + "\"");
            // Repeats are tracked per component, so the same attribute on two components is not a
            // repeat.
            OnceOnly once;
            for (std::uint32_t k = 0; k < attributes && !in.isShort(); ++k) {
                const std::uint32_t attributeAt = base + static_cast<std::uint32_t>(in.at());
                const std::uint32_t nameIndex = in.u2();
                const std::uint32_t length = in.u4();
                if (in.isShort())
                    break;
                // The range covers the 6-byte attribute header: the name index and the length.
                const ByteRange range{attributeAt, attributeAt + 6};
                // An attribute with a bad name index is stepped over by its declared length, with
                // no further checks.
                if (!requireIndex(AttributeIndex, nameIndex, T::CONSTANT_UTF8, range, component)) {
                    in.skip(length);
                    continue;
                }
                const std::string attributeName = utf8(nameIndex);
                if (attributeName == "Signature") {
                    if (once.seen(attributeName))
                        report(AttributeTwice, range, component, attributeName);
                    // A Signature of the wrong length is reported and then stepped over by its
                    // length. One of length 2 has its index read and checked; continue keeps those
                    // 2 bytes from being skipped a second time.
                    if (length != 2)
                        report(AttributeLength, range, component, "Signature length " + std::to_string(length) + ", expected 2");
                    else {
                        const std::uint32_t signatureAt = base + static_cast<std::uint32_t>(in.at());
                        requireIndex(AttributeIndex, in.u2(), T::CONSTANT_UTF8, ByteRange{signatureAt, signatureAt + 2}, component);
                        continue;
                    }
                } else if ((attributeName == "RuntimeVisibleAnnotations" || attributeName == "RuntimeInvisibleAnnotations" ||
                            attributeName == "RuntimeVisibleTypeAnnotations" ||
                            attributeName == "RuntimeInvisibleTypeAnnotations") &&
                           once.seen(attributeName)) {
                    report(AttributeTwice, range, component, attributeName);
                }
                // Steps over the body by its declared length; a length past the end leaves the
                // reader short.
                in.skip(length);
            }
        }
        if (in.isShort() || in.at() != raw.size())
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   in.isShort() ? "components run past the attribute"
                                : "components end at " + std::to_string(in.at()) + " of " + std::to_string(raw.size()) + " bytes");
    }

    void checkInnerClasses(const AttributeNode* attribute)
    {
        if (!attribute)
            return;
        const std::string item = "ATTRIBUTES / InnerClasses";
        struct Entry {
            // The four u2 fields of one InnerClasses entry as read, kept for the duplicate search.
            std::uint16_t inner, outer, name, flags;
        };
        std::vector<Entry> entries;
        for (const RefAST& node : childrenOfType(attribute->kind, T::INNER_CLASS)) {
            const RefAST innerNode = childOfType(node, T::INNER_CLASS_INFO);
            const RefAST outerNode = childOfType(node, T::OUTER_CLASS_INFO);
            const RefAST nameNode = childOfType(node, T::INNER_CLASS_NAME);
            const RefAST flagsNode = childOfType(node, T::INNER_ACCESS_FLAGS);
            const Entry entry{shortValue(innerNode), shortValue(outerNode), shortValue(nameNode), shortValue(flagsNode)};
            entries.push_back(entry);
            // Findings for an entry are labelled with the pool description of its inner class
            // index.
            const std::string entryItem = item + " / " + m_pool.describe(entry.inner);
            requireEntry(AttributeIndex, innerNode, T::CONSTANT_CLASS, entryItem);
            // An outer index of 0 means no outer class and is not checked. A valid outer class
            // must not be an array type, which is recognised by a leading '['.
            if (entry.outer != 0 && requireEntry(AttributeIndex, outerNode, T::CONSTANT_CLASS, entryItem)) {
                const std::string outer = className(entry.outer);
                if (!outer.empty() && outer[0] == '[')
                    report(InnerClassEntry, rangeOf(outerNode), entryItem, "outer class \"" + outer + "\" is an array type");
            }
            if (entry.name != 0)
                requireEntry(AttributeIndex, nameNode, T::CONSTANT_UTF8, entryItem);
            // Compared by index: two different indexes naming the same class are not caught here.
            if (entry.inner == entry.outer)
                report(InnerClassEntry, rangeOf(node), entryItem, "inner and outer class are both " + hashIndex(entry.inner));
            // Flags are masked to the kept bits, plus the module bit from kJava9 on. Before
            // kJava6, an interface is treated as abstract before the rules run. An entry with the
            // module bit skips the flag rules.
            std::uint16_t flags = entry.flags & (kInnerClassFlagsKept | (m_major >= kJava9 ? kModule : 0));
            if ((flags & kInterface) && m_major < kJava6)
                flags |= kAbstract;
            const std::string cause = (flags & kModule) ? std::string() : classFlagsCause(flags, m_major);
            if (!cause.empty())
                report(InnerClassEntry, rangeOf(flagsNode), entryItem, "flags " + cause + " (" + hex4(entry.flags) + ")");
        }
        // The duplicate search runs only from kJava5.
        if (m_major >= kJava5)
            checkInnerClassDuplicates(entries, *attribute, item);
    }

    // The JVM looks for an entry listed twice only until it meets an inner
    // class that is its own outer class (through the chain of entries) or
    // one inner class listed twice; then it drops the attribute silently.
    template <class Entry>
    void checkInnerClassDuplicates(const std::vector<Entry>& entries, const AttributeNode& attribute, const std::string& item)
    {
        // Classes are compared by name, so two pool indexes naming the same class count as one.
        auto sameClass = [&](std::uint16_t a, std::uint16_t b) { return className(a) == className(b); };
        // Returns the outer index of the first entry whose inner class has that name, or -1 when
        // inner is 0 or no entry lists it.
        auto outerOf = [&](std::uint16_t inner) -> int {
            if (inner == 0)
                return -1;
            for (const Entry& each : entries) {
                if (sameClass(each.inner, inner))
                    return each.outer;
            }
            return -1;
        };
        // Two pointers, with fast taking two outer steps for each slow step. E.g. with A inside B
        // and B inside A: slow A and fast B differ, then fast goes B to A to B and slow goes to B,
        // so the next pass finds them equal and returns true.
        auto circular = [&](const Entry& start) {
            int slow = start.inner;
            int fast = start.outer;
            // A fast value of 0 (no outer class) or -1 (not listed as an inner class) ends the
            // chain with no cycle. The step bound of twice the entry count plus 2 caps the walk.
            for (std::size_t steps = 0; fast != -1 && fast != 0 && steps <= 2 * entries.size() + 2; ++steps) {
                if (slow != 0 && sameClass(static_cast<std::uint16_t>(slow), static_cast<std::uint16_t>(fast)))
                    return true;
                fast = outerOf(static_cast<std::uint16_t>(fast));
                if (fast == -1)
                    return false;
                fast = outerOf(static_cast<std::uint16_t>(fast));
                if (fast == -1)
                    return false;
                slow = outerOf(static_cast<std::uint16_t>(slow));
            }
            return false;
        };
        // Entries are scanned in order. A cycle from entry i, an exact duplicate pair, or two
        // entries sharing an inner index ends the search, so at most one duplicate is reported.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (circular(entries[i]))
                return;
            for (std::size_t k = i + 1; k < entries.size(); ++k) {
                const Entry& a = entries[i];
                const Entry& b = entries[k];
                if (a.inner == b.inner && a.outer == b.outer && a.name == b.name && a.flags == b.flags) {
                    report(InnerClassTwice, rangeOf(attribute.lengthNode), item, "entries " + std::to_string(i) + " and " +
                                                                                     std::to_string(k));
                    return;
                }
                // Same inner index but a difference in another field ends the search without a
                // finding.
                if (a.inner == b.inner)
                    return;
            }
        }
    }

private:
    // Each AttributeChecks serves one call, so this count never carries over from one free
    // function to another.
    int m_bootstrapCount = -1; // the entries of the BootstrapMethods attribute, once read
};

} // namespace

// Each free function builds a fresh checker over `checked` and makes one call on it.
void checkFieldAttributes(CheckedClass& checked, const RefAST& info, const std::string& owner, bool isStatic,
                          const std::string& descriptor)
{
    AttributeChecks(checked).checkFieldAttributes(info, owner, isStatic, descriptor);
}

void checkMethodAttributes(CheckedClass& checked, const RefAST& info, const std::string& owner, std::uint16_t flags,
                           int argumentSlots)
{
    AttributeChecks(checked).checkMethodAttributes(info, owner, flags, argumentSlots);
}

void checkClassAttributes(CheckedClass& checked, const BootstrapUse& bootstrap)
{
    AttributeChecks(checked).checkClassAttributes(bootstrap);
}

} // namespace formatcheck
