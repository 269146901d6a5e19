/*
 * Turns a code array into javap -c text. CodeReader decodes one instruction at a time.
 * javapInstruction formats each one: offset, mnemonic, operands, a pool comment aligned to a
 * column, and for switches their case lines. writeJavapInstructions stops at the first fault and
 * writes an error line. writeJavapCode adds the "Code:" header, takes the bytes from the tree and
 * adds the exception table.
 */
#include "JavapCode.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"

#include <cstdio>

namespace {

// javap sets comments at column 40 past the indentation, or one blank after
// the operands when they reach further.
const int kCommentColumn = 40;
// The width of "%4d: ", rounded up to javap's indentation unit of two.
const int kSwitchBodyIndent = 6;

std::string formatted(const char* format, long long a, long long b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// javap writes blanks lazily, so a line never ends in one.
void trimRight(std::string& line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
}

// For example, iinc of local 3 by -1 gives "3, -1", and invokeinterface #5 with count 2 gives "#5,
// 2" with two blanks, as javap writes it.
std::string operandsOf(const Instruction& in)
{
    switch (in.info->layout) {
    case OperandLayout::None:
        return "";
    case OperandLayout::Local:
        return std::to_string(in.local);
    case OperandLayout::SignedByte:
    case OperandLayout::SignedShort:
        return std::to_string(in.value);
    case OperandLayout::PoolIndexByte:
    case OperandLayout::PoolIndex:
        return "#" + std::to_string(in.poolIndex);
    case OperandLayout::LocalIncrement:
        return std::to_string(in.local) + ", " + std::to_string(in.value);
    case OperandLayout::Branch:
    case OperandLayout::WideBranch:
        return std::to_string(in.target);
    case OperandLayout::InterfaceCall:
    case OperandLayout::MultiArray:
        return "#" + std::to_string(in.poolIndex) + ",  " + std::to_string(in.value);
    case OperandLayout::DynamicCall:
        // javap shows the two reserved bytes as 0 whatever they hold.
        return "#" + std::to_string(in.poolIndex) + ",  0";
    case OperandLayout::ArrayType:
        // javap puts one more blank before the type name.
        return std::string(" ") + newarrayTypeName(static_cast<std::uint8_t>(in.value));
    case OperandLayout::TableSwitch:
        // Only the opening brace and the range go on the instruction line, for example "{ // 0 to
        // 3". The cases follow in javapInstruction.
        return "{ // " + std::to_string(in.low) + " to " + std::to_string(in.high);
    case OperandLayout::LookupSwitch:
        return "{ // " + std::to_string(in.cases.size());
    case OperandLayout::Wide:
        break;
    }
    return "";
}

// Only these layouts carry a pool index, so only they get a "//" comment.
bool refersToPool(OperandLayout layout)
{
    switch (layout) {
    case OperandLayout::PoolIndexByte:
    case OperandLayout::PoolIndex:
    case OperandLayout::InterfaceCall:
    case OperandLayout::MultiArray:
    case OperandLayout::DynamicCall:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string javapInstruction(const Instruction& in, const PoolComment& comment, int indent)
{
    std::string line(static_cast<std::size_t>(indent), ' ');
    char head[64];
    // The offset is right-aligned in four columns, and the mnemonic is padded to 13 columns plus
    // one blank.
    std::snprintf(head, sizeof head, "%4u: %-13s ", static_cast<unsigned>(in.offset), in.mnemonic().c_str());
    line += head;
    line += operandsOf(in);
    if (refersToPool(in.info->layout) && comment) {
        const std::size_t column = static_cast<std::size_t>(indent + kCommentColumn);
        // With indent 4 the comment starts at column 44. A line already that long gets a single
        // blank instead.
        line += line.size() < column ? std::string(column - line.size(), ' ') : std::string(" ");
        line += "// " + comment(in.poolIndex);
    }
    // Removes the padding left after the mnemonic when an instruction has no operands and no
    // comment, for example "return".
    trimRight(line);

    const OperandLayout layout = in.info->layout;
    if (layout != OperandLayout::TableSwitch && layout != OperandLayout::LookupSwitch)
        return line;
    const std::string bodyIndent(static_cast<std::size_t>(indent + kSwitchBodyIndent), ' ');
    for (const SwitchCase& entry : in.cases)
        line += "\n" + bodyIndent + formatted("%12lld: %lld", entry.match, entry.target);
    // The five blanks plus "default" fill the same 12 columns as a case's match.
    line += "\n" + bodyIndent + "     default: " + std::to_string(in.target);
    line += "\n" + bodyIndent + "}";
    return line;
}

bool writeJavapInstructions(std::ostream& out, const unsigned char* code, std::size_t size, const PoolComment& comment,
                            int indent)
{
    CodeReader reader(code, size);
    Instruction instruction;
    // next answers false both at the end of the code and at a fault; faulted() tells the two
    // apart.
    while (reader.next(instruction))
        out << javapInstruction(instruction, comment, indent) << '\n';
    if (!reader.faulted())
        return true;
    // The instructions already decoded stay written, and the error line follows them at the same
    // indentation.
    out << std::string(static_cast<std::size_t>(indent), ' ') << "error: " << reader.fault().text() << '\n';
    return false;
}

bool writeJavapCode(std::ostream& out, const RefAST& codeAttribute, const ConstantPoolView& pool)
{
    using T = ClassFileTokenTypes;
    // javap's levels: the method at two blanks, Code and its lines at four,
    // the exception table's rows at six.
    const int indent = 4;
    out << "    Code:\n";
    // Without CODE_BYTES, the empty vector gives the reader size 0, so only "Code:" is written.
    static const std::vector<unsigned char> none;
    const std::vector<unsigned char>* code = byteArrayValue(childOfType(codeAttribute, T::CODE_BYTES));
    if (!code)
        code = &none;
    const bool whole = writeJavapInstructions(out, code->data(), code->size(),
                                              [&pool](std::uint32_t index) { return pool.instructionComment(index); },
                                              indent);
    const std::vector<RefAST> handlers = childrenOfType(childOfType(codeAttribute, T::ATTR_EXCEPTIONS), T::EXCEPTION_INFO);
    if (handlers.empty())
        return whole;
    out << "    Exception table:\n";
    out << "       from    to  target type\n";
    for (const RefAST& handler : handlers) {
        char row[64];
        // Start, end and handler offsets are each right-aligned in five columns.
        std::snprintf(row, sizeof row, "       %5u %5u %5u   ", unsigned(shortValue(childOfType(handler, T::START_PC))),
                      unsigned(shortValue(childOfType(handler, T::END_PC))),
                      unsigned(shortValue(childOfType(handler, T::HANDLER_PC))));
        const std::uint16_t catchType = shortValue(childOfType(handler, T::CATCH_TYPE));
        // A catch type of 0 catches every exception, which javap writes as "any".
        out << row << (catchType == 0 ? std::string("any") : "Class " + pool.describe(catchType)) << '\n';
    }
    // The exception table is written even when the code stopped at a fault; the result reports
    // only whether the code decoded to its end.
    return whole;
}
