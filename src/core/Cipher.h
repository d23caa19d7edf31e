#pragma once

#include <array>
#include <string>
#include <vector>

// Only the 26 ASCII letters are letters here; every other byte (umlauts and ß
// among them) passes everything unchanged.
constexpr bool IsCapital(char byte)
{
    return byte >= 'A' && byte <= 'Z';
}
constexpr bool IsSmallLetter(char byte)
{
    return byte >= 'a' && byte <= 'z';
}
constexpr char FoldedToUpper(char byte)
{
    return IsSmallLetter(byte) ? static_cast<char>(byte - ('a' - 'A')) : byte;
}

// Raises a-z to A-Z in place.
void FoldToUpper(std::string &text);

enum class CipherDirection { Encrypt, Decrypt };

// The repeating-keyword shift over A-Z. Every character of the source takes
// the next keyword letter in turn, capital or not, and the position runs on
// from one line to the next; only capitals are moved, by their keyword
// letter's distance from A, wrapping between Z and A.
class KeywordCipher
{
public:
    // keyword: one or more capitals A-Z, as "Enter" leaves the field.
    KeywordCipher(std::string keyword, CipherDirection direction);

    // Enciphers (or deciphers) one line in place and moves the keyword
    // position on by its length.
    void ApplyToLine(std::string &line);

private:
    using ByteMap = std::array<char, 256>;

    // What each byte becomes under each keyword letter, and the map of each
    // keyword position: one look-up per character.
    std::array<ByteMap, 26> maps_{};
    std::vector<const ByteMap *> positions_;
    // The keyword position, from 1, that the next character will use.
    std::size_t KeyIndex_ = 1;
};
