// What the frame engine found wrong with a method: where the JVM would
// report it (the bci of its VerifyError's Location), its headline and
// reason in the JVM's words with Java's names, the slot at fault, and the
// frames that were compared.
#ifndef QUILLON_FRAMES_TYPEPROBLEM_HPP
#define QUILLON_FRAMES_TYPEPROBLEM_HPP

#include "Frame.hpp"

#include <cstdint>
#include <string>

struct TypeProblem {
    enum class Level : std::uint8_t {
        Verify,     // the JVM throws VerifyError when it links the class
        Format,     // the JVM's verifier throws ClassFormatError (a StackMapTable it cannot read)
        Unresolved, // deciding needs a class that cannot be found
    };
    Level level = Level::Verify;
    std::uint32_t bci = 0;
    std::string headline; // "Bad type on operand stack"
    std::string reason;   // "type int (stack[0]) is not assignable to java.lang.String"
    SlotRef slot;         // the slot at fault, when there is one

    // The frame the instruction was checked with; for a branch or handler
    // whose declared frame does not match, the frame at its source (at
    // `sourceBci`) and the declared frame at `bci`.
    bool hasCurrent = false;
    Frame current;
    std::uint32_t currentBci = 0;
    bool hasDeclared = false;
    Frame declared;
    std::string edge;         // "branch from 8", "exception handler for [3, 8) from 5", or ""
    std::string missingClass; // Unresolved: the class that could not be found

    // Starts the problem anew: at `bci`, with the frame there when given.
    void reset(std::uint32_t at, std::string newHeadline, std::string newReason, const Frame* frame = nullptr);

    // One line: "headline: reason; current frame (bci 8): flags { } locals
    // { ... } stack { ... }; stack map frame: ...; reached by branch from 8".
    std::string text(const TypeNames& names) const;
};

#endif
