#include "ItemPairing.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

using Side = Difference::Side;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Beyond this many cells the middle of two sequences is not aligned but
// reported as removed and added: a bound on time and memory for huge
// methods that changed throughout.
constexpr std::size_t kMaxAlignmentCells = std::size_t(1) << 22;

// The longest common subsequence of two sequences of keys, as index pairs
// in order. `leftHints` and `rightHints` (empty, or one per item) only
// choose among the longest: the one that pairs the most items whose hints
// agree too. Beginnings and ends equal in key and hint are matched first,
// so two equal sequences cost one pass.
Pairs align(const std::vector<int>& left, const std::vector<int>& right, const std::vector<int>& leftHints = {},
            const std::vector<int>& rightHints = {})
{
    const auto hintsAgree = [&](std::size_t i, std::size_t j) {
        return leftHints.empty() || rightHints.empty() || leftHints[i] == rightHints[j];
    };
    const auto same = [&](std::size_t i, std::size_t j) { return left[i] == right[j] && hintsAgree(i, j); };
    Pairs pairs;
    const std::size_t n = left.size(), m = right.size();
    std::size_t head = 0;
    while (head < n && head < m && same(head, head)) {
        pairs.emplace_back(head, head);
        ++head;
    }
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    const std::size_t a = n - head - tail, b = m - head - tail;
    if (a > 0 && b > 0 && a <= kMaxAlignmentCells / b) {
        // score[i][j]: of the middles from i and j on, the pairs of the
        // longest common subsequence times `perPair`, plus the pairs whose
        // hints agree. perPair exceeds any count of pairs, so length comes
        // first; a, b <= 2^11 keeps the scores within 32 bits.
        const auto perPair = static_cast<std::uint32_t>(std::min(a, b) + 1);
        std::vector<std::uint32_t> score((a + 1) * (b + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return score[i * (b + 1) + j]; };
        auto pairScore = [&](std::size_t i, std::size_t j) {
            return perPair + (hintsAgree(head + i, head + j) ? 1u : 0u);
        };
        for (std::size_t i = a; i-- > 0;) {
            for (std::size_t j = b; j-- > 0;) {
                std::uint32_t best = std::max(at(i + 1, j), at(i, j + 1));
                if (left[head + i] == right[head + j])
                    best = std::max(best, at(i + 1, j + 1) + pairScore(i, j));
                at(i, j) = best;
            }
        }
        for (std::size_t i = 0, j = 0; i < a && j < b;) {
            if (left[head + i] == right[head + j] && at(i, j) == at(i + 1, j + 1) + pairScore(i, j)) {
                pairs.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (std::size_t k = 0; k < tail; ++k)
        pairs.emplace_back(n - tail + k, m - tail + k);
    return pairs;
}

// Numbers equal strings alike, so that alignment compares integers.
class Interner {
public:
    int id(const std::string& text) { return m_ids.emplace(text, static_cast<int>(m_ids.size())).first->second; }

private:
    std::unordered_map<std::string, int> m_ids;
};

const ComparedItem* instructionsOf(const ComparedItem& code)
{
    for (const ComparedItem& child : code.children) {
        if (child.order == ComparedItem::Order::Instructions)
            return &child;
    }
    return nullptr;
}

class PairingWalk {
public:
    explicit PairingWalk(ItemPairingVisitor& visitor) : m_visitor(visitor) {}

    void walkPair(const ComparedItem& left, const ComparedItem& right)
    {
        CodeScope* outer = m_scope;
        CodeScope scope;
        if (left.codeScope && right.codeScope)
            enterCode(left, right, scope);
        m_visitor.enterPair(left, right, sameOwnContent(left, right));
        switch (left.order) {
        case ComparedItem::Order::Keyed: walkKeyed(left.children, right.children); break;
        case ComparedItem::Order::Sequence: walkSequence(left.children, right.children); break;
        case ComparedItem::Order::Instructions: walkInstructions(left, right); break;
        }
        m_scope = outer;
        m_visitor.leavePair(left, right);
    }

private:
    // The pairing of the instructions of the method whose code is being
    // walked: left instruction number to right instruction number, or -1.
    struct CodeScope {
        const ComparedItem* leftInstructions = nullptr;
        Pairs pairs;
        std::vector<std::int64_t> leftToRight;
        std::size_t leftCount = 0, rightCount = 0;
    };

    // The code references of an item in the numbering of the right side.
    std::string refsText(const ComparedItem& item, Side side) const
    {
        std::string text;
        for (const std::int64_t ref : item.codeRefs) {
            text += ' ';
            if (ref < 0) {
                text += "@offset" + std::to_string(-(ref + 1));
                continue;
            }
            const auto number = static_cast<std::size_t>(ref);
            if (!m_scope) {
                text += std::to_string(number);
            } else if (side == Side::Right) {
                text += number >= m_scope->rightCount ? "end" : std::to_string(number);
            } else if (number >= m_scope->leftCount) {
                text += "end";
            } else if (m_scope->leftToRight[number] >= 0) {
                text += std::to_string(m_scope->leftToRight[number]);
            } else {
                text += "left" + std::to_string(number); // an instruction the right side lacks
            }
        }
        return text;
    }

    bool sameOwnContent(const ComparedItem& left, const ComparedItem& right) const
    {
        if (left.labelCompared && left.label != right.label)
            return false;
        if (!left.codeRefs.empty() || !right.codeRefs.empty())
            return refsText(left, Side::Left) == refsText(right, Side::Right);
        return left.value == right.value;
    }

    // Everything that must agree for two items in a sequence to be one.
    std::string identity(const ComparedItem& item, Side side) const
    {
        std::string text = item.key;
        text += '\x1f';
        if (item.labelCompared) {
            text += item.label;
            text += '\x1f';
        }
        text += item.codeRefs.empty() ? item.value : refsText(item, side);
        if (!item.children.empty()) {
            text += '{';
            for (const ComparedItem& child : item.children) {
                text += identity(child, side);
                text += '\x1e';
            }
            text += '}';
        }
        return text;
    }

    void enterCode(const ComparedItem& left, const ComparedItem& right, CodeScope& scope)
    {
        const ComparedItem* leftCode = instructionsOf(left);
        const ComparedItem* rightCode = instructionsOf(right);
        if (!leftCode || !rightCode)
            return;
        // Instructions pair by key; where several pairings are as long, the
        // hints decide (an instruction jumped to before is preferably the
        // counterpart of one jumped to now). An instruction that became a
        // branch target because code was inserted before it still pairs.
        Interner keys, hints;
        std::vector<int> leftKeys, rightKeys, leftHints, rightHints;
        for (const ComparedItem& instruction : leftCode->children) {
            leftKeys.push_back(keys.id(instruction.key));
            leftHints.push_back(hints.id(instruction.pairingHint));
        }
        for (const ComparedItem& instruction : rightCode->children) {
            rightKeys.push_back(keys.id(instruction.key));
            rightHints.push_back(hints.id(instruction.pairingHint));
        }
        scope.leftInstructions = leftCode;
        scope.pairs = align(leftKeys, rightKeys, leftHints, rightHints);
        scope.leftCount = leftKeys.size();
        scope.rightCount = rightKeys.size();
        scope.leftToRight.assign(scope.leftCount, -1);
        for (const auto& [l, r] : scope.pairs)
            scope.leftToRight[l] = static_cast<std::int64_t>(r);
        m_scope = &scope;
    }

    void walkKeyed(const std::vector<ComparedItem>& left, const std::vector<ComparedItem>& right)
    {
        std::map<std::string, std::vector<std::size_t>> rightByKey;
        for (std::size_t i = 0; i < right.size(); ++i)
            rightByKey[right[i].key].push_back(i);
        std::map<std::string, std::size_t> seen;
        std::vector<bool> paired(right.size(), false);
        for (const ComparedItem& item : left) {
            const std::size_t occurrence = seen[item.key]++;
            const auto found = rightByKey.find(item.key);
            if (found != rightByKey.end() && occurrence < found->second.size()) {
                const std::size_t r = found->second[occurrence];
                paired[r] = true;
                walkPair(item, right[r]);
            } else {
                m_visitor.only(Side::Left, item);
            }
        }
        for (std::size_t r = 0; r < right.size(); ++r) {
            if (!paired[r])
                m_visitor.only(Side::Right, right[r]);
        }
    }

    // Walks two aligned sequences; `gap` receives each stretch between
    // aligned pairs (and after the last), `pair` each aligned pair.
    template <class Gap, class Pair>
    static void walk(const Pairs& pairs, std::size_t n, std::size_t m, Gap gap, Pair pair)
    {
        std::size_t i = 0, j = 0;
        for (const auto& [l, r] : pairs) {
            gap(i, l, j, r);
            pair(l, r);
            i = l + 1;
            j = r + 1;
        }
        gap(i, n, j, m);
    }

    void walkSequence(const std::vector<ComparedItem>& left, const std::vector<ComparedItem>& right)
    {
        Interner identities;
        std::vector<int> leftIds, rightIds;
        for (const ComparedItem& item : left)
            leftIds.push_back(identities.id(identity(item, Side::Left)));
        for (const ComparedItem& item : right)
            rightIds.push_back(identities.id(identity(item, Side::Right)));
        walk(
            align(leftIds, rightIds), left.size(), right.size(),
            [&](std::size_t i, std::size_t iEnd, std::size_t j, std::size_t jEnd) {
                // A changed stretch: items of the same key, side by side, are one item changed.
                for (; i < iEnd && j < jEnd && left[i].key == right[j].key; ++i, ++j)
                    walkPair(left[i], right[j]);
                for (; i < iEnd; ++i)
                    m_visitor.only(Side::Left, left[i]);
                for (; j < jEnd; ++j)
                    m_visitor.only(Side::Right, right[j]);
            },
            [&](std::size_t l, std::size_t r) { m_visitor.identical(left[l], right[r]); });
    }

    void walkInstructions(const ComparedItem& left, const ComparedItem& right)
    {
        const std::vector<ComparedItem>& l = left.children;
        const std::vector<ComparedItem>& r = right.children;
        if (!m_scope || m_scope->leftInstructions != &left) {
            // Instructions outside a code scope: align on their whole content.
            walkSequence(l, r);
            return;
        }
        walk(
            m_scope->pairs, l.size(), r.size(),
            [&](std::size_t i, std::size_t iEnd, std::size_t j, std::size_t jEnd) {
                // The alignment is longest, so no two items here share a key.
                for (; i < iEnd; ++i)
                    m_visitor.only(Side::Left, l[i]);
                for (; j < jEnd; ++j)
                    m_visitor.only(Side::Right, r[j]);
            },
            // Paired by their keys: a pair whose operands disagree is one
            // instruction changed.
            [&](std::size_t i, std::size_t j) { walkPair(l[i], r[j]); });
    }

    ItemPairingVisitor& m_visitor;
    CodeScope* m_scope = nullptr;
};

} // namespace

void walkItemPairing(const ComparedItem& left, const ComparedItem& right, ItemPairingVisitor& visitor)
{
    PairingWalk(visitor).walkPair(left, right);
}
