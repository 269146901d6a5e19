// The class-file format as a grammar over bytes.
//
// The lexer turns every byte into one BYTE token; the parser matches those
// tokens with one token of lookahead, assembles the big-endian values, checks
// counts, and builds the syntax tree of value nodes (ValueAST.hpp). Every
// failure is an exception: a failed check throws a SemanticException whose
// text is the check (the validating predicates below), and nothing recovers.
//
// A counted list reads entries while input remains and fewer than its count
// were read; where a check follows the list, it fails unless all were read.

header "pre_include_hpp" {
#include "ByteInput.hpp"
#include "ValueAST.hpp"
#include "TreeBuilding.hpp"

#include <antlr/MismatchedTokenException.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class ClassFileLexer;
}

header "post_include_cpp" {
#include "ParserSupport.hpp"
}

options {
    language = "Cpp";
}

// The recognizer; ClassFileParser.hpp adds the checked vocabulary lookups.
class ClassFileRecognizer extends Parser;
options {
    k = 1;
    buildAST = true;
    defaultErrorHandler = false;
    exportVocab = ClassFile;
}

tokens {
    MAGIC_NUMBER<AST=ByteArrayAST>;
    VERSION<AST=StringAST>;
    MAJOR<AST=ShortAST>;
    MINOR<AST=ShortAST>;
    CONSTANT_POOL<AST=ShortAST>;
    CONSTANT_UTF8<AST=StringAST>;
    CONSTANT_UNICODE<AST=WStringAST>;
    CONSTANT_INTEGER<AST=IntAST>;
    CONSTANT_FLOAT<AST=FloatAST>;
    CONSTANT_LONG<AST=LongAST>;
    CONSTANT_DOUBLE<AST=DoubleAST>;
    CONSTANT_CLASS<AST=ShortAST>;
    CONSTANT_STRING<AST=ShortAST>;
    CONSTANT_FIELDREF<AST=StringAST>;
    CONSTANT_METHODREF<AST=StringAST>;
    CONSTANT_INTERFACEMETHODREF<AST=StringAST>;
    CONSTANT_NAMEANDTYPE<AST=StringAST>;
    THIS_CLASS<AST=StringAST>;
    THIS_INTERFACE<AST=StringAST>;
    CLASS_INDEX<AST=ShortAST>;
    STRING_INDEX<AST=ShortAST>;
    NAME<AST=ShortAST>;
    NAME_AND_TYPE_INDEX<AST=ShortAST>;
    ACCESS_FLAGS<AST=ShortAST>;
    CLASS_INFO<AST=ShortAST>;
    TYPE<AST=ShortAST>;
    IMPLEMENTS<AST=StringAST>;
    EXTENDS<AST=StringAST>;
    FIELDS<AST=ShortAST>;
    FIELD_ATTRIBUTES<AST=ShortAST>;
    FIELD_INFO<AST=StringAST>;
    METHODS<AST=ShortAST>;
    METHOD_INFO<AST=StringAST>;
    METHOD_ATTRIBUTES<AST=ShortAST>;
    SIGNATURE<AST=ShortAST>;
    ATTRIBUTES<AST=ShortAST>;
    MAXSTACK<AST=ShortAST>;
    MAXLOCALS<AST=ShortAST>;
    CODE_BYTES<AST=ByteArrayAST>;
    ATTR_CODE<AST=StringAST>;
    EXCEPTION_INFO<AST=StringAST>;
    START_PC<AST=ShortAST>;
    END_PC<AST=ShortAST>;
    HANDLER_PC<AST=ShortAST>;
    CATCH_TYPE<AST=ShortAST>;
    ATTRIBUTE_INFO_LENGTH<AST=IntAST>;
    LINE_NUMBER<AST=ShortAST>;
    LINE_NUMBER_ENTRY<AST=StringAST>;
    EXCEPTION_CLASS<AST=ShortAST>;
    LENGTH<AST=ShortAST>;
    INDEX<AST=ShortAST>;
    LOCAL_VARIABLE_TABLE_ENTRY<AST=StringAST>;
    ATTR_LINE_NUMBER_TABLE<AST=ShortAST>;
    ATTR_EXCEPTIONS<AST=ShortAST>;
    ATTR_SOURCE_FILE<AST=ShortAST>;
    ATTR_CONSTANT_VALUE<AST=ShortAST>;
    ATTR_LOCAL_VARIABLE_TABLE<AST=ShortAST>;
    ATTR_STACK_MAP<AST=ShortAST>;
    ATTR_SYNTHETIC<AST=StringAST>;
    ATTR_DEPRECATED<AST=StringAST>;
    ATTR_PMG<AST=StringAST>;
    ATTR_INNER_CLASSES<AST=ShortAST>;
    ATTR_SIGNATURE<AST=StringAST>;
    ATTR_UNKNOWN<AST=ByteArrayAST>;
    ATTR_STACK_MAP_LOCALS<AST=ShortAST>;
    ATTR_STACK_MAP_ITEMS<AST=StringAST>;
    ATTR_ENCLOSINGMETHOD<AST=ShortAST>;
    ATTR_RUNTIMEVISIBLEANNOTATIONS<AST=ShortAST>;
    ANNOTATION<AST=StringAST>;
    ATTR_RUNTIMEINVISIBLEANNOTATIONS<AST=ShortAST>;
    TAG<AST=StringAST>;
    VALUE_INDEX<AST=ShortAST>;
    ARRAY_VALUES<AST=ShortAST>;
    ANNOTATION_DEFAULT<AST=StringAST>;
    VALUE_PAIR<AST=StringAST>;
    VALUE_PAIRS<AST=ShortAST>;
    VALUE<AST=StringAST>;
    SIGNATURE_INDEX<AST=ShortAST>;
    INNER_CLASS<AST=StringAST>;
    INNER_CLASS_INFO<AST=ShortAST>;
    OUTER_CLASS_INFO<AST=ShortAST>;
    INNER_CLASS_NAME<AST=ShortAST>;
    INNER_ACCESS_FLAGS<AST=ShortAST>;
    ITEM_BOGUS<AST=StringAST>;
    ITEM_INTEGER<AST=StringAST>;
    ITEM_FLOAT<AST=StringAST>;
    ITEM_DOUBLE<AST=StringAST>;
    ITEM_LONG<AST=StringAST>;
    ITEM_NULL<AST=StringAST>;
    ITEM_UNINITIALIZEDTHIS<AST=StringAST>;
    ITEM_OBJECT<AST=ShortAST>;
    ITEM_UNINITIALIZED<AST=ShortAST>;
    CONSTANT_CONTINUED<AST=StringAST>;
    DEBUG_ATTRIBUTES<AST=ShortAST>;
    UNKNOWN_ATTRIBUTE_NAME<AST=StringAST>;
    BYTE;
    // The class-file writer's constant-pool slot that writes nothing; the
    // parser never makes it, and its own vocabulary shows no name for it.
    ATT_SKIP;
    // The entries of class files from Java 7 on (tags 15 to 20).
    CONSTANT_METHODHANDLE<AST=StringAST>;
    CONSTANT_METHODTYPE<AST=ShortAST>;
    CONSTANT_DYNAMIC<AST=StringAST>;
    CONSTANT_INVOKEDYNAMIC<AST=StringAST>;
    CONSTANT_MODULE<AST=ShortAST>;
    CONSTANT_PACKAGE<AST=ShortAST>;
    REFERENCE_KIND<AST=ShortAST>;
    REFERENCE_INDEX<AST=ShortAST>;
    BOOTSTRAP_METHOD_ATTR_INDEX<AST=ShortAST>;
}

