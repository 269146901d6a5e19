/*
 * Turns a class model into the syntax tree the class-file writer takes, working out each count and
 * byte length from the bottom up as the subtrees are made. TreeBuilder::build walks fields,
 * methods and class attributes first. Each attribute passes checkName, which may add Utf8 entries
 * to the model's pool through the PoolEditor, so the pool node is built only after them. A Code
 * attribute is assembled, and its LabelPlace resolves the labels in its handlers and nested
 * attributes; outside code, kNoCode accepts only numeric offsets. Errors collect in the shared
 * Diagnostics while building goes on, but any error leaves the root null.
 */
#include "TreeAssembly.hpp"

#include "ClassFileTokenTypes.hpp"
#include "CodeAssembly.hpp"
#include "CodeTables.hpp"
#include "ParserSupport.hpp"
#include "TreeBuilding.hpp"

#include <cstring>

using T = ClassFileTokenTypes;

namespace {

// A Float or Double that gives back exactly its bits, NaNs of any payload
// included (the parser's nodes hold every NaN as the canonical one).
template <class Node, class Bits, int Type>
class ExactRealAST : public Node {
public:
    // Stores the bits big-endian, most significant byte first, so getBytes hands the writer the
    // bytes in class-file order: bits 0x3F800000 become 3F 80 00 00.
    explicit ExactRealAST(Bits bits, typename Node::value_type value) : Node(Type, value)
    {
        for (std::size_t i = 0; i < sizeof bits; ++i)
            m_bytes[i] = static_cast<unsigned char>(bits >> (8 * (sizeof bits - 1 - i)));
    }
    // Overrides the base node's bytes, so the writer emits the stored bits rather than bytes made
    // again from the value.
    const unsigned char* getBytes() override { return m_bytes; }

private:
    // Sized by the bit type: four bytes for a Float, eight for a Double.
    unsigned char m_bytes[sizeof(Bits)];
};
using ExactFloatAST = ExactRealAST<FloatAST, std::uint32_t, T::CONSTANT_FLOAT>;
using ExactDoubleAST = ExactRealAST<DoubleAST, std::uint64_t, T::CONSTANT_DOUBLE>;

// A subtree and the number of bytes the writer writes for it.
struct Built {
    // Null until the case that builds it assigns it; annotation starts with nullAST and sets the
    // node last.
    RefAST node;
    // Counts only the attribute's contents, without the six-byte name-and-length header;
    // attributeList adds those six.
    std::uint32_t length = 0;
};

// Bytes of a verification type list as written: a tag byte, plus a two-byte operand for tags 7 and
// 8. For [int, Object, top] that is 1 + 3 + 1 = 5.
std::uint32_t typesLength(const std::vector<VerificationType>& types)
{
    std::uint32_t length = 0;
    for (const VerificationType& type : types)
        length += type.tag == 7 || type.tag == 8 ? 3 : 1;
    return length;
}

// Places outside any Code: offsets are numbers and stand for themselves.
const LabelPlace kNoCode = [](const LabelRef& label, std::uint32_t& offset, std::string& error) {
    // A named label has no offset here, so it is refused; build gives this place to member and
    // class attribute lists.
    if (!label.numeric) {
        error = "the label " + label.name + " stands outside any code";
        return false;
    }
    offset = label.value;
    return true;
};

// Builds the tree once; m_built gathers name indexes and edited methods along the way, and build
// moves it out.
class TreeBuilder {
public:
    // The editor works on the model's own pool, so Utf8 entries it adds stay in `model` after
    // building.
    TreeBuilder(ClassModel& model, Diagnostics& diagnostics)
        : m_model(model), m_diagnostics(diagnostics), m_editor(model.pool, model.thisClass)
    {
    }

