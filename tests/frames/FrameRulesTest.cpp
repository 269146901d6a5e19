// The frame engine's rules, family by family: small methods built byte by
// byte, each type safe or broken in one place, checked against their
// StackMapTable (version 52) or inferred (version 49), over a hierarchy of
// a few classes given here.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"

#include "ClassFileTokenTypes.hpp"
#include "MethodAnalysis.hpp"
#include "VerifyErrorText.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The pool entries the cases' code names, made once per class.
struct Pool {
    // Indexes of the Class entries. Each is made by one builder per `analyse` call, so the cases
    // read them from here and never write a number of their own.
    std::uint16_t thisClass, object, string, integer, number, sub, throwable, exception, charSequence;
    // The String, Integer and Long constants that `ldc` and `ldc2_w` load.
    std::uint16_t stringConst, intConst, longConst;
    // Field and method references. Each is a NameAndType entry plus a reference entry made by
    // `memberRef`, with a tag chosen to fit how the cases invoke or access it.
    std::uint16_t objectInit, subInit, thisInit, baseInit, stringLength, charSequenceLength, subField, thisField, protectedGet,
        integerValueOf;
};

// Adds a NameAndType entry (tag 12) for `name` and `descriptor`, then a reference entry of `tag`
// (9 field, 10 method, 11 interface method) that names `owner`'s Class entry and that NameAndType.
// Returns the index of the reference entry, which is the one bytecode operands take.
std::uint16_t memberRef(ClassFileBuilder& b, unsigned tag, const std::string& owner, const std::string& name,
                        const std::string& descriptor)
{
    const std::uint16_t nat = b.rawEntry(Bytes().u1(12).u2(b.utf8(name)).u2(b.utf8(descriptor)));
    return b.rawEntry(Bytes().u1(tag).u2(b.classRef(owner)).u2(nat));
}

// Fills every field of `Pool` from the builder passed in. Its indexes therefore only hold for the
// class that builder goes on to build.
Pool makePool(ClassFileBuilder& b)
{
    Pool p{};
    p.thisClass = b.classRef("t/T");
    p.object = b.classRef("java/lang/Object");
    p.string = b.classRef("java/lang/String");
    p.integer = b.classRef("java/lang/Integer");
    p.number = b.classRef("java/lang/Number");
    p.sub = b.classRef("t/Sub");
    p.throwable = b.classRef("java/lang/Throwable");
    p.exception = b.classRef("java/lang/Exception");
    p.charSequence = b.classRef("java/lang/CharSequence");
    // A raw String entry (tag 8) over the Utf8 "text". The cases load it with one-byte `ldc`
    // operands.
    p.stringConst = b.rawEntry(Bytes().u1(8).u2(b.utf8("text")));
    p.intConst = b.integer(7);
    p.longConst = b.longConstant(7);
    p.objectInit = memberRef(b, 10, "java/lang/Object", "<init>", "()V");
    p.subInit = memberRef(b, 10, "t/Sub", "<init>", "()V");
    p.thisInit = memberRef(b, 10, "t/T", "<init>", "()V");
    p.baseInit = memberRef(b, 10, "u/Base", "<init>", "()V");
    p.stringLength = memberRef(b, 10, "java/lang/String", "length", "()I");
    // Tag 11 is an InterfaceMethodref, as `invokeinterface` requires; String's `length` above is a
    // plain Methodref for `invokevirtual`.
    p.charSequenceLength = memberRef(b, 11, "java/lang/CharSequence", "length", "()I");
    p.subField = memberRef(b, 9, "t/Sub", "f", "I");
    p.thisField = memberRef(b, 9, "t/T", "g", "I");
    // u/Base.get is protected in `SmallHierarchy`, so calls through this reference exercise the
    // protected-access rule.
    p.protectedGet = memberRef(b, 10, "u/Base", "get", "()I");
    p.integerValueOf = memberRef(b, 10, "java/lang/Integer", "valueOf", "(I)Ljava/lang/Integer;");
    return p;
}