{
public:
    std::string getClassName() const { return m_strClassName; }
    std::string getPackageRoot() const { return m_strPackageRoot; }

    // The internal name of the class that a CLASS_INFO node refers to, or ""
    // when the pool does not resolve it to a Class entry naming a Utf8 entry.
    std::string classNameOf(RefAST node) const;

    // The number of input bytes consumed so far; after a failed parse, the
    // offset where the parse stopped.
    std::uint32_t byteOffset() const { return m_offset; }

    // After a failed parse, what was read before the fault: the top-level
    // items in order (magic, version, the pool, the class header, fields,
    // methods, attributes), each list holding only the entries that were
    // read whole, and each list's range covering them. Null when nothing
    // was read. Kept beside the parse: a failed parse still throws.
    RefAST readBeforeFault() const;

    // The one token of lookahead. Over a lexer that reads memory the parser
    // takes the bytes from that memory and asks the lexer for a token only
    // when it needs the token itself (LT: messages); over any other token
    // stream it uses the run-time's token buffer. Final, so that the
    // generated rules call them directly.
    int LA(unsigned int i) final
    {
        if (!m_next)
            return LLkParser::LA(i);
        return static_cast<std::size_t>(m_end - m_next) >= i ? BYTE : antlr::Token::EOF_TYPE;
    }
    antlr::RefToken LT(unsigned int i) final;
    void consume() final
    {
        if (!m_next)
            LLkParser::consume();
        else if (m_next < m_end)
            ++m_next;
    }
    void match(int t) final
    {
        if (LA(1) != t)
            throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1), t, false, getFilename());
        consume();
    }

protected:
    // Reads the bytes where `lexer`'s memory input holds them.
    void readMemoryOf(ClassFileLexer& lexer);

    std::string m_strClassName;
    std::string m_strClassFilePath;
    std::string m_strPackageRoot;
    std::vector<RefAST> m_oCPNodeList;

