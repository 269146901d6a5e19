// The disassembler over hand-built code arrays: one case per operand layout,
// both switches at every padding length, and each way code can be malformed.
// Listings are compared as javap -c would write them, with a pool comment
// that only names the index.
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Disassembler.hpp"
#include "JavapCode.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Code = std::vector<unsigned char>;

// Lists code with no class file behind it: the namer turns each pool index into "C" and its
// number, so ldc #254 carries the comment // C254, and the expected texts need no constant pool.
std::string listing(const Code& code)
{
    std::ostringstream out;
    writeJavapInstructions(out, code.data(), code.size(), [](std::uint32_t index) { return "C" + std::to_string(index); },
                           0);
    return out.str();
}

// Takes the left array by value and appends the right one, so the switch builders can chain nops,
// an opcode, padding and operands into one array in the order they run.
Code operator+(Code a, const Code& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// n bytes of opcode 0x00, each listed by nopLines as one nop line.
Code nops(std::size_t n) { return Code(n, 0x00); }

// One listing case: the name shown for the test, the code array, and the exact text expected, with
// the listed instructions and any error line.
struct ListingCase {
    const char* name;
    Code code;
    const char* expected;
};

// Google Test prints a value parameter through this overload, so a failing case is named by its
// name rather than dumped as bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class Listing : public ::testing::TestWithParam<ListingCase> {};

// The same test runs the layouts and the malformed cases below, and the whole listing must match,
// error line included.
TEST_P(Listing, IsWrittenAsJavapWritesIt)
{
    EXPECT_EQ(GetParam().expected, listing(GetParam().code));
}

// Operands are big-endian and signed where the opcode's operand is signed: sipush 0xfe 0xd4 is
// 0xfed4 - 0x10000 = -300, bipush 0x80 is -128, and iinc's 0xff is -1. A branch target is the
// instruction's own offset plus its operand: goto at 3 with 0xfffd goes to 3 - 3 = 0, jsr_w at 5
// with -5 goes to 0, and a zero operand names the instruction itself. newarray codes 4 to 11 name
// the element types in order. Under wide the local index and the iinc constant take two bytes
// each: 0x012c is 300, 0x8000 is -32768.
const ListingCase kLayouts[] = {
    {"no operands", {0x00, 0x2a, 0xb1}, "   0: nop\n   1: aload_0\n   2: return\n"},
    {"local", {0x15, 0xff, 0xa9, 0x03}, "   0: iload         255\n   2: ret           3\n"},
    {"signed byte and short", {0x10, 0x80, 0x11, 0xfe, 0xd4},
     "   0: bipush        -128\n   2: sipush        -300\n"},
    {"pool index of one byte and of two", {0x12, 0xfe, 0x14, 0x01, 0x00},
     "   0: ldc           #254                // C254\n"
     "   2: ldc2_w        #256                // C256\n"},
    {"field and method references", {0xb4, 0x00, 0x07, 0xb7, 0x00, 0x01},
     "   0: getfield      #7                  // C7\n"
     "   3: invokespecial #1                  // C1\n"},
    {"iinc", {0x84, 0x02, 0xff}, "   0: iinc          2, -1\n"},
    {"branches forward, backward and to itself", {0x99, 0x00, 0x06, 0xa7, 0xff, 0xfd, 0xa7, 0x00, 0x00},
     "   0: ifeq          6\n   3: goto          0\n   6: goto          6\n"},
    {"wide branches", {0xc8, 0x00, 0x00, 0x00, 0x05, 0xc9, 0xff, 0xff, 0xff, 0xfb},
     "   0: goto_w        5\n   5: jsr_w         0\n"},
    {"invokeinterface with its count", {0xb9, 0x00, 0x3e, 0x02, 0x00},
     "   0: invokeinterface #62,  2           // C62\n"},
    {"invokedynamic", {0xba, 0x00, 0x28, 0x00, 0x00},
     "   0: invokedynamic #40,  0             // C40\n"},
    {"multianewarray", {0xc5, 0x00, 0x25, 0x03}, "   0: multianewarray #37,  3            // C37\n"},
    {"newarray of each element type",
     {0xbc, 4, 0xbc, 5, 0xbc, 6, 0xbc, 7, 0xbc, 8, 0xbc, 9, 0xbc, 10, 0xbc, 11},
     "   0: newarray       boolean\n   2: newarray       char\n   4: newarray       float\n"
     "   6: newarray       double\n   8: newarray       byte\n  10: newarray       short\n"
     "  12: newarray       int\n  14: newarray       long\n"},
    {"wide load, store and ret", {0xc4, 0x15, 0x01, 0x2c, 0xc4, 0x3a, 0xff, 0xff, 0xc4, 0xa9, 0x00, 0x01},
     "   0: iload_w       300\n   4: astore_w      65535\n   8: ret_w         1\n"},
    {"wide iinc", {0xc4, 0x84, 0x00, 0x13, 0x01, 0x2c, 0xc4, 0x84, 0x01, 0x00, 0x80, 0x00},
     "   0: iinc_w        19, 300\n   6: iinc_w        256, -32768\n"},
    {"reserved opcodes", {0xca, 0xfe, 0xff}, "   0: breakpoint\n   1: impdep1\n   2: impdep2\n"},
    {"empty code", {}, ""},
};
// Each layout case runs through the Listing test above, shown by its name.
INSTANTIATE_TEST_SUITE_P(Layouts, Listing, ::testing::ValuesIn(kLayouts));

// A tableswitch 0 to 1 and a lookupswitch of two pairs after `lead` nops:
// the opcode at offset `lead`, then the padding to a multiple of four. The
// default and the first case go to the return after the switch, the second
// case back to the switch itself.
Code tableswitchAfter(std::size_t lead)
{
    // The switch operands must start at a multiple of four counted from the start of the code, so
    // 3, 2, 1 or 0 padding bytes follow the opcode at lead. Lead 0 gives (4 - 1) % 4 = 3 and lead
    // 3 gives (4 - 0) % 4 = 0; the outer % 4 turns a full 4 into none.
    const std::size_t padding = (4 - (lead + 1) % 4) % 4;
    Code code = nops(lead) + Code{0xaa} + Code(padding, 0x00);
    // The opcode, the padding, the default, low and high words (12 bytes) and two jump words (8
    // bytes). Jump offsets count from the opcode, so this length lands on the return right after
    // the table: with lead 0 it is 1 + 3 + 12 + 8 = 24.
    const std::size_t length = 1 + padding + 12 + 8;
    const unsigned char end = static_cast<unsigned char>(length); // default: the return after the switch
    // Default end, low 0, high 1, then the target of key 0 (end) and of key 1 (0, the switch
    // itself). Each word is big-endian, and only its last byte is set, since end stays below 256.
    code = code + Code{0, 0, 0, end, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, end, 0, 0, 0, 0};
    return code + Code{0xb1};
}

Code lookupswitchAfter(std::size_t lead)
{
    const std::size_t padding = (4 - (lead + 1) % 4) % 4;
    Code code = nops(lead) + Code{0xab} + Code(padding, 0x00);
    // The opcode, the padding, the default and the pair count (8 bytes), then two key/target pairs
    // of 8 bytes each; with lead 0 the return sits at 1 + 3 + 8 + 16 = 28.
    const unsigned char end = static_cast<unsigned char>(1 + padding + 8 + 16);
    // Default end and 2 pairs, in ascending key order: key -5 (0xfffffffb) goes to end and key
    // 1000 (0x03e8) goes back to the switch.
    code = code + Code{0, 0, 0, end, 0, 0, 0, 2, 0xff, 0xff, 0xff, 0xfb, 0, 0, 0, end, 0, 0, 0x03, 0xe8, 0, 0, 0, 0};
    return code + Code{0xb1};
}

// Nop lines for offsets 0 to n - 1. The fixed three spaces right-align only one-digit offsets,
// which is enough for the leads below 4 used here.
std::string nopLines(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += "   " + std::to_string(i) + ": nop\n";
    return text;
}

// The listing of the code that tableswitchAfter or lookupswitchAfter
// builds: the nops, the switch with `header`, its two cases and its
// default, then the return at `end`.
std::string expectedSwitchListing(std::size_t lead, const std::string& header, const std::string& firstKey,
                                  const std::string& secondKey, std::size_t end)
{
    // Offsets in the listing are absolute, so the second case, relative 0, prints as the switch's
    // own offset, and the first case and the default print as end.
    const std::string at = std::to_string(lead);
    const std::string target = std::to_string(end);
    return nopLines(lead) + "   " + at + ": " + header + "\n" + firstKey + target + "\n" + secondKey + at + "\n" +
           "           default: " + target + "\n" + "      }\n" + "  " + target + ": return\n";
}

TEST(Switches, EveryPaddingLengthListsTheSameTargets)
{
    // Leads 0 to 3 put the opcode at each residue modulo 4, which covers padding of 3, 2, 1 and 0
    // bytes. The expected return offset is lead + 1 + padding + 20 for the table and lead + 1 +
    // padding + 24 for the pairs: lead 1 pads by 2 and gives 24 and 28.
    for (std::size_t lead = 0; lead < 4; ++lead) {
        SCOPED_TRACE("switch at offset " + std::to_string(lead));
        const std::size_t padding = (4 - (lead + 1) % 4) % 4;
        EXPECT_EQ(expectedSwitchListing(lead, "tableswitch   { // 0 to 1", "                 0: ",
                                        "                 1: ", lead + 1 + padding + 20),
                  listing(tableswitchAfter(lead)));
        EXPECT_EQ(expectedSwitchListing(lead, "lookupswitch  { // 2", "                -5: ",
                                        "              1000: ", lead + 1 + padding + 24),
                  listing(lookupswitchAfter(lead)));
    }
}

TEST(Switches, InstructionCoversPaddingAndTable)
{
    for (std::size_t lead = 0; lead < 4; ++lead) {
        const Code code = tableswitchAfter(lead);
        const Disassembly result = disassemble(code.data(), code.size());
        ASSERT_FALSE(result.faulted) << result.fault.text();
        // The lead nops, the switch and the return: the padding and table bytes must not be read
        // as instructions of their own.
        ASSERT_EQ(lead + 2, result.instructions.size());
        const Instruction& sw = result.instructions[lead];
        EXPECT_EQ(lead, sw.offset);
        EXPECT_EQ(code.size() - 1 - lead, sw.length); // everything but the nops and the return
    }
}

TEST(Instructions, CarryTheirByteRangesInsideTheCode)
{
    // aload_0 (1 byte), wide iinc 1, 2 (6 bytes), invokeinterface #1, 1 with its trailing zero (5
    // bytes) and return (1 byte), so the offsets run 0, 1, 7, 12.
    const Code code = {0x2a, 0xc4, 0x84, 0x00, 0x01, 0x00, 0x02, 0xb9, 0x00, 0x01, 0x01, 0x00, 0xb1};
    const Disassembly result = disassemble(code.data(), code.size());
    ASSERT_FALSE(result.faulted);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const Instruction& in : result.instructions)
        ranges.emplace_back(in.offset, in.length);
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 6}, {7, 5}, {12, 1}}), ranges);
    // Counting alone must walk the same boundaries and find the same four instructions.
    EXPECT_EQ(4u, instructionCount(code));
}

