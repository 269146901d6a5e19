// Code edited as text: lines written as javap prints them, or by javap's
// comment alone; the offsets of the original lines are labels, so that
// what refers to them moves with the code; new constants are appended to
// the pool; errors name their line and column.
#include "AssemblerTestSupport.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ClassText.hpp"
#include "DetachedParse.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A class written by hand in the text. m(I)I: a branch over a switch, a
// handler over the switch, a line number table, a local variable and
// frames, each at an offset the edits below move.
const char* const kBase = R"(minor version: 0
major version: 52
flags: 0x0021
this_class: #2
super_class: #4
interfaces:
Constant pool:
   #1 = Utf8               p/T
   #2 = Class              #1
   #3 = Utf8               java/lang/Object
   #4 = Class              #3
   #5 = Utf8               m
   #6 = Utf8               (I)I
   #7 = Utf8               Code
   #8 = Utf8               LineNumberTable
   #9 = Utf8               LocalVariableTable
  #10 = Utf8               StackMapTable
  #11 = Utf8               x
  #12 = Utf8               I
  #13 = Class              #14
  #14 = Utf8               java/lang/RuntimeException
{
  method #5:#6
    flags: 0x0009
    Code:
      stack=2, locals=1
         0: iload_0
         1: ifle          28
         4: iload_0
         5: lookupswitch  { // 1
                       1: 24
                 default: 26
            }
        24: iconst_1
        25: ireturn
        26: iconst_2
        27: ireturn
        28: iconst_0
        29: ireturn
        30:
      Exception table:
         from    to  target type
             4    24    26   #13
      LineNumberTable:
        line 1: 0
        line 2: 4
        line 3: 28
      LocalVariableTable:
        Start  Length  Slot  Name   Signature
            0      30     0  #11    #12
      StackMapTable:
        24: same
        26: same_locals_1_stack_item stack=[ #13 ]
        28: same
}
)";

// Three instructions with no offset and no operand, each named only by its javap comment, so the
// assembler must add their pool entries; getstatic, ldc and invokevirtual take 3, 2 and 3 bytes,
// which is the eight-byte shift the tests below expect.
const char* const kInsertedCall = R"(         getstatic     // Field java/lang/System.out:Ljava/io/PrintStream;
         ldc           // String inserted
         invokevirtual // Method java/io/PrintStream.println:(Ljava/lang/String;)V
)";

// Whether `text` has a line that starts with `line` (its comment aside).
bool hasLine(const std::string& text, const std::string& line)
{
    // Searching for a newline before `line` matches only at the start of a line, so the first line
    // of `text` is never matched.
    for (std::size_t at = text.find("\n" + line); at != std::string::npos; at = text.find("\n" + line, at + 1)) {
        const std::size_t after = at + 1 + line.size();
        if (after == text.size() || text[after] == '\n' || text[after] == ' ')
            return true;
    }
    return false;
}

ByteVector assembled(const std::string& text)
{
    // EXPECT rather than ASSERT: the caller still gets whatever bytes came back and goes on, with
    // the messages shown on failure.
    const AssemblyResult result = assembleClass(text);
    EXPECT_TRUE(result.ok()) << messages(result);
    return result.bytes;
}

// The 1-based line of the first line of `text` that holds `part`, and the
// column where it starts there.
std::pair<int, int> placeOf(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t at = line.find(part);
        if (at != std::string::npos)
            return {number, static_cast<int>(at) + 1};
    }
    ADD_FAILURE() << "no line holds " << part;
    return {0, 0};
}

