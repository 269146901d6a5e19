// Reads the class text (ClassText.hpp) into the model: the header, the
// constant pool, the fields and methods, and the attributes.
#include "TextReading.hpp"

#include "Mnemonics.hpp"
#include "ParserSupport.hpp"
#include "TextEscapes.hpp"
#include "TextLayout.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Pairs an attribute's name with the form the reader parses it by; kStructured is a table of
// these.
struct StructuredName {
    const char* name;
    AttributeForm form;
};

// structuredForm searches this table from the top. Both annotation attribute names share one form.
// Any name not listed here can only be read as raw bytes, with "bytes" after its colon.
const StructuredName kStructured[] = {
    {"Code", AttributeForm::Code},
    {"ConstantValue", AttributeForm::ConstantValue},
    {"Exceptions", AttributeForm::Exceptions},
    {"LineNumberTable", AttributeForm::LineNumbers},
    {"LocalVariableTable", AttributeForm::LocalVariables},
    {"SourceFile", AttributeForm::SourceFile},
    {"StackMap", AttributeForm::StackMap},
    {"InnerClasses", AttributeForm::InnerClasses},
    {"Synthetic", AttributeForm::Synthetic},
    {"Deprecated", AttributeForm::Deprecated},
    {"PMGClass", AttributeForm::PMGClass},
    {"Signature", AttributeForm::Signature},
    {"EnclosingMethod", AttributeForm::EnclosingMethod},
    {"RuntimeVisibleAnnotations", AttributeForm::Annotations},
    {"RuntimeInvisibleAnnotations", AttributeForm::Annotations},
    {"AnnotationDefault", AttributeForm::AnnotationDefault},
    {"StackMapTable", AttributeForm::StackMapTable},
    {"LocalVariableTypeTable", AttributeForm::LocalVariableTypes},
};

// The parser's bounds: deeper nesting would not read back.
const int kMaxNesting = kMaxElementValueNesting;

// A float or double as Java writes it (1.5f, -0.0, 1.0E-5, NaN, Infinity),
// with or without its suffix.
bool readRealBits(const std::string& text, bool single, std::uint64_t& bits)
{
    // Works on a copy so the suffix can be dropped without touching the caller's text.
    std::string number = text;
    const char suffix = single ? 'f' : 'd';
    // The suffix matches in either case. For a float, 'f' - 'a' + 'A' is 'F', so "1.5F" and "1.5f"
    // both become "1.5". A 'd' on a float is kept and then fails the character check below.
    if (!number.empty() && (number.back() == suffix || number.back() == suffix - 'a' + 'A'))
        number.pop_back();
    // A plain NaN always maps to one fixed bit pattern. Any other NaN payload has to come through
    // the bits= form that readPool offers.
    if (number == "NaN") {
        bits = single ? 0x7FC00000ull : 0x7FF8000000000000ull;
        return true;
    }
    // The sign is stripped only for the character check. strtof and strtod still get the signed
    // text, so "-Infinity" parses as negative infinity.
    const std::string unsignedPart = !number.empty() && (number[0] == '-' || number[0] == '+') ? number.substr(1) : number;
    // Only digits, '.', 'e', 'E' and signs may appear, apart from the exact word Infinity. This
    // turns away forms the C library would also accept, such as "0x1p3", "inf" or "nan", and also
    // "-NaN", whose letters fail here.
    if (unsignedPart != "Infinity" && unsignedPart.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    // A lone sign, or nothing at all, leaves nothing to parse.
    if (unsignedPart.empty())
        return false;
    // strtof and strtod report through `end` how far they read. The final comparison insists the
    // whole text was consumed, so "1.5.2" fails at its second point.
    char* end = nullptr;
    if (single) {
        const float value = std::strtof(number.c_str(), &end);
        std::uint32_t raw;
        // memcpy reads the float's bit pattern without breaking aliasing rules. The 32 bits are
        // then widened into the 64-bit result.
        std::memcpy(&raw, &value, sizeof raw);
        bits = raw;
    } else {
        const double value = std::strtod(number.c_str(), &end);
        std::memcpy(&bits, &value, sizeof bits);
    }
    return end == number.c_str() + number.size();
}

} // namespace

// Sets `form` only on a match. On false the caller's value is left as it was.
bool structuredForm(const std::string& name, AttributeForm& form)
{
    for (const StructuredName& known : kStructured) {
        if (name == known.name) {
            form = known.form;
            return true;
        }
    }
    return false;
}

TextReading::TextReading(const std::vector<SourceLine>& lines, Diagnostics& diagnostics)
    : m_lines(lines), m_diagnostics(diagnostics)
{
}

