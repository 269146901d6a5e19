// The references of a class built byte by byte, with the forms javac does
// not make: a method handle of each reference kind, a dynamic constant, a
// bootstrap method with arguments, an entry nothing uses, annotations and
// attributes kept as raw bytes. And the class names of signatures.
#include "ClassReferences.hpp"
#include "ParseBytes.hpp"
#include "ReferenceIndex.hpp"
#include "ReferenceQuery.hpp"
#include "ReferenceTexts.hpp"
#include "ScanAgreement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds constant pool entries the builder has no call for, writing each as its tag and indexes: 12
// NameAndType, 9 Fieldref, 10 Methodref, 11 InterfaceMethodref, 15 MethodHandle, 16 MethodType, 8
// String, 17 Dynamic and 18 InvokeDynamic. Each call returns the new entry's index.
struct Pool {
    ClassFileBuilder& b;

    std::uint16_t nat(const std::string& name, const std::string& descriptor)
    {
        return b.rawEntry(Bytes().u1(12).u2(b.nameIndex(name)).u2(b.nameIndex(descriptor)));
    }
    std::uint16_t member(unsigned tag, const std::string& owner, const std::string& name, const std::string& descriptor)
    {
        // The owner's Class entry and the NameAndType are added before the member entry that
        // points at them.
        const std::uint16_t owning = b.classRef(owner);
        return b.rawEntry(Bytes().u1(tag).u2(owning).u2(nat(name, descriptor)));
    }
    // Every field made here has descriptor I.
    std::uint16_t field(const std::string& owner, const std::string& name) { return member(9, owner, name, "I"); }
    std::uint16_t method(const std::string& owner, const std::string& name, const std::string& descriptor = "()V")
    {
        return member(10, owner, name, descriptor);
    }
    // A method handle: its reference kind byte, then the index of the field or method entry it
    // names.
    std::uint16_t handle(unsigned kind, std::uint16_t target) { return b.rawEntry(Bytes().u1(15).u1(kind).u2(target)); }
    std::uint16_t methodType(const std::string& descriptor) { return b.rawEntry(Bytes().u1(16).u2(b.utf8(descriptor))); }
    std::uint16_t string(const std::string& text) { return b.rawEntry(Bytes().u1(8).u2(b.utf8(text))); }
    // Here bootstrap indexes the BootstrapMethods attribute, not the pool.
    std::uint16_t dynamic(unsigned tag, unsigned bootstrap, const std::string& name, const std::string& descriptor)
    {
        return b.rawEntry(Bytes().u1(tag).u2(bootstrap).u2(nat(name, descriptor)));
    }
};

// p/Hand.run()V:
//    0..32: ldc_w of a method handle of each kind 1 to 9, each then pop
//   36: ldc_w a dynamic constant (bootstrap 0), pop
//   40: invokedynamic (bootstrap 1), pop
//   46: bipush 42, pop;  49: sipush -300, pop;  53: ldc_w "hello", pop
//   57: new p/Made, pop;  61: return
// Field K with ConstantValue 7 and a parameter annotation on run; a
// Methodref p/Unused.m that nothing uses.
ByteVector handMadeClass()
{
    ClassFileBuilder b;
    Pool pool{b};
    b.version(0, 55).thisClass("p/Hand").superClass("java/lang/Object");
    // Kinds 1 to 4 are the field access kinds and name Fieldrefs, kinds 5 to 8 name Methodrefs (8
    // on <init>), and kind 9 needs an InterfaceMethodref, tag 11. Their order gives the code
    // offsets 0, 4, ..., 32 expected below.
    const std::uint16_t handles[] = {
        pool.handle(1, pool.field("p/T", "gf")),           pool.handle(2, pool.field("p/T", "gs")),
        pool.handle(3, pool.field("p/T", "pf")),           pool.handle(4, pool.field("p/T", "ps")),
        pool.handle(5, pool.method("p/T", "v")),           pool.handle(6, pool.method("p/T", "s")),
        pool.handle(7, pool.method("p/T", "sp")),          pool.handle(8, pool.method("p/T", "<init>")),
        pool.handle(9, pool.member(11, "p/I", "i", "()V")),
    };
    // bootstrap0 takes the MethodType (Lp/Arg;)V as its one argument; bootstrap1 takes the handle
    // of p/Impl.lambda$0 and the string "arg". The BootstrapMethods attribute below ties them
    // together.
    const std::uint16_t bootstrap0 = pool.handle(6, pool.method("p/Boot", "bsm", "()Ljava/lang/Object;"));
    const std::uint16_t argumentType = pool.methodType("(Lp/Arg;)V");
    const std::uint16_t bootstrap1 = pool.handle(6, pool.method("p/Boot", "indy", "()Ljava/lang/Object;"));
    const std::uint16_t implementation = pool.handle(6, pool.method("p/Impl", "lambda$0"));
    const std::uint16_t argumentText = pool.string("arg");
    // The dynamic constant uses bootstrap 0 and the invokedynamic uses bootstrap 1, so their
    // bootstrap methods and arguments are expected at code 36 and code 40.
    const std::uint16_t dynamic = pool.dynamic(17, 0, "dyn", "Lp/DynType;");
    const std::uint16_t indy = pool.dynamic(18, 1, "run", "()Ljava/lang/Runnable;");
    const std::uint16_t hello = pool.string("hello");
    const std::uint16_t made = b.classRef("p/Made");
    // Made but never used, so its reference can only come from the pool itself.
    pool.method("p/Unused", "m");
    // The Integer 7 becomes the ConstantValue of field K.
    const std::uint16_t seven = b.integer(7);

    Bytes code;
    // ldc_w (0x13) with a two-byte index, then pop: four bytes per handle, so the nine handles
    // take offsets 0 to 35.
    for (std::uint16_t handle : handles)
        code.u1(0x13).u2(handle).u1(0x57);
    code.u1(0x13).u2(dynamic).u1(0x57);
    // invokedynamic takes its index and two zero bytes, filling 40 to 44, with pop at 45. So
    // bipush starts at 46, sipush at 49, ldc_w at 53, new at 57 and return at 61.
    code.u1(0xba).u2(indy).u2(0).u1(0x57);
    code.u1(0x10).u1(42).u1(0x57);
    // sipush takes two bytes of two's complement: 0x10000 - 300 is 65236, or 0xfed4, which reads
    // back as -300.
    code.u1(0x11).u2(0x10000 - 300).u1(0x57);
    code.u1(0x13).u2(hello).u1(0x57);
    code.u1(0xbb).u2(made).u1(0x57);
    code.u1(0xb1);
    // Max stack 2, max locals 1, the code's length and bytes, then no handlers and no attributes.
    const Bytes codeAttribute = b.attribute("Code", Bytes().u2(2).u2(1).u4(static_cast<std::uint32_t>(code.size()))
                                                       .raw(code).u2(0).u2(0));
    // One parameter with @p/Ann(v = 3L).
    const std::uint16_t three = b.longConstant(3);
    // One parameter with one annotation of type Lp/Ann; and one element v, tag J, pointing at the
    // Long entry; the reference lists its value as 3l.
    const Bytes parameterAnnotations = b.attribute(
        "RuntimeVisibleParameterAnnotations",
        Bytes().u1(1).u2(1).u2(b.utf8("Lp/Ann;")).u2(1).u2(b.utf8("v")).u1('J').u2(three));
    // Access 0x19 is public, static and final, which the member text later writes as public static
    // final int K.
    b.addField(0x19, "K", "I", {b.attribute("ConstantValue", Bytes().u2(seven))});
    b.addMethod(0x0001, "run", "()V", {codeAttribute, parameterAnnotations});
    // Two entries, in the order that gives them indexes 0 and 1: bootstrap0 with one argument,
    // bootstrap1 with two.
    b.addAttribute(b.attribute("BootstrapMethods", Bytes()
                                                        .u2(2)
                                                        .u2(bootstrap0).u2(1).u2(argumentType)
                                                        .u2(bootstrap1).u2(2).u2(implementation).u2(argumentText)));
    b.addAttribute(b.attribute("NestMembers", Bytes().u2(1).u2(b.classRef("p/Hand$Nested"))));
    return b.build();
}