TEST(CodeAsText, InsertedLinesMoveEveryOffsetThatNamesALine)
{
    std::string text = replaced(kBase, "         0: iload_0\n", std::string(kInsertedCall) + "         0: iload_0\n");
    // iinc takes three bytes; after the first insertion old 28 sits at 36, so it ends up at 36 + 3
    // = 39.
    text = replaced(text, "        28: iconst_0\n", "            iinc          0, 1\n        28: iconst_0\n");
    const AssemblyResult result = assembleClass(text);
    ASSERT_TRUE(result.ok()) << messages(result);
    // A message about the changed code comes back while ok() still holds, so it is not an error.
    EXPECT_NE(messages(result).find("the code of m(I)I changed"), std::string::npos);

    // Eight bytes before the old offset 0 and three more before 28.
    const std::string again = classText(result.bytes);
    // The lookupswitch moves from 5 to 13 yet keeps its 19 bytes, since both offsets need two
    // padding bytes to reach a multiple of four, so its targets 24 and 26 become 32 and 34; the
    // local variable now starts at 8 with length 33, because the inserted code lies ahead of the
    // old offset 0.
    for (const char* line : {"         9: ifle          39", "        13: lookupswitch  { // 1", "                       1: 32",
                             "                 default: 34", "        39: iconst_0", "        41:",
                             "           12    32    34   #13", "        line 1: 8", "        line 2: 12",
                             "        line 3: 39", "            8      33     0  #11    #12", "        32: same",
                             "        34: same_locals_1_stack_item stack=[ #13 ]", "        39: same",
                             "        36: iinc          0, 1"})
        EXPECT_TRUE(hasLine(again, line)) << line << "\n" << again;
    // The constants named by comment alone are new entries after the old ones.
    for (const char* line :
         {"  #15 = Utf8               java/lang/System", "  #20 = Fieldref           #16.#19",
          "  #22 = String             #21            // inserted", "  #28 = Methodref          #24.#27"})
        EXPECT_NE(again.find(std::string(line)), std::string::npos) << line << "\n" << again;
    // The entries that were there keep their bytes.
    const ByteVector before = assembled(kBase);
    const DetachedParse parsed = parseDetached(before);
    const RefAST pool = siblingOfType(parsed.tree, ClassFileTokenTypes::CONSTANT_POOL);
    const std::uint32_t poolEnd = dynamic_cast<const ValueAST&>(*pool).byteRange().end;
    // The comparison starts at offset 10, past the magic, the versions and constant_pool_count,
    // which grows with the appended entries; up to the end of the old pool, read from the parse
    // tree's byte range, the bytes must match.
    EXPECT_TRUE(std::equal(before.begin() + 10, before.begin() + poolEnd, result.bytes.begin() + 10));
}

TEST(CodeAsText, RemovedLinesAndNamedLabels)
{
    // The branch goes to a new line through a label of its own; the removed
    // iconst_1 takes its label with it, so the switch case must name another.
    std::string text = replaced(kBase, "         1: ifle          28\n", "         1: ifle          zero\n");
    // Removing the one-byte iconst_1 at 24 pulls every later line back by one: 25 becomes 24, 26
    // becomes 25, 28 becomes 27, and the code ends at 29.
    text = replaced(text, "        24: iconst_1\n        25: ireturn\n", "        25: ireturn\n");
    text = replaced(text, "                       1: 24\n", "                       1: 25\n");
    // The table is written without its heading and names the handler's class by name instead of by
    // index; the result shows #13, so the existing entry is the one used.
    text = replaced(text, "      Exception table:\n         from    to  target type\n             4    24    26   #13\n",
                    "      Exception table:\n             4    25    26   Class java/lang/RuntimeException\n");
    text = replaced(text, "        24: same\n", "        25: same\n");
    // A name in place of an offset defines a label; the branch, the line number and the frame
    // below refer to it.
    text = replaced(text, "        28: iconst_0\n", "      zero: iconst_0\n");
    text = replaced(text, "        line 3: 28\n", "        line 3: zero\n");
    text = replaced(text, "        28: same\n", "        zero: same\n");
    text = replaced(text, "            0      30     0  #11    #12\n", "            0      30     0  #11    #12\n");
    const AssemblyResult result = assembleClass(text);
    ASSERT_TRUE(result.ok()) << messages(result);
    const std::string again = classText(result.bytes);
    // The local variable keeps start 0, and its length 30, which reached the end of the code,
    // becomes 29.
    for (const char* line : {"         1: ifle          27", "                       1: 24", "        24: ireturn",
                             "        27: iconst_0", "            4    24    25   #13", "        line 3: 27",
                             "        27: same", "            0      29     0  #11    #12"})
        EXPECT_TRUE(hasLine(again, line)) << line << "\n" << again;
}

// One error case: a single line of kBase is replaced, and the first error must sit at the line and
// column of `at` within the new line.
struct ErrorCase {
    const char* name;
    const char* from;  // a line of the base text
    const char* to;    // what it becomes
    // Empty when the error lies just past the end of the new line.
    const char* at;    // where on the new line the error is
    const char* error; // a part of the message
    bool moveCode = false; // insert lines at the start of the code too
};

