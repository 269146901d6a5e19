// Writes the syntax tree of one class (as ClassFile.g builds it) back as the
// bytes of a class file.
//
// The rules visit the tree in class-file order and write as they go: the
// value nodes give their own bytes; the actions add what the tree does not
// hold (constant-pool tags, string lengths, the interface and stack-map
// counts, attribute name indexes and lengths). Every rule writes a structure
// only once the nodes it needs have matched. A rule that meets a node it did
// not expect reports the error on the standard error stream and hands its
// caller the next sibling of that node (the tree parser's default handler),
// so a broken structure costs the list it stands in, not the rest of the
// class. The output primitives and the bookkeeping live in
// WriterActions.cpp; ClassFileWriter.hpp is the class to use.

header "pre_include_hpp" {
#include "ValueAST.hpp"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>
}

options {
    language = "Cpp";
}

// The rules; ClassFileWriter.hpp adds the checked vocabulary lookups.
class ClassFileWriterRules extends TreeParser;
options {
    importVocab = ClassFile;
    exportVocab = ClassFileWriter;
    defaultErrorHandler = true;
    buildAST = false;
}

{
public:
    // The stream that receives the bytes; nullptr walks without writing.
    void setOut(std::ostream* out) { m_out = out; }
    std::ostream* out() const { return m_out; }

    // The two facts derived by the last walk.
    bool isInterface() const { return m_isInterface; }
    bool hasNativeMethods() const { return m_hasNativeMethods; }

    // The pool index of the last Utf8 entry spelling `name`; 0 when the pool
    // spelled no such name. After a walk, only the names of the attribute
    // kinds the writer knows are kept: the walk lets go of the pool.
    std::uint16_t attributeNameIndex(const std::string& name) const;

    // Lengths pushed by attribute entries and not yet popped by a header.
    std::size_t pendingAttributeLengths() const { return m_attributeLengths.size(); }

private:
    void beginClassFile();
    void endClassFile();

    // Output primitives: each writes only when there is a stream.
    void writeNode(const RefAST& node);
    void writeU2(std::uint32_t value);
    void writeU4(std::uint32_t value);
    void writeTag(unsigned char tag);
    // The low byte of a 16-bit node: a u1 field the tree holds as a ShortAST.
    void writeByteOf(const RefAST& node);
    void flushOutput();

    void noteUtf8Entry(const RefAST& entry, int index);
    void noteMethodFlags(const RefAST& accessFlags);
    std::uint16_t unicodeUnits(const RefAST& entry) const;
    std::uint32_t byteLength(const RefAST& node) const;
    std::uint16_t childCount(const RefAST& node) const;
    unsigned char elementValueTag(const RefAST& tag) const;

    void pushAttributeLength(const RefAST& lengthNode);
    void attributeHeader(const std::string& name);
    void unknownAttributeHeader(const RefAST& nameNode);

    std::ostream* m_out = nullptr;
    // The names of the attribute kinds the writer knows, each with the pool
    // index of the last Utf8 entry spelling it (0 until one does).
    std::map<std::string, std::uint16_t> m_attributeNameIndex;
    // Every Utf8 entry of the pool, for the names of other attributes; they
    // are indexed by text only when the first such name is looked up.
    struct Utf8Entry { RefAST node; std::uint16_t index; };
    std::vector<Utf8Entry> m_utf8Entries;
    mutable std::unordered_map<std::string, std::uint16_t> m_otherNameIndex;
    mutable bool m_otherNamesIndexed = false;
    std::vector<std::uint32_t> m_attributeLengths;
    bool m_isInterface = false;
    bool m_hasNativeMethods = false;
}

// ---- Start rule, header and constant pool --------------------------------------

classFile
    : { beginClassFile(); }
      magic version constantPool classInfo fields methods attributes
      { endClassFile(); }
    ;

magic
    : m:MAGIC_NUMBER { writeNode(m); }
    ;

version
    : #(VERSION minor:MINOR major:MAJOR) { writeNode(minor); writeNode(major); }
    ;

