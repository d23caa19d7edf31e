/*
 * Tests FoldToUpper and KeywordCipher, a Vigenère-style cipher that shifts each capital A to Z by
 * the keyword letter at its position: A shifts by zero, B by one. One cipher object carries its
 * keyword position across ApplyToLine calls. Every character of a line, letter or not, uses one
 * position, while line breaks and empty lines use none. So decrypting undoes encrypting however
 * the text is split into lines.
 */
#include "Cipher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs one cipher object over a copy of every line, so the keyword position runs on from line to
// line as it does in a file.
std::vector<std::string> Apply(const std::string &keyword, CipherDirection direction, std::vector<std::string> lines)
{
    KeywordCipher cipher(keyword, direction);
    for (auto &line : lines)
        cipher.ApplyToLine(line);
    return lines;
}

TEST(FoldToUpper, RaisesOnlyAsciiSmallLetters)
{
    // Only 'a' to 'z' change; '`' and '{' next to that range, capitals, digits and bytes above 127
    // stay as they are.
    std::string text = "abc xyz `{ @[ \xE4\xF6\xFC\xDF \xC4 AZ 09";
    FoldToUpper(text);
    EXPECT_EQ(text, "ABC XYZ `{ @[ \xE4\xF6\xFC\xDF \xC4 AZ 09");
}

TEST(KeywordCipher, EveryCharacterTakesTheNextKeywordPositionAcrossLines)
{
    // Keyword positions 1 2 3 1 2 | 3 (the space) 1 2 3 1; the empty line takes
    // none, so the third line starts at position 2, the fourth at 1 again.
    KeywordCipher cipher("BCD", CipherDirection::Encrypt);
    std::string first = "AAAAA AAAA";
    cipher.ApplyToLine(first);
    EXPECT_EQ(first, "BCDBC BCDB");

    std::string empty;
    cipher.ApplyToLine(empty);
    EXPECT_EQ(empty, "");

    std::string third = "AA";
    cipher.ApplyToLine(third);
    EXPECT_EQ(third, "CD");

    std::string fourth = "A";
    cipher.ApplyToLine(fourth);
    EXPECT_EQ(fourth, "B");
}

// Keyword B moves Z forward round to A. Keyword Z shifts by 25, which is one step back: A becomes
// Z, B becomes A and Z becomes Y.
TEST(KeywordCipher, WrapsBetweenZAndA)
{
    EXPECT_EQ(Apply("B", CipherDirection::Encrypt, {"Z"}), std::vector<std::string>{"A"});
    EXPECT_EQ(Apply("B", CipherDirection::Decrypt, {"A"}), std::vector<std::string>{"Z"});
    EXPECT_EQ(Apply("Z", CipherDirection::Encrypt, {"ABZ"}), std::vector<std::string>{"ZAY"});
    EXPECT_EQ(Apply("Z", CipherDirection::Decrypt, {"ZAY"}), std::vector<std::string>{"ABZ"});
}

TEST(KeywordCipher, KeywordOfOnlyAChangesNothing)
{
    const std::vector<std::string> text = {"HALLO WELT", "", "ZUG \xC4RGER 42"};
    EXPECT_EQ(Apply("AAA", CipherDirection::Encrypt, text), text);
}

TEST(KeywordCipher, NonCapitalsPassUnchangedButUseTheirPosition)
{
    // The 255 bytes from 1 to 255, minus the 26 capitals, leave 229; the NUL appended below makes
    // 230.
    std::string everyOtherByte;
    for (int byte = 1; byte < 256; ++byte)
        if (!IsCapital(static_cast<char>(byte)))
            everyOtherByte += static_cast<char>(byte);
    // The loop starts at 1, so the NUL is added on its own; std::string keeps it as an ordinary
    // character that uses a position.
    everyOtherByte += std::string(1, '\0');

    KeywordCipher cipher("ABCDEFG", CipherDirection::Encrypt);
    std::string line = everyOtherByte + "A";
    cipher.ApplyToLine(line);
    EXPECT_EQ(line.substr(0, everyOtherByte.size()), everyOtherByte);
    // 230 characters went before the A: it takes position 231 mod 7 = 0, i.e. 7 ('G').
    ASSERT_EQ(everyOtherByte.size(), 230u);
    EXPECT_EQ(line.back(), 'G');
}

TEST(KeywordCipher, DecryptionUndoesEncryptionWhereverTheLinesBreak)
{
    const std::vector<std::string> plain = {"DER SCHATZ LIEGT", "", "UNTER DER EICHE.", "XYZ"};
    const auto cipher = Apply("LEMON", CipherDirection::Encrypt, plain);
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(Apply("LEMON", CipherDirection::Decrypt, cipher), plain);

    // The same characters broken at other places give the same characters.
    const auto whole = Apply("LEMON", CipherDirection::Encrypt, {"DER SCHATZ LIEGTUNTER DER EICHE.XYZ"});
    // Joining lines one, three and four matches because the empty second line took no keyword
    // position.
    EXPECT_EQ(whole[0], cipher[0] + cipher[2] + cipher[3]);
}

TEST(KeywordCipher, KnownVigenereText)
{
    // Keyword LEMON repeats over the text: A plus L gives L, T plus E gives X, T plus M gives F.
    EXPECT_EQ(Apply("LEMON", CipherDirection::Encrypt, {"ATTACKATDAWN"}), std::vector<std::string>{"LXFOPVEFRNHR"});
}

} // namespace