// A hierarchy of the few classes the cases name. t/T extends u/Base (in
// another package, with a protected method get()I).
class SmallHierarchy : public ClassHierarchy {
public:
    // Flags use the class-file bits: 0x21 public super, 0x31 adds final, 0x601 interface abstract,
    // 0x421 abstract. t/T is not added here; `analyse` supplies it from the parsed class itself,
    // so t/Sub's super resolves only through that.
    SmallHierarchy()
    {
        add("java/lang/Object", "", {}, 0x21);
        add("java/lang/String", "java/lang/Object", {"java/lang/CharSequence"}, 0x31);
        add("java/lang/CharSequence", "java/lang/Object", {}, 0x601);
        add("java/lang/Number", "java/lang/Object", {}, 0x421);
        add("java/lang/Integer", "java/lang/Number", {}, 0x31);
        add("java/lang/Throwable", "java/lang/Object", {}, 0x21);
        add("java/lang/Exception", "java/lang/Throwable", {}, 0x21);
        add("java/lang/Cloneable", "java/lang/Object", {}, 0x601);
        add("java/io/Serializable", "java/lang/Object", {}, 0x601);
        // The protected (0x0004) method that the protected-access cases call from t/T, which sits
        // in package t, not u.
        add("u/Base", "java/lang/Object", {}, 0x21).methods.push_back({"get", "()I", 0x0004});
        add("t/Sub", "t/T", {}, 0x21).fields.push_back({"f", "I", 0x0001});
        // A second subclass of u/Base that is not a t/T. Calling the protected get() on it from
        // t/T is the failing case.
        add("t/Other", "u/Base", {}, 0x21);
    }
    // Returns a pointer into the map, which stays valid while the hierarchy lives; unknown names
    // give nullptr, which is how t/Missing ends up unresolved.
    const HierarchyClass* find(const std::string& name) override
    {
        const auto found = m_classes.find(name);
        return found == m_classes.end() ? nullptr : &found->second;
    }

private:
    // `operator[]` creates the entry or overwrites it, and the reference returned lets the
    // constructor append methods or fields to that class.
    HierarchyClass& add(const std::string& name, const std::string& super, std::vector<std::string> interfaces,
                        std::uint16_t flags)
    {
        HierarchyClass& each = m_classes[name];
        each.name = name;
        each.superName = super;
        each.interfaces = std::move(interfaces);
        each.flags = flags;
        return each;
    }
    std::map<std::string, HierarchyClass> m_classes;
};

// One method of the test class. Code, frames and handlers are functions of the `Pool`, because the
// pool indexes exist only once `analyse` has made its builder.
struct Method {
    std::uint16_t flags = 0x0009; // public static
    std::string name = "m";
    std::string descriptor = "()V";
    // Four slots each is room enough for every case; the overflow case lowers `maxStack` to 1 on
    // purpose.
    std::uint16_t maxStack = 4, maxLocals = 4;
    std::function<Bytes(const Pool&)> code;
    std::function<Bytes(const Pool&)> stackMap; // the StackMapTable's info, or none
    std::function<Bytes(const Pool&)> handlers; // entries of the exception table (8 bytes each), or none
};

// `ok` starts false, so a class that fails to parse reads as a failure whose `text` begins with
// "parse: ".
struct Outcome {
    bool ok = false;
    TypeProblem problem;
    bool inferred = false;
    std::string text;
    // Kept whole so tests can read the frame recorded before each instruction and the computed
    // `maxStack`.
    MethodAnalysis analysis;
};

// Builds t/T (super u/Base, with a field g:I) of version `major` holding
// `method`, and analyses it as the JVM would.
Outcome analyse(const Method& method, std::uint16_t major, AnalysisMode mode = AnalysisMode::AsTheJvm)
{
    ClassFileBuilder b;
    // The pool is built before anything else on the builder, and the code functions below read
    // their indexes from it.
    const Pool pool = makePool(b);
    // Major version 52 makes the engine check against a StackMapTable, 49 makes it infer types.
    // The super class u/Base matches the hierarchy.
    b.version(0, major).thisClass("t/T").superClass("u/Base");
    b.addField(0x0001, "g", "I");
    const Bytes code = method.code(pool);
    Bytes info;
    // The Code attribute body: max_stack, max_locals, the u4 code length, then the bytes.
    info.u2(method.maxStack).u2(method.maxLocals).u4(static_cast<std::uint32_t>(code.size())).raw(code);
    const Bytes handlers = method.handlers ? method.handlers(pool) : Bytes();
    // Every exception-table entry is four u2 values, 8 bytes in all, so the count is size / 8. For
    // example, one handler's 8 bytes give a count of 1.
    info.u2(static_cast<unsigned>(handlers.size() / 8)).raw(handlers);
    // One attribute, the StackMapTable, when the method has frames; otherwise none. A version-52
    // branch target then has no frame.
    if (method.stackMap)
        info.u2(1).raw(b.attribute("StackMapTable", method.stackMap(pool)));
    else
        info.u2(0);
    b.addMethod(method.flags, method.name, method.descriptor, {b.attribute("Code", info)});
    // A class the parser refuses returns early with `ok` false and only the parse error in `text`.
    const ParseOutcome parsed = parseBytes(b.build());
    Outcome outcome;
    if (!parsed.ok()) {
        outcome.text = "parse: " + parsed.error;
        return outcome;
    }
    const TreeCodePool codePool(parsed.tree);
    // The class has exactly one method, so `at(0)` is the method under test.
    const std::vector<ClassMethod> methods = methodsWithCode(parsed.tree, codePool);
    SmallHierarchy classes;
    HierarchyClass self;
    // Builds t/T's own entry from the parsed tree, so its super u/Base and field g are known to
    // the hierarchy without `SmallHierarchy` listing it.
    hierarchyClassOfTree(parsed.tree, self);
    HierarchyWithClass hierarchy(classes, self);
    // The same `TypeNames` feeds the relations and the problem text, so names in `text` match the
    // ones the analysis used.
    TypeNames names;
    TypeRelations relations(hierarchy, names);
    outcome.analysis = analyseMethod(methods.at(0).code, relations, mode, true);
    outcome.ok = outcome.analysis.ok;
    outcome.problem = outcome.analysis.problem;
    outcome.inferred = outcome.analysis.inferred;
    // Filled even on success, so failed expectations can print it.
    outcome.text = outcome.problem.text(names);
    return outcome;
}

