/*
 * Tests the adder that appends lines to a pane's text. A PaneAdder is built knowing whether the
 * text already ends in an empty line, and each Add returns only the bytes to append for one line.
 * When the text ends in an empty line, a line gets its CRLF after it; otherwise the CRLF goes
 * before it, leaving the text again without a final break. A NUL cuts the line at that point and
 * drops the break that would follow it, and EndsWithEmptyLine decides the starting state.
 */
#include "PaneText.h"
#include "NamedRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string AfterAdds(const std::string &text, const std::vector<std::string> &lines)
{
    // The adder's state comes from the existing text. Add returns just the appended part, so the
    // whole text is rebuilt by concatenation.
    PaneAdder adder(EndsWithEmptyLine(text));
    std::string result = text;
    for (const auto &line : lines)
        result += adder.Add(line);
    return result;
}

struct AddCase
{
    const char *Name;
    std::string before;
    std::vector<std::string> added;
    std::string after;
};

class PaneAdderTest : public testing::TestWithParam<AddCase>
{
};

TEST_P(PaneAdderTest, AppendsAsTheLastDisplayLineRequires)
{
    // Each row gives the text before, the lines added one by one, and the text the appends must
    // produce.
    EXPECT_EQ(AfterAdds(GetParam().before, GetParam().added), GetParam().after);
}

using namespace std::string_literals;

// In AfterTextTypedWithoutEnter, "abc" lacks a final break, so Add("x") returns "\r\nx" and the
// text still ends without one. In NulAloneAddsOnlyTheBreak, the NUL cuts the line to nothing, so
// only the leading "\r\n" is added; "abc\r\n" then ends in an empty line, and "d" gets its break
// after it. Lone CR and LF bytes are kept as characters of the line.
INSTANTIATE_TEST_SUITE_P(Texts, PaneAdderTest,
                         testing::Values(AddCase{"OneEmptyLine", "", {""}, "\r\n"},
                                         AddCase{"TwoEmptyLines", "", {"", ""}, "\r\n\r\n"},
                                         AddCase{"TwoLines", "", {"ab", "cd"}, "ab\r\ncd\r\n"},
                                         AddCase{"AfterTextTypedWithoutEnter", "abc", {"x"}, "abc\r\nx"},
                                         AddCase{"AfterTextTypedWithEnter", "abc\r\n", {"x"}, "abc\r\nx\r\n"},
                                         AddCase{"NulCutsTheLineAndItsBreak", "", {"ab\0cd"s}, "ab"},
                                         AddCase{"LineAfterOneCutAtNul", "", {"ab\0cd"s, "ef"}, "ab\r\nef"},
                                         AddCase{"NulFirstAddsNothing", "", {"\0x"s}, ""},
                                         AddCase{"LoneCarriageReturnStaysACharacter", "", {"a\r", "b"}, "a\r\r\nb\r\n"},
                                         AddCase{"LoneLineFeedStaysACharacter", "", {"a\nb"}, "a\nb\r\n"},
                                         AddCase{"CutAfterABreakKeepsIt", "", {"ab\r\n\0x"s, "c"}, "ab\r\nc\r\n"},
                                         AddCase{"NulAloneAddsOnlyTheBreak", "abc", {"\0"s, "d"}, "abc\r\nd\r\n"},
                                         AddCase{"LineFeedThenNul", "", {"\n\0"s, "d"}, "\n\r\nd"}),
                         NameOfRow());

TEST(EndsWithEmptyLine, OnlyEmptyTextOrAFinalBreak)
{
    // Only a final CRLF pair counts. A trailing lone "\r" or "\n" is a character of the line, so
    // "a\n" and even "\n" end in a non-empty line, while "a\r\r\n" counts because its last two
    // bytes are CRLF.
    EXPECT_TRUE(EndsWithEmptyLine(""));
    EXPECT_TRUE(EndsWithEmptyLine("a\r\n"));
    EXPECT_TRUE(EndsWithEmptyLine("a\r\r\n"));
    EXPECT_FALSE(EndsWithEmptyLine("a"));
    EXPECT_FALSE(EndsWithEmptyLine("a\r"));
    EXPECT_FALSE(EndsWithEmptyLine("a\n"));
    EXPECT_FALSE(EndsWithEmptyLine("\n"));
}

} // namespace
