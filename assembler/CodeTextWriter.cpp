/*
 * Writes a method's Code attribute as javap -c style text. writeCodeAttribute pulls max_stack,
 * max_locals, the code bytes, the exception rows and the nested attributes out of the attribute's
 * tree by token type. It runs a CodeReader over the bytes and hands each decoded instruction to
 * instructionLine, which starts from javap's line and puts back byte values that javap's format
 * drops. If decoding faults, the bytes from the fault offset on are written as hex lines, so every
 * code byte still appears in the text.
 */
#include "CodeTextWriter.hpp"

#include "ClassFileTokenTypes.hpp"
#include "Disassembler.hpp"
#include "JavapCode.hpp"
#include "TextLayout.hpp"

#include <cstdio>

using T = ClassFileTokenTypes;

namespace {

const std::uint8_t kInvokeInterface = 0xb9;
const std::uint8_t kInvokeDynamic = 0xba;

// Two lowercase hex digits per byte, high nibble first, with no separators: {0x0a, 0xff} gives
// "0aff".
std::string hexBytes(const unsigned char* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

// javap's line for an instruction, with what javap leaves out and the
// bytes still hold: a switch's padding when it is not zeros, the last byte
// of invokeinterface and the two of invokedynamic when they are not zero.
std::string instructionLine(const Instruction& in, const std::vector<unsigned char>& code, const TextWriting& writing,
                            int indent)
{
    std::string line =
        javapInstruction(in, [&writing](std::uint32_t index) { return writing.operandComment(index); }, indent);
    const OperandLayout layout = in.info->layout;
    if (layout == OperandLayout::TableSwitch || layout == OperandLayout::LookupSwitch) {
        // Switch operands start at the next multiple of 4 after the opcode byte: a switch at
        // offset 5 has (4 - 6 % 4) % 4 = 2 padding bytes, at 6 and 7, and one at offset 3 has
        // none.
        const std::size_t padding = (4 - (in.offset + 1) % 4) % 4;
        bool zeros = true;
        for (std::size_t i = 0; i < padding; ++i)
            zeros = zeros && code[in.offset + 1 + i] == 0;
        if (!zeros)
            line.insert(line.find("{ //"), "padding=" + hexBytes(&code[in.offset + 1], padding) + " ");
    } else if (in.opcode == kInvokeInterface && !in.wide && code[in.offset + 4] != 0) {
        // The byte at offset+4 follows the pool index and the count; when it is not zero it goes
        // after the count, placed by finding the "#index,  count" text in javap's line.
        const std::string operands = "#" + std::to_string(in.poolIndex) + ",  " + std::to_string(in.value);
        line.insert(line.find(operands) + operands.size(), ", " + std::to_string(code[in.offset + 4]));
    } else if (in.opcode == kInvokeDynamic) {
        // The two bytes at offset+3 and offset+4, high byte first: 0x01 then 0x02 give 258.
        const unsigned reserved = unsigned(code[in.offset + 3]) << 8 | code[in.offset + 4];
        if (reserved != 0) {
            const std::string operands = "#" + std::to_string(in.poolIndex) + ",  ";
            // The one character after "#index,  " is replaced by that number.
            line.replace(line.find(operands) + operands.size(), 1, std::to_string(reserved));
        }
    }
    return line;
}

} // namespace

void writeCodeAttribute(TextWriting& writing, const AttributeNode& attribute, int indent)
{
    std::ostream& out = writing.out;
    const RefAST& code = attribute.kind;
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    const int inner = indent + 2;
    const std::string innerPad(static_cast<std::size_t>(inner), ' ');
    out << pad << writing.attributeHeader(attribute, "Code", "") << '\n';
    out << innerPad << "stack=" << shortValue(childOfType(code, T::MAXSTACK))
        << ", locals=" << shortValue(childOfType(code, T::MAXLOCALS)) << '\n';

    static const std::vector<unsigned char> none;
    const std::vector<unsigned char>* bytes = byteArrayValue(childOfType(code, T::CODE_BYTES));
    // Code with no CODE_BYTES child is read as empty: no instructions, and the closing offset line
    // shows 0.
    if (!bytes)
        bytes = &none;
    CodeReader reader(bytes->data(), bytes->size());
    Instruction instruction;
    while (reader.next(instruction))
        out << instructionLine(instruction, *bytes, writing, inner) << '\n';
    char label[32];
    // A fault at offset 12 prints the error, then the bytes from 12 to the end as hex lines, the
    // first labelled "  12: bytes".
    if (reader.faulted()) {
        const std::uint32_t at = reader.fault().offset;
        out << innerPad << "// error: " << reader.fault().text() << "; the rest of the code as bytes\n";
        const std::vector<unsigned char> rest(bytes->begin() + at, bytes->end());
        std::snprintf(label, sizeof label, "%4u: bytes", static_cast<unsigned>(at));
        writing.hexLines(rest, inner, label, "      bytes");
    }
    // The closing line holds the code length: 10 bytes of code give "  10:".
    std::snprintf(label, sizeof label, "%4u:", static_cast<unsigned>(bytes->size()));
    out << innerPad << label << '\n';

    const RefAST handlers = childOfType(code, T::ATTR_EXCEPTIONS);
    const std::vector<RefAST> rows = childrenOfType(handlers, T::EXCEPTION_INFO);
    // The table and its heading are written only when there is at least one exception_info row.
    if (!rows.empty()) {
        out << innerPad << "Exception table:\n";
        out << innerPad << "   from    to  target type\n";
        for (const RefAST& row : rows) {
            char text[64];
            std::snprintf(text, sizeof text, "  %5u %5u %5u   ", unsigned(shortValue(childOfType(row, T::START_PC))),
                          unsigned(shortValue(childOfType(row, T::END_PC))),
                          unsigned(shortValue(childOfType(row, T::HANDLER_PC))));
            const std::uint16_t catchType = shortValue(childOfType(row, T::CATCH_TYPE));
            // A catch type of 0 prints "any" with no comment; any other prints "#N" with its class
            // named in the comment.
            const std::string line = innerPad + text + (catchType == 0 ? "any" : "#" + std::to_string(catchType));
            out << withComment(line, inner, catchType == 0 ? "" : "Class " + writing.classComment(catchType)) << '\n';
        }
    }
    writing.attributes(childOfType(code, T::DEBUG_ATTRIBUTES), inner);
}