// A table row: a case is type safe when `headline` is empty, and `bci` is compared only when a
// problem is expected.
struct Case {
    const char* shows;
    Method method;
    std::uint16_t major;
    const char* headline; // "" for a method that is type safe
    long bci;
};

// A public static method `m` with the given descriptor and code. Passing `flags` 0x0001 makes it
// an instance method, so local 0 holds `this`.
Method code(std::string descriptor, std::function<Bytes(const Pool&)> bytes, std::uint16_t flags = 0x0009)
{
    Method method;
    method.descriptor = std::move(descriptor);
    method.code = std::move(bytes);
    method.flags = flags;
    return method;
}

// A public instance `<init>()V`. Its local 0 is the not-yet-initialised `this` until a super() or
// this() call.
Method constructor(std::function<Bytes(const Pool&)> bytes)
{
    Method method = code("()V", std::move(bytes), 0x0001);
    method.name = "<init>";
    return method;
}

// Takes the method by value and returns a copy with frames set, so calls can wrap `code(...)`
// directly.
Method withFrames(Method method, std::function<Bytes(const Pool&)> frames)
{
    method.stackMap = std::move(frames);
    return method;
}

Method withHandlers(Method method, std::function<Bytes(const Pool&)> handlers)
{
    method.handlers = std::move(handlers);
    return method;
}

// Analyses each case at its own major version. A failing case must match both the exact headline
// and the bci where the problem was found.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& each : cases) {
        const Outcome outcome = analyse(each.method, each.major);
        // The headline is a C string, so testing its first character tells the empty, type-safe
        // case apart.
        if (!*each.headline) {
            EXPECT_TRUE(outcome.ok) << each.shows << ": " << outcome.text;
            continue;
        }
        EXPECT_FALSE(outcome.ok) << each.shows;
        EXPECT_EQ(outcome.problem.headline, each.headline) << each.shows << ": " << outcome.text;
        EXPECT_EQ(static_cast<long>(outcome.problem.bci), each.bci) << each.shows << ": " << outcome.text;
    }
}

TEST(FrameRules, LocalsLoadAndStoreTheirOwnTypes)
{
    // In the case of an int stored into the second half of a long, lconst_0 at 0 and lstore_0 at 1
    // fill locals 0 and 1, then iconst_0 at 2 and istore_1 at 3 overwrite local 1. The lload_0 at
    // 4 is where the long no longer loads.
    runCases({
        {"iload of an int parameter", code("(I)I", [](const Pool&) { return Bytes{0x1a, 0xac}; }), 52, "", 0},
        {"aload of an int", code("(I)V", [](const Pool&) { return Bytes{0x2a, 0x57, 0xb1}; }), 52,
         "Bad local variable type", 0},
        {"lstore then lload", code("()J", [](const Pool&) { return Bytes{0x0a, 0x3f, 0x1e, 0xad}; }), 52, "", 0},
        {"an int stored into the second half of a long breaks it",
         code("()J", [](const Pool&) { return Bytes{0x0a, 0x3f, 0x03, 0x3c, 0x1e, 0xad}; }), 52,
         "Bad local variable type", 4},
        {"fload of a never-stored local", code("()F", [](const Pool&) { return Bytes{0x23, 0xae}; }), 52,
         "Bad local variable type", 0},
        {"iinc of a float", code("(F)V", [](const Pool&) { return Bytes{0x84, 0x00, 0x01, 0xb1}; }), 52,
         "Bad local variable type", 0},
        {"a String parameter loads as a reference", code("(Ljava/lang/String;)Ljava/lang/Object;",
                                                         [](const Pool&) { return Bytes{0x2a, 0xb0}; }), 52, "", 0},
    });
}

