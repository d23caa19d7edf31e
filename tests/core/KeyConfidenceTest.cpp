// The key recovery's confidence and its choice of language, on fortune
// cookies that its statistics were not made from (the calibration part, read
// from the installed Debian packages).

#include "Cipher.h"
#include "FortuneCorpus.h"
#include "keyrecovery/KeyRecovery.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct Sample
{
    Lines cipher;
    std::string keyword; // shortest form
};

// Cipher texts of consecutive cookies from random places, with random
// keywords of 3 to 15 letters and perLetter characters per keyword letter.
std::vector<Sample> Samples(const Lines &cookies, std::size_t count, const std::vector<std::size_t> &perLetter,
                            unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Sample> samples;
    while (samples.size() < count) {
        std::string keyword;
        for (std::size_t n = 3 + random() % 13; n > 0; --n)
            keyword += static_cast<char>('A' + random() % 26);
        std::size_t characters = keyword.size() * perLetter[random() % perLetter.size()];
        Lines plain;
        for (std::size_t c = random() % cookies.size(); characters > 0; c = (c + 1) % cookies.size()) {
            plain.push_back(cookies[c].substr(0, characters));
            characters -= plain.back().size();
        }
        KeywordCipher cipher(keyword, CipherDirection::Encrypt);
        for (std::string &line : plain)
            cipher.ApplyToLine(line);
        samples.push_back({plain, ShortestKeyword(keyword)});
    }
    return samples;
}

// The keyword that the text of the cookies from the one numbered first on,
// characters long, encrypted with keyword, is found to have.
struct HeldOutCase
{
    const char *language;
    std::size_t first;
    std::size_t characters;
    const char *keyword;
};

void ExpectFound(const HeldOutCase &c)
{
    const Lines cookies = CalibrationCookies(c.language);
    ASSERT_LT(c.first, cookies.size());
    Lines cipher;
    for (std::size_t n = c.first, left = c.characters; left > 0; n = (n + 1) % cookies.size()) {
        cipher.push_back(cookies[n].substr(0, left));
        left -= cipher.back().size();
    }
    KeywordCipher encrypt(c.keyword, CipherDirection::Encrypt);
    for (std::string &line : cipher)
        encrypt.ApplyToLine(line);
    const auto found = RecoverKeywords(cipher);
    ASSERT_FALSE(found.empty()) << c.language << " " << c.first;
    EXPECT_EQ(found.front().Keyword, c.keyword) << c.language << " " << c.first;
}

TEST(RecoverKeywords, FindsTheKeywordOfShortHeldOutCookies)
{
    // Four to five characters per keyword letter, from the cookie numbered
    // first on, on into the next ones: texts on which the right keyword's
    // first letters make the text no likelier than hundreds of other
    // beginnings, so a search that keeps too few of them loses it.
    const HeldOutCase cases[] = {
        {"de", 188, 50, "LIBFKQUIZM"}, {"de", 420, 32, "GKNVPYVC"},   {"de", 720, 36, "HBXFKZEMO"},
        {"en", 126, 16, "IVGB"},       {"en", 1384, 36, "HBXFKZEMO"}, {"en", 2652, 28, "RDXUHWY"},
    };
    for (const HeldOutCase &c : cases)
        ExpectFound(c);
}

TEST(RecoverKeywords, PrefersADecryptionOfKnownWords)
{
    // Four characters per keyword letter: texts where a keyword with a
    // letter or two wrong gives likelier quadgrams than the right one, whose
    // text is made of words.
    const HeldOutCase cases[] = {
        {"de", 1303, 52, "DKLHTGTOQBPUG"},
    };
    for (const HeldOutCase &c : cases)
        ExpectFound(c);
}

TEST(RecoverKeywords, WeighsAKnownWordByHowFrequentItIs)
{
    // Four characters per keyword letter: texts whose keyword is lost, for
    // one with a letter wrong, when every known word counts the same.
    const HeldOutCase cases[] = {
        {"de", 444, 44, "FSKONVNZXDH"},
        {"en", 526, 56, "RZHTSDIZQDRFMO"},
    };
    for (const HeldOutCase &c : cases)
        ExpectFound(c);
}

