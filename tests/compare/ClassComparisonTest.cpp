// The comparison of two classes on pairs built byte by byte: what must be
// no difference (a pool in another order, two pool entries that say the
// same, code moved by an insertion before it) and what must be one.
#include "ClassComparison.hpp"

#include "ClassFileBuilder.hpp"
#include "ClassTreeProjection.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One variant of a small class p/K with a method `run` whose code calls
// java/io/PrintStream.println through a Methodref.
struct Variant {
    bool poolReversed = false;     // the same entries added in another order, with fillers between
    bool duplicateMethodref = false; // the code calls through a second, equal Methodref entry
    std::string callee = "println";
    std::uint16_t methodFlags = 0x0001;
    std::string descriptor = "()V";
    bool lineNumbers = false;      // the code carries a LineNumberTable
    // The code array, given the index of the Methodref it calls.
    std::function<Bytes(std::uint16_t methodref)> code = [](std::uint16_t methodref) {
        return Bytes().u1(0x01).u1(0xB6).u2(methodref).u1(0xB1); // aconst_null; invokevirtual; return
    };
};

ByteVector build(const Variant& v)
{
    ClassFileBuilder b;
    auto header = [&] { b.thisClass("p/K").superClass("java/lang/Object"); };
    auto methodref = [&] {
        const std::uint16_t owner = b.classRef("java/io/PrintStream");
        const std::uint16_t nameAndType =
            b.rawEntry(Bytes().u1(12).u2(b.nameIndex(v.callee)).u2(b.nameIndex("(Ljava/lang/String;)V")));
        return b.rawEntry(Bytes().u1(10).u2(owner).u2(nameAndType));
    };
    std::uint16_t called = 0;
    if (v.poolReversed) {
        b.utf8("filler");
        called = methodref();
        b.utf8("another filler");
        header();
    } else {
        header();
        called = methodref();
    }
    if (v.duplicateMethodref) {
        const std::uint16_t first = called;
        called = b.rawEntry(Bytes().u1(10).u2(b.classRef("java/io/PrintStream")).u2(first - 1));
    }
    const Bytes code = v.code(called);
    Bytes info = Bytes().u2(2).u2(1).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0);
    if (v.lineNumbers)
        info.u2(1).raw(b.attribute("LineNumberTable", Bytes().u2(1).u2(0).u2(7)));
    else
        info.u2(0);
    b.addMethod(v.methodFlags, "run", v.descriptor, {b.attribute("Code", info)});
    return b.build();
}

RefAST parse(const ByteVector& bytes)
{
    const ParseOutcome outcome = parseBytes(bytes);
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    return outcome.tree;
}

std::vector<std::string> lines(const std::vector<Difference>& differences)
{
    std::vector<std::string> texts;
    for (const Difference& difference : differences)
        texts.push_back(difference.text());
    return texts;
}

// The method's label in paths, as the comparison takes it from the declarations.
std::string runLabel(const RefAST& tree)
{
    const ComparedItem items = meaningItems(tree, {});
    for (const ComparedItem& group : items.children) {
        if (group.label == "METHODS" && !group.children.empty())
            return group.children.front().label;
    }
    return "?";
}

std::vector<std::string> differencesOf(const Variant& left, const Variant& right, const ComparisonOptions& options = {})
{
    const RefAST l = parse(build(left)), r = parse(build(right));
    std::vector<std::string> texts = lines(compareClasses(l, r, options));
    // Paths name the method by its declaration on each side; the tests write {run}.
    for (const std::string& label : {runLabel(l), runLabel(r)}) {
        for (std::string& text : texts) {
            for (std::size_t at; (at = text.find(label)) != std::string::npos;)
                text.replace(at, label.size(), "{run}");
        }
    }
    return texts;
}

ComparisonOptions rawOptions()
{
    ComparisonOptions options;
    options.raw = true;
    options.rawLabel = [](int number, const RefAST& node) { return nodeItemLabel(number, node); };
    return options;
}

using Lines = std::vector<std::string>;

TEST(ClassComparison, APoolInAnotherOrderIsNoDifferenceByMeaningButIsRaw)
{
    Variant reordered;
    reordered.poolReversed = true;
    EXPECT_EQ(differencesOf(Variant(), reordered), Lines());
    EXPECT_FALSE(differencesOf(Variant(), reordered, rawOptions()).empty());
    EXPECT_EQ(differencesOf(Variant(), Variant(), rawOptions()), Lines());
}

TEST(ClassComparison, OperandsCompareByWhatTheyResolveTo)
{
    Variant twin;
    twin.duplicateMethodref = true; // invokevirtual #n and #m, both println
    EXPECT_EQ(differencesOf(Variant(), twin), Lines());

    Variant other;
    other.callee = "print";
    EXPECT_EQ(differencesOf(Variant(), other),
              (Lines{"- METHODS / {run} / Code / 1: invokevirtual Method java/io/PrintStream.println:(Ljava/lang/String;)V",
                     "+ METHODS / {run} / Code / 1: invokevirtual Method java/io/PrintStream.print:(Ljava/lang/String;)V"}));
}

TEST(ClassComparison, MembersPairByNameAndDescriptor)
{
    Variant flags;
    flags.methodFlags = 0x0011; // public final
    EXPECT_EQ(differencesOf(Variant(), flags),
              (Lines{"- METHODS / {run} / ACCESS_FLAGS = 0x0001", "+ METHODS / {run} / ACCESS_FLAGS = 0x0011"}));

    Variant descriptor;
    descriptor.descriptor = "(I)V";
    const Lines found = differencesOf(Variant(), descriptor);
    ASSERT_EQ(found.size(), 2u); // one method gone and one come, nothing listed inside them
    EXPECT_EQ(found[0], "- METHODS / {run}");
    EXPECT_EQ(found[1].rfind("+ METHODS / ", 0), 0u);
}

