#include "ByteRangeLookup.hpp"

std::optional<std::size_t> siblingHolding(std::size_t count, const std::function<ByteRange(std::size_t)>& rangeOf,
                                          std::uint32_t offset)
{
    // The first sibling that starts after `offset`; the one holding it, if
    // any, is the last non-empty sibling before that.
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rangeOf(middle).start <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    for (std::size_t i = low; i > 0; --i) {
        const ByteRange range = rangeOf(i - 1);
        if (range.contains(offset))
            return i - 1;
        if (range.size() != 0) // a non-empty sibling ends before `offset`: no earlier one reaches it
            return std::nullopt;
    }
    return std::nullopt;
}
