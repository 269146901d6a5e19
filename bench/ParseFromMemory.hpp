// Parses one class file held in memory with the generated lexer and parser,
// the way the class sources do it but with no class-source hooks installed,
// so that super classes and interfaces are not loaded.
#ifndef QUILLON_BENCH_PARSEFROMMEMORY_HPP
#define QUILLON_BENCH_PARSEFROMMEMORY_HPP

#include "ValueAST.hpp"

#include <string>

// The class's tree, or the null tree when the parse failed (its error text
// then in `error`).
RefAST parseFromMemory(const std::string& bytes, std::string& error);

#endif
