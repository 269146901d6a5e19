// Writes a parsed class as the class text (ClassText.hpp). The tree gives
// the structure; the class bytes give the two things the tree does not
// keep: which of several Utf8 entries spelling an attribute's name the
// attribute uses, and the bits of a NaN constant.
#include "ClassText.hpp"

#include "AccessFlags.hpp"
#include "Annotations.hpp"
#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "CodeTables.hpp"
#include "CodeTextWriter.hpp"
#include "ConstantPoolView.hpp"
#include "Declarations.hpp"
#include "JavapText.hpp"
#include "NodeAccess.hpp"
#include "TextEscapes.hpp"
#include "TextLayout.hpp"
#include "TextWriting.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using T = ClassFileTokenTypes;

namespace {

// Pool references are written as "#" and the decimal index, so 5 becomes "#5".
std::string indexText(std::uint32_t index) { return "#" + std::to_string(index); }

// The separator goes between parts by testing whether any text has been built yet, so empty
// leading parts add neither text nor separator; {"a","b"} with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// Reads size bytes starting at at, most significant first; a byte past the end of the vector
// counts as zero rather than failing, so bytes {0x01,0x02} read with size 2 give 0x0102 at 0 and
// 0x0200 at 1.
std::uint32_t bigEndianAt(const std::vector<unsigned char>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | (at + static_cast<std::size_t>(i) < bytes.size() ? bytes[at + static_cast<std::size_t>(i)] : 0);
    return value;
}

// A Float or Double as javap writes it, or its bits where that text would
// not read back to them.
template <class Real, class Bits>
std::string realValueText(Bits bits, Bits canonicalNaN, std::string (*javaText)(Real), Real (*read)(const char*, char**),
                          const char* suffix)
{
    Real value;
    // Copying the bits with memcpy keeps the exact pattern, NaN payload included, for the tests
    // below.
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value)) {
        // Only the pattern passed as canonical prints as NaN; every other NaN falls through to the
        // bits form, since the word NaN cannot tell payloads apart.
        if (bits == canonicalNaN)
            return std::string("NaN") + suffix;
    } else {
        // The value is printed in the Java text form and read back with the C parser for the same
        // type; comparing bytes rather than values also separates 0.0 from -0.0, which compare
        // equal as numbers.
        const std::string text = javaText(value);
        const Real back = read(text.c_str(), nullptr);
        if (std::memcmp(&back, &value, sizeof value) == 0)
            return text + suffix;
    }
    char raw[40];
    // The width is two hex digits per byte of Bits, so a float prints eight digits and a double
    // sixteen, for example bits=0x0000002a; forty characters hold the longest form.
    std::snprintf(raw, sizeof raw, "bits=0x%0*llx", static_cast<int>(2 * sizeof bits), static_cast<unsigned long long>(bits));
    return raw;
}

std::string floatValueText(std::uint32_t bits)
{
    // Float constants take the suffix f and doubles d, and each is read back by its own parser, so
    // the round-trip check uses that type's precision.
    return realValueText<float, std::uint32_t>(bits, 0x7FC00000u, javaFloatText, std::strtof, "f");
}

std::string doubleValueText(std::uint64_t bits)
{
    return realValueText<double, std::uint64_t>(bits, 0x7FF8000000000000ull, javaDoubleText, std::strtod, "d");
}

} // namespace

// ---- The parts every writer of the text shares ----------------------------------

TextWriting::TextWriting(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes)
    : out(out), root(classRoot), bytes(bytes), pool(classRoot)
{
    // Index 0 is never a pool entry, so the scan starts at 1; a later Utf8 with the same text
    // overwrites an earlier one, leaving the highest index for each spelling, which
    // attributeHeader compares against.
    for (std::uint32_t index = 1; index < pool.count(); ++index) {
        const RefAST entry = pool.entry(index);
        // Null entries and entries of other kinds are skipped.
        if (entry && entry->getType() == T::CONSTANT_UTF8)
            lastSpelling[entry->getText()] = static_cast<std::uint16_t>(index);
    }
}

