// The class body: this class and its package root, the super class and the
// interfaces (and what the parser asks of the class sources for them), the
// fields, methods and class attributes with their count checks.
#include "ClassFileBuilder.hpp"
#include "ClassSourceHooks.hpp"
#include "RecordingHooks.hpp"
#include "ParseBytes.hpp"
#include "TreeDump.hpp"

#include <gtest/gtest.h>

namespace {

class ClassBody : public ::testing::Test {
protected:
    void SetUp() override { installClassSourceHooks(&hooks); }
    void TearDown() override { installClassSourceHooks(nullptr); }
    RecordingHooks hooks;
};

RefAST topLevel(const ParseOutcome& r, int n)
{
    RefAST node = r.tree;
    while (node && n-- > 0)
        node = node->getNextSibling();
    return node;
}

TEST_F(ClassBody, ThisClassSuperClassAndInterfaces)
{
    ClassFileBuilder b;
    b.thisClass("p/q/K").superClass("p/Base").addInterface("p/I").addInterface("p/J");
    ParseOutcome r = parseBytes(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.className, "p/q/K");
    EXPECT_EQ(dumpNode(topLevel(r, 3)),
              "THIS_CLASS:(ACCESS_FLAGS:33 CLASS_INFO:2 EXTENDS:(CLASS_INFO:4) IMPLEMENTS:(CLASS_INFO:6 CLASS_INFO:8))");
    // Loaded by name: no package check, no root.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"load p/Base", "load p/I", "load p/J"}));
    EXPECT_EQ(r.packageRoot, "");
}

TEST_F(ClassBody, InterfaceFlagChoosesTheRoot)
{
    struct Case { std::uint16_t flags; const char* root; };
    for (const Case& c : {Case{0x0601, "THIS_INTERFACE"}, Case{0x0021, "THIS_CLASS"}, Case{0x0200, "THIS_INTERFACE"}}) {
        ClassFileBuilder b;
        b.accessFlags(c.flags).thisClass("I");
        ParseOutcome r = parseBytes(b.build());
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_STREQ(topLevel(r, 3)->typeName(), c.root);
    }
}

TEST_F(ClassBody, NoSuperClassLoadsNothingButEveryInterfaceIsAskedFor)
{
    ClassFileBuilder b;
    b.thisClass("java/lang/Object");
    ParseOutcome r = parseBytes(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpNode(childAt(topLevel(r, 3), 2)), "EXTENDS:(CLASS_INFO:0)");
    EXPECT_EQ(dumpNode(childAt(topLevel(r, 3), 3)), "IMPLEMENTS:");
    EXPECT_TRUE(hooks.calls.empty());

    // An interface index that resolves to nothing is still asked for, as "".
    Bytes bytes = Bytes().u4(0xCAFEBABE).u2(0).u2(49).u2(1).u2(0x21).u2(0).u2(0).u2(1).u2(0).u2(0).u2(0).u2(0);
    hooks.calls.clear();
    ASSERT_TRUE(parseBytes(bytes).ok());
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"load "}));
}

TEST_F(ClassBody, PackageRootOfAClassOpenedFromAFile)
{
    struct Case {
        const char* path;
        const char* className;
        const char* root; // nullptr: "Wrong Path!"
    };
    const Case cases[] = {
        {"/w/p/q/K.class", "p/q/K", "/w"},
        {"/w/K.class", "K", "/w"},
        {"/K.class", "K", "/"},
        {"p/q/K.class", "p/q/K", "."},
        {"/w/K.class", "p/q/K", nullptr},
        {"/w/P/Q/K.class", "p/q/K", nullptr}, // case matters
        {"/w/xp/q/K.class", "p/q/K", nullptr}, // the package must begin a path component
        {"/w/p/q/K.class.orig", "p/q/K", "/w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        hooks.calls.clear();
        ClassFileBuilder b;
        b.thisClass(c.className).superClass("p/S");
        ParseOutcome r = parseBytes(b.build(), c.path);
        if (!c.root) {
            EXPECT_EQ(r.errorKind, "ANTLRException");
            EXPECT_EQ(r.message, "Wrong Path!");
            EXPECT_TRUE(hooks.calls.empty()); // no root added, no super class loaded
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.packageRoot, c.root);
        // The root is on the class path before the super class is looked for.
        EXPECT_EQ(hooks.calls, (std::vector<std::string>{std::string("root ") + c.root, "load p/S"}));
    }
}

TEST_F(ClassBody, FieldsAndMethodsDifferOnlyInTheDescriptorNode)
{
    ClassFileBuilder b;
    b.thisClass("C");
    b.addField(0x0002, "x", "I");
    b.addMethod(0x0002, "x", "I");
    ParseOutcome r = parseBytes(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpNode(topLevel(r, 4)), "FIELDS:1(FIELD_INFO:(ACCESS_FLAGS:2 NAME:3 TYPE:4 FIELD_ATTRIBUTES:0))");
    EXPECT_EQ(dumpNode(topLevel(r, 5)),
              "METHODS:1(METHOD_INFO:(ACCESS_FLAGS:2 NAME:5 SIGNATURE:6 METHOD_ATTRIBUTES:0))");
}

TEST_F(ClassBody, ShortListsFailWithTheirCountCheck)
{
    // pool: 1 Utf8 "A"; header; then the lists under test.
    const Bytes head = Bytes().u4(0xCAFEBABE).u2(0).u2(49).u2(2).u1(1).u2(1).text("A").u2(0x21).u2(0).u2(0).u2(0);
    const Bytes field = Bytes().u2(0).u2(1).u2(1).u2(0);
    struct Case { const char* what; Bytes bytes; const char* message; };
    const Case cases[] = {
        {"fields", Bytes(head).u2(2).raw(field), "fields_count==0"},
        {"methods", Bytes(head).u2(0).u2(2).raw(field), "methods_count==0"},
        {"field attributes", Bytes(head).u2(1).u2(0).u2(1).u2(1).u2(2), "attributes_count==0"},
        {"method attributes", Bytes(head).u2(0).u2(1).u2(0).u2(1).u2(1).u2(1), "attributes_count==0"},
        {"class attributes", Bytes(head).u2(0).u2(0).u2(1), "attributes_count == 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParseOutcome r = parseBytes(c.bytes);
        EXPECT_EQ(r.errorKind, "SemanticException") << r.error;
        EXPECT_EQ(r.message, c.message);
    }
}

} // namespace