// Skips blank lines by advancing m_next for good, so a later take returns the same line. Returns
// null once the lines run out.
const SourceLine* TextReading::peek()
{
    while (m_next < m_lines.size() && m_lines[m_next].blank())
        ++m_next;
    return m_next < m_lines.size() ? &m_lines[m_next] : nullptr;
}

// Callers peek first so that a line remains. readHeader leaves the "Constant pool:" line unread
// for exactly this, and readPool takes it.
const SourceLine& TextReading::take()
{
    const SourceLine* line = peek();
    ++m_next;
    return *line;
}

// Never returns. The error points at the first non-blank column of `line`.
void TextReading::failAtLine(const SourceLine& line, const std::string& text)
{
    throw TextError{{line.number, columnOf(line, line.begin)}, text};
}

// ---- Header and pool ----------------------------------------------------------------

void TextReading::readClass(ClassModel& model)
{
    // Kept so later steps can reach the model being filled.
    m_model = &model;
    readHeader(model);
    readPool(model);
    // The pool editor is built only after the pool and this_class have been read. Members and
    // attributes, read after this, may need it.
    m_editor = std::make_unique<PoolEditor>(model.pool, model.thisClass);
    readMembers(model);
    // A parent indent of -1 lets every remaining line belong to the class's attributes, whatever
    // its indentation.
    readAttributes(model.attributes, -1, false, false);
}

void TextReading::readHeader(ClassModel& model)
{
    // Header lines may come in any order. These flags catch a key given twice, and after the loop
    // they catch required keys that are missing.
    bool minor = false, major = false, flags = false, thisClass = false, superClass = false, interfaces = false;
    for (;;) {
        const SourceLine* line = peek();
        // The error position is one line past the end of the text.
        if (!line)
            throw TextError{{static_cast<int>(m_lines.size()) + 1, 1}, "expected Constant pool:, found the end of the text"};
        LineCursor cursor(*line);
        // The "Constant pool:" line is only peeked, not taken, so readPool reads it again.
        if (cursor.takeWord("Constant")) {
            if (!cursor.takeWord("pool") || !cursor.take(':'))
                cursor.expected("Constant pool:");
            break;
        }
        take();
        // Marks a key as seen, or fails at the current line when the key was already given.
        const auto once = [&](bool& seen, const char* key) {
            if (seen)
                failAtLine(*line, std::string(key) + " is given twice");
            seen = true;
        };
        // Peeked, not taken, so the takeWord calls below can still match the key.
        const std::string key = cursor.peekWord();
        if (key == "minor" || key == "major") {
            const bool isMinor = key == "minor";
            cursor.word();
            if (!cursor.takeWord("version"))
                cursor.expected("version");
            cursor.expect(':', "':'");
            // Duplicates are reported only after the key and colon have been checked, so a
            // malformed line fails on its syntax first.
            once(isMinor ? minor : major, isMinor ? "minor version" : "major version");
            (isMinor ? model.minor : model.major) =
                static_cast<std::uint16_t>(cursor.integer("a version number", 0, 0xFFFF));
        } else if (cursor.takeWord("flags")) {
            cursor.expect(':', "':'");
            once(flags, "flags");
            model.flags = static_cast<std::uint16_t>(cursor.integer("the flags (0x0021)", 0, 0xFFFF));
        } else if (cursor.takeWord("this_class")) {
            cursor.expect(':', "':'");
            once(thisClass, "this_class");
            model.thisClass = cursor.poolIndex("this_class");
        } else if (cursor.takeWord("super_class")) {
            cursor.expect(':', "':'");
            once(superClass, "super_class");
            model.superClass = cursor.poolIndex("super_class (#0 for none)");
        } else if (cursor.takeWord("interfaces")) {
            cursor.expect(':', "':'");
            once(interfaces, "interfaces");
            // "interfaces:" with nothing after it stands for an empty list. Otherwise indices are
            // separated by commas.
            if (!cursor.atEnd()) {
                do
                    model.interfaces.push_back(cursor.poolIndex("an interface"));
                while (cursor.take(','));
            }
        } else {
            cursor.expected("minor version:, major version:, flags:, this_class:, super_class:, interfaces: or "
                            "Constant pool:");
        }
        // Each header line must end after its value.
        cursor.expectEnd();
    }
    // Not null, because the loop only breaks on the Constant pool line.
    const SourceLine& poolLine = *peek();
    const auto missing = [&](bool seen, const char* key) {
        if (!seen)
            failAtLine(poolLine, std::string("expected ") + key + " before the constant pool");
    };
    // interfaces: is optional. Every other key must appear, and a missing one is reported at the
    // pool's first line.
    missing(major, "major version:");
    missing(minor, "minor version:");
    missing(flags, "flags:");
    missing(thisClass, "this_class:");
    missing(superClass, "super_class:");
}