// Builds an attribute's first line, adding name=#N only where the name index read from the class
// bytes is not the highest-index Utf8 with that spelling, and length=N only where the stated
// length differs from the bytes the attribute spans.
std::string TextWriting::attributeHeader(const AttributeNode& attribute, const std::string& name,
                                         const std::string& afterName) const
{
    std::string line = attributeNameText(name) + ":" + afterName;
    const ValueAST* length = dynamic_cast<const ValueAST*>(attribute.lengthNode.get());
    const ByteRange range = length ? length->byteRange() : ByteRange{};
    // The name index is read from the two bytes at the start of the length node's byte range;
    // without a ValueAST a default-constructed range is used.
    const auto nameIndex = static_cast<std::uint16_t>(bigEndianAt(bytes, range.start, 2));
    const auto spelled = lastSpelling.find(name);
    if (spelled == lastSpelling.end() || spelled->second != nameIndex)
        line += " name=" + indexText(nameIndex);
    const auto* stated = dynamic_cast<const IntAST*>(attribute.lengthNode.get());
    // The range covers six header bytes (two of name, four of length) plus the contents, so a
    // range of 10 bytes means 4 of contents: a stated 4 adds nothing, a stated 9 adds length=9.
    const std::uint32_t contents = range.size() >= 6 ? range.size() - 6 : 0;
    if (stated && static_cast<std::uint32_t>(stated->getValue()) != contents)
        line += " length=" + std::to_string(static_cast<std::uint32_t>(stated->getValue()));
    return line;
}

// Writes data sixteen bytes per line as lower-case hex pairs, with firstPrefix on the first line
// and prefix on the rest; empty data writes no line at all.
void TextWriting::hexLines(const std::vector<unsigned char>& data, int indent, const std::string& firstPrefix,
                           const std::string& prefix)
{
    static const char digits[] = "0123456789abcdef";
    for (std::size_t at = 0; at < data.size(); at += 16) {
        std::string line(static_cast<std::size_t>(indent), ' ');
        line += at == 0 ? firstPrefix : prefix;
        for (std::size_t i = at; i < data.size() && i < at + 16; ++i) {
            // Pairs are separated by one space, but the first pair of a line gets none when the
            // line so far is empty or already ends in a space, so indent 2 with empty prefixes
            // gives "  0a 1b".
            line += i == at && (line.empty() || line.back() == ' ') ? "" : " ";
            line += digits[data[i] >> 4];
            line += digits[data[i] & 0xF];
        }
        out << line << '\n';
    }
}

std::string TextWriting::classComment(std::uint16_t index) const
{
    // Index 0 stands for no class and gives an empty comment instead of a pool description.
    return index == 0 ? std::string() : described(index);
}

// Caches one-line texts per pool index in the given memo, filling them lazily; both vectors are
// sized to the pool count on first use, so each index below the count is described once and then
// reused.
const std::string& TextWriting::remembered(Memo& memo, std::uint32_t index,
                                           std::string (ConstantPoolView::*text)(std::uint32_t) const) const
{
    // An index past the pool is described each time: it says what is wrong.
    if (index >= pool.count()) {
        // Text for an index past the pool lives in one thread-local string that the next such call
        // overwrites, so a caller must copy it before asking again.
        static thread_local std::string wrong;
        wrong = oneLine((pool.*text)(index));
        return wrong;
    }
    if (memo.texts.empty()) {
        memo.texts.resize(pool.count());
        memo.made.resize(pool.count());
    }
    if (!memo.made[index]) {
        memo.texts[index] = oneLine((pool.*text)(index));
        memo.made[index] = true;
    }
    return memo.texts[index];
}

const std::string& TextWriting::described(std::uint32_t index) const
{
    // Two separate memos are kept because the same index can need both the plain description and
    // the form written after an instruction's operand.
    return remembered(m_described, index, &ConstantPoolView::describe);
}

const std::string& TextWriting::operandComment(std::uint32_t index) const
{
    return remembered(m_operandComments, index, &ConstantPoolView::instructionComment);
}

// ---- Attributes -----------------------------------------------------------------

