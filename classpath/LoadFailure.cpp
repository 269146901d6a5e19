/*
 * Holds one LoadFailure in a function-local static; each note overwrites the last, and clearing
 * puts back a default one.
 */
#include "LoadFailure.hpp"

#include <utility>

namespace {

LoadFailure& last()
{
    static LoadFailure s_last;
    return s_last;
}

} // namespace

void noteLoadFailure(LoadFailure failure)
{
    last() = std::move(failure);
}

const LoadFailure& lastLoadFailure()
{
    return last();
}

void clearLoadFailure()
{
    last() = LoadFailure();
}
