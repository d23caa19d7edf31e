#pragma once

#include "keyrecovery/Confidence.h"
#include "keyrecovery/LanguageModel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finding the keyword of a cipher text made by KeywordCipher, from the cipher
// text alone. Every character of a line uses one keyword position, spaces,
// digits and umlauts included; line breaks use none.

using keyrecovery::Language;

// Below this confidence, in percent, a keyword is called "unsicher".
constexpr int ConfidentPercent = 90;
constexpr std::string_view UncertainWord = "unsicher";

// "de" or "en".
std::string_view LanguageCode(Language language);
// The language of "de" or "en"; none for anything else.
std::optional<Language> LanguageOfCode(std::string_view code);

// The shortest keyword that gives the same key stream: ABCABC gives ABC.
std::string ShortestKeyword(std::string_view keyword);

// A long text is judged by its first this many characters: a reader of a
// stream can stop there.
constexpr std::size_t KeywordRecoveryReads = 200000;

// The cipher text as the key recovery walks it: each character with its
// keyword position, and the line breaks between them, which use none. Lines
// come in one at a time; the walk keeps at most maxCharacters characters and
// a line break only right after a character, so its memory is bounded by
// maxCharacters whatever the input.
class CipherWalk
{
public:
    // The key recovery looks at no more than this many characters.
    static constexpr std::size_t CharactersRead = KeywordRecoveryReads;

    explicit CipherWalk(std::size_t maxCharacters = CharactersRead);
    // The walk over the lines, ending after at most maxCharacters characters.
    explicit CipherWalk(const std::vector<std::string> &lines, std::size_t maxCharacters = CharactersRead);

    // Adds the next line; false once the walk is full, when no further line
    // changes it.
    bool Add(std::string_view line);
    bool Full() const { return characters_ == maxCharacters_; }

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
    std::size_t maxCharacters_;
    std::size_t characters_ = 0;
    std::size_t letters_ = 0;
    bool lineStarted_ = false;
};

// The share of equal letters among the pairs of letters that a keyword of
// keyLength letters shifts by the same letter; 0 without such pairs. About
// the language's level (LanguageModel::CoincidenceLevel) at the right length
// and its multiples, 1/26 for letters at random.
double CoincidenceRate(const CipherWalk &walk, std::size_t keyLength);

struct KeywordCandidate
{
    std::string Keyword;            // shortest form
    std::size_t Length;             // of Keyword
    int Confidence;                 // percent, 0 to 100: how likely this is the keyword ("Sicherheit")
    keyrecovery::Language Language; // of the text it decrypts to
    double Score; // higher is likelier: mean log-probability per character, less the costs of the keyword and language
    keyrecovery::ConfidenceEvidence Evidence; // what Confidence is computed from

    bool Uncertain() const { return Confidence < ConfidentPercent; }
};

// Whether the text gives anything to go by.
enum class LetterSupply {
    None,   // no letter A-Z (or a-z)
    TooFew, // fewer than MinimumLetters: no candidates
    Enough
};

struct KeyAnalysisOptions
{
    std::size_t Candidates = 5; // at most this many, best first
    // The language of the plain text; when none, the text chooses.
    std::optional<Language> ForcedLanguage;
    // Called now and then on the analysing thread with the share done, 0 to 1.
    std::function<void(double)> Progress;
    // Set from any thread to stop the analysis; it is read often enough that
    // an analysis of 100 KB returns within a few hundredths of a second.
    const std::atomic<bool> *Cancel = nullptr;
};

struct KeyAnalysis
{
    static constexpr std::size_t MinimumLetters = 8;
    static constexpr std::size_t LongestCharted = 30;

    LetterSupply Letters = LetterSupply::None;
    // Best first, distinct keywords; empty without enough letters or when
    // cancelled.
    std::vector<KeywordCandidate> Candidates;
    // The coincidence rate at each keyword length from 1 (index 0) to 30, as
    // far as the text has two letters per keyword letter.
    std::vector<double> CoincidenceRates;
    // The language of the best candidate (the forced one, German when none)
    // and its coincidence level; the level of letters at random.
    Language ChosenLanguage = Language::German;
    double LanguageLevel = 0;
    double RandomLevel = 1.0 / keyrecovery::Letters;
    // The length of the best candidate's keyword; 0 without one.
    std::size_t ChosenLength = 0;
    bool Cancelled = false;
};

// Everything the text says about its keyword: candidates with their
// confidence and language, and the coincidences per keyword length. A long
// text is judged by its first CipherWalk::CharactersRead characters.
KeyAnalysis AnalyseCipherText(const CipherWalk &walk, const KeyAnalysisOptions &options = {});
KeyAnalysis AnalyseCipherText(const std::vector<std::string> &cipherLines, const KeyAnalysisOptions &options = {});

// The likeliest keywords, best first, at most count of them; none when the
// text has too few letters A-Z. a-z count as their capitals.
std::vector<KeywordCandidate> RecoverKeywords(const std::vector<std::string> &cipherLines, std::size_t count = 1);
