// The meaning of each item of a class tree: a hand-built class with members
// and attributes of every kind, each wrong reference the format allows, and
// the tables behind them (flags by context, releases, Java types).
#include "AccessFlags.hpp"
#include "ClassMeanings.hpp"
#include "ClassTreeProjection.hpp"
#include "InMemoryClassTree.hpp"
#include "JavaTypes.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

namespace {

// One expected row: a label prefix that can match several rows, and one meaning, which must match
// exactly.
struct Expected {
    const char* labelStart; // the item's label after its pool number, if any
    const char* meaning;
};

// A label longer than 9 characters with '[' at 0 and ']' at 7 loses its first nine characters;
// anything else stays as is. For example, "[    #7] NAME" becomes "NAME".
std::string withoutPoolNumber(const std::string& label)
{
    return label.size() > 9 && label[0] == '[' && label[7] == ']' ? label.substr(9) : label;
}

// Every expected item must be found among the tree's rows: a row whose
// label starts as given and whose meaning is exactly the one expected.
void expectItems(const RefAST& root, const std::vector<Expected>& expected)
{
    const ClassMeanings meanings(root);
    InMemoryClassTree tree;
    // Fills an in-memory tree with the rows the class view would show, each given its meaning.
    ShowClass(tree, root, "p.Own", &meanings);
    const std::vector<InMemoryClassTree::Row> rows = tree.rows();
    for (const Expected& e : expected) {
        bool found = false;
        std::string seen;
        for (const auto& row : rows) {
            // `rfind` from position 0 only tests whether the label starts with the prefix.
            if (withoutPoolNumber(row.label).rfind(e.labelStart, 0) != 0)
                continue;
            // Any single row with the prefix may satisfy the expectation, so the list's order
            // doesn't matter and repeated labels such as ACCESS_FLAGS are each checked against all
            // such rows.
            found = found || row.meaning == e.meaning;
            // Every row with the prefix is kept, so a failure lists what was seen instead.
            seen += "\n  " + row.label + "\t" + row.meaning;
        }
        EXPECT_TRUE(found) << e.labelStart << " should mean \"" << e.meaning << "\"; items:" << seen;
    }
}

// A class with one member or attribute of each kind, most of them right,
// some pointing at the wrong place.
ByteVector richClass()
{
    ClassFileBuilder b;
    // The access flags add 0x0002 to 0x0031, giving 0x0033. That bit has no class flag name, so it
    // shows as "0x2".
    b.version(0, 52).accessFlags(0x0031 | 0x0002).thisClass("p/Own").superClass("java/lang/Object");
    b.addInterface("java/io/Serializable");
    // This Utf8 "start" is the `#7` of the expectations. It is used where a constant or an Integer
    // belongs, to give the wrong-kind messages.
    const std::uint16_t utf8Start = b.nameIndex("start");
    const std::uint16_t ioException = b.classRef("java/io/IOException");
    const std::uint16_t inner = b.classRef("p/Own$In");
    // An InvokeDynamic (tag 18) with bootstrap index 3 and NameAndType index 0. The class has no
    // BootstrapMethods attribute and the pool has no entry 0.
    const std::uint16_t invokeDynamic = b.rawEntry(Bytes().u1(18).u2(3).u2(0));  // no BootstrapMethods
    // A MethodHandle (tag 15) of kind 9 that points at a Class entry. These entries matter only as
    // pool rows, so their indexes go unused.
    const std::uint16_t handle = b.rawEntry(Bytes().u1(15).u1(9).u2(ioException)); // kind 9 of a Class
    (void)invokeDynamic;
    (void)handle;

    // 0x0100 has no field flag name, and the ConstantValue points at a Utf8 instead of a constant.
    b.addField(0x0012 | 0x0100, "start", "C", {b.attribute("ConstantValue", Bytes().u2(utf8Start))});
    b.addField(0x0001, "nums", "Ljava/util/List;",
               {b.attribute("Signature", Bytes().u2(b.nameIndex("Ljava/util/List<+Ljava/lang/Number;>;")))});
    // The descriptor "Lfoo" lacks its closing ';'. The int constant attached to it still reads as
    // "int 7".
    b.addField(0x0000, "broken", "Lfoo", {b.attribute("ConstantValue", Bytes().u2(b.integer(7)))});
    b.addMethod(0x0002, "<init>", "(CCZ)V");
    // 0x0089 is public, static and varargs, which is why the String[] parameter shows as "...".
    b.addMethod(0x0089, "m", "(I[Ljava/lang/String;)V",
                {b.attribute("Exceptions", Bytes().u2(1).u2(ioException))});
    // The signature throws its own type variable T (after '^'), which the meaning renders as
    // "throws T".
    b.addMethod(0x0001, "g", "(Ljava/lang/Object;)Ljava/lang/Object;",
                {b.attribute("Signature", Bytes().u2(b.nameIndex("<T:Ljava/lang/Object;>(TT;)TT;^TT;"))),
                 b.attribute("Exceptions", Bytes().u2(1).u2(ioException))});
    b.addMethod(0x0008, "<clinit>", "()V");
    // 0x8000 has no method flag name and shows as hex beside ACC_BRIDGE. The descriptor "(J" is
    // cut off before ')'.
    b.addMethod(0x8040, "bridge", "(J", {});
    // Descriptors of the other kind, as an edit of a shared Utf8 entry leaves them.
    b.addField(0x0000, "fieldOfMethodType", "()V");
    b.addMethod(0x0000, "methodOfFieldType", "J");

    const Bytes lines = Bytes().u2(1).u2(4).u2(70);
    // Two entries of start, length, name, descriptor and slot. The second uses the IOException
    // Class entry as its name, giving "#9 is Class, expected Utf8".
    const Bytes locals = Bytes().u2(2).u2(12).u2(5).u2(b.nameIndex("c")).u2(b.nameIndex("C")).u2(4)
                             .u2(0).u2(1).u2(ioException).u2(b.nameIndex("J")).u2(1);
    // max_stack 2, max_locals 5, one byte of code (return), and two handlers over pc 0 to 10
    // jumping to 13: one catches IOException, one has catch type 0, which reads "any".
    const Bytes code = Bytes().u2(2).u2(5).u4(1).u1(0xB1)
                           .u2(2).u2(0).u2(10).u2(13).u2(ioException).u2(0).u2(10).u2(13).u2(0)
                           .u2(2).raw(b.attribute("LineNumberTable", lines)).raw(b.attribute("LocalVariableTable", locals));
    b.addMethod(0x0001, "run", "()V", {b.attribute("Code", code)});

    b.addAttribute(b.attribute("SourceFile", Bytes().u2(b.nameIndex("Own.java"))));
    // Two entries: In, a member of p/Own with flags 0x0608; and the same class with outer and name
    // 0, which read "not a member of a class" and "anonymous".
    b.addAttribute(b.attribute("InnerClasses", Bytes().u2(2)
                                                   .u2(inner).u2(b.classRef("p/Own")).u2(b.nameIndex("In")).u2(0x0608)
                                                   .u2(inner).u2(0).u2(0).u2(0x8000)));
    // Method index 0 means the class is not enclosed by a method.
    b.addAttribute(b.attribute("EnclosingMethod", Bytes().u2(ioException).u2(0)));
    const std::uint16_t annotationType = b.nameIndex("Lp/Ann;");
    // Two annotations: Deprecated with no values, and p/Ann with four pairs (an int, a String
    // array, an enum constant, and a boolean whose index points at the Utf8 "start").
    const Bytes annotations = Bytes().u2(2)
        .u2(b.nameIndex("Ljava/lang/Deprecated;")).u2(0)
        .u2(annotationType).u2(4)
            .u2(b.nameIndex("v")).u1('I').u2(b.integer(4))
            .u2(b.nameIndex("names")).u1('[').u2(2).u1('s').u2(b.nameIndex("x")).u1('s').u2(utf8Start)
            .u2(b.nameIndex("e")).u1('e').u2(b.nameIndex("Lp/E;")).u2(b.nameIndex("B"))
            .u2(b.nameIndex("bad")).u1('Z').u2(utf8Start);
    b.addAttribute(b.attribute("RuntimeVisibleAnnotations", annotations));
    // An attribute name no reader knows, with 3 bytes of body, shown only by name and length.
    b.addAttribute(b.attribute("Weird", Bytes().u1(1).u1(2).u1(3)));
    return b.build();
}

TEST(ClassMeanings, EveryKindOfItemAndEveryWrongReference)
{
    const ParseOutcome parsed = parseBytes(richClass());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    expectItems(parsed.tree, {
        {"VERSION", "Java 8"},
        {"MAJOR", "Java 8"},
        {"CONSTANT_CLASS", "p/Own"},
        {"CONSTANT_INVOKEDYNAMIC", "#0 is not an entry of the pool"}, // its NameAndType index
        {"BOOTSTRAP_METHOD_ATTR_INDEX", "bootstrap method 3, but the class has no BootstrapMethods attribute"},
        {"NAME_AND_TYPE_INDEX", "#0 is not an entry of the pool"},
        {"REFERENCE_KIND", "REF_invokeInterface"},
        {"THIS_CLASS", "public final class p.Own implements java.io.Serializable"},
        {"ACCESS_FLAGS", "(0x0033) ACC_PUBLIC, ACC_FINAL, ACC_SUPER, 0x2"},
        {"CLASS_INFO", "java/io/Serializable"},
        {"FIELD_INFO", "private final char start"},
        {"ACCESS_FLAGS", "(0x0112) ACC_PRIVATE, ACC_FINAL, 0x100"},
        {"NAME", "start"},
        {"TYPE", "C \u2192 char"},
        {"ATTR_CONSTANT_VALUE", "#7 is Utf8, expected a constant"},
        {"FIELD_INFO", "public java.util.List<? extends java.lang.Number> nums"},
        {"SIGNATURE_INDEX", "Ljava/util/List<+Ljava/lang/Number;>; \u2192 java.util.List<? extends java.lang.Number>"},
        {"FIELD_INFO", "<malformed field descriptor: expected ';' at the end> broken"},
        {"TYPE", "Lfoo \u2192 malformed field descriptor: expected ';' at the end"},
        {"ATTR_CONSTANT_VALUE", "int 7"},
        {"METHOD_INFO", "private p.Own(char, char, boolean)"},
        {"SIGNATURE", "(CCZ)V \u2192 void (char, char, boolean)"},
        {"METHOD_INFO", "public static void m(int, java.lang.String...) throws java.io.IOException"},
        {"ACCESS_FLAGS", "(0x0089) ACC_PUBLIC, ACC_STATIC, ACC_VARARGS"},
        {"ATTR_EXCEPTIONS", "throws java.io.IOException"},
        {"METHOD_INFO", "public <T> T g(T) throws T"},
        {"METHOD_INFO", "static {}"},
        {"METHOD_INFO", "bridge <malformed method descriptor: a type is missing at the end>"},
        {"ACCESS_FLAGS", "(0x8040) ACC_BRIDGE, 0x8000"},
        {"TYPE", "()V \u2192 malformed field descriptor: unexpected '(' at 0"},
        {"SIGNATURE", "J \u2192 malformed method descriptor: expected '(' at 0"},
        {"ATTR_CODE", "stack=2, locals=5"},
        {"CODE_BYTES", "1 byte of code, 1 instruction"},
        {"EXCEPTION_INFO", "pc 0\u201310 \u2192 13, catch java/io/IOException"},
        {"EXCEPTION_INFO", "pc 0\u201310 \u2192 13, catch any"},
        {"CATCH_TYPE", "any"},
        {"LINE_NUMBER_ENTRY", "pc 4 \u2192 line 70"},
        {"LOCAL_VARIABLE_TABLE_ENTRY", "c: char, pc 12\u201317, slot 4"},
        {"LOCAL_VARIABLE_TABLE_ENTRY", "#9 is Class, expected Utf8: long, pc 0\u20131, slot 1"},
        {"ATTR_SOURCE_FILE", "Own.java"},
        {"INNER_CLASS", "static In=class p/Own$In of class p/Own"},
        {"INNER_ACCESS_FLAGS", "(0x0608) ACC_STATIC, ACC_INTERFACE, ACC_ABSTRACT"},
        {"INNER_CLASS", "class p/Own$In"},
        {"OUTER_CLASS_INFO", "not a member of a class"},
        {"INNER_CLASS_NAME", "anonymous"},
        {"INNER_ACCESS_FLAGS", "(0x8000) 0x8000"},
        {"ATTR_ENCLOSINGMETHOD", "java/io/IOException"},
        {"METHOD_INFO", "not in a method"},
        {"ANNOTATION", "@java.lang.Deprecated"},
        {"ANNOTATION", "@p.Ann(v=4, names={\"x\", \"start\"}, e=p.E.B, bad=<#7 is Utf8, expected Integer>)"},
        {"VALUE_PAIR", "v=4"},
        {"VALUE", "{\"x\", \"start\"}"},
        {"VALUE_INDEX", "#7 is Utf8, expected Integer"},
        {"ATTR_UNKNOWN", "attribute Weird, 3 bytes"},
    });
}

TEST(ClassMeanings, MethodHandleTargetMustFitItsKind)
{
    // Only this class, its super and the two handles in the pool, so the `#6` and `#8` of the
    // expectations come from this order of entries.
    ClassFileBuilder b;
    b.thisClass("p/Own").superClass("java/lang/Object");
    const std::uint16_t target = b.classRef("p/Target");
    b.rawEntry(Bytes().u1(15).u1(9).u2(target));
    // Kind 0 lies outside the valid reference kinds 1 to 9.
    b.rawEntry(Bytes().u1(15).u1(0).u2(target));
    const ParseOutcome parsed = parseBytes(b.build());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    expectItems(parsed.tree, {
        {"REFERENCE_INDEX", "#6 is Class, which reference kind 9 cannot name"},
        {"CONSTANT_METHODHANDLE", "#8 has reference kind 0, expected 1 to 9"},
        {"REFERENCE_KIND", "unknown reference kind 0"},
    });
}

TEST(ClassMeanings, ReleasesByMajorVersion)
{
    // Majors below 45 and above 69 have no release name.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {44, "unknown release"}, {45, "Java 1.1"}, {48, "Java 1.4"}, {49, "Java 5"},
        {52, "Java 8"}, {61, "Java 17"}, {69, "Java 25"}, {70, "unknown release"},
    };
    for (const auto& [major, name] : cases)
        EXPECT_EQ(javaReleaseName(major), name) << major;

