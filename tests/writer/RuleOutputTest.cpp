// The bytes each writer rule gives for a hand-built tree, one row per shape.
#include "WriterTestSupport.hpp"

#include "TreeBuilding.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Short names keep the case table readable. s gives a node holding a 16-bit value, str a node
// holding text, and tree a node given children in order.
RefAST s(int type, std::uint16_t value) { return shortNode(type, value); }
RefAST str(int type, const std::string& text = "") { return stringNode(type, text); }
RefAST tree(RefAST root, std::initializer_list<RefAST> children) { return withChildren(root, children); }

// A pool whose entries at the given indexes are Utf8 entries spelling the
// given names; every other slot is an Integer.
RefAST poolSpelling(const std::map<int, std::string>& names)
{
    // The highest index sets the pool count to one more than itself, since a class file's pool
    // count includes the unused slot 0. An empty map gives count 1 and no entries.
    const int last = names.empty() ? 0 : names.rbegin()->first;
    ChildList pool(s(W::CONSTANT_POOL, static_cast<std::uint16_t>(last + 1)));
    for (int index = 1; index <= last; ++index) {
        const auto name = names.find(index);
        // Filler Integer entries hold their own index as value and keep each named entry at its
        // stated index.
        pool.append(name != names.end() ? str(W::CONSTANT_UTF8, name->second) : intNode(W::CONSTANT_INTEGER, index));
    }
    return pool.parent();
}

// Fills the writer's name index from a pool without writing the pool.
void spell(ClassFileWriter& writer, const std::map<int, std::string>& names)
{
    // With the output stream set to null, the pool rule records the names but writes nothing. The
    // old stream is then put back so the case's own bytes reach it.
    std::ostream* out = writer.out();
    writer.setOut(nullptr);
    writer.constantPool(poolSpelling(names));
    writer.setOut(out);
}

RefAST entry(std::int32_t length, RefAST attribute)
{
    // An attribute entry: the length node carries the attribute length and has the attribute as
    // its one child.
    return tree(intNode(W::ATTRIBUTE_INFO_LENGTH, length), {attribute});
}

RefAST codeAttribute(std::initializer_list<RefAST> handlers, std::initializer_list<RefAST> nested)
{
    // Counts come from the list sizes, so each table header matches the children given.
    ChildList exceptionTable(s(W::ATTR_EXCEPTIONS, static_cast<std::uint16_t>(handlers.size())));
    for (const RefAST& h : handlers)
        exceptionTable.append(h);
    ChildList debug(s(W::DEBUG_ATTRIBUTES, static_cast<std::uint16_t>(nested.size())));
    for (const RefAST& n : nested)
        debug.append(n);
    // Max stack 2, max locals 1, five code bytes, the handler table and the nested attributes.
    // With both lists empty the body is 17 bytes.
    return tree(str(W::ATTR_CODE), {s(W::MAXSTACK, 2), s(W::MAXLOCALS, 1),
                                     byteArrayNode(W::CODE_BYTES, {0x2A, 0xB7, 0x00, 0x01, 0xB1}),
                                     exceptionTable.parent(), debug.parent()});
}

RefAST lineNumberTable(std::uint16_t startPc, std::uint16_t line)
{
    return tree(s(W::ATTR_LINE_NUMBER_TABLE, 1),
                {tree(str(W::LINE_NUMBER_ENTRY), {s(W::START_PC, startPc), s(W::LINE_NUMBER, line)})});
}

RefAST frame(std::uint16_t offset, std::initializer_list<RefAST> locals, std::initializer_list<RefAST> stack)
{
    // The locals node carries the frame offset as its value. No item counts are stored; the
    // expected bytes show the writer counting the children.
    ChildList l(s(W::ATTR_STACK_MAP_LOCALS, offset));
    for (const RefAST& item : locals)
        l.append(item);
    ChildList st(str(W::ATTR_STACK_MAP_ITEMS));
    for (const RefAST& item : stack)
        st.append(item);
    return tree(str(W::ATTR_STACK_MAP), {l.parent(), st.parent()});
}