TEST(FrameRules, OperandStackTakesWhatEachInstructionNeeds)
{
    // Reported positions are those of the failing instruction. For example, in iconst_1, fconst_1,
    // iadd the iadd sits at 2; with max_stack 1, the second iconst_0 at 1 is the push that
    // overflows.
    runCases({
        {"iadd of an int and a float", code("()I", [](const Pool&) { return Bytes{0x04, 0x0c, 0x60, 0xac}; }), 52,
         "Bad type on operand stack", 2},
        {"l2i of a long", code("()I", [](const Pool&) { return Bytes{0x0a, 0x88, 0xac}; }), 52, "", 0},
        {"pop of an empty stack", code("()V", [](const Pool&) { return Bytes{0x57, 0xb1}; }), 52,
         "Operand stack underflow", 0},
        {"a push past max_stack",
         [] { Method m = code("()V", [](const Pool&) { return Bytes{0x03, 0x03, 0x57, 0x57, 0xb1}; }); m.maxStack = 1; return m; }(),
         52, "Operand stack overflow", 1},
        {"dup of a long", code("()V", [](const Pool&) { return Bytes{0x0a, 0x59, 0xb1}; }), 52,
         "Bad type on operand stack", 1},
        {"dup2 of a long", code("()V", [](const Pool&) { return Bytes{0x0a, 0x5c, 0x58, 0x58, 0xb1}; }), 52, "", 0},
        {"pop2 of an int over a long cuts the long",
         code("()V", [](const Pool&) { return Bytes{0x0a, 0x03, 0x58, 0xb1}; }), 52, "Bad type on operand stack", 2},
        {"swap of an int and a reference", code("()V", [](const Pool&) { return Bytes{0x03, 0x01, 0x5f, 0x57, 0x57, 0xb1}; }),
         52, "", 0},
        {"ldc of a String is a String", code("()Ljava/lang/String;", [](const Pool& p) {
             // `ldc` takes a one-byte pool index, hence the narrowing cast of the String entry's
             // index.
             return Bytes{0x12, static_cast<unsigned char>(p.stringConst), 0xb0}; }), 52, "", 0},
        {"ldc2_w of a long", code("()J", [](const Pool& p) { return Bytes{0x14}.u2(p.longConst).u1(0xad); }), 52, "", 0},
    });
}

TEST(FrameRules, ReturnsMatchTheDescriptor)
{
    // A 1-byte nop followed by nothing runs off the end at offset 1, which is where the
    // fall-through is reported.
    runCases({
        {"ireturn from a void method", code("()V", [](const Pool&) { return Bytes{0x03, 0xac}; }), 52,
         "Method does not expect a return value", 1},
        {"return from an int method", code("()I", [](const Pool&) { return Bytes{0xb1}; }), 52,
         "Method expects a return value", 0},
        {"areturn of an int", code("()Ljava/lang/Object;", [](const Pool&) { return Bytes{0x03, 0xb0}; }), 52,
         "Bad type on operand stack", 1},
        {"lreturn from an int method", code("()I", [](const Pool&) { return Bytes{0x0a, 0xad}; }), 52,
         "Bad return type", 1},
        {"areturn of a String where a CharSequence is declared (an interface takes any object)",
         code("(Ljava/lang/Object;)Ljava/lang/CharSequence;", [](const Pool&) { return Bytes{0x2a, 0xb0}; }), 52, "", 0},
        {"areturn of an Object where a String is declared",
         code("(Ljava/lang/Object;)Ljava/lang/String;", [](const Pool&) { return Bytes{0x2a, 0xb0}; }), 52,
         "Bad return type", 1},
        {"falling off the end", code("()V", [](const Pool&) { return Bytes{0x00}; }), 52,
         "Control flow falls through code end", 1},
    });
}

