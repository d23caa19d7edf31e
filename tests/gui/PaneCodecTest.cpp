/*
 * Tests the conversion between pane bytes and widget text. Every byte except NUL survives the
 * round trip. Only a CRLF pair becomes a paragraph break, and only when breaks are kept.
 * AcceptedInput keeps typed characters that have a byte, turns line breaks into CRLF when breaks
 * are kept, and turns anything else into '?'.
 */
#include "platform/PaneCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(PaneCodec, EveryByteButNulRoundTripsThroughWidgetText)
{
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    for (const bool keepBreaks : {true, false})
        EXPECT_EQ(BytesFromWidgetText(WidgetTextFromBytes(bytes, keepBreaks)), bytes);
}

TEST(PaneCodec, OnlyTheCrLfPairIsAParagraphBreak)
{
    // "a\r\nb\rc\nd\r\r\ne" holds two CRLF pairs, after "a" and after the second "\r" following
    // "d", so it gives two breaks. The lone "\r" and "\n" stay characters.
    const QString text = WidgetTextFromBytes("a\r\nb\rc\nd\r\r\ne", true);
    EXPECT_EQ(text.count(QChar(u'\n')), 2);
    EXPECT_EQ(BytesFromWidgetText(text), "a\r\nb\rc\nd\r\r\ne");
    // Without keepBreaks, even a CRLF pair yields no break.
    EXPECT_EQ(WidgetTextFromBytes("a\r\nb", false).count(QChar(u'\n')), 0);
}

struct InputCase
{
    QString typed;
    bool keepBreaks;
    std::string bytes;
};

class AcceptedInputTest : public testing::TestWithParam<InputCase>
{
};

TEST_P(AcceptedInputTest, KeepsCharactersThatHaveAByte)
{
    EXPECT_EQ(BytesFromWidgetText(AcceptedInput(GetParam().typed, GetParam().keepBreaks)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AcceptedInputTest,
    testing::Values(InputCase{QString::fromUtf8("\u00C4rger \u20AC \u201Ezitat\u201C"), true,
                              "\xC4rger \x80 \x84zitat\x93"},
                    InputCase{QString::fromUtf8("\u0151\u4E2D\U0001F600"), true, "????"},   // the emoji is two UTF-16 units
                    InputCase{"a\r\nb\nc\rd", true, "a\r\nb\r\nc\r\nd"},
                    InputCase{QString::fromUtf8("a\u2029b"), true, "a\r\nb"},
                    InputCase{"a\r\nb\tc", false, "a\r\nb\tc"},
                    InputCase{QString(QChar(0)), true, "?"}));

} // namespace
