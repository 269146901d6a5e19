/*
 * Explains each node of a parsed class in one line. The constructor fills the state every lookup
 * shares: a ConstantPoolView over the tree, the class's declaration text, whether the header is
 * THIS_INTERFACE, and the method handle indexes read from a BootstrapMethods attribute kept as raw
 * bytes. meaningOf then picks a text by the node's token type, often refined by its parent's type,
 * mostly through indexMeaning, which puts what is wrong with an index in place of its description.
 * Missing or mistyped references become readable messages rather than failures.
 */
#include "ClassMeanings.hpp"

#include "AccessFlags.hpp"
#include "Annotations.hpp"
#include "ClassFileTokenTypes.hpp"
#include "NodeAccess.hpp"
#include "Declarations.hpp"
#include "Disassembler.hpp"
#include "JavaTypes.hpp"

using T = ClassFileTokenTypes;

namespace {

constexpr std::uint16_t kNewestKnownMajor = 69; // Java 25

// Lets the parent checks below take a null parent, which stands for a top-level node.
int typeOf(const RefAST& node) { return node ? node->getType() : 0; }

std::string hash(std::uint32_t index) { return "#" + std::to_string(index); }

// "pc 12–17": a range of code offsets, its end exclusive.
std::string pcRange(std::uint32_t start, std::uint32_t end)
{
    // The end is written as given, so callers holding a start and a length pass their sum.
    return "pc " + std::to_string(start) + "\u2013" + std::to_string(end);
}

// The entry kinds a method handle of reference kind `kind` may point at.
bool handleTargetFits(std::uint16_t kind, int type)
{
    // Kinds 1 to 4 need a Fieldref, 5 and 8 a Methodref, 6 and 7 either method kind, and 9 an
    // InterfaceMethodref; any other kind fits nothing, so kind 9 pointing at a Methodref fails.
    if (kind >= 1 && kind <= 4)
        return type == T::CONSTANT_FIELDREF;
    if (kind == 5 || kind == 8)
        return type == T::CONSTANT_METHODREF;
    if (kind == 6 || kind == 7)
        return type == T::CONSTANT_METHODREF || type == T::CONSTANT_INTERFACEMETHODREF;
    if (kind == 9)
        return type == T::CONSTANT_INTERFACEMETHODREF;
    return false;
}

bool isConstantValueKind(int type)
{
    // The kinds accepted for ATTR_CONSTANT_VALUE below: the numeric constants and String.
    return type == T::CONSTANT_INTEGER || type == T::CONSTANT_FLOAT || type == T::CONSTANT_LONG
        || type == T::CONSTANT_DOUBLE || type == T::CONSTANT_STRING;
}

// The method handle index of each entry of a BootstrapMethods attribute's
// bytes; false when the bytes end inside an entry.
bool readBootstrapMethods(const std::vector<unsigned char>& bytes, std::vector<std::uint16_t>& methods)
{
    std::size_t at = 0;
    // Reads a big-endian u2 and advances; it fails without moving when fewer than two bytes are
    // left.
    const auto u2 = [&](std::uint16_t& value) {
        if (at + 2 > bytes.size())
            return false;
        value = static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
        at += 2;
        return true;
    };
    std::uint16_t count = 0;
    if (!u2(count))
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t method = 0, arguments = 0;
        // Each entry is a method handle index, an argument count and that many u2 arguments, which
        // are skipped: count 1, then 00 05 00 02 and four more bytes, records method 5 and uses
        // all 10 bytes.
        if (!u2(method) || !u2(arguments) || at + 2u * arguments > bytes.size())
            return false;
        at += 2u * arguments;
        methods.push_back(method);
    }
    return true;
}

// Minor version 65535 marks a class that uses the preview features of its
// release, from Java 12 (major 56) on.
bool usesPreviewFeatures(const RefAST& version)
{
    // Child 0 is the minor and child 1 the major version; minor 65535 with major 55 does not
    // count.
    return shortChild(version, 0) == 65535 && shortChild(version, 1) >= 56;
}

} // namespace

std::string javaReleaseName(std::uint16_t major)
{
    // Majors 45 to 48 are named 1.x and later ones by their number less 44: 46 gives "Java 1.2",
    // 52 gives "Java 8"; 44 and anything past kNewestKnownMajor give "unknown release".
    if (major < 45 || major > kNewestKnownMajor)
        return "unknown release";
    if (major <= 48)
        return "Java 1." + std::to_string(major - 44);
    return "Java " + std::to_string(major - 44);
}

