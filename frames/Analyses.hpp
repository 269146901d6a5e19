// The two analyses behind analyseMethod (MethodAnalysis.hpp): each fills
// `out` (its frames when `record`, its problem when it fails) for a method
// whose instructions are decoded in out.instructions.
#ifndef QUILLON_FRAMES_ANALYSES_HPP
#define QUILLON_FRAMES_ANALYSES_HPP

#include "InstructionRules.hpp"
#include "MethodAnalysis.hpp"

bool checkAgainstStackMap(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out, bool record);
bool inferTypes(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out, bool record);

// Whether `from` may stand where the frame `to` is declared (same stack
// height, each slot assignable, flags a subset). On No, `reason` and
// `slot` say where it fails, in the JVM's words.
Answer frameAssignable(TypeRelations& relations, const Frame& from, const Frame& to, std::string& reason,
                       SlotRef& slot);

#endif
