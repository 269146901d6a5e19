/*
 * Edits the bytes of one class file: sets a constant-pool entry, access flags or the version, or
 * removes attributes. Each edit parses the bytes into a tree, changes values in that tree and
 * records a Patch (offset, length, new bytes) for each change. It then writes the whole tree back
 * with ClassFileWriter. finish accepts the result only when it parses again and equals the
 * original with exactly those patches applied, so the writer cannot change any other byte
 * unnoticed. Every refusal is an EditOutcome with only `error` set.
 */
#include "ClassEdit.hpp"

#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassFileWriter.hpp"
#include "PoolValueText.hpp"
#include "TreeBuilding.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

using T = ClassFileTokenTypes;

// A class parsed on its own: the class sources' hooks are installed only
// around their own loads, so this parse loads no supertypes.
struct ParsedClass {
    RefAST root;
    std::string error;
};

// Installs the parser's token names as the node vocabulary before parsing. ANTLR failures get the
// parser's byte offset appended to the message; other exceptions keep only what() and leave root
// null.
ParsedClass parseClass(const ClassFileBytes& bytes)
{
    ParsedClass parsed;
    ByteInput in(bytes.data(), bytes.size());
    ClassFileLexer lexer(in);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    try {
        parser.classFile("");
        parsed.root = parser.getAST();
    } catch (const antlr::ANTLRException& e) {
        parsed.error = e.getMessage();
        // Some ANTLR exceptions carry an empty message, so toString is used instead.
        if (parsed.error.empty())
            parsed.error = e.toString();
        parsed.error += " (at byte " + std::to_string(parser.byteOffset()) + ")";
    } catch (const std::exception& e) {
        parsed.error = e.what();
    }
    return parsed;
}

// Nodes that are not ValueAST have no byte range and yield a default ByteRange.
ByteRange rangeOf(const RefAST& node)
{
    const auto* value = dynamic_cast<const ValueAST*>(node.get());
    return value ? value->byteRange() : ByteRange{};
}

// One replacement of original bytes: what the edit means to change.
struct Patch {
    std::uint32_t offset;
    std::uint32_t length;
    std::string bytes;
};

