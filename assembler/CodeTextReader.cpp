// Reads the body of a Code attribute: "stack=N, locals=N", the
// instructions with their labels, the exception table and the Code's own
// attributes.
#include "TextReading.hpp"

#include "Mnemonics.hpp"

#include <cctype>
#include <cstdlib>

namespace {

const std::uint8_t kLdc = 0x12, kLdcW = 0x13, kLdc2W = 0x14, kInvokeInterface = 0xb9;
// Once this many errors are collected, the next one is rethrown and ends the read instead of being
// kept.
const std::size_t kMaxErrors = 50;

// The type code is the name's position plus 4: "boolean" gives 4 and "int", at position 6, gives
// 10.
bool isNewarrayType(const std::string& word, std::int32_t& type)
{
    static const char* const names[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};
    for (int i = 0; i < 8; ++i) {
        if (word == names[i]) {
            type = i + 4;
            return true;
        }
    }
    return false;
}

// The kinds of entry each instruction that names one may name, for the
// operands found by their comment; an index given as #N is taken as it is.
bool entryFits(std::uint8_t opcode, std::uint8_t tag)
{
    switch (opcode) {
    case kLdc:
    case kLdcW:
        return tag == PoolTag::Integer || tag == PoolTag::Float || tag == PoolTag::String || tag == PoolTag::Class ||
               tag == PoolTag::MethodType || tag == PoolTag::MethodHandle || tag == PoolTag::Dynamic;
    case kLdc2W: return tag == PoolTag::Long || tag == PoolTag::Double || tag == PoolTag::Dynamic;
    case 0xb2: case 0xb3: case 0xb4: case 0xb5: return tag == PoolTag::Fieldref;
    case 0xb6: return tag == PoolTag::Methodref;
    case 0xb7: case 0xb8: return tag == PoolTag::Methodref || tag == PoolTag::InterfaceMethodref;
    case kInvokeInterface: return tag == PoolTag::InterfaceMethodref;
    case 0xba: return tag == PoolTag::InvokeDynamic;
    case 0xbb: case 0xbd: case 0xc0: case 0xc1: case 0xc5: return tag == PoolTag::Class;
    // Opcodes not listed take any kind of entry.
    default: return true;
    }
}

// The argument slots of a method descriptor plus one for the receiver: the
// count invokeinterface carries. 0 for a descriptor that does not parse.
int interfaceCallCount(const std::string& descriptor)
{
    // Traced: "(IJLjava/lang/String;[[D)V" gives 1 for the receiver, then I 1, J 2, the class 1
    // and [[D 1, so 6.
    if (descriptor.empty() || descriptor[0] != '(')
        return 0;
    int slots = 1;
    for (std::size_t i = 1; i < descriptor.size() && descriptor[i] != ')'; ++i) {
        const char c = descriptor[i];
        // J and D are tested on the first character only, so an array such as [J counts one slot,
        // not two.
        if (c == 'J' || c == 'D') {
            slots += 2;
            continue;
        }
        while (descriptor[i] == '[' && i + 1 < descriptor.size())
            ++i;
        if (descriptor[i] == 'L') {
            const std::size_t end = descriptor.find(';', i);
            // A class name with no ';' makes the descriptor unparsable.
            if (end == std::string::npos)
                return 0;
            i = end;
        }
        ++slots;
    }
    return slots;
}

} // namespace

// With a "Code:" line, that line's indentation is the header's; without one, the first line counts
// as one column deeper than an imagined header, so it reads as inside the Code. Lines left over
// after the Code are an error.
void TextReading::readCodeAttribute(ClassModel& model, AttributeModel& attribute)
{
    m_model = &model;
    // Comment-named operands are resolved against this pool through the editor.
    m_editor = std::make_unique<PoolEditor>(model.pool, model.thisClass);
    const SourceLine* first = peek();
    if (!first)
        throw TextError{{1, 1}, "expected Code: or stack=N, locals=N"};
    LineCursor cursor(*first);
    int headerIndent = first->indent - 1;
    attribute.name = "Code";
    attribute.form = AttributeForm::Code;
    if (cursor.takeWord("Code")) {
        cursor.expect(':', "':'");
        attribute.at = {first->number, columnOf(*first, first->begin)};
        readOptions(cursor, attribute);
        headerIndent = first->indent;
        take();
    } else {
        attribute.at = {first->number, columnOf(*first, first->begin)};
    }
    attribute.code = std::make_shared<CodeModel>();
    attribute.code->at = attribute.at;
    readCode(*attribute.code, headerIndent);
    if (const SourceLine* rest = peek())
        failAtLine(*rest, "expected the end of the text: the Code attribute ends above");
}

