// The byte lexer and the parser frame: the start rule, magic number,
// version, the end of input, and the failure kinds and texts.
#include "ByteInput.hpp"
#include "ClassFileBuilder.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"
#include "TreeDump.hpp"

#include <antlr/CharBuffer.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using T = ClassFileTokenTypes;

// The smallest well-formed class: empty pool, no members, no attributes.
Bytes minimalClass()
{
    return Bytes().u4(0xCAFEBABE).u2(0).u2(49).u2(1).u2(0x21).u2(0).u2(0).u2(0).u2(0).u2(0).u2(0);
}

TEST(ClassFileLexer, OneByteTokenPerByteThenEof)
{
    const std::string input("\x00\xFF\x41", 3);
    std::istringstream stream(input, std::ios::binary);
    ClassFileLexer lexer(stream);
    for (unsigned char expected : {0x00, 0xFF, 0x41}) {
        antlr::RefToken token = lexer.nextToken();
        EXPECT_EQ(token->getType(), T::BYTE);
        ASSERT_EQ(token->getText().size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(token->getText()[0]), expected);
    }
    EXPECT_EQ(lexer.nextToken()->getType(), antlr::Token::EOF_TYPE);
}

TEST(ClassFileLexer, ReadsFromAnInputBufferTheCallerOwns)
{
    std::istringstream stream(std::string("\xCA\xFE", 2), std::ios::binary);
    antlr::CharBuffer buffer(stream);
    ClassFileLexer lexer(buffer);
    EXPECT_EQ(lexer.nextToken()->getText(), "\xCA");
    EXPECT_EQ(lexer.nextToken()->getText(), "\xFE");
    EXPECT_EQ(lexer.nextToken()->getType(), antlr::Token::EOF_TYPE);
}

TEST(ParserFrame, MinimalClassHasSevenTopLevelSiblingsInOrder)
{
    ParseOutcome r = parseBytes(minimalClass());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpTree(r.tree),
              "MAGIC_NUMBER:[Value Size:4]CAFEBABE VERSION:(MINOR:0 MAJOR:49) CONSTANT_POOL:1 "
              "THIS_CLASS:(ACCESS_FLAGS:33 CLASS_INFO:0 EXTENDS:(CLASS_INFO:0) IMPLEMENTS:) "
              "FIELDS:0 METHODS:0 ATTRIBUTES:0");
    EXPECT_EQ(r.className, "");
    EXPECT_EQ(r.packageRoot, "");
}

TEST(ParserFrame, VersionIsUnsigned)
{
    struct Case { unsigned minor, major; const char* dump; };
    const Case cases[] = {
        {3, 45, "VERSION:(MINOR:3 MAJOR:45)"},
        {0, 0xFFFF, "VERSION:(MINOR:0 MAJOR:65535)"},
    };
    for (const Case& c : cases) {
        Bytes bytes = Bytes().u4(0xCAFEBABE).u2(c.minor).u2(c.major).u2(0).u2(0).u2(0).u2(0).u2(0).u2(0).u2(0).u2(0);
        ParseOutcome r = parseBytes(bytes);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(dumpNode(r.tree->getNextSibling()), c.dump);
    }
}

TEST(ParserFrame, FailuresHaveTheirKindAndText)
{
    struct Case {
        const char* what;
        ByteVector bytes;
        const char* kind;
        const char* textPart;
    };
    ByteVector extra = minimalClass();
    extra.push_back(0);
    const Case cases[] = {
        {"empty input", {}, "MismatchedTokenException", "expecting BYTE"},
        {"three magic bytes", {0xCA, 0xFE, 0xBA}, "MismatchedTokenException", "expecting BYTE"},
        {"wrong magic", {0xCA, 0xFE, 0xBA, 0xBF, 0, 0}, "SemanticException",
         "ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe"},
        {"cut in the version", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0}, "MismatchedTokenException", "expecting BYTE"},
        {"byte after the class", extra, "MismatchedTokenException", "expecting EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParseOutcome r = parseBytes(c.bytes);
        EXPECT_EQ(r.errorKind, c.kind);
        EXPECT_NE(r.error.find(c.textPart), std::string::npos) << r.error;
        EXPECT_FALSE(r.tree);
    }
}