// Writes the lowest byte last. For example, 0x0102 with size 2 gives 01 02. Bits above `size`
// bytes are dropped, so 0x10000 with size 2 gives 00 00.
std::string bigEndian(std::uint64_t value, int size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

// These are the node's bytes as they stand after any setValue, which is how patches learn the new
// encoding. Nodes that are not ValueAST give "".
std::string valueBytes(const RefAST& node)
{
    auto* value = dynamic_cast<ValueAST*>(node.get());
    return value ? std::string(reinterpret_cast<const char*>(value->getBytes()), value->getByteLength()) : "";
}

// Patches must not overlap once sorted: each must start at or after the end of the one before. For
// example, 10 original bytes with {2, 3, "XY"} give bytes 0–1, then XY, then bytes 5–9, which is 9
// bytes in all. A zero length inserts and empty bytes delete.
ClassFileBytes patched(const ClassFileBytes& original, std::vector<Patch> patches)
{
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    ClassFileBytes out;
    out.reserve(original.size());
    std::size_t at = 0;
    for (const Patch& patch : patches) {
        out.insert(out.end(), original.begin() + static_cast<std::ptrdiff_t>(at),
                   original.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        out.insert(out.end(), patch.bytes.begin(), patch.bytes.end());
        at = patch.offset + patch.length;
    }
    out.insert(out.end(), original.begin() + static_cast<std::ptrdiff_t>(at), original.end());
    return out;
}

// Writes the edited tree, parses what was written, and holds it to the
// patches: the bytes must be the original with exactly those replaced.
EditOutcome finish(const ClassFileBytes& original, const RefAST& root, const std::vector<Patch>& patches,
                   std::string stepName)
{
    EditOutcome outcome;
    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    writer.classFile(root);
    const std::string written = out.str();
    ClassFileBytes bytes(written.begin(), written.end());

    // Equal bytes alone are not enough; the result must also parse again as a class.
    const ParsedClass reread = parseClass(bytes);
    if (!reread.root) {
        outcome.error = "the edited class does not read back: " + reread.error;
        return outcome;
    }
    const ClassFileBytes expected = patched(original, patches);
    if (bytes != expected) {
        // This is the first offset where the written and expected bytes differ, or the end of the
        // shorter one when one is a prefix of the other.
        const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
        outcome.error = "writing the class back would also change bytes this edit does not touch (from offset " +
                        std::to_string(mismatch.first - bytes.begin()) + ")";
        return outcome;
    }
    outcome.done = true;
    outcome.bytes = std::move(bytes);
    outcome.stepName = std::move(stepName);
    return outcome;
}

EditOutcome refused(std::string why)
{
    EditOutcome outcome;
    outcome.error = std::move(why);
    return outcome;
}

// The constant-pool entries by index; a Long or Double's second slot is
// its CONSTANT_CONTINUED node.
std::vector<RefAST> poolEntries(const RefAST& root)
{
    // Slot 0 holds nullAST so that vector indexes equal pool indexes, since the pool counts from
    // 1.
    std::vector<RefAST> entries{nullAST};
    for (RefAST top = root; top; top = top->getNextSibling()) {
        if (top->getType() != T::CONSTANT_POOL)
            continue;
        for (RefAST entry = top->getFirstChild(); entry; entry = entry->getNextSibling())
            entries.push_back(entry);
    }
    return entries;
}

std::string utf8Text(const std::vector<RefAST>& pool, std::uint16_t index)
{
    // Index 0, an index past the pool, or an entry that is not Utf8 shows as "#N". For example,
    // index 5 naming a Class entry gives "#5".
    if (index == 0 || index >= pool.size() || pool[index]->getType() != T::CONSTANT_UTF8)
        return "#" + std::to_string(index);
    return pool[index]->getText();
}

// Sets a ShortAST child and adds the patch of its two bytes.
void setShort(const RefAST& node, std::uint16_t value, std::vector<Patch>& patches)
{
    // A node that is not a ShortAST is left untouched and adds no patch. Otherwise the patch
    // replaces the node's whole range with its new two bytes.
    if (auto* target = dynamic_cast<ShortAST*>(node.get())) {
        target->setValue(value);
        const ByteRange range = rangeOf(node);
        patches.push_back({range.start, range.size(), valueBytes(node)});
    }
}

// Sets the value of entry `entry` (parsed, of any kind the user may edit)
// from `text`, adding its patches; "" when done, else why not.
std::string setEntryValue(const RefAST& entry, const std::string& text, std::vector<Patch>& patches)
{
    std::string error;
    const ByteRange range = rangeOf(entry);
    // The entry's range begins with its tag byte; a value of its own
    // follows that byte.
    const auto patchOwnValue = [&](const std::string& prefix) {
        // For Utf8 the prefix is the new two-byte length. For example, text "ab" stored as 2 bytes
        // gives 00 02 'a' 'b'. The patch covers the old length and text, so the entry may grow or
        // shrink.
        patches.push_back({range.start + 1, range.size() - 1, prefix + valueBytes(entry)});
    };
    RefAST first = entry->getFirstChild();
    RefAST second = first ? first->getNextSibling() : nullAST;
    switch (entry->getType()) {
    case T::CONSTANT_UTF8: {
        std::string stored;
        if (!modifiedUtf8FromJavaText(text, stored, error))
            return error;
        static_cast<StringAST*>(entry.get())->setValue(stored);
        patchOwnValue(bigEndian(stored.size(), 2));
        return "";
    }
    case T::CONSTANT_INTEGER: {
        std::int32_t value = 0;
        if (!intFromText(text, value, error))
            return error;
        static_cast<IntAST*>(entry.get())->setValue(value);
        patchOwnValue("");
        return "";
    }
    case T::CONSTANT_FLOAT: {
        float value = 0;
        if (!floatFromText(text, value, error))
            return error;
        static_cast<FloatAST*>(entry.get())->setValue(value);
        patchOwnValue("");
        return "";
    }
    case T::CONSTANT_LONG: {
        std::int64_t value = 0;
        if (!longFromText(text, value, error))
            return error;
        static_cast<LongAST*>(entry.get())->setValue(value);
        patchOwnValue("");
        return "";
    }
    case T::CONSTANT_DOUBLE: {
        double value = 0;
        if (!doubleFromText(text, value, error))
            return error;
        static_cast<DoubleAST*>(entry.get())->setValue(value);
        patchOwnValue("");
        return "";
    }
    // For these kinds the entry node itself holds the single index.
    case T::CONSTANT_CLASS:
    case T::CONSTANT_METHODTYPE:
    case T::CONSTANT_MODULE:
    case T::CONSTANT_PACKAGE: {
        std::uint16_t index = 0;
        if (!poolIndexFromText(text, index, error))
            return error;
        static_cast<ShortAST*>(entry.get())->setValue(index);
        patchOwnValue("");
        return "";
    }
    // Here the index is the entry's first child, not the entry itself.
    case T::CONSTANT_STRING: {
        std::uint16_t index = 0;
        if (!poolIndexFromText(text, index, error))
            return error;
        setShort(first, index, patches);
        return "";
    }
    case T::CONSTANT_FIELDREF:
    case T::CONSTANT_METHODREF:
    case T::CONSTANT_INTERFACEMETHODREF:
    case T::CONSTANT_NAMEANDTYPE:
    case T::CONSTANT_DYNAMIC:
    case T::CONSTANT_INVOKEDYNAMIC: {
        // Member references take '.' and the other kinds take ':' as the separator that
        // indexPairFromText expects between the two indexes.
        const char separator =
            entry->getType() == T::CONSTANT_FIELDREF || entry->getType() == T::CONSTANT_METHODREF ||
                    entry->getType() == T::CONSTANT_INTERFACEMETHODREF
                ? '.'
                : ':';
        std::uint16_t a = 0, b = 0;
        if (!indexPairFromText(text, separator, a, b, error))
            return error;
        setShort(first, a, patches);
        setShort(second, b, patches);
        return "";
    }
    case T::CONSTANT_METHODHANDLE: {
        std::uint8_t kind = 0;
        std::uint16_t reference = 0;
        if (!methodHandleFromText(text, kind, reference, error))
            return error;
        // The kind is one byte in the file, held as a ShortAST.
        static_cast<ShortAST*>(first.get())->setValue(kind);
        // A one-byte patch is written directly, because setShort would emit two bytes over a
        // one-byte field.
        patches.push_back({rangeOf(first).start, 1, std::string(1, static_cast<char>(kind))});
        setShort(second, reference, patches);
        return "";
    }
    default:
        // A Unicode entry (tag 2), which no compiler has written since Java 1.0.
        return "an entry of this kind cannot be edited";
    }
}

// Every attribute of the class where it stands: the node that counts it,
// and the attributes around it (a Code attribute holds attributes).
struct AttributePlace {
    RefAST count;                  // ATTRIBUTES, FIELD_ATTRIBUTES, METHOD_ATTRIBUTES or DEBUG_ATTRIBUTES
    RefAST length;                 // its ATTRIBUTE_INFO_LENGTH
    std::vector<RefAST> enclosing; // the ATTRIBUTE_INFO_LENGTH nodes around it, outermost first
};

// Walks depth-first and records each ATTRIBUTE_INFO_LENGTH with its parent as the counting node.
// While descending into an attribute it pushes that attribute onto `enclosing`, so attributes
// nested inside it (as in Code) list it. An outer attribute is always recorded before the
// attributes inside it, which removeAttributes relies on.
void collectAttributes(const RefAST& node, std::vector<RefAST>& enclosing, std::vector<AttributePlace>& places)
{
    for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getType() == T::ATTRIBUTE_INFO_LENGTH) {
            places.push_back({node, child, enclosing});
            enclosing.push_back(child);
            collectAttributes(child, enclosing, places);
            enclosing.pop_back();
        } else {
            collectAttributes(child, enclosing, places);
        }
    }
}