void TextReading::readPool(ClassModel& model)
{
    {
        // readHeader has already checked the "Constant pool:" words, so their results are ignored
        // here. Only the optional "count = N" is read.
        LineCursor cursor(take());
        cursor.takeWord("Constant");
        cursor.takeWord("pool");
        cursor.take(':');
        if (cursor.takeWord("count")) {
            cursor.expect('=', "'='");
            // The stated count is kept apart from the real number of slots, so the text can state
            // a count its entries do not match.
            model.pool.statedCount = static_cast<std::uint16_t>(cursor.integer("the pool's count", 0, 0xFFFF));
        }
        cursor.expectEnd();
    }
    std::vector<PoolEntry>& slots = model.pool.slots;
    // Entries run until the first line that does not start with '#', which is normally the '{'
    // before the members.
    while (const SourceLine* line = peek()) {
        LineCursor cursor(*line);
        if (cursor.peek() != '#')
            break;
        take();
        const std::size_t indexAt = cursor.offset();
        const std::uint16_t index = cursor.poolIndex("the entry's index");
        // Each index must equal the number of slots filled so far. After a Long at #5, for
        // example, the placeholder takes #6, so the next entry has to be #7.
        if (index != slots.size())
            cursor.failAt(indexAt, "expected #" + std::to_string(slots.size()) +
                                       ": the entries stand in order (the slot after a Long or Double is left out)");
        cursor.expect('=', "'='");
        const std::size_t kindAt = cursor.offset();
        const std::string kind = cursor.word();
        PoolEntry entry;
        // Looks up the kind among the tag names 1 to 20. Tags 13 and 14 are never accepted, and a
        // tag left at 0 means no name matched.
        for (std::uint8_t tag = 1; tag <= 20; ++tag)
            if (kind == PoolTag::name(tag) && tag != 13 && tag != 14)
                entry.tag = tag;
        if (entry.tag == 0)
            cursor.failAt(kindAt, "expected the kind of the entry (Utf8, Class, Methodref, ...), found \"" + kind + "\"");
        cursor.blanks();
        const std::size_t valueAt = cursor.offset();
        std::string error;
        switch (entry.tag) {
        // A quoted Utf8 value goes through the modified-UTF-8 escape reader, which advances `at`
        // past the closing quote. An unquoted value is the rest of the line, taken as it stands.
        case PoolTag::Utf8:
            if (cursor.peek() == '"') {
                std::size_t at = cursor.offset();
                if (!readQuotedModifiedUtf8(line->text, at, entry.bytes, error))
                    cursor.failAt(at, error);
                cursor.moveTo(at);
            } else {
                entry.bytes = cursor.rest();
                // An empty string must be written as "", because an unquoted empty rest is
                // rejected.
                if (entry.bytes.empty())
                    cursor.failAt(valueAt, "expected the text (\"\" for an empty one)");
            }
            break;
        // A Unicode entry is always quoted and is kept as units, not bytes.
        case PoolTag::Unicode: {
            std::size_t at = cursor.offset();
            if (cursor.peek() != '"')
                cursor.expected("the text in quotes");
            if (!readQuotedUnits(line->text, at, entry.units, error))
                cursor.failAt(at, error);
            cursor.moveTo(at);
            break;
        }
        // The range runs from INT32_MIN to 0xFFFFFFFF, so -1 and 4294967295 both end up as the
        // bits 0xFFFFFFFF.
        case PoolTag::Integer:
            entry.bits = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(cursor.integer("an int", INT32_MIN, 0xFFFFFFFFll)));
            break;
        case PoolTag::Long: {
            // word() may stop at a leading '-'. In that case the sign is taken and joined to the
            // digits, so "-5l" reads as "-5".
            std::string text = cursor.word();
            if (text.empty() && cursor.peek() == '-') {
                cursor.take('-');
                text = "-" + cursor.word();
            }
            if (!text.empty() && (text.back() == 'l' || text.back() == 'L'))
                text.pop_back();
            char* end = nullptr;
            // errno is cleared so that an overflowing value such as 9223372036854775808 can be
            // told apart from a clean parse.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || end != text.c_str() + text.size() || errno != 0)
                cursor.failAt(valueAt, "expected a long, as 123l");
            // Stored as the two's-complement bits of the long.
            entry.bits = static_cast<std::uint64_t>(value);
            break;
        }
        case PoolTag::Float:
        case PoolTag::Double: {
            const bool single = entry.tag == PoolTag::Float;
            // bits=0x... gives an exact pattern with 8 or 16 hex digits. It is the only way to
            // keep a NaN other than the fixed one readRealBits gives.
            if (cursor.takeWord("bits")) {
                cursor.expect('=', "'='");
                entry.bits = cursor.hexBits("the bits in hex (0x...)", single ? 8 : 16);
            } else {
                const std::string text = cursor.rest();
                if (!readRealBits(text, single, entry.bits))
                    cursor.failAt(valueAt, single ? "expected a float, as 1.5f, NaNf or bits=0x7fc00001"
                                                  : "expected a double, as 2.5d, NaNd or bits=0x7ff8000000000001");
            }
            break;
        }
        // These kinds hold one pool index.
        case PoolTag::Class:
        case PoolTag::String:
        case PoolTag::MethodType:
        case PoolTag::Module:
        case PoolTag::Package:
            entry.first = cursor.poolIndex("the entry it refers to");
            break;
        // These are written #C.#NT: the class, then the name and type.
        case PoolTag::Fieldref:
        case PoolTag::Methodref:
        case PoolTag::InterfaceMethodref:
            entry.first = cursor.poolIndex("the class");
            cursor.expect('.', "'.' between the class and the name and type (#C.#NT)");
            entry.second = cursor.poolIndex("the name and type");
            break;
        // These are written #N:#T. For the dynamic kinds the first index is the bootstrap method.
        case PoolTag::NameAndType:
        case PoolTag::Dynamic:
        case PoolTag::InvokeDynamic:
            entry.first = cursor.poolIndex(entry.tag == PoolTag::NameAndType ? "the name" : "the bootstrap method");
            cursor.expect(':', "':' (#N:#T)");
            entry.second = cursor.poolIndex(entry.tag == PoolTag::NameAndType ? "the descriptor" : "the name and type");
            break;
        // The reference kind is accepted as any byte from 0 to 255, with no further check here.
        case PoolTag::MethodHandle:
            entry.first = static_cast<std::uint16_t>(cursor.integer("the reference kind", 0, 255));
            cursor.expect(':', "':' (KIND:#R)");
            entry.second = cursor.poolIndex("the member");
            break;
        default:
            break;
        }
        cursor.expectEnd();
        // The lengths are checked after parsing, because the bytes or units are only known once
        // escapes have been decoded.
        if (entry.bytes.size() > 0xFFFF)
            cursor.failAt(valueAt, "a Utf8 entry holds at most 65535 bytes, this one " + std::to_string(entry.bytes.size()));
        if (entry.units.size() > 0xFFFF)
            cursor.failAt(valueAt, "a Unicode entry holds at most 65535 units");
        // A Long or Double takes two slots. The check runs before anything is pushed, so a wide
        // entry cannot pass the limit by its second slot.
        const bool wide = entry.tag == PoolTag::Long || entry.tag == PoolTag::Double;
        if (slots.size() + (wide ? 2 : 1) > 0x10000)
            failAtLine(*line, "the constant pool holds at most 65535 slots");
        slots.push_back(std::move(entry));
        // A default entry fills the unused slot after a wide one, which keeps later indices in
        // step with their slots.
        if (wide)
            slots.emplace_back();
    }
    // Records how many slots the text itself gave, apart from the stated count.
    model.pool.writtenSlots = slots.size();
}

