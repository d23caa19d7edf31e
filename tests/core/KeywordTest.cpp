/*
 * Checks NormaliseKeyword on typed keyword fields: the result keeps only the ASCII letters, in
 * their order, raised to capitals, and drops everything else, including bytes above 127.
 */
#include "Keyword.h"
#include "NamedRows.h"

#include <gtest/gtest.h>

namespace {

// One row: the text as typed and its expected normal form. Name only labels the row.
struct KeywordCase
{
    const char *Name;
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

// '@', '[', '`' and '{' lie just outside A to Z and a to z and must go. "Stra\337e" becomes
// "STRAE" because the high byte is dropped, not spelled out. The last row gives its length as 7 so
// that the embedded NUL stays in the string.
INSTANTIATE_TEST_SUITE_P(Fields, NormaliseKeywordTest,
                         testing::Values(KeywordCase{"Empty", "", ""}, KeywordCase{"CapitalsStay", "KEY", "KEY"},
                                         KeywordCase{"SmallLettersRaised", "geheim", "GEHEIM"},
                                         KeywordCase{"MixedCaseRaised", "GeHeIm", "GEHEIM"},
                                         KeywordCase{"DigitsAndSignsDropped", "a1 b2-c3!", "ABC"},
                                         KeywordCase{"NoLetterLeavesNothing", "0123 456", ""},
                                         KeywordCase{"NeighboursOfTheLetterRangesDropped", "@[`{", ""},
                                         KeywordCase{"SharpSDroppedNotSpelledOut", "Stra\337e", "STRAE"},
                                         KeywordCase{"UmlautsDropped", "\xC4pfel \xF6l \374ber", "PFELLBER"},
                                         KeywordCase{"ControlCharactersDropped", std::string("a\0b\tc\r\n", 7), "ABC"}),
                         NameOfRow());

} // namespace