ClassMeanings::ClassMeanings(const RefAST& classRoot) : m_pool(classRoot)
{
    // Computed once here, since both THIS_CLASS and THIS_INTERFACE nodes answer with it.
    m_classDeclaration = classDeclaration(classRoot, m_pool);
    // Walks the top-level nodes: the header decides m_isInterface, and each ATTRIBUTES node is
    // searched for a raw attribute named BootstrapMethods, stopping at the first in it.
    for (RefAST node = classRoot; node; node = node->getNextSibling()) {
        if (node->getType() == T::THIS_INTERFACE)
            m_isInterface = true;
        if (node->getType() != T::ATTRIBUTES)
            continue;
        for (RefAST attribute = node->getFirstChild(); attribute; attribute = attribute->getNextSibling()) {
            const RefAST kind = attribute->getFirstChild();
            const RefAST name = childAt(kind, 0);
            if (typeOf(kind) == T::ATTR_UNKNOWN && name && name->getText() == "BootstrapMethods") {
                m_hasBootstrapMethods = true;
                // The result of the read is not checked, so a truncated attribute keeps the
                // entries read before the cut, and later indexes count as past the end.
                readBootstrapMethods(dynamic_cast<const ByteArrayAST&>(*kind).getValue(), m_bootstrapMethods);
                break;
            }
        }
    }
}

std::string ClassMeanings::indexMeaning(std::uint32_t index, int type) const
{
    // Any problem found with the reference, for the expected kind, replaces the description
    // entirely.
    const std::string wrong = m_pool.wrongReference(index, type);
    return wrong.empty() ? m_pool.describe(index) : wrong;
}

std::string ClassMeanings::memberDescriptorMeaning(std::uint32_t index, bool method) const
{
    std::string descriptor, error;
    // A failed Utf8 check leaves its message in `descriptor`, which is returned alone.
    if (!m_pool.checkedUtf8(index, descriptor))
        return descriptor;
    // The arrow joins the raw descriptor to its Java form or to why it failed; a field descriptor
    // where a method one is expected fails to parse and says so.
    if (method) {
        JavaMethodType type;
        return descriptor + " \u2192 " +
               (parseMethodDescriptor(descriptor, type, error) ? methodTypeText(type)
                                                               : "malformed method descriptor: " + error);
    }
    std::string type;
    return descriptor + " \u2192 " +
           (parseFieldDescriptor(descriptor, type, error) ? type : "malformed field descriptor: " + error);
}

std::string ClassMeanings::descriptorIndexMeaning(std::uint32_t index) const
{
    std::string descriptor;
    if (!m_pool.checkedUtf8(index, descriptor))
        return descriptor;
    return descriptor + " \u2192 " + descriptorMeaning(descriptor);
}

std::string ClassMeanings::referenceIndexMeaning(const RefAST& node, const RefAST& parent) const
{
    // The reference kind is the first child of the method handle entry, and `node` is its index.
    const std::uint16_t kind = shortChild(parent, 0);
    const std::uint16_t index = shortValueOf(node);
    const std::string wrong = m_pool.wrongReference(index, 0);
    if (!wrong.empty())
        return wrong;
    const int type = m_pool.entry(index)->getType();
    // Kinds outside 1 to 9 skip the fit test, as the REFERENCE_KIND node already reports them; a
    // kind-9 handle pointing at entry 7, a Methodref, gives "#7 is ..., which reference kind 9
    // cannot name".
    if (kind >= 1 && kind <= 9 && !handleTargetFits(kind, type))
        return hash(index) + " is " + ConstantPoolView::kindName(type) + ", which reference kind "
            + std::to_string(kind) + " cannot name";
    return m_pool.describe(index);
}

std::string ClassMeanings::bootstrapMeaning(std::uint16_t index) const
{
    const std::string entry = "bootstrap method " + std::to_string(index);
    if (!m_hasBootstrapMethods)
        return entry + ", but the class has no BootstrapMethods attribute";
    // Checked against the table read by the constructor: with 2 entries, index 3 gives "bootstrap
    // method 3 is past the end of BootstrapMethods (2 entries)".
    if (index >= m_bootstrapMethods.size())
        return entry + " is past the end of BootstrapMethods (" + std::to_string(m_bootstrapMethods.size())
            + " entries)";
    // A stored entry is checked in turn as a MethodHandle reference.
    return entry + ": " + indexMeaning(m_bootstrapMethods[index], T::CONSTANT_METHODHANDLE);
}