// ---- Members ------------------------------------------------------------------------

bool TextReading::isMemberStart(const SourceLine& line)
{
    // A member's attributes end at '}' or at the next "field #" or "method #" line. This works
    // even when that line is indented like an attribute.
    LineCursor cursor(line);
    if (cursor.peek() == '}')
        return true;
    const std::string word = cursor.word();
    return (word == "field" || word == "method") && cursor.peek() == '#';
}

void TextReading::readMembers(ClassModel& model)
{
    // After the pool, a line holding only '{' must open the member list.
    const SourceLine* open = peek();
    if (!open)
        throw TextError{{static_cast<int>(m_lines.size()) + 1, 1}, "expected '{' and the fields and methods"};
    {
        LineCursor cursor(take());
        if (!cursor.take('{'))
            cursor.expected("'{' and the fields and methods, or a pool entry #N");
        cursor.expectEnd();
    }
    for (;;) {
        const SourceLine* line = peek();
        if (!line)
            throw TextError{{static_cast<int>(m_lines.size()) + 1, 1}, "expected '}' after the methods"};
        LineCursor cursor(take());
        // '}' closes the member list and ends the class's members.
        if (cursor.take('}')) {
            cursor.expectEnd();
            return;
        }
        const std::string word = cursor.word();
        if (word != "field" && word != "method")
            failAtLine(*line, "expected field #N:#D, method #N:#D or '}'");
        MemberModel member;
        // The member's position is kept for errors reported later.
        member.at = cursor.position();
        member.name = cursor.poolIndex("the name");
        cursor.expect(':', "':' between the name and the descriptor (#N:#D)");
        member.descriptor = cursor.poolIndex("the descriptor");
        cursor.expectEnd();
        // The flags line must be the next non-blank line after the member's header.
        const SourceLine* flagsLine = peek();
        // When no line is left, the cursor is built on the header line only so that one exists.
        // The throw below fires before it is used.
        LineCursor flags(flagsLine ? *flagsLine : *line);
        if (!flagsLine || !flags.takeWord("flags") || !flags.take(':'))
            throw TextError{flagsLine ? TextPosition{flagsLine->number, columnOf(*flagsLine, flagsLine->begin)}
                                      : member.at,
                            "expected the " + word + "'s flags: 0x0001"};
        take();
        member.flags = static_cast<std::uint16_t>(flags.integer("the flags (0x0001)", 0, 0xFFFF));
        flags.expectEnd();
        // The member's attributes are the lines indented deeper than its header. They also stop at
        // the next member or at '}'.
        readAttributes(member.attributes, line->indent, true, false);
        (word == "field" ? model.fields : model.methods).push_back(std::move(member));
    }
}