    BuiltClass build();

private:
    // `place` resolves labels for this attribute, `codeMoved` says the enclosing code's offsets
    // changed, and the method flag and index let a Code attribute be recorded as edited.
    Built attribute(AttributeModel& attribute, const LabelPlace& place, bool codeMoved, bool inMethod,
                    std::size_t methodIndex);
    Built code(AttributeModel& attribute, std::size_t methodIndex, bool inMethod);
    RefAST attributeList(int countType, std::vector<AttributeModel>& attributes, const LabelPlace& place,
                         bool codeMoved, std::uint32_t& length, bool inMethod = false, std::size_t methodIndex = 0);
    Built annotation(const AnnotationModel& annotation);
    Built elementValue(const ElementValueModel& value);
    RefAST verificationType(const VerificationType& type, const LabelPlace& place);
    RefAST poolNode();
    std::uint16_t offsetOf(const LabelRef& label, const LabelPlace& place);
    void checkName(const AttributeModel& attribute);
    void error(TextPosition at, const std::string& text) { m_diagnostics.errors.push_back({at, text}); }

    ClassModel& m_model;
    Diagnostics& m_diagnostics;
    PoolEditor m_editor;
    // Filled while attributes are built and returned by build even when errors leave its root
    // unset.
    BuiltClass m_built;
};

std::uint16_t TreeBuilder::offsetOf(const LabelRef& label, const LabelPlace& place)
{
    std::uint32_t offset = 0;
    std::string why;
    // On failure the error goes to the diagnostics and 0 stands in for the offset, so the tree
    // stays whole while the root ends up null.
    if (!place(label, offset, why)) {
        error(label.at, why);
        return 0;
    }
    // The place may yield a 32-bit offset; every offset field here is two bytes wide.
    if (offset > 0xFFFF) {
        error(label.at, "the offset " + std::to_string(offset) + " does not fit in 16 bits");
        return 0;
    }
    return static_cast<std::uint16_t>(offset);
}

void TreeBuilder::checkName(const AttributeModel& attribute)
{
    // A stated name index must lie inside the pool, have tag 1 (Utf8) and spell exactly the
    // attribute's name.
    if (attribute.nameIndex != 0) {
        const std::vector<PoolEntry>& slots = m_model.pool.slots;
        if (attribute.nameIndex >= slots.size() || slots[attribute.nameIndex].tag != 1 ||
            slots[attribute.nameIndex].bytes != attribute.name)
            error(attribute.at, "name=#" + std::to_string(attribute.nameIndex) + " is no Utf8 entry spelling " +
                                    attribute.name);
    } else if (m_editor.utf8(attribute.name) == 0) {
        error(attribute.at, "the constant pool is full: the attribute's name cannot be added");
    }
}

RefAST TreeBuilder::verificationType(const VerificationType& type, const LabelPlace& place)
{
    // Only Object and Uninitialized carry an operand: a pool index, or an offset resolved through
    // `place` because it points into code.
    if (type.tag == 7)
        return shortNode(T::ITEM_OBJECT, type.index);
    if (type.tag == 8)
        return shortNode(T::ITEM_UNINITIALIZED, offsetOf(type.offset, place));
    return operandlessVerificationType(type.tag);
}

Built TreeBuilder::elementValue(const ElementValueModel& value)
{
    // The length begins at 1 for the tag byte; an unknown tag is written quoted, as '$'.
    ChildList children(stringNode(T::VALUE));
    const char* label = constantValueTagLabel(static_cast<unsigned char>(value.tag));
    children.append(stringNode(T::TAG, label ? std::string(label) : std::string("'") + value.tag + "'"));
    Built built{children.parent(), 1};
    switch (value.tag) {
    // Two two-byte indexes follow the tag, so 4 bytes.
    case 'e':
        children.append(shortNode(T::TYPE, value.first));
        children.append(shortNode(T::NAME, value.second));
        built.length += 4;
        break;
    case 'c':
        children.append(shortNode(T::CLASS_INDEX, value.first));
        built.length += 2;
        break;
    case '@': {
        const Built nested = annotation(*value.annotation);
        children.append(nested.node);
        built.length += nested.length;
        break;
    }
    // A two-byte count, then each element with its own tag; an array of two constants is 1 + 2 + 3
    // + 3 = 9 bytes.
    case '[': {
        ChildList values(shortNode(T::ARRAY_VALUES, static_cast<std::uint16_t>(value.values.size())));
        built.length += 2;
        for (const ElementValueModel& element : value.values) {
            const Built nested = elementValue(element);
            values.append(nested.node);
            built.length += nested.length;
        }
        children.append(values.parent());
        break;
    }
    default:
        children.append(shortNode(T::VALUE_INDEX, value.first));
        built.length += 2;
        break;
    }
    return built;
}

Built TreeBuilder::annotation(const AnnotationModel& annotation)
{
    ChildList pairs(shortNode(T::VALUE_PAIRS, static_cast<std::uint16_t>(annotation.pairs.size())));
    // Four bytes for the type index and the pair count; each pair adds a two-byte name index and
    // its value, so one pair holding a constant makes 4 + 2 + 3 = 9.
    Built built{nullAST, 4};
    for (const auto& [name, value] : annotation.pairs) {
        ChildList pair(stringNode(T::VALUE_PAIR));
        pair.append(shortNode(T::NAME, name));
        const Built nested = elementValue(value);
        pair.append(nested.node);
        pairs.append(pair.parent());
        built.length += 2 + nested.length;
    }
    built.node = withChildren(stringNode(T::ANNOTATION), {shortNode(T::TYPE, annotation.type), pairs.parent()});
    return built;
}

RefAST TreeBuilder::attributeList(int countType, std::vector<AttributeModel>& attributes, const LabelPlace& place,
                                  bool codeMoved, std::uint32_t& length, bool inMethod, std::size_t methodIndex)
{
    // The count holds the list's size cast to 16 bits; a larger list is reported below but still
    // built.
    ChildList list(shortNode(countType, static_cast<std::uint16_t>(attributes.size())));
    // Two bytes for the count; each attribute then adds 6 for its name index and four-byte length,
    // plus its contents.
    length = 2;
    if (attributes.size() > 0xFFFF)
        error(attributes.back().at, "more than 65535 attributes in one list");
    for (AttributeModel& entry : attributes) {
        const Built built = this->attribute(entry, place, codeMoved, inMethod, methodIndex);
        list.append(built.node);
        // Uses the built length, not any stated length, so outer lengths count the bytes actually
        // written even where the text states another length for one attribute.
        length += 6 + built.length;
    }
    return list.parent();
}

Built TreeBuilder::code(AttributeModel& attribute, std::size_t methodIndex, bool inMethod)
{
    CodeModel& code = *attribute.code;
    // Assembly errors go straight into the diagnostics, and `place` then maps the code's labels,
    // and old offsets when the code moved, to their final offsets.
    const AssembledCode assembled = assembleCode(code, m_diagnostics.errors);
    const LabelPlace place = labelPlaces(code, assembled);
    if (assembled.bytes.size() > 0xFFFFFFFFull)
        error(code.at, "the code is too long");
    // Code counts as edited when assembling changed it, or when replacement bytes were given and
    // differ from what was assembled.
    const bool edited = assembled.edited || (code.replacedBytes && *code.replacedBytes != assembled.bytes);
    // Only Code inside a method is recorded, with a pointer into the model, so the model must
    // outlive the BuiltClass.
    if (inMethod && edited)
        m_built.edited.push_back({methodIndex, &attribute});

    ChildList handlers(shortNode(T::ATTR_EXCEPTIONS, static_cast<std::uint16_t>(code.handlers.size())));
    for (const ExceptionRow& row : code.handlers) {
        handlers.append(withChildren(stringNode(T::EXCEPTION_INFO),
                                     {shortNode(T::START_PC, offsetOf(row.start, place)),
                                      shortNode(T::END_PC, offsetOf(row.end, place)),
                                      shortNode(T::HANDLER_PC, offsetOf(row.handler, place)),
                                      shortNode(T::CATCH_TYPE, row.catchType)}));
    }
    if (code.handlers.size() > 0xFFFF)
        error(code.at, "more than 65535 rows in the exception table");
    std::uint32_t nestedLength = 0;
    // Nested attributes such as line and local variable tables resolve their offsets against this
    // code and learn whether it moved.
    const RefAST nested =
        attributeList(T::DEBUG_ATTRIBUTES, code.attributes, place, assembled.moved, nestedLength);
    Built built;
    built.node = withChildren(stringNode(T::ATTR_CODE),
                              {shortNode(T::MAXSTACK, code.maxStack), shortNode(T::MAXLOCALS, code.maxLocals),
                               byteArrayNode(T::CODE_BYTES, assembled.bytes), handlers.parent(), nested});
    // max_stack, max_locals and code_length take 8 bytes, the handler count 2, each handler 8.
    // Five code bytes, one handler and no nested attributes give 8 + 5 + 2 + 8 + 2 = 25.
    built.length = 8 + static_cast<std::uint32_t>(assembled.bytes.size()) + 2 +
                   8 * static_cast<std::uint32_t>(code.handlers.size()) + nestedLength;
    return built;
}

Built TreeBuilder::attribute(AttributeModel& attribute, const LabelPlace& place, bool codeMoved, bool inMethod,
                             std::size_t methodIndex)
{
    checkName(attribute);
    // Pushed before the contents are built, so a Code attribute's index comes before those of its
    // nested attributes, the order in which they are written.
    m_built.nameIndexes.push_back(attribute.nameIndex);
    // Rows beyond 65535 are reported; a stated count replaces the real one in the tree, while
    // lengths below always count the rows held.
    const auto count = [&](std::size_t rows) {
        if (rows > 0xFFFF)
            error(attribute.at, "more than 65535 rows in " + attribute.name);
        return attribute.statedCount ? *attribute.statedCount : static_cast<std::uint16_t>(rows);
    };
    Built built;
    switch (attribute.form) {
    case AttributeForm::Code:
        built = code(attribute, methodIndex, inMethod);
        break;
    case AttributeForm::ConstantValue:
        built = {shortNode(T::ATTR_CONSTANT_VALUE, attribute.indexes[0]), 2};
        break;
    case AttributeForm::SourceFile:
        built = {shortNode(T::ATTR_SOURCE_FILE, attribute.indexes[0]), 2};
        break;
    case AttributeForm::Signature:
        built = {withChildren(stringNode(T::ATTR_SIGNATURE), {shortNode(T::SIGNATURE_INDEX, attribute.indexes[0])}), 2};
        break;
    case AttributeForm::Exceptions: {
        ChildList list(shortNode(T::ATTR_EXCEPTIONS, count(attribute.indexes.size())));
        for (const std::uint16_t index : attribute.indexes)
            list.append(shortNode(T::EXCEPTION_CLASS, index));
        built = {list.parent(), 2 + 2 * static_cast<std::uint32_t>(attribute.indexes.size())};
        break;
    }
    case AttributeForm::Synthetic:
        built = {stringNode(T::ATTR_SYNTHETIC), 0};
        break;
    case AttributeForm::Deprecated:
        built = {stringNode(T::ATTR_DEPRECATED), 0};
        break;
    case AttributeForm::PMGClass:
        built = {withChildren(stringNode(T::ATTR_PMG),
                              {shortNode(T::NAME, attribute.indexes[0]), shortNode(T::CLASS_INFO, attribute.indexes[1])}),
                 4};
        break;
    case AttributeForm::EnclosingMethod:
        built = {withChildren(stringNode(T::ATTR_ENCLOSINGMETHOD), {shortNode(T::CLASS_INFO, attribute.indexes[0]),
                                                                  shortNode(T::METHOD_INFO, attribute.indexes[1])}),
                 4};
        break;
    case AttributeForm::LineNumbers: {
        ChildList list(shortNode(T::ATTR_LINE_NUMBER_TABLE, count(attribute.lines.size())));
        for (const LineNumberRow& row : attribute.lines)
            list.append(withChildren(stringNode(T::LINE_NUMBER_ENTRY),
                                     {shortNode(T::START_PC, offsetOf(row.pc, place)), shortNode(T::LINE_NUMBER, row.line)}));
        built = {list.parent(), 2 + 4 * static_cast<std::uint32_t>(attribute.lines.size())};
        break;
    }
    case AttributeForm::LocalVariables:
    case AttributeForm::LocalVariableTypes: {
        ChildList list(shortNode(T::ATTR_LOCAL_VARIABLE_TABLE, count(attribute.locals.size())));
        std::vector<unsigned char> raw;
        // LocalVariableTypes is written from these raw big-endian bytes rather than from the tree
        // list, which is built for both forms.
        const auto put2 = [&raw](std::uint32_t value) {
            raw.push_back(static_cast<unsigned char>(value >> 8));
            raw.push_back(static_cast<unsigned char>(value));
        };
        put2(attribute.statedCount ? *attribute.statedCount : static_cast<std::uint32_t>(attribute.locals.size()));
        for (const LocalVariableRow& row : attribute.locals) {
            const std::uint16_t start = offsetOf(row.start, place);
            std::uint32_t length = row.length;
            // When code moved, a numeric length would keep pointing at the old end. The old end,
            // start plus length, is resolved through `place` too, and the new length is the
            // distance between the two resolved offsets: if place maps 10 to 12 and 16 to 20,
            // start 10 with length 6 becomes 12 with length 8.
            if (codeMoved && row.start.numeric) {
                const LabelRef end = offsetLabel(row.start.value + row.length);
                std::uint32_t endOffset = 0;
                std::string why;
                if (!place(end, endOffset, why))
                    error(row.lengthAt, "the range ends at " + end.name + ", where no line stands: " + why);
                else
                    length = endOffset - start;
            }
            // Reported but still written: the cast and put2 keep only the low 16 bits.
            if (length > 0xFFFF)
                error(row.lengthAt, "the length " + std::to_string(length) + " does not fit in 16 bits");
            list.append(withChildren(stringNode(T::LOCAL_VARIABLE_TABLE_ENTRY),
                                     {shortNode(T::START_PC, start), shortNode(T::LENGTH, static_cast<std::uint16_t>(length)),
                                      shortNode(T::NAME, row.name), shortNode(T::TYPE, row.descriptor),
                                      shortNode(T::INDEX, row.slot)}));
            put2(start);
            put2(length);
            put2(row.name);
            put2(row.descriptor);
            put2(row.slot);
        }
        if (attribute.form == AttributeForm::LocalVariables) {
            // Each row is five two-byte fields, so 10 bytes after the two-byte count; the raw form
            // comes to the same size.
            built = {list.parent(), 2 + 10 * static_cast<std::uint32_t>(attribute.locals.size())};
        } else {
            const std::uint32_t size = static_cast<std::uint32_t>(raw.size());
            built = {byteArrayNode(T::ATTR_UNKNOWN, raw), size};
        }
        break;
    }
    case AttributeForm::StackMap: {
        ChildList list(shortNode(T::ATTR_STACK_MAP, count(attribute.frames.size())));
        // The two-byte frame count, then per frame an offset, a locals count and a stack count (6
        // bytes) and their types: locals [int, Object] with an empty stack add 6 + 1 + 3 = 10.
        std::uint32_t length = 2;
        for (const FrameModel& frame : attribute.frames) {
            // The locals node carries the frame's resolved offset as its value.
            ChildList locals(shortNode(T::ATTR_STACK_MAP_LOCALS, offsetOf(frame.at, place)));
            for (const VerificationType& type : frame.locals)
                locals.append(verificationType(type, place));
            ChildList stack(stringNode(T::ATTR_STACK_MAP_ITEMS));
            for (const VerificationType& type : frame.stack)
                stack.append(verificationType(type, place));
            list.append(withChildren(stringNode(T::ATTR_STACK_MAP), {locals.parent(), stack.parent()}));
            length += 6 + typesLength(frame.locals) + typesLength(frame.stack);
        }
        built = {list.parent(), length};
        break;
    }
    case AttributeForm::StackMapTable: {
        std::vector<unsigned char> raw;
        TableError problem;
        // The whole table is encoded to bytes here and written as an unknown attribute; a failure
        // names the place in the text.
        if (!writeStackMapTable(attribute.frames, place, raw, problem))
            error(problem.at, problem.text);
        const std::uint32_t size = static_cast<std::uint32_t>(raw.size());
        built = {byteArrayNode(T::ATTR_UNKNOWN, raw), size};
        break;
    }
    case AttributeForm::InnerClasses: {
        ChildList list(shortNode(T::ATTR_INNER_CLASSES, count(attribute.innerClasses.size())));
        for (const InnerClassRow& row : attribute.innerClasses)
            list.append(withChildren(stringNode(T::INNER_CLASS),
                                     {shortNode(T::INNER_CLASS_INFO, row.inner), shortNode(T::OUTER_CLASS_INFO, row.outer),
                                      shortNode(T::INNER_CLASS_NAME, row.name),
                                      shortNode(T::INNER_ACCESS_FLAGS, row.flags)}));
        built = {list.parent(), 2 + 8 * static_cast<std::uint32_t>(attribute.innerClasses.size())};
        break;
    }
    case AttributeForm::Annotations: {
        // Only the exact name RuntimeVisibleAnnotations picks the visible node type; every other
        // name of this form gets the invisible one.
        const int type = attribute.name == "RuntimeVisibleAnnotations" ? T::ATTR_RUNTIMEVISIBLEANNOTATIONS
                                                                        : T::ATTR_RUNTIMEINVISIBLEANNOTATIONS;
        ChildList list(shortNode(type, count(attribute.annotations.size())));
        built.length = 2;
        for (const AnnotationModel& entry : attribute.annotations) {
            const Built nested = annotation(entry);
            list.append(nested.node);
            built.length += nested.length;
        }
        built.node = list.parent();
        break;
    }
    case AttributeForm::AnnotationDefault: {
        const Built value = elementValue(attribute.defaultValue);
        // The contents are the element value alone, with no count.
        built = {withChildren(stringNode(T::ANNOTATION_DEFAULT), {value.node}), value.length};
        break;
    }
    case AttributeForm::Raw:
        built = {byteArrayNode(T::ATTR_UNKNOWN, attribute.bytes), static_cast<std::uint32_t>(attribute.bytes.size())};
        // Raw bytes are kept as written, so offsets inside type annotations are not updated when
        // the code moved; that gets a warning rather than an error.
        if (codeMoved && (attribute.name == "RuntimeVisibleTypeAnnotations" ||
                          attribute.name == "RuntimeInvisibleTypeAnnotations"))
            m_diagnostics.warnings.push_back(
                {attribute.at, attribute.name + " refers to offsets of the code, which moved; it is kept as written"});
        break;
    }
    // The forms written as ATTR_UNKNOWN (local variable types, StackMapTable, Raw) share one node
    // type, so the attribute's name goes in as the node's first child.
    if (built.node && built.node->getType() == T::ATTR_UNKNOWN)
        built.node->setFirstChild(stringNode(T::UNKNOWN_ATTRIBUTE_NAME, attribute.name));
    // A stated length is written even if it differs from the contents; the caller still receives
    // the real length.
    const std::uint32_t length = attribute.statedLength ? *attribute.statedLength : built.length;
    return {withChildren(intNode(T::ATTRIBUTE_INFO_LENGTH, static_cast<std::int32_t>(length)), {built.node}),
            built.length};
}

RefAST TreeBuilder::poolNode()
{
    const ConstantPoolModel& pool = m_model.pool;
    // A stated count is written as given; otherwise the count is the slot vector's size, slot 0
    // included.
    const std::uint16_t count = pool.statedCount ? *pool.statedCount : static_cast<std::uint16_t>(pool.slots.size());
    ChildList entries(shortNode(T::CONSTANT_POOL, count));
    // Index 0 is skipped; every slot from 1 appends exactly one node, so node positions match pool
    // indexes.
    for (std::size_t index = 1; index < pool.slots.size(); ++index) {
        const PoolEntry& entry = pool.slots[index];
        const auto pair = [&](int type, int first, int second) {
            return withChildren(stringNode(type), {shortNode(first, entry.first), shortNode(second, entry.second)});
        };
        RefAST node;
        switch (entry.tag) {
        case 0: node = stringNode(T::CONSTANT_CONTINUED); break;
        case PoolTag::Utf8: node = stringNode(T::CONSTANT_UTF8, entry.bytes); break;
        case PoolTag::Unicode: node = RefAST(new WStringAST(T::CONSTANT_UNICODE, entry.units)); break;
        case PoolTag::Integer:
            // The stored bits are reinterpreted as a signed 32-bit value, keeping each bit.
            node = intNode(T::CONSTANT_INTEGER, static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.bits)));
            break;
        case PoolTag::Float: {
            const auto bits = static_cast<std::uint32_t>(entry.bits);
            // The exact node keeps the bits, so NaN payloads survive while the value is still
            // given for display.
            node = RefAST(new ExactFloatAST(bits, floatFromBits(bits)));
            break;
        }
        case PoolTag::Long: node = RefAST(new LongAST(T::CONSTANT_LONG, static_cast<std::int64_t>(entry.bits))); break;
        case PoolTag::Double: node = RefAST(new ExactDoubleAST(entry.bits, doubleFromBits(entry.bits))); break;
        case PoolTag::Class: node = shortNode(T::CONSTANT_CLASS, entry.first); break;
        case PoolTag::String:
            node = withChildren(stringNode(T::CONSTANT_STRING), {shortNode(T::STRING_INDEX, entry.first)});
            break;
        case PoolTag::Fieldref: node = pair(T::CONSTANT_FIELDREF, T::CLASS_INDEX, T::NAME_AND_TYPE_INDEX); break;
        case PoolTag::Methodref: node = pair(T::CONSTANT_METHODREF, T::CLASS_INDEX, T::NAME_AND_TYPE_INDEX); break;
        case PoolTag::InterfaceMethodref:
            node = pair(T::CONSTANT_INTERFACEMETHODREF, T::CLASS_INDEX, T::NAME_AND_TYPE_INDEX);
            break;
        case PoolTag::NameAndType: node = pair(T::CONSTANT_NAMEANDTYPE, T::NAME, T::TYPE); break;
        case PoolTag::MethodHandle: node = pair(T::CONSTANT_METHODHANDLE, T::REFERENCE_KIND, T::REFERENCE_INDEX); break;
        case PoolTag::MethodType: node = shortNode(T::CONSTANT_METHODTYPE, entry.first); break;
        case PoolTag::Dynamic:
            node = pair(T::CONSTANT_DYNAMIC, T::BOOTSTRAP_METHOD_ATTR_INDEX, T::NAME_AND_TYPE_INDEX);
            break;
        case PoolTag::InvokeDynamic:
            node = pair(T::CONSTANT_INVOKEDYNAMIC, T::BOOTSTRAP_METHOD_ATTR_INDEX, T::NAME_AND_TYPE_INDEX);
            break;
        case PoolTag::Module: node = shortNode(T::CONSTANT_MODULE, entry.first); break;
        case PoolTag::Package: node = shortNode(T::CONSTANT_PACKAGE, entry.first); break;
        default: break;
        }
        // An unknown tag leaves the node null, and that null is appended as is.
        entries.append(node);
    }
    return entries.parent();
}