// A label stands for the index the next instruction will take, instructions.size(), so a label
// after the last instruction names the end of the code; a second definition throws, naming the
// line of the first.
void TextReading::defineLabel(CodeModel& code, const std::string& name, TextPosition at)
{
    const auto [place, added] = code.labels.emplace(name, std::make_pair(code.instructions.size(), at));
    if (!added)
        throw TextError{at, "the label " + name + " is defined twice (first on line " +
                                std::to_string(place->second.second.line) + ")"};
}

void TextReading::readCode(CodeModel& code, int headerIndent)
{
    const SourceLine* line = peek();
    // The stack=N, locals=N line must be indented deeper than the header.
    if (!line || line->indent <= headerIndent)
        throw TextError{line ? TextPosition{line->number, columnOf(*line, line->begin)} : code.at,
                        "expected stack=N, locals=N below Code:"};
    {
        LineCursor cursor(take());
        if (!cursor.takeWord("stack"))
            cursor.expected("stack=N, locals=N");
        cursor.expect('=', "'='");
        code.maxStack = static_cast<std::uint16_t>(cursor.integer("max_stack", 0, 0xFFFF));
        cursor.expect(',', "','");
        if (!cursor.takeWord("locals"))
            cursor.expected("locals=N");
        cursor.expect('=', "'='");
        code.maxLocals = static_cast<std::uint16_t>(cursor.integer("max_locals", 0, 0xFFFF));
        cursor.expectEnd();
    }
    // Labels from lines holding only labels wait here until an instruction line appears, or until
    // the code ends.
    std::vector<std::pair<std::string, TextPosition>> pending; // labels waiting for their instruction
    bool handlers = false;
    while ((line = peek()) && line->indent > headerIndent) {
        LineCursor cursor(*line);
        // After "Exception table:" every following line is a handler row; a column-heading line
        // starting with "from" is skipped.
        if (cursor.takeWord("Exception")) {
            if (!cursor.takeWord("table") || !cursor.take(':'))
                cursor.expected("Exception table:");
            cursor.expectEnd();
            take();
            handlers = true;
            const SourceLine* columns = peek();
            // With no line after, the cursor is bound to the current line only to have a line to
            // read; columns is tested before it is used.
            LineCursor names(columns ? *columns : *line);
            if (columns && names.takeWord("from"))
                take();
            continue;
        }
        // An attribute header ends instructions and handlers and is left unconsumed for
        // readAttributes.
        if (isAttributeHeader(*line))
            break;
        // The line is consumed before it is parsed, so a line that fails is still passed over and
        // reading goes on below it.
        take();
        try {
            if (handlers)
                readHandler(code, *line);
            else
                readInstructionLine(code, *line, pending);
        } catch (const TextError& error) {
            // An instruction's error is its own: the lines after it still read.
            m_diagnostics.errors.push_back(error);
            // The error that reaches the limit is both kept and rethrown.
            if (m_diagnostics.errors.size() >= kMaxErrors)
                throw;
        }
    }
    // Labels still pending name the end of the code.
    for (const auto& [name, at] : pending)
        defineLabel(code, name, at);
    readAttributes(code.attributes, headerIndent, false, true);
}