// javap's comment on an InnerClasses entry, after the entry's modifiers:
// "static final R=class a/B$R of class a/B".
std::string ClassMeanings::innerClassMeaning(const RefAST& entry) const
{
    // The entry's children are the inner class, outer class, name and flags, in that order.
    const std::uint16_t inner = shortChild(entry, 0);
    const std::uint16_t outer = shortChild(entry, 1);
    const std::uint16_t name = shortChild(entry, 2);
    std::string text = modifiersText(shortChild(entry, 3), FlagContext::InnerClass);
    // A zero name writes no "name=" part, and a zero outer drops the "of class" part.
    if (name != 0)
        text += indexMeaning(name, T::CONSTANT_UTF8) + "=";
    text += "class " + indexMeaning(inner, T::CONSTANT_CLASS);
    if (outer != 0)
        text += " of class " + indexMeaning(outer, T::CONSTANT_CLASS);
    return text;
}

// javap's comment on EnclosingMethod: the class, then the method's name.
std::string ClassMeanings::enclosingMethodMeaning(const RefAST& attribute) const
{
    std::string text = indexMeaning(shortChild(attribute, 0), T::CONSTANT_CLASS);
    const std::uint16_t method = shortChild(attribute, 1);
    // Zero means no enclosing method, and only the class is shown.
    if (method == 0)
        return text;
    const std::string wrong = m_pool.wrongReference(method, T::CONSTANT_NAMEANDTYPE);
    if (!wrong.empty())
        return text + "." + wrong;
    // Only the name of the NameAndType entry is shown, after a dot; a bad NameAndType index shows
    // its problem there instead.
    return text + "." + indexMeaning(shortChild(m_pool.entry(method), 0), T::CONSTANT_UTF8);
}