// ---- Attributes -----------------------------------------------------------------------

bool TextReading::isAttributeHeader(const SourceLine& line)
{
    // Inside Code this tells an attribute header apart from an instruction line. A quoted name
    // always starts an attribute.
    LineCursor cursor(line);
    if (cursor.peek() == '"')
        return true;
    const std::string name = cursor.word();
    // A word starting with a digit is an offset, as in "0: aload_0", so the line is an
    // instruction.
    if (name.empty() || !cursor.take(':') || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    AttributeForm form;
    // A bare "Name:" counts as a header only for a structured name such as "LineNumberTable:".
    // Otherwise it is a label on a line of its own.
    if (cursor.atEnd())
        return structuredForm(name, form);
    MnemonicMatch instruction;
    // "loop: goto 0" is an instruction, because goto is a mnemonic. "Foo: bytes 00" is a header,
    // because bytes is not one.
    return !findMnemonic(cursor.peekWord(), instruction);
}

void TextReading::readAttributes(std::vector<AttributeModel>& attributes, int parentIndent, bool inMember, bool inCode)
{
    while (const SourceLine* line = peek()) {
        // Stops at a line indented no deeper than the parent, or at the start of the next member.
        if (line->indent <= parentIndent || (inMember && isMemberStart(*line)))
            return;
        // Instructions come first in a Code, so from here on every line must be an attribute
        // header.
        if (inCode && !isAttributeHeader(*line))
            failAtLine(*line, "expected an attribute of the Code (instructions stand before the exception table "
                              "and the attributes)");
        attributes.push_back(readAttribute());
    }
}

std::string TextReading::quotedOrWord(LineCursor& cursor, const char* what)
{
    // A name a word cannot hold is written in quotes and decoded as modified UTF-8.
    if (cursor.peek() == '"') {
        std::size_t at = cursor.offset();
        std::string bytes, error;
        if (!readQuotedModifiedUtf8(cursor.line().text, at, bytes, error))
            cursor.failAt(at, error);
        cursor.moveTo(at);
        return bytes;
    }
    const std::string word = cursor.word();
    if (word.empty())
        cursor.expected(what);
    return word;
}

void TextReading::readOptions(LineCursor& cursor, AttributeModel& attribute)
{
    // name=, length= and count= may come in any order. If one is repeated, the last one wins.
    while (!cursor.atEnd()) {
        if (cursor.takeWord("name")) {
            cursor.expect('=', "'='");
            // The name index given here is used instead of the one derived from the name.
            attribute.nameIndex = cursor.poolIndex("the Utf8 entry of the attribute's name");
        } else if (cursor.takeWord("length")) {
            cursor.expect('=', "'='");
            attribute.statedLength = static_cast<std::uint32_t>(cursor.integer("the length", 0, 0xFFFFFFFFll));
        } else if (cursor.takeWord("count")) {
            cursor.expect('=', "'='");
            attribute.statedCount = static_cast<std::uint16_t>(cursor.integer("the count", 0, 0xFFFF));
        } else {
            cursor.expected("the end of the line, or name=#N, length=N or count=N");
        }
    }
}

AttributeModel TextReading::readAttribute()
{
    const SourceLine& line = take();
    LineCursor cursor(line);
    AttributeModel attribute;
    attribute.at = cursor.position();
    attribute.name = quotedOrWord(cursor, "an attribute's name");
    cursor.expect(':', "':' after the attribute's name");
    // "bytes" forces the raw form even for a structured name, so contents that do not fit the
    // structure can still be written.
    const bool raw = cursor.takeWord("bytes");
    // An unknown name without "bytes" has no structure to read, and this call throws.
    if (!raw && !structuredForm(attribute.name, attribute.form))
        cursor.expected("bytes (the text knows no structure for the attribute " + attribute.name + ")");
    if (raw)
        attribute.form = AttributeForm::Raw;
    // Some forms hold their value on the header line itself. The others leave it empty and take
    // rows below.
    switch (attribute.form) {
    case AttributeForm::ConstantValue:
    case AttributeForm::SourceFile:
    case AttributeForm::Signature:
        attribute.indexes.push_back(cursor.poolIndex("the entry"));
        break;
    case AttributeForm::Exceptions:
        // An Exceptions list may be empty. Otherwise indices are separated by commas.
        if (cursor.peek() == '#') {
            do
                attribute.indexes.push_back(cursor.poolIndex("an exception class"));
            while (cursor.take(','));
        }
        break;
    case AttributeForm::Synthetic:
    case AttributeForm::Deprecated:
        // Synthetic and Deprecated carry no data, so the literal word true stands for their
        // presence.
        if (!cursor.takeWord("true"))
            cursor.expected("true");
        break;
    case AttributeForm::PMGClass:
        attribute.indexes.push_back(cursor.poolIndex("the name"));
        cursor.expect(',', "','");
        attribute.indexes.push_back(cursor.poolIndex("the class"));
        break;
    case AttributeForm::EnclosingMethod:
        attribute.indexes.push_back(cursor.poolIndex("the class"));
        cursor.expect('.', "'.' (#C.#M)");
        // #0 stands for a class enclosed by no method.
        attribute.indexes.push_back(cursor.poolIndex("the method's name and type (#0 for none)"));
        break;
    default:
        break;
    }
    // Options follow any value on the header line.
    readOptions(cursor, attribute);
    // Rows are the following lines indented deeper than the header.
    readRows(attribute, line.indent);
    return attribute;
}

void TextReading::readRows(AttributeModel& attribute, int headerIndent)
{
    if (attribute.form == AttributeForm::Code) {
        // A Code can hold attributes, and so another Code. m_codeDepth counts how deep that
        // nesting runs and caps it at kMaxCodeNesting.
        if (++m_codeDepth > kMaxCodeNesting)
            throw TextError{attribute.at, "Code attributes nested deeper than " + std::to_string(kMaxCodeNesting)};
        attribute.code = std::make_shared<CodeModel>();
        attribute.code->at = attribute.at;
        readCode(*attribute.code, headerIndent);
        --m_codeDepth;
        return;
    }
    while (const SourceLine* line = peek()) {
        // The first line no deeper than the header ends the rows.
        if (line->indent <= headerIndent)
            return;
        take();
        LineCursor cursor(*line);
        switch (attribute.form) {
        // Each row reads "line N: PC". The PC may be an offset or a label name.
        case AttributeForm::LineNumbers: {
            if (!cursor.takeWord("line"))
                cursor.expected("line N: PC");
            LineNumberRow row;
            row.line = static_cast<std::uint16_t>(cursor.integer("the line number", 0, 0xFFFF));
            cursor.expect(':', "':'");
            row.pc = labelRef(cursor, "the offset where the line begins");
            attribute.lines.push_back(row);
            break;
        }
        case AttributeForm::LocalVariables:
        case AttributeForm::LocalVariableTypes: {
            // The column-title row starts with "Start" and is skipped whole.
            if (cursor.takeWord("Start")) {
                cursor.rest(); // the row of column names
                break;
            }
            LocalVariableRow row;
            row.start = labelRef(cursor, "the start");
            // The length's position is kept so a length checked later can be reported where it
            // stands.
            row.lengthAt = cursor.position();
            row.length = static_cast<std::uint32_t>(cursor.integer("the length", 0, 0xFFFF));
            row.slot = static_cast<std::uint16_t>(cursor.integer("the slot", 0, 0xFFFF));
            row.name = cursor.poolIndex("the name");
            row.descriptor = cursor.poolIndex("the descriptor");
            attribute.locals.push_back(row);
            break;
        }
        case AttributeForm::StackMap:
        case AttributeForm::StackMapTable:
            // The flag makes frame accept only the old StackMap kind, or only the newer kinds.
            attribute.frames.push_back(frame(cursor, attribute.form == AttributeForm::StackMap));
            break;
        case AttributeForm::InnerClasses: {
            InnerClassRow row;
            row.inner = cursor.poolIndex("the inner class");
            cursor.expect(',', "','");
            row.outer = cursor.poolIndex("the outer class (#0 for none)");
            cursor.expect(',', "','");
            row.name = cursor.poolIndex("the simple name (#0 for none)");
            cursor.expect(',', "','");
            row.flags = static_cast<std::uint16_t>(cursor.integer("the flags (0x0009)", 0, 0xFFFF));
            attribute.innerClasses.push_back(row);
            break;
        }
        case AttributeForm::Annotations:
            // An annotation row starts at depth 0, so its values stand at depth 1.
            attribute.annotations.push_back(annotation(cursor, 0));
            break;
        case AttributeForm::AnnotationDefault:
            if (!cursor.takeWord("default_value") || !cursor.take(':'))
                cursor.expected("default_value: and the value");
            // The default value is itself an element value, so it starts at depth 1.
            attribute.defaultValue = elementValue(cursor, 1);
            break;
        case AttributeForm::Raw:
            // Each byte is two hex digits followed by a blank or the end of the line. "0A 1F"
            // gives 0x0A and 0x1F, while "0A1" is rejected at its third digit.
            while (!cursor.atEnd()) {
                const std::size_t at = cursor.offset();
                const std::string pair = cursor.line().text.substr(at, 2);
                const auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
                if (pair.size() != 2 || !digit(pair[0]) || !digit(pair[1]) ||
                    (at + 2 < cursor.line().end && cursor.line().text[at + 2] != ' ' && cursor.line().text[at + 2] != '\t'))
                    cursor.expected("a byte in hex (two digits)");
                // Two hex digits always fit in a byte, 0 to 255.
                attribute.bytes.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), nullptr, 16)));
                cursor.moveTo(at + 2);
            }
            break;
        default:
            // Forms whose value sits on the header line, such as SourceFile, may have no rows.
            failAtLine(*line, "expected an attribute: " + attribute.name + " has no lines below it");
        }
        cursor.expectEnd();
        // A second deeper line after the default value is an error, because only one value is
        // allowed.
        if (attribute.form == AttributeForm::AnnotationDefault && peek() && peek()->indent > headerIndent)
            failAtLine(*peek(), "an AnnotationDefault holds one value");
    }
}

