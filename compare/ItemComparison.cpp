#include "ComparedItem.hpp"

#include "ItemPairing.hpp"

#include <utility>

namespace {

using Side = Difference::Side;

// Lists a line for each side of a pair whose own content differs, and one
// for each item that one side has alone, each with its path on its side.
class DifferenceList : public ItemPairingVisitor {
public:
    std::vector<Difference> take() { return std::move(m_out); }

    void enterPair(const ComparedItem& left, const ComparedItem& right, bool sameContent) override
    {
        m_path.emplace_back(&left.label, &right.label);
        if (!sameContent) {
            emit(Side::Left, left.value);
            emit(Side::Right, right.value);
        }
    }

    void leavePair(const ComparedItem&, const ComparedItem&) override { m_path.pop_back(); }

    void identical(const ComparedItem&, const ComparedItem&) override {}

    void only(Side side, const ComparedItem& item) override
    {
        m_path.emplace_back(&item.label, &item.label);
        emit(side, item.value);
        m_path.pop_back();
    }

private:
    // The path on one side: each pair of items is named by that side's label.
    std::string path(Side side) const
    {
        std::string joined;
        for (const auto& [leftLabel, rightLabel] : m_path) {
            const std::string* label = side == Side::Left ? leftLabel : rightLabel;
            if (label->empty())
                continue;
            if (!joined.empty())
                joined += " / ";
            joined += *label;
        }
        return joined;
    }

    void emit(Side side, const std::string& value) { m_out.push_back({side, path(side), value}); }

    std::vector<Difference> m_out;
    std::vector<std::pair<const std::string*, const std::string*>> m_path; // left and right labels
};

} // namespace

std::string Difference::text() const
{
    std::string line = side == Side::Left ? "- " : "+ ";
    line += path;
    if (!value.empty())
        line += " = " + value;
    return line;
}

std::vector<Difference> compareItems(const ComparedItem& left, const ComparedItem& right)
{
    DifferenceList differences;
    walkItemPairing(left, right, differences);
    return differences.take();
}
