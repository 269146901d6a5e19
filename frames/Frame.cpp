/*
 * Formats frames and slot references the way the JVM's verification messages print them.
 */
#include "Frame.hpp"

std::string SlotRef::text() const
{
    switch (where) {
    case Local: return "locals[" + std::to_string(index) + "]";
    case Stack: return "stack[" + std::to_string(index) + "]";
    case None: break;
    }
    return "";
}

namespace {

std::string listText(const std::vector<VType>& types, std::size_t count, const TypeNames& names)
{
    std::string text = "{";
    // The first item gets a leading space and the rest get ", ". An empty list gives "{ }" and two
    // ints give "{ int, int }".
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ", " : " ") + typeText(types[i], names);
    return text + " }";
}

} // namespace

std::string localsText(const Frame& frame, const TypeNames& names)
{
    std::size_t count = frame.locals.size();
    // Trailing top slots are dropped. For example, locals {int, top, long, long_2nd, top} print as
    // four entries, but {int, top} prints as one.
    while (count > 0 && frame.locals[count - 1].kind == TypeKind::Top)
        --count;
    return listText(frame.locals, count, names);
}

std::string stackText(const Frame& frame, const TypeNames& names)
{
    return listText(frame.stack, frame.stack.size(), names);
}

std::string frameText(const Frame& frame, const TypeNames& names)
{
    return std::string("flags ") + (frame.thisUninitialized ? "{ flagThisUninit }" : "{ }") + " locals " +
           localsText(frame, names) + " stack " + stackText(frame, names);
}