// The tag text quotes one character, as in 'Z' - boolean; the writer emits that character, here
// 0x5A.
RefAST value(const std::string& tag, std::initializer_list<RefAST> operands)
{
    ChildList v(str(W::VALUE));
    v.append(str(W::TAG, tag));
    for (const RefAST& operand : operands)
        v.append(operand);
    return v.parent();
}

RefAST annotation(std::uint16_t type, std::initializer_list<RefAST> pairs)
{
    ChildList p(s(W::VALUE_PAIRS, static_cast<std::uint16_t>(pairs.size())));
    for (const RefAST& pair : pairs)
        p.append(pair);
    // An annotation is its type index, then a pair list whose count is the number of pairs.
    return tree(str(W::ANNOTATION), {s(W::TYPE, type), p.parent()});
}

RefAST pair(std::uint16_t name, RefAST elementValue)
{
    return tree(str(W::VALUE_PAIR), {s(W::NAME, name), elementValue});
}

struct RuleCase {
    const char* name;
    // walk calls one writer rule. expected is the output as spaced uppercase hex, and is empty
    // when the rule writes nothing.
    std::function<void(ClassFileWriter&)> walk;
    const char* expected;
};

// Names each parameterised case in googletest output.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// Values are written high byte first. For example, MINOR 3 and MAJOR 45 give 00 03 00 2D (minor
// first), and Integer -1 gives FF FF FF FF.
const RuleCase kRuleCases[] = {
    // ---- header and pool
    {"magic", [](ClassFileWriter& w) { w.magic(byteArrayNode(W::MAGIC_NUMBER, {0xCA, 0xFE, 0xBA, 0xBE})); },
     "CA FE BA BE"},
    {"version", [](ClassFileWriter& w) { w.version(tree(str(W::VERSION), {s(W::MINOR, 3), s(W::MAJOR, 45)})); },
     "00 03 00 2D"},
    {"empty Utf8", [](ClassFileWriter& w) { w.cpInfo(str(W::CONSTANT_UTF8), 1); }, "01 00 00"},
    {"Utf8", [](ClassFileWriter& w) { w.cpInfo(str(W::CONSTANT_UTF8, "Code"), 1); }, "01 00 04 43 6F 64 65"},
    {"Unicode of three units",
     [](ClassFileWriter& w) { w.cpInfo(RefAST(new WStringAST(W::CONSTANT_UNICODE, u"A\u00E9\u4E2D")), 1); },
     "02 00 03 00 41 00 E9 4E 2D"},
    {"Integer", [](ClassFileWriter& w) { w.cpInfo(intNode(W::CONSTANT_INTEGER, -1), 1); }, "03 FF FF FF FF"},
    {"Float", [](ClassFileWriter& w) { w.cpInfo(RefAST(new FloatAST(W::CONSTANT_FLOAT, 1.0f)), 1); },
     "04 3F 80 00 00"},
    {"Long", [](ClassFileWriter& w) { w.cpInfo(RefAST(new LongAST(W::CONSTANT_LONG, 4294967296LL)), 1); },
     "05 00 00 00 01 00 00 00 00"},
    {"Double", [](ClassFileWriter& w) { w.cpInfo(RefAST(new DoubleAST(W::CONSTANT_DOUBLE, 1.0)), 1); },
     "06 3F F0 00 00 00 00 00 00"},
    {"Class", [](ClassFileWriter& w) { w.cpInfo(s(W::CONSTANT_CLASS, 2), 1); }, "07 00 02"},
    {"String", [](ClassFileWriter& w) { w.cpInfo(tree(str(W::CONSTANT_STRING), {s(W::STRING_INDEX, 5)}), 1); },
     "08 00 05"},
    {"Fieldref",
     [](ClassFileWriter& w) {
         w.cpInfo(tree(str(W::CONSTANT_FIELDREF), {s(W::CLASS_INDEX, 3), s(W::NAME_AND_TYPE_INDEX, 4)}), 1);
     },
     "09 00 03 00 04"},
    {"Methodref",
     [](ClassFileWriter& w) {
         // 260 is 0x0104, so the index is written 01 04, high byte first.
         w.cpInfo(tree(str(W::CONSTANT_METHODREF), {s(W::CLASS_INDEX, 3), s(W::NAME_AND_TYPE_INDEX, 260)}), 1);
     },
     "0A 00 03 01 04"},
    {"InterfaceMethodref",
     [](ClassFileWriter& w) {
         w.cpInfo(tree(str(W::CONSTANT_INTERFACEMETHODREF), {s(W::CLASS_INDEX, 3), s(W::NAME_AND_TYPE_INDEX, 4)}),
                  1);
     },
     "0B 00 03 00 04"},
    {"NameAndType",
     [](ClassFileWriter& w) { w.cpInfo(tree(str(W::CONSTANT_NAMEANDTYPE), {s(W::NAME, 5), s(W::TYPE, 6)}), 1); },
     "0C 00 05 00 06"},
    {"MethodHandle",
     [](ClassFileWriter& w) {
         // The reference kind is one byte, so this entry is 4 bytes where the other two-index
         // entries take 5.
         w.cpInfo(tree(str(W::CONSTANT_METHODHANDLE), {s(W::REFERENCE_KIND, 6), s(W::REFERENCE_INDEX, 0x1234)}), 1);
     },
     "0F 06 12 34"},
    {"MethodType", [](ClassFileWriter& w) { w.cpInfo(s(W::CONSTANT_METHODTYPE, 9), 1); }, "10 00 09"},
    {"Dynamic",
     [](ClassFileWriter& w) {
         w.cpInfo(tree(str(W::CONSTANT_DYNAMIC), {s(W::BOOTSTRAP_METHOD_ATTR_INDEX, 0), s(W::NAME_AND_TYPE_INDEX, 3)}),
                  1);
     },
     "11 00 00 00 03"},
    {"InvokeDynamic",
     [](ClassFileWriter& w) {
         // 0xFFFF, the largest 16-bit index, comes out unchanged.
         w.cpInfo(tree(str(W::CONSTANT_INVOKEDYNAMIC),
                       {s(W::BOOTSTRAP_METHOD_ATTR_INDEX, 0xFFFF), s(W::NAME_AND_TYPE_INDEX, 4)}),
                  1);
     },
     "12 FF FF 00 04"},
    {"Module", [](ClassFileWriter& w) { w.cpInfo(s(W::CONSTANT_MODULE, 5), 1); }, "13 00 05"},
    {"Package", [](ClassFileWriter& w) { w.cpInfo(s(W::CONSTANT_PACKAGE, 6), 1); }, "14 00 06"},
    {"continuation placeholder", [](ClassFileWriter& w) { w.cpInfo(str(W::CONSTANT_CONTINUED), 6); }, ""},
    {"skipped slot", [](ClassFileWriter& w) { w.cpInfo(str(W::ATT_SKIP), 6); }, ""},
    {"pool with a Long at index 5",
     [](ClassFileWriter& w) {
         // Count 8 covers slot 0, four Integers at 1 to 4, the Long at 5 and its continuation at
         // 6, and the Utf8 at 7. The continuation writes no bytes.
         w.constantPool(tree(s(W::CONSTANT_POOL, 8),
                             {intNode(W::CONSTANT_INTEGER, 1), intNode(W::CONSTANT_INTEGER, 2),
                              intNode(W::CONSTANT_INTEGER, 3), intNode(W::CONSTANT_INTEGER, 4),
                              RefAST(new LongAST(W::CONSTANT_LONG, -2)), str(W::CONSTANT_CONTINUED),
                              str(W::CONSTANT_UTF8, "Code")}));
     },
     "00 08 03 00 00 00 01 03 00 00 00 02 03 00 00 00 03 03 00 00 00 04 "
     "05 FF FF FF FF FF FF FF FE 01 00 04 43 6F 64 65"},

    // ---- class body
    {"interface with two superinterfaces",
     [](ClassFileWriter& w) {
         // Flags, this class and the one super class, then an interface count of 2 derived from
         // the two IMPLEMENTS children, then each index.
         w.classInfo(tree(str(W::THIS_INTERFACE),
                          {s(W::ACCESS_FLAGS, 0x0601), s(W::CLASS_INFO, 2), tree(str(W::EXTENDS), {s(W::CLASS_INFO, 4)}),
                           tree(str(W::IMPLEMENTS), {s(W::CLASS_INFO, 6), s(W::CLASS_INFO, 8)})}));
     },
     "06 01 00 02 00 04 00 02 00 06 00 08"},
    {"class without super class (java/lang/Object)",
     [](ClassFileWriter& w) {
         // A super class index of 0 is written as 00 00, and an IMPLEMENTS with no children gives
         // an interface count of 0.
         w.classInfo(tree(str(W::THIS_CLASS), {s(W::ACCESS_FLAGS, 0x0021), s(W::CLASS_INFO, 2),
                                               tree(str(W::EXTENDS), {s(W::CLASS_INFO, 0)}), str(W::IMPLEMENTS)}));
     },
     "00 21 00 02 00 00 00 00"},
    {"EXTENDS without a child",
     [](ClassFileWriter& w) {
         // With EXTENDS empty, the output ends after this class: no super class index or interface
         // count follows, and no message is expected.
         w.classInfo(tree(str(W::THIS_CLASS),
                          {s(W::ACCESS_FLAGS, 0x0021), s(W::CLASS_INFO, 2), str(W::EXTENDS), str(W::IMPLEMENTS)}));
     },
     "00 21 00 02 00 00"},
    {"field with a ConstantValue",
     [](ClassFileWriter& w) {
         // Index 3 spells ConstantValue and becomes the attribute's name index in the output.
         spell(w, {{3, "ConstantValue"}});
         // Count 1, flags 0x0019, name 5, type 6 and one attribute: name index 3, length 2, value
         // index 7.
         w.fields(tree(s(W::FIELDS, 1),
                       {tree(str(W::FIELD_INFO),
                             {s(W::ACCESS_FLAGS, 0x0019), s(W::NAME, 5), s(W::TYPE, 6),
                              tree(s(W::FIELD_ATTRIBUTES, 1), {entry(2, s(W::ATTR_CONSTANT_VALUE, 7))})})}));
     },
     "00 01 00 19 00 05 00 06 00 01 00 03 00 00 00 02 00 07"},
    {"native method without attributes",
     [](ClassFileWriter& w) {
         // A method with attribute count 0 ends right after that count.
         w.methods(tree(s(W::METHODS, 1), {tree(str(W::METHOD_INFO), {s(W::ACCESS_FLAGS, 0x0101), s(W::NAME, 5),
                                                                       s(W::SIGNATURE, 6), s(W::METHOD_ATTRIBUTES, 0)})}));
     },
     "00 01 01 01 00 05 00 06 00 00"},
    {"class attributes",
     [](ClassFileWriter& w) {
         spell(w, {{4, "SourceFile"}});
         // Count 1, then the SourceFile name index 4 from the pool, length 2 and the file name
         // index 9.
         w.attributes(tree(s(W::ATTRIBUTES, 1), {entry(2, s(W::ATTR_SOURCE_FILE, 9))}));
     },
     "00 01 00 04 00 00 00 02 00 09"},

    // ---- attributes
    {"Code",
     [](ClassFileWriter& w) {
         spell(w, {{9, "Code"}});
         // Length 17 (0x11) is max stack 2, max locals 2, code length 4, code 5, handler count 2
         // and nested count 2.
         w.attributeEntry(entry(17, codeAttribute({}, {})));
     },
     "00 09 00 00 00 11 00 02 00 01 00 00 00 05 2A B7 00 01 B1 00 00 00 00"},
    {"Code with a handler and a nested LineNumberTable",
     [](ClassFileWriter& w) {
         spell(w, {{9, "Code"}, {10, "LineNumberTable"}});
         // 37 (0x25) is the 17 above, plus one 8-byte handler, plus the 12-byte nested entry: name
         // 2, length 4, count 2 and one 4-byte line entry.
         w.attributeEntry(
             entry(37, codeAttribute({tree(str(W::EXCEPTION_INFO), {s(W::START_PC, 0), s(W::END_PC, 4),
                                                                    s(W::HANDLER_PC, 4), s(W::CATCH_TYPE, 3)})},
                                     {entry(6, lineNumberTable(0, 7))})));
     },
     "00 09 00 00 00 25 00 02 00 01 00 00 00 05 2A B7 00 01 B1 00 01 00 00 00 04 00 04 00 03 "
     "00 01 00 0A 00 00 00 06 00 01 00 00 00 07"},
    {"Synthetic without its name in the pool",
     [](ClassFileWriter& w) { w.attributeEntry(entry(0, str(W::ATTR_SYNTHETIC))); }, "00 00 00 00 00 00"},
    {"Deprecated",
     [](ClassFileWriter& w) {
         // The row above writes a Synthetic whose name was never spelled, with name index 0 and no
         // message; here the name is spelled at 3.
         spell(w, {{3, "Deprecated"}});
         w.attributeEntry(entry(0, str(W::ATTR_DEPRECATED)));
     },
     "00 03 00 00 00 00"},
    {"Signature",
     [](ClassFileWriter& w) {
         spell(w, {{4, "Signature"}});
         // A Signature body is just the 2-byte signature index, hence length 2.
         w.attributeEntry(entry(2, tree(str(W::ATTR_SIGNATURE), {s(W::SIGNATURE_INDEX, 8)})));
     },
     "00 04 00 00 00 02 00 08"},
    {"Exceptions",
     [](ClassFileWriter& w) {
         spell(w, {{5, "Exceptions"}});
         // Length 6: a count of 2 and two class indexes.
         w.attributeEntry(
             entry(6, tree(s(W::ATTR_EXCEPTIONS, 2), {s(W::EXCEPTION_CLASS, 7), s(W::EXCEPTION_CLASS, 8)})));
     },
     "00 05 00 00 00 06 00 02 00 07 00 08"},
    {"LocalVariableTable",
     [](ClassFileWriter& w) {
         spell(w, {{2, "LocalVariableTable"}});
         // Length 12: a count of 2 and one 10-byte entry of start pc, length, name, type and slot
         // index.
         w.attributeEntry(entry(12, tree(s(W::ATTR_LOCAL_VARIABLE_TABLE, 1),
                                         {tree(str(W::LOCAL_VARIABLE_TABLE_ENTRY),
                                               {s(W::START_PC, 0), s(W::LENGTH, 5), s(W::NAME, 3), s(W::TYPE, 4),
                                                s(W::INDEX, 0)})})));
     },
     "00 02 00 00 00 0C 00 01 00 00 00 05 00 03 00 04 00 00"},
    {"InnerClasses",
     [](ClassFileWriter& w) {
         spell(w, {{2, "InnerClasses"}});
         // Length 10: a count of 2 and one 8-byte entry of inner class, outer class, name and
         // access flags.
         w.attributeEntry(entry(10, tree(s(W::ATTR_INNER_CLASSES, 1),
                                         {tree(str(W::INNER_CLASS), {s(W::INNER_CLASS_INFO, 3), s(W::OUTER_CLASS_INFO, 4),
                                                                     s(W::INNER_CLASS_NAME, 5),
                                                                     s(W::INNER_ACCESS_FLAGS, 0x0009)})})));
     },
     "00 02 00 00 00 0A 00 01 00 03 00 04 00 05 00 09"},
    {"PMGClass",
     [](ClassFileWriter& w) {
         spell(w, {{2, "PMGClass"}});
         w.attributeEntry(entry(4, tree(str(W::ATTR_PMG), {s(W::NAME, 3), s(W::CLASS_INFO, 4)})));
     },
     "00 02 00 00 00 04 00 03 00 04"},
    {"EnclosingMethod",
     [](ClassFileWriter& w) {
         spell(w, {{2, "EnclosingMethod"}});
         // A method index of 0 is written as it is, with length 4 for the two indexes.
         w.attributeEntry(entry(4, tree(str(W::ATTR_ENCLOSINGMETHOD), {s(W::CLASS_INFO, 3), s(W::METHOD_INFO, 0)})));
     },
     "00 02 00 00 00 04 00 03 00 00"},
    {"StackMap frame at 12",
     [](ClassFileWriter& w) { w.stackMapFrame(frame(12, {str(W::ITEM_INTEGER), s(W::ITEM_OBJECT, 5)}, {})); },
     "00 0C 00 02 01 07 00 05 00 00"},
    {"StackMap with every verification type",
     [](ClassFileWriter& w) {
         spell(w, {{2, "StackMap"}});
         // Length 21 (0x15) is frame count 2, offset 2, locals count 2, seven one-byte tags, stack
         // count 2, then Object and Uninitialized at 3 bytes each (tag plus index). The seven
         // simple items come out as tags 00 to 06 in the order given.
         w.attributeEntry(entry(
             21, tree(s(W::ATTR_STACK_MAP, 1),
                      {frame(0,
                             {str(W::ITEM_BOGUS), str(W::ITEM_INTEGER), str(W::ITEM_FLOAT), str(W::ITEM_DOUBLE),
                              str(W::ITEM_LONG), str(W::ITEM_NULL), str(W::ITEM_UNINITIALIZEDTHIS)},
                             {s(W::ITEM_OBJECT, 5), s(W::ITEM_UNINITIALIZED, 3)})})));
     },
     "00 02 00 00 00 15 00 01 00 00 00 07 00 01 02 03 04 05 06 00 02 07 00 05 08 00 03"},
    {"stack map items of tags above 8 are written as their tag, and the list goes on",
     [](ClassFileWriter& w) {
         // TYPE nodes holding 9 and 0xFF are each written as that value in one byte with no
         // operand, and the items after them are still written.
         w.stackMapFrame(frame(0, {str(W::ITEM_INTEGER), s(W::TYPE, 9), str(W::ITEM_FLOAT)}, {s(W::TYPE, 0xFF)}));
     },
     "00 00 00 03 01 09 02 00 01 FF"},
    {"RuntimeVisibleAnnotations",
     [](ClassFileWriter& w) {
         spell(w, {{10, "RuntimeVisibleAnnotations"}});
         // Length 11: annotation count 2, type 2, pair count 2, pair name 2, tag 1 and value index
         // 2.
         w.attributeEntry(entry(
             11, tree(s(W::ATTR_RUNTIMEVISIBLEANNOTATIONS, 1),
                      {annotation(5, {pair(6, value("'Z' - boolean", {s(W::VALUE_INDEX, 7)}))})})));
     },
     "00 0A 00 00 00 0B 00 01 00 05 00 01 00 06 5A 00 07"},
    {"RuntimeInvisibleAnnotations",
     [](ClassFileWriter& w) {
         spell(w, {{3, "RuntimeInvisibleAnnotations"}});
         // An annotation with no pairs writes its type and a pair count of 0; with the annotation
         // count that makes length 6.
         w.attributeEntry(entry(6, tree(s(W::ATTR_RUNTIMEINVISIBLEANNOTATIONS, 1), {annotation(5, {})})));
     },
     "00 03 00 00 00 06 00 01 00 05 00 00"},
    {"AnnotationDefault with an array",
     [](ClassFileWriter& w) {
         spell(w, {{12, "AnnotationDefault"}});
         // Length 9: the '[' tag, a count of 2, then two values of tag plus index, 3 bytes each.
         w.attributeEntry(entry(
             9, tree(str(W::ANNOTATION_DEFAULT),
                      {value("'[' - array", {tree(s(W::ARRAY_VALUES, 2), {value("'I' - integer", {s(W::VALUE_INDEX, 3)}),
                                                                          value("'s' - string", {s(W::VALUE_INDEX, 4)})})})})));
     },
     "00 0C 00 00 00 09 5B 00 02 49 00 03 73 00 04"},
    {"enum element value",
     [](ClassFileWriter& w) { w.elementValue(value("'e' - enum", {s(W::TYPE, 5), s(W::NAME, 6)})); },
     "65 00 05 00 06"},
    {"class element value", [](ClassFileWriter& w) { w.elementValue(value("'c' - class", {s(W::CLASS_INDEX, 7)})); },
     "63 00 07"},
    {"long element value", [](ClassFileWriter& w) { w.elementValue(value("'J' - long", {s(W::VALUE_INDEX, 3)})); },
     "4A 00 03"},
    {"nested annotation element value",
     [](ClassFileWriter& w) {
         // After the '@' tag comes the annotation in the same form as inside an attribute: type,
         // pair count and pairs.
         w.elementValue(value("'@' - annotation", {annotation(5, {pair(6, value("'B' - byte", {s(W::VALUE_INDEX, 8)}))})}));
     },
     "40 00 05 00 01 00 06 42 00 08"},
    {"attribute of another name",
     [](ClassFileWriter& w) {
         spell(w, {{11, "Custom"}});
         // The name index comes from looking up the UNKNOWN_ATTRIBUTE_NAME text, spelled at 11.
         // The node's byte array is the body, copied after length 3.
         w.attributeEntry(entry(3, tree(byteArrayNode(W::ATTR_UNKNOWN, {1, 2, 3}),
                                        {str(W::UNKNOWN_ATTRIBUTE_NAME, "Custom")})));
     },
     "00 0B 00 00 00 03 01 02 03"},
};

