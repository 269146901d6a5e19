// The checks of a Code attribute: its lengths and max_locals, the exception
// table, the debug attributes' entries against the code, and the static
// constraints on the instructions (targets, operands, local indexes) that
// the verifier applies before it looks at types.
#ifndef QUILLON_CHECKS_CODECHECKS_HPP
#define QUILLON_CHECKS_CODECHECKS_HPP

#include "CheckedClass.hpp"

namespace formatcheck {

// `code` is the ATTR_CODE node, named `owner` in the problems;
// `argumentSlots` is what the method's parameters take (with `this`), or -1
// when its descriptor is not legal.
void checkCode(CheckedClass& checked, const RefAST& code, const std::string& owner, int argumentSlots);

} // namespace formatcheck

#endif
