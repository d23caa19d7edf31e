#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finding the keyword of a cipher text made by KeywordCipher, from the cipher
// text alone. Every character of a line uses one keyword position, spaces,
// digits and umlauts included; line breaks use none.

// The shortest keyword that gives the same key stream: ABCABC gives ABC.
std::string ShortestKeyword(std::string_view keyword);

// The cipher text as the key recovery walks it: each character with its
// keyword position, and the line breaks between them, which use none.
class CipherWalk
{
public:
    // The walk over the lines, ending after at most maxCharacters characters.
    explicit CipherWalk(const std::vector<std::string> &lines, std::size_t maxCharacters = SIZE_MAX);

    // The number of characters, line breaks not counted.
    std::size_t Characters() const { return characters_; }
    std::size_t LetterCount() const { return letters_; }

    // The symbols (keyrecovery::SymbolOfByte), after three leading word
    // boundaries that give the first character a context.
    const std::vector<std::uint8_t> &Symbols() const { return symbols_; }
    // The keyword position of each symbol, counted from 0 over the whole
    // text; NoPosition for the leading boundaries and the line breaks.
    const std::vector<std::uint32_t> &Positions() const { return positions_; }
    static constexpr std::uint32_t NoPosition = UINT32_MAX;

private:
    std::vector<std::uint8_t> symbols_;
    std::vector<std::uint32_t> positions_;
    std::size_t characters_ = 0;
    std::size_t letters_ = 0;
};

// The share of equal letters among the pairs of letters that a keyword of
// keyLength letters shifts by the same letter; 0 without such pairs. About
// 0.076 for German text at the right length and its multiples, 0.038 for
// letters at random.
double CoincidenceRate(const CipherWalk &walk, std::size_t keyLength);

struct KeywordCandidate
{
    std::string Keyword; // shortest form
    double Score;        // higher is likelier: mean log-probability per character, less the keyword's own cost
};

// A long text is judged by its first this many characters: a reader of a
// stream can stop there.
constexpr std::size_t KeywordRecoveryReads = 200000;

// The likeliest keywords of German cipher text, best first, at most count of
// them, of different lengths; none when the text has no letter A-Z. a-z
// count as their capitals. A long text is judged by its first
// KeywordRecoveryReads characters.
std::vector<KeywordCandidate> RecoverKeywords(const std::vector<std::string> &cipherLines, std::size_t count = 1);
