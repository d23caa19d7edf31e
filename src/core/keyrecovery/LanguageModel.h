#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Letter statistics of German and English for the key recovery, made by
// scripts/make-ngram-table from Debian's fortune cookies (fortunes-de,
// GPL-2+; fortunes-min and fortunes, BSD-3-clause) and built into the program
// from GermanQuadgrams.bin and EnglishQuadgrams.bin, with the most frequent
// words of each (scripts/make-word-table: GermanWords.bin, EnglishWords.bin).
//
// Text is seen as symbols: the letters A-Z, any other letter (umlauts, ß,
// accented letters), and everything else (spaces, punctuation, digits, line
// breaks), which marks the ends of words. Probabilities are costs: -ln P
// times CostScale, so that sums of small integers compare texts.
namespace keyrecovery {

constexpr int Letters = 26;
constexpr int OtherLetter = 26;
constexpr int Boundary = 27;
constexpr int Symbols = 28;
constexpr int CostScale = 16;

// The symbol of a byte of Windows-1252 text; a-z count as their capitals.
std::uint8_t SymbolOfByte(unsigned char byte);

enum class Language { German, English };
constexpr Language Languages[] = {Language::German, Language::English};

class LanguageModel
{
public:
    // The statistics built into the program; read on first use, which costs
    // no more than a look at their header.
    static const LanguageModel &Builtin(Language language);

    // The cost of symbol d after the symbols a, b, c.
    int Cost(int a, int b, int c, int d) const { return quadgrams_[((a * Symbols + b) * Symbols + c) * Symbols + d]; }
    // The table by context: ((a*Symbols+b)*Symbols+c)*Symbols + d.
    const std::uint8_t *Quadgrams() const { return quadgrams_; }
    // The cost of symbol d on its own.
    int UnigramCost(int d) const { return unigrams_[d]; }
    // The share of equal letters among all pairs of letters A-Z of the
    // corpus: the coincidence rate of a column of plain text.
    double CoincidenceLevel() const { return coincidenceLevel_; }
    // The header of the data: where the statistics come from, and their licence.
    std::string_view Source() const { return source_; }
    // The cost of a word among all words, spelt in letters A-Z and _ for any
    // other letter; -1 when it is not among the most frequent.
    int WordCost(const std::string &word) const
    {
        const auto found = words_.find(word);
        return found == words_.end() ? -1 : found->second;
    }

private:
    LanguageModel(const char *data, const char *end, const char *words, const char *wordsEnd);

    std::string_view source_;
    std::unordered_map<std::string, int> words_;
    const std::uint8_t *quadgrams_;
    const std::uint8_t *unigrams_;
    double coincidenceLevel_;
};

} // namespace keyrecovery