std::vector<AttributePlace> attributePlaces(const RefAST& root)
{
    std::vector<AttributePlace> places;
    std::vector<RefAST> enclosing;
    // `enclosing` is empty again after each top-level sibling, because every push is matched by a
    // pop.
    for (RefAST top = root; top; top = top->getNextSibling())
        collectAttributes(top, enclosing, places);
    return places;
}

// The name of the attribute at `place`: its name index, read from the bytes,
// looked up in the pool.
std::string attributeName(const ClassFileBytes& bytes, const std::vector<RefAST>& pool, const AttributePlace& place)
{
    // An attribute's range begins with its two-byte name index; for example, bytes 00 0A give
    // index 10. When the range runs past the bytes, the name is "".
    const std::uint32_t at = rangeOf(place.length).start;
    if (at + 2 > bytes.size())
        return "";
    return utf8Text(pool, static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]));
}

// Removes the attributes chosen by `chosen` (one attribute inside another
// chosen one goes with it) and writes the class.
template <class Choose>
EditOutcome removeAttributes(const ClassFileBytes& bytes, Choose chosen, const std::string& stepName,
                             const std::string& noneFound)
{
    const ParsedClass parsed = parseClass(bytes);
    if (!parsed.root)
        return refused("the class does not parse: " + parsed.error);
    const std::vector<RefAST> pool = poolEntries(parsed.root);
    std::set<antlr::AST*> removed;
    std::map<antlr::AST*, std::pair<RefAST, int>> countDrops;         // count node -> attributes removed
    std::map<antlr::AST*, std::pair<RefAST, std::uint32_t>> shrinks; // enclosing length -> bytes removed
    std::vector<Patch> patches;
    for (const AttributePlace& place : attributePlaces(parsed.root)) {
        // Outer attributes come first, so an attribute inside one already removed is skipped. Its
        // bytes go with the outer patch, and counting it as well would lower counts and lengths
        // twice.
        const bool inside = std::any_of(place.enclosing.begin(), place.enclosing.end(),
                                        [&](const RefAST& outer) { return removed.count(outer.get()) > 0; });
        if (inside || !chosen(place, attributeName(bytes, pool, place)))
            continue;
        removed.insert(place.length.get());
        const ByteRange range = rangeOf(place.length);
        // An empty replacement deletes the attribute's whole range: its name index, length and
        // body.
        patches.push_back({range.start, range.size(), ""});
        // Attributes of the same list are grouped by the raw pointer of their count node; the
        // RefAST is kept so the node can be changed later.
        auto& drop = countDrops[place.count.get()];
        drop.first = place.count;
        ++drop.second;
        // Every enclosing attribute loses the removed size. For example, removing a 20-byte
        // LineNumberTable from a Code attribute of length 100 leaves 80.
        for (const RefAST& outer : place.enclosing) {
            auto& shrink = shrinks[outer.get()];
            shrink.first = outer;
            shrink.second += range.size();
        }
    }
    // When nothing is chosen, the edit is refused if `noneFound` is given; otherwise it succeeds
    // with the bytes unchanged.
    if (removed.empty()) {
        if (!noneFound.empty())
            return refused(noneFound);
        EditOutcome unchanged;
        unchanged.done = true;
        unchanged.bytes = bytes;
        unchanged.stepName = stepName;
        return unchanged;
    }
    for (auto& [key, drop] : countDrops) {
        (void)key;
        const RefAST& count = drop.first;
        RefAST kept;
        antlr::AST* last = nullptr;
        // Relinks the list without the removed children, then ends it at the last kept one.
        for (RefAST child = count->getFirstChild(); child; child = child->getNextSibling()) {
            if (removed.count(child.get()))
                continue;
            if (!last)
                kept = child;
            else
                last->setNextSibling(child);
            last = child.get();
        }
        if (last)
            last->setNextSibling(nullAST);
        count->setFirstChild(kept);
        // For example, a count of 3 with 1 removed becomes 2.
        setShort(count, static_cast<std::uint16_t>(shortValueOf(count) - drop.second), patches);
        // The count's range covers its list; the value is its first two bytes.
        patches.back().length = 2;
    }
    for (auto& [key, shrink] : shrinks) {
        (void)key;
        auto* length = static_cast<IntAST*>(shrink.first.get());
        // The length is stored as an IntAST, so the subtraction is done on its unsigned value.
        length->setValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(length->getValue()) - shrink.second));
        // The 4-byte length follows the 2-byte name index at the start of the range.
        patches.push_back({rangeOf(shrink.first).start + 2, 4, valueBytes(shrink.first)});
    }
    EditOutcome outcome = finish(bytes, parsed.root, patches, stepName);
    // Only directly chosen attributes are counted, not the ones removed along with them.
    outcome.attributesRemoved = static_cast<int>(removed.size());
    return outcome;
}