struct Expected {
    ReferenceKind kind;
    const char* owner;
    const char* name;  // or the value of a string or number
    const char* place; // as quillon-cli prints it
};

// One line per reference: the kind's number, the owner, the value for String and Number references
// or the name for the rest, and the place as the command line prints it. Lines of this form are
// compared as whole vectors.
std::string describe(const ClassReference& ref, const ReferenceTexts& texts)
{
    const std::string what = ref.kind == ReferenceKind::String || ref.kind == ReferenceKind::Number ? ref.value : ref.name;
    return std::to_string(static_cast<int>(ref.kind)) + " " + ref.owner + " " + what + " @ " + texts.place(ref);
}

} // namespace

TEST(ClassReferences, HandMadeClassGivesEveryReferenceAtItsPlace)
{
    installParserVocabulary();
    const ParseOutcome parsed = parseBytes(handMadeClass());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const std::vector<ClassReference> refs = classReferences(parsed.tree);
    const ReferenceTexts texts(parsed.tree);
    std::vector<std::string> found;
    for (const ClassReference& ref : refs) {
        // Text references are left out; only the kinds listed below are compared.
        if (ref.kind != ReferenceKind::Text)
            found.push_back(describe(ref, texts));
    }

    using K = ReferenceKind;
    // The expected order is the this and super classes, the field constant, the method's code by
    // offset, its annotation, then the class attributes. The dynamic constant at 36 brings its
    // bootstrap method and the class in its MethodType argument, all at the same place. The
    // invokedynamic at 40 brings its bootstrap method, the implementation handle and the string
    // argument.
    const Expected expected[] = {
        {K::Class, "p/Hand", "", "this class"},
        {K::Class, "java/lang/Object", "", "super class"},
        {K::Number, "", "7", "ConstantValue"},
        {K::Field, "p/T", "gf", "code 0"},
        {K::Field, "p/T", "gs", "code 4"},
        {K::Field, "p/T", "pf", "code 8"},
        {K::Field, "p/T", "ps", "code 12"},
        {K::Method, "p/T", "v", "code 16"},
        {K::Method, "p/T", "s", "code 20"},
        {K::Method, "p/T", "sp", "code 24"},
        {K::Method, "p/T", "<init>", "code 28"},
        {K::Method, "p/I", "i", "code 32"},
        {K::CallSite, "", "dyn", "code 36"},
        {K::Method, "p/Boot", "bsm", "code 36"},
        {K::Class, "p/Arg", "", "code 36"},
        {K::CallSite, "", "run", "code 40"},
        {K::Method, "p/Boot", "indy", "code 40"},
        {K::Method, "p/Impl", "lambda$0", "code 40"},
        {K::String, "", "arg", "code 40"},
        {K::Number, "", "42", "code 46"},
        {K::Number, "", "-300", "code 49"},
        {K::String, "", "hello", "code 53"},
        {K::Class, "p/Made", "", "code 57"},
        {K::Class, "p/Ann", "", "annotation"},
        {K::Number, "", "3l", "annotation"},
        {K::Class, "p/Hand$Nested", "", "NestMembers"},
    };
    std::vector<std::string> wanted;
    for (const Expected& e : expected)
        wanted.push_back(std::to_string(static_cast<int>(e.kind)) + " " + e.owner + " " + e.name + " @ " + e.place);
    // The unused Methodref comes first: the pool precedes everything else.
    ASSERT_FALSE(found.empty());
    // rfind with position 0 can only match at the start, so this checks a prefix and leaves the
    // pool index itself unchecked.
    EXPECT_EQ(found.front().rfind("2 p/Unused m @ constant pool #", 0), 0u) << found.front();
    // Dropped so that the rest compares with the list above.
    found.erase(found.begin());
    EXPECT_EQ(found, wanted);
}