namespace {

// Declared ahead because compactAnnotation and compactValue call each other for nested annotations
// and arrays.
std::string compactValue(const RefAST& value);

// Writes #type(#name=value,...) with no spaces, so type 12 with one pair of name 13 and an int
// value at 14 gives #12(#13=I#14).
std::string compactAnnotation(const RefAST& annotation)
{
    std::string text = indexText(shortValue(childOfType(annotation, T::TYPE))) + "(";
    bool first = true;
    for (const RefAST& pair : childrenOfType(childOfType(annotation, T::VALUE_PAIRS), T::VALUE_PAIR)) {
        text += (first ? "" : ",") + indexText(shortValue(childOfType(pair, T::NAME))) + "=" +
                compactValue(childOfType(pair, T::VALUE));
        first = false;
    }
    return text + ")";
}

// An element value as javap -v writes it with indexes: I#5, e#7.#8, c#9,
// @#10(...), [I#5,I#6].
std::string compactValue(const RefAST& value)
{
    const char tag = elementValueTag(value);
    switch (tag) {
    case 'e':
        return "e" + indexText(shortValue(childOfType(value, T::TYPE))) + "." +
               indexText(shortValue(childOfType(value, T::NAME)));
    case 'c':
        return "c" + indexText(shortValue(childOfType(value, T::CLASS_INDEX)));
    case '@':
        return "@" + compactAnnotation(childOfType(value, T::ANNOTATION));
    // Arrays nest by recursion, with each element written compactly and joined by commas with no
    // spaces.
    case '[': {
        std::string text = "[";
        bool first = true;
        for (const RefAST& element : childrenOfType(childOfType(value, T::ARRAY_VALUES), T::VALUE)) {
            text += (first ? "" : ",") + compactValue(element);
            first = false;
        }
        return text + "]";
    }
    default:
        // Every other tag, the constant kinds, is written as the tag letter followed by its pool
        // index.
        return std::string(1, tag) + indexText(shortValue(childOfType(value, T::VALUE_INDEX)));
    }
}

// Counts that a class ending inside a list can state beyond what it holds.
bool countsAgree(const RefAST& node)
{
    if (!node)
        return true;
    const int type = node->getType();
    if ((type == T::VALUE_PAIRS || type == T::ARRAY_VALUES) &&
        shortValue(node) != static_cast<std::uint16_t>(node->getNumberOfChildren()))
        return false;
    for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
        if (!countsAgree(child))
            return false;
    return true;
}

} // namespace

// Adds count=N only when the stated 16-bit count differs from the children present, so a stated 3
// with 2 children gives count=3; countNode must not be null, because its children are counted
// directly.
void TextWriting::listCount(std::string& header, const RefAST& countNode) const
{
    const std::uint16_t stated = shortValue(countNode);
    if (stated != static_cast<std::uint16_t>(countNode->getNumberOfChildren()))
        header += " count=" + std::to_string(stated);
}

void TextWriting::attributes(const RefAST& countNode, int indent)
{
    for (const AttributeNode& attribute : attributesUnder(countNode))
        this->attribute(attribute, indent);
}

