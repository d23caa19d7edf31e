#include "keyrecovery/KeyRecovery.h"
#include "Cipher.h"
#include "keyrecovery/LanguageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// About 450 characters of German in Windows-1252, folded as a pane folds
// them: umlauts and ß stay as they are, and every line break falls where a
// pane or a file might put it.
const Lines kPlainText = {
    "AM MORGEN GINGEN WIR ZUM BAHNHOF, DENN DER ZUG NACH HAMBURG SOLLTE UM",
    "ACHT UHR ABFAHREN. MEINE SCHWESTER HATTE DIE FAHRKARTEN SCHON AM ABEND",
    "GEKAUFT, ABER SIE WUSSTE NICHT MEHR, WO SIE DIESE HINGELEGT HATTE.",
    "",
    "WIR SUCHTEN \334BERALL IN DER K\334CHE UND IM FLUR, BIS DER VATER SIE ENDLICH IN",
    "SEINER JACKE FAND. DANN LIEFEN WIR SCHNELL DURCH DIE STRASSEN DER STADT",
    "UND KAMEN GERADE NOCH RECHTZEITIG AN, ALS DER SCHAFFNER SCHON PFIFF. IM",
    "WAGEN WAR ES WARM UND RUHIG, UND WIR SCHLIEFEN BIS ZUR ANKUNFT 1988 EIN.",
};

Lines Encrypt(const std::string &keyword, Lines lines)
{
    KeywordCipher cipher(keyword, CipherDirection::Encrypt);
    for (auto &line : lines)
        cipher.ApplyToLine(line);
    return lines;
}

TEST(ShortestKeyword, KeepsOneRoundOfAKeywordThatRepeatsItself)
{
    struct Case
    {
        const char *keyword;
        const char *shortest;
    };
    for (const Case &c : {Case{"ABCABC", "ABC"}, Case{"AAAA", "A"}, Case{"ABAB", "AB"}, Case{"ABCAB", "ABCAB"},
                          Case{"ABA", "ABA"}, Case{"XYZ", "XYZ"}, Case{"Q", "Q"}, Case{"", ""}})
        EXPECT_EQ(ShortestKeyword(c.keyword), c.shortest) << c.keyword;
}

TEST(CoincidenceRate, CountsEqualLettersAtEqualKeyPositionsAlongTheWalk)
{
    // The line break uses no position, the space and the umlaut use one each:
    // positions 0 A, 1 B, 2 space, 3 A | 4 B, 5 Ä, 6 A, 7 B.
    const CipherWalk walk({"AB A", "B\304AB"});
    EXPECT_EQ(walk.Characters(), 8u);
    EXPECT_EQ(walk.LetterCount(), 6u);
    // Length 3: columns {A, A, A}, {B, B, B}, {}: every pair equal.
    EXPECT_DOUBLE_EQ(CoincidenceRate(walk, 3), 1.0);
    // Length 2: columns {A, B, A} and {B, A, B}: 2 of 6 pairs equal. Counting
    // letters only would make the columns {A, A, A} and {B, B, B}.
    EXPECT_DOUBLE_EQ(CoincidenceRate(walk, 2), 2.0 / 6.0);
    // Length 4: {A, B}, {B, A}, {A}, {A, B}: no pair equal.
    EXPECT_DOUBLE_EQ(CoincidenceRate(walk, 4), 0.0);
    // Length 1: three A and three B, 6 of 15 pairs equal.
    EXPECT_DOUBLE_EQ(CoincidenceRate(walk, 1), 6.0 / 15.0);

    const CipherWalk start({"AB A", "B\304AB"}, 5);
    EXPECT_EQ(start.Characters(), 5u);
    EXPECT_EQ(start.LetterCount(), 4u);
}

TEST(CipherWalk, KeepsNoMoreThanItsCharactersAndOneBreakBetweenThem)
{
    // A million empty lines cost nothing, and the line break between two
    // characters is one boundary however many lines lie between them.
    CipherWalk walk(10);
    EXPECT_TRUE(walk.Add("A"));
    for (int n = 0; n < 1000000; ++n)
        ASSERT_TRUE(walk.Add(""));
    EXPECT_TRUE(walk.Add("B"));
    using keyrecovery::Boundary;
    EXPECT_EQ(walk.Symbols(), (std::vector<std::uint8_t>{Boundary, Boundary, Boundary, 0, Boundary, 1}));
    EXPECT_EQ(walk.Positions().back(), 1u);

    // Full after ten characters: the rest of that line and every further
    // line are left out.
    EXPECT_TRUE(walk.Add("CDEFG"));
    EXPECT_FALSE(walk.Add("HIJKLMN"));
    EXPECT_TRUE(walk.Full());
    EXPECT_EQ(walk.Characters(), 10u);
    const std::size_t kept = walk.Symbols().size();
    for (int n = 0; n < 1000; ++n)
        EXPECT_FALSE(walk.Add(n % 2 ? "" : "OP"));
    EXPECT_EQ(walk.Symbols().size(), kept);
    EXPECT_EQ(walk.Positions().size(), kept);
}