TEST(FrameRules, ObjectsAreInitialisedBeforeUse)
{
    // `new` takes 3 bytes, so the instruction after it sits at 3. That is where the uninitialised
    // object is returned, given the wrong `<init>`, or used by invokevirtual.
    runCases({
        {"new, dup, <init>", code("()Ljava/lang/Object;", [](const Pool& p) {
             // The `dup` keeps a copy of the new object, which `<init>` initialises and `areturn`
             // then returns.
             return Bytes{0xbb}.u2(p.sub).u1(0x59).u1(0xb7).u2(p.subInit).u1(0xb0); }), 52, "", 0},
        {"an object returned before <init>", code("()Ljava/lang/Object;", [](const Pool& p) {
             return Bytes{0xbb}.u2(p.sub).u1(0xb0); }), 52, "Bad return type", 3},
        {"<init> of another class than the new", code("()V", [](const Pool& p) {
             return Bytes{0xbb}.u2(p.sub).u1(0xb7).u2(p.objectInit).u1(0xb1); }), 52, "Call to wrong <init> method", 3},
        {"a constructor that does not call super()", constructor([](const Pool&) { return Bytes{0xb1}; }), 52,
         "Constructor must call super() or this() before return", 0},
        {"a constructor that sets its own field, then calls super()", constructor([](const Pool& p) {
             // The putfield on `this`'s own field g comes before super(); the expected empty
             // headline shows the engine accepts it.
             return Bytes{0x2a, 0x03, 0xb5}.u2(p.thisField).u1(0x2a).u1(0xb7).u2(p.baseInit).u1(0xb1); }), 52, "", 0},
        {"a constructor that calls Object's <init>, not its super class's", constructor([](const Pool& p) {
             // t/T's super class is u/Base, so calling Object's `<init>` on `this` at bci 1 is the
             // wrong constructor even though Object is an ancestor.
             return Bytes{0x2a, 0xb7}.u2(p.objectInit).u1(0xb1); }), 52, "Bad <init> method call", 1},
        {"invokevirtual on an uninitialised object", code("()I", [](const Pool& p) {
             return Bytes{0xbb}.u2(p.string).u1(0xb6).u2(p.stringLength).u1(0xac); }), 52, "Bad type on operand stack", 3},
        {"getfield of a subclass through this class's field reference", code("(Lt/Sub;)I", [](const Pool& p) {
             // The t/Sub parameter is read through a field reference owned by t/T; t/Sub extends
             // t/T, so it passes.
             return Bytes{0x2a, 0xb4}.u2(p.thisField).u1(0xac); }), 52, "", 0},
        {"a protected method of a super class in another package, called on another subclass",
         code("(Lt/Other;)I", [](const Pool& p) { return Bytes{0x2b, 0xb6}.u2(p.protectedGet).u1(0xac); }, 0x0001), 52,
         "Bad access to protected data", 1},
        {"the same method called on this class", code("()I", [](const Pool& p) {
             // An instance method (0x0001) loads `this` with aload_0, and t/T is a subclass of
             // u/Base, so the protected call is allowed. The failing case above loads the t/Other
             // parameter with aload_1 instead.
             return Bytes{0x2a, 0xb6}.u2(p.protectedGet).u1(0xac); }, 0x0001), 52, "", 0},
        {"invokeinterface on a String (an interface takes any object)", code("(Ljava/lang/String;)I", [](const Pool& p) {
             // invokeinterface carries a count byte (1, for the receiver) and a zero byte after
             // its index.
             return Bytes{0x2a, 0xb9}.u2(p.charSequenceLength).u1(1).u1(0).u1(0xac); }), 52, "", 0},
        {"athrow of a String", code("(Ljava/lang/String;)V", [](const Pool&) { return Bytes{0x2a, 0xbf}; }), 52,
         "Bad type on operand stack", 1},
    });
}

TEST(FrameRules, ArraysAreOfTheElementsTheInstructionReads)
{
    // aload_0 at 0, iconst_0 at 1 and the array load at 2, which is the bci the long[] case
    // reports.
    runCases({
        {"iaload of an int[]", code("([I)I", [](const Pool&) { return Bytes{0x2a, 0x03, 0x2e, 0xac}; }), 52, "", 0},
        {"baload reads boolean[] too", code("([Z)I", [](const Pool&) { return Bytes{0x2a, 0x03, 0x33, 0xac}; }), 52, "", 0},
        {"iaload of a long[]", code("([J)I", [](const Pool&) { return Bytes{0x2a, 0x03, 0x2e, 0xac}; }), 52,
         "Bad type on operand stack", 2},
        {"aaload gives the element type", code("([Ljava/lang/String;)Ljava/lang/String;", [](const Pool&) {
             // aaload leaves the element type String, which matches the declared return type.
             return Bytes{0x2a, 0x03, 0x32, 0xb0}; }), 52, "", 0},
        {"aaload of null gives null", code("()Ljava/lang/String;", [](const Pool&) { return Bytes{0x01, 0x03, 0x32, 0xb0}; }),
         52, "", 0},
        {"arraylength of a String", code("(Ljava/lang/String;)I", [](const Pool&) { return Bytes{0x2a, 0xbe, 0xac}; }), 52,
         "Bad type on operand stack", 1},
        {"a String[] is an Object[] and Serializable", code("([Ljava/lang/String;)Ljava/io/Serializable;", [](const Pool&) {
             // Array assignability: a String[] must pass as Serializable with no class of its own
             // in the hierarchy.
             return Bytes{0x2a, 0xb0}; }), 52, "", 0},
        {"anewarray of String makes a String[]", code("()[Ljava/lang/String;", [](const Pool& p) {
             return Bytes{0x03, 0xbd}.u2(p.string).u1(0xb0); }), 52, "", 0},
    });
}

