/*
 * Keeps one FailedParse in a function-local static: noting replaces it whole, and clearing puts
 * back a default one with null bytes.
 */
#include "FailedParse.hpp"

#include <utility>

namespace {

FailedParse& last()
{
    static FailedParse s_last;
    return s_last;
}

} // namespace

void noteFailedParse(FailedParse failure)
{
    last() = std::move(failure);
}

const FailedParse& lastFailedParse()
{
    return last();
}

void clearFailedParse()
{
    last() = FailedParse();
}