TEST(LanguageModel, SeesTextAsLettersOtherLettersAndWordBoundaries)
{
    using namespace keyrecovery;
    EXPECT_EQ(SymbolOfByte('A'), 0);
    EXPECT_EQ(SymbolOfByte('z'), 25);
    EXPECT_EQ(SymbolOfByte(0xC4), OtherLetter); // Ä
    EXPECT_EQ(SymbolOfByte(0xDF), OtherLetter); // ß
    EXPECT_EQ(SymbolOfByte(0xD7), Boundary);    // ×
    EXPECT_EQ(SymbolOfByte(' '), Boundary);
    EXPECT_EQ(SymbolOfByte('7'), Boundary);

    const LanguageModel &model = LanguageModel::Builtin(Language::German);
    EXPECT_NE(model.Source().find("fortunes-de"), std::string_view::npos);
    // German: E is the commonest letter, and after SCH a C is rare.
    for (int letter = 0; letter < Letters; ++letter)
        EXPECT_LE(model.UnigramCost('E' - 'A'), model.UnigramCost(letter));
    EXPECT_LT(model.Cost('S' - 'A', 'C' - 'A', 'H' - 'A', 'E' - 'A'),
              model.Cost('S' - 'A', 'C' - 'A', 'H' - 'A', 'C' - 'A'));

    // English: after a word's TH comes E rather than C; the letters spread
    // wider than in German, so their coincidence level lies lower.
    const LanguageModel &english = LanguageModel::Builtin(Language::English);
    EXPECT_NE(english.Source().find("fortunes-min"), std::string_view::npos);
    EXPECT_LT(english.Cost(Boundary, 'T' - 'A', 'H' - 'A', 'E' - 'A'),
              english.Cost(Boundary, 'T' - 'A', 'H' - 'A', 'C' - 'A'));
    EXPECT_LT(english.Cost(Boundary, 'T' - 'A', 'H' - 'A', 'E' - 'A'),
              model.Cost(Boundary, 'T' - 'A', 'H' - 'A', 'E' - 'A'));
    EXPECT_GT(model.CoincidenceLevel(), english.CoincidenceLevel());
    EXPECT_GT(english.CoincidenceLevel(), 0.06);
}

// A line of prose encrypted with keyword.
struct Prose
{
    const char *plain; // Windows-1252
    const char *keyword;
};

// The best keyword found for the prose's cipher text; "-" for none.
std::string BestKeyword(const Prose &prose)
{
    std::string plain = prose.plain;
    FoldToUpper(plain);
    const auto found = RecoverKeywords(Encrypt(prose.keyword, {plain}));
    return found.empty() ? "-" : found[0].Keyword;
}

TEST(RecoverKeywords, FindsTheKeywordOfGermanCipherText)
{
    struct Case
    {
        const char *name;
        const char *keyword;
        const char *found;
    };
    const Case cases[] = {
        {"one letter", "K", "K"},
        {"short", "SEE", "SEE"},
        {"repeats itself", "ABCABC", "ABC"},
        {"many A, no shift", "AAXAAAB", "AAXAAAB"},
        {"ordinary", "ZUGVOGEL", "ZUGVOGEL"},
        {"long", "LICHTSTRAHLEN", "LICHTSTRAHLEN"},
    };
    for (const Case &c : cases) {
        const auto found = RecoverKeywords(Encrypt(c.keyword, kPlainText));
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].Keyword, c.found) << c.name;
    }
}

TEST(RecoverKeywords, FindsTheKeywordOfShortTechnicalProse)
{
    // Four characters per keyword letter of the prose that documentation of
    // programs is made of, cut where the characters end: statistics of jokes
    // and quotes alone take a keyword with a letter or more wrong here.
    const Prose cases[] = {
        {"Mit dieser Option werden die Pakete nur ", "VAGVVHNNVH"},
        {"Das Programm gibt eine Fehlermeldung aus und beendet sic", "FJOIOHFWVDMJLM"},
        {"Der Kernel l\344dt die Module f\374r die Netzwerkkarte beim Ho", "LKJQHJOWGKKWNL"},
        {"Der Kernel l\344dt die Module f\374r die Netzwerkkarte", "CCUGBAEXTHGX"},
        {"A backup of the archive is written to a remote machi", "YZVDZQBVHRLQR"},
    };
    for (const Prose &c : cases)
        EXPECT_EQ(BestKeyword(c), c.keyword) << c.plain;
}

