/*
 * Turns a parsed class file into a ComparedItem tree, either by what it means or node by node, and
 * hands the trees of two classes to compareItems. MeaningBuilder reads the version, header,
 * fields, methods and attributes. It resolves pool indexes to what they name, so pools numbered
 * differently can compare equal, and keys fields and methods by name and descriptor. Code becomes
 * instruction items whose offsets are turned into instruction numbers through a CodeOffsets that
 * MeaningBuilder swaps in for each Code attribute. rawItem instead mirrors the node tree,
 * labelling nodes through the caller's NodeLabel.
 */
#include "ClassComparison.hpp"

#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "Declarations.hpp"
#include "Disassembler.hpp"

#include <cstdio>

using T = ClassFileTokenTypes;
using Order = ComparedItem::Order;

namespace {

// Beyond this many bytes, rawBytesValue shows only a prefix of this length.
constexpr std::size_t kShownRawBytes = 32;

std::string hexBytes(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, giving two lowercase hex digits per byte.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Raw bytes as a value: all of them when few, else the first ones, the
// length and a checksum of all, so that any change still shows.
std::string rawBytesValue(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() <= kShownRawBytes)
        return hexBytes(bytes.data(), bytes.size());
    // The 32-bit FNV-1a offset basis and prime; the hash covers every byte, the shown prefix
    // included. Example: 40 bytes give 64 hex digits for the first 32, then "... (40 bytes, FNV-1a
    // " and eight hex digits.
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    char tail[64];
    std::snprintf(tail, sizeof tail, "... (%zu bytes, FNV-1a %08x)", bytes.size(), hash);
    return hexBytes(bytes.data(), kShownRawBytes) + tail;
}

// Nodes whose value is an index into the constant pool.
bool holdsPoolIndex(int type)
{
    // A bare pool index would differ between classes whose pools are ordered differently, so
    // setNodeValue shows these as poolText of the index.
    switch (type) {
    case T::ATTR_CONSTANT_VALUE:
    case T::ATTR_SOURCE_FILE:
    case T::EXCEPTION_CLASS:
    case T::CATCH_TYPE:
    case T::NAME:
    case T::TYPE:
    case T::CLASS_INFO:
    case T::METHOD_INFO: // in EnclosingMethod: a NameAndType
    case T::CLASS_INDEX:
    case T::VALUE_INDEX:
    case T::SIGNATURE_INDEX:
    case T::INNER_CLASS_INFO:
    case T::OUTER_CLASS_INFO:
    case T::INNER_CLASS_NAME:
    case T::ITEM_OBJECT:
        return true;
    default:
        return false;
    }
}

// Nodes whose value counts their children, which are compared instead.
bool holdsCount(int type)
{
    // setNodeValue gives such nodes no value, so a different count shows only as added or missing
    // children.
    switch (type) {
    case T::ATTR_LINE_NUMBER_TABLE:
    case T::ATTR_LOCAL_VARIABLE_TABLE:
    case T::ATTR_EXCEPTIONS:
    case T::ATTR_STACK_MAP:
    case T::ATTR_INNER_CLASSES:
    case T::ATTR_RUNTIMEVISIBLEANNOTATIONS:
    case T::ATTR_RUNTIMEINVISIBLEANNOTATIONS:
    case T::VALUE_PAIRS:
    case T::ARRAY_VALUES:
        return true;
    default:
        return false;
    }
}

// Nodes whose value is an offset in the code of the enclosing method.
bool holdsCodeOffset(int type)
{
    // An offset shifts with any change in earlier code, so setNodeValue also records it as an
    // instruction reference through CodeOffsets.
    return type == T::START_PC || type == T::END_PC || type == T::HANDLER_PC || type == T::ATTR_STACK_MAP_LOCALS
        || type == T::ITEM_UNINITIALIZED;
}

std::string typeNameOf(const RefAST& node)
{
    const char* name = node->typeName();
    // A type without a name shows as its type number in angle brackets.
    return name ? name : "<" + std::to_string(node->getType()) + ">";
}

// "#12" and the like removed, for lines of decoded attributes whose pool
// numbers differ while what they name (in the comment) is the same.
std::string withoutPoolNumbers(const std::string& text)
{
    // Example: "ldc #12 // x" becomes "ldc # // x". The '#' stays and only the digits directly
    // after it are dropped.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '#') {
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
                ++i;
        }
    }
    return out;
}