// Reads any labels, then either a bytes item or one instruction, and appends it to the code.
void TextReading::readInstructionLine(CodeModel& code, const SourceLine& line,
                                      std::vector<std::pair<std::string, TextPosition>>& pending)
{
    LineCursor cursor(line);
    bool numbered = false;
    // Labels: a word and a colon, as many as stand before the instruction.
    for (;;) {
        const std::size_t start = cursor.offset();
        const TextPosition at = cursor.position();
        const std::string word = cursor.word();
        // A word without a colon is no label: the cursor goes back so the word is read as the
        // mnemonic.
        if (word.empty() || !cursor.take(':')) {
            cursor.moveTo(start);
            break;
        }
        LabelRef label;
        // The label is parsed again from its start by labelRef, which decides whether it is
        // numeric; numbered records whether any label on the line is.
        LineCursor probe(line, start);
        label = labelRef(probe, "a label");
        numbered = numbered || label.numeric;
        pending.emplace_back(label.name, at);
    }
    // A line of labels alone leaves them pending.
    if (cursor.atEnd())
        return; // labels of the next instruction, or of the end of the code
    // Labels from earlier lines and from this one all take the index this instruction is about to
    // get.
    for (const auto& [name, at] : pending)
        defineLabel(code, name, at);
    pending.clear();

    InstructionModel instruction;
    instruction.at = cursor.position();
    const std::string mnemonic = cursor.word();
    // Each step takes the two characters at the cursor as one hex byte: "bytes 0a ff" gives 0x0a
    // and 0xff.
    if (mnemonic == "bytes") {
        instruction.kind = ItemKind::Bytes;
        while (!cursor.atEnd()) {
            const std::size_t at = cursor.offset();
            const std::string pair = line.text.substr(at, 2);
            if (pair.size() != 2 || !std::isxdigit(static_cast<unsigned char>(pair[0])) ||
                !std::isxdigit(static_cast<unsigned char>(pair[1])))
                cursor.expected("a byte in hex (two digits)");
            instruction.raw.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), nullptr, 16)));
            cursor.moveTo(at + 2);
        }
    } else {
        readOperands(code, cursor, instruction, mnemonic);
    }
    cursor.expectEnd();
    // An instruction with no numeric label has no offset from the text, so the code counts as
    // edited; a bytes item does not count.
    if (!numbered && instruction.kind == ItemKind::Instruction)
        code.hasNewLines = true;
    code.instructions.push_back(std::move(instruction));
}

// "#N" is read as it stands; otherwise the line's comment is resolved through the editor, and an
// error is placed at the column the editor reports inside the comment.
std::uint16_t TextReading::poolOperand(LineCursor& cursor, const char* what)
{
    if (cursor.peek() == '#')
        return cursor.poolIndex(what);
    const SourceLine& line = cursor.line();
    if (!line.hasComment || line.comment.empty())
        cursor.expected(std::string(what) + ": #N, or javap's comment naming it (// Method java/lang/Object.hashCode:()I)");
    std::uint16_t index = 0;
    std::string error;
    std::size_t errorAt = 0;
    if (!m_editor->fromComment(line.comment, index, error, errorAt))
        cursor.failAt(line.commentAt + errorAt, error);
    return index;
}

