// The class as its text describes it, between reading the text and
// writing the class: every value the class file stores, pool indexes as
// numbers, and the places in code as the labels the text names them by.
#ifndef QUILLON_ASSEMBLER_TEXTMODEL_HPP
#define QUILLON_ASSEMBLER_TEXTMODEL_HPP

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TextPosition {
    int line = 0;   // from 1
    int column = 0; // from 1, in characters
};

// A place in the code as the text names it: the offset an instruction had
// when the text was written ("17"), or a name given to a new line.
struct LabelRef {
    std::string name;
    bool numeric = false;
    std::uint32_t value = 0; // the number, when numeric
    TextPosition at;
    bool final = false;      // `value` is an offset of the code as assembled (from the frame engine)
};

struct PoolEntry {
    std::uint8_t tag = 0;        // the class file's tag; 0 for the slot after a Long or Double
    std::string bytes;           // Utf8
    std::u16string units;        // Unicode
    std::uint64_t bits = 0;      // Integer and Float (32 bits), Long and Double
    std::uint16_t first = 0;     // the first index (a MethodHandle's reference kind)
    std::uint16_t second = 0;    // the second index
};

struct ConstantPoolModel {
    std::vector<PoolEntry> slots{PoolEntry{}}; // by index; slot 0 is unused
    std::optional<std::uint16_t> statedCount;  // constant_pool_count when it is not slots.size()
    std::size_t writtenSlots = 1;              // the slots the text wrote; new constants follow
};

struct VerificationType {
    std::uint8_t tag = 0;     // 0 top ... 6 uninitializedThis, 7 object, 8 uninitialized; above 8 only in StackMap
    std::uint16_t index = 0;  // 7: the Class entry
    LabelRef offset;          // 8: the new instruction
};

enum class FrameKind : std::uint8_t {
    Same, SameLocals1, SameLocals1Extended, Chop, SameExtended, Append, Full,
    StackMapEntry, // a frame of the old StackMap attribute: an offset, locals and stack
};

struct FrameModel {
    FrameKind kind = FrameKind::Same;
    LabelRef at;
    std::uint8_t chopped = 0; // Chop: how many locals go
    std::vector<VerificationType> locals;
    std::vector<VerificationType> stack;
};

struct LineNumberRow {
    LabelRef pc;
    std::uint16_t line = 0;
};

struct LocalVariableRow {
    LabelRef start;
    std::uint32_t length = 0;
    TextPosition lengthAt;
    std::uint16_t name = 0, descriptor = 0, slot = 0;
};

struct ExceptionRow {
    LabelRef start, end, handler;
    std::uint16_t catchType = 0;
};

struct InnerClassRow {
    std::uint16_t inner = 0, outer = 0, name = 0, flags = 0;
};

struct AnnotationModel;
struct ElementValueModel {
    char tag = 0;
    std::uint16_t first = 0;  // the constant, enum type, or class
    std::uint16_t second = 0; // the enum constant's name
    std::shared_ptr<AnnotationModel> annotation; // '@'
    std::vector<ElementValueModel> values;       // '['
};
struct AnnotationModel {
    std::uint16_t type = 0;
    std::vector<std::pair<std::uint16_t, ElementValueModel>> pairs;
};

struct CodeModel;

enum class AttributeForm : std::uint8_t {
    Code, ConstantValue, Exceptions, LineNumbers, LocalVariables, SourceFile, StackMap, InnerClasses,
    Synthetic, Deprecated, PMGClass, Signature, EnclosingMethod, Annotations, AnnotationDefault,
    // Kept as raw bytes by the parser, written by structure here because
    // they refer to code offsets.
    StackMapTable, LocalVariableTypes,
    Raw,
};

struct AttributeModel {
    AttributeForm form = AttributeForm::Raw;
    std::string name;
    std::uint16_t nameIndex = 0;            // given in the text; 0: the last Utf8 entry spelling the name
    std::optional<std::uint32_t> statedLength; // attribute_length when it is not the contents' length
    std::optional<std::uint16_t> statedCount;  // a list's count when it is not the rows' number
    TextPosition at;
    std::vector<std::uint16_t> indexes;     // the one-line forms' values
    std::vector<LineNumberRow> lines;
    std::vector<LocalVariableRow> locals;   // LocalVariableTable and LocalVariableTypeTable
    std::vector<InnerClassRow> innerClasses;
    std::vector<FrameModel> frames;
    std::vector<AnnotationModel> annotations;
    ElementValueModel defaultValue;
    std::vector<unsigned char> bytes;       // Raw
    std::shared_ptr<CodeModel> code;
};

enum class ItemKind : std::uint8_t { Instruction, Bytes };

struct InstructionModel {
    ItemKind kind = ItemKind::Instruction;
    TextPosition at;
    std::uint8_t opcode = 0;
    bool wide = false;
    std::uint16_t poolIndex = 0;
    std::int32_t value = 0;       // local, bipush/sipush value, count, dimensions, array type
    std::int32_t increment = 0;   // iinc
    std::uint16_t reserved = 0;   // invokeinterface's last byte, invokedynamic's two
    LabelRef target;              // branches; a switch's default
    std::vector<std::pair<std::int32_t, LabelRef>> cases;
    std::optional<std::vector<unsigned char>> padding; // a switch's padding when not zeros
    std::vector<unsigned char> raw; // Bytes
    bool autoWidenedLdc = false;  // ldc written without an index whose entry needs ldc_w
};

struct CodeModel {
    TextPosition at;
    std::uint16_t maxStack = 0, maxLocals = 0;
    std::vector<InstructionModel> instructions;
    // Label name -> the index of the instruction it stands before
    // (instructions.size(): the end of the code), and where it was defined.
    std::map<std::string, std::pair<std::size_t, TextPosition>> labels;
    bool hasNewLines = false; // an instruction written without an offset
    // The code array this Code replaces, when it replaces one: code that
    // comes out otherwise counts as edited.
    std::optional<std::vector<unsigned char>> replacedBytes;
    std::vector<ExceptionRow> handlers;
    std::vector<AttributeModel> attributes;
};

struct MemberModel {
    TextPosition at;
    std::uint16_t flags = 0, name = 0, descriptor = 0;
    std::vector<AttributeModel> attributes;
};

struct ClassModel {
    std::uint16_t minor = 0, major = 0, flags = 0, thisClass = 0, superClass = 0;
    std::vector<std::uint16_t> interfaces;
    ConstantPoolModel pool;
    std::vector<MemberModel> fields, methods;
    std::vector<AttributeModel> attributes;
};

#endif