// Dispatches on the kind node's token type; most cases write a header through attributeHeader and,
// for tables, one row per entry two columns deeper, with pool descriptions as trailing comments.
void TextWriting::attribute(const AttributeNode& attribute, int indent)
{
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    const std::string rowPad(static_cast<std::size_t>(indent + 2), ' ');
    const RefAST& kind = attribute.kind;
    const std::string name = attributeName(kind);
    // A null kind writes nothing.
    if (!kind)
        return;
    const auto line = [&](const std::string& text, const std::string& comment) {
        out << withComment(pad + text, indent, comment) << '\n';
    };
    const auto row = [&](const std::string& text, const std::string& comment) {
        out << withComment(rowPad + text, indent + 2, comment) << '\n';
    };
    switch (kind->getType()) {
    case T::ATTR_CODE:
        // Code attributes are written entirely by writeCodeAttribute, which has its own layout.
        writeCodeAttribute(*this, attribute, indent);
        return;
    case T::ATTR_CONSTANT_VALUE:
    case T::ATTR_SOURCE_FILE: {
        const std::uint16_t index = shortValue(kind);
        // SourceFile gets the plain description of its index, while ConstantValue gets the
        // instruction-comment form that operands use.
        const std::string comment =
            kind->getType() == T::ATTR_SOURCE_FILE ? pool.describe(index) : pool.instructionComment(index);
        line(attributeHeader(attribute, name, " " + indexText(index)), comment);
        return;
    }
    case T::ATTR_SIGNATURE: {
        const std::uint16_t index = shortValue(childOfType(kind, T::SIGNATURE_INDEX));
        line(attributeHeader(attribute, name, " " + indexText(index)), pool.describe(index));
        return;
    }
    case T::ATTR_EXCEPTIONS: {
        std::vector<std::string> indexes, names;
        for (const RefAST& thrown : childrenOfType(kind, T::EXCEPTION_CLASS)) {
            indexes.push_back(indexText(shortValue(thrown)));
            names.push_back(classComment(shortValue(thrown)));
        }
        // The header lists #a, #b and the comment reads "throws" followed by the class names; with
        // no classes, both the list and the comment are empty.
        std::string header = attributeHeader(attribute, name, indexes.empty() ? "" : " " + joined(indexes, ", "));
        listCount(header, kind);
        line(header, names.empty() ? "" : "throws " + joined(names, ", "));
        return;
    }
    case T::ATTR_SYNTHETIC:
    case T::ATTR_DEPRECATED:
        line(attributeHeader(attribute, name, " true"), "");
        return;
    case T::ATTR_PMG:
        line(attributeHeader(attribute, name,
                             " " + indexText(shortValue(childOfType(kind, T::NAME))) + ", " +
                                 indexText(shortValue(childOfType(kind, T::CLASS_INFO)))),
             "");
        return;
    case T::ATTR_ENCLOSINGMETHOD: {
        const std::uint16_t owner = shortValue(childOfType(kind, T::CLASS_INFO));
        const std::uint16_t method = shortValue(childOfType(kind, T::METHOD_INFO));
        std::string comment = classComment(owner);
        // A method index of 0 means the class lies in no method, so only the owner is described,
        // while the header still writes #owner.#0.
        if (method != 0)
            comment += "." + pool.describe(method);
        line(attributeHeader(attribute, name, " " + indexText(owner) + "." + indexText(method)), comment);
        return;
    }
    case T::ATTR_LINE_NUMBER_TABLE:
        line(attributeHeader(attribute, name, ""), "");
        for (const RefAST& entry : childrenOfType(kind, T::LINE_NUMBER_ENTRY))
            row("line " + std::to_string(shortValue(childOfType(entry, T::LINE_NUMBER))) + ": " +
                    std::to_string(shortValue(childOfType(entry, T::START_PC))),
                "");
        return;
    case T::ATTR_LOCAL_VARIABLE_TABLE: {
        std::string header = attributeHeader(attribute, name, "");
        listCount(header, kind);
        line(header, "");
        std::vector<LocalVariableRow> rows;
        // Entries are turned into the same row model that LocalVariableTypeTable decoding
        // produces, so both tables print through localVariableRows.
        for (const RefAST& entry : childrenOfType(kind, T::LOCAL_VARIABLE_TABLE_ENTRY)) {
            LocalVariableRow variable;
            variable.start.value = shortValue(childOfType(entry, T::START_PC));
            variable.length = shortValue(childOfType(entry, T::LENGTH));
            variable.name = shortValue(childOfType(entry, T::NAME));
            variable.descriptor = shortValue(childOfType(entry, T::TYPE));
            variable.slot = shortValue(childOfType(entry, T::INDEX));
            rows.push_back(variable);
        }
        localVariableRows(rows, indent + 2);
        return;
    }
    case T::ATTR_STACK_MAP: {
        line(attributeHeader(attribute, name, ""), "");
        // Each frame child repeats the ATTR_STACK_MAP type, and the locals node's own value is the
        // frame's offset; class indexes met in the locals and then the stack are collected into
        // one comment for the row.
        for (const RefAST& frame : childrenOfType(kind, T::ATTR_STACK_MAP)) {
            const RefAST locals = childOfType(frame, T::ATTR_STACK_MAP_LOCALS);
            std::vector<std::uint16_t> classes;
            std::string text = std::to_string(shortValue(locals)) + ": frame locals=" +
                               stackMapItems(locals, classes) + " stack=" +
                               stackMapItems(childOfType(frame, T::ATTR_STACK_MAP_ITEMS), classes);
            row(text, classList(classes));
        }
        return;
    }
    case T::ATTR_INNER_CLASSES:
        line(attributeHeader(attribute, name, ""), "");
        for (const RefAST& entry : childrenOfType(kind, T::INNER_CLASS)) {
            const std::uint16_t inner = shortValue(childOfType(entry, T::INNER_CLASS_INFO));
            const std::uint16_t outer = shortValue(childOfType(entry, T::OUTER_CLASS_INFO));
            const std::uint16_t innerName = shortValue(childOfType(entry, T::INNER_CLASS_NAME));
            const std::uint16_t flags = shortValue(childOfType(entry, T::INNER_ACCESS_FLAGS));
            // The comment reads the modifiers, then name= when there is a simple-name index
            // (nonzero), then the class, and where the outer index is nonzero the enclosing class.
            std::string comment = modifiersText(flags, FlagContext::InnerClass);
            if (innerName != 0)
                comment += pool.describe(innerName) + "=";
            comment += "class " + classComment(inner);
            if (outer != 0)
                comment += " of class " + classComment(outer);
            row(indexText(inner) + ", " + indexText(outer) + ", " + indexText(innerName) + ", " + hex4(flags), comment);
        }
        return;
    case T::ATTR_RUNTIMEVISIBLEANNOTATIONS:
    case T::ATTR_RUNTIMEINVISIBLEANNOTATIONS: {
        std::string header = attributeHeader(attribute, name, "");
        listCount(header, kind);
        line(header, "");
        for (const RefAST& annotation : childrenOfType(kind, T::ANNOTATION)) {
            // A count mismatch aborts the whole text with TextWritingError, which writeClassText
            // turns into a false return and a message.
            if (!countsAgree(annotation))
                throw TextWritingError{"an annotation of " + name + " states more element values than the class holds"};
            row(compactAnnotation(annotation), annotationText(annotation, pool));
        }
        return;
    }
    case T::ANNOTATION_DEFAULT: {
        const RefAST value = childOfType(kind, T::VALUE);
        // The check runs before the header is written, so a failing default adds no line for this
        // attribute.
        if (!countsAgree(value))
            throw TextWritingError{"the AnnotationDefault states more element values than the class holds"};
        line(attributeHeader(attribute, name, ""), "");
        row("default_value: " + compactValue(value), elementValueText(value, pool));
        return;
    }
    case T::ATTR_UNKNOWN:
        rawAttribute(attribute, indent);
        return;
    default:
        // Any kind not handled above aborts the text rather than being dropped.
        throw TextWritingError{"an attribute of an unexpected kind (" + std::string(kind->typeName()) + ")"};
    }
}