// Frames of the StackMapTable: "same" (0..63) and full frames.
TEST(FrameRules, BranchesAndHandlersMeetTheDeclaredFrames)
{
    // iload_0; ifeq 8; iconst_1; goto 9; 8: iconst_0; 9: ireturn
    auto ifElse = [](const Pool&) { return Bytes{0x1a, 0x99, 0x00, 0x07, 0x04, 0xa7, 0x00, 0x04, 0x03, 0xac}; };
    // A frame's offset is its delta for the first frame, and previous offset + delta + 1 after
    // that. So "same" at delta 8 sits at 8, and type 64 (same_locals_1_stack_item, int tag 1) at
    // delta 0 sits at 9. ifeq at 1 branches to 8, and goto at 5 branches to 9.
    runCases({
        {"a branch to an instruction without a frame", code("(I)I", ifElse), 52,
         "Expecting a stackmap frame at branch target 8", 1},
        {"if and else with their frames", withFrames(code("(I)I", ifElse), [](const Pool&) {
             // 8: same; 9: same_locals_1_stack_item int (delta 0)
             return Bytes{}.u2(2).u1(8).u1(64).u1(1); }), 52, "", 0},
        {"a frame whose stack is one int too short at the join", withFrames(code("(I)I", ifElse), [](const Pool&) {
             // Here the second "same" frame lands at 8 + 0 + 1 = 9 with an empty stack, while the
             // goto at 5 arrives carrying an int.
             return Bytes{}.u2(2).u1(8).u1(0); }), 52, "Inconsistent stackmap frames at branch target 9", 5},
        {"a frame whose local is declared a String", withFrames(code("(I)I", ifElse), [](const Pool& p) {
             // full frame at 8: locals [String], stack []; then at 9 same_locals_1_stack_item int
             return Bytes{}.u2(2).u1(255).u2(8).u2(1).u1(7).u2(p.string).u2(0).u1(64).u1(1); }), 52,
         "Inconsistent stackmap frames at branch target 8", 8},
        {"a frame for the join only", withFrames(code("(I)I", ifElse), [](const Pool&) { return Bytes{}.u2(1).u1(73).u1(1); }),
         52, "Expecting a stackmap frame at branch target 8", 1},
        {"a frame at an offset inside an instruction", withFrames(code("(I)I", ifElse), [](const Pool&) {
             // A "same" frame at delta 2 falls on offset 2, which lies inside the 3-byte ifeq at
             // 1.
             return Bytes{}.u2(1).u1(2); }), 52, "StackMapTable error: bad offset", 0},
        {"a handler whose frame declares another local",
         withHandlers(withFrames(code("(Ljava/lang/String;)V", [](const Pool&) { return Bytes{0x00, 0xb1, 0x57, 0xb1}; }),
                                 [](const Pool& p) {
                                     // The handler entry covers 0 to 1, handles at 2 and catches
                                     // any (type 0). The full frame at 2 declares local 0 an
                                     // Integer, but the method's local 0 is a String.
                                     return Bytes{}.u2(1).u1(255).u2(2).u2(1).u1(7).u2(p.integer).u2(1).u1(7).u2(p.throwable); }),
                      [](const Pool&) { return Bytes{}.u2(0).u2(1).u2(2).u2(0); }),
         52, "Stack map does not match the one at exception handler 2", 2},
    });
}