// A pool of no entries (constant_pool_count 0 or 1) is written as its count
// alone, and the class goes on after it.
constantPool
{ int index = 1; }
    : #(count:CONSTANT_POOL { writeNode(count); }
        ( cpInfo[index] { ++index; flushOutput(); } )*
      )
    ;

cpInfo [int index]
    : utf8:CONSTANT_UTF8
      { writeTag(1); writeU2(byteLength(utf8)); writeNode(utf8); noteUtf8Entry(utf8, index); }
    | unicode:CONSTANT_UNICODE
      { writeTag(2); writeU2(unicodeUnits(unicode)); writeNode(unicode); }
    | integer:CONSTANT_INTEGER { writeTag(3); writeNode(integer); }
    | floatEntry:CONSTANT_FLOAT { writeTag(4); writeNode(floatEntry); }
    | longEntry:CONSTANT_LONG { writeTag(5); writeNode(longEntry); }
    | doubleEntry:CONSTANT_DOUBLE { writeTag(6); writeNode(doubleEntry); }
    | classEntry:CONSTANT_CLASS { writeTag(7); writeNode(classEntry); }
    | #(CONSTANT_STRING stringIndex:STRING_INDEX) { writeTag(8); writeNode(stringIndex); }
    | #(CONSTANT_FIELDREF fieldClass:CLASS_INDEX fieldNameAndType:NAME_AND_TYPE_INDEX)
      { writeTag(9); writeNode(fieldClass); writeNode(fieldNameAndType); }
    | #(CONSTANT_METHODREF methodClass:CLASS_INDEX methodNameAndType:NAME_AND_TYPE_INDEX)
      { writeTag(10); writeNode(methodClass); writeNode(methodNameAndType); }
    | #(CONSTANT_INTERFACEMETHODREF interfaceClass:CLASS_INDEX interfaceNameAndType:NAME_AND_TYPE_INDEX)
      { writeTag(11); writeNode(interfaceClass); writeNode(interfaceNameAndType); }
    | #(CONSTANT_NAMEANDTYPE name:NAME type:TYPE) { writeTag(12); writeNode(name); writeNode(type); }
    | #(CONSTANT_METHODHANDLE kind:REFERENCE_KIND reference:REFERENCE_INDEX)
      { writeTag(15); writeByteOf(kind); writeNode(reference); }
    | methodType:CONSTANT_METHODTYPE { writeTag(16); writeNode(methodType); }
    | #(CONSTANT_DYNAMIC dynamicBootstrap:BOOTSTRAP_METHOD_ATTR_INDEX dynamicNameAndType:NAME_AND_TYPE_INDEX)
      { writeTag(17); writeNode(dynamicBootstrap); writeNode(dynamicNameAndType); }
    | #(CONSTANT_INVOKEDYNAMIC indyBootstrap:BOOTSTRAP_METHOD_ATTR_INDEX indyNameAndType:NAME_AND_TYPE_INDEX)
      { writeTag(18); writeNode(indyBootstrap); writeNode(indyNameAndType); }
    | module:CONSTANT_MODULE { writeTag(19); writeNode(module); }
    | package:CONSTANT_PACKAGE { writeTag(20); writeNode(package); }
    | CONSTANT_CONTINUED
    | ATT_SKIP // a slot that only the writer knows: it writes nothing
    ;

// ---- Class body ------------------------------------------------------------------

classInfo
    : #(THIS_CLASS accessFlags thisClass:CLASS_INFO { m_isInterface = false; writeNode(thisClass); }
        #(EXTENDS ( superClass:CLASS_INFO { writeNode(superClass); } )? )
        interfaces)
    | #(THIS_INTERFACE accessFlags thisInterface:CLASS_INFO { m_isInterface = true; writeNode(thisInterface); }
        #(EXTENDS ( superInterface:CLASS_INFO { writeNode(superInterface); } )? )
        interfaces)
    ;