// Writes a fixed header row, then for each row: the start right-aligned in 5, the length in 8 and
// the slot in 6, then two spaces, the name index padded to 7 and the descriptor index. Start 0,
// length 12, slot 1, name #5, descriptor #6 gives "    0      12     1  #5     #6".
void TextWriting::localVariableRows(const std::vector<LocalVariableRow>& rows, int indent)
{
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    out << pad << "Start  Length  Slot  Name   Signature\n";
    // javap's columns: start in five, length in seven after a blank, slot in five after a blank.
    const auto column = [](std::string& line, const std::string& value, std::size_t width) {
        line.append(value.size() < width ? width - value.size() : 0, ' ');
        line += value;
    };
    for (const LocalVariableRow& row : rows) {
        std::string line = pad;
        column(line, std::to_string(row.start.value), 5);
        column(line, std::to_string(row.length), 8);
        column(line, std::to_string(row.slot), 6);
        line += "  ";
        const std::string name = indexText(row.name);
        line += name;
        // Names of six or more characters get one space, so the descriptor column shifts instead
        // of touching the name.
        line.append(name.size() < 6 ? 7 - name.size() : 1, ' ');
        line += indexText(row.descriptor);
        out << withComment(std::move(line), indent, described(row.name) + " " + described(row.descriptor))
            << '\n';
    }
}

// Tags up to 6 print by name; 7 prints its class index and records it for the comment, 8 prints
// the offset of the uninitialized value, and anything higher prints as "tag N".
std::string TextWriting::typeText(const VerificationType& type, std::vector<std::uint16_t>& classes) const
{
    if (type.tag == 7) {
        classes.push_back(type.index);
        return indexText(type.index);
    }
    if (type.tag == 8)
        return "uninitialized " + std::to_string(type.offset.value);
    if (type.tag > 8)
        return "tag " + std::to_string(type.tag);
    return verificationTypeName(type.tag);
}

// An empty list prints as [] and a non-empty one as [ a, b ], for example [ #7, #9 ].
std::string TextWriting::typeList(const std::vector<VerificationType>& types, std::vector<std::uint16_t>& classes) const
{
    if (types.empty())
        return "[]";
    std::string text = "[";
    for (std::size_t i = 0; i < types.size(); ++i)
        text += (i == 0 ? " " : ", ") + typeText(types[i], classes);
    return text + " ]";
}

// Maps each item token to its numeric tag, so the tree form and decoded StackMapTable frames share
// typeText; an unknown item token uses its own value as the tag, which above 8 prints as "tag N".
std::string TextWriting::stackMapItems(const RefAST& list, std::vector<std::uint16_t>& classes) const
{
    std::vector<VerificationType> types;
    for (RefAST item = list ? list->getFirstChild() : nullAST; item; item = item->getNextSibling()) {
        VerificationType type;
        switch (item->getType()) {
        case T::ITEM_BOGUS: type.tag = 0; break;
        case T::ITEM_INTEGER: type.tag = 1; break;
        case T::ITEM_FLOAT: type.tag = 2; break;
        case T::ITEM_DOUBLE: type.tag = 3; break;
        case T::ITEM_LONG: type.tag = 4; break;
        case T::ITEM_NULL: type.tag = 5; break;
        case T::ITEM_UNINITIALIZEDTHIS: type.tag = 6; break;
        case T::ITEM_OBJECT: type.tag = 7; type.index = shortValue(item); break;
        case T::ITEM_UNINITIALIZED: type.tag = 8; type.offset.value = shortValue(item); break;
        default: type.tag = static_cast<std::uint8_t>(shortValue(item)); break;
        }
        types.push_back(type);
    }
    return typeList(types, classes);
}

