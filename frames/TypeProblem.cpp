#include "TypeProblem.hpp"

std::string TypeProblem::text(const TypeNames& names) const
{
    std::string line = headline;
    if (!reason.empty())
        line += ": " + reason;
    if (hasCurrent)
        line += "; current frame (bci " + std::to_string(currentBci) + "): " + frameText(current, names);
    if (hasDeclared)
        line += "; stack map frame (bci " + std::to_string(bci) + "): " + frameText(declared, names);
    if (!edge.empty())
        line += "; reached by " + edge;
    return line;
}