TEST(CodeAsText, ErrorsNameTheirLineAndColumnAndWhatWasExpected)
{
    const ErrorCase cases[] = {
        {"unknown opcode", "        24: iconst_1", "        24: iconst_9", "iconst_9", "unknown instruction \"iconst_9\""},
        {"a pool index where a local is wanted", "         4: iload_0", "         4: iload         #5", "#5",
         "expected a local variable's index"},
        {"a comment naming an entry of the wrong kind", "         4: iload_0",
         "         4: getstatic // Method java/lang/Object.hashCode:()I", "Method",
         "getstatic cannot take a Methodref"},
        {"a comment that names nothing", "         4: iload_0", "         4: getstatic // Field nothing", "",
         "expected ':' and the descriptor"},
        {"a label that is not defined", "         1: ifle          28", "         1: ifle          nowhere", "nowhere",
         "the label nowhere is not defined in this code"},
        {"an offset that names no line once the code moved", "        line 2: 4", "        line 2: 6", "6",
         "no line of this code has the offset 6", true},
        {"a branch without its target", "         1: ifle          28", "         1: ifle", "",
         "expected the target (an offset or a label), found the end of the line"},
        {"a value out of range", "        24: iconst_1", "        24: bipush        300", "300",
         "a value must lie between -128 and 127"},
        {"a label defined twice", "        26: iconst_2", "        25: iconst_2", "25",
         "the label 25 is defined twice"},
        {"a string without its closing quote", "  #14 = Utf8               java/lang/RuntimeException",
         "  #14 = Utf8               \"java/lang", "\"", "the string has no closing quote"},
        {"an escape that is none", "  #14 = Utf8               java/lang/RuntimeException",
         "  #14 = Utf8               \"java\\qlang\"", "\\q", "\\q is no escape here"},
        {"an entry out of order", "  #13 = Class              #14", "  #15 = Class              #14", "#15",
         "expected #13"},
    };
    for (const ErrorCase& error : cases) {
        SCOPED_TRACE(error.name);
        std::string text = replaced(kBase, error.from, error.to);
        // placeOf is applied to the text after this insertion, so the expected line number counts
        // the three added lines.
        if (error.moveCode)
            text = replaced(text, "         0: iload_0\n", std::string(kInsertedCall) + "         0: iload_0\n");
        const AssemblyResult result = assembleClass(text);
        ASSERT_FALSE(result.ok());
        const auto [line, column] = placeOf(text, error.to);
        // The column where `to` starts plus the index of `at` within it; for "        24:
        // iconst_9" at column 1 that is 1 + 12 = 13, and an empty `at` gives one past the line's
        // last character.
        const int expectedColumn =
            *error.at ? column + static_cast<int>(std::string(error.to).find(error.at))
                      : column + static_cast<int>(std::string(error.to).size());
        const AssemblyMessage& first = result.errors.front();
        EXPECT_EQ(first.line, line) << messages(result);
        EXPECT_EQ(first.column, expectedColumn) << messages(result);
        EXPECT_NE(first.text.find(error.error), std::string::npos) << messages(result);
    }
}

TEST(CodeAsText, SeveralInstructionErrorsAreReportedTogether)
{
    std::string text = replaced(kBase, "        24: iconst_1", "        24: iconst_9");
    text = replaced(text, "        26: iconst_2", "        26: iconst_7");
    const AssemblyResult result = assembleClass(text);
    // An unknown opcode does not stop the assembly: both are reported, in the order of their
    // lines.
    ASSERT_EQ(result.errors.size(), 2u) << messages(result);
    EXPECT_LT(result.errors[0].line, result.errors[1].line);
}

TEST(CodeAsText, LdcOfANewConstantBeyondEntry255IsWrittenAsLdcW)
{
    std::string pool;
    // 285 Integer entries fill #15 to #299, so the new Utf8 for "far" becomes #300 and its String
    // #301, too large for the one-byte index of ldc.
    for (int i = 15; i < 300; ++i)
        pool += "  #" + std::to_string(i) + " = Integer            " + std::to_string(i) + "\n";
    // The first "{\n" in kBase is the one after the pool, because the switch's brace is followed
    // by a comment.
    std::string text = replaced(kBase, "{\n", pool + "{\n");
    text = replaced(text, "        26: iconst_2\n", "        26: ldc // String far\n");
    text = replaced(text, "        27: ireturn\n", "            ireturn\n");
    const AssemblyResult result = assembleClass(text);
    ASSERT_TRUE(result.ok()) << messages(result);
    EXPECT_NE(messages(result).find("is written as ldc_w"), std::string::npos) << messages(result);
    EXPECT_NE(classText(result.bytes).find("26: ldc_w         #301                // String far"), std::string::npos);
}