private:
    // The byte of the lookahead; 0 at the end of input.
    unsigned char lookaheadByte()
    {
        if (m_next)
            return m_next < m_end ? *m_next : 0;
        return static_cast<unsigned char>(LT(1)->getText()[0]);
    }

    // The next `size` bytes (at most 3) as one big-endian number. Taken at
    // once where the memory holds them all; otherwise byte by byte through
    // u1, which fails at the missing byte as the grammar always has.
    std::uint32_t takeBigEndian(int size)
    {
        std::uint32_t value = 0;
        if (m_next && m_end - m_next >= size) {
            for (int i = 0; i < size; ++i)
                value = (value << 8) | m_next[i];
            m_next += size;
            m_offset += static_cast<std::uint32_t>(size);
            return value;
        }
        for (int i = 0; i < size; ++i)
            value = (value << 8) | u1();
        return value;
    }

    // Takes up to `count` bytes onto `out`, as far as the input holds them,
    // and returns how many it took.
    template <class Bytes>
    std::uint32_t takeBytes(std::uint32_t count, Bytes& out)
    {
        std::uint32_t taken = 0;
        if (m_next) {
            taken = static_cast<std::uint32_t>(std::min<std::size_t>(count, static_cast<std::size_t>(m_end - m_next)));
            out.insert(out.end(), m_next, m_next + taken);
            m_next += taken;
        } else {
            for (; taken < count && LA(1) == BYTE; ++taken) {
                out.push_back(static_cast<typename Bytes::value_type>(lookaheadByte()));
                consume();
            }
        }
        m_offset += taken;
        return taken;
    }

    // Ranges of the bytes just read, for the nodes that stand for them.
    ByteRange last(std::uint32_t size) const { return {m_offset - size, m_offset}; }
    ByteRange since(std::uint32_t start) const { return {start, m_offset}; }
    static ByteRange at(std::uint32_t start, std::uint32_t size) { return {start, start + size}; }

    void beginClassFile(const std::string& path);
    void resolveThisClass(RefAST thisClass);
    void loadSupertype(RefAST classInfo);
    void requireUtf8AttributeName(std::uint16_t attribute_name_index) const;

    // The top-level items as the parse begins them, for readBeforeFault.
    void noteRead(const RefAST& item) { m_readItems.push_back(item); }
    std::vector<RefAST> m_readItems;

    std::uint32_t m_offset = 0;
    ClassFileLexer* m_memoryLexer = nullptr;
    const unsigned char* m_next = nullptr; // null unless the bytes are read from memory
    const unsigned char* m_end = nullptr;
    int m_codeNesting = 0;
    int m_elementValueNesting = 0;
}

// ---- Start rule and header --------------------------------------------------

classFile [const std::string& path]
{ beginClassFile(path); }
    : magicNumber version constantPool classInfo fields methods attributes EOF!
    ;