TEST(FrameRules, StackMapTablesTheJvmCannotReadAreFormatErrors)
{
    // Each table below is malformed in one way. The checks expect a format-level problem whose
    // reason begins with the given text.
    auto ifElse = [](const Pool&) { return Bytes{0x1a, 0x99, 0x00, 0x07, 0x04, 0xa7, 0x00, 0x04, 0x03, 0xac}; };
    const struct {
        const char* shows;
        std::function<Bytes(const Pool&)> frames;
        const char* reason;
    } cases[] = {
        {"a reserved frame type", [](const Pool&) { return Bytes{}.u2(1).u1(200); }, "reserved frame type 200"},
        {"a verification tag past 8", [](const Pool&) { return Bytes{}.u2(1).u1(64 + 8).u1(9); }, "bad verification type 9"},
        {"an Object entry naming no class", [](const Pool& p) { return Bytes{}.u2(1).u1(64 + 8).u1(7).u2(p.intConst); },
         "bad class index"},
        {"an Uninitialized entry at no new", [](const Pool&) { return Bytes{}.u2(1).u1(64 + 8).u1(8).u2(0); },
         "bad offset 0 for Uninitialized"},
        {"more locals than max_locals", [](const Pool&) { return Bytes{}.u2(1).u1(252).u2(8).u1(1); }, "bad type array size"},
        {"bytes after the last frame", [](const Pool&) { return Bytes{}.u2(1).u1(8).u1(0); }, "wrong attribute size"},
        {"a frame cut short", [](const Pool&) { return Bytes{}.u2(2).u1(8); }, "access beyond the end of attribute"},
    };
    // Every case shares the same if/else code, so only the frames differ.
    for (const auto& each : cases) {
        Method method = withFrames(code("(I)I", ifElse), each.frames);
        // One local slot: the append frame (252) adds an int to the int parameter already in slot
        // 0, making 2 locals against max_locals 1.
        method.maxLocals = 1;
        const Outcome outcome = analyse(method, 52);
        EXPECT_FALSE(outcome.ok) << each.shows;
        EXPECT_EQ(outcome.problem.level, TypeProblem::Level::Format) << each.shows << ": " << outcome.text;
        // A prefix comparison, since reasons such as "bad class index" may carry more detail after
        // the expected words.
        EXPECT_EQ(outcome.problem.reason.compare(0, std::string(each.reason).size(), each.reason), 0)
            << each.shows << ": " << outcome.text;
    }
}

// Versions 49 and 50 may lack a StackMapTable; types at joins then come from merging the paths,
// and subroutines (jsr/ret) are followed.
TEST(FrameRules, OldClassFilesAreInferred)
{
    // iload_0; ifeq 10; ldc "text"; astore_1; goto 13; 10: getstatic-free: aconst_null ... merge String and null
    auto join = [](const Pool& p) {
        // Bytes: iload_0 at 0, ifeq +9 to 10 at 1, ldc at 4, astore_1 at 6, goto +5 to 12 at 7,
        // aconst_null at 10, astore_1 at 11, nop at 12, aload_1 at 13, invokevirtual at 14,
        // ireturn at 17. Local 1 meets as String and null at 12.
        return Bytes{0x1a, 0x99, 0x00, 0x09, 0x12, static_cast<unsigned char>(p.stringConst), 0x4c, 0xa7, 0x00, 0x05, 0x01,
                     0x4c, 0x00, 0x2b, 0xb6}.u2(p.stringLength).u1(0xac);
    };
    // The same with an Integer on the other path: the merge is Object, which has no length().
    auto badJoin = [](const Pool& p) {
        // Same shape, but iconst_0 and invokestatic Integer.valueOf fill local 1 on the else path,
        // and goto +8 joins at 15. The merge there is Object, and the invokevirtual of
        // String.length at 16 fails on it.
        return Bytes{0x1a, 0x99, 0x00, 0x09, 0x12, static_cast<unsigned char>(p.stringConst), 0x4c, 0xa7, 0x00, 0x08, 0x03,
                     0xb8}.u2(p.integerValueOf).u1(0x4c).u1(0x2b).u1(0xb6).u2(p.stringLength).u1(0xac);
    };
    // A subroutine: jsr 6; iload_1; ireturn; 6: astore_2; iconst_1; istore_1; ret 2
    auto subroutine = [](const Pool&) { return Bytes{0xa8, 0x00, 0x06, 0x1b, 0xac, 0x00, 0x4d, 0x04, 0x3c, 0xa9, 0x02}; };
    // The subroutine leaves local 1 unset on the way back.
    auto subroutineUnset = [](const Pool&) { return Bytes{0xa8, 0x00, 0x06, 0x1b, 0xac, 0x00, 0x4d, 0x00, 0x00, 0xa9, 0x02}; };
    const struct {
        const char* shows;
        std::function<Bytes(const Pool&)> code;
        std::string descriptor;
        const char* headline;
    } cases[] = {
        {"null and a String merge to a String", join, "(I)I", ""},
        {"a String and an Integer merge to Object", badJoin, "(I)I", "Bad type on operand stack"},
        {"a subroutine sets a local its caller reads", subroutine, "(I)I", ""},
        {"a subroutine that sets nothing leaves the caller's local unset", subroutineUnset, "(I)I",
         "Bad local variable type"},
    };
    // Every case runs at version 49, so each must report that it was inferred, whatever the
    // outcome.
    for (const auto& each : cases) {
        const Outcome outcome = analyse(code(each.descriptor, each.code), 49);
        EXPECT_TRUE(outcome.inferred) << each.shows;
        if (!*each.headline) {
            EXPECT_TRUE(outcome.ok) << each.shows << ": " << outcome.text;
        } else {
            EXPECT_FALSE(outcome.ok) << each.shows;
            EXPECT_EQ(outcome.problem.headline, each.headline) << each.shows << ": " << outcome.text;
        }
    }
    // Version 50: a failed check falls back to inference, as the JVM does;
    // version 51 does not.
    EXPECT_TRUE(analyse(code("(I)I", join), 50).ok);
    // This class has no StackMapTable at all, so version 50's check fails on the branch and the
    // result then comes from inference.
    EXPECT_TRUE(analyse(code("(I)I", join), 50).inferred);
    // At 51 the same missing frames are final.
    EXPECT_FALSE(analyse(code("(I)I", join), 51).ok);
}