TEST(ClassReferences, EachCarriesItsMemberBytesAndText)
{
    installParserVocabulary();
    const ByteVector bytes = handMadeClass();
    const ParseOutcome parsed = parseBytes(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const ReferenceTexts texts(parsed.tree);
    bool sawNew = false, sawConstant = false, sawUtf8 = false;
    for (const ClassReference& ref : classReferences(parsed.tree)) {
        ASSERT_LE(ref.bytes.end, bytes.size());
        // The new at code 57: its range is the three instruction bytes with opcode 0xbb first, and
        // its text is written as javap writes it, with its pool index.
        if (ref.kind == ReferenceKind::Class && ref.owner == "p/Made") {
            sawNew = true;
            EXPECT_EQ(texts.member(ref), "public void run()");
            EXPECT_EQ(texts.text(ref), "new           #" + std::to_string(ref.poolIndex) + "                 // class p/Made");
            EXPECT_EQ(ref.bytes.size(), 3u);
            EXPECT_EQ(bytes[ref.bytes.start], 0xbb);
        }
        // The ConstantValue of K, placed on the field and shown as its type and value.
        if (ref.place == ReferencePlace::ConstantValue) {
            sawConstant = true;
            EXPECT_EQ(texts.member(ref), "public static final int K");
            EXPECT_EQ(texts.text(ref), "int 7");
        }
        // The Utf8 entry lambda$0 belongs to no member, shown as "-", and its place is its own
        // pool entry.
        if (ref.kind == ReferenceKind::Text && ref.value == "lambda$0") {
            sawUtf8 = true;
            EXPECT_EQ(texts.member(ref), "-");
            EXPECT_EQ(texts.place(ref), "constant pool #" + std::to_string(ref.poolIndex));
        }
    }
    // All three must have been seen, so none of the checks above passes merely by finding nothing.
    EXPECT_TRUE(sawNew && sawConstant && sawUtf8);
}

TEST(ClassReferences, DamagedIndexesMakeNoReference)
{
    installParserVocabulary();
    ClassFileBuilder b;
    b.thisClass("p/Bad").superClass("java/lang/Object");
    // A Utf8 entry, used below wherever another kind of entry is due.
    const std::uint16_t text = b.utf8("not a class");
    // new #text (a Utf8), getstatic #999 (past the pool), ldc #0, invokedynamic
    // with bootstrap 5 of a class without BootstrapMethods.
    const std::uint16_t indy = b.rawEntry(Bytes().u1(18).u2(5).u2(text));
    Bytes code;
    // new #text, getstatic #999, ldc #0, invokedynamic #indy 0 0, return.
    code.u1(0xbb).u2(text).u1(0xb2).u2(999).u1(0x12).u1(0).u1(0xba).u2(indy).u2(0).u1(0xb1);
    b.addMethod(0x0009, "m", "()V",
                {b.attribute("Code", Bytes().u2(1).u2(0).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0).u2(0))});
    b.addAttribute(b.attribute("NestMembers", Bytes().u2(3).u2(text))); // count past the bytes
    const ParseOutcome parsed = parseBytes(b.build());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The class still parses, and none of the damaged indexes may yield a reference: only Text
    // references and the this and super classes remain.
    for (const ClassReference& ref : classReferences(parsed.tree)) {
        EXPECT_TRUE(ref.kind == ReferenceKind::Text || ref.place == ReferencePlace::ThisClass
                    || ref.place == ReferencePlace::SuperClass)
            << static_cast<int>(ref.kind) << " at " << placeName(ref.place);
    }
}

TEST(ClassReferences, SignaturesNameTheirClasses)
{
    const struct {
        const char* signature;
        std::vector<std::string> classes;
    } cases[] = {
        {"Ljava/util/List;", {"java/util/List"}},
        {"(I[[Ljava/lang/String;Ljava/util/Map;)V", {"java/lang/String", "java/util/Map"}},
        {"<T:Ljava/lang/Object;>(TT;Ljava/util/List<+TT;>;)TT;^Ljava/io/IOException;^TE;",
         {"java/lang/Object", "java/util/List", "java/io/IOException"}},
        {"<K::Ljava/lang/Comparable<-TK;>;>Ljava/lang/Object;Lp/I<TK;*>;",
         {"java/lang/Comparable", "java/lang/Object", "p/I"}},
        {"Lp/Outer<TT;>.Inner<Ljava/lang/String;>;", {"java/lang/String", "p/Outer$Inner"}},
        {"TLIST;", {}},
        {"(Ljava/util/List;Ljava/util/List;)V", {"java/util/List"}},
        // Malformed: what came before the fault stays.
        {"(Lp/A;Lp/B", {"p/A"}},
        {"Lp/A<Lp/B;", {"p/B"}},
        {"<T:>", {}},
        {"", {}},
    };
    // A class is recorded once its closing semicolon is read. So type arguments come before the
    // class that holds them, a repeated class counts once, and a type variable such as TLIST;
    // names none. A class still open at a fault is dropped: p/B in (Lp/A;Lp/B and p/A in
    // Lp/A<Lp/B;. An inner class joins its outer with $.
    for (const auto& c : cases)
        EXPECT_EQ(classesInSignature(c.signature), c.classes) << c.signature;
}