BuiltClass TreeBuilder::build()
{
    // Pool size before any attribute is built, to see afterwards whether checkName added Utf8
    // entries.
    const std::size_t slotsBefore = m_model.pool.slots.size();
    const auto members = [&](int countType, int infoType, int descriptorType, int attributesType,
                             std::vector<MemberModel>& list, bool methods) {
        ChildList nodes(shortNode(countType, static_cast<std::uint16_t>(list.size())));
        for (std::size_t i = 0; i < list.size(); ++i) {
            MemberModel& member = list[i];
            std::uint32_t length = 0;
            const RefAST attributes =
                attributeList(attributesType, member.attributes, kNoCode, false, length, methods, i);
            nodes.append(withChildren(stringNode(infoType),
                                      {shortNode(T::ACCESS_FLAGS, member.flags), shortNode(T::NAME, member.name),
                                       shortNode(descriptorType, member.descriptor), attributes}));
        }
        return nodes.parent();
    };
    // Fields, methods and class attributes must all be built before poolNode below, since checking
    // their names can add pool entries.
    const RefAST fields = members(T::FIELDS, T::FIELD_INFO, T::TYPE, T::FIELD_ATTRIBUTES, m_model.fields, false);
    const RefAST methods =
        members(T::METHODS, T::METHOD_INFO, T::SIGNATURE, T::METHOD_ATTRIBUTES, m_model.methods, true);
    std::uint32_t length = 0;
    const RefAST attributes = attributeList(T::ATTRIBUTES, m_model.attributes, kNoCode, false, length);
    // Added entries would disagree with a stated pool count, so this is an error rather than a
    // silent mismatch.
    if (m_model.pool.statedCount && m_model.pool.slots.size() != slotsBefore)
        error({1, 1}, "constants were added to a pool whose count is stated (count=" +
                          std::to_string(*m_model.pool.statedCount) + "): state the new count or leave it out");

    ChildList interfaces(stringNode(T::IMPLEMENTS));
    for (const std::uint16_t index : m_model.interfaces)
        interfaces.append(shortNode(T::CLASS_INFO, index));
    const RefAST header =
        withChildren(stringNode((m_model.flags & 0x0200) ? T::THIS_INTERFACE : T::THIS_CLASS),
                     {shortNode(T::ACCESS_FLAGS, m_model.flags), shortNode(T::CLASS_INFO, m_model.thisClass),
                      withChildren(stringNode(T::EXTENDS), {shortNode(T::CLASS_INFO, m_model.superClass)}),
                      interfaces.parent()});
    const RefAST magic = byteArrayNode(T::MAGIC_NUMBER, {0xCA, 0xFE, 0xBA, 0xBE});
    ChildList top;
    top.append(magic);
    // Minor before major, the order the class file holds them.
    top.append(withChildren(stringNode(T::VERSION),
                            {shortNode(T::MINOR, m_model.minor), shortNode(T::MAJOR, m_model.major)}));
    top.append(poolNode());
    top.append(header);
    top.append(fields);
    top.append(methods);
    top.append(attributes);
    // Errors from reading, assembling or building all leave the root null; nameIndexes and edited
    // are returned in either case.
    if (m_diagnostics.errors.empty())
        m_built.root = top.first();
    return std::move(m_built);
}

} // namespace

BuiltClass buildClassTree(ClassModel& model, Diagnostics& diagnostics)
{
    // A fresh builder for each call, since build moves its gathered results out.
    return TreeBuilder(model, diagnostics).build();
}
