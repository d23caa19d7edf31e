#include "core/Keyword.h"

#include <gtest/gtest.h>

namespace {

struct KeywordCase
{
    std::string typed;
    std::string normalised;
};

class NormaliseKeywordTest : public testing::TestWithParam<KeywordCase>
{
};

TEST_P(NormaliseKeywordTest, KeepsLettersAsCapitalsInOrderAndDropsTheRest)
{
    EXPECT_EQ(NormaliseKeyword(GetParam().typed), GetParam().normalised);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NormaliseKeywordTest,
    testing::Values(KeywordCase{"", ""},
                    KeywordCase{"KEY", "KEY"},
                    KeywordCase{"geheim", "GEHEIM"},
                    KeywordCase{"GeHeIm", "GEHEIM"},
                    KeywordCase{"a1 b2-c3!", "ABC"},
                    KeywordCase{"0123 456", ""},
                    KeywordCase{"@[`{", ""},                              // neighbours of the letter ranges
                    KeywordCase{"Stra\xDF" "e", "STRAE"},                 // ß dropped, not spelled out
                    KeywordCase{"\xC4pfel \xF6l \xFC" "ber", "PFELLBER"}, // umlauts dropped
                    KeywordCase{std::string("a\0b\tc\r\n", 7), "ABC"}));

} // namespace