TEST(RecoverKeywords, FindsTheRightLengthWhereClimbingFromTheLikeliestLettersFailsIt)
{
    // Four characters per keyword letter: climbed only from each column's
    // likeliest letter, the right length ends far from its keyword, and a
    // wrong length, one letter longer or shorter, wins.
    const Prose cases[] = {
        {"Das Netzwerk wird erst verwendet, wenn die Verbindung zu", "UFGTIENVHJXGQB"},
        {"Bei jedem Aufruf pr\374ft das Programm zuerst, ob eine ", "DJWIBZNRILVGB"},
    };
    for (const Prose &c : cases)
        EXPECT_EQ(BestKeyword(c), c.keyword) << c.plain;
}

// The quadgram cost of the text that keyword decrypts cipher to, counted
// from scratch.
long DecryptedCost(const Lines &cipher, const std::string &keyword, Language language)
{
    KeywordCipher decrypt(keyword, CipherDirection::Decrypt);
    Lines plain = cipher;
    for (auto &line : plain)
        decrypt.ApplyToLine(line);
    const auto &model = keyrecovery::LanguageModel::Builtin(language);
    const CipherWalk walk(plain);
    const auto &s = walk.Symbols();
    long cost = 0;
    for (std::size_t e = 3; e < s.size(); ++e)
        cost += model.Cost(s[e - 3], s[e - 2], s[e - 1], s[e]);
    return cost;
}

TEST(RecoverKeywords, LeavesNoLetterNorPairOfNeighboursThatWouldMakeTheTextLikelier)
{
    // Over 200 characters, where words do not count: the best keyword is one
    // that no change of one letter, nor of two neighbouring letters, makes
    // likelier. Short keywords put letters of one column into one quadgram.
    for (const char *keyword : {"K", "AB", "SEE", "ZUGVOGEL", "QUADRATWURZELN"}) {
        const Lines cipher = Encrypt(keyword, kPlainText);
        const auto found = RecoverKeywords(cipher);
        ASSERT_EQ(found.size(), 1u) << keyword;
        const std::string best = found[0].Keyword;
        const long cost = DecryptedCost(cipher, best, found[0].Language);
        for (std::size_t j = 0; j < best.size(); ++j) {
            const std::size_t next = (j + 1) % best.size();
            for (char letter = 'A'; letter <= 'Z'; ++letter)
                for (char nextLetter = 'A'; nextLetter <= 'Z'; ++nextLetter) {
                    std::string other = best;
                    other[j] = letter;
                    other[next] = next == j ? letter : nextLetter;
                    ASSERT_GE(DecryptedCost(cipher, other, found[0].Language), cost) << keyword << " " << other;
                }
        }
    }
}

TEST(RecoverKeywords, LeavesEveryCandidateWhereNoChangeOfOneLetterMakesTheTextLikelier)
{
    // Not only the best: the climb of every length ends where no letter
    // alone does better, though it skips letters whose neighbours within a
    // quadgram's reach have not changed.
    const Lines cipher = Encrypt("ZUGVOGEL", kPlainText);
    const auto found = RecoverKeywords(cipher, 40);
    ASSERT_EQ(found.size(), 40u);
    for (const KeywordCandidate &candidate : found) {
        const long cost = DecryptedCost(cipher, candidate.Keyword, candidate.Language);
        for (std::size_t j = 0; j < candidate.Keyword.size(); ++j)
            for (char letter = 'A'; letter <= 'Z'; ++letter) {
                std::string other = candidate.Keyword;
                other[j] = letter;
                ASSERT_GE(DecryptedCost(cipher, other, candidate.Language), cost) << candidate.Keyword << " " << other;
            }
    }
}

TEST(RecoverKeywords, LineBreaksUseNoKeyPositionAndSmallLettersCountAsCapitals)
{
    // The same characters in one line, in lower case.
    std::string joined;
    for (const auto &line : Encrypt("WINTER", kPlainText))
        joined += line;
    for (char &byte : joined)
        if (IsCapital(byte))
            byte = static_cast<char>(byte + ('a' - 'A'));
    const auto found = RecoverKeywords({joined});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Keyword, "WINTER");
}

TEST(RecoverKeywords, GivesDistinctCandidatesBestFirst)
{
    const auto found = RecoverKeywords(Encrypt("REGEN", kPlainText), 4);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].Keyword, "REGEN");
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_GT(found[i - 1].Score, found[i].Score);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(found[i].Keyword, found[j].Keyword);
    }
}