// The member or class an ACCESS_FLAGS node belongs to, for step names.
std::string flagsOwnerName(const RefAST& owner, const std::vector<RefAST>& pool)
{
    // A member's first child is its access flags, followed by its name index and then its
    // descriptor index. A method shows name and descriptor together, as in "method
    // main([Ljava/lang/String;)V".
    if (owner->getType() == T::FIELD_INFO)
        return "field " + utf8Text(pool, shortValueOf(owner->getFirstChild()->getNextSibling()));
    if (owner->getType() == T::METHOD_INFO) {
        RefAST name = owner->getFirstChild()->getNextSibling();
        return "method " + utf8Text(pool, shortValueOf(name)) + utf8Text(pool, shortValueOf(name->getNextSibling()));
    }
    return "class";
}

// Calls `visit(owner, flags)` for the access flags of the class and of
// every field and method.
template <class Visit>
void forEachAccessFlags(const RefAST& root, Visit visit)
{
    for (RefAST top = root; top; top = top->getNextSibling()) {
        // The class's access flags are the first child of its THIS_CLASS or THIS_INTERFACE node;
        // each field's and method's flags are its own first child.
        if (top->getType() == T::THIS_CLASS || top->getType() == T::THIS_INTERFACE) {
            visit(top, top->getFirstChild());
        } else if (top->getType() == T::FIELDS || top->getType() == T::METHODS) {
            for (RefAST member = top->getFirstChild(); member; member = member->getNextSibling())
                visit(member, member->getFirstChild());
        }
    }
}