// Gives "#N name" for each collected class index, in order and with duplicates kept, joined by
// commas.
std::string TextWriting::classList(const std::vector<std::uint16_t>& classes) const
{
    std::vector<std::string> names;
    for (const std::uint16_t index : classes)
        names.push_back(indexText(index) + " " + classComment(index));
    return joined(names, ", ");
}

// Each frame prints its offset and kind name, then only what that kind carries: the chop count,
// one stack item, the appended locals, or the full locals and stack; other kinds add nothing.
void TextWriting::frameRows(const std::vector<FrameModel>& frames, int indent)
{
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    for (const FrameModel& frame : frames) {
        std::vector<std::uint16_t> classes;
        std::string text = std::to_string(frame.at.value) + ": " + frameKindName(frame.kind);
        switch (frame.kind) {
        case FrameKind::Chop:
            text += " " + std::to_string(frame.chopped);
            break;
        case FrameKind::SameLocals1:
        case FrameKind::SameLocals1Extended:
            text += " stack=" + typeList(frame.stack, classes);
            break;
        case FrameKind::Append:
            text += " locals=" + typeList(frame.locals, classes);
            break;
        case FrameKind::Full:
        case FrameKind::StackMapEntry:
            text += " locals=" + typeList(frame.locals, classes) + " stack=" + typeList(frame.stack, classes);
            break;
        default:
            break;
        }
        out << withComment(pad + text, indent, classList(classes)) << '\n';
    }
}

// StackMapTable and LocalVariableTypeTable are first tried as structured rows; if decoding fails,
// they fall back like every other unknown attribute to a "bytes" header, optional decoded comment
// lines and a hex dump of the contents.
void TextWriting::rawAttribute(const AttributeNode& attribute, int indent)
{
    const std::string& name = attribute.unknownName;
    static const std::vector<unsigned char> none;
    // A missing raw buffer counts as empty, so the header is still written with no hex lines.
    const std::vector<unsigned char>& info = attribute.raw ? *attribute.raw : none;
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    if (name == "StackMapTable") {
        std::vector<FrameModel> frames;
        if (readStackMapTable(info, frames)) {
            out << pad << attributeHeader(attribute, name, "") << '\n';
            frameRows(frames, indent + 2);
            return;
        }
    } else if (name == "LocalVariableTypeTable") {
        std::vector<LocalVariableRow> rows;
        if (readLocalVariableTypeTable(info, rows)) {
            out << pad << attributeHeader(attribute, name, "") << '\n';
            localVariableRows(rows, indent + 2);
            return;
        }
    }
    out << pad << attributeHeader(attribute, name, " bytes") << '\n';
    if (hasAttributeDecoder(name)) {
        const DecodedAttribute decoded = decodeAttribute(name, info, pool);
        const std::string rowPad(static_cast<std::size_t>(indent + 2), ' ');
        for (const DecodedLine& decodedLine : decoded.lines) {
            if (decodedLine.depth == 0)
                continue; // the attribute's own line: the header says it
            // Decoded lines become comments indented two spaces per level beyond depth 1, so depth
            // 1 sits right after "// " and depth 3 four spaces further in.
            std::string text = rowPad + "// " + std::string(static_cast<std::size_t>(2 * (decodedLine.depth - 1)), ' ') +
                               oneLine(decodedLine.text);
            if (!decodedLine.comment.empty())
                text += "  // " + oneLine(decodedLine.comment);
            out << text << '\n';
        }
        // An incomplete decode notes its error after the lines it did produce, and the hex dump
        // still follows.
        if (!decoded.complete)
            out << rowPad << "// error: " << decoded.errorText() << '\n';
    }
    // The hex dump has no prefixes and always follows the header, decoded or not.
    hexLines(info, indent + 2, "", "");
}

// ---- The class ------------------------------------------------------------------

