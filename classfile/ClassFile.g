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
#include "ValueAST.hpp"
#include "TreeBuilding.hpp"

#include <cstdint>
#include <string>
#include <vector>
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

protected:
    std::string m_strClassName;
    std::string m_strClassFilePath;
    std::string m_strPackageRoot;
    std::vector<RefAST> m_oCPNodeList;

private:
    void beginClassFile(const std::string& path);
    void resolveThisClass(RefAST thisClass);
    void loadSupertype(RefAST classInfo);
    void requireUtf8AttributeName(std::uint16_t attribute_name_index) const;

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
      { ## = byteArrayNode(MAGIC_NUMBER, {ca, fe, ba, be}); }
    ;

version!
{ std::uint16_t minor_version = 0, major_version = 0; }
    : minor_version=u2 major_version=u2
      { ## = withChildren(stringNode(VERSION),
                          {shortNode(MINOR, minor_version), shortNode(MAJOR, major_version)}); }
    ;

// ---- Byte rules --------------------------------------------------------------

// The byte is taken before the match so that no node is made per byte; at
// the end of input the match then fails, expecting BYTE.
u1! returns [unsigned char value = 0]
    : { value = byteOf(LT(1)); } BYTE!
    ;

u2! returns [std::uint16_t value = 0]
{ unsigned char hi = 0, lo = 0; }
    : hi=u1 lo=u1 { value = static_cast<std::uint16_t>((hi << 8) | lo); }
    ;