// Masks the value to 16 bits; for example, 33 gives "0x0021".
std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value & 0xFFFF);
    return text;
}

} // namespace

RefAST parseClassBytes(const ClassFileBytes& bytes, std::string& error)
{
    ParsedClass parsed = parseClass(bytes);
    error = parsed.error;
    return parsed.root;
}

// Valid indexes run from 1 to one less than the vector size; the second slot of a Long or Double
// is refused.
EditOutcome setPoolEntry(const ClassFileBytes& bytes, int index, const std::string& text)
{
    const ParsedClass parsed = parseClass(bytes);
    if (!parsed.root)
        return refused("the class does not parse: " + parsed.error);
    const std::vector<RefAST> pool = poolEntries(parsed.root);
    if (index <= 0 || static_cast<std::size_t>(index) >= pool.size())
        return refused("#" + std::to_string(index) + " is not an entry of the pool (1 to " +
                       std::to_string(pool.size() - 1) + ")");
    const RefAST entry = pool[static_cast<std::size_t>(index)];
    if (entry->getType() == T::CONSTANT_CONTINUED)
        return refused("#" + std::to_string(index) + " is the second slot of the entry before it");
    std::vector<Patch> patches;
    const std::string error = setEntryValue(entry, text, patches);
    if (!error.empty())
        return refused("#" + std::to_string(index) + ": " + error);
    return finish(bytes, parsed.root, patches, "Set #" + std::to_string(index) + " to \"" + text + "\"");
}

// `flagsOffset` must be exactly where an ACCESS_FLAGS node's range starts; any other offset is
// refused.
EditOutcome setAccessFlags(const ClassFileBytes& bytes, std::uint32_t flagsOffset, std::uint16_t flags)
{
    const ParsedClass parsed = parseClass(bytes);
    if (!parsed.root)
        return refused("the class does not parse: " + parsed.error);
    RefAST owner, node;
    forEachAccessFlags(parsed.root, [&](const RefAST& o, const RefAST& f) {
        if (f && f->getType() == T::ACCESS_FLAGS && rangeOf(f).start == flagsOffset) {
            owner = o;
            node = f;
        }
    });
    if (!node)
        return refused("no access flags of the class, a field or a method stand at byte " +
                       std::to_string(flagsOffset));
    std::vector<Patch> patches;
    setShort(node, flags, patches);
    return finish(bytes, parsed.root, patches,
                  "Set flags of " + flagsOwnerName(owner, poolEntries(parsed.root)) + " to " + hex4(flags));
}

// The MAJOR child gets `major` and every other child of VERSION gets `minor`.
EditOutcome setClassVersion(const ClassFileBytes& bytes, std::uint16_t major, std::uint16_t minor)
{
    const ParsedClass parsed = parseClass(bytes);
    if (!parsed.root)
        return refused("the class does not parse: " + parsed.error);
    std::vector<Patch> patches;
    for (RefAST top = parsed.root; top; top = top->getNextSibling()) {
        if (top->getType() != T::VERSION)
            continue;
        for (RefAST part = top->getFirstChild(); part; part = part->getNextSibling())
            setShort(part, part->getType() == T::MAJOR ? major : minor, patches);
    }
    return finish(bytes, parsed.root, patches,
                  "Set version to " + std::to_string(major) + "." + std::to_string(minor));
}

