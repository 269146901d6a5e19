// Runs a function on a thread with a small stack, to show that deep or wide
// input cannot exhaust the stack of the thread that parses or shows it.
#ifndef QUILLON_TESTS_SMALLSTACK_HPP
#define QUILLON_TESTS_SMALLSTACK_HPP

#include <cstddef>
#include <functional>

// Runs `work` to completion on a new thread with `stackBytes` of stack.
void runWithStack(std::size_t stackBytes, const std::function<void()>& work);

#endif