u4! returns [std::uint32_t value = 0]
{ std::uint16_t hi = 0, lo = 0; }
    : hi=u2 lo=u2 { value = (std::uint32_t(hi) << 16) | lo; }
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
        ## = shortNode(CONSTANT_POOL, constant_pool_count);
        entries = ChildList(##);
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
              entries.append(stringNode(CONSTANT_CONTINUED));
              m_oCPNodeList.push_back(nullAST);
          }
        }
      )*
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
}
    : tag=u1
      ( {tag == 7}? index=u2
        { ## = shortNode(CONSTANT_CLASS, index); }
      | {tag == 9}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_FIELDREF),
                            {shortNode(CLASS_INDEX, index), shortNode(NAME_AND_TYPE_INDEX, index2)}); }
      | {tag == 10}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_METHODREF),
                            {shortNode(CLASS_INDEX, index), shortNode(NAME_AND_TYPE_INDEX, index2)}); }
      | {tag == 11}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_INTERFACEMETHODREF),
                            {shortNode(CLASS_INDEX, index), shortNode(NAME_AND_TYPE_INDEX, index2)}); }
      | {tag == 8}? index=u2
        { ## = withChildren(stringNode(CONSTANT_STRING), {shortNode(STRING_INDEX, index)}); }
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
                            {shortNode(NAME, index), shortNode(TYPE, index2)}); }
      | {tag == 1}? index=u2
        ( options { greedy = true; } : {utf8.size() < index}? b=u1 { utf8 += static_cast<char>(b); } )*
        { ## = stringNode(CONSTANT_UTF8, utf8); }
      | {tag == 2}? index=u2
        ( options { greedy = true; } : {units.size() < index}? index2=u2 { units += static_cast<char16_t>(index2); } )*
        { ## = RefAST(new WStringAST(CONSTANT_UNICODE, units)); }
      | {tag == 15}? b=u1 index=u2
        { ## = withChildren(stringNode(CONSTANT_METHODHANDLE),
                            {shortNode(REFERENCE_KIND, b), shortNode(REFERENCE_INDEX, index)}); }
      | {tag == 16}? index=u2
        { ## = shortNode(CONSTANT_METHODTYPE, index); }
      | {tag == 17}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_DYNAMIC),
                            {shortNode(BOOTSTRAP_METHOD_ATTR_INDEX, index), shortNode(NAME_AND_TYPE_INDEX, index2)}); }
      | {tag == 18}? index=u2 index2=u2
        { ## = withChildren(stringNode(CONSTANT_INVOKEDYNAMIC),
                            {shortNode(BOOTSTRAP_METHOD_ATTR_INDEX, index), shortNode(NAME_AND_TYPE_INDEX, index2)}); }
      | {tag == 19}? index=u2
        { ## = shortNode(CONSTANT_MODULE, index); }
      | {tag == 20}? index=u2
        { ## = shortNode(CONSTANT_PACKAGE, index); }
      )
    ;

// ---- Class body ------------------------------------------------------------------

classInfo!
    : flags:accessFlags this_class:thisClass
      { resolveThisClass(#this_class); }
      super_class:superClass list:interfaces
      {
        ## = withChildren(stringNode((shortValueOf(#flags) & 0x0200) ? THIS_INTERFACE : THIS_CLASS),
                          {#flags, #this_class,
                           withChildren(stringNode(EXTENDS), {#super_class}),
                           withChildren(stringNode(IMPLEMENTS), {#list})});
      }
    ;

accessFlags!
{ std::uint16_t access_flags = 0; }
    : access_flags=u2 { ## = shortNode(ACCESS_FLAGS, access_flags); }
    ;

thisClass!
{ std::uint16_t this_class = 0; }
    : this_class=u2 { ## = shortNode(CLASS_INFO, this_class); }
    ;

superClass!
{ std::uint16_t super_class = 0; }
    : super_class=u2
      {
        ## = shortNode(CLASS_INFO, super_class);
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
          RefAST node = shortNode(CLASS_INFO, index);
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
      { ## = shortNode(FIELDS, fields_count); list = ChildList(##); }
      ( options { greedy = true; }
      : {fields_count > 0}? field:fieldInfo { list.append(#field); --fields_count; }
      )*
      {fields_count==0}?
    ;

fieldInfo!
{ std::uint16_t access_flags = 0, name_index = 0, descriptor_index = 0, attributes_count = 0; ChildList list; }
    : access_flags=u2 name_index=u2 descriptor_index=u2 attributes_count=u2
      {
        list = ChildList(shortNode(FIELD_ATTRIBUTES, attributes_count));
        ## = withChildren(stringNode(FIELD_INFO),
                          {shortNode(ACCESS_FLAGS, access_flags), shortNode(NAME, name_index),
                           shortNode(TYPE, descriptor_index), list.parent()});
      }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count==0}?
    ;

methods!
{ std::uint16_t methods_count = 0; ChildList list; }
    : methods_count=u2
      { ## = shortNode(METHODS, methods_count); list = ChildList(##); }
      ( options { greedy = true; }
      : {methods_count > 0}? method:methodInfo { list.append(#method); --methods_count; }
      )*
      {methods_count==0}?
    ;

methodInfo!
{ std::uint16_t access_flags = 0, name_index = 0, descriptor_index = 0, attributes_count = 0; ChildList list; }
    : access_flags=u2 name_index=u2 descriptor_index=u2 attributes_count=u2
      {
        list = ChildList(shortNode(METHOD_ATTRIBUTES, attributes_count));
        ## = withChildren(stringNode(METHOD_INFO),
                          {shortNode(ACCESS_FLAGS, access_flags), shortNode(NAME, name_index),
                           shortNode(SIGNATURE, descriptor_index), list.parent()});
      }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count==0}?
    ;

// The class's own attributes.
attributes!
{ std::uint16_t attributes_count = 0; ChildList list; }
    : attributes_count=u2
      { ## = shortNode(ATTRIBUTES, attributes_count); list = ChildList(##); }
      ( options { greedy = true; }
      : {attributes_count > 0}? attr:attribute { list.append(#attr); --attributes_count; }
      )*
      {attributes_count == 0}?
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
    RefAST kind;
}
    : attribute_name_index=u2
      {
        requireUtf8AttributeName(attribute_name_index);
        name = m_oCPNodeList[attribute_name_index]->getText();
      }
      attribute_length=u4
      ( {name == "Code"}? code:codeAttribute { kind = #code; }
      | {name == "ConstantValue"}? constant:constantValueAttribute { kind = #constant; }
      | {name == "Exceptions"}? exceptions:exceptionsAttribute { kind = #exceptions; }
      | {name == "LineNumberTable"}? lines:lineNumberTableAttribute { kind = #lines; }
      | {name == "LocalVariableTable"}? locals:localVariableTableAttribute { kind = #locals; }
      | {attribute_length == 2 && name == "SourceFile"}? source:sourceFileAttribute { kind = #source; }
      | {name == "StackMap"}? stackMap:stackMapAttribute { kind = #stackMap; }
      | {name == "InnerClasses"}? inner:innerClassesAttribute { kind = #inner; }
      | {name == "Synthetic"}? synth:synthetic[attribute_length] { kind = #synth; }
      | {name == "Deprecated"}? depr:deprecated[attribute_length] { kind = #depr; }
      | {name == "PMGClass"}? pmg:pmgClassAttribute { kind = #pmg; }
      | {name == "Signature"}? sig:signatureAttribute { kind = #sig; }
      | {name == "EnclosingMethod"}? encl:enclosingMethodAttribute { kind = #encl; }
      | {name == "RuntimeVisibleAnnotations"}? visible:annotationsAttribute[ATTR_RUNTIMEVISIBLEANNOTATIONS]
        { kind = #visible; }
      | {name == "RuntimeInvisibleAnnotations"}? invisible:annotationsAttribute[ATTR_RUNTIMEINVISIBLEANNOTATIONS]
        { kind = #invisible; }
      | {name == "AnnotationDefault"}? dflt:annotationDefaultAttribute { kind = #dflt; }
      | other:unknownAttribute[attribute_length]
        {
          kind = #other;
          kind->setFirstChild(stringNode(UNKNOWN_ATTRIBUTE_NAME, name));
        }
      )
      { ## = withChildren(intNode(ATTRIBUTE_INFO_LENGTH, static_cast<std::int32_t>(attribute_length)), {kind}); }
    ;

codeAttribute!
{
    NestingGuard nesting(m_codeNesting, kMaxCodeNesting, "Code attribute");
    std::uint16_t max_stack = 0, max_locals = 0, exception_table_length = 0, attribute_count = 0;
    std::uint32_t code_length = 0, codepos = 0;
    int exceptionpos = 0, attributepos = 0;
    std::vector<unsigned char> code;
    unsigned char b = 0;
    ChildList exceptionTable;
    ChildList nested;
}
    : max_stack=u2 max_locals=u2 code_length=u4
      // The code grows with the bytes read, never with the length claimed.
      ( options { greedy = true; } : {codepos < code_length}? b=u1 { code.push_back(b); ++codepos; } )*
      {codepos == code_length}?
      exception_table_length=u2
      { exceptionTable = ChildList(shortNode(ATTR_EXCEPTIONS, exception_table_length)); }
      ( options { greedy = true; }
      : {exceptionpos < exception_table_length}? entry:exceptionTableEntry
        { exceptionTable.append(#entry); ++exceptionpos; }
      )*
      {exceptionpos == ((int)exception_table_length & 0xffff)}?
      attribute_count=u2
      { nested = ChildList(shortNode(DEBUG_ATTRIBUTES, attribute_count)); }
      ( options { greedy = true; }
      : {attributepos < attribute_count}? attr:attribute { nested.append(#attr); ++attributepos; }
      )*
      {attributepos == ((int)attribute_count & 0xffff)}?
      {
        ## = withChildren(stringNode(ATTR_CODE),
                          {shortNode(MAXSTACK, max_stack), shortNode(MAXLOCALS, max_locals),
                           byteArrayNode(CODE_BYTES, code), exceptionTable.parent(), nested.parent()});
      }
    ;

exceptionTableEntry!
{ std::uint16_t start_pc = 0, end_pc = 0, handler_pc = 0, catch_type = 0; }
    : start_pc=u2 end_pc=u2 handler_pc=u2 catch_type=u2
      { ## = withChildren(stringNode(EXCEPTION_INFO),
                          {shortNode(START_PC, start_pc), shortNode(END_PC, end_pc),
                           shortNode(HANDLER_PC, handler_pc), shortNode(CATCH_TYPE, catch_type)}); }
    ;

constantValueAttribute!
{ std::uint16_t constantvalue_index = 0; }
    : constantvalue_index=u2 { ## = shortNode(ATTR_CONSTANT_VALUE, constantvalue_index); }
    ;

exceptionsAttribute!
{ std::uint16_t number_of_exceptions = 0, entrypos = 0, index = 0; ChildList list; }
    : number_of_exceptions=u2
      { ## = shortNode(ATTR_EXCEPTIONS, number_of_exceptions); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < number_of_exceptions}? index=u2
        {index != 0}?
        { list.append(shortNode(EXCEPTION_CLASS, index)); ++entrypos; }
      )*
    ;

lineNumberTableAttribute!
{ std::uint16_t line_number_table_length = 0, start_pc = 0, line_number = 0; int entrypos = 0; ChildList list; }
    : line_number_table_length=u2
      { ## = shortNode(ATTR_LINE_NUMBER_TABLE, line_number_table_length); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < line_number_table_length}? start_pc=u2 line_number=u2
        {
          list.append(withChildren(stringNode(LINE_NUMBER_ENTRY),
                                   {shortNode(START_PC, start_pc), shortNode(LINE_NUMBER, line_number)}));
          ++entrypos;
        }
      )*
      {entrypos == ((int)line_number_table_length & 0xffff)}?
    ;

localVariableTableAttribute!
{
    std::uint16_t local_variable_table_length = 0, entrypos = 0;
    std::uint16_t start_pc = 0, length = 0, name_index = 0, descriptor_index = 0, index = 0;
    ChildList list;
}
    : local_variable_table_length=u2
      { ## = shortNode(ATTR_LOCAL_VARIABLE_TABLE, local_variable_table_length); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < local_variable_table_length}?
        start_pc=u2 length=u2 name_index=u2 descriptor_index=u2 index=u2
        {
          list.append(withChildren(stringNode(LOCAL_VARIABLE_TABLE_ENTRY),
                                   {shortNode(START_PC, start_pc), shortNode(LENGTH, length),
                                    shortNode(NAME, name_index), shortNode(TYPE, descriptor_index),
                                    shortNode(INDEX, index)}));
          ++entrypos;
        }
      )*
    ;

sourceFileAttribute!
{ std::uint16_t sourcefile_index = 0; }
    : sourcefile_index=u2 { ## = shortNode(ATTR_SOURCE_FILE, sourcefile_index); }
    ;

synthetic! [std::uint32_t length]
    : {length == 0}? { ## = stringNode(ATTR_SYNTHETIC); }
    ;

deprecated! [std::uint32_t length]
    : {length == 0}? { ## = stringNode(ATTR_DEPRECATED); }
    ;

// Any other attribute: its bytes as they stand, as far as the input holds them.
unknownAttribute! [std::uint32_t length]
{ std::vector<unsigned char> bytes; unsigned char b = 0; }
    : ( options { greedy = true; } : {bytes.size() < length}? b=u1 { bytes.push_back(b); } )*
      { ## = byteArrayNode(ATTR_UNKNOWN, bytes); }
    ;

// ---- Stack maps --------------------------------------------------------------------------

stackMapAttribute!
{ std::uint16_t frame_count = 0, entrypos = 0; ChildList list; }
    : frame_count=u2
      { ## = shortNode(ATTR_STACK_MAP, frame_count); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < frame_count}? frame:stackMapFrame { list.append(#frame); ++entrypos; }
      )*
      {entrypos == frame_count}?
    ;

// A frame: ATTR_STACK_MAP_LOCALS holds the frame's code offset and the locals
// as children; ATTR_STACK_MAP_ITEMS holds the stack items.
stackMapFrame!
{
    std::uint16_t byte_code_offset = 0, number_of_locals = 0, number_of_stack_items = 0, entrypos = 0;
    ChildList locals;
    ChildList items;
}
    : byte_code_offset=u2 number_of_locals=u2
      { locals = ChildList(shortNode(ATTR_STACK_MAP_LOCALS, byte_code_offset)); }
      ( options { greedy = true; }
      : {entrypos < number_of_locals}? local:verificationType { locals.append(#local); ++entrypos; }
      )*
      {entrypos == number_of_locals}?
      { items = ChildList(stringNode(ATTR_STACK_MAP_ITEMS)); }
      number_of_stack_items=u2
      { entrypos = 0; }
      ( options { greedy = true; }
      : {entrypos < number_of_stack_items}? item:verificationType { items.append(#item); ++entrypos; }
      )*
      {entrypos == number_of_stack_items}?
      { ## = withChildren(stringNode(ATTR_STACK_MAP), {locals.parent(), items.parent()}); }
    ;

verificationType!
{ unsigned char tag = 0; std::uint16_t operand = 0; }
    : tag=u1
      ( {tag == 7 || tag == 8}? operand=u2
        { ## = shortNode(tag == 7 ? ITEM_OBJECT : ITEM_UNINITIALIZED, operand); }
      | { ## = operandlessVerificationType(tag); }
      )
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
      { ## = shortNode(ATTR_INNER_CLASSES, number_of_classes); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < number_of_classes}?
        inner_class_info_index=u2 outer_class_info_index=u2 inner_name_index=u2 inner_class_access_flags=u2
        {
          list.append(withChildren(stringNode(INNER_CLASS),
                                   {shortNode(INNER_CLASS_INFO, inner_class_info_index),
                                    shortNode(OUTER_CLASS_INFO, outer_class_info_index),
                                    shortNode(INNER_CLASS_NAME, inner_name_index),
                                    shortNode(INNER_ACCESS_FLAGS, inner_class_access_flags)}));
          ++entrypos;
        }
      )*
      {entrypos == number_of_classes}?
    ;

pmgClassAttribute!
{ std::uint16_t name_index = 0, class_index = 0; }
    : name_index=u2 class_index=u2
      { ## = withChildren(stringNode(ATTR_PMG), {shortNode(NAME, name_index), shortNode(CLASS_INFO, class_index)}); }
    ;

signatureAttribute!
{ std::uint16_t signature_index = 0; }
    : signature_index=u2
      { ## = withChildren(stringNode(ATTR_SIGNATURE), {shortNode(SIGNATURE_INDEX, signature_index)}); }
    ;

enclosingMethodAttribute!
{ std::uint16_t class_index = 0, method_index = 0; }
    : class_index=u2 method_index=u2
      { ## = withChildren(stringNode(ATTR_ENCLOSINGMETHOD),
                          {shortNode(CLASS_INFO, class_index), shortNode(METHOD_INFO, method_index)}); }
    ;

// ---- Annotations ------------------------------------------------------------------------------

annotationsAttribute! [int type]
{ std::uint16_t num_annotations = 0, entrypos = 0; ChildList list; }
    : num_annotations=u2
      { ## = shortNode(type, num_annotations); list = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < num_annotations}? a:annotation { list.append(#a); ++entrypos; }
      )*
    ;

annotationDefaultAttribute!
{ ChildList parent; }
    : { ## = stringNode(ANNOTATION_DEFAULT); parent = ChildList(##); }
      elementValue[parent]
    ;

annotation!
{ std::uint16_t type_index = 0, num_element_value_pairs = 0, entrypos = 0; ChildList pairs; }
    : type_index=u2 num_element_value_pairs=u2
      {
        pairs = ChildList(shortNode(VALUE_PAIRS, num_element_value_pairs));
        ## = withChildren(stringNode(ANNOTATION), {shortNode(TYPE, type_index), pairs.parent()});
      }
      ( options { greedy = true; }
      : {entrypos < num_element_value_pairs}? pair:elementValuePair { pairs.append(#pair); ++entrypos; }
      )*
    ;

elementValuePair!
{ std::uint16_t element_name_index = 0; ChildList children; }
    : element_name_index=u2
      {
        ## = stringNode(VALUE_PAIR);
        children = ChildList(##);
        children.append(shortNode(NAME, element_name_index));
      }
      elementValue[children]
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
        value = ChildList(stringNode(VALUE));
        parent.append(value.parent());
      }
      tag=u1
      ( {tag == 'e'}?
        { value.append(stringNode(TAG, "'e' - enum")); }
        enumConstValue[value]
      | {tag == 'c'}? index=u2
        { value.append(stringNode(TAG, "'c' - class")); value.append(shortNode(CLASS_INDEX, index)); }
      | {tag == '@'}?
        { value.append(stringNode(TAG, "'@' - annotation")); }
        nestedAnnotation:annotation
        { value.append(#nestedAnnotation); }
      | {tag == '['}?
        { value.append(stringNode(TAG, "'[' - array")); }
        array:arrayValue
        { value.append(#array); }
      | {constantValueTagLabel(tag) != nullptr}? index=u2
        { value.append(stringNode(TAG, constantValueTagLabel(tag))); value.append(shortNode(VALUE_INDEX, index)); }
      )
    ;

enumConstValue! [ChildList& value]
{ std::uint16_t type_name_index = 0, const_name_index = 0; }
    : type_name_index=u2 const_name_index=u2
      { value.append(shortNode(TYPE, type_name_index)); value.append(shortNode(NAME, const_name_index)); }
    ;

arrayValue!
{ std::uint16_t num_values = 0, entrypos = 0; ChildList values; }
    : num_values=u2
      { ## = shortNode(ARRAY_VALUES, num_values); values = ChildList(##); }
      ( options { greedy = true; }
      : {entrypos < num_values}? elementValue[values] { ++entrypos; }
      )*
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
protected:
    // Hands out one token object per byte value, made on first use, instead
    // of allocating a token per byte of input (ClassFileLexerTokens.cpp).
    antlr::RefToken makeToken(int type) override;

private:
    antlr::RefToken m_byteTokens[256];
}

BYTE : '\u0000'..'\u00FF' ;