accessFlags
    : flags:ACCESS_FLAGS { writeNode(flags); }
    ;

interfaces
    : #(list:IMPLEMENTS { writeU2(childCount(list)); } ( i:CLASS_INFO { writeNode(i); } )* )
    ;

fields
    : #(count:FIELDS { writeNode(count); } ( fieldInfo )* )
    ;

fieldInfo
    : #(FIELD_INFO flags:ACCESS_FLAGS name:NAME type:TYPE
        { writeNode(flags); writeNode(name); writeNode(type); }
        fieldAttributes)
    ;

fieldAttributes
    : #(count:FIELD_ATTRIBUTES { writeNode(count); } ( attributeEntry )* )
    ;

methods
    : #(count:METHODS { writeNode(count); } ( methodInfo )* )
    ;

methodInfo
    : #(METHOD_INFO flags:ACCESS_FLAGS name:NAME descriptor:SIGNATURE
        { noteMethodFlags(flags); writeNode(flags); writeNode(name); writeNode(descriptor); }
        methodAttributes)
    ;

methodAttributes
    : #(count:METHOD_ATTRIBUTES { writeNode(count); } ( attributeEntry )* )
    ;

attributes
    : #(count:ATTRIBUTES { writeNode(count); } ( attributeEntry )* )
    ;

// ---- Attributes ----------------------------------------------------------------------

attributeEntry
    : #(length:ATTRIBUTE_INFO_LENGTH { pushAttributeLength(length); } attribute)
    ;

attribute
    : #(ATTR_CODE maxStack:MAXSTACK maxLocals:MAXLOCALS code:CODE_BYTES
        {
          attributeHeader("Code");
          writeNode(maxStack); writeNode(maxLocals); writeU4(byteLength(code)); writeNode(code);
        }
        #(handlers:ATTR_EXCEPTIONS { writeNode(handlers); } ( exceptionInfo )* )
        #(nested:DEBUG_ATTRIBUTES { writeNode(nested); } ( attributeEntry )* ))
    | constant:ATTR_CONSTANT_VALUE { attributeHeader("ConstantValue"); writeNode(constant); }
    | #(thrownList:ATTR_EXCEPTIONS { attributeHeader("Exceptions"); writeNode(thrownList); }
        ( thrown:EXCEPTION_CLASS { writeNode(thrown); } )* )
    | #(lines:ATTR_LINE_NUMBER_TABLE { attributeHeader("LineNumberTable"); writeNode(lines); }
        ( lineNumberEntry )* )
    | #(locals:ATTR_LOCAL_VARIABLE_TABLE { attributeHeader("LocalVariableTable"); writeNode(locals); }
        ( localVariableEntry )* )
    | source:ATTR_SOURCE_FILE { attributeHeader("SourceFile"); writeNode(source); }
    | #(frames:ATTR_STACK_MAP { attributeHeader("StackMap"); writeNode(frames); }
        ( stackMapFrame )* )
    | #(inner:ATTR_INNER_CLASSES { attributeHeader("InnerClasses"); writeNode(inner); }
        ( innerClass )* )
    | ATTR_SYNTHETIC { attributeHeader("Synthetic"); }
    | ATTR_DEPRECATED { attributeHeader("Deprecated"); }
    | #(ATTR_PMG pmgName:NAME pmgClass:CLASS_INFO)
      { attributeHeader("PMGClass"); writeNode(pmgName); writeNode(pmgClass); }
    | #(ATTR_SIGNATURE signature:SIGNATURE_INDEX) { attributeHeader("Signature"); writeNode(signature); }
    | #(ATTR_ENCLOSINGMETHOD enclosingClass:CLASS_INFO enclosingMethod:METHOD_INFO)
      { attributeHeader("EnclosingMethod"); writeNode(enclosingClass); writeNode(enclosingMethod); }
    | #(visible:ATTR_RUNTIMEVISIBLEANNOTATIONS
        { attributeHeader("RuntimeVisibleAnnotations"); writeNode(visible); }
        ( annotation )* )
    | #(invisible:ATTR_RUNTIMEINVISIBLEANNOTATIONS
        { attributeHeader("RuntimeInvisibleAnnotations"); writeNode(invisible); }
        ( annotation )* )
    | #(ANNOTATION_DEFAULT { attributeHeader("AnnotationDefault"); } elementValue)
    | #(unknown:ATTR_UNKNOWN unknownName:UNKNOWN_ATTRIBUTE_NAME)
      { unknownAttributeHeader(unknownName); writeNode(unknown); }
    ;

