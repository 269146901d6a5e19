// Bounds on the syntax-tree nodes that parsing builds.
//
// A node costs about kApproxBytesPerNode bytes, and a crafted class file can
// make a node of almost every byte it holds (a StackMap of one-byte items,
// say), so bounding the bytes read does not bound the memory a parse takes.
// Each parse counts the nodes it makes and fails once it passes the bound for
// one class. Parses nested inside each other (a class and, while it is being
// parsed, its super classes and interfaces) each hold their partial tree
// until they end, so together they have a bound of their own as well.
#ifndef QUILLON_CLASSFILE_NODECOUNT_HPP
#define QUILLON_CLASSFILE_NODECOUNT_HPP

#include <antlr/ANTLRException.hpp>

#include <cstddef>

// The most nodes the tree of one class may have: 15 times the 33,663 of
// the largest class of the JDK's java.base module and of the 160 jars of a
// Debian development machine (jdk/internal/misc/ScopedMemoryAccess), and
// more than twice what the fullest constant pool makes.
constexpr std::size_t kMaxNodesPerClass = 500000;

// The most nodes that the parses under way at one time may have made
// together: a crafted hierarchy could otherwise nest 64 parses, each holding
// a large constant pool while its super class is parsed.
constexpr std::size_t kMaxNodesInParses = 2 * kMaxNodesPerClass;

// What a node of a parsed class costs in memory, with its share of the
// run-time's reference, its text and its value: 165 to 168 bytes measured
// over all of java.base and guava on a 64-bit build, of which the class's
// own bytes account for a few (the cache counts those apart).
constexpr std::size_t kApproxBytesPerNode = 160;

// The failure of a parse that passed one of the bounds: "class too large to
// show: more than N nodes", or, for the parses under way together, "classes
// being loaded together too large to show: more than N nodes". Not a
// recognition error (the input may well be a class file), so its text carries
// no position.
class NodeLimitExceeded : public antlr::ANTLRException {
public:
    NodeLimitExceeded(std::size_t limit, bool byParsesTogether);
    // True when the class itself is within its bound and the parses around
    // it used up the shared one: on its own the class may well parse.
    bool byParsesTogether() const { return m_byParsesTogether; }

private:
    bool m_byParsesTogether;
};

// Counts the nodes made while it is the innermost count alive; one per parse,
// for the life of the parser. Counts nest: the innermost one counts.
class ParseNodeCount {
public:
    ParseNodeCount();
    ~ParseNodeCount();
    ParseNodeCount(const ParseNodeCount&) = delete;
    ParseNodeCount& operator=(const ParseNodeCount&) = delete;

    std::size_t nodes() const { return m_nodes; }

    // Called for every node made (by ValueAST's constructor); with a count
    // alive, throws NodeLimitExceeded when a bound is passed.
    static void countNode();

    // The nodes made by the parses under way right now, and the most they
    // ever made together (since the last resetPeak).
    static std::size_t nodesInParses();
    static std::size_t peakNodesInParses();
    static void resetPeak();

private:
    ParseNodeCount* m_pOuter;
    std::size_t m_nodes = 0;
};

#endif
