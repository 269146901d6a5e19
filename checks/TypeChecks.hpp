// The types of a class's code as the JVM's verifier checks them, through
// the frame engine (frames/): each method checked against its
// StackMapTable, or its types inferred in class files before version 50,
// over a class hierarchy the caller supplies. At most one problem per
// method (the JVM stops at the first), at the instruction where the JVM
// reports it.
#ifndef QUILLON_CHECKS_TYPECHECKS_HPP
#define QUILLON_CHECKS_TYPECHECKS_HPP

#include "ClassChecks.hpp"
#include "ClassHierarchy.hpp"

#include <vector>

// Adds the type problems of the class whose tree starts at `classRoot` to
// `problems`, which must hold what checkClass found: a class with a format
// problem is never verified by the JVM, so nothing is added then. Also
// gives every problem inside a method its method number and bci.
void addTypeProblems(const RefAST& classRoot, ClassHierarchy& hierarchy, std::vector<Problem>& problems);

// checkClass, then addTypeProblems.
std::vector<Problem> checkClassAndTypes(const RefAST& classRoot, ClassHierarchy& hierarchy);

#endif