magicNumber!
{ unsigned char ca = 0, fe = 0, ba = 0, be = 0; }
    : ca=u1 fe=u1 ba=u1 be=u1
      {ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe}?
      { ## = byteArrayNode(MAGIC_NUMBER, {ca, fe, ba, be}, last(4)); noteRead(##); }
    ;

version!
{ std::uint16_t minor_version = 0, major_version = 0; }
    : minor_version=u2 major_version=u2
      { ## = withChildren(stringNode(VERSION, last(4)),
                          {shortNode(MINOR, minor_version, at(m_offset - 4, 2)),
                           shortNode(MAJOR, major_version, last(2))});
        noteRead(##); }
    ;

// ---- Byte rules --------------------------------------------------------------

// The byte is taken before the match so that no node is made per byte; at
// the end of input the match then fails, expecting BYTE. Runs of bytes
// (strings, code, attributes of other names) are taken at once by takeBytes.
u1! returns [unsigned char value = 0]
    : { value = lookaheadByte(); } BYTE! { ++m_offset; }
    ;

// The first byte is matched as a token, which is what the grammar's analysis
// sees; the rest are taken in one step.
u2! returns [std::uint16_t value = 0]
    : { value = lookaheadByte(); } BYTE! { ++m_offset; value = static_cast<std::uint16_t>((value << 8) | takeBigEndian(1)); }
    ;

u4! returns [std::uint32_t value = 0]
    : { value = lookaheadByte(); } BYTE! { ++m_offset; value = (value << 24) | takeBigEndian(3); }
    ;

u8! returns [std::uint64_t value = 0]
{ std::uint32_t hi = 0, lo = 0; }
    : hi=u4 lo=u4 { value = (std::uint64_t(hi) << 32) | lo; }
    ;

// ---- Constant pool -------------------------------------------------------------

constantPool!
{ std::uint16_t constant_pool_count = 0; int i = 1; ChildList entries; }
    : constant_pool_count=u2
      {
        ## = shortNode(CONSTANT_POOL, constant_pool_count, last(2));
        noteRead(##);
        entries = ChildList(##);
        m_oCPNodeList.reserve(constant_pool_count);
        m_oCPNodeList.push_back(nullAST);
      }
      ( options { greedy = true; }
      : {i < constant_pool_count}? entry:cpInfo
        {
          entries.append(#entry);
          m_oCPNodeList.push_back(#entry);
          ++i;
          // A Long or Double takes two slots; the second holds no entry.
          if (#entry->getType() == CONSTANT_LONG || #entry->getType() == CONSTANT_DOUBLE) {
              ++i;
              entries.append(stringNode(CONSTANT_CONTINUED, last(0)));
              m_oCPNodeList.push_back(nullAST);
          }
        }
      )*
      { extendRange(##, m_offset); }
    ;

cpInfo!
{
    unsigned char tag = 0;
    std::uint16_t index = 0, index2 = 0;
    std::uint32_t bits = 0;
    std::uint64_t wide = 0;
    std::string utf8;
    std::u16string units;
    unsigned char b = 0;
    const std::uint32_t start = m_offset;
}
    : tag=u1
      ( {tag == 7}? index=u2
        { ## = shortNode(CONSTANT_CLASS, index); }
      | {tag == 9}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_FIELDREF),
                            {shortNode(CLASS_INDEX, index, at(start + 1, 2)),
                             shortNode(NAME_AND_TYPE_INDEX, index2, last(2))}); }
      | {tag == 10}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_METHODREF),
                            {shortNode(CLASS_INDEX, index, at(start + 1, 2)),
                             shortNode(NAME_AND_TYPE_INDEX, index2, last(2))}); }
      | {tag == 11}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_INTERFACEMETHODREF),
                            {shortNode(CLASS_INDEX, index, at(start + 1, 2)),
                             shortNode(NAME_AND_TYPE_INDEX, index2, last(2))}); }
      | {tag == 8}? index=u2
        { ## = withChildren(stringNode(CONSTANT_STRING), {shortNode(STRING_INDEX, index, last(2))}); }
      | {tag == 3}? bits=u4
        { ## = intNode(CONSTANT_INTEGER, static_cast<std::int32_t>(bits)); }
      | {tag == 4}? bits=u4
        { ## = RefAST(new FloatAST(CONSTANT_FLOAT, floatFromBits(bits))); }
      | {tag == 5}? wide=u8
        { ## = RefAST(new LongAST(CONSTANT_LONG, static_cast<std::int64_t>(wide))); }
      | {tag == 6}? wide=u8
        { ## = RefAST(new DoubleAST(CONSTANT_DOUBLE, doubleFromBits(wide))); }
      | {tag == 12}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_NAMEANDTYPE),
                            {shortNode(NAME, index, at(start + 1, 2)), shortNode(TYPE, index2, last(2))}); }
      | {tag == 1}? index=u2
        { takeBytes(index, utf8); ## = stringNode(CONSTANT_UTF8, utf8); }
      | {tag == 2}? index=u2
        ( options { greedy = true; } : {units.size() < index}? index2=u2 { units += static_cast<char16_t>(index2); } )*
        { ## = RefAST(new WStringAST(CONSTANT_UNICODE, units)); }
      | {tag == 15}? b=u1 index=u2
        { ## = withChildren(stringNode(CONSTANT_METHODHANDLE),
                            {shortNode(REFERENCE_KIND, b, at(start + 1, 1)), shortNode(REFERENCE_INDEX, index, last(2))}); }
      | {tag == 16}? index=u2
        { ## = shortNode(CONSTANT_METHODTYPE, index); }
      | {tag == 17}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_DYNAMIC),
                            {shortNode(BOOTSTRAP_METHOD_ATTR_INDEX, index, at(start + 1, 2)),
                             shortNode(NAME_AND_TYPE_INDEX, index2, last(2))}); }
      | {tag == 18}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_INVOKEDYNAMIC),
                            {shortNode(BOOTSTRAP_METHOD_ATTR_INDEX, index, at(start + 1, 2)),
                             shortNode(NAME_AND_TYPE_INDEX, index2, last(2))}); }
      | {tag == 19}? index=u2
        { ## = shortNode(CONSTANT_MODULE, index); }
      | {tag == 20}? index=u2
        { ## = shortNode(CONSTANT_PACKAGE, index); }
      )
      { withRange(##, since(start)); }
    ;

// ---- Class body ------------------------------------------------------------------

classInfo!
{ const std::uint32_t start = m_offset; }
    : flags:accessFlags this_class:thisClass
      { resolveThisClass(#this_class); }
      super_class:superClass list:interfaces
      {
        // With no interfaces, IMPLEMENTS stands right after their count.
        ## = withChildren(stringNode((shortValueOf(#flags) & 0x0200) ? THIS_INTERFACE : THIS_CLASS, since(start)),
                          {#flags, #this_class,
                           withChildren(stringNode(EXTENDS, coverOfSiblings(#super_class, m_offset)), {#super_class}),
                           withChildren(stringNode(IMPLEMENTS, coverOfSiblings(#list, m_offset)), {#list})});
        noteRead(##);
      }
    ;

accessFlags!
{ std::uint16_t access_flags = 0; }
    : access_flags=u2 { ## = shortNode(ACCESS_FLAGS, access_flags, last(2)); }
    ;

thisClass!
{ std::uint16_t this_class = 0; }
    : this_class=u2 { ## = shortNode(CLASS_INFO, this_class, last(2)); }
    ;

superClass!
{ std::uint16_t super_class = 0; }
    : super_class=u2
      {
        ## = shortNode(CLASS_INFO, super_class, last(2));
        if (super_class > 0)
            loadSupertype(##);
      }
    ;

// A plain sibling list of CLASS_INFO nodes; the caller puts it under IMPLEMENTS.
interfaces!
{ std::uint16_t interfaces_count = 0, interfacepos = 0, index = 0; ChildList list; }
    : interfaces_count=u2
      ( options { greedy = true; }
      : {interfacepos < interfaces_count}? index=u2
        {
          RefAST node = shortNode(CLASS_INFO, index, last(2));
          list.append(node);
          loadSupertype(node);
          ++interfacepos;
        }
      )*
      { ## = list.first(); }
    ;

fields!
{ std::uint16_t fields_count = 0; ChildList list; }
    : fields_count=u2
      { ## = shortNode(FIELDS, fields_count, last(2)); noteRead(##); list = ChildList(##); }
      ( options { greedy = true; }
      : {fields_count > 0}? field:fieldInfo { list.append(#field); --fields_count; }
      )*
      {fields_count==0}?
      { extendRange(##, m_offset); }
    ;

fieldInfo!
{ std::uint16_t access_flags = 0, name_index = 0, descriptor_index = 0, attributes_count = 0; ChildList list; }
    : access_flags=u2 name_index=u2 descriptor_index=u2 attributes_count=u2
      {
        list = ChildList(shortNode(FIELD_ATTRIBUTES, attributes_count, last(2)));
        ## = withChildren(stringNode(FIELD_INFO, last(8)),
                          {shortNode(ACCESS_FLAGS, access_flags, at(m_offset - 8, 2)),
                           shortNode(NAME, name_index, at(m_offset - 6, 2)),
                           shortNode(TYPE, descriptor_index, at(m_offset - 4, 2)), list.parent()});
      }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count==0}?
      { extendRange(list.parent(), m_offset); extendRange(##, m_offset); }
    ;

methods!
{ std::uint16_t methods_count = 0; ChildList list; }
    : methods_count=u2
      { ## = shortNode(METHODS, methods_count, last(2)); noteRead(##); list = ChildList(##); }
      ( options { greedy = true; }
      : {methods_count > 0}? method:methodInfo { list.append(#method); --methods_count; }
      )*
      {methods_count==0}?
      { extendRange(##, m_offset); }
    ;

methodInfo!
{ std::uint16_t access_flags = 0, name_index = 0, descriptor_index = 0, attributes_count = 0; ChildList list; }
    : access_flags=u2 name_index=u2 descriptor_index=u2 attributes_count=u2
      {
        list = ChildList(shortNode(METHOD_ATTRIBUTES, attributes_count, last(2)));
        ## = withChildren(stringNode(METHOD_INFO, last(8)),
                          {shortNode(ACCESS_FLAGS, access_flags, at(m_offset - 8, 2)),
                           shortNode(NAME, name_index, at(m_offset - 6, 2)),
                           shortNode(SIGNATURE, descriptor_index, at(m_offset - 4, 2)), list.parent()});
      }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count==0}?
      { extendRange(list.parent(), m_offset); extendRange(##, m_offset); }
    ;

// The class's own attributes.
attributes!
{ std::uint16_t attributes_count = 0; ChildList list; }
    : attributes_count=u2
      { ## = shortNode(ATTRIBUTES, attributes_count, last(2)); noteRead(##); list = ChildList(##); }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count == 0}?
      { extendRange(##, m_offset); }
    ;

// ---- Attributes ----------------------------------------------------------------------

// Dispatches on the attribute's name, found through the constant pool. The
// tree is ATTRIBUTE_INFO_LENGTH with the kind's subtree as its only child;
// only attributes of other names keep their name.
attribute!
{
    std::uint16_t attribute_name_index = 0;
    std::uint32_t attribute_length = 0;
    std::string name;
    KnownAttribute known = KnownAttribute::Other;
    RefAST kind;
    const std::uint32_t start = m_offset;
}
    : attribute_name_index=u2
      {
        requireUtf8AttributeName(attribute_name_index);
        name = m_oCPNodeList[attribute_name_index]->getText();
        known = knownAttribute(name);
      }
      attribute_length=u4
      ( {known == KnownAttribute::Code}? code:codeAttribute { kind = #code; }
      | {known == KnownAttribute::ConstantValue}? constant:constantValueAttribute { kind = #constant; }
      | {known == KnownAttribute::Exceptions}? exceptions:exceptionsAttribute { kind = #exceptions; }
      | {known == KnownAttribute::LineNumberTable}? lines:lineNumberTableAttribute { kind = #lines; }
      | {known == KnownAttribute::LocalVariableTable}? locals:localVariableTableAttribute { kind = #locals; }
      | {attribute_length == 2 && known == KnownAttribute::SourceFile}? source:sourceFileAttribute { kind = #source; }
      | {known == KnownAttribute::StackMap}? stackMap:stackMapAttribute { kind = #stackMap; }
      | {known == KnownAttribute::InnerClasses}? inner:innerClassesAttribute { kind = #inner; }
      | {known == KnownAttribute::Synthetic}? synth:synthetic[attribute_length] { kind = #synth; }
      | {known == KnownAttribute::Deprecated}? depr:deprecated[attribute_length] { kind = #depr; }
      | {known == KnownAttribute::PMGClass}? pmg:pmgClassAttribute { kind = #pmg; }
      | {known == KnownAttribute::Signature}? sig:signatureAttribute { kind = #sig; }
      | {known == KnownAttribute::EnclosingMethod}? encl:enclosingMethodAttribute { kind = #encl; }
      | {known == KnownAttribute::RuntimeVisibleAnnotations}? visible:annotationsAttribute[ATTR_RUNTIMEVISIBLEANNOTATIONS]
        { kind = #visible; }
      | {known == KnownAttribute::RuntimeInvisibleAnnotations}? invisible:annotationsAttribute[ATTR_RUNTIMEINVISIBLEANNOTATIONS]
        { kind = #invisible; }
      | {known == KnownAttribute::AnnotationDefault}? dflt:annotationDefaultAttribute { kind = #dflt; }
      | other:unknownAttribute[attribute_length]
        {
          kind = #other;
          // The name stands first in the attribute's bytes, read from none of them.
          kind->setFirstChild(stringNode(UNKNOWN_ATTRIBUTE_NAME, name, at(start + 6, 0)));
        }
      )
      { ## = withChildren(intNode(ATTRIBUTE_INFO_LENGTH, static_cast<std::int32_t>(attribute_length), since(start)),
                          {kind}); }
    ;

codeAttribute!
{
    NestingGuard nesting(m_codeNesting, kMaxCodeNesting, "Code attribute");
    std::uint16_t max_stack = 0, max_locals = 0, exception_table_length = 0, attribute_count = 0;
    std::uint32_t code_length = 0, codepos = 0;
    int exceptionpos = 0, attributepos = 0;
    std::vector<unsigned char> code;
    ChildList exceptionTable;
    ChildList nested;
    const std::uint32_t start = m_offset;
}
    : max_stack=u2 max_locals=u2 code_length=u4
      // The code grows with the bytes read, never with the length claimed.
      { codepos = takeBytes(code_length, code); }
      {codepos == code_length}?
      exception_table_length=u2
      { exceptionTable = ChildList(shortNode(ATTR_EXCEPTIONS, exception_table_length, last(2))); }
      ( options { greedy = true; }
      : {exceptionpos < exception_table_length}? entry:exceptionTableEntry
        { exceptionTable.append(#entry); ++exceptionpos; }
      )*
      {exceptionpos == ((int)exception_table_length & 0xffff)}?
      { extendRange(exceptionTable.parent(), m_offset); }
      attribute_count=u2
      { nested = ChildList(shortNode(DEBUG_ATTRIBUTES, attribute_count, last(2))); }
      ( options { greedy = true; }
      : {attributepos < attribute_count}? attr:attribute { nested.append(#attr); ++attributepos; }
      )*
      {attributepos == ((int)attribute_count & 0xffff)}?
      {
        extendRange(nested.parent(), m_offset);
        ## = withChildren(stringNode(ATTR_CODE, since(start)),
                          {shortNode(MAXSTACK, max_stack, at(start, 2)), shortNode(MAXLOCALS, max_locals, at(start + 2, 2)),
                           byteArrayNode(CODE_BYTES, code, at(start + 8, code_length)),
                           exceptionTable.parent(), nested.parent()});
      }
    ;

exceptionTableEntry!
{ std::uint16_t start_pc = 0, end_pc = 0, handler_pc = 0, catch_type = 0; }
    : start_pc=u2 end_pc=u2 handler_pc=u2 catch_type=u2
      { ## = withChildren(stringNode(EXCEPTION_INFO, last(8)),
                          {shortNode(START_PC, start_pc, at(m_offset - 8, 2)), shortNode(END_PC, end_pc, at(m_offset - 6, 2)),
                           shortNode(HANDLER_PC, handler_pc, at(m_offset - 4, 2)),
                           shortNode(CATCH_TYPE, catch_type, last(2))}); }
    ;

constantValueAttribute!
{ std::uint16_t constantvalue_index = 0; }
    : constantvalue_index=u2 { ## = shortNode(ATTR_CONSTANT_VALUE, constantvalue_index, last(2)); }
    ;

exceptionsAttribute!
{ std::uint16_t number_of_exceptions = 0, entrypos = 0, index = 0; ChildList list; }
    : number_of_exceptions=u2
      { ## = shortNode(ATTR_EXCEPTIONS, number_of_exceptions, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < number_of_exceptions}? index=u2
        {index != 0}?
        { list.append(shortNode(EXCEPTION_CLASS, index, last(2))); ++entrypos; }
      )*
      { extendRange(##, m_offset); }
    ;

lineNumberTableAttribute!
{ std::uint16_t line_number_table_length = 0, start_pc = 0, line_number = 0; int entrypos = 0; ChildList list; }
    : line_number_table_length=u2
      { ## = shortNode(ATTR_LINE_NUMBER_TABLE, line_number_table_length, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < line_number_table_length}? start_pc=u2 line_number=u2
        {
          list.append(withChildren(stringNode(LINE_NUMBER_ENTRY, last(4)),
                                   {shortNode(START_PC, start_pc, at(m_offset - 4, 2)),
                                    shortNode(LINE_NUMBER, line_number, last(2))}));
          ++entrypos;
        }
      )*
      {entrypos == ((int)line_number_table_length & 0xffff)}?
      { extendRange(##, m_offset); }
    ;

localVariableTableAttribute!
{
    std::uint16_t local_variable_table_length = 0, entrypos = 0;
    std::uint16_t start_pc = 0, length = 0, name_index = 0, descriptor_index = 0, index = 0;
    ChildList list;
}
    : local_variable_table_length=u2
      { ## = shortNode(ATTR_LOCAL_VARIABLE_TABLE, local_variable_table_length, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < local_variable_table_length}?
        start_pc=u2 length=u2 name_index=u2 descriptor_index=u2 index=u2
        {
          list.append(withChildren(stringNode(LOCAL_VARIABLE_TABLE_ENTRY, last(10)),
                                   {shortNode(START_PC, start_pc, at(m_offset - 10, 2)),
                                    shortNode(LENGTH, length, at(m_offset - 8, 2)),
                                    shortNode(NAME, name_index, at(m_offset - 6, 2)),
                                    shortNode(TYPE, descriptor_index, at(m_offset - 4, 2)),
                                    shortNode(INDEX, index, last(2))}));
          ++entrypos;
        }
      )*
      { extendRange(##, m_offset); }
    ;

sourceFileAttribute!
{ std::uint16_t sourcefile_index = 0; }
    : sourcefile_index=u2 { ## = shortNode(ATTR_SOURCE_FILE, sourcefile_index, last(2)); }
    ;

synthetic! [std::uint32_t length]
    : {length == 0}? { ## = stringNode(ATTR_SYNTHETIC, last(0)); }
    ;

deprecated! [std::uint32_t length]
    : {length == 0}? { ## = stringNode(ATTR_DEPRECATED, last(0)); }
    ;

// Any other attribute: its bytes as they stand, as far as the input holds them.
unknownAttribute! [std::uint32_t length]
{ std::vector<unsigned char> bytes; const std::uint32_t start = m_offset; }
    : { takeBytes(length, bytes); ## = byteArrayNode(ATTR_UNKNOWN, bytes, since(start)); }
    ;

// ---- Stack maps --------------------------------------------------------------------------

stackMapAttribute!
{ std::uint16_t frame_count = 0, entrypos = 0; ChildList list; }
    : frame_count=u2
      { ## = shortNode(ATTR_STACK_MAP, frame_count, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < frame_count}? frame:stackMapFrame { list.append(#frame); ++entrypos; }
      )*
      {entrypos == frame_count}?
      { extendRange(##, m_offset); }
    ;

// A frame: ATTR_STACK_MAP_LOCALS holds the frame's code offset and the locals
// as children; ATTR_STACK_MAP_ITEMS holds the stack items.
stackMapFrame!
{
    std::uint16_t byte_code_offset = 0, number_of_locals = 0, number_of_stack_items = 0, entrypos = 0;
    ChildList locals;
    ChildList items;
    const std::uint32_t start = m_offset;
}
    : byte_code_offset=u2 number_of_locals=u2
      { locals = ChildList(shortNode(ATTR_STACK_MAP_LOCALS, byte_code_offset, last(4))); }
      ( options { greedy = true; }
      : {entrypos < number_of_locals}? local:verificationType { locals.append(#local); ++entrypos; }
      )*
      {entrypos == number_of_locals}?
      { extendRange(locals.parent(), m_offset); items = ChildList(stringNode(ATTR_STACK_MAP_ITEMS, last(0))); }
      number_of_stack_items=u2
      { entrypos = 0; }
      ( options { greedy = true; }
      : {entrypos < number_of_stack_items}? item:verificationType { items.append(#item); ++entrypos; }
      )*
      {entrypos == number_of_stack_items}?
      {
        extendRange(items.parent(), m_offset);
        ## = withChildren(stringNode(ATTR_STACK_MAP, since(start)), {locals.parent(), items.parent()});
      }
    ;

verificationType!
{ unsigned char tag = 0; std::uint16_t operand = 0; const std::uint32_t start = m_offset; }
    : tag=u1
      ( {tag == 7 || tag == 8}? operand=u2
        { ## = shortNode(tag == 7 ? ITEM_OBJECT : ITEM_UNINITIALIZED, operand); }
      | { ## = operandlessVerificationType(tag); }
      )
      { withRange(##, since(start)); }
    ;

// ---- Inner classes, PMG class, signatures, enclosing methods ---------------------------------

innerClassesAttribute!
{
    std::uint16_t number_of_classes = 0, entrypos = 0;
    std::uint16_t inner_class_info_index = 0, outer_class_info_index = 0, inner_name_index = 0,
                  inner_class_access_flags = 0;
    ChildList list;
}
    : number_of_classes=u2
      { ## = shortNode(ATTR_INNER_CLASSES, number_of_classes, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < number_of_classes}?
        inner_class_info_index=u2 outer_class_info_index=u2 inner_name_index=u2 inner_class_access_flags=u2
        {
          list.append(withChildren(stringNode(INNER_CLASS, last(8)),
                                   {shortNode(INNER_CLASS_INFO, inner_class_info_index, at(m_offset - 8, 2)),
                                    shortNode(OUTER_CLASS_INFO, outer_class_info_index, at(m_offset - 6, 2)),
                                    shortNode(INNER_CLASS_NAME, inner_name_index, at(m_offset - 4, 2)),
                                    shortNode(INNER_ACCESS_FLAGS, inner_class_access_flags, last(2))}));
          ++entrypos;
        }
      )*
      {entrypos == number_of_classes}?
      { extendRange(##, m_offset); }
    ;

pmgClassAttribute!
{ std::uint16_t name_index = 0, class_index = 0; }
    : name_index=u2 class_index=u2
      { ## = withChildren(stringNode(ATTR_PMG, last(4)),
                          {shortNode(NAME, name_index, at(m_offset - 4, 2)), shortNode(CLASS_INFO, class_index, last(2))}); }
    ;

signatureAttribute!
{ std::uint16_t signature_index = 0; }
    : signature_index=u2
      { ## = withChildren(stringNode(ATTR_SIGNATURE, last(2)), {shortNode(SIGNATURE_INDEX, signature_index, last(2))}); }
    ;

enclosingMethodAttribute!
{ std::uint16_t class_index = 0, method_index = 0; }
    : class_index=u2 method_index=u2
      { ## = withChildren(stringNode(ATTR_ENCLOSINGMETHOD, last(4)),
                          {shortNode(CLASS_INFO, class_index, at(m_offset - 4, 2)),
                           shortNode(METHOD_INFO, method_index, last(2))}); }
    ;

// ---- Annotations ------------------------------------------------------------------------------

annotationsAttribute! [int type]
{ std::uint16_t num_annotations = 0, entrypos = 0; ChildList list; }
    : num_annotations=u2
      { ## = shortNode(type, num_annotations, last(2)); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < num_annotations}? a:annotation { list.append(#a); ++entrypos; }
      )*
      { extendRange(##, m_offset); }
    ;

annotationDefaultAttribute!
{ ChildList parent; }
    : { ## = stringNode(ANNOTATION_DEFAULT, last(0)); parent = ChildList(##); }
      elementValue[parent]
      { extendRange(##, m_offset); }
    ;

annotation!
{ std::uint16_t type_index = 0, num_element_value_pairs = 0, entrypos = 0; ChildList pairs; }
    : type_index=u2 num_element_value_pairs=u2
      {
        pairs = ChildList(shortNode(VALUE_PAIRS, num_element_value_pairs, last(2)));
        ## = withChildren(stringNode(ANNOTATION, last(4)),
                          {shortNode(TYPE, type_index, at(m_offset - 4, 2)), pairs.parent()});
      }
      ( options { greedy = true; }
      : {entrypos < num_element_value_pairs}? pair:elementValuePair { pairs.append(#pair); ++entrypos; }
      )*
      { extendRange(pairs.parent(), m_offset); extendRange(##, m_offset); }
    ;

elementValuePair!
{ std::uint16_t element_name_index = 0; ChildList children; }
    : element_name_index=u2
      {
        ## = stringNode(VALUE_PAIR, last(2));
        children = ChildList(##);
        children.append(shortNode(NAME, element_name_index, last(2)));
      }
      elementValue[children]
      { extendRange(##, m_offset); }
    ;

// Attaches its VALUE to `parent` and returns no tree of its own.
elementValue! [ChildList& parent]
{
    NestingGuard nesting(m_elementValueNesting, kMaxElementValueNesting, "element value");
    unsigned char tag = 0;
    std::uint16_t index = 0;
    ChildList value;
}
    : {
        value = ChildList(stringNode(VALUE, last(0)));
        parent.append(value.parent());
      }
      tag=u1
      ( {tag == 'e'}?
        { value.append(stringNode(TAG, "'e' - enum", last(1))); }
        enumConstValue[value]
      | {tag == 'c'}? index=u2
        { value.append(stringNode(TAG, "'c' - class", at(m_offset - 3, 1))); value.append(shortNode(CLASS_INDEX, index, last(2))); }
      | {tag == '@'}?
        { value.append(stringNode(TAG, "'@' - annotation", last(1))); }
        nestedAnnotation:annotation
        { value.append(#nestedAnnotation); }
      | {tag == '['}?
        { value.append(stringNode(TAG, "'[' - array", last(1))); }
        array:arrayValue
        { value.append(#array); }
      | {constantValueTagLabel(tag) != nullptr}? index=u2
        {
          value.append(stringNode(TAG, constantValueTagLabel(tag), at(m_offset - 3, 1)));
          value.append(shortNode(VALUE_INDEX, index, last(2)));
        }
      )
      { extendRange(value.parent(), m_offset); }
    ;

enumConstValue! [ChildList& value]
{ std::uint16_t type_name_index = 0, const_name_index = 0; }
    : type_name_index=u2 const_name_index=u2
      {
        value.append(shortNode(TYPE, type_name_index, at(m_offset - 4, 2)));
        value.append(shortNode(NAME, const_name_index, last(2)));
      }
    ;

arrayValue!
{ std::uint16_t num_values = 0, entrypos = 0; ChildList values; }
    : num_values=u2
      { ## = shortNode(ARRAY_VALUES, num_values, last(2)); values = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < num_values}? elementValue[values] { ++entrypos; }
      )*
      { extendRange(##, m_offset); }
    ;

// ---- Lexer -----------------------------------------------------------------------------------

// One BYTE token per byte of input, whatever its value.
class ClassFileLexer extends Lexer;
options {
    k = 1;
    charVocabulary = '\u0000'..'\u00FF';
    caseSensitive = true;
    testLiterals = false;
    importVocab = ClassFile;
}

{
public:
    // A lexer over bytes in memory. A parser over it takes the bytes from
    // that memory itself, and asks the lexer for a token only where it needs
    // one: to name it in an error (ClassFileLexerTokens.cpp).
    explicit ClassFileLexer(ByteInput& input);
    ByteInput* memoryInput() const { return m_memory; }
    // The token nextToken() makes for the byte at `offset` of the memory
    // input (EOF at its end), with the line and column it has there; the
    // input is left where it was.
    antlr::RefToken tokenAt(std::size_t offset);

protected:
    // Hands out one token object per byte value, made on first use, instead
    // of allocating a token per byte of input (ClassFileLexerTokens.cpp).
    antlr::RefToken makeToken(int type) override;

private:
    antlr::RefToken m_byteTokens[256];
    ByteInput* m_memory = nullptr;
}

BYTE : '\u0000'..'\u00FF' ;
