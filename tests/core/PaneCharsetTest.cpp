/*
 * Checks the two character forms of bytes 1 to 255 and their reverse lookups. The pane form shows
 * control bytes, except the tab, as visible signs. The text form keeps the real characters. The
 * reverse lookups give the byte back, or -1 for a character that has none. Together the tests
 * require that the two forms differ only for control characters, and that a sign never maps back
 * to a byte of the text.
 */
#include "PaneCharset.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Treats C0 controls below 0x20, DEL through the C1 range up to 0x9F, and the separators U+2028
// and U+2029 as control characters, none of which a pane may show as they are.
bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

TEST(PaneCharset, EveryByteButNulHasItsOwnCharacterInBothFormsAndComesBack)
{
    std::set<char16_t> pane, text;
    // The loop starts at 1 because NUL has a character in neither form, as CharactersWithoutAByte
    // checks.
    for (int byte = 1; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        // std::set::insert returns false in .second for a repeat, so two bytes sharing one
        // character fail here on the second of them.
        EXPECT_TRUE(pane.insert(PaneCharFromByte(b)).second) << "byte " << byte << " shares its pane character";
        EXPECT_TRUE(text.insert(UnicodeFromByte(b)).second) << "byte " << byte << " shares its character";
        EXPECT_EQ(ByteFromPaneChar(PaneCharFromByte(b)), byte);
        EXPECT_EQ(ByteFromUnicode(UnicodeFromByte(b)), byte);
    }
}

TEST(PaneCharset, APaneShowsControlBytesAsSignsButTheTabAsATab)
{
    EXPECT_EQ(PaneCharFromByte('\t'), u'\t');
    EXPECT_EQ(PaneCharFromByte('\r'), u'\u266A');
    EXPECT_EQ(PaneCharFromByte('\n'), u'\u25D9');
    EXPECT_EQ(PaneCharFromByte(26), u'\u2192');
    EXPECT_EQ(PaneCharFromByte(0x7F), u'\u2302');
    EXPECT_EQ(PaneCharFromByte(0x81), u'\u2591');
    // Apart from the fixed signs checked above, this loop proves that no byte other than the tab
    // reaches the pane as a control character.
    for (int byte = 1; byte < 256; ++byte) {
        const char16_t c = PaneCharFromByte(static_cast<unsigned char>(byte));
        if (byte != '\t') {
            EXPECT_FALSE(IsControl(c)) << "byte " << byte;
        }
    }
}

TEST(PaneCharset, TheTextItselfHasTheRealCharacters)
{
    EXPECT_EQ(UnicodeFromByte('\t'), u'\t');
    EXPECT_EQ(UnicodeFromByte('\r'), u'\r');
    EXPECT_EQ(UnicodeFromByte('\n'), u'\n');
    EXPECT_EQ(UnicodeFromByte(26), u'\u001A');
    EXPECT_EQ(UnicodeFromByte(0x7F), u'\u007F');
    EXPECT_EQ(UnicodeFromByte(0x80), u'\u20AC'); // €
    EXPECT_EQ(UnicodeFromByte(0x84), u'\u201E'); // „
    EXPECT_EQ(UnicodeFromByte(0x95), u'\u2022'); // •
    EXPECT_EQ(UnicodeFromByte(0xC4), u'\u00C4'); // Ä
    EXPECT_EQ(UnicodeFromByte(0xDF), u'\u00DF'); // ß
    EXPECT_EQ(UnicodeFromByte(0x81), u'\u0081'); // undefined in Windows-1252, kept
    for (int byte = 1; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        // The two forms differ only where the pane shows a sign. For example, byte '\r' is U+266A
        // in the pane but U+000D in the text. In such a case the text side must be a control
        // character.
        if (PaneCharFromByte(b) != UnicodeFromByte(b)) {
            EXPECT_TRUE(IsControl(UnicodeFromByte(b))) << "byte " << byte << " has a sign but is no control character";
        }
    }
}

TEST(PaneCharset, ThePanesSignsAreNoBytesOfTheTextItself)
{
    // Typed or pasted, a sign must not turn into the control byte it shows.
    for (int byte = 1; byte < 256; ++byte) {
        // Each byte's pane character is compared with its text character, and only bytes where the
        // two differ are checked.
        const char16_t sign = PaneCharFromByte(static_cast<unsigned char>(byte));
        if (sign != UnicodeFromByte(static_cast<unsigned char>(byte))) {
            EXPECT_EQ(ByteFromUnicode(sign), -1) << "sign of byte " << byte;
        }
    }
}

TEST(PaneCharset, CharactersWithoutAByte)
{
    // U+0080 has no byte because byte 0x80 stands for U+20AC. U+0151, U+4E2D and the emoji lie
    // outside the single-byte set, and NUL is excluded like byte 0.
    for (char32_t c : {U'\u0000', U'\u0080', U'\u0151', U'\u2029', U'\u240D', U'\u4E2D', U'\uFFFD', U'\U0001F600'})
        EXPECT_EQ(ByteFromUnicode(c), -1) << static_cast<int>(c);
    // In the pane form, '\n', '\r' and U+0081 have no byte because the pane shows those bytes as
    // signs (0x81 as U+2591), so only the sign maps back to them.
    for (char16_t c : {u'\u0000', u'\u000A', u'\u000D', u'\u0080', u'\u0081', u'\u2029', u'\u240D', u'\u4E2D'})
        EXPECT_EQ(ByteFromPaneChar(c), -1) << static_cast<int>(c);
}

} // namespace
