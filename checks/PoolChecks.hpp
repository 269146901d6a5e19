// The checks of the constant pool: each entry's kind for the class-file
// version, the entries it refers to, and the names and descriptors it holds.
#ifndef QUILLON_CHECKS_POOLCHECKS_HPP
#define QUILLON_CHECKS_POOLCHECKS_HPP

#include "CheckedClass.hpp"

namespace formatcheck {

// The highest bootstrap method index of the Dynamic and InvokeDynamic
// entries, which the class's BootstrapMethods attribute must hold, and the
// entry's index node; -1 when the pool has none.
struct BootstrapUse {
    int maxIndex = -1;
    RefAST node;
};

BootstrapUse checkPool(CheckedClass& checked);

} // namespace formatcheck

#endif