exceptionInfo
    : #(EXCEPTION_INFO start:START_PC end:END_PC handler:HANDLER_PC catchType:CATCH_TYPE)
      { writeNode(start); writeNode(end); writeNode(handler); writeNode(catchType); }
    ;

lineNumberEntry
    : #(LINE_NUMBER_ENTRY start:START_PC line:LINE_NUMBER) { writeNode(start); writeNode(line); }
    ;

localVariableEntry
    : #(LOCAL_VARIABLE_TABLE_ENTRY start:START_PC length:LENGTH name:NAME type:TYPE slot:INDEX)
      { writeNode(start); writeNode(length); writeNode(name); writeNode(type); writeNode(slot); }
    ;

innerClass
    : #(INNER_CLASS inner:INNER_CLASS_INFO outer:OUTER_CLASS_INFO name:INNER_CLASS_NAME flags:INNER_ACCESS_FLAGS)
      { writeNode(inner); writeNode(outer); writeNode(name); writeNode(flags); }
    ;

// ---- Stack maps ------------------------------------------------------------------------

// The frame node carries no bytes; its offset is the value of its locals node.
stackMapFrame
    : #(ATTR_STACK_MAP stackMapLocals stackMapStack)
    ;

stackMapLocals
    : #(locals:ATTR_STACK_MAP_LOCALS { writeNode(locals); writeU2(childCount(locals)); }
        ( verificationType )* )
    ;

stackMapStack
    : #(stack:ATTR_STACK_MAP_ITEMS { writeU2(childCount(stack)); } ( verificationType )* )
    ;

verificationType
    : ITEM_BOGUS { writeTag(0); }
    | ITEM_INTEGER { writeTag(1); }
    | ITEM_FLOAT { writeTag(2); }
    | ITEM_DOUBLE { writeTag(3); }
    | ITEM_LONG { writeTag(4); }
    | ITEM_NULL { writeTag(5); }
    | ITEM_UNINITIALIZEDTHIS { writeTag(6); }
    | object:ITEM_OBJECT { writeTag(7); writeNode(object); }
    | offset:ITEM_UNINITIALIZED { writeTag(8); writeNode(offset); }
    // A tag above 8 has no operand, and the parser keeps it as TYPE.
    | other:TYPE { writeByteOf(other); }
    ;

// ---- Annotations -----------------------------------------------------------------------

annotation
    : #(ANNOTATION type:TYPE
        #(pairs:VALUE_PAIRS { writeNode(type); writeNode(pairs); } ( elementValuePair )* ))
    ;

elementValuePair
    : #(VALUE_PAIR name:NAME { writeNode(name); } elementValue)
    ;

// The tag byte is not in the tree: it is the character that the TAG text
// quotes ("'Z' - boolean"); the operand nodes say which shape follows.
elementValue
    : #(VALUE tag:TAG
        ( constant:VALUE_INDEX { writeTag(elementValueTag(tag)); writeNode(constant); }
        | enumType:TYPE enumName:NAME { writeTag(elementValueTag(tag)); writeNode(enumType); writeNode(enumName); }
        | cls:CLASS_INDEX { writeTag(elementValueTag(tag)); writeNode(cls); }
        | { writeTag(elementValueTag(tag)); } annotation
        | #(values:ARRAY_VALUES { writeTag(elementValueTag(tag)); writeNode(values); } ( elementValue )* )
        ))
    ;