TEST(FrameRules, AClassTheHierarchyCannotFindIsUnresolvedNotObject)
{
    // A String given where a t/Missing is returned: only the missing class
    // could say whether it is an interface.
    const Outcome outcome = analyse(code("(Ljava/lang/String;)Lt/Missing;", [](const Pool&) { return Bytes{0x2a, 0xb0}; }), 52);
    // The assignability of String to t/Missing cannot be decided without the missing class, so the
    // problem is unresolved rather than a type error.
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.problem.level, TypeProblem::Level::Unresolved) << outcome.text;
    EXPECT_EQ(outcome.problem.missingClass, "t/Missing");
}

TEST(FrameRules, FramesAreRecordedBeforeEachInstruction)
{
    // lload_0 at 0, lconst_0 at 1, ladd at 2 and lreturn at 3: four instructions, so four recorded
    // frames.
    const Outcome outcome = analyse(code("(J)J", [](const Pool&) { return Bytes{0x1e, 0x0a, 0x61, 0xad}; }), 52);
    ASSERT_TRUE(outcome.ok) << outcome.text;
    ASSERT_EQ(outcome.analysis.before.size(), 4u);
    TypeNames names;
    // Each long takes two slots, with a second-half marker, so the two longs before ladd fill 4
    // stack slots. That is also the `maxStack` the analysis computes.
    EXPECT_EQ(frameText(*outcome.analysis.before[2], names), "flags { } locals { long, long_2nd } stack { long, long_2nd, long, long_2nd }");
    EXPECT_EQ(outcome.analysis.maxStack, 4);
}

// The text of a VerifyError, whole or in part, read back into where it happened.
TEST(VerifyErrorText, ReadsWhereAndWhy)
{
    // The full HotSpot form: headline, location with class, method, descriptor, bci and
    // instruction, then the reason line.
    const VerifyErrorReport whole = parseVerifyErrorText(
        "Exception in thread \"main\" java.lang.VerifyError: Bad type on operand stack\n"
        "Exception Details:\n  Location:\n    p/A.run(ILjava/lang/String;)V @5: invokevirtual\n  Reason:\n"
        "    Type 'java/lang/Object' (current frame, stack[1]) is not assignable to 'java/lang/String'\n"
        "  Current Frame:\n    bci: @5\n    flags: { }\n");
    EXPECT_TRUE(whole.recognised);
    EXPECT_EQ(whole.headline, "Bad type on operand stack");
    EXPECT_EQ(whole.className, "p/A");
    EXPECT_EQ(whole.methodName, "run");
    EXPECT_EQ(whole.descriptor, "(ILjava/lang/String;)V");
    EXPECT_EQ(whole.bci, 5);
    EXPECT_EQ(whole.instruction, "invokevirtual");
    EXPECT_EQ(whole.reason, "Type 'java/lang/Object' (current frame, stack[1]) is not assignable to 'java/lang/String'");

    // Only a first line: the headline is read and the bci stays -1.
    const VerifyErrorReport firstLine = parseVerifyErrorText("Caused by: java.lang.VerifyError: Method expects a return value");
    EXPECT_TRUE(firstLine.recognised);
    EXPECT_EQ(firstLine.headline, "Method expects a return value");
    EXPECT_EQ(firstLine.bci, -1);
    EXPECT_EQ(firstLine.className, "");

    // The older form carries class, method and signature in parentheses before the reason, and no
    // bci.
    const VerifyErrorReport old =
        parseVerifyErrorText("java.lang.VerifyError: (class: p/A, method: g signature: (I)I) Register 0 contains wrong type");
    EXPECT_EQ(old.className, "p/A");
    EXPECT_EQ(old.methodName, "g");
    EXPECT_EQ(old.descriptor, "(I)I");
    EXPECT_EQ(old.reason, "Register 0 contains wrong type");
    EXPECT_EQ(old.bci, -1);

    // A line with no VerifyError is not recognised at all.
    EXPECT_FALSE(parseVerifyErrorText("java.lang.NullPointerException").recognised);
}

} // namespace
