/*
 * Keeps a chain of live counts through g_innermost, each count linking to the one it displaced,
 * and a running total of nodes made by every count still alive, with its peak.
 */
#include "NodeCount.hpp"

#include <algorithm>
#include <string>

namespace {

ParseNodeCount* g_innermost = nullptr;
std::size_t g_nodesInParses = 0;
std::size_t g_peakNodesInParses = 0;

} // namespace

NodeLimitExceeded::NodeLimitExceeded(std::size_t limit, bool byParsesTogether)
    : antlr::ANTLRException(std::string(byParsesTogether ? "classes being loaded together too large to show"
                                                               : "class too large to show")
                                  + ": more than " + std::to_string(limit) + " nodes"),
      m_byParsesTogether(byParsesTogether)
{
}

ParseNodeCount::ParseNodeCount() : m_pOuter(g_innermost)
{
    g_innermost = this;
}

ParseNodeCount::~ParseNodeCount()
{
    // Counts must end in reverse order of construction, or restoring m_pOuter would leave a dead
    // count innermost.
    g_nodesInParses -= m_nodes;
    g_innermost = m_pOuter;
}

void ParseNodeCount::countNode()
{
    if (!g_innermost)
        return;
    // Both bounds are checked before counting, so node 500,001 of a class is refused and the count
    // stays at the bound.
    if (g_innermost->m_nodes >= kMaxNodesPerClass)
        throw NodeLimitExceeded(kMaxNodesPerClass, false);
    if (g_nodesInParses >= kMaxNodesInParses)
        throw NodeLimitExceeded(kMaxNodesInParses, true);
    ++g_innermost->m_nodes;
    ++g_nodesInParses;
    g_peakNodesInParses = std::max(g_peakNodesInParses, g_nodesInParses);
}

std::size_t ParseNodeCount::nodesInParses() { return g_nodesInParses; }
std::size_t ParseNodeCount::peakNodesInParses() { return g_peakNodesInParses; }
void ParseNodeCount::resetPeak() { g_peakNodesInParses = g_nodesInParses; }