class RuleOutput : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleOutput, WritesTheExpectedBytesWithoutMessages)
{
    // Every row must be written without any message on the error stream.
    CerrCapture messages;
    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    GetParam().walk(writer);
    EXPECT_EQ(hexOf(out.str()), GetParam().expected);
    EXPECT_EQ(messages.text(), "");
    // Each walk must leave no attribute length still pending in the writer.
    EXPECT_EQ(writer.pendingAttributeLengths(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleOutput, ::testing::ValuesIn(kRuleCases));

TEST(AttributeNameIndex, PoolIndexCountsPlaceholdersAndLastEntryWins)
{
    ClassFileWriter writer;
    // Placeholders count as slots. The Double at 5 and its continuation at 6 put the first Code at
    // 7, and the skip slot takes 8. The later Code at 9 is the one kept.
    writer.constantPool(tree(s(W::CONSTANT_POOL, 10),
                             {intNode(W::CONSTANT_INTEGER, 1), intNode(W::CONSTANT_INTEGER, 2),
                              intNode(W::CONSTANT_INTEGER, 3), intNode(W::CONSTANT_INTEGER, 4),
                              RefAST(new DoubleAST(W::CONSTANT_DOUBLE, 2.5)), str(W::CONSTANT_CONTINUED),
                              str(W::CONSTANT_UTF8, "Code"), str(W::ATT_SKIP), str(W::CONSTANT_UTF8, "Code")}));
    EXPECT_EQ(writer.attributeNameIndex("Code"), 9);
}

TEST(AttributeNameIndex, MatchesNamesByteForByte)
{
    ClassFileWriter writer;
    // Names match only byte for byte: a lowercase form and a form with a trailing space do not
    // count.
    spell(writer, {{3, "code"}, {4, "Code "}});
    EXPECT_EQ(writer.attributeNameIndex("Code"), 0);
    spell(writer, {{12, "Code"}});
    EXPECT_EQ(writer.attributeNameIndex("Code"), 12);
    // With two entries spelling Code, the later one at 40 is the index kept.
    spell(writer, {{12, "Code"}, {40, "Code"}});
    EXPECT_EQ(writer.attributeNameIndex("Code"), 40);
}

TEST(AttributeNameIndex, OtherNamesAlsoTakeTheLastEntrySpellingThem)
{
    ClassFileWriter writer;
    spell(writer, {{3, "Custom"}, {7, "Custom"}, {8, "RuntimeVisibleAnnotations"}});
    EXPECT_EQ(writer.attributeNameIndex("Custom"), 7);
    EXPECT_EQ(writer.attributeNameIndex("RuntimeVisibleAnnotations"), 8);
    // A name no pool entry spells gives 0.
    EXPECT_EQ(writer.attributeNameIndex("Other"), 0);
    // An earlier lookup does not freeze the result; a pool walked later still updates the index.
    spell(writer, {{9, "Custom"}});
    EXPECT_EQ(writer.attributeNameIndex("Custom"), 9) << "a later entry counts after an earlier lookup";
}

TEST(AttributeNameIndex, AttributeOfAnUnspelledNameGetsIndexZeroAndOneMessage)
{
    CerrCapture messages;
    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    spell(writer, {{2, "Other"}});
    // Custom is not spelled, so the entry gets name index 0 and one message naming it, while its
    // length and body bytes are still written.
    writer.attributeEntry(
        entry(3, tree(byteArrayNode(W::ATTR_UNKNOWN, {1, 2, 3}), {str(W::UNKNOWN_ATTRIBUTE_NAME, "Custom")})));
    EXPECT_EQ(hexOf(out.str()), "00 00 00 00 00 03 01 02 03");
    EXPECT_EQ(messages.lineCount(), 1);
    EXPECT_NE(messages.text().find("Custom"), std::string::npos) << messages.text();
}

TEST(ElementValue, TagTextThatQuotesNoCharacterIsReportedAndWritesNothing)
{
    CerrCapture messages;
    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    // The tag text quotes no character, so nothing is written and exactly one message is reported.
    writer.elementValue(value("boolean", {s(W::VALUE_INDEX, 7)}));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(messages.lineCount(), 1);
}

TEST(Vocabulary, HasAttSkipAndTheModernPoolEntries)
{
    ClassFileWriter writer;
    // 110 tokens numbered 0 to 109; an index past either end gives nullptr instead of a name.
    EXPECT_EQ(writer.getNumTokens(), 110);
    EXPECT_STREQ(writer.getTokenName(100), "ATT_SKIP");
    EXPECT_STREQ(writer.getTokenName(99), "BYTE");
    EXPECT_STREQ(writer.getTokenName(8), "CONSTANT_POOL");
    EXPECT_STREQ(writer.getTokenName(101), "CONSTANT_METHODHANDLE");
    EXPECT_STREQ(writer.getTokenName(109), "BOOTSTRAP_METHOD_ATTR_INDEX");
    EXPECT_EQ(writer.getTokenName(110), nullptr);
    EXPECT_EQ(writer.getTokenName(-1), nullptr);
    EXPECT_STREQ(writer.getTokenNames()[100], "ATT_SKIP");
    // The ATT_SKIP constant equals its position in the name table.
    EXPECT_EQ(W::ATT_SKIP, 100);
}

} // namespace
