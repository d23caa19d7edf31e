#pragma once

#include <cstdint>
#include <string_view>

// German letter statistics for the key recovery, made by
// scripts/make-ngram-table from the Debian package fortunes-de (GPL-2+) and
// built into the program from GermanQuadgrams.bin.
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

class GermanModel
{
public:
    // The statistics built into the program.
    static const GermanModel &Builtin();

    // The cost of symbol d after the symbols a, b, c.
    int Cost(int a, int b, int c, int d) const { return quadgrams_[((a * Symbols + b) * Symbols + c) * Symbols + d]; }
    // The same for a context already multiplied out: ((a*Symbols+b)*Symbols+c)*Symbols.
    const std::uint8_t *Quadgrams() const { return quadgrams_; }
    // The cost of symbol d on its own.
    int UnigramCost(int d) const { return unigrams_[d]; }
    // The header of the data: where the statistics come from, and their licence.
    std::string_view Source() const { return source_; }

private:
    GermanModel();

    std::string_view source_;
    const std::uint8_t *quadgrams_;
    const std::uint8_t *unigrams_;
};

} // namespace keyrecovery