TEST(ReferenceQuery, TargetsAndNumbersReadAsTheCommandLineTakesThem)
{
    const struct {
        const char* target;
        std::vector<std::string> readings; // "class NAME" or "member OWNER NAME DESCRIPTOR"
    } cases[] = {
        {"java.util.List", {"class java/util/List", "member java/util List "}},
        {"java/util/List.add", {"class java/util/List/add", "member java/util/List add "}},
        {"java.util.List.add(Ljava/lang/Object;)Z", {"member java/util/List add (Ljava/lang/Object;)Z"}},
        {"java.util.ArrayList.<init>", {"member java/util/ArrayList <init> "}},
        {"Top", {"class Top"}},
        {"", {}},
        {"a.", {}},
    };
    // A dotted or slashed target may name a class or a member, whose name is its last part and
    // whose owner is the part before, so both readings are tried: java.util.List reads as the
    // class and as member List of java/util. A descriptor or <init> leaves only the member
    // reading, and a single word only the class reading. An empty target or a trailing dot gives
    // none.
    for (const auto& c : cases) {
        std::vector<std::string> readings;
        for (const ReferenceQuery& q : ReferenceQuery::readingsOf(c.target))
            readings.push_back(q.isClass() ? "class " + q.owner()
                                           : "member " + q.owner() + " " + q.name() + " " + q.descriptor());
        EXPECT_EQ(readings, c.readings) << c.target;
    }

    const struct {
        const char* text;
        bool ok, integral;
        double value;
    } numbers[] = {
        {"10", true, true, 10}, {"-3", true, true, -3}, {"0x1F", true, true, 31}, {"123L", true, true, 123},
        {"1.5f", true, false, 1.5}, {"2.5d", true, false, 2.5}, {"1e3", true, false, 1000}, {"ten", false, true, 0},
        {"", false, true, 0}, {"L", false, true, 0},
    };
    // Numbers may be decimal, negative or 0x hex. An L suffix marks an integral value, and f, d or
    // an exponent a real one: 0x1F gives 31 and 1e3 gives 1000. L alone and a word are refused.
    for (const auto& n : numbers) {
        NumberValue number;
        ASSERT_EQ(ReferenceQuery::parseNumber(n.text, number), n.ok) << n.text;
        if (!n.ok)
            continue;
        EXPECT_EQ(number.integral, n.integral) << n.text;
        EXPECT_EQ(number.integral ? static_cast<double>(number.integer) : number.real, n.value) << n.text;
    }
}

TEST(ReferenceQuery, MatchesByKind)
{
    ClassReference call;
    call.kind = ReferenceKind::Method;
    call.owner = "p/A";
    call.name = "m";
    call.descriptor = "(Lp/B;)Lp/C;";
    // A class query matches the owner or any class in the descriptor, but only whole names:
    // neither the package prefix p/ nor the simple name B matches.
    EXPECT_TRUE(ReferenceQuery::forClass("p/A").matches(call));
    EXPECT_TRUE(ReferenceQuery::forClass("p/B").matches(call));
    EXPECT_TRUE(ReferenceQuery::forClass("p/C").matches(call));
    EXPECT_FALSE(ReferenceQuery::forClass("p/").matches(call));
    EXPECT_FALSE(ReferenceQuery::forClass("B").matches(call));
    // An empty descriptor matches any descriptor, while a given one must be equal. Another owner
    // fails unless it is added with addOwner.
    EXPECT_TRUE(ReferenceQuery::forMember("p/A", "m", "").matches(call));
    EXPECT_TRUE(ReferenceQuery::forMember("p/A", "m", "(Lp/B;)Lp/C;").matches(call));
    EXPECT_FALSE(ReferenceQuery::forMember("p/A", "m", "()V").matches(call));
    EXPECT_FALSE(ReferenceQuery::forMember("p/Sub", "m", "").matches(call));
    ReferenceQuery inherited = ReferenceQuery::forMember("p/Super", "m", "");
    inherited.addOwner("p/A");
    EXPECT_TRUE(inherited.matches(call));

    ClassReference text;
    text.kind = ReferenceKind::String;
    text.value = "Hello, World";
    // String queries compare exactly, ignoring case, by containment or as a regular expression. A
    // forText query does not match a String reference, even when its text contains the word.
    EXPECT_TRUE(ReferenceQuery::forString("Hello, World", TextMatch::Exact, false).matches(text));
    EXPECT_FALSE(ReferenceQuery::forString("hello, world", TextMatch::Exact, false).matches(text));
    EXPECT_TRUE(ReferenceQuery::forString("hello, world", TextMatch::Exact, true).matches(text));
    EXPECT_TRUE(ReferenceQuery::forString("WORLD", TextMatch::Containing, true).matches(text));
    EXPECT_TRUE(ReferenceQuery::forString("^Hel+o,", TextMatch::Regex, false).matches(text));
    EXPECT_FALSE(ReferenceQuery::forText("World", TextMatch::Containing, false).matches(text));

    ClassReference number;
    number.kind = ReferenceKind::Number;
    number.number.integer = 3;
    NumberValue three;
    three.integral = false;
    three.real = 3.0;
    // A real query of 3.0 matches the integral 3, while 3.5 does not.
    EXPECT_TRUE(ReferenceQuery::forNumber(three).matches(number));
    three.real = 3.5;
    EXPECT_FALSE(ReferenceQuery::forNumber(three).matches(number));
}