void TextWriting::poolEntries()
{
    const RefAST poolNode = siblingOfType(root, T::CONSTANT_POOL);
    // slots starts at 1 for the unused index 0, so with N entry children the expected count is
    // N+1; only a different stated count is written out.
    std::size_t slots = 1;
    for (RefAST entry = poolNode ? poolNode->getFirstChild() : nullAST; entry; entry = entry->getNextSibling())
        ++slots;
    out << "Constant pool:";
    if (poolNode && shortValue(poolNode) != slots)
        out << " count=" << shortValue(poolNode);
    out << '\n';
    std::uint32_t index = 0;
    for (RefAST entry = poolNode ? poolNode->getFirstChild() : nullAST; entry; entry = entry->getNextSibling()) {
        // index counts every child, including the CONSTANT_CONTINUED placeholders that take a
        // slot, so the numbering stays aligned with pool indexes while the placeholder lines
        // themselves are skipped.
        ++index;
        const int type = entry->getType();
        if (type == T::CONSTANT_CONTINUED)
            continue;
        std::string value;
        bool commented = true;
        const auto pair = [&](char separator) {
            return indexText(shortChild(entry, 0)) + separator + indexText(shortChild(entry, 1));
        };
        const auto valueAt = [&entry](std::uint32_t skip) {
            // The entry must be a ValueAST; offset 1 skips the one-byte tag, so a float's four
            // bytes, or a double's high word at 1 and low word at 5, come from the class bytes
            // rather than the tree, which keeps NaN bits.
            return dynamic_cast<const ValueAST&>(*entry).byteRange().start + skip;
        };
        switch (type) {
        case T::CONSTANT_UTF8: {
            const std::string text = entry->getText();
            // Plain Utf8 text is written bare, anything else is quoted and escaped.
            value = isPlainModifiedUtf8(text) ? text : quotedModifiedUtf8(text);
            commented = false;
            break;
        }
        case T::CONSTANT_UNICODE:
            value = quotedUnits(dynamic_cast<const WStringAST&>(*entry).getValue());
            commented = false;
            break;
        case T::CONSTANT_INTEGER:
            value = std::to_string(dynamic_cast<const IntAST&>(*entry).getValue());
            commented = false;
            break;
        case T::CONSTANT_FLOAT:
            value = floatValueText(bigEndianAt(bytes, valueAt(1), 4));
            commented = false;
            break;
        case T::CONSTANT_LONG:
            value = std::to_string(dynamic_cast<const LongAST&>(*entry).getValue()) + "l";
            commented = false;
            break;
        case T::CONSTANT_DOUBLE:
            value = doubleValueText(std::uint64_t(bigEndianAt(bytes, valueAt(1), 4)) << 32 |
                                    bigEndianAt(bytes, valueAt(5), 4));
            commented = false;
            break;
        case T::CONSTANT_CLASS:
        case T::CONSTANT_METHODTYPE:
        case T::CONSTANT_MODULE:
        case T::CONSTANT_PACKAGE:
            value = indexText(shortValue(entry));
            break;
        case T::CONSTANT_STRING:
            value = indexText(shortChild(entry, 0));
            break;
        case T::CONSTANT_FIELDREF:
        case T::CONSTANT_METHODREF:
        case T::CONSTANT_INTERFACEMETHODREF:
            value = pair('.');
            break;
        case T::CONSTANT_NAMEANDTYPE:
        case T::CONSTANT_DYNAMIC:
        case T::CONSTANT_INVOKEDYNAMIC:
            value = pair(':');
            break;
        case T::CONSTANT_METHODHANDLE:
            // MethodHandle writes its first child as a bare number and the second as an index, for
            // example 6:#20.
            value = std::to_string(shortChild(entry, 0)) + ":" + indexText(shortChild(entry, 1));
            break;
        default:
            throw TextWritingError{"constant-pool entry #" + std::to_string(index) + " is of no kind the text knows"};
        }
        // javap's columns: the index right-aligned in five, the kind left-aligned in eighteen.
        const std::string number = indexText(index);
        const char* kind = ConstantPoolView::kindName(type);
        // The index is right-aligned in 5, then " = ", then the kind padded to 19 characters with
        // at least one space, then the value, so #7 becomes "   #7 = " followed by the kind.
        std::string line(number.size() < 5 ? 5 - number.size() : 0, ' ');
        line += number;
        line += " = ";
        line += kind;
        line.append(std::strlen(kind) < 18 ? 19 - std::strlen(kind) : 1, ' ');
        line += value;
        if (commented) {
            // References pad the value to 14 characters before the description comment; literal
            // entries get no comment, since their value already says it all.
            line.append(value.size() < 14 ? 14 - value.size() : 0, ' ');
            line += " // ";
            line += described(index);
        }
        line += '\n';
        out << line;
    }
}

// Writes the member line with #name:#descriptor and a declaration comment, then the flags line
// with the hex value and flag names, then the member's attributes four columns in.
void TextWriting::member(const RefAST& info, bool method, bool inInterface)
{
    const MemberNodes parts(info);
    const std::string declaration =
        method ? methodDeclaration(info, pool, inInterface) : fieldDeclaration(info, pool);
    out << withComment(std::string(method ? "  method " : "  field ") + indexText(parts.nameIndex) + ":" +
                           indexText(parts.descriptorIndex),
                       2, declaration)
        << '\n';
    out << withComment("    flags: " + hex4(parts.accessFlags), 4,
                       joined(flagNames(parts.accessFlags, method ? FlagContext::Method : FlagContext::Field), ", "))
        << '\n';
    attributes(childOfType(info, method ? T::METHOD_ATTRIBUTES : T::FIELD_ATTRIBUTES), 4);
}

