/*
 * Checks one method's Code attribute and adds what it finds to the problems of the shared
 * CheckedClass. checkCode reads max_locals and the code bytes first and checks the lengths and the
 * exception table. It then walks the debug attributes, collecting the LocalVariableTable and
 * LocalVariableTypeTable entries as keys that are matched only after all attributes are read.
 * Last, it decodes the whole code array; only if that succeeds are the instructions, their branch
 * and switch targets, local indexes and constant-pool operands checked, followed by the handler
 * boundaries.
 */
#include "CodeChecks.hpp"

#include "Disassembler.hpp"
#include "FormatNames.hpp"

#include <algorithm>
#include <tuple>

namespace formatcheck {
namespace {

// Takes its constructor from AreaCheck and reports through it, so every problem lands in the
// CheckedClass the check was built on.
class CodeChecks : AreaCheck {
public:
    using AreaCheck::AreaCheck;

    // The order matters. The entry keys gathered in the attribute loop are compared only once the
    // loop ends, and the instructions are decoded last because the handler checks need their start
    // offsets.
    void checkCode(const RefAST& code, const std::string& owner, int argumentSlots)
    {
        const std::uint16_t maxLocals = shortValue(childOfType(code, T::MAXLOCALS));
        const RefAST codeNode = childOfType(code, T::CODE_BYTES);
        const std::vector<unsigned char>* bytes = byteArrayValue(codeNode);
        // A Code node without a byte array counts as length 0, which reports CodeLength and skips
        // the instruction checks.
        const std::uint32_t codeLength = bytes ? static_cast<std::uint32_t>(bytes->size()) : 0;
        const ByteRange codeRange = rangeOf(codeNode);
        // A -1 from an illegal descriptor skips this check. For example, an instance method (JI)V
        // takes 1 + 2 + 1 = 4 slots, so a max_locals of 3 is reported.
        if (argumentSlots >= 0 && argumentSlots > maxLocals)
            report(CodeMaxLocals, rangeOf(childOfType(code, T::MAXLOCALS)), owner,
                   "max_locals " + std::to_string(maxLocals) + ", parameters " + std::to_string(argumentSlots));
        if (codeLength == 0 || codeLength > 65535) {
            // The u4 code_length stands in the four bytes just before the code bytes; the start is
            // clamped to 0 so it cannot go below the start of the file.
            const ByteRange lengthRange{codeRange.start >= 4 ? codeRange.start - 4 : 0, codeRange.start};
            report(CodeLength, lengthRange, owner, std::to_string(codeLength));
        }

        const RefAST handlers = childOfType(code, T::ATTR_EXCEPTIONS);
        const std::vector<RefAST> entries = childrenOfType(handlers, T::EXCEPTION_INFO);
        for (const RefAST& entry : entries) {
            const std::uint16_t start = shortValue(childOfType(entry, T::START_PC));
            const std::uint16_t end = shortValue(childOfType(entry, T::END_PC));
            const std::uint16_t handler = shortValue(childOfType(entry, T::HANDLER_PC));
            const std::string item = owner + " / EXCEPTION_TABLE";
            // The range must be non-empty and lie within the code: [5, 5) fails, as does end 20 in
            // code of length 16. The handler is judged only when the range itself is fine, so each
            // entry gives at most one ExceptionRange problem.
            if (!(start < end && end <= codeLength))
                report(ExceptionRange, rangeOf(entry), item,
                       "range [" + std::to_string(start) + ", " + std::to_string(end) + ") in code of length " +
                           std::to_string(codeLength));
            else if (handler >= codeLength)
                report(ExceptionRange, rangeOf(entry), item,
                       "handler " + std::to_string(handler) + " in code of length " + std::to_string(codeLength));
            const RefAST catchType = childOfType(entry, T::CATCH_TYPE);
            // A catch_type of 0 catches everything and names no entry, so only a nonzero one must
            // be a Class.
            if (shortValue(catchType) != 0)
                requireEntry(AttributeIndex, catchType, T::CONSTANT_CLASS, item);
        }

        // Remembers the attribute names met so far, so that a repeated StackMapTable can be
        // reported.
        OnceOnly once;
        LocalVariableKeys keys;
        for (const AttributeNode& attribute : attributesUnder(childOfType(code, T::DEBUG_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            // Every debug attribute gets its declared length checked, whatever its name.
            checkDeclaredLength(attribute, item);
            if (name == "LineNumberTable") {
                for (const antlr::AST* line = attribute.kind->getFirstChild().get(); line;
                     line = line->getNextSibling().get()) {
                    std::uint16_t pc = 0;
                    // An entry whose start_pc cannot be read is skipped, not reported here. A
                    // start_pc at or past the code's end is reported at the bytes of the entry's
                    // first child.
                    if (line->getType() == T::LINE_NUMBER_ENTRY && readShorts(line, {T::START_PC}, &pc) && pc >= codeLength)
                        report(LineNumberPc, static_cast<const ValueAST*>(line->getFirstChild().get())->byteRange(), item,
                               "start_pc " + std::to_string(pc));
                }
            } else if (name == "LocalVariableTable" && !attribute.raw) {
                for (const antlr::AST* entry = attribute.kind->getFirstChild().get(); entry;
                     entry = entry->getNextSibling().get()) {
                    // Filled in field order: start_pc, length, name, descriptor, index. The key
                    // leaves out the descriptor (v[3]) because the two tables' descriptors differ.
                    std::uint16_t v[5] = {};
                    if (entry->getType() != T::LOCAL_VARIABLE_TABLE_ENTRY ||
                        !readShorts(entry, {T::START_PC, T::LENGTH, T::NAME, T::TYPE, T::INDEX}, v))
                        continue;
                    const ByteRange range = static_cast<const ValueAST*>(entry)->byteRange();
                    const LocalVariableKey key{v[0], v[1], v[2], v[4]};
                    // false marks a LocalVariableTable entry: its descriptor must be a legal field
                    // descriptor, and J or D takes a second slot.
                    checkLocalVariable(key.start, key.length, key.name, v[3], key.slot, codeLength, maxLocals, false, range,
                                       item);
                    keys.variables.push_back({key, range});
                }
            } else if (name == "LocalVariableTypeTable" && attribute.raw && m_major >= kJava5) {
                checkLocalVariableTypes(attribute, codeLength, maxLocals, item, keys);
            } else if (name == "StackMapTable" && m_major >= kJava6 && once.seen(name)) {
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
            }
        }

        // Runs after the loop because a LocalVariableTypeTable may come before the
        // LocalVariableTable it must match.
        checkLocalVariableKeys(keys, owner);
        if (bytes && codeLength > 0)
            checkInstructions(*bytes, codeNode, entries, maxLocals, owner);
    }

    // Tests in a fixed order and reports only the first failure, so each entry gives at most one
    // LocalVariable problem. The sums are taken in 32 bits from 16-bit values, so they cannot
    // wrap: start 10 and length 5 in code of length 12 gives "range ends at 15".
    void checkLocalVariable(std::uint32_t start, std::uint32_t length, std::uint32_t nameIndex, std::uint32_t typeIndex,
                            std::uint32_t slot, std::uint32_t codeLength, std::uint16_t maxLocals, bool typeTable,
                            ByteRange range, const std::string& item)
    {
        std::string wrong;
        if (start >= codeLength)
            wrong = "start_pc " + std::to_string(start) + " in code of length " + std::to_string(codeLength);
        else if (start + length > codeLength)
            wrong = "range ends at " + std::to_string(start + length) + " past the code";
        else if (!isUtf8(nameIndex))
            wrong = "name: " + m_pool.wrongReference(nameIndex, T::CONSTANT_UTF8);
        else if (!isUtf8(typeIndex))
            wrong = "descriptor: " + m_pool.wrongReference(typeIndex, T::CONSTANT_UTF8);
        else if (!isLegalFieldName(utf8(nameIndex), m_major))
            wrong = "name \"" + utf8(nameIndex) + "\"";
        else if (!typeTable && !isLegalFieldDescriptor(utf8(typeIndex), m_major))
            wrong = "descriptor \"" + utf8(typeIndex) + "\"";
        else {
            const std::string descriptor = utf8(typeIndex);
            // A long or double in the LocalVariableTable also uses slot + 1. For example, "J" at
            // slot 2 needs max_locals of at least 4, so a max_locals of 3 is reported. Type-table
            // entries (typeTable true) hold signatures and get no extra slot.
            const std::uint32_t extra = !typeTable && (descriptor == "J" || descriptor == "D") ? 1 : 0;
            if (slot + extra >= maxLocals)
                wrong = "slot " + std::to_string(slot) + " with max_locals " + std::to_string(maxLocals);
        }
        if (!wrong.empty())
            report(LocalVariable, range, item, wrong);
    }

    // What the JVM matches the entries of LocalVariableTable and
    // LocalVariableTypeTable by: the name by its index, not its text.
    struct LocalVariableKey {
        std::uint32_t start, length, name, slot;
        // Compares field by field in declaration order, so entries sort by start, then length,
        // name index and slot.
        bool operator<(const LocalVariableKey& other) const
        {
            return std::tie(start, length, name, slot) < std::tie(other.start, other.length, other.name, other.slot);
        }
    };
    struct KeyedEntry {
        LocalVariableKey key;
        ByteRange range;
        // Compares only the key, so stable_sort keeps entries with equal keys in file order, and a
        // duplicate is reported at the later one.
        bool operator<(const KeyedEntry& other) const { return key < other.key; }
    };
    struct LocalVariableKeys {
        // The LocalVariableTable entries and the LocalVariableTypeTable entries, each with the
        // bytes to report at.
        std::vector<KeyedEntry> variables, types;
    };

    // Checked only when the method has LocalVariableTable entries at all.
    void checkLocalVariableKeys(LocalVariableKeys& keys, const std::string& owner)
    {
        // With no LocalVariableTable entries, type-table entries without a match are not reported
        // either.
        if (keys.variables.empty())
            return;
        const std::string variables = owner + " / LocalVariableTable";
        const std::string types = owner + " / LocalVariableTypeTable";
        // Sorted, so that equal keys stand together and are found by halves.
        std::stable_sort(keys.variables.begin(), keys.variables.end());
        for (std::size_t i = 1; i < keys.variables.size(); ++i) {
            const KeyedEntry& entry = keys.variables[i];
            // After sorting, a key that is not greater than its predecessor is equal to it.
            // Duplicates count only from kJava5 on.
            if (!(keys.variables[i - 1].key < entry.key) && m_major >= kJava5)
                report(LocalVariableMatch, entry.range, variables, "local " + std::to_string(entry.key.slot) + " listed twice");
        }
        // Marks which LocalVariableTable entries a type-table entry has already matched.
        std::vector<bool> typed(keys.variables.size(), false);
        for (const KeyedEntry& entry : keys.types) {
            // lower_bound finds the first entry with an equal key. Only that entry is ever marked,
            // so a second type entry with the same key is reported as typed twice, even when the
            // variable table lists that key twice.
            const auto found = std::lower_bound(keys.variables.begin(), keys.variables.end(), entry);
            const std::size_t at = static_cast<std::size_t>(found - keys.variables.begin());
            if (found == keys.variables.end() || entry.key < found->key)
                report(LocalVariableMatch, entry.range, types,
                       "local " + std::to_string(entry.key.slot) + " has no LocalVariableTable entry");
            else if (typed[at])
                report(LocalVariableMatch, entry.range, types, "local " + std::to_string(entry.key.slot) + " typed twice");
            else
                typed[at] = true;
        }
    }

    void checkLocalVariableTypes(const AttributeNode& attribute, std::uint32_t codeLength, std::uint16_t maxLocals,
                                 const std::string& item, LocalVariableKeys& keys)
    {
        RawReader in(*attribute.raw);
        const std::uint32_t count = in.u2();
        // Each entry takes 10 bytes after the u2 count: a count of 3 needs exactly 32 bytes. On a
        // mismatch no entries are read, so none reach the key matching.
        if (attribute.raw->size() != 2 + 10ull * count) {
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   "length " + std::to_string(attribute.raw->size()) + ", its count needs " + std::to_string(2 + 10ull * count));
            return;
        }
        const std::uint32_t base = rangeOf(attribute.kind).start;
        for (std::uint32_t i = 0; i < count; ++i) {
            // An entry's bytes are placed at the kind node's start plus the reader's offset into
            // the raw bytes, and each entry spans 10 bytes.
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            // The separate declarators are initialized in order, so the five u2 values are read in
            // the entry's field order.
            const std::uint32_t start = in.u2(), length = in.u2(), name = in.u2(), type = in.u2(), slot = in.u2();
            checkLocalVariable(start, length, name, type, slot, codeLength, maxLocals, true, ByteRange{at, at + 10}, item);
            keys.types.push_back({LocalVariableKey{start, length, name, slot}, ByteRange{at, at + 10}});
        }
    }

    // The static constraints on the instructions of one code array.
    void checkInstructions(const std::vector<unsigned char>& code, const RefAST& codeNode,
                           const std::vector<RefAST>& handlers, std::uint16_t maxLocals, const std::string& owner)
    {
        const auto* codeValue = dynamic_cast<const ValueAST*>(codeNode.get());
        const std::uint32_t base = rangeOf(codeNode).start;
        std::vector<Instruction> instructions;
        instructions.reserve(code.size() / 2);
        // One more flag than there are bytes, so that an end_pc equal to the code length can be
        // looked up.
        std::vector<bool> starts(code.size() + 1, false);
        CodeReader reader(code.data(), code.size());
        Instruction instruction;
        // Stops at the end of the code or at the first byte that cannot be decoded.
        while (reader.next(instruction)) {
            starts[instruction.offset] = true;
            instructions.push_back(std::move(instruction));
        }
        // A decoding fault is reported once, at the faulting byte, and nothing about the
        // instructions is checked after it.
        if (reader.faulted()) {
            const std::uint32_t at = base + reader.fault().offset;
            report(CodeDecoding, ByteRange{at, at + 1}, owner + " / " + std::to_string(reader.fault().offset),
                   reader.fault().text());
            return;
        }
        // The end of the code counts as an instruction boundary, which is what a valid end_pc may
        // point at.
        starts[code.size()] = true;
        for (const Instruction& each : instructions) {
            // Each instruction's problems are reported under a placeholder item. nameSince then
            // gives the problems added since the mark the path "owner / offset: mnemonic", e.g.
            // ".../ 12: goto".
            const std::size_t mark = m_problems.size();
            checkInstruction(each, code, starts, maxLocals, classFileRange(*codeValue, each), kInstructionPlaceholder);
            nameSince(mark, kInstructionPlaceholder,
                      [&] { return owner + " / " + std::to_string(each.offset) + ": " + each.mnemonic(); });
        }

        for (const RefAST& entry : handlers) {
            const std::uint32_t start = shortValue(childOfType(entry, T::START_PC));
            const std::uint32_t end = shortValue(childOfType(entry, T::END_PC));
            const std::uint32_t handler = shortValue(childOfType(entry, T::HANDLER_PC));
            if (!(start < end && end <= code.size() && handler < code.size()))
                continue; // a format problem already
            std::string wrong;
            // Reports only the first of start_pc, end_pc and handler_pc that falls inside an
            // instruction.
            if (!starts[start])
                wrong = "start_pc " + std::to_string(start);
            else if (!starts[end])
                wrong = "end_pc " + std::to_string(end);
            else if (!starts[handler])
                wrong = "handler_pc " + std::to_string(handler);
            if (!wrong.empty())
                report(HandlerBoundary, rangeOf(entry), owner + " / EXCEPTION_TABLE", wrong + " is inside an instruction");
        }
    }

    void checkInstruction(const Instruction& in, const std::vector<unsigned char>& code, const std::vector<bool>& starts,
                          std::uint16_t maxLocals, ByteRange range, const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        // The opcodes 0xca, 0xfe and 0xff are reserved and cannot appear in a class file. The
        // instruction's other checks are then skipped.
        if (op == 0xca || op >= 0xfe) {
            report(CodeDecoding, range, item, "reserved opcode");
            return;
        }
        const OperandLayout layout = in.info->layout;
        // Reports a branch or switch target that does not start an instruction, as recorded in
        // `starts`.
        auto target = [&](std::uint32_t offset) {
            if (!starts[offset])
                report(BranchTarget, range, item, "target " + std::to_string(offset) + " is inside an instruction");
        };
        if (layout == OperandLayout::Branch || layout == OperandLayout::WideBranch)
            target(in.target);
        if (layout == OperandLayout::TableSwitch || layout == OperandLayout::LookupSwitch) {
            target(in.target);
            for (const SwitchCase& each : in.cases)
                target(each.target);
            // The padding runs from the byte after the opcode up to the next multiple of 4. A
            // switch at offset 5 checks bytes 6 and 7. Only the first nonzero byte is reported.
            for (std::uint32_t at = in.offset + 1; at % 4 != 0; ++at) {
                if (code[at] != 0) {
                    report(SwitchPadding, range, item, "padding byte at " + std::to_string(at));
                    break;
                }
            }
            if (layout == OperandLayout::LookupSwitch) {
                // The match values must strictly increase, so an equal pair is reported too; only
                // the first pair out of order is named.
                for (std::size_t i = 1; i < in.cases.size(); ++i) {
                    if (in.cases[i - 1].match >= in.cases[i].match) {
                        report(LookupswitchOrder, range, item,
                               std::to_string(in.cases[i - 1].match) + " before " + std::to_string(in.cases[i].match));
                        break;
                    }
                }
            }
        }
        checkLocalIndex(in, maxLocals, range, item);
        checkPoolOperand(in, code, range, item);
    }

    void checkLocalIndex(const Instruction& in, std::uint16_t maxLocals, ByteRange range, const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        std::uint32_t local = 0;
        bool wide = false; // long and double take two slots
        // Among instructions with an explicit local operand, lload, dload, lstore and dstore
        // (0x16, 0x18, 0x37, 0x39) use two slots.
        if (in.info->layout == OperandLayout::Local || in.info->layout == OperandLayout::LocalIncrement) {
            local = in.local;
            wide = op == 0x16 || op == 0x18 || op == 0x37 || op == 0x39;
        } else if (op >= 0x1a && op <= 0x2d) { // iload_0 ... aload_3
            // The short forms come in fours per type. For lload_3 (0x21), (0x21 - 0x1a) % 4 = 3,
            // and since it is wide it needs max_locals of at least 5.
            local = (op - 0x1a) % 4;
            wide = (op >= 0x1e && op <= 0x21) || (op >= 0x26 && op <= 0x29);
        } else if (op >= 0x3b && op <= 0x4e) { // istore_0 ... astore_3
            // The same layout as the loads, with lstore_n at 0x3f to 0x42 and dstore_n at 0x47 to
            // 0x4a.
            local = (op - 0x3b) % 4;
            wide = (op >= 0x3f && op <= 0x42) || (op >= 0x47 && op <= 0x4a);
        } else {
            return;
        }
        if (local + (wide ? 1 : 0) >= maxLocals)
            report(LocalIndex, range, item, "local " + std::to_string(local) + " with max_locals " + std::to_string(maxLocals));
    }

    void checkPoolOperand(const Instruction& in, const std::vector<unsigned char>& code, ByteRange range,
                          const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        const std::uint32_t index = in.poolIndex;
        // A type of 0 shows up in wrongKind's text as "is no entry".
        const int type = typeAt(index);
        auto wrongKind = [&](const char* expected) {
            const char* found = type ? ConstantPoolView::kindName(type) : nullptr;
            report(OperandKind, range, item,
                   hashIndex(index) + (found ? std::string(" is ") + found : " is no entry") + ", expected " + expected);
        };
        switch (op) {
        case 0x12: // ldc
        case 0x13: // ldc_w
        {
            // Which kinds ldc may load grows with the version: Class from kJava5, MethodType and
            // MethodHandle from kJava7, and a Dynamic entry from kJava11, but only one whose type
            // is not long or double.
            const bool fits = type == T::CONSTANT_INTEGER || type == T::CONSTANT_FLOAT || type == T::CONSTANT_STRING ||
                              (type == T::CONSTANT_CLASS && m_major >= kJava5) ||
                              ((type == T::CONSTANT_METHODTYPE || type == T::CONSTANT_METHODHANDLE) && m_major >= kJava7) ||
                              (type == T::CONSTANT_DYNAMIC && m_major >= kJava11 && !isWideDynamic(index));
            if (!fits)
                wrongKind("a constant of one slot");
            return;
        }
        case 0x14: // ldc2_w
            if (!(type == T::CONSTANT_LONG || type == T::CONSTANT_DOUBLE ||
                  (type == T::CONSTANT_DYNAMIC && m_major >= kJava11 && isWideDynamic(index))))
                wrongKind("Long or Double");
            return;
        // getstatic, putstatic, getfield and putfield all need a Fieldref.
        case 0xb2: case 0xb3: case 0xb4: case 0xb5:
            if (type != T::CONSTANT_FIELDREF)
                wrongKind("Fieldref");
            return;
        case 0xb6: // invokevirtual
        case 0xb7: // invokespecial
        case 0xb8: // invokestatic
        case 0xb9: // invokeinterface
        {
            // invokeinterface needs an InterfaceMethodref. From kJava8, invokespecial and
            // invokestatic may name one as well as a Methodref.
            bool fits = op == 0xb9 ? type == T::CONSTANT_INTERFACEMETHODREF : type == T::CONSTANT_METHODREF;
            if (!fits && (op == 0xb7 || op == 0xb8))
                fits = m_major >= kJava8 && type == T::CONSTANT_INTERFACEMETHODREF;
            if (!fits) {
                wrongKind(op == 0xb9 ? "InterfaceMethodref" : "Methodref");
                return;
            }
            const std::uint32_t nat = entryChild(index, 1);
            // If the reference's second part is not a NameAndType, its name and descriptor are not
            // checked here.
            if (typeAt(nat) != T::CONSTANT_NAMEANDTYPE)
                return;
            const std::string& name = natName(nat);
            // Names starting with '<' may be called only as invokespecial of "<init>". For
            // example, invokestatic of "<clinit>" is reported.
            if (!name.empty() && name[0] == '<' && !(op == 0xb7 && name == "<init>"))
                report(InternalMethodCall, range, item, "\"" + name + "\"");
            if (op == 0xb9) {
                // The count byte must equal the argument slots plus one for the receiver: (JI)V
                // takes 3, so the count must be 4. The name "m" keeps the special rules for
                // "<init>" and "<clinit>" out of the slot count. An illegal descriptor (-1) leaves
                // the count unchecked.
                const std::uint8_t count = code[in.offset + 3];
                const int slots = methodDescriptorSlots("m", natDescriptor(nat), m_major);
                if (code[in.offset + 4] != 0)
                    report(InvokeOperandBytes, range, item, "fourth operand byte " + std::to_string(code[in.offset + 4]));
                else if (slots >= 0 && count != slots + 1)
                    report(InvokeOperandBytes, range, item,
                           "count " + std::to_string(count) + ", the arguments take " + std::to_string(slots + 1));
            }
            return;
        }
        case 0xba: // invokedynamic
            if (type != T::CONSTANT_INVOKEDYNAMIC)
                wrongKind("InvokeDynamic");
            else if (code[in.offset + 3] != 0 || code[in.offset + 4] != 0)
                report(InvokeOperandBytes, range, item, "third and fourth operand bytes not 0");
            return;
        case 0xbb: // new
        case 0xbd: // anewarray
        case 0xc0: // checkcast
        case 0xc1: // instanceof
        case 0xc5: // multianewarray
        {
            if (type != T::CONSTANT_CLASS) {
                wrongKind("Class");
                return;
            }
            const std::string name = className(index);
            std::size_t dimensions = 0;
            // Counts the leading '[' of the class name: "[[I" has 2 dimensions.
            while (dimensions < name.size() && name[dimensions] == '[')
                ++dimensions;
            // new may not create an array. anewarray may not add a dimension to a class with 255.
            // multianewarray's dimension operand must be between 1 and the class's dimensions, so
            // 3 with "[[I" is reported.
            if (op == 0xbb && dimensions > 0)
                report(ArrayClassOperand, range, item, "new of \"" + name + "\"");
            else if (op == 0xbd && dimensions >= 255)
                report(ArrayClassOperand, range, item, "anewarray of \"" + name + "\"");
            else if (op == 0xc5 && (in.value < 1 || static_cast<std::size_t>(in.value) > dimensions))
                report(ArrayClassOperand, range, item,
                       std::to_string(in.value) + " dimensions of \"" + name + "\"");
            return;
        }
        // The other opcodes have no constant-pool operand that is checked here.
        default:
            return;
        }
    }

    // A Dynamic entry whose type is long or double (loaded by ldc2_w).
    bool isWideDynamic(std::uint32_t index) const
    {
        // Reads the descriptor of the entry's NameAndType part; "J" and "D" are the two-slot
        // types.
        const std::uint32_t nat = entryChild(index, 1);
        const std::string& descriptor = natDescriptor(nat);
        return descriptor == "J" || descriptor == "D";
    }
};

} // namespace

void checkCode(CheckedClass& checked, const RefAST& code, const std::string& owner, int argumentSlots)
{
    // Builds a fresh CodeChecks over the shared CheckedClass for each Code attribute.
    CodeChecks(checked).checkCode(code, owner, argumentSlots);
}

} // namespace formatcheck