TEST(ReferenceIndex, FindsWhatMatchingEachClassFindsAndCountsFailures)
{
    installParserVocabulary();
    const ByteVector bytes = handMadeClass();
    ReferenceIndex index;
    index.addClass(0, bytes);
    // Four bytes of magic alone cannot parse: the failure is recorded with class number 1, and all
    // three classes still count.
    index.addClass(1, ByteVector{0xca, 0xfe, 0xba, 0xbe});
    index.addClass(2, bytes);
    ASSERT_EQ(index.failures().size(), 1u);
    EXPECT_EQ(index.failures()[0].classNumber, 1u);
    EXPECT_FALSE(index.failures()[0].message.empty());
    EXPECT_EQ(index.classCount(), 3u);
    // The memory estimate exceeds the bare array of uses.
    EXPECT_GT(index.memoryBytes(), index.referenceCount() * sizeof(IndexedUse));

    const ParseOutcome parsed = parseBytes(bytes);
    const std::vector<ClassReference> refs = classReferences(parsed.tree);
    NumberValue fortyTwo;
    fortyTwo.integer = 42;
    // The queries cover classes, members, strings, Utf8 texts, a number, and a class that appears
    // nowhere, whose two lists must both be empty.
    const ReferenceQuery queries[] = {
        ReferenceQuery::forClass("p/T"),          ReferenceQuery::forClass("p/Arg"),
        ReferenceQuery::forClass("p/Hand"),       ReferenceQuery::forMember("p/T", "gf", ""),
        ReferenceQuery::forMember("p/Boot", "indy", "()Ljava/lang/Object;"),
        ReferenceQuery::forString("ell", TextMatch::Containing, false),
        ReferenceQuery::forText("LAMBDA", TextMatch::Containing, true), ReferenceQuery::forNumber(fortyTwo),
        ReferenceQuery::forClass("p/Absent"),
    };
    for (const ReferenceQuery& query : queries) {
        std::vector<std::string> direct;
        const ClassReference* previous = nullptr;
        // A query may match more than one reference with the same byte range and place, and the
        // index returns one use for them. So a match that repeats the range and place of the last
        // kept match is dropped here.
        for (const ClassReference& ref : refs) {
            if (!query.matches(ref) || (previous && previous->bytes == ref.bytes && previous->place == ref.place))
                continue;
            previous = &ref;
            direct.push_back(std::string(placeName(ref.place)) + " " + std::to_string(ref.bytes.start));
        }
        std::vector<std::string> fromIndex;
        // Class 2 has the same bytes as class 0, so its uses need only carry class number 2; class
        // 0's uses are compared with the direct matches, in order.
        for (const IndexedUse& use : index.find(query)) {
            if (use.classNumber == 0)
                fromIndex.push_back(std::string(placeName(use.place)) + " " + std::to_string(use.byteStart));
            else
                EXPECT_EQ(use.classNumber, 2u);
        }
        EXPECT_EQ(fromIndex, direct) << (direct.empty() ? "nothing" : direct.front());
    }
}

TEST(ReferenceIndex, PastItsBoundClassesAreCountedNotHeld)
{
    installParserVocabulary();
    const ByteVector bytes = handMadeClass();
    ReferenceIndex index;
    index.addClass(0, bytes);
    // The bound is one byte under what the first class already takes, so the index is past it
    // before the second class arrives.
    index.setMaxBytes(index.approximateBytes() - 1); // full with the first class
    const std::size_t held = index.referenceCount();
    index.addClass(1, bytes);
    // The second class is counted and recorded as a failure, but none of its references is held.
    EXPECT_EQ(index.referenceCount(), held);
    EXPECT_EQ(index.classCount(), 2u);
    ASSERT_EQ(index.failures().size(), 1u);
    EXPECT_EQ(index.failures()[0].classNumber, 1u);
    EXPECT_NE(index.failures()[0].message.find("not indexed"), std::string::npos);
}

// ---- References read straight from the bytes, against the tree's ----

