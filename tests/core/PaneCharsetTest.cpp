#include "core/PaneCharset.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(PaneCharset, EveryByteButNulHasItsOwnCharacterAndComesBack)
{
    std::set<char16_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        const char16_t c = PaneCharFromByte(static_cast<unsigned char>(byte));
        EXPECT_TRUE(seen.insert(c).second) << "byte " << byte << " shares its character";
        EXPECT_EQ(ByteFromPaneChar(c), byte);
    }
}

TEST(PaneCharset, ControlBytesAreShownAsPicturesNotAsBreaks)
{
    EXPECT_EQ(PaneCharFromByte('\r'), u'\u240D');
    EXPECT_EQ(PaneCharFromByte('\n'), u'\u240A');
    EXPECT_EQ(PaneCharFromByte(26), u'\u241A');
    EXPECT_EQ(PaneCharFromByte(0x7F), u'\u2421');
    for (int byte = 1; byte < 256; ++byte) {
        const char16_t c = PaneCharFromByte(static_cast<unsigned char>(byte));
        EXPECT_FALSE(c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) << "byte " << byte;
    }
}

TEST(PaneCharset, WindowsLatinCharacters)
{
    EXPECT_EQ(PaneCharFromByte(0x80), u'\u20AC');  // €
    EXPECT_EQ(PaneCharFromByte(0x84), u'\u201E');  // „
    EXPECT_EQ(PaneCharFromByte(0xC4), u'\u00C4');  // Ä
    EXPECT_EQ(PaneCharFromByte(0xDF), u'\u00DF');  // ß
    EXPECT_EQ(PaneCharFromByte(0x81), u'\u0081');  // undefined in Windows-1252, kept
    EXPECT_EQ(PaneCharFromByte('A'), u'A');
}

TEST(PaneCharset, CharactersWithoutAByte)
{
    for (char16_t c : {u'\u0000', u'\u0009', u'\u000A', u'\u0080', u'\u0151', u'\u2029', u'\u2400',
                       u'\u4E2D', u'\uFFFD'})
        EXPECT_EQ(ByteFromPaneChar(c), -1) << static_cast<int>(c);
}

} // namespace