    struct Version {
        std::uint16_t minor, major;
        const char* version;
        const char* minorMeaning;
    };
    // A minor of 65535 means preview features for major 61 but not for 55; other minors have no
    // meaning of their own.
    for (const Version& v : {Version{65535, 61, "Java 17, preview features", "preview features"},
                             Version{65535, 55, "Java 11", ""}, Version{3, 45, "Java 1.1", ""},
                             Version{0, 99, "unknown release", ""}}) {
        ClassFileBuilder b;
        b.version(v.minor, v.major).thisClass("p/Own");
        const ParseOutcome parsed = parseBytes(b.build());
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        expectItems(parsed.tree, {{"VERSION", v.version}, {"MINOR", v.minorMeaning}});
    }
}

TEST(AccessFlags, ReadFromNamesOrHex)
{
    struct Case {
        const char* text;
        FlagContext context;
        int flags; // -1: refused
    };
    // Names are read without regard to case and with or without `ACC_`, split by commas, '|' or
    // spaces, and only by the names valid in the context. Hex must fit 16 bits, and empty text
    // gives 0.
    const Case cases[] = {
        {"public,static", FlagContext::Method, 0x0009},
        {"ACC_PUBLIC | acc_final  super", FlagContext::Class, 0x0031},
        {"strictfp synchronized", FlagContext::Method, 0x0820},
        {"volatile", FlagContext::Field, 0x0040},
        {"volatile", FlagContext::Method, -1}, // ACC_BRIDGE's bit, but not its name
        {"0x1019", FlagContext::Field, 0x1019},
        {"0xFFFF", FlagContext::Class, 0xFFFF},
        {"0x10000", FlagContext::Class, -1},
        {"0x", FlagContext::Class, -1},
        {"", FlagContext::Class, 0},
        {"publik", FlagContext::Class, -1},
    };
    for (const Case& c : cases) {
        // Starts from a value no case expects, so a success has to overwrite it.
        std::uint16_t flags = 0xABCD;
        std::string error;
        EXPECT_EQ(flagsFromText(c.text, c.context, flags, error), c.flags >= 0) << c.text;
        if (c.flags >= 0)
            EXPECT_EQ(flags, c.flags) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
}

TEST(AccessFlags, NamesByContextAndUnnamedBitsInHex)
{
    struct Case {
        std::uint16_t flags;
        FlagContext context;
        const char* text;
        const char* modifiers;
    };
    // Named bits come first and in order, then unnamed bits as hex from high to low (0x8, 0x4,
    // 0x2). The modifiers list only the flags that have a source keyword, each followed by a
    // space.
    const Case cases[] = {
        {0x0021, FlagContext::Class, "(0x0021) ACC_PUBLIC, ACC_SUPER", "public "},
        {0x0601, FlagContext::Class, "(0x0601) ACC_PUBLIC, ACC_INTERFACE, ACC_ABSTRACT", "public "},
        {0xF00E, FlagContext::Class, "(0xf00e) ACC_SYNTHETIC, ACC_ANNOTATION, ACC_ENUM, ACC_MODULE, 0x8, 0x4, 0x2", ""},
        {0x0040, FlagContext::Field, "(0x0040) ACC_VOLATILE", "volatile "},
        {0x0040, FlagContext::Method, "(0x0040) ACC_BRIDGE", ""},
        {0x0080, FlagContext::Field, "(0x0080) ACC_TRANSIENT", "transient "},
        {0x0080, FlagContext::Method, "(0x0080) ACC_VARARGS", ""},
        {0x0020, FlagContext::Method, "(0x0020) ACC_SYNCHRONIZED", "synchronized "},
        {0x0d3f, FlagContext::Method,
         "(0x0d3f) ACC_PUBLIC, ACC_PRIVATE, ACC_PROTECTED, ACC_STATIC, ACC_FINAL, ACC_SYNCHRONIZED, ACC_NATIVE, "
         "ACC_ABSTRACT, ACC_STRICT",
         "public private protected static final synchronized native abstract strictfp "},
        {0x0200, FlagContext::Field, "(0x0200) 0x200", ""},
        {0x060A, FlagContext::InnerClass, "(0x060a) ACC_PRIVATE, ACC_STATIC, ACC_INTERFACE, ACC_ABSTRACT", "private static "},
        {0x9010, FlagContext::MethodParameter, "(0x9010) ACC_FINAL, ACC_SYNTHETIC, ACC_MANDATED", "final "},
        {0x0000, FlagContext::Method, "(0x0000)", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flagsText(c.flags, c.context), c.text) << c.text;
        EXPECT_EQ(modifiersText(c.flags, c.context), c.modifiers) << c.text;
    }
}

TEST(JavaTypes, DescriptorsAndSignaturesInJavaForm)
{
    // A descriptor's meaning is its return type, then its parameters. Errors name the kind of
    // descriptor, and give the position or "at the end".
    const std::pair<const char*, const char*> descriptors[] = {
        {"(CCZ)V", "void (char, char, boolean)"},
        {"[Ljava/lang/String;", "java.lang.String[]"},
        {"([[IJLa/B$C;)La/B;", "a.B (int[][], long, a.B$C)"},
        {"()V", "void ()"},
        {"", "malformed field descriptor: a type is missing at the end"},
        {"V", "malformed field descriptor: unexpected 'V' at 0"},
        {"Ljava/lang/String", "malformed field descriptor: expected ';' at the end"},
        {"(I", "malformed method descriptor: a type is missing at the end"},
        {"(V)V", "malformed method descriptor: unexpected 'V' at 1"},
        {"()VV", "malformed method descriptor: unexpected text at 3"},
        {"II", "malformed field descriptor: unexpected text at 1"},
        {"[", "malformed field descriptor: a type is missing at the end"},
    };
    for (const auto& [descriptor, text] : descriptors)
        EXPECT_EQ(descriptorMeaning(descriptor), text) << descriptor;

    // Signatures read as Java source: wildcards, inner classes after '.', type parameters with
    // bounds joined by '&', and throws clauses.
    const std::pair<const char*, const char*> signatures[] = {
        {"Ljava/util/Map<Ljava/lang/String;Ljava/util/List<TT;>;>;", "java.util.Map<java.lang.String, java.util.List<T>>"},
        {"Ljava/util/List<*>;", "java.util.List<?>"},
        {"La/Outer<TT;>.Inner<-TU;>;", "a.Outer<T>.Inner<? super U>"},
        {"[TT;", "T[]"},
        {"<E:Ljava/lang/Exception;:Ljava/io/Serializable;>(Ljava/util/List<TT;>;[I)TT;^Ljava/io/IOException;^TE;",
         "<E extends java.lang.Exception & java.io.Serializable> T (java.util.List<T>, int[]) throws java.io.IOException, E"},
        {"<T::Ljava/lang/Comparable<-TT;>;>Ljava/lang/Object;Ljava/io/Serializable;",
         "<T extends java.lang.Comparable<? super T>> extends java.lang.Object implements java.io.Serializable"},
        {"<T:Ljava/lang/Object;>(TT;)V", "<T> void (T)"},
        {"Ljava/util/List<", "malformed signature: a type is missing at the end"},
        {"<T>()V", "malformed method signature: expected ':' at 2"},
        {"(TT)V", "malformed method signature: expected ';' at the end"},
    };
    for (const auto& [signature, text] : signatures)
        EXPECT_EQ(signatureMeaning(signature), text) << signature;

    // Nesting as deep as a crafted class file can make it is refused, not
    // followed down the stack.
    EXPECT_EQ(descriptorMeaning(std::string(255, '[') + "I"), "int" + [] {
                  std::string dims;
                  for (int i = 0; i < 255; ++i)
                      dims += "[]";
                  return dims;
              }());
    // 60000 dimensions are refused once nesting passes 256, at position 256.
    EXPECT_EQ(descriptorMeaning(std::string(60000, '[') + "I"),
              "malformed field descriptor: types nested deeper than 256 at 256");
    // Each "La<" opens one level in 3 characters, so the limit is passed at 256 × 3 = 768.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "La<";
    EXPECT_EQ(signatureMeaning(deep + "TT;"), "malformed signature: types nested deeper than 256 at 768");
}

} // namespace