TEST(CodeAsText, ReplacingOneMethodsCodeKeepsEveryOtherByte)
{
    const ByteVector before = assembled(kBase);
    const DetachedParse parsed = parseDetached(before);
    std::ostringstream code;
    std::string error;
    // Only m's code is written, beginning with its "  stack=2, locals=1" line, so the insertion
    // goes right after that line.
    ASSERT_TRUE(writeMethodCodeText(code, parsed.tree, before, "m", "(I)I", error)) << error;
    const std::string edited = replaced(code.str(), "  stack=2, locals=1\n", "  stack=2, locals=1\n" + std::string(kInsertedCall));
    const AssemblyResult result = replaceMethodCode(before, "m", "(I)I", edited);
    ASSERT_TRUE(result.ok()) << messages(result);
    const std::string text = classText(result.bytes);
    // The inserted call's eight bytes put the old iload_0 at 8.
    EXPECT_NE(text.find("         8: iload_0"), std::string::npos) << text;

    // An error names its line of the code's own text.
    const std::string wrong = replaced(code.str(), "iconst_2", "iconst_9");
    const AssemblyResult refused = replaceMethodCode(before, "m", "(I)I", wrong);
    ASSERT_FALSE(refused.ok());
    // Lines are counted in the code text passed to replaceMethodCode, not in the text of the whole
    // class.
    EXPECT_EQ(refused.errors.front().line, placeOf(wrong, "iconst_9").first);
    // A name and descriptor that match no method of the class give a failed result.
    EXPECT_FALSE(replaceMethodCode(before, "n", "()V", code.str()).ok());
}

} // namespace

namespace {

// Stands in for the frame engine: answers what it is given to answer and
// remembers what it was asked.
class ScriptedFrames : public FrameComputation {
public:
    ComputedFrames answer;
    std::vector<std::size_t> askedFor;
    ByteVector classSeen;

    // Each call records the method index and the class bytes it was given, then returns `answer`
    // as it stands.
    ComputedFrames compute(const std::vector<unsigned char>& classBytes, std::size_t methodIndex) override
    {
        askedFor.push_back(methodIndex);
        classSeen = classBytes;
        return answer;
    }
};

ComputedType objectType(const char* name)
{
    ComputedType type;
    // Tag 7 is the class file's Object verification type, which carries a class name.
    type.tag = 7;
    type.className = name;
    return type;
}

ComputedType intType()
{
    ComputedType type;
    // Tag 1 is the Integer verification type, which needs no class name.
    type.tag = 1;
    return type;
}

TEST(CodeAsText, AnEditedMethodTakesTheFramesTheEngineComputes)
{
    ScriptedFrames engine;
    engine.answer.ok = true;
    engine.answer.maxStack = 4;
    engine.answer.maxLocals = 2;
    engine.answer.initialLocals = {intType()};
    // These offsets belong to the edited code: 32, 34 and 39, where the original frames sat at 24,
    // 26 and 28.
    engine.answer.frames = {{32, {intType()}, {}},
                            {34, {intType()}, {objectType("java/lang/RuntimeException")}},
                            {39, {intType(), objectType("java/util/ArrayList")}, {}}};
    const std::string text =
        replaced(kBase, "         0: iload_0\n", std::string(kInsertedCall) + "         0: iload_0\n");
    AssemblyOptions options;
    options.frames = &engine;
    const std::string edited = replaced(text, "        28: iconst_0\n", "            iinc          0, 1\n        28: iconst_0\n");
    const AssemblyResult result = assembleClass(edited, options);
    ASSERT_TRUE(result.ok()) << messages(result);
    // With an engine the frames are computed, and no message about the changed code is given,
    // unlike the same edit without one.
    EXPECT_EQ(messages(result), "");
    // m is the class's only method, at index 0, and it is asked about once.
    EXPECT_EQ(engine.askedFor, std::vector<std::size_t>{0});
    const std::string again = classText(result.bytes);
    // Stack and locals come from the engine's maxStack and maxLocals; the frame at 39 holds one
    // local more than the initial locals, so it is written as an append, and ArrayList gets a new
    // Class #30 with its name at #29, after the call's entries end at #28.
    for (const char* line : {"      stack=4, locals=2", "        32: same", "        34: same_locals_1_stack_item stack=[ #13 ]",
                             "        39: append locals=[ #30 ]", "  #30 = Class              #29            // java/util/ArrayList"})
        EXPECT_TRUE(hasLine(again, line)) << line << "\n" << again;

    // A class the engine cannot find is an error at the instruction that needs it.
    engine.answer = ComputedFrames();
    engine.answer.error = "p/Missing is neither open nor in the JDK";
    engine.answer.errorOffset = 12;
    const AssemblyResult refused = assembleClass(edited, options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.errors.front().line, placeOf(edited, "         4: iload_0").first);
    EXPECT_EQ(refused.errors.front().text, "p/Missing is neither open nor in the JDK");

    // Code as it was written is not the engine's to change.
    engine.askedFor.clear();
    EXPECT_TRUE(assembleClass(kBase, options).ok());
    EXPECT_TRUE(engine.askedFor.empty());
}

} // namespace