std::string ClassMeanings::meaningOf(const RefAST& node, const RefAST& parent, int poolIndex) const
{
    if (!node)
        return std::string();
    const int type = node->getType();
    const int parentType = typeOf(parent);
    // Direct entries of the constant pool are explained by their index alone, whatever their node
    // type.
    if (poolIndex > 0) {
        if (type == T::CONSTANT_CONTINUED)
            return m_pool.wrongReference(static_cast<std::uint32_t>(poolIndex), 0);
        if (type == T::CONSTANT_UTF8) { // the label shows the text; only a fault needs saying
            std::string text;
            // An empty result hides a good Utf8, and a bad one shows the check's message.
            return m_pool.checkedUtf8(static_cast<std::uint32_t>(poolIndex), text) ? std::string() : text;
        }
        return m_pool.describe(static_cast<std::uint32_t>(poolIndex));
    }
    const std::uint16_t value = shortValueOf(node);

    switch (type) {
    case T::VERSION:
        // The release of the major child plus a preview note: minor 65535 with major 61 gives
        // "Java 17, preview features".
        return javaReleaseName(shortChild(node, 1)) + (usesPreviewFeatures(node) ? ", preview features" : "");
    case T::MAJOR:
        return javaReleaseName(value);
    case T::MINOR:
        // The minor number only means something as a preview mark, judged together with the major
        // in the parent VERSION.
        return usesPreviewFeatures(parent) ? "preview features" : "";
    case T::THIS_CLASS:
    case T::THIS_INTERFACE:
        return m_classDeclaration;
    case T::ACCESS_FLAGS:
        // The flags' context comes from the parent: a field or a method, else the class header.
        if (parentType == T::FIELD_INFO)
            return flagsText(value, FlagContext::Field);
        if (parentType == T::METHOD_INFO)
            return flagsText(value, FlagContext::Method);
        return flagsText(value, FlagContext::Class);
    case T::INNER_ACCESS_FLAGS:
        return flagsText(value, FlagContext::InnerClass);
    case T::FIELD_INFO:
        return fieldDeclaration(node, m_pool);
    case T::METHOD_INFO:
        if (parentType == T::ATTR_ENCLOSINGMETHOD)
            return value == 0 ? "not in a method" : indexMeaning(value, T::CONSTANT_NAMEANDTYPE);
        return methodDeclaration(node, m_pool, m_isInterface);
    case T::CLASS_INFO:
        // A zero super class index is explained as such only under EXTENDS; elsewhere 0 is checked
        // like any index.
        if (value == 0 && parentType == T::EXTENDS)
            return "no super class";
        return indexMeaning(value, T::CONSTANT_CLASS);
    case T::CLASS_INDEX:
        if (parentType == T::VALUE) // an element value's class, as a return descriptor
            return descriptorIndexMeaning(value);
        return indexMeaning(value, T::CONSTANT_CLASS);
    case T::EXCEPTION_CLASS:
    case T::INNER_CLASS_INFO:
    case T::ITEM_OBJECT:
        return indexMeaning(value, T::CONSTANT_CLASS);
    case T::OUTER_CLASS_INFO:
        return value == 0 ? "not a member of a class" : indexMeaning(value, T::CONSTANT_CLASS);
    case T::INNER_CLASS_NAME:
        return value == 0 ? "anonymous" : indexMeaning(value, T::CONSTANT_UTF8);
    case T::CATCH_TYPE:
        return value == 0 ? "any" : indexMeaning(value, T::CONSTANT_CLASS);
    case T::NAME_AND_TYPE_INDEX:
        return indexMeaning(value, T::CONSTANT_NAMEANDTYPE);
    case T::NAME:
    case T::STRING_INDEX:
    case T::ATTR_SOURCE_FILE:
        return indexMeaning(value, T::CONSTANT_UTF8);
    case T::TYPE:
        // Under a stack map list the value is a verification type tag, reported as unknown.
        if (parentType == T::ATTR_STACK_MAP_LOCALS || parentType == T::ATTR_STACK_MAP_ITEMS)
            return "unknown verification type " + std::to_string(value);
        // Fields and local variables hold a field descriptor, so a method descriptor there is
        // reported as malformed.
        if (parentType == T::FIELD_INFO || parentType == T::LOCAL_VARIABLE_TABLE_ENTRY)
            return memberDescriptorMeaning(value, false);
        if (parentType == T::CONSTANT_NAMEANDTYPE || parentType == T::ANNOTATION || parentType == T::VALUE)
            return descriptorIndexMeaning(value);
        return indexMeaning(value, T::CONSTANT_UTF8);
    case T::SIGNATURE:
        // SIGNATURE holds a method's descriptor index here, so it is read as a method descriptor.
        return memberDescriptorMeaning(value, true);
    case T::SIGNATURE_INDEX: {
        std::string signature;
        if (!m_pool.checkedUtf8(value, signature))
            return signature;
        return signature + " \u2192 " + signatureMeaning(signature);
    }
    case T::VALUE_INDEX: {
        // The expected pool kind follows the tag of the parent VALUE: an 'I' value must point at
        // an Integer, an 's' value at a Utf8, and a tag with no constant expects kind 0.
        const int expected = elementConstantType(elementValueTag(parent));
        return indexMeaning(value, expected);
    }
    case T::REFERENCE_KIND: {
        static const char* const kinds[] = {"REF_getField", "REF_getStatic", "REF_putField", "REF_putStatic",
                                            "REF_invokeVirtual", "REF_invokeStatic", "REF_invokeSpecial",
                                            "REF_newInvokeSpecial", "REF_invokeInterface"};
        // Kinds 1 to 9 index the table from 0: kind 6 gives "REF_invokeStatic".
        return value >= 1 && value <= 9 ? kinds[value - 1] : "unknown reference kind " + std::to_string(value);
    }
    case T::REFERENCE_INDEX:
        return referenceIndexMeaning(node, parent);
    case T::BOOTSTRAP_METHOD_ATTR_INDEX:
        return bootstrapMeaning(value);
    case T::ATTR_CONSTANT_VALUE: {
        const std::string wrong = m_pool.wrongReference(value, 0);
        if (!wrong.empty())
            return wrong;
        // The entry is first checked to exist with no kind expected, then its kind against the
        // ConstantValue kinds, before the pool's comment for it is built.
        const int kind = m_pool.entry(value)->getType();
        if (!isConstantValueKind(kind))
            return hash(value) + " is " + ConstantPoolView::kindName(kind) + ", expected a constant";
        return m_pool.instructionComment(value);
    }
    case T::ATTR_ENCLOSINGMETHOD:
        return enclosingMethodMeaning(node);
    case T::INNER_CLASS:
        return innerClassMeaning(node);
    case T::ATTR_EXCEPTIONS: {
        // Under a Code attribute this node type gets no summary.
        if (parentType == T::ATTR_CODE)
            return std::string();
        std::string text = "throws";
        for (RefAST item = node->getFirstChild(); item; item = item->getNextSibling()) {
            std::string name;
            // The first class follows "throws " and later ones ", "; a class whose name cannot be
            // read shows its index problem in its place.
            text += (item == node->getFirstChild() ? " " : ", ")
                + (m_pool.classNameAt(shortValueOf(item), name) ? javaClassName(name) : indexMeaning(shortValueOf(item), T::CONSTANT_CLASS));
        }
        return text;
    }
    case T::ATTR_CODE:
        // The Code attribute's first two children are max stack and max locals: "stack=2,
        // locals=1".
        return "stack=" + std::to_string(shortChild(node, 0)) + ", locals=" + std::to_string(shortChild(node, 1));
    case T::CODE_BYTES: {
        const std::vector<unsigned char>& code = dynamic_cast<const ByteArrayAST&>(*node).getValue();
        CodeFault fault;
        // Counts instructions up to the end or the first fault: 3 bytes decoding as 2 instructions
        // give "3 bytes of code, 2 instructions", with the fault's text appended after "then".
        const std::size_t count = instructionCount(code, &fault);
        std::string text = std::to_string(code.size()) + (code.size() == 1 ? " byte of code, " : " bytes of code, ")
            + std::to_string(count) + (count == 1 ? " instruction" : " instructions");
        if (!fault.problem.empty())
            text += ", then " + fault.text();
        return text;
    }
    case T::ATTR_UNKNOWN: {
        const RefAST name = childAt(node, 0);
        // A missing name child shows as "?"; the size is the count of raw bytes kept for the
        // attribute.
        return "attribute " + (name ? name->getText() : std::string("?")) + ", "
            + std::to_string(dynamic_cast<const ByteArrayAST&>(*node).getValue().size()) + " bytes";
    }
    case T::LINE_NUMBER_ENTRY:
        return "pc " + std::to_string(shortChild(node, 0)) + " \u2192 line " + std::to_string(shortChild(node, 1));
    case T::LOCAL_VARIABLE_TABLE_ENTRY: {
        // Children are start pc, length, name, descriptor and slot; start 4 with length 10 gives
        // "pc 4–14". The sum is taken in 32 bits, so 65535 plus 10 does not wrap.
        const std::uint32_t start = shortChild(node, 0);
        std::string descriptor, name = indexMeaning(shortChild(node, 2), T::CONSTANT_UTF8);
        const std::string type = m_pool.checkedUtf8(shortChild(node, 3), descriptor) ? descriptorMeaning(descriptor) : descriptor;
        return name + ": " + type + ", " + pcRange(start, start + shortChild(node, 1)) + ", slot "
            + std::to_string(shortChild(node, 4));
    }
    case T::EXCEPTION_INFO: {
        const std::uint16_t catchType = shortChild(node, 3);
        // Children are start pc, end pc, handler pc and catch type, where catch type 0 catches
        // anything.
        return pcRange(shortChild(node, 0), shortChild(node, 1)) + " \u2192 "
            + std::to_string(shortChild(node, 2)) + ", catch "
            + (catchType == 0 ? "any" : indexMeaning(catchType, T::CONSTANT_CLASS));
    }
    case T::ATTR_STACK_MAP_LOCALS:
        // For a frame node the value is its pc offset.
        return "frame at pc " + std::to_string(value);
    case T::ITEM_UNINITIALIZED:
        return "object made by the new at pc " + std::to_string(value);
    case T::ANNOTATION:
        return annotationText(node, m_pool);
    case T::VALUE:
        return elementValueText(node, m_pool);
    case T::VALUE_PAIR: {
        const RefAST name = childAt(node, 0);
        // A pair is its name index followed by its VALUE node.
        return indexMeaning(shortValueOf(name), T::CONSTANT_UTF8) + "=" + elementValueText(childAt(node, 1), m_pool);
    }
    case T::ANNOTATION_DEFAULT:
        return "default " + elementValueText(childAt(node, 0), m_pool);
    default:
        return std::string();
    }
}
