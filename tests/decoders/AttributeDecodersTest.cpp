// The decoders of raw attributes against javap -v: for every class of a
// small module compiled in the set-up (and its module-info as the jar tool
// rewrites it), each decoded attribute must appear in javap -v's output
// exactly as javap writes it (floats and doubles by value), at the
// indentation javap gives it there.
// Hand-built attributes cover what no compiler writes on request (every
// stack-map frame and verification type, SourceDebugExtension) and every
// way the bytes can be malformed.
#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "CompiledModule.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "RealNumerals.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

using T = ClassFileTokenTypes;

// A raw attribute of a parsed class, and the indentation javap -v gives its
// first line: class attributes at 0, member attributes at 4, those of Code
// at 6.
struct RawAttribute {
    AttributeNode node;
    int indent;
    std::string where;
};

std::vector<RawAttribute> rawAttributesOf(const RefAST& classRoot)
{
    std::vector<RawAttribute> found;
    auto add = [&found](const RefAST& countNode, int indent, const std::string& where) {
        for (const AttributeNode& attribute : attributesUnder(countNode)) {
            if (attribute.raw)
                found.push_back({attribute, indent, where});
        }
    };
    const ClassNodes parts(classRoot);
    add(parts.attributes, 0, "class");
    for (int kind : {T::FIELDS, T::METHODS}) {
        const RefAST list = kind == T::FIELDS ? parts.fields : parts.methods;
        for (RefAST member = list ? list->getFirstChild() : nullAST; member; member = member->getNextSibling()) {
            add(childOfType(member, kind == T::FIELDS ? T::FIELD_ATTRIBUTES : T::METHOD_ATTRIBUTES), 4, "member");
            const MemberNodes parts(member);
            if (parts.code)
                add(childOfType(parts.code, T::DEBUG_ATTRIBUTES), 6, "code");
        }
    }
    return found;
}

// Checks every decodable raw attribute of `bytes` against `javapVerbose`,
// javap -v's output for the class file at `path`; returns the names of the
// attributes checked.
std::set<std::string> expectDecodedAsJavapWritesThem(const ByteVector& bytes, const std::string& path,
                                                     const std::string& javapVerbose)
{
    std::set<std::string> checked;
    const ParseOutcome parsed = parseBytes(bytes);
    EXPECT_TRUE(parsed.ok()) << path << ": " << parsed.error;
    if (!parsed.ok())
        return checked;
    const std::string javap = "\n" + withRealNumeralsByValue(javapVerbose);
    const ConstantPoolView pool(parsed.tree);
    for (const RawAttribute& attribute : rawAttributesOf(parsed.tree)) {
        const std::string& name = attribute.node.unknownName;
        if (!hasAttributeDecoder(name))
            continue;
        const DecodedAttribute decoded = decodeAttribute(name, *attribute.node.raw, pool);
        EXPECT_TRUE(decoded.complete) << path << ": " << name << ": " << decoded.errorText();
        const std::string text = javapText(decoded, attribute.indent);
        EXPECT_NE(std::string::npos, javap.find("\n" + withRealNumeralsByValue(text))) << path << ": " << name << " decoded as\n"
                                                               << text << "which javap -v does not write:\n"
                                                               << javap;
        checked.insert(name);
    }
    return checked;
}

TEST_F(CompiledModule, EveryDecodedAttributeReadsAsJavapWritesIt)
{
    std::set<std::string> checked;
    const std::vector<std::string> files = classFilesUnder(classesDirectory());
    std::map<std::string, std::string> javap = javapVerboseByFile(files);
    for (const std::string& file : files) {
        const std::set<std::string> names = expectDecodedAsJavapWritesThem(readFileBytes(file), file, javap[file]);
        checked.insert(names.begin(), names.end());
    }
    // The module's sources are written to carry each of these.
    for (const char* name : {"StackMapTable", "BootstrapMethods", "NestHost", "NestMembers", "PermittedSubclasses",
                             "Record", "Module", "ModulePackages", "ModuleMainClass", "MethodParameters",
                             "RuntimeVisibleParameterAnnotations", "RuntimeInvisibleParameterAnnotations",
                             "RuntimeVisibleTypeAnnotations", "RuntimeInvisibleTypeAnnotations",
                             "LocalVariableTypeTable"})
        EXPECT_TRUE(checked.count(name)) << name << " was in none of the compiled classes";
}