// An attribute is chosen only when its range starts at `attributeOffset`. The step name stays
// empty until the edit succeeds and the attribute's name is known.
EditOutcome removeAttributeAt(const ClassFileBytes& bytes, std::uint32_t attributeOffset)
{
    std::string name;
    EditOutcome outcome = removeAttributes(
        bytes,
        [&](const AttributePlace& place, const std::string& attribute) {
            if (rangeOf(place.length).start != attributeOffset)
                return false;
            name = attribute;
            return true;
        },
        "", "no attribute begins at byte " + std::to_string(attributeOffset));
    if (outcome.done)
        outcome.stepName = "Remove " + name;
    return outcome;
}

// No fallback message is passed, so a class with no attribute of that name succeeds unchanged.
EditOutcome removeAttributesNamed(const ClassFileBytes& bytes, const std::string& name)
{
    return removeAttributes(
        bytes, [&](const AttributePlace&, const std::string& attribute) { return attribute == name; },
        "Remove every " + name + " attribute", "");
}

const std::set<std::string>& debugAttributeNames()
{
    // The set is built once, on first use.
    static const std::set<std::string> names = {"LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable",
                                                "SourceFile", "SourceDebugExtension"};
    return names;
}

EditOutcome stripDebugAttributes(const ClassFileBytes& bytes)
{
    return removeAttributes(
        bytes,
        [](const AttributePlace&, const std::string& attribute) { return debugAttributeNames().count(attribute) > 0; },
        "Strip debug attributes", "");
}

// When nothing matches, or more than one does, the call fails with `error`. For example, "run"
// with run()V and run(I)V gives no exact match and two matches by name. The error then asks for a
// descriptor, while "run()V" finds exactly one.
bool accessFlagsOffsetOf(const ClassFileBytes& bytes, const std::string& target, std::uint32_t& offset,
                         std::string& error, FlagsOwner* owner)
{
    const ParsedClass parsed = parseClass(bytes);
    if (!parsed.root) {
        error = "the class does not parse: " + parsed.error;
        return false;
    }
    const std::vector<RefAST> pool = poolEntries(parsed.root);
    // The class or a field first, then a method by name and descriptor,
    // then by name alone.
    std::vector<std::uint32_t> classOrField, methodsExactly, methodsByName;
    // This becomes Field as soon as any field matches; the class matches only when the target is
    // "class".
    FlagsOwner firstKind = FlagsOwner::Class;
    forEachAccessFlags(parsed.root, [&](const RefAST& node, const RefAST& flags) {
        const std::uint32_t at = rangeOf(flags).start;
        if (node->getType() == T::THIS_CLASS || node->getType() == T::THIS_INTERFACE) {
            if (target == "class")
                classOrField.push_back(at);
            return;
        }
        RefAST name = node->getFirstChild()->getNextSibling();
        const std::string memberName = utf8Text(pool, shortValueOf(name));
        const std::string descriptor = utf8Text(pool, shortValueOf(name->getNextSibling()));
        if (node->getType() == T::FIELD_INFO && memberName == target) {
            classOrField.push_back(at);
            firstKind = FlagsOwner::Field;
        }
        if (node->getType() == T::METHOD_INFO && memberName + descriptor == target)
            methodsExactly.push_back(at);
        if (node->getType() == T::METHOD_INFO && memberName == target)
            methodsByName.push_back(at);
    });
    const std::vector<std::uint32_t>& found =
        !classOrField.empty() ? classOrField : !methodsExactly.empty() ? methodsExactly : methodsByName;
    if (found.size() == 1) {
        offset = found.front();
        if (owner)
            *owner = !classOrField.empty() ? firstKind : FlagsOwner::Method;
        return true;
    }
    error = found.empty() ? "the class has no field or method \"" + target + "\""
                          : "\"" + target + "\" names " + std::to_string(found.size()) +
                                " methods; give the descriptor too, as in " + target + "(I)V";
    return false;
}
