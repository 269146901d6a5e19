/*
 * Builds and prints a verifier problem: `reset` clears every field before filling in the location,
 * and `text` joins the headline, reason, frames and edge into one line.
 */
#include "TypeProblem.hpp"

std::string TypeProblem::text(const TypeNames& names) const
{
    // An undecided check has no headline of the JVM's: the reason says it.
    std::string line = level == Level::Unresolved ? reason : headline;
    if (!reason.empty() && level != Level::Unresolved)
        line += ": " + reason;
    if (hasCurrent)
        line += "; current frame (bci " + std::to_string(currentBci) + "): " + frameText(current, names);
    // The declared frame is labeled with `bci`, where the mismatch was placed, while the current
    // frame uses its own `currentBci`.
    if (hasDeclared)
        line += "; stack map frame (bci " + std::to_string(bci) + "): " + frameText(declared, names);
    if (!edge.empty())
        line += "; reached by " + edge;
    return line;
}

void TypeProblem::reset(std::uint32_t at, std::string newHeadline, std::string newReason, const Frame* frame)
{
    *this = TypeProblem{};
    bci = at;
    headline = std::move(newHeadline);
    reason = std::move(newReason);
    if (frame) {
        hasCurrent = true;
        current = *frame;
        currentBci = at;
    }
}