// Where each offset of a method's code lies in its instructions.
class CodeOffsets {
public:
    CodeOffsets() = default;
    // Every slot starts at -1 and is overwritten only where an instruction starts; the extra slot
    // at codeLength stands for the end of the code.
    CodeOffsets(const Disassembly& code, std::size_t codeLength) : m_index(codeLength + 1, -1)
    {
        for (std::size_t i = 0; i < code.instructions.size(); ++i)
            m_index[code.instructions[i].offset] = static_cast<std::int64_t>(i);
        // The end of the code is a place that ranges end at.
        if (!code.faulted)
            m_index[codeLength] = static_cast<std::int64_t>(code.instructions.size());
    }

    // The instruction number at `offset`, or -(offset + 1) when no
    // instruction starts there.
    std::int64_t ref(std::uint32_t offset) const
    {
        // Example: instructions at offsets 0, 1 and 4 in 7 bytes of code give ref(4) = 2, ref(7) =
        // 3 and ref(2) = -3. Negative results keep offsets distinct from each other and from
        // instruction numbers.
        if (offset < m_index.size() && m_index[offset] >= 0)
            return m_index[offset];
        return -static_cast<std::int64_t>(offset) - 1;
    }

private:
    std::vector<std::int64_t> m_index;
};

// Builds the meaning tree of one class in a single build call. m_bootstrapMethods must be filled
// before any code is built, since operandText reads it. m_offsets and m_lastStart belong to the
// Code attribute currently being built.
class MeaningBuilder {
public:
    MeaningBuilder(const RefAST& root, const std::set<std::string>& ignored)
        : m_root(root), m_pool(root), m_ignored(ignored) {}

    ComparedItem build()
    {
        ComparedItem top;
        // A null root yields an empty top item.
        if (!m_root)
            return top;
        const ClassNodes nodes(m_root);
        if (RefAST version = siblingOfType(m_root, T::VERSION)) {
            // Shown as major then minor, joined by a dot.
            top.children.emplace_back("VERSION", std::to_string(shortValue(childOfType(version, T::MAJOR))) + "."
                                                     + std::to_string(shortValue(childOfType(version, T::MINOR))));
        }
        // Comes before the members so that operandText, used by their instructions, can name
        // bootstrap methods by what they are.
        readBootstrapMethods(attributesUnder(nodes.attributes));
        const bool isInterface = nodes.header && nodes.header->getType() == T::THIS_INTERFACE;
        if (nodes.header) {
            top.children.emplace_back("ACCESS_FLAGS", flagsText(shortValue(childOfType(nodes.header, T::ACCESS_FLAGS))));
            top.children.emplace_back("THIS_CLASS", poolText(shortValue(childOfType(nodes.header, T::CLASS_INFO))));
            top.children.emplace_back(
                "EXTENDS", poolText(shortValue(childOfType(childOfType(nodes.header, T::EXTENDS), T::CLASS_INFO))));
            ComparedItem interfaces("IMPLEMENTS");
            for (const RefAST& each : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO))
                interfaces.children.emplace_back(poolText(shortValue(each)));
            top.children.push_back(std::move(interfaces));
        }
        top.children.push_back(members("FIELDS", nodes.fields, T::FIELD_INFO, isInterface));
        top.children.push_back(members("METHODS", nodes.methods, T::METHOD_INFO, isInterface));
        ComparedItem attributes("ATTRIBUTES");
        addAttributes(attributes, nodes.attributes);
        top.children.push_back(std::move(attributes));
        return top;
    }