// ---- Values of one line ----------------------------------------------------------------

LabelRef TextReading::labelRef(LineCursor& cursor, const char* what)
{
    // A label is either a numeric offset or a name that the code resolves.
    LabelRef label;
    cursor.blanks();
    label.at = cursor.position();
    const std::string word = cursor.word();
    if (word.empty())
        cursor.expected(what);
    label.name = word;
    // A numeric offset keeps its decimal form as its name, so "007" is named "7".
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(word.c_str(), &end, 10);
        // Trailing characters, as in "12a", or a value above 32 bits are rejected.
        if (*end != '\0' || value > 0xFFFFFFFFul)
            throw TextError{label.at, std::string("expected ") + what + " (an offset or a label's name)"};
        label.numeric = true;
        label.value = static_cast<std::uint32_t>(value);
        label.name = std::to_string(value);
    }
    return label;
}

VerificationType TextReading::verificationType(LineCursor& cursor)
{
    VerificationType type;
    // A '#' stands for a class type, which takes tag 7 with its pool index.
    if (cursor.peek() == '#') {
        type.tag = 7;
        type.index = cursor.poolIndex("a class");
        return type;
    }
    const std::size_t at = cursor.offset();
    const std::string word = cursor.word();
    // An uninitialized type takes tag 8 and the offset of its new instruction.
    if (word == "uninitialized") {
        type.tag = 8;
        type.offset = labelRef(cursor, "the offset of the new instruction");
    } else if (word == "tag") {
        type.tag = static_cast<std::uint8_t>(cursor.integer("the tag", 9, 255));
    } else if (!verificationTypeFromName(word, type.tag)) {
        // The cursor goes back so the error points at the start of the unknown word.
        cursor.moveTo(at);
        cursor.expected("a type: top, int, float, double, long, null, this, #N (a class) or uninitialized OFFSET");
    }
    return type;
}