void TextReading::readOperands(CodeModel&, LineCursor& cursor, InstructionModel& instruction,
                               const std::string& mnemonic)
{
    MnemonicMatch match;
    if (mnemonic.empty())
        cursor.expected("an instruction");
    if (!findMnemonic(mnemonic, match))
        throw TextError{instruction.at, "unknown instruction \"" + mnemonic + "\""};
    instruction.opcode = match.opcode;
    instruction.wide = match.wide;
    const OpcodeInfo& info = *match.info;
    // Only an index found through the comment is checked against entryFits; an explicit "#N" is
    // taken as it is. The result says which way the index was found.
    const auto pooled = [&](const char* what) {
        const bool byComment = cursor.peek() != '#';
        instruction.poolIndex = poolOperand(cursor, what);
        if (byComment) {
            const std::uint8_t tag = m_editor->tagAt(instruction.poolIndex);
            if (!entryFits(instruction.opcode, tag))
                throw TextError{{cursor.line().number, columnOf(cursor.line(), cursor.line().commentAt)},
                                mnemonic + " cannot take a " + PoolTag::name(tag) + " (the comment names #" +
                                    std::to_string(instruction.poolIndex) + ")"};
        }
        return byComment;
    };
    switch (info.layout) {
    case OperandLayout::None:
        break;
    case OperandLayout::Local:
        // A local's index fits a byte, or two bytes after wide.
        instruction.value = static_cast<std::int32_t>(
            cursor.integer("a local variable's index", 0, match.wide ? 0xFFFF : 0xFF));
        break;
    case OperandLayout::SignedByte:
        instruction.value = static_cast<std::int32_t>(cursor.integer("a value", -128, 127));
        break;
    case OperandLayout::SignedShort:
        instruction.value = static_cast<std::int32_t>(cursor.integer("a value", -32768, 32767));
        break;
    case OperandLayout::PoolIndexByte:
        // An ldc whose comment resolves past #255 becomes ldc_w with a warning, while an explicit
        // "#300" after ldc is an error.
        if (pooled("the constant") && instruction.poolIndex > 0xFF) {
            instruction.opcode = kLdcW;
            instruction.autoWidenedLdc = true;
            warn(instruction.at, "ldc of #" + std::to_string(instruction.poolIndex) +
                                     " is written as ldc_w: ldc reaches only the first 255 entries");
        } else if (instruction.poolIndex > 0xFF) {
            cursor.fail("ldc reaches only the first 255 entries: use ldc_w for #" +
                        std::to_string(instruction.poolIndex));
        }
        break;
    case OperandLayout::PoolIndex:
        pooled(mnemonic == "new" || mnemonic == "checkcast" || mnemonic == "instanceof" || mnemonic == "anewarray"
                   ? "the class"
                   : "the entry");
        break;
    case OperandLayout::LocalIncrement:
        instruction.value = static_cast<std::int32_t>(
            cursor.integer("a local variable's index", 0, match.wide ? 0xFFFF : 0xFF));
        cursor.expect(',', "',' and the increment");
        // The increment fits a signed byte, or a signed short after wide.
        instruction.increment = static_cast<std::int32_t>(
            cursor.integer("the increment", match.wide ? -32768 : -128, match.wide ? 32767 : 127));
        break;
    case OperandLayout::Branch:
    case OperandLayout::WideBranch:
        // The target stays a label or numeric offset here; assembly resolves it.
        instruction.target = labelRef(cursor, "the target (an offset or a label)");
        break;
    case OperandLayout::TableSwitch:
    case OperandLayout::LookupSwitch:
        readSwitch(cursor, instruction, info.layout == OperandLayout::TableSwitch);
        break;
    // An explicit count, and after it the last byte, may follow; without a count it comes from the
    // entry's descriptor, so (IJ)V gives 4, and the last byte keeps its default.
    case OperandLayout::InterfaceCall: {
        const bool byComment = pooled("the interface method");
        if (cursor.take(',')) {
            instruction.value = static_cast<std::int32_t>(cursor.integer("the count of argument slots", 0, 255));
            if (cursor.take(','))
                instruction.reserved = static_cast<std::uint16_t>(cursor.integer("the last byte", 0, 255));
        } else {
            const int count = interfaceCallCount(m_editor->descriptorOf(instruction.poolIndex));
            // A count of 0 means the descriptor could not be read, so the count must be written
            // out.
            if (count == 0)
                cursor.expected("',' and the count of argument slots (the entry has no method descriptor)");
            instruction.value = count;
        }
        (void)byComment;
        break;
    }
    case OperandLayout::DynamicCall:
        pooled("the call site");
        // The trailing bytes are optional and kept only when given.
        if (cursor.take(','))
            instruction.reserved = static_cast<std::uint16_t>(cursor.integer("the two last bytes", 0, 0xFFFF));
        break;
    case OperandLayout::ArrayType: {
        const std::string type = cursor.word();
        if (!isNewarrayType(type, instruction.value))
            cursor.expected("an element type: boolean, char, float, double, byte, short, int or long");
        break;
    }
    // Accepts "#N, dims" or the dimensions first with the class found by "#N" or by the comment.
    case OperandLayout::MultiArray:
        if (cursor.peek() == '#') {
            instruction.poolIndex = cursor.poolIndex("the array class");
            cursor.expect(',', "',' and the dimensions");
            instruction.value = static_cast<std::int32_t>(cursor.integer("the dimensions", 0, 255));
        } else {
            instruction.value = static_cast<std::int32_t>(cursor.integer("the dimensions", 0, 255));
            pooled("the array class");
        }
        break;
    case OperandLayout::Wide:
        break;
    }
}

