// A node's sibling link, read and written in place.
//
// The run-time keeps a node's links as protected members of BaseAST and
// hands them out only as new counted references: a virtual call, the
// out-of-line ASTRef::getRef and a count up and down again for every step
// along a list. Building the trees and freeing them take such steps for
// every node. A member pointer named through a class derived from BaseAST
// reaches the member of any BaseAST; every node of a parsed class is one (a
// CommonAST or a ValueAST).
#ifndef QUILLON_CLASSFILE_SIBLINGLINK_HPP
#define QUILLON_CLASSFILE_SIBLINGLINK_HPP

#include <antlr/BaseAST.hpp>

struct SiblingLink : antlr::BaseAST {
    // The link itself; `node` must be a BaseAST.
    static antlr::RefBaseAST& of(antlr::AST* node)
    {
        return static_cast<antlr::BaseAST*>(node)->*(&SiblingLink::right);
    }
    static antlr::AST* next(antlr::AST* node) { return of(node).get(); }
};

#endif
