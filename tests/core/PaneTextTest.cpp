#include "core/PaneText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string AfterAdds(const std::string &text, const std::vector<std::string> &lines)
{
    PaneAdder adder(EndsWithEmptyLine(text));
    std::string result = text;
    for (const auto &line : lines)
        result += adder.Add(line);
    return result;
}

struct AddCase
{
    std::string before;
    std::vector<std::string> added;
    std::string after;
};

class PaneAdderTest : public testing::TestWithParam<AddCase>
{
};

TEST_P(PaneAdderTest, AppendsAsTheLastDisplayLineRequires)
{
    EXPECT_EQ(AfterAdds(GetParam().before, GetParam().added), GetParam().after);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, PaneAdderTest,
    testing::Values(AddCase{"", {""}, "\r\n"},
                    AddCase{"", {"", ""}, "\r\n\r\n"},
                    AddCase{"", {"ab", "cd"}, "ab\r\ncd\r\n"},
                    AddCase{"abc", {"x"}, "abc\r\nx"},                  // typed without Enter
                    AddCase{"abc\r\n", {"x"}, "abc\r\nx\r\n"},          // typed with Enter
                    AddCase{"", {"ab\0cd"s}, "ab"},                     // the break after NUL is lost
                    AddCase{"", {"ab\0cd"s, "ef"}, "ab\r\nef"},
                    AddCase{"", {"\0x"s}, ""},                          // adds nothing at all
                    AddCase{"", {"a\r", "b"}, "a\r\r\nb\r\n"},          // a lone CR stays a character
                    AddCase{"", {"a\nb"}, "a\nb\r\n"},
                    AddCase{"", {"ab\r\n\0x"s, "c"}, "ab\r\nc\r\n"},     // the cut left a final break
                    AddCase{"abc", {"\0"s, "d"}, "abc\r\nd\r\n"},         // only the break went in
                    AddCase{"", {"\n\0"s, "d"}, "\n\r\nd"}));

TEST(EndsWithEmptyLine, OnlyEmptyTextOrAFinalBreak)
{
    EXPECT_TRUE(EndsWithEmptyLine(""));
    EXPECT_TRUE(EndsWithEmptyLine("a\r\n"));
    EXPECT_TRUE(EndsWithEmptyLine("a\r\r\n"));
    EXPECT_FALSE(EndsWithEmptyLine("a"));
    EXPECT_FALSE(EndsWithEmptyLine("a\r"));
    EXPECT_FALSE(EndsWithEmptyLine("a\n"));
    EXPECT_FALSE(EndsWithEmptyLine("\n"));
}

} // namespace