std::vector<VerificationType> TextReading::typeList(LineCursor& cursor)
{
    std::vector<VerificationType> types;
    cursor.expect('[', "'['");
    // "[]" gives an empty list. Otherwise the types are separated by commas.
    if (cursor.take(']'))
        return types;
    do
        types.push_back(verificationType(cursor));
    while (cursor.take(','));
    cursor.expect(']', "',' or ']'");
    return types;
}

FrameModel TextReading::frame(LineCursor& cursor, bool stackMap)
{
    FrameModel frame;
    frame.at = labelRef(cursor, "the frame's offset");
    cursor.expect(':', "':' after the offset");
    const std::size_t kindAt = cursor.offset();
    const std::string kind = cursor.word();
    // StackMapEntry is the only kind the old StackMap accepts, and it is the one kind
    // StackMapTable refuses.
    if (!frameKindFromName(kind, frame.kind) || (stackMap != (frame.kind == FrameKind::StackMapEntry))) {
        cursor.moveTo(kindAt);
        cursor.expected(stackMap ? "frame" : "a frame kind: same, same_locals_1_stack_item, chop, append, full, ...");
    }
    const auto list = [&](const char* name, std::vector<VerificationType>& types) {
        if (!cursor.takeWord(name))
            cursor.expected(std::string(name) + "=[ ... ]");
        cursor.expect('=', "'='");
        types = typeList(cursor);
    };
    switch (frame.kind) {
    case FrameKind::SameLocals1:
    case FrameKind::SameLocals1Extended:
        list("stack", frame.stack);
        // With a stack list of one item, "stack=[int, int]" fails here.
        if (frame.stack.size() != 1)
            cursor.fail("this frame has exactly one stack item");
        break;
    case FrameKind::Chop:
        // A chop frame states only a count of locals to drop, from 1 to 3.
        frame.chopped = static_cast<std::uint8_t>(cursor.integer("how many locals go (1 to 3)", 1, 3));
        break;
    case FrameKind::Append:
        list("locals", frame.locals);
        // An append frame takes from 1 to 3 new locals.
        if (frame.locals.empty() || frame.locals.size() > 3)
            cursor.fail("an append frame adds 1 to 3 locals");
        break;
    case FrameKind::Full:
    // These kinds list locals first, then stack, always in that order.
    case FrameKind::StackMapEntry:
        list("locals", frame.locals);
        list("stack", frame.stack);
        break;
    // The remaining kinds carry nothing after the kind.
    default:
        break;
    }
    // Raw tags above 8 are refused in StackMapTable frames.
    if (!stackMap) {
        for (const auto* types : {&frame.locals, &frame.stack})
            for (const VerificationType& type : *types)
                if (type.tag > 8)
                    cursor.fail("a tag above 8 stands only in the old StackMap attribute");
    }
    return frame;
}