namespace {

// Every structure the grammar reads and holds references: annotations with
// each kind of element value (a constant tag naming an entry of another
// kind among them), an annotation default, exceptions, a handler's catch
// type, local variables and their generic types, inner classes, the
// enclosing method, signatures, constants of each kind, and a SourceFile
// whose length is not 2 (read as an attribute of unknown structure).
ByteVector everyStructureClass()
{
    ClassFileBuilder b;
    Pool pool{b};
    b.version(0, 52).thisClass("p/Every$Inner").superClass("p/Base").addInterface("p/Face");
    // Seven element pairs: an enum, a class, a nested annotation holding an int, an array of a
    // string and a long, an int tag on a Utf8, an s tag on a String entry, and a D tag on a Double
    // entry.
    const Bytes annotation = Bytes()
                                 .u2(b.utf8("Lp/Ann;"))
                                 .u2(7)
                                 .u2(b.utf8("e")).u1('e').u2(b.utf8("Lp/Color;")).u2(b.utf8("RED"))
                                 .u2(b.utf8("c")).u1('c').u2(b.utf8("Lp/Literal;"))
                                 .u2(b.utf8("n")).u1('@').u2(b.utf8("Lp/Nested;")).u2(1).u2(b.utf8("v")).u1('I')
                                 .u2(b.integer(5))
                                 .u2(b.utf8("a")).u1('[').u2(2).u1('s').u2(b.utf8("text")).u1('J').u2(b.longConstant(9))
                                 .u2(b.utf8("odd")).u1('I').u2(b.utf8("a Utf8 under an int tag"))
                                 .u2(b.utf8("s")).u1('s').u2(pool.string("a String entry under s"))
                                 .u2(b.utf8("d")).u1('D').u2(b.rawEntry(Bytes().u1(6).u8(0x400921fb54442d18ull), 2));
    const std::uint16_t fieldRef = pool.field("p/Other", "count");
    Bytes code;
    // getstatic the field, pop, iconst_1, pop, return: seven bytes, with the return at 6.
    code.u1(0xb2).u2(fieldRef).u1(0x57).u1(0x04).u1(0x57).u1(0xb1);
    // The exception table's one entry covers 0 to 6, with its handler at the return and catch type
    // p/Failure. Two attributes follow, naming local x with a class type and with a generic type.
    const Bytes codeAttribute =
        b.attribute("Code", Bytes()
                                .u2(2).u2(2).u4(static_cast<std::uint32_t>(code.size())).raw(code)
                                .u2(1).u2(0).u2(6).u2(6).u2(b.classRef("p/Failure"))
                                .u2(2)
                                .raw(b.attribute("LocalVariableTable",
                                                 Bytes().u2(1).u2(0).u2(6).u2(b.utf8("x")).u2(b.utf8("Lp/Local;")).u2(1)))
                                .raw(b.attribute("LocalVariableTypeTable",
                                                 Bytes().u2(1).u2(0).u2(6).u2(b.utf8("x")).u2(b.utf8("Lp/Gen<Lp/Arg;>;")).u2(1))));
    // A float constant written as raw bits through a tag 4 entry.
    b.addField(0x19, "F", "F", {b.attribute("ConstantValue", Bytes().u2(b.rawEntry(Bytes().u1(4).u4(0x7fc00001))))});
    // A String constant, with an empty Synthetic attribute beside it.
    b.addField(0x19, "S", "Ljava/lang/String;", {b.attribute("ConstantValue", Bytes().u2(pool.string("constant"))),
                                                  b.attribute("Synthetic", Bytes())});
    // Parameter and return types, a thrown exception, a signature with a bound and an inner class
    // of a generic outer, and the annotation above.
    b.addMethod(0x0001, "run", "(Lp/Param;)Lp/Result;",
                {codeAttribute, b.attribute("Exceptions", Bytes().u2(1).u2(b.classRef("p/Thrown"))),
                 b.attribute("Signature", Bytes().u2(b.utf8("<T:Lp/Bound;>(TT;)Lp/Outer<TT;>.Inner;"))),
                 b.attribute("RuntimeVisibleAnnotations", Bytes().u2(1).raw(annotation))});
    // Access 0x0401 is public and abstract; the method's AnnotationDefault is a class value.
    b.addMethod(0x0401, "value", "()I", {b.attribute("AnnotationDefault", Bytes().u1('c').u2(b.utf8("Lp/Default;")))});
    // One entry: inner p/Every$Inner, outer p/Every, simple name Inner, flags 0x0009.
    b.addAttribute(b.attribute("InnerClasses", Bytes().u2(1).u2(b.classRef("p/Every$Inner")).u2(b.classRef("p/Every"))
                                                   .u2(b.utf8("Inner")).u2(0x0009)));
    // The enclosing class and a NameAndType for make()V.
    b.addAttribute(b.attribute("EnclosingMethod", Bytes().u2(b.classRef("p/Every")).u2(pool.nat("make", "()V"))));
    b.addAttribute(b.attribute("SourceFile", Bytes().u2(b.utf8("Every.java")).u1(0)));
    // The last attribute: one annotation of type Lp/Last; with no elements, whose count
    // lastListCutShort changes.
    b.addAttribute(b.attribute("RuntimeInvisibleAnnotations", Bytes().u2(1).u2(b.utf8("Lp/Last;")).u2(0)));
    return b.build();
}

// The class with its last attribute's annotation count raised by one: the
// grammar's list ends at the end of the input and the class still parses.
ByteVector lastListCutShort()
{
    ByteVector bytes = everyStructureClass();
    // The last attribute: name u2, length u4, num_annotations u2, then one
    // annotation of 4 bytes.
    bytes[bytes.size() - 5] = 2;
    return bytes;
}

// A known attribute whose length claims more than its structure holds: the
// grammar reads the structure and goes on after it.
ByteVector lengthThatLies()
{
    ClassFileBuilder b;
    b.version(0, 52).thisClass("p/Lies").superClass("java/lang/Object");
    // Written by hand so its length can claim 40 bytes while only the two-byte index follows; the
    // NestHost after it must still give its reference.
    b.addAttribute(Bytes().u2(b.utf8("Signature")).u4(40).u2(b.utf8("Lp/Sig;")));
    b.addAttribute(b.attribute("NestHost", Bytes().u2(b.classRef("p/Host"))));
    return b.build();
}

// The attribute's stated length is given apart from its bytes, so the two can agree or disagree as
// a case needs.
ByteVector withAttribute(const std::string& name, const Bytes& info, std::uint32_t length)
{
    ClassFileBuilder b;
    b.version(0, 52).thisClass("p/A").superClass("java/lang/Object");
    b.addAttribute(Bytes().u2(b.utf8(name)).u4(length).raw(info));
    return b.build();
}

ByteVector withUnicodeEntry()
{
    ClassFileBuilder b;
    b.version(0, 52).thisClass("p/A").superClass("java/lang/Object");
    // A tag 2 entry with a length of 1 and one two-byte character.
    b.rawEntry(Bytes().u1(2).u2(1).u2('x'));
    return b.build();
}

ByteVector codeInsideCode()
{
    ClassFileBuilder b;
    b.version(0, 52).thisClass("p/A").superClass("java/lang/Object");
    // A complete Code attribute, placed as the one attribute of the method's own Code attribute.
    const Bytes inner = b.attribute("Code", Bytes().u2(0).u2(0).u4(1).u1(0xb1).u2(0).u2(0));
    b.addMethod(0x0001, "m", "()V",
                {b.attribute("Code", Bytes().u2(0).u2(0).u4(1).u1(0xb1).u2(0).u2(1).raw(inner))});
    return b.build();
}

ByteVector withTrailingByte()
{
    ByteVector bytes = handMadeClass();
    // One zero byte after an otherwise complete class.
    bytes.push_back(0);
    return bytes;
}

} // namespace