// ---- Hand-built attributes ----

// A class with one method whose Code attribute carries `codeAttributes`, and
// `classAttributes` at the end.
struct HandBuilt {
    ClassFileBuilder builder;
    std::vector<Bytes> codeAttributes;
    std::vector<Bytes> classAttributes;

    ByteVector build()
    {
        builder.version(0, 52).thisClass("h/Built").superClass("java/lang/Object");
        Bytes code;
        code.u2(2).u2(8).u4(16).raw(ByteVector(15, 0x00)).u1(0xb1).u2(0);
        code.u2(static_cast<unsigned>(codeAttributes.size()));
        for (const Bytes& attribute : codeAttributes)
            code.raw(attribute);
        builder.addMethod(0x0008, "m", "()V", {builder.attribute("Code", code)});
        for (const Bytes& attribute : classAttributes)
            builder.addAttribute(attribute);
        return builder.build();
    }
};

class HandBuiltAgainstJavap : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveJdk())
            GTEST_SKIP() << "no JDK was found when the tests were built";
    }
    void expectAsJavap(HandBuilt& built, const std::string& name)
    {
        const std::string path = m_dir.file("h/Built.class");
        const ByteVector bytes = built.build();
        writeFile(path, bytes);
        EXPECT_EQ(std::set<std::string>{name}, expectDecodedAsJavapWritesThem(bytes, path, runJavap({"-v", "-p", path})));
    }
    TemporaryDirectory m_dir;
};

TEST_F(HandBuiltAgainstJavap, StackMapTableWithEveryFrameAndVerificationType)
{
    HandBuilt built;
    const std::uint16_t object = built.builder.classRef("java/lang/String");
    Bytes frames;
    frames.u2(12);
    frames.u1(5);                                  // same
    frames.u1(64 + 3).u1(1);                       // same_locals_1_stack_item: int
    frames.u1(247).u2(100).u1(2);                  // ..._extended: float
    frames.u1(248).u2(1);                          // chop 3
    frames.u1(249).u2(1);                          // chop 2
    frames.u1(250).u2(1);                          // chop 1
    frames.u1(251).u2(300);                        // same_frame_extended
    frames.u1(252).u2(0).u1(4);                    // append: long
    frames.u1(253).u2(0).u1(3).u1(5);              // append: double, null
    frames.u1(254).u2(0).u1(0).u1(6).u1(8).u2(3);  // append: top, this, uninitialized 3
    frames.u1(255).u2(2).u2(2).u1(7).u2(object).u1(1).u2(1).u1(8).u2(0); // full
    frames.u1(255).u2(2).u2(0).u2(0);              // full, both lists empty
    built.codeAttributes.push_back(built.builder.attribute("StackMapTable", frames));
    expectAsJavap(built, "StackMapTable");
}

TEST_F(HandBuiltAgainstJavap, SourceDebugExtensionSplitAtLineEnds)
{
    HandBuilt built;
    built.classAttributes.push_back(
        built.builder.attribute("SourceDebugExtension", Bytes().text("SMAP\nBuilt.kt\r\nKotlin\n\n*S Kotlin\r\r*E\n")));
    expectAsJavap(built, "SourceDebugExtension");
}

// ---- Malformed bytes: the lines up to the fault, then where and what ----

struct MalformedCase {
    const char* name;
    const char* attribute;
    Bytes info;
    const char* error; // DecodedAttribute::errorText()
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, StopsAtTheFaultAndSaysWhere)
{
    installParserVocabulary();
    const ConstantPoolView noPool{nullAST};
    const MalformedCase& c = GetParam();
    const DecodedAttribute decoded = decodeAttribute(c.attribute, c.info.vector(), noPool);
    EXPECT_FALSE(decoded.complete);
    EXPECT_EQ(c.error, decoded.errorText());
    // The error line comes last, one level in.
    const std::string text = javapText(decoded, 0);
    EXPECT_NE(std::string::npos, ("\n" + text).find("\n  error: " + std::string(c.error) + "\n")) << text;
}

