// The one step of assembling that needs the class hierarchy: computing a
// method's max_stack, max_locals and StackMapTable after its code was
// edited. The assembler asks for it through this interface and does not
// compute frames itself; the frame engine implements it.
//
// The engine gets the whole class as assembled so far (the edited code in
// place, the method's own max_stack, max_locals and StackMapTable as the
// text wrote them) and which method to compute. It answers with types by
// class name; the assembler finds or adds their Class entries, chooses the
// compact frame forms, and writes the StackMapTable (none when there are no
// frames, or for a class file before version 50).
#ifndef QUILLON_ASSEMBLER_FRAMECOMPUTATION_HPP
#define QUILLON_ASSEMBLER_FRAMECOMPUTATION_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ComputedType {
    // As the StackMapTable stores them: 0 top, 1 int, 2 float, 3 double,
    // 4 long, 5 null, 6 uninitializedThis, 7 an object, 8 uninitialized.
    // A long or double stands once (its second slot is implicit).
    std::uint8_t tag = 0;
    std::string className;      // 7: the internal name (java/lang/String, [I)
    std::uint32_t newOffset = 0; // 8: the offset of its new instruction
};

struct ComputedFrame {
    std::uint32_t offset = 0;
    std::vector<ComputedType> locals;
    std::vector<ComputedType> stack;
};

struct ComputedFrames {
    bool ok = false;
    // When not ok: what failed ("java/util/Foo is neither open nor in the
    // JDK"), and the code offset of the instruction that needed it, or
    // kNoOffset.
    std::string error;
    static constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;
    std::uint32_t errorOffset = kNoOffset;

    std::uint16_t maxStack = 0;
    std::uint16_t maxLocals = 0;
    // The locals on entry to the method, from its descriptor: the frame the
    // first frame of the table is written against.
    std::vector<ComputedType> initialLocals;
    // Where the code needs a frame (branch targets, handlers, after
    // unconditional jumps), in offset order.
    std::vector<ComputedFrame> frames;
};

class FrameComputation {
public:
    virtual ~FrameComputation() = default;
    // `methodIndex`: the method's place among the class's methods, from 0.
    virtual ComputedFrames compute(const std::vector<unsigned char>& classBytes, std::size_t methodIndex) = 0;
};

#endif
