// The class list's filter: which names a pattern keeps.
#include "ClassNameFilter.hpp"

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class FilterMatching : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterMatching, KeepsExactlyTheMatchingNames)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(ClassNameMatcher(c.pattern).matches(c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name " << c.name;
}

const FilterCase kCases[] = {
    // substrings of the dotted name, in any case
    {"String", "java.lang.String", true},
    {"lang.str", "java.lang.String", true},
    {"JAVA.LANG", "java.lang.String", true},
    {"  Str  ", "java.lang.String", true},
    {"Strings", "java.lang.String", false},
    {"", "anything.At.All", true},
    // camel humps of the simple name
    {"CRange", "org.apache.commons.lang3.CharRange", true},
    {"CR", "org.apache.commons.lang3.CharRange", true},
    {"ChRa", "org.apache.commons.lang3.CharRange", true},
    {"LCS", "com.google.common.cache.LocalCache$Segment", true},
    {"LC$S", "com.google.common.cache.LocalCache$Segment", true},
    {"LS", "com.google.common.cache.LocalCache$Segment", true}, // a hump skipped
    {"SL", "com.google.common.cache.LocalCache$Segment", false}, // order kept
    {"CRange", "org.apache.commons.lang3.CharSequenceUtils", false},
    {"CRanges", "org.apache.commons.lang3.CharRange", false}, // runs past the end
    {"ArL", "java.util.ArrayList", true},
    {"AL", "java.util.ArrayList", true},
    {"UL", "java.util.ArrayList", false}, // humps come from the simple name only
    {"CC", "org.Codec", false},           // 'c' inside a hump does not start one
    {"B64", "org.Base64Codec", true},
    {"B6C", "org.Base64Codec", true},
    {"IOU", "org.apache.commons.io.IOUtils", true},
    {"ISFE", "a.b.Inner_State_Free_Entry", true},
    // '$' in names and patterns
    {"Cache$Seg", "com.google.common.cache.LocalCache$Segment", true},
    {"$", "a.Outer$1", true},
    {"$", "a.Outer", false},
    {"Outer$1", "a.Outer$1", true},
    // wildcards: the pieces between the stars, in order
    {"Local*Segment", "com.google.common.cache.LocalCache$Segment", true},
    {"segment*local", "com.google.common.cache.LocalCache$Segment", false},
    {"com.*.cache", "com.google.common.cache.LocalCache", true},
    {"*", "x.Y", true},
    {"**", "x.Y", true},
    {"*Z*", "x.Y", false},
    {"c*R", "org.apache.commons.lang3.CharRange", true},
    // nothing matches
    {"zzz", "java.lang.String", false},
    {"Ljava", "java.lang.String", false},
};

INSTANTIATE_TEST_SUITE_P(Table, FilterMatching, ::testing::ValuesIn(kCases));

TEST(ClassNameFilter, ReturnsTheMatchingPositionsInOrder)
{
    const ClassNameFilter filter({"a.CharRange", "a.Other", "b.CharRangeTest", "c.crange"});
    EXPECT_EQ(filter.matching("CRange"), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(filter.matching(""), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(filter.matching("nothing").empty());
}

TEST(ClassNameFilter, CountTextGroupsThousands)
{
    EXPECT_EQ(filterCountText(37, 2040), "37 of 2,040 classes");
    EXPECT_EQ(filterCountText(0, 999), "0 of 999 classes");
    EXPECT_EQ(filterCountText(1234567, 1234567), "1,234,567 of 1,234,567 classes");
    EXPECT_EQ(filterCountText(1, 1), "1 of 1 class");
}

} // namespace