// An optional "padding=HEX" sets the alignment bytes explicitly; then "{" ends the line and each
// case stands on its own line until "}".
void TextReading::readSwitch(LineCursor& cursor, InstructionModel& instruction, bool table)
{
    if (cursor.takeWord("padding")) {
        cursor.expect('=', "'='");
        std::vector<unsigned char> padding;
        const std::string digits = cursor.word();
        // The hex is read in pairs, so an odd digit left at the end fails.
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const std::string pair = digits.substr(i, 2);
            if (pair.size() != 2 || !std::isxdigit(static_cast<unsigned char>(pair[0])) ||
                !std::isxdigit(static_cast<unsigned char>(pair[1])))
                cursor.expected("the padding's bytes in hex");
            padding.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), nullptr, 16)));
        }
        instruction.padding = padding;
    }
    cursor.expect('{', "'{' and the cases on the lines below");
    cursor.expectEnd();
    bool haveDefault = false;
    for (;;) {
        const SourceLine* line = peek();
        // Running out of text before "}" fails at the switch itself.
        if (!line)
            throw TextError{instruction.at, "the switch has no closing '}'"};
        // The case line is consumed before it is parsed, so a bad case does not stop the rest of
        // the switch from being read.
        take();
        LineCursor row(*line);
        if (row.take('}')) {
            row.expectEnd();
            break;
        }
        try {
            // default may stand anywhere among the cases; a second default replaces the first
            // target.
            if (row.takeWord("default")) {
                row.expect(':', "':'");
                instruction.target = labelRef(row, "the default target");
                haveDefault = true;
            } else {
                const std::size_t keyAt = row.offset();
                const auto key =
                    static_cast<std::int32_t>(row.integer("a case's value, or default", INT32_MIN, INT32_MAX));
                // tableswitch keys must rise by exactly one: after 3 comes 4. The sum is taken in
                // 64 bits, so after INT32_MAX the expected 2147483648 matches no key instead of
                // wrapping.
                if (table && !instruction.cases.empty() &&
                    key != static_cast<std::int64_t>(instruction.cases.back().first) + 1)
                    row.failAt(keyAt, "a tableswitch's cases follow each other: expected " +
                                          std::to_string(static_cast<std::int64_t>(instruction.cases.back().first) + 1));
                row.expect(':', "':'");
                instruction.cases.emplace_back(key, labelRef(row, "the case's target"));
            }
            row.expectEnd();
        } catch (const TextError& error) {
            // A case's error is its own: the rest of the switch still reads.
            m_diagnostics.errors.push_back(error);
            if (m_diagnostics.errors.size() >= kMaxErrors)
                throw;
        }
    }
    // These checks run only after the closing brace has been consumed.
    if (!haveDefault)
        throw TextError{instruction.at, "the switch has no default"};
    if (table && instruction.cases.empty())
        throw TextError{instruction.at, "a tableswitch has at least one case"};
}

// A row is three labels, start, end and handler, then the type caught: "any" gives 0, "#N" is
// taken as it is, and "Class NAME" or a comment beginning "Class " is looked up as "class NAME".
void TextReading::readHandler(CodeModel& code, const SourceLine& line)
{
    LineCursor cursor(line);
    ExceptionRow row;
    row.start = labelRef(cursor, "where the range starts");
    row.end = labelRef(cursor, "where the range ends");
    row.handler = labelRef(cursor, "the handler");
    if (cursor.takeWord("any")) {
        row.catchType = 0;
    } else if (cursor.peek() == '#') {
        row.catchType = cursor.poolIndex("the class caught");
    } else {
        std::string name;
        if (cursor.takeWord("Class")) {
            // Everything left on the line is taken as the class name.
            name = cursor.rest();
        } else if (line.hasComment && line.comment.compare(0, 6, "Class ") == 0) {
            name = line.comment.substr(6);
        } else {
            cursor.expected("the class caught: #N, Class NAME or any");
        }
        std::uint16_t index = 0;
        std::string error;
        std::size_t errorAt = 0;
        if (!m_editor->fromComment("class " + name, index, error, errorAt))
            cursor.fail(error);
        row.catchType = index;
    }
    cursor.expectEnd();
    code.handlers.push_back(row);
}