TEST(Instructions, MapToTheirBytesInTheClassFile)
{
    // A class with one method m()V whose Code attribute holds max stack 1, max locals 1, these
    // seven bytes, no handlers and no attributes. classFileRange must shift each instruction's
    // offset to where the code bytes sit inside the whole file.
    ClassFileBuilder b;
    b.thisClass("a/A").superClass("java/lang/Object");
    // aload_0, invokespecial #1, bipush 127, return: instructions of 1, 3, 2 and 1 bytes.
    const ByteVector code = {0x2a, 0xb7, 0x00, 0x01, 0x10, 0x7f, 0xb1};
    b.addMethod(0, "m", "()V", {b.attribute("Code", Bytes().u2(1).u2(1).u4(7).raw(code).u2(0).u2(0))});
    const ByteVector bytes = b.build();
    const ParseOutcome parsed = parseBytes(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const RefAST method = childOfType(ClassNodes(parsed.tree).methods, ClassFileTokenTypes::METHOD_INFO);
    const RefAST codeBytes = childOfType(MemberNodes(method).code, ClassFileTokenTypes::CODE_BYTES);
    ASSERT_TRUE(codeBytes);
    for (const Instruction& in : disassemble(code.data(), code.size()).instructions) {
        const ByteRange range = classFileRange(dynamic_cast<const ValueAST&>(*codeBytes), in);
        // Checked before the bytes at the range are read, so a range past the file fails here.
        ASSERT_LE(range.end, bytes.size());
        EXPECT_EQ(ByteVector(code.begin() + in.offset, code.begin() + in.offset + in.length),
                  ByteVector(bytes.begin() + range.start, bytes.begin() + range.end))
            << in.mnemonic();
    }
}

// Malformed code: the instructions before the fault, then one line naming
// the fault and its offset. None of these reads past the array (the
// sanitizer build would notice).
const ListingCase kMalformed[] = {
    {"unknown opcode", {0x00, 0xcb, 0x00}, "   0: nop\nerror: offset 1: unknown opcode 0xcb\n"},
    {"operand past the end", {0x2a, 0x11, 0x01},
     "   0: aload_0\nerror: offset 1: sipush needs 3 bytes, the code has 2 left\n"},
    {"pool index past the end", {0xb7, 0x00}, "error: offset 0: invokespecial needs 3 bytes, the code has 2 left\n"},
    {"wide alone at the end", {0x00, 0xc4}, "   0: nop\nerror: offset 1: wide needs 2 bytes, the code has 1 left\n"},
    {"wide iinc cut short", {0xc4, 0x84, 0x00, 0x01, 0x00},
     "error: offset 0: wide iinc needs 6 bytes, the code has 5 left\n"},
    {"wide before an opcode it cannot widen", {0xc4, 0x10, 0x00, 0x01},
     "error: offset 0: wide before bipush, which it cannot widen\n"},
    {"wide before an unknown opcode", {0xc4, 0xd0, 0x00, 0x01},
     "error: offset 0: wide before 0xd0, which it cannot widen\n"},
    {"branch before the code", {0x00, 0xa7, 0xff, 0xfe},
     "   0: nop\nerror: offset 1: goto target -1 lies outside the code (length 4)\n"},
    {"branch past the code", {0x99, 0x00, 0x03}, "error: offset 0: ifeq target 3 lies outside the code (length 3)\n"},
    {"wide branch far outside", {0xc8, 0x7f, 0xff, 0xff, 0xff},
     "error: offset 0: goto_w target 2147483647 lies outside the code (length 5)\n"},
    {"newarray of no type", {0xbc, 0x0c}, "error: offset 0: newarray names no element type: 12\n"},
    {"switch header past the end", {0xaa, 0, 0, 0, 0, 0, 0, 0},
     "error: offset 0: tableswitch needs 16 bytes, the code has 8 left\n"},
    {"tableswitch low > high", {0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3},
     "error: offset 0: tableswitch low 5 > high 3\n"},
    {"tableswitch table past the end", {0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0},
     "error: offset 0: tableswitch table of 3 entries runs past the end of the code\n"},
    {"tableswitch of four billion entries", {0xaa, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff},
     "error: offset 0: tableswitch table of 4294967296 entries runs past the end of the code\n"},
    {"lookupswitch with a negative count", {0xab, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff},
     "error: offset 0: lookupswitch has a negative pair count -1\n"},
    {"lookupswitch pairs past the end", {0xab, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 0},
     "error: offset 0: lookupswitch table of 2147483647 entries runs past the end of the code\n"},
    {"switch default outside the code", {0x00, 0xab, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0},
     "   0: nop\nerror: offset 1: lookupswitch target 65 lies outside the code (length 12)\n"},
    {"switch case outside the code", {0xab, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0xff, 0xff, 0xff, 0xff},
     "error: offset 0: lookupswitch target -1 lies outside the code (length 20)\n"},
};
// The malformed cases use the same Listing test, so each must list the instructions before the
// fault. A goto at 1 with 0xfffe goes to 1 - 2 = -1. A lookupswitch at 1 is padded by 2 bytes, and
// its default 0x40 reaches 1 + 64 = 65. A tableswitch with low 0x80000000 and high 0x7fffffff has
// high - low + 1 = 4294967296 entries, a count that needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Malformed, Listing, ::testing::ValuesIn(kMalformed));

// The fault sits after two nops, so the count stops at 2 and the fault records offset 2. Its
// problem text lacks the "error: offset" prefix that the listing adds.
TEST(Malformed, CountStopsAtTheFault)
{
    const Code code = {0x00, 0x00, 0xcb, 0x00};
    CodeFault fault;
    EXPECT_EQ(2u, instructionCount(code, &fault));
    EXPECT_EQ(2u, fault.offset);
    EXPECT_EQ("unknown opcode 0xcb", fault.problem);
}

} // namespace