TEST(ClassBytesReferences, ReadsWhatTheTreeGives)
{
    installParserVocabulary();
    const struct {
        const char* name;
        ByteVector bytes;
    } cases[] = {
        {"method handles, dynamic constants, bootstrap methods, raw attributes", handMadeClass()},
        {"every structure the grammar reads", everyStructureClass()},
        {"a last list cut short by the end of the class", lastListCutShort()},
        {"a length that claims more than the structure", lengthThatLies()},
        {"a SourceFile of another length", withAttribute("SourceFile", Bytes().u2(1).u2(1), 4)},
    };
    for (const auto& c : cases) {
        // Each case must parse, be read straight from its bytes, and give the same references both
        // ways, so the difference is empty.
        const ScanAgreement agreement = compareScanWithTree(c.bytes);
        EXPECT_TRUE(agreement.parsed) << c.name;
        EXPECT_TRUE(agreement.read) << c.name;
        EXPECT_EQ(agreement.difference, "") << c.name;
    }
}

TEST(ClassBytesReferences, LeavesToTheParserWhatItDoesNotRead)
{
    installParserVocabulary();
    const struct {
        const char* name;
        ByteVector bytes;
        bool parses;
    } cases[] = {
        {"a Unicode entry", withUnicodeEntry(), true},
        {"Code inside Code", codeInsideCode(), true},
        {"an old StackMap", withAttribute("StackMap", Bytes().u2(0), 2), true},
        {"an exception class index 0", withAttribute("Exceptions", Bytes().u2(1).u2(0), 4), false},
        {"Synthetic with a length", withAttribute("Synthetic", Bytes().u1(0), 1), false},
        {"a line-number table cut short", withAttribute("LineNumberTable", Bytes().u2(2).u2(0).u2(1), 6), false},
        {"a byte after the class", withTrailingByte(), false},
        {"no magic", ByteVector{0xca, 0xfe, 0xba, 0xbf, 0, 0, 0, 52}, false},
    };
    for (const auto& c : cases) {
        // The byte reading declines each of these. Whether the parser takes the class is given per
        // case, so declining is checked against both outcomes.
        const ScanAgreement agreement = compareScanWithTree(c.bytes);
        EXPECT_FALSE(agreement.read) << c.name;
        EXPECT_EQ(agreement.parsed, c.parses) << c.name;
    }
}

// Each byte of two classes changed in turn, and each class cut short at
// every fifth byte: whatever the byte reading takes, the parser takes too
// and the references are the same.
TEST(ClassBytesReferences, DamagedClassesReadAsTheParserReadsThem)
{
    installParserVocabulary();
    std::size_t read = 0, declined = 0;
    for (const ByteVector& original : {handMadeClass(), everyStructureClass()}) {
        for (std::size_t at = 0; at < original.size(); ++at) {
            // Each byte is flipped in its low bit and then in all eight bits. The value -1 marks
            // cutting the class to its first at bytes instead, which is done only where at is a
            // multiple of five, starting with the empty input at 0.
            for (int change : {0x01, 0xff, -1}) {
                if (change < 0 && at % 5 != 0)
                    continue;
                ByteVector bytes = original;
                if (change < 0)
                    bytes.resize(at);
                else
                    bytes[at] = static_cast<unsigned char>(bytes[at] ^ change);
                const ScanAgreement agreement = compareScanWithTree(bytes);
                // Whether the byte reading takes the damaged class or declines it, it must never
                // disagree with the tree; the first disagreement stops the test and names the byte
                // and the change.
                ASSERT_EQ(agreement.difference, "") << "byte " << at << " change " << change;
                (agreement.read ? read : declined) += 1;
            }
        }
    }
    // Much of the damage leaves a class both readings take.
    EXPECT_GT(read, (read + declined) / 3);
}