void TextWriting::wholeClass()
{
    const ClassNodes nodes(root);
    const RefAST version = siblingOfType(root, T::VERSION);
    // A THIS_INTERFACE header marks an interface, and that flag is passed to member for method
    // declarations.
    const bool isInterface = nodes.header && nodes.header->getType() == T::THIS_INTERFACE;
    // Falls back to "the class" when the pool gives no name for this class.
    out << "// " << (pool.thisClassName().empty() ? std::string("the class") : javapName(pool.thisClassName()))
        << " as text; quillon-cli asm turns it back into the class file.\n";
    out << "minor version: " << shortValue(childOfType(version, T::MINOR)) << '\n';
    out << "major version: " << shortValue(childOfType(version, T::MAJOR)) << '\n';
    const std::uint16_t flags = shortValue(childOfType(nodes.header, T::ACCESS_FLAGS));
    out << withComment("flags: " + hex4(flags), 0, joined(flagNames(flags, FlagContext::Class), ", ")) << '\n';
    const std::uint16_t thisClass = shortValue(childOfType(nodes.header, T::CLASS_INFO));
    out << withComment("this_class: " + indexText(thisClass), 0, classComment(thisClass)) << '\n';
    // A superclass index of 0 gives super_class: #0 with an empty comment through classComment.
    const std::uint16_t superClass = shortValue(childOfType(childOfType(nodes.header, T::EXTENDS), T::CLASS_INFO));
    out << withComment("super_class: " + indexText(superClass), 0, classComment(superClass)) << '\n';
    std::vector<std::string> interfaces, names;
    for (const RefAST& entry : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO)) {
        interfaces.push_back(indexText(shortValue(entry)));
        names.push_back(classComment(shortValue(entry)));
    }
    out << withComment("interfaces:" + (interfaces.empty() ? std::string() : " " + joined(interfaces, ", ")), 0,
                       joined(names, ", "))
        << '\n';
    poolEntries();
    out << "{\n";
    // first is shared by fields and methods, so a blank line separates every member but none
    // precedes the first one.
    bool first = true;
    for (const RefAST& field : childrenOfType(nodes.fields, T::FIELD_INFO)) {
        out << (first ? "" : "\n");
        member(field, false, isInterface);
        first = false;
    }
    for (const RefAST& method : childrenOfType(nodes.methods, T::METHOD_INFO)) {
        out << (first ? "" : "\n");
        member(method, true, isInterface);
        first = false;
    }
    out << "}\n";
    // Class attributes come after the closing brace at indent 0.
    attributes(nodes.attributes, 0);
}

bool writeClassText(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                    std::string& error)
{
    // A TextWritingError from any step becomes false plus its message; whatever was written before
    // the failure stays in the stream.
    try {
        TextWriting writing(out, classRoot, bytes);
        writing.wholeClass();
        return true;
    } catch (const TextWritingError& failure) {
        error = failure.text;
        return false;
    }
}

namespace {
// Declared ahead so writeMethodCodeText can wrap it in the same error handling.
bool methodCode(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                const std::string& name, const std::string& descriptor, std::string& error);
} // namespace

bool writeMethodCodeText(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                         const std::string& name, const std::string& descriptor, std::string& error)
{
    try {
        return methodCode(out, classRoot, bytes, name, descriptor, error);
    } catch (const TextWritingError& failure) {
        error = failure.text;
        return false;
    }
}

namespace {

// Finds the first method whose name and descriptor Utf8s match exactly, skipping methods whose
// indexes are not readable Utf8s. Only that method's first Code attribute is written, at indent 0;
// if the match has no code, the search ends with an error instead of looking at later methods.
bool methodCode(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                const std::string& name, const std::string& descriptor, std::string& error)
{
    TextWriting writing(out, classRoot, bytes);
    const ClassNodes nodes(classRoot);
    for (const RefAST& method : childrenOfType(nodes.methods, T::METHOD_INFO)) {
        const MemberNodes parts(method);
        std::string methodName, methodDescriptor;
        if (!writing.pool.utf8At(parts.nameIndex, methodName) ||
            !writing.pool.utf8At(parts.descriptorIndex, methodDescriptor) || methodName != name ||
            methodDescriptor != descriptor)
            continue;
        for (const AttributeNode& attribute : parts.attributes) {
            if (attribute.kind && attribute.kind->getType() == T::ATTR_CODE) {
                writeCodeAttribute(writing, attribute, 0);
                return true;
            }
        }
        error = "the method " + name + descriptor + " has no code";
        return false;
    }
    error = "the class has no method " + name + descriptor;
    return false;
}

} // namespace