TEST(ParserFrame, SemanticFailureTextIsTheCheckAlone)
{
    ParseOutcome r = parseBytes({0xCA, 0xFE, 0xBA, 0xBF});
    EXPECT_EQ(r.message, "ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe");
}

} // namespace

namespace {

// A parser over bytes in memory takes them where they lie; one over a
// stream takes the lexer's tokens. Both must read the same class the same
// way, failures included: the same text, at the same line and column (a tab
// moves the column to its next stop), and the same stopping offset.
TEST(ParserFrame, MemoryAndStreamInputsParseAlike)
{
    ClassFileBuilder b;
    b.utf8("a\tb\t\tc");
    b.thisClass("C");
    b.addMethod(0x0001, "m", "()V", {b.attribute("Code", Bytes().u2(1).u2(1).u4(3).u1(0x09).u1(0x09).u1(0xB1).u2(0).u2(0))});
    b.addAttribute(b.attribute("Whatever", Bytes().u1(9).u1(9)));
    const ByteVector whole = b.build();

    ByteVector badTagAfterTabs = whole;
    badTagAfterTabs.insert(badTagAfterTabs.begin() + 10, {1, 0, 2, '\t', '\t'}); // a Utf8 entry of two tabs
    badTagAfterTabs[9] += 1;                                                    // the pool counts it
    badTagAfterTabs[15] = 0x0A;                                                 // the next entry's tag

    struct Case {
        const char* what;
        ByteVector bytes;
    };
    const Case cases[] = {
        {"whole class", whole},
        {"empty", {}},
        {"cut inside a string", ByteVector(whole.begin(), whole.begin() + 14)},
        {"cut inside the code", ByteVector(whole.begin(), whole.end() - 20)},
        {"cut inside an attribute of another name", ByteVector(whole.begin(), whole.end() - 1)},
        {"byte after the class", [&] { ByteVector v = whole; v.push_back('\t'); return v; }()},
        {"unknown tag after tabs", badTagAfterTabs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseOutcome memory = parseBytes(c.bytes);
        const ParseOutcome stream = parseBytesThroughStream(c.bytes);
        EXPECT_EQ(memory.error, stream.error);
        EXPECT_EQ(memory.errorKind, stream.errorKind);
        EXPECT_EQ(memory.byteOffset, stream.byteOffset);
        EXPECT_EQ(memory.ok() ? dumpTree(memory.tree) : "", stream.ok() ? dumpTree(stream.tree) : "");
    }
    EXPECT_TRUE(parseBytes(whole).ok());
    // Tag 0x0A reads a Methodref over "\0\x06a\t"; the tag 'b' then fails
    // on the tab after it, at offset 21: nine bytes, a tab (the pool count
    // is 9) to column 17, three bytes, two tabs to 33, four bytes, a tab to
    // 41, the 'b'.
    EXPECT_EQ(parseBytes(badTagAfterTabs).error, "line 1:42: unexpected token: \t");
}

TEST(ByteInput, ReadsWhereTheBytesLieAndStopsAtTheirEnd)
{
    const unsigned char bytes[] = {0xCA, 0xFE};
    ByteInput input(bytes, sizeof bytes);
    EXPECT_EQ(input.LA(1), 0xCA);
    EXPECT_EQ(input.LA(2), 0xFE);
    EXPECT_EQ(input.LA(3), EOF);
    input.consume();
    input.consume();
    input.consume(); // past the end: stays there
    EXPECT_EQ(input.offset(), 2u);
    EXPECT_EQ(input.LA(1), EOF);
    input.seek(99);
    EXPECT_EQ(input.offset(), 2u);

    ByteInput empty(bytes, 0);
    EXPECT_EQ(empty.LA(1), EOF);
    EXPECT_EQ(empty.getChar(), EOF);
    ClassFileLexer lexer(empty);
    EXPECT_EQ(lexer.nextToken()->getType(), antlr::Token::EOF_TYPE);
    EXPECT_EQ(lexer.tokenAt(0)->getType(), antlr::Token::EOF_TYPE);
}

} // namespace