// `depth`: the element values this annotation stands in; its own values
// stand one deeper.
AnnotationModel TextReading::annotation(LineCursor& cursor, int depth)
{
    // Written as #T(#N=value, ...). An empty "()" gives no pairs.
    AnnotationModel annotation;
    annotation.type = cursor.poolIndex("the annotation's type");
    cursor.expect('(', "'('");
    if (cursor.take(')'))
        return annotation;
    do {
        const std::uint16_t name = cursor.poolIndex("the element's name");
        cursor.expect('=', "'='");
        // Each value stands one level deeper than the annotation.
        annotation.pairs.emplace_back(name, elementValue(cursor, depth + 1));
    } while (cursor.take(','));
    cursor.expect(')', "',' or ')'");
    return annotation;
}

ElementValueModel TextReading::elementValue(LineCursor& cursor, int depth)
{
    // For example, in an AnnotationDefault of [[I#5] the outer array is at depth 1, the inner
    // array at 2 and I#5 at 3.
    if (depth > kMaxNesting)
        cursor.fail("element values nested deeper than " + std::to_string(kMaxNesting));
    ElementValueModel value;
    const char tag = cursor.peek();
    value.tag = tag;
    switch (tag) {
    // A nested annotation keeps this depth, and its own values go one deeper.
    case '@':
        cursor.take('@');
        value.annotation = std::make_shared<AnnotationModel>(annotation(cursor, depth));
        return value;
    // An array's elements each stand one level deeper. "[]" is an empty array.
    case '[':
        cursor.take('[');
        if (cursor.take(']'))
            return value;
        do
            value.values.push_back(elementValue(cursor, depth + 1));
        while (cursor.take(','));
        cursor.expect(']', "',' or ']'");
        return value;
    // A constant value is its tag character followed directly by a pool index, as in I#5. moveTo
    // steps over the tag.
    case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z': case 's': case 'c': case 'e':
        cursor.moveTo(cursor.offset() + 1);
        value.first = cursor.poolIndex("the value's entry");
        // An enum value holds two indices, the type and the constant's name, as in e#7.#8.
        if (tag == 'e') {
            cursor.expect('.', "'.' (e#T.#N)");
            value.second = cursor.poolIndex("the constant's name");
        }
        return value;
    default:
        cursor.expected("an element value: a tag and an index (I#5, s#6, e#7.#8, c#9), @#T(...) or [...]");
    }
}