private:
    static std::string flagsText(std::uint16_t flags)
    {
        char text[8];
        // Four hex digits with a 0x prefix fit with the terminator in eight characters.
        std::snprintf(text, sizeof text, "0x%04x", flags);
        return text;
    }

    // What a pool index names; 0 names nothing (no super class, any exception).
    std::string poolText(std::uint32_t index) const { return index == 0 ? "none" : m_pool.describe(index); }

    // The entries of the BootstrapMethods attribute, each as what its
    // method handle and arguments resolve to; empty when the class has none
    // or the attribute does not hold together.
    void readBootstrapMethods(const std::vector<AttributeNode>& attributes)
    {
        const AttributeNode* found = findRawAttribute(attributes, "BootstrapMethods");
        if (!found)
            return;
        const std::vector<unsigned char>& info = *found->raw;
        std::size_t at = 0;
        // Reads a big-endian u2 and refuses to read past the end. Any short read returns at once,
        // leaving m_bootstrapMethods untouched.
        auto u2 = [&](std::uint16_t& value) {
            if (at + 2 > info.size())
                return false;
            value = static_cast<std::uint16_t>(info[at] << 8 | info[at + 1]);
            at += 2;
            return true;
        };
        std::uint16_t count = 0;
        if (!u2(count))
            return;
        std::vector<std::string> texts;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t handle = 0, argumentCount = 0;
            if (!u2(handle) || !u2(argumentCount))
                return;
            // Example: an entry with a handle and two arguments becomes the handle's kind and
            // description, then " (", the two arguments joined by ", ", and ")".
            std::string text = kindAndText(handle) + " (";
            for (std::uint16_t k = 0; k < argumentCount; ++k) {
                std::uint16_t argument = 0;
                if (!u2(argument))
                    return;
                text += (k ? ", " : "") + kindAndText(argument);
            }
            texts.push_back(text + ")");
        }
        // Assigned only after every entry has been read.
        m_bootstrapMethods = std::move(texts);
    }

    std::string kindAndText(std::uint32_t index) const
    {
        const RefAST entry = m_pool.entry(index);
        const char* kind = entry ? ConstantPoolView::kindName(entry->getType()) : "";
        // When the pool view has no entry at the index, no kind prefix is added, only the
        // description.
        return std::string(kind) + (*kind ? " " : "") + m_pool.describe(index);
    }

    // An instruction's pool operand as what it means. A dynamic constant or
    // call site names its bootstrap method by its place in the
    // BootstrapMethods table, which is no meaning: the method itself is.
    std::string operandText(std::uint32_t index) const
    {
        const RefAST entry = m_pool.entry(index);
        const int type = entry ? entry->getType() : 0;
        // Pool operands other than dynamic constants and call sites use the pool view's
        // instruction comment.
        if (type != T::CONSTANT_INVOKEDYNAMIC && type != T::CONSTANT_DYNAMIC)
            return m_pool.instructionComment(index);
        const std::uint16_t bootstrap = shortValue(childOfType(entry, T::BOOTSTRAP_METHOD_ATTR_INDEX));
        std::string text = std::string(ConstantPoolView::kindName(type)) + " "
            + m_pool.describe(shortValue(childOfType(entry, T::NAME_AND_TYPE_INDEX))) + " bootstrap ";
        // An index outside the table is shown by number with a note; this includes every index
        // when the table was never read.
        text += bootstrap < m_bootstrapMethods.size() ? m_bootstrapMethods[bootstrap]
                                                      : "#" + std::to_string(bootstrap) + " (not in BootstrapMethods)";
        return text;
    }

    ComparedItem members(const char* label, const RefAST& list, int infoType, bool isInterface)
    {
        ComparedItem group(label);
        for (const RefAST& info : childrenOfType(list, infoType)) {
            const MemberNodes member(info);
            std::string name, descriptor;
            m_pool.utf8At(member.nameIndex, name);
            m_pool.utf8At(member.descriptorIndex, descriptor);
            // The label is the declaration text, while the key, name and descriptor joined by ':',
            // lets a member pair with its counterpart even when its declaration changed.
            ComparedItem item(infoType == T::FIELD_INFO ? fieldDeclaration(info, m_pool)
                                                        : methodDeclaration(info, m_pool, isInterface));
            item.key = name + ':' + descriptor;
            item.children.emplace_back("ACCESS_FLAGS", flagsText(member.accessFlags));
            addAttributes(item, childOfType(info, infoType == T::FIELD_INFO ? T::FIELD_ATTRIBUTES : T::METHOD_ATTRIBUTES));
            group.children.push_back(std::move(item));
        }
        return group;
    }

    void addAttributes(ComparedItem& owner, const RefAST& countNode)
    {
        for (const AttributeNode& attribute : attributesUnder(countNode)) {
            // Attributes with no kind node are left out.
            if (!attribute.kind)
                continue;
            const std::string name = attributeName(attribute.kind);
            // Attributes named in the ignored set are left out of the tree.
            if (m_ignored.count(name))
                continue;
            owner.children.push_back(attributeItem(name, attribute));
        }
    }

    ComparedItem attributeItem(const std::string& name, const AttributeNode& attribute)
    {
        const RefAST& kind = attribute.kind;
        if (kind->getType() == T::ATTR_CODE)
            return codeItem(name, kind);
        ComparedItem item(name);
        if (attribute.raw) {
            // A raw attribute is shown in one of three ways: the resolved bootstrap methods,
            // decoded lines when a decoder exists, or its bytes as a value.
            if (name == "BootstrapMethods" && !m_bootstrapMethods.empty()) {
                // Compared as a set: instructions name their entries by meaning, not by place.
                for (const std::string& entry : m_bootstrapMethods)
                    item.children.emplace_back(entry);
            } else if (hasAttributeDecoder(name))
                addDecodedLines(item, name, *attribute.raw);
            else
                item.value = rawBytesValue(*attribute.raw);
            return item;
        }
        // A parsed attribute becomes its node tree, with children compared in sequence.
        setNodeValue(item, kind);
        item.order = Order::Sequence;
        for (RefAST child = kind->getFirstChild(); child; child = child->getNextSibling())
            item.children.push_back(nodeItem(child));
        return item;
    }

    void addDecodedLines(ComparedItem& item, const std::string& name, const std::vector<unsigned char>& info)
    {
        const DecodedAttribute decoded = decodeAttribute(name, info, m_pool);
        item.order = Order::Sequence;
        for (const DecodedLine& line : decoded.lines) {
            ComparedItem each(line.comment.empty() ? line.text : line.text + " // " + line.comment);
            // The key drops pool numbers, so lines that name the same thing under different
            // indexes share a key; the label keeps the numbers for display.
            each.key = withoutPoolNumbers(each.label);
            item.children.push_back(std::move(each));
        }
        if (!decoded.complete)
            item.children.emplace_back("error: " + decoded.errorText());
    }

    // A node of a known attribute, compared as what it means.
    ComparedItem nodeItem(const RefAST& node)
    {
        ComparedItem item(typeNameOf(node));
        setNodeValue(item, node);
        item.order = Order::Sequence;
        for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
            item.children.push_back(nodeItem(child));
        return item;
    }

    void setNodeValue(ComparedItem& item, const RefAST& node)
    {
        const int type = node->getType();
        if (holdsCount(type))
            return;
        // Only ShortAST nodes are read as numbers; every other node takes its text as the value.
        const auto* number = dynamic_cast<const ShortAST*>(node.get());
        if (number && holdsPoolIndex(type)) {
            item.value = poolText(number->getValue());
        } else if (number && holdsCodeOffset(type)) {
            item.value = std::to_string(number->getValue());
            item.codeRefs.push_back(m_offsets.ref(number->getValue()));
        } else if (number && type == T::LENGTH) {
            // A local variable's range: compared by the instruction it ends at.
            const std::uint32_t start = shortValue(m_lastStart);
            item.value = std::to_string(number->getValue());
            item.codeRefs.push_back(m_offsets.ref(start + number->getValue()));
        } else {
            item.value = node->getText();
        }
        if (type == T::START_PC)
            m_lastStart = node;
    }

    ComparedItem codeItem(const std::string& name, const RefAST& code)
    {
        ComparedItem item(name);
        // Marks the item as a Code attribute scope; the shown code does not read the flag.
        item.codeScope = true;
        item.children.emplace_back("MAXSTACK", std::to_string(shortValue(childOfType(code, T::MAXSTACK))));
        item.children.emplace_back("MAXLOCALS", std::to_string(shortValue(childOfType(code, T::MAXLOCALS))));

        static const std::vector<unsigned char> none;
        const std::vector<unsigned char>* bytes = byteArrayValue(childOfType(code, T::CODE_BYTES));
        // A Code node without bytes is treated as empty code.
        if (!bytes)
            bytes = &none;
        const Disassembly disassembly = disassemble(bytes->data(), bytes->size());
        // The outer offsets are saved here and restored at the end, so this code's offsets cover
        // its instructions, exception table and debug attributes.
        const CodeOffsets outer = m_offsets;
        m_offsets = CodeOffsets(disassembly, bytes->size());

        ComparedItem instructions;
        // With no label, this item adds no row of its own in the aligned view; its instructions
        // sit directly under the Code row.
        instructions.key = "\x01instructions";
        instructions.order = Order::Instructions;
        for (const Instruction& instruction : disassembly.instructions)
            instructions.children.push_back(instructionItem(instruction));
        if (disassembly.faulted) {
            ComparedItem fault("error: " + disassembly.fault.text());
            const std::size_t at = disassembly.fault.offset;
            // The fault is keyed by its problem and the hex of the bytes from the fault offset to
            // the end of the code.
            fault.key = disassembly.fault.problem + ' ' + hexBytes(bytes->data() + at, bytes->size() - at);
            instructions.children.push_back(std::move(fault));
        }
        ComparedItem handlers("EXCEPTION_TABLE");
        handlers.order = Order::Sequence;
        for (const RefAST& entry : childrenOfType(childOfType(code, T::ATTR_EXCEPTIONS), T::EXCEPTION_INFO))
            handlers.children.push_back(nodeItem(entry));

        // An instruction that code jumps to pairs only with one that code
        // jumps to: of two equal aload_2, the one where branches meet is the
        // counterpart of the one where they met before.
        std::vector<bool> jumpedTo(instructions.children.size(), false);
        auto markTargets = [&](const ComparedItem& from) {
            for (const std::int64_t ref : from.codeRefs) {
                // Negative references point at no instruction and mark nothing.
                if (ref >= 0 && static_cast<std::size_t>(ref) < jumpedTo.size())
                    jumpedTo[static_cast<std::size_t>(ref)] = true;
            }
        };
        for (const ComparedItem& instruction : instructions.children)
            markTargets(instruction);
        for (const ComparedItem& handler : handlers.children) {
            for (const ComparedItem& part : handler.children) {
                // Only handler starts are jump targets; the start and end of a range are not.
                if (part.label == "HANDLER_PC")
                    markTargets(part);
            }
        }
        for (std::size_t i = 0; i < jumpedTo.size(); ++i) {
            if (jumpedTo[i])
                instructions.children[i].pairingHint = "jumped to";
        }
        item.children.push_back(std::move(instructions));
        item.children.push_back(std::move(handlers));

        // Built before m_offsets is restored, so the offsets in the debug attributes resolve
        // against this code.
        addAttributes(item, childOfType(code, T::DEBUG_ATTRIBUTES));
        m_offsets = outer;
        return item;
    }

    ComparedItem instructionItem(const Instruction& instruction)
    {
        const std::string mnemonic = instruction.mnemonic();
        std::string operands;  // compared
        std::string targets;   // shown only: the offsets branched to
        ComparedItem item;
        auto addTarget = [&](const std::string& prefix, std::uint32_t target) {
            targets += prefix + std::to_string(target);
            item.codeRefs.push_back(m_offsets.ref(target));
        };
        switch (instruction.info->layout) {
        case OperandLayout::None:
        // A wide prefix adds no operand text here.
        case OperandLayout::Wide:
            break;
        case OperandLayout::Local:
            operands = std::to_string(instruction.local);
            break;
        case OperandLayout::LocalIncrement:
            operands = std::to_string(instruction.local) + ", " + std::to_string(instruction.value);
            break;
        case OperandLayout::SignedByte:
        case OperandLayout::SignedShort:
            operands = std::to_string(instruction.value);
            break;
        case OperandLayout::PoolIndexByte:
        case OperandLayout::PoolIndex:
        case OperandLayout::DynamicCall:
            operands = operandText(instruction.poolIndex);
            break;
        case OperandLayout::InterfaceCall:
        case OperandLayout::MultiArray:
            operands = operandText(instruction.poolIndex) + ", " + std::to_string(instruction.value);
            break;
        case OperandLayout::ArrayType: {
            const char* element = newarrayTypeName(static_cast<std::uint8_t>(instruction.value));
            // An unknown newarray element type shows as its number.
            operands = element ? element : std::to_string(instruction.value);
            break;
        }
        case OperandLayout::Branch:
        case OperandLayout::WideBranch:
            addTarget("", instruction.target);
            break;
        case OperandLayout::TableSwitch:
        case OperandLayout::LookupSwitch:
            for (const SwitchCase& each : instruction.cases) {
                operands += (operands.empty() ? "" : " ") + std::to_string(each.match);
                // Example: cases 1 to 30 and 2 to 40, with default 50, give operands "1 2" and
                // targets "{ 1: 30, 2: 40, default: 50 }", plus three code references.
                addTarget(targets.empty() ? "{ " + std::to_string(each.match) + ": " : ", " + std::to_string(each.match) + ": ",
                          each.target);
            }
            addTarget(targets.empty() ? "{ default: " : ", default: ", instruction.target);
            targets += " }";
            break;
        }
        // Targets stay out of the key, so a jump compares by mnemonic and by its codeRefs rather
        // than by byte offset. Example: a goto at 10 to 20 gets key "goto" and label "10: goto
        // 20".
        item.key = mnemonic + (operands.empty() ? "" : " " + operands);
        item.label = std::to_string(instruction.offset) + ": " + item.key + (targets.empty() ? "" : " " + targets);
        return item;
    }

    RefAST m_root;
    ConstantPoolView m_pool;
    const std::set<std::string>& m_ignored;
    CodeOffsets m_offsets;
    // The last START_PC node seen; the LENGTH that follows it reads it.
    RefAST m_lastStart;
    std::vector<std::string> m_bootstrapMethods;
};