const MalformedCase kMalformed[] = {
    {"empty StackMapTable", "StackMapTable", Bytes(),
     "offset 0: number_of_entries runs past the end of the attribute (0 of 2 bytes left)"},
    {"reserved frame type", "StackMapTable", Bytes().u2(2).u1(3).u1(200),
     "offset 3: reserved frame type 200"},
    {"unknown verification type", "StackMapTable", Bytes().u2(1).u1(252).u2(4).u1(9),
     "offset 5: unknown verification type tag 9"},
    {"frame cut short", "StackMapTable", Bytes().u2(1).u1(255).u2(4).u2(3).u1(1),
     "offset 8: verification type tag runs past the end of the attribute (0 of 1 bytes left)"},
    {"object type without its index", "StackMapTable", Bytes().u2(1).u1(64).u1(7).u1(0),
     "offset 4: cpool_index runs past the end of the attribute (1 of 2 bytes left)"},
    {"bytes left over", "NestMembers", Bytes().u2(1).u2(5).u1(0), "offset 4: 1 bytes left over after the attribute's contents"},
    {"bootstrap arguments cut short", "BootstrapMethods", Bytes().u2(1).u2(4).u2(2).u2(5),
     "offset 8: bootstrap_arguments runs past the end of the attribute (0 of 2 bytes left)"},
    {"unknown element value tag", "RuntimeVisibleParameterAnnotations", Bytes().u1(1).u2(1).u2(3).u2(1).u2(4).u1('x'),
     "offset 9: unknown element value tag 120"},
    {"unknown type annotation target", "RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x50),
     "offset 2: unknown type annotation target type 80"},
    {"unknown type path kind", "RuntimeInvisibleTypeAnnotations", Bytes().u2(1).u1(0x13).u1(1).u1(4).u1(0),
     "offset 4: unknown type path kind 4"},
    {"local variable table cut short", "RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x40).u2(2).u2(0).u2(1).u2(2),
     "offset 11: start_pc runs past the end of the attribute (0 of 2 bytes left)"},
    {"module cut short among its requires", "Module", Bytes().u2(1).u2(0).u2(0).u2(2).u2(3).u2(0).u2(0),
     "offset 14: requires_index runs past the end of the attribute (0 of 2 bytes left)"},
    {"record component attribute cut short", "Record", Bytes().u2(1).u2(1).u2(2).u2(1).u2(3).u4(6).u2(1).u1(0x13),
     "offset 14: attribute info runs past the end of the attribute (3 of 6 bytes left)"},
    {"method parameters cut short", "MethodParameters", Bytes().u1(2).u2(1).u2(0).u2(2),
     "offset 7: access_flags runs past the end of the attribute (0 of 2 bytes left)"},
    {"local variable types cut short", "LocalVariableTypeTable", Bytes().u2(1).u2(0).u2(1),
     "offset 6: name_index runs past the end of the attribute (0 of 2 bytes left)"},
};
INSTANTIATE_TEST_SUITE_P(Attributes, Malformed, ::testing::ValuesIn(kMalformed));

TEST(Decoders, FaultInsideARecordComponentsAttributeCountsFromTheRecord)
{
    ClassFileBuilder builder;
    builder.thisClass("a/A").superClass("java/lang/Object");
    const std::uint16_t name = builder.utf8("RuntimeVisibleTypeAnnotations");
    const ParseOutcome parsed = parseBytes(builder.build());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    Bytes info;
    info.u2(1).u2(name).u2(name).u2(1);  // one component with one attribute
    info.u2(name).u4(3).u2(1).u1(0x50);  // whose first target type does not exist
    const DecodedAttribute decoded = decodeAttribute("Record", info.vector(), ConstantPoolView(parsed.tree));
    EXPECT_EQ("offset 16: RuntimeVisibleTypeAnnotations: unknown type annotation target type 80", decoded.errorText());
}

TEST(Decoders, NestedElementValuesStopAtTheirDepthBound)
{
    installParserVocabulary();
    // An array in an array in an array ... far deeper than any compiler nests.
    Bytes info;
    info.u1(1).u2(1).u2(3).u2(1).u2(4);
    for (int i = 0; i < 100000; ++i)
        info.u1('[').u2(1);
    const DecodedAttribute decoded =
        decodeAttribute("RuntimeVisibleParameterAnnotations", info.vector(), ConstantPoolView(nullAST));
    EXPECT_FALSE(decoded.complete);
    EXPECT_NE(std::string::npos, decoded.problem.find("nested deeper than")) << decoded.problem;
}

} // namespace
