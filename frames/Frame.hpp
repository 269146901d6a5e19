// A frame: the types of the local variables and of the operand stack at
// one instruction, and whether `this` is still uninitialised there
// (flagThisUninit of JVMS §4.10.1.4).
#ifndef QUILLON_FRAMES_FRAME_HPP
#define QUILLON_FRAMES_FRAME_HPP

#include "VerificationType.hpp"

#include <string>
#include <vector>

struct Frame {
    std::vector<VType> locals; // every slot up to max_locals; top where nothing is
    std::vector<VType> stack;  // bottom first; a long or double takes two entries
    bool thisUninitialized = false;

    bool operator==(const Frame& other) const
    {
        return locals == other.locals && stack == other.stack && thisUninitialized == other.thisUninitialized;
    }
};

// Which slot of a frame: a local variable or a stack entry (0 at the
// bottom of the stack), as the JVM's messages name them.
struct SlotRef {
    enum Where : std::uint8_t { None, Local, Stack } where = None;
    std::uint16_t index = 0;
    std::string text() const; // "locals[2]", "stack[0]", ""
};

// "{ p.A, int, long, long_2nd }": the types in order, trailing tops of the
// locals left out, as the JVM prints a frame.
std::string localsText(const Frame& frame, const TypeNames& names);
std::string stackText(const Frame& frame, const TypeNames& names);
// "flags { } locals { p.A, int } stack { java.lang.String }"; the flag
// shows as "flagThisUninit".
std::string frameText(const Frame& frame, const TypeNames& names);

#endif
