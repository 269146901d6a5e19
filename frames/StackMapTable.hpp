// The frames a StackMapTable declares (JVMS §4.7.4), each expanded to a
// whole frame, read as the JVM's verifier reads them before it checks a
// method: a table it cannot read is a ClassFormatError ("StackMapTable
// format error: ..."), a frame at an offset where no instruction begins a
// VerifyError at bci 0.
#ifndef QUILLON_FRAMES_STACKMAPTABLE_HPP
#define QUILLON_FRAMES_STACKMAPTABLE_HPP

#include "Frame.hpp"
#include "InstructionRules.hpp"
#include "MethodCode.hpp"
#include "TypeProblem.hpp"

#include <vector>

struct DeclaredFrame {
    std::uint32_t offset = 0;
    Frame frame;
};

// Reads the method's StackMapTable (none: no frames) against `initial`,
// the method's entry frame. False with `problem` set when the JVM would
// refuse it.
bool readStackMapTable(const MethodCode& method, const Frame& initial, InstructionRules& rules,
                       std::vector<DeclaredFrame>& frames, TypeProblem& problem);

#endif