// Code whose branch jumps over two nops to the return; `before` puts a nop
// in front of everything, `target` chooses where the branch lands.
Variant branching(bool before, int target)
{
    Variant v;
    v.code = [=](std::uint16_t) {
        Bytes code;
        if (before)
            code.u1(0x00);
        code.u1(0x03).u1(0x99).u2(static_cast<unsigned>(target)); // iconst_0; ifeq
        return code.u1(0x00).u1(0x00).u1(0xB1);                // nop; nop; return
    };
    return v;
}

TEST(ClassComparison, BranchTargetsCompareByTheInstructionTheyPointAt)
{
    // ifeq +5 reaches the return in both, at offset 6 on the left and 7 on the right.
    EXPECT_EQ(differencesOf(branching(false, 5), branching(true, 5)), Lines{"+ METHODS / {run} / Code / 0: nop"});
    // The same offset, but now it reaches the second nop.
    EXPECT_EQ(differencesOf(branching(false, 5), branching(false, 4)),
              (Lines{"- METHODS / {run} / Code / 1: ifeq 6", "+ METHODS / {run} / Code / 1: ifeq 5"}));
}

TEST(ClassComparison, IgnoredAttributesAreLeftOutOnBothSides)
{
    Variant lines;
    lines.lineNumbers = true;
    EXPECT_EQ(differencesOf(Variant(), lines), Lines{"+ METHODS / {run} / Code / LineNumberTable"});
    ComparisonOptions ignoring;
    ignoring.ignoredAttributes = {"LineNumberTable"};
    EXPECT_EQ(differencesOf(Variant(), lines, ignoring), Lines());
    ComparisonOptions raw = rawOptions();
    raw.ignoredAttributes = {"LineNumberTable"};
    // Raw, only the counts and lengths that the attribute made still differ.
    for (const std::string& line : differencesOf(Variant(), lines, raw))
        EXPECT_EQ(line.find("LINE_NUMBER"), std::string::npos) << line;
}

TEST(ClassComparison, CodeThatDoesNotDecodeIsComparedUpToTheFaultAndAfterAsBytes)
{
    Variant bad;
    bad.code = [](std::uint16_t) { return Bytes().u1(0x01).u1(0xCB).u1(0xB1); }; // 0xcb is no opcode
    const Lines found = differencesOf(Variant(), bad);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found.back().find("error: offset 1: unknown opcode 0xcb"), std::string::npos) << found.back();
    EXPECT_EQ(differencesOf(bad, bad), Lines());
}

TEST(ClassComparison, LongSequencesThatDifferThroughoutStayBounded)
{
    // Two long instruction lists with nothing in common: past the bound of
    // the alignment they are listed as removed and added, not aligned.
    auto listing = [](const std::string& mnemonic) {
        ComparedItem code;
        code.order = ComparedItem::Order::Sequence;
        for (int i = 0; i < 5000; ++i)
            code.children.emplace_back(mnemonic + " " + std::to_string(i));
        ComparedItem top;
        top.children.push_back(code);
        return top;
    };
    EXPECT_EQ(compareItems(listing("a"), listing("b")).size(), 10000u);
    EXPECT_TRUE(compareItems(listing("a"), listing("a")).empty());
}

TEST(ClassComparison, KeyedChildrenPairByKeyWhateverTheirOrder)
{
    auto group = [](std::vector<std::pair<std::string, std::string>> entries) {
        ComparedItem top;
        for (auto& [key, value] : entries)
            top.children.emplace_back(key, value);
        return top;
    };
    EXPECT_TRUE(compareItems(group({{"a", "1"}, {"b", "2"}}), group({{"b", "2"}, {"a", "1"}})).empty());
    EXPECT_EQ(lines(compareItems(group({{"a", "1"}, {"a", "2"}}), group({{"a", "1"}, {"c", "3"}}))),
              (Lines{"- a = 2", "+ c = 3"}));
}

TEST(ClassComparison, CodeInsertedBeforeAnInstructionThatBecomesABranchTargetIsAllThatDiffers)
{
    // A check inserted before the aload_0, which its branch now jumps to:
    // the aload_0 is the same instruction, moved, not removed and added.
    Variant plain;
    plain.code = [](std::uint16_t) {
        return Bytes().u1(0x01).u1(0x57).u1(0x2A).u1(0x57).u1(0xB1); // aconst_null; pop; aload_0; pop; return
    };
    Variant checked;
    checked.code = [](std::uint16_t) {
        return Bytes().u1(0x01).u1(0x57)
            .u1(0x03).u1(0x99).u2(5).u1(0x01).u1(0xBF) // iconst_0; ifeq 8; aconst_null; athrow
            .u1(0x2A).u1(0x57).u1(0xB1);
    };
    EXPECT_EQ(differencesOf(plain, checked),
              (Lines{"+ METHODS / {run} / Code / 2: iconst_0", "+ METHODS / {run} / Code / 3: ifeq 8",
                     "+ METHODS / {run} / Code / 6: aconst_null", "+ METHODS / {run} / Code / 7: athrow"}));
    EXPECT_EQ(differencesOf(checked, plain),
              (Lines{"- METHODS / {run} / Code / 2: iconst_0", "- METHODS / {run} / Code / 3: ifeq 8",
                     "- METHODS / {run} / Code / 6: aconst_null", "- METHODS / {run} / Code / 7: athrow"}));
}

} // namespace