// Mirrors a node and all its children. Children of the constant pool are numbered from 1 in order,
// and the number is passed to the label callback; other nodes get -1. Keys are type names, and
// labels are compared as well.
ComparedItem rawItem(const RefAST& node, int poolNumber, const NodeLabel& label, const std::set<std::string>& ignored)
{
    ComparedItem item(label(poolNumber, node));
    item.key = typeNameOf(node);
    item.labelCompared = true;
    item.order = Order::Sequence;
    const bool numbered = node->getType() == T::CONSTANT_POOL;
    int number = 1;
    for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling()) {
        const int childNumber = numbered ? number++ : -1;
        // Skips an attribute whose first child names an ignored attribute. Its number has already
        // been taken, so the numbering of later children is unchanged.
        if (child->getType() == T::ATTRIBUTE_INFO_LENGTH && child->getFirstChild()
            && ignored.count(attributeName(child->getFirstChild())))
            continue;
        item.children.push_back(rawItem(child, childNumber, label, ignored));
    }
    return item;
}

} // namespace

ComparedItem meaningItems(const RefAST& classRoot, const std::set<std::string>& ignoredAttributes)
{
    return MeaningBuilder(classRoot, ignoredAttributes).build();
}

ComparedItem rawItems(const RefAST& classRoot, const NodeLabel& label, const std::set<std::string>& ignoredAttributes)
{
    ComparedItem top;
    top.order = Order::Sequence;
    // The top item holds the root and each of its siblings.
    for (RefAST node = classRoot; node; node = node->getNextSibling())
        top.children.push_back(rawItem(node, -1, label, ignoredAttributes));
    return top;
}

std::vector<Difference> compareClasses(const RefAST& left, const RefAST& right, const ComparisonOptions& options)
{
    // The raw tree is used only when raw is asked for and a label callback is given; otherwise
    // both classes are compared by meaning.
    if (options.raw && options.rawLabel) {
        return compareItems(rawItems(left, options.rawLabel, options.ignoredAttributes),
                            rawItems(right, options.rawLabel, options.ignoredAttributes));
    }
    return compareItems(meaningItems(left, options.ignoredAttributes), meaningItems(right, options.ignoredAttributes));
}