TEST(KeyConfidence, OfKeywordsReportedSureNineteenInTwentyAreRight)
{
    int reported = 0, reportedRight = 0, right = 0, texts = 0;
    double confidenceSum = 0;
    for (const char *language : {"de", "en"})
        for (const Sample &sample : Samples(CalibrationCookies(language), 120, {3, 4, 5, 6, 7, 8, 10, 12, 15}, 5)) {
            const auto found = RecoverKeywords(sample.cipher);
            if (found.empty())
                continue;
            const bool hit = found.front().Keyword == sample.keyword;
            ++texts;
            right += hit;
            confidenceSum += found.front().Confidence;
            if (!found.front().Uncertain()) {
                ++reported;
                reportedRight += hit;
            }
        }
    ASSERT_GT(texts, 200);
    // Sure often enough to be of use, and right when sure.
    EXPECT_GT(reported, texts / 3);
    EXPECT_GE(reportedRight, 0.95 * reported) << reportedRight << " of " << reported;
    // Over all texts the confidence promises about as much as is found.
    EXPECT_NEAR(confidenceSum / texts, 100.0 * right / texts, 8.0);
}

TEST(KeyConfidence, TwentyCharactersAreNeverSureOfAWrongKeyword)
{
    // Twenty characters: a keyword of three letters may well be found, one
    // of eight or more (two letters of text each) cannot be told from the
    // many that fit as well, and the confidence must say so.
    int longKeywords = 0;
    for (const char *language : {"de", "en"})
        for (const Sample &sample : Samples(CalibrationCookies(language), 30, {20}, 3)) {
            const Lines twenty = {sample.cipher.front().substr(0, 20)};
            const auto found = RecoverKeywords(twenty, 3);
            ASSERT_FALSE(found.empty()) << twenty.front();
            for (const KeywordCandidate &candidate : found) {
                if (!candidate.Uncertain()) {
                    EXPECT_EQ(candidate.Keyword, sample.keyword) << twenty.front() << ": " << candidate.Confidence;
                }
            }
            if (sample.keyword.size() >= 8) {
                ++longKeywords;
                EXPECT_TRUE(found.front().Uncertain()) << twenty.front() << ": " << found.front().Keyword;
            }
        }
    EXPECT_GT(longKeywords, 10);
}

TEST(KeyConfidence, TheTextChoosesItsLanguageUnlessOneIsForced)
{
    for (const Language language : keyrecovery::Languages) {
        const std::string code(LanguageCode(language));
        int named = 0;
        const auto samples = Samples(CalibrationCookies(code), 40, {10}, 9);
        for (const Sample &sample : samples)
            named += AnalyseCipherText(sample.cipher).ChosenLanguage == language;
        EXPECT_GE(named, 38) << code;

        // Forced, every candidate speaks the other language.
        const Language other = language == Language::German ? Language::English : Language::German;
        KeyAnalysisOptions options;
        options.ForcedLanguage = other;
        const KeyAnalysis forced = AnalyseCipherText(samples.front().cipher, options);
        EXPECT_EQ(forced.ChosenLanguage, other) << code;
        ASSERT_FALSE(forced.Candidates.empty());
        for (const KeywordCandidate &candidate : forced.Candidates)
            EXPECT_EQ(candidate.Language, other) << code;
    }
}

TEST(KeyConfidence, ReadsAShortTextAsEnglishOnlyWhenEnglishFitsItClearlyBetter)
{
    // German with the English words of computing, which English fits a
    // little better than German, and English that it fits only a little
    // better still.
    struct Case
    {
        const char *plain;
        Language language;
    };
    const Case cases[] = {
        {"DIE GAMES IM STORE", Language::German}, {"FILES UND FOLDER", Language::German},
        {"FILES IM BACKUP", Language::German},    {"RESTART THE SERVER", Language::English},
        {"LOGIN AS ADMIN", Language::English},
    };
    for (const Case &c : cases) {
        KeywordCipher encrypt("KAT", CipherDirection::Encrypt);
        std::string cipher = c.plain;
        encrypt.ApplyToLine(cipher);
        const KeyAnalysis analysis = AnalyseCipherText(Lines{cipher});
        ASSERT_FALSE(analysis.Candidates.empty()) << c.plain;
        EXPECT_EQ(analysis.Candidates.front().Keyword, "KAT") << c.plain;
        EXPECT_EQ(analysis.ChosenLanguage, c.language) << c.plain;
    }
}

} // namespace