TEST(RecoverKeywords, FindsNothingWithoutLetters)
{
    EXPECT_TRUE(RecoverKeywords({}).empty());
    EXPECT_TRUE(RecoverKeywords({"", "1234 5678, \xC4\xD6\xDC!"}).empty());
    EXPECT_TRUE(RecoverKeywords(Encrypt("ABC", kPlainText), 0).empty());
}

TEST(AnalyseCipherText, SaysWhetherTheTextHasLettersEnough)
{
    struct Case
    {
        Lines text;
        LetterSupply letters;
        std::size_t rates;
    };
    const Case cases[] = {
        {{}, LetterSupply::None, 0},
        {{"12 \xC4\xD6!", ""}, LetterSupply::None, 0},
        {{"AB CD", "EFG"}, LetterSupply::TooFew, 3},
        {{"ABCDEFG"}, LetterSupply::TooFew, 3},
        {{"ABCD EFGH"}, LetterSupply::Enough, 4},
    };
    for (const Case &c : cases) {
        const KeyAnalysis analysis = AnalyseCipherText(c.text);
        EXPECT_EQ(analysis.Letters, c.letters) << c.text.size();
        EXPECT_EQ(analysis.CoincidenceRates.size(), c.rates);
        EXPECT_EQ(analysis.Candidates.empty(), c.letters != LetterSupply::Enough);
    }
}

TEST(AnalyseCipherText, ChartsTheCoincidencesAndNamesTheLengthAndLanguage)
{
    Lines text;
    for (int n = 0; n < 3; ++n)
        text.insert(text.end(), kPlainText.begin(), kPlainText.end());
    const KeyAnalysis analysis = AnalyseCipherText(Encrypt("ZUGVOGEL", text));
    ASSERT_EQ(analysis.CoincidenceRates.size(), KeyAnalysis::LongestCharted);
    EXPECT_EQ(analysis.ChosenLength, 8u);
    EXPECT_EQ(analysis.ChosenLanguage, Language::German);
    EXPECT_EQ(analysis.Candidates.front().Keyword, "ZUGVOGEL");
    EXPECT_EQ(analysis.Candidates.front().Language, Language::German);
    EXPECT_EQ(analysis.Candidates.front().Length, 8u);
    // The right length and its multiples stand out of the chart, near the
    // language's level; the others lie near that of random letters.
    for (std::size_t length = 1; length <= analysis.CoincidenceRates.size(); ++length) {
        const double rate = analysis.CoincidenceRates[length - 1];
        if (length % 8 == 0)
            EXPECT_GT(rate, 0.8 * analysis.LanguageLevel) << length;
        else
            EXPECT_LT(rate, 0.5 * (analysis.LanguageLevel + analysis.RandomLevel)) << length;
    }
    EXPECT_NEAR(analysis.LanguageLevel, 0.074, 0.004);
    EXPECT_DOUBLE_EQ(analysis.RandomLevel, 1.0 / 26);
}

TEST(AnalyseCipherText, ReportsProgressAndStopsWhenCancelled)
{
    // A long text, and a short one, which the analysis searches with more steps.
    for (const Lines &plain : {kPlainText, Lines{kPlainText[0]}}) {
        const Lines cipher = Encrypt("WINTER", plain);
        std::vector<double> shares;
        KeyAnalysisOptions options;
        options.Progress = [&](double share) { shares.push_back(share); };
        const KeyAnalysis full = AnalyseCipherText(cipher, options);
        EXPECT_FALSE(full.Cancelled) << plain.size();
        ASSERT_FALSE(shares.empty()) << plain.size();
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << plain.size();
        EXPECT_GT(shares.front(), 0.0) << plain.size();
        EXPECT_DOUBLE_EQ(shares.back(), 1.0) << plain.size();

        std::atomic<bool> cancel{false};
        options.Cancel = &cancel;
        options.Progress = [&](double) { cancel = true; };
        const KeyAnalysis stopped = AnalyseCipherText(cipher, options);
        EXPECT_TRUE(stopped.Cancelled) << plain.size();
        EXPECT_TRUE(stopped.Candidates.empty()) << plain.size();
    }
}

TEST(LanguageCode, NamesEachLanguageByItsCode)
{
    EXPECT_EQ(LanguageCode(Language::German), "de");
    EXPECT_EQ(LanguageCode(Language::English), "en");
    EXPECT_EQ(LanguageOfCode("de"), Language::German);
    EXPECT_EQ(LanguageOfCode("en"), Language::English);
    EXPECT_EQ(LanguageOfCode("fr"), std::nullopt);
    EXPECT_EQ(LanguageOfCode("DE"), std::nullopt);
}

} // namespace