TEST(ReferenceQuery, TextMatchesEachWay)
{
    const struct {
        TextMatch match;
        bool ignoreCase;
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {TextMatch::Containing, true, "null", "NullPointerException", true},
        {TextMatch::Containing, true, "null", "nul", false},
        {TextMatch::Containing, true, "aab", "xAaAB", true}, // a first match that fails, then one that holds
        {TextMatch::Containing, true, "n1", "AN1", true},
        {TextMatch::Containing, true, "", "anything", true},
        {TextMatch::Containing, false, "Null", "null", false},
        {TextMatch::Exact, true, "Abc", "aBC", true},
        {TextMatch::Exact, true, "Abc", "aBCd", false},
        {TextMatch::Regex, false, "(a)\\1", "xaay", true}, // a back-reference keeps its group
        {TextMatch::Regex, false, "(a)\\1", "xaby", false},
        {TextMatch::Regex, true, "^ab", "ABc", true},
        {TextMatch::Regex, false, "\\\\1", "a\\1", true}, // an escaped backslash before a digit
        // Expressions whose plain characters are not all required.
        {TextMatch::Regex, false, "ab*c", "xac", true},
        {TextMatch::Regex, false, "abc|xyz", "xyz", true},
        {TextMatch::Regex, false, "ab?c", "ac", true},
        {TextMatch::Regex, false, "ab{0,2}c", "ac", true},
        {TextMatch::Regex, false, "(ab)?cd", "cd", true},
        {TextMatch::Regex, false, "[xy]z\\.", "yz.", true},
        {TextMatch::Regex, false, "[xy]z\\.", "yzq", false},
        {TextMatch::Regex, false, "[]abc]d", "]d", true}, // a ']' first in a class is one of its characters
        {TextMatch::Regex, false, "[^]abc]d", "xd", true},
        {TextMatch::Regex, false, "[[:alpha:]xyz]", "q", true}, // a named class does not end the class
        {TextMatch::Regex, false, "\\x41bc", "Abc", true},     // characters by their codes
        {TextMatch::Regex, false, "\\x{41}-", "A-", true},
        {TextMatch::Regex, false, "\\p{^Lu}", "a", true},
        {TextMatch::Regex, false, "(?<n>a)\\k'n'", "aa", true},
        // What changes how the characters after it read, or whether they
        // are reached.
        {TextMatch::Regex, false, "(?i)ABC", "abc", true},
        {TextMatch::Regex, false, "(?x)a b c", "abc", true},
        {TextMatch::Regex, false, "a(*ACCEPT)bcd", "a", true},
        {TextMatch::Regex, false, "\\Q)\\E(abc)?", ")", true},
        // Bytes, not UTF-8 characters; case folds A to Z only.
        {TextMatch::Regex, false, "^.$", "\xc3\xa9", false},
        {TextMatch::Regex, false, "^\xc0\x80$", "\xc0\x80", true}, // NUL as modified UTF-8 writes it
        {TextMatch::Regex, true, "\xc3\x89", "\xc3\xa9", false},
        {TextMatch::Regex, true, "HTTP://\\w+\\.COM", "see http://x.com", true},
        {TextMatch::Regex, true, "HTTP://\\w+\\.COM", "see http://x.org", false},
    };
    // Each pattern is compiled by forString and run against the bare text through matchesText.
    for (const auto& c : cases) {
        const ReferenceQuery query = ReferenceQuery::forString(c.pattern, c.match, c.ignoreCase);
        EXPECT_EQ(query.matchesText(c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

// A malformed expression is an error that says what is wrong and where; UTF
// mode is refused, since the texts need not be valid UTF-8.
TEST(ReferenceQuery, MalformedRegexSaysWhere)
{
    // Each pattern must throw RegexError, and taking one is a failure; the message must give the
    // offset of the fault.
    for (const char* pattern : {"(", "a)", "[a", "x{3,1}", "(*UTF)a"}) {
        try {
            ReferenceQuery::forString(pattern, TextMatch::Regex, false);
            ADD_FAILURE() << pattern << " was taken";
        } catch (const RegexError& error) {
            EXPECT_NE(std::string(error.what()).find("at offset"), std::string::npos) << error.what();
        }
    }
}

// A string constant may be 65,535 bytes long: an expression that backtracks
// through each of its characters still finds its match.
TEST(ReferenceQuery, RegexMatchesTheLongestStringConstant)
{
    // 65,535 bytes, with a at every index divisible by three and b elsewhere.
    std::string text;
    for (std::size_t i = 0; i < 65535; ++i)
        text += i % 3 == 0 ? 'a' : 'b';
    const ReferenceQuery query = ReferenceQuery::forString("^(a|b)*$", TextMatch::Regex, false);
    EXPECT_TRUE(query.matchesText(text));
    // A trailing c defeats the $ anchor, so the same expression must also fail over the full
    // length.
    EXPECT_FALSE(query.matchesText(text + "c"));
}

// A search of Utf8 texts runs along the index's stored characters: what it
// finds is what matching each text finds, a match never running from one
// text into the one stored after it. The texts searched for are pieces of
// the classes' texts, and the ends of two neighbouring texts put together.
TEST(ReferenceIndex, TextSearchesFindWhatMatchingEachTextFinds)
{
    installParserVocabulary();
    ReferenceIndex index;
    std::vector<ClassReference> refs;
    // The classes are numbered 0 and 1 in the index, and the Text references of both are kept in
    // the same order for direct matching.
    std::uint32_t number = 0;
    for (const ByteVector& bytes : {handMadeClass(), everyStructureClass()}) {
        index.addClass(number++, bytes);
        const ParseOutcome parsed = parseBytes(bytes);
        for (ClassReference& ref : classReferences(parsed.tree)) {
            if (ref.kind == ReferenceKind::Text)
                refs.push_back(std::move(ref));
        }
    }
    // Fixed needles, some found nowhere and some differing only by case.
    std::vector<std::string> needles = {"x", "Z", "lambda", "LAMBDA", "java/lang/", "Object;", "(", "nothing here"};
    // For each neighbouring pair of texts of 2 or more bytes, two needles are added. The first
    // joins the last two bytes of one text with the first two of the next, which a match running
    // across the stored boundary would find. The second is the first text less its first byte.
    // With fewer than two texts the loop does not run.
    for (std::size_t i = 0; i + 1 < refs.size(); ++i) {
        const std::string& a = refs[i].value;
        const std::string& b = refs[i + 1].value;
        if (a.size() >= 2 && b.size() >= 2) {
            needles.push_back(a.substr(a.size() - 2) + b.substr(0, 2)); // across two neighbours
            needles.push_back(a.substr(1));
        }
    }
    for (const std::string& needle : needles) {
        for (bool ignoreCase : {false, true}) {
            const ReferenceQuery query = ReferenceQuery::forText(needle, TextMatch::Containing, ignoreCase);
            std::size_t direct = 0;
            for (const ClassReference& ref : refs)
                direct += query.matches(ref) ? 1 : 0;
            // The index must count as many uses as testing each reference does, both with and
            // without case.
            EXPECT_EQ(index.find(query).size(), direct) << needle << (ignoreCase ? " ignoring case" : "");
        }
    }
}
