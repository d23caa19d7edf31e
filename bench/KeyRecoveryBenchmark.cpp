// How often the key recovery finds the keyword, by the number of characters
// per keyword letter and by language, against the classic attack adapted to
// this program's walk and the classic attack as other tools apply it
// (letters only); how often it names the language right; whether the
// confidence it reports holds (of the keywords reported at about p %, how
// many are right); and its time. Prints figures.
//
// Usage: key_recovery_benchmark [--trials N] [--rows A,B,..] [--seed N] [--no-costs] [--features] de=TEXT en=TEXT
// Each TEXT is text of that language in Windows-1252, one paragraph a line,
// that the statistics were not made from. --features prints, instead of the
// tables, a line per text with the confidence's evidence and whether the
// keyword was found, for scripts/calibrate-keys. --rows chooses the numbers
// of characters per keyword letter, --seed the texts and keywords;
// --no-costs leaves out the times of 1,000 characters and 100 KB. With
// SHOW_MISSES set it also prints every keyword that it missed.

#include "Cipher.h"
#include "keyrecovery/KeyRecovery.h"
#include "keyrecovery/LanguageModel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

using Lines = std::vector<std::string>;
// The analysing thread's processor time: other work on the machine does not
// count, as it would in wall-clock time.
struct Clock
{
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};

constexpr std::size_t ShortestKey = 3;
constexpr std::size_t LongestKey = 15;
constexpr std::size_t ClassicLongestKey = 40;
std::vector<std::size_t> CharactersPerLetter = {4, 5, 7, 10, 15, 25, 40};

Lines ReadParagraphs(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    Lines lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            FoldToUpper(line);
            lines.push_back(line);
        }
    }
    return lines;
}

// characters of consecutive paragraphs from a random place, one a line.
Lines Excerpt(const Lines &paragraphs, std::size_t characters, std::mt19937 &random)
{
    std::size_t p = random() % paragraphs.size();
    std::size_t offset = random() % paragraphs[p].size();
    Lines lines;
    while (characters > 0) {
        const std::string &paragraph = paragraphs[p];
        const std::size_t take = std::min(characters, paragraph.size() - offset);
        lines.push_back(paragraph.substr(offset, take));
        characters -= take;
        offset = 0;
        p = (p + 1) % paragraphs.size();
    }
    return lines;
}

Lines Encrypt(const std::string &keyword, Lines lines)
{
    KeywordCipher cipher(keyword, CipherDirection::Encrypt);
    for (auto &line : lines)
        cipher.ApplyToLine(line);
    return lines;
}

std::string RandomKeyword(std::mt19937 &random)
{
    const std::size_t length = ShortestKey + random() % (LongestKey - ShortestKey + 1);
    std::string keyword;
    for (std::size_t i = 0; i < length; ++i)
        keyword += static_cast<char>('A' + random() % 26);
    return keyword;
}

std::vector<double> LetterShares(Language language)
{
    const auto &model = keyrecovery::LanguageModel::Builtin(language);
    std::vector<double> share(keyrecovery::Letters);
    double sum = 0;
    for (int c = 0; c < keyrecovery::Letters; ++c)
        sum += share[c] = std::exp(-static_cast<double>(model.UnigramCost(c)) / keyrecovery::CostScale);
    for (double &s : share)
        s /= sum;
    return share;
}

// The classic attack on letter columns: the key length is the shortest whose
// coincidence rate comes within a tenth of the best, and each keyword letter
// the shift whose column fits the language's letter frequencies best by
// chi-squared. positions[i] is the place of letters[i] in the key stream.
std::string ClassicAttack(const std::vector<int> &letters, const std::vector<std::size_t> &positions,
                          std::size_t longest, Language language)
{
    const std::vector<double> shares = LetterShares(language);
    const auto rateAt = [&](std::size_t length) {
        std::vector<double> counts(length * 26);
        for (std::size_t i = 0; i < letters.size(); ++i)
            ++counts[positions[i] % length * 26 + letters[i]];
        double equal = 0, pairs = 0;
        for (std::size_t j = 0; j < length; ++j) {
            double n = 0;
            for (int c = 0; c < 26; ++c) {
                equal += counts[j * 26 + c] * (counts[j * 26 + c] - 1) / 2;
                n += counts[j * 26 + c];
            }
            pairs += n * (n - 1) / 2;
        }
        return pairs > 0 ? equal / pairs : 0.0;
    };
    std::vector<double> rate(longest + 1);
    double best = 0;
    for (std::size_t length = 1; length <= longest; ++length)
        best = std::max(best, rate[length] = rateAt(length));
    std::size_t length = 1;
    while (length < longest && rate[length] < 0.9 * best)
        ++length;

    std::string keyword;
    for (std::size_t j = 0; j < length; ++j) {
        std::vector<double> counts(26);
        double n = 0;
        for (std::size_t i = 0; i < letters.size(); ++i)
            if (positions[i] % length == j) {
                ++counts[letters[i]];
                ++n;
            }
        int bestShift = 0;
        double bestChi = 1e300;
        for (int k = 0; k < 26; ++k) {
            double chi = 0;
            for (int c = 0; c < 26; ++c) {
                const double expected = n * shares[c];
                const double observed = counts[(c + k) % 26];
                chi += (observed - expected) * (observed - expected) / expected;
            }
            if (chi < bestChi) {
                bestChi = chi;
                bestShift = k;
            }
        }
        keyword += static_cast<char>('A' + bestShift);
    }
    return keyword;
}

// Letters counted at their place in this program's walk, or, as other tools
// count them, with every other character dropped.
std::string Classic(const Lines &cipher, Language language, bool lettersOnly)
{
    std::vector<int> letters;
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (const auto &line : cipher)
        for (const char byte : line) {
            if (IsCapital(byte)) {
                letters.push_back(byte - 'A');
                positions.push_back(lettersOnly ? letters.size() - 1 : position);
            }
            ++position;
        }
    const std::size_t counted = lettersOnly ? letters.size() : position;
    return ClassicAttack(letters, positions, std::min(ClassicLongestKey, std::max<std::size_t>(1, counted / 5)),
                         language);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Corpus
{
    Language language;
    Lines paragraphs;
};

struct Trial
{
    std::size_t perLetter;
    bool found;
    bool languageRight;
    int confidence;
    double seconds;
};

// Of the keywords reported in each band of confidence, how many are right.
void PrintCalibration(const std::vector<Trial> &trials)
{
    struct Band
    {
        int from, to;
    };
    const Band bands[] = {{0, 29}, {30, 49}, {50, 69}, {70, 89}, {90, 94}, {95, 98}, {99, 100}};
    std::printf("| reported confidence | texts | found | share found |\n|---|---|---|---|\n");
    for (const Band &band : bands) {
        int texts = 0, found = 0;
        for (const Trial &trial : trials)
            if (trial.confidence >= band.from && trial.confidence <= band.to) {
                ++texts;
                found += trial.found;
            }
        if (texts == 0)
            std::printf("| %d-%d %% | 0 | 0 | - |\n", band.from, band.to);
        else
            std::printf("| %d-%d %% | %d | %d | %.1f %% |\n", band.from, band.to, texts, found, 100.0 * found / texts);
    }
    int reported = 0, found = 0;
    for (const Trial &trial : trials)
        if (trial.confidence >= ConfidentPercent) {
            ++reported;
            found += trial.found;
        }
    std::printf("\nReported at %d %% or more: %d texts, %.1f %% of them right.\n", ConfidentPercent, reported,
                reported ? 100.0 * found / reported : 0.0);
}

unsigned Seed = 2024;
bool Costs = true;

// A line per text: language, characters per keyword letter, whether the best
// keyword is right, and the evidence of its confidence.
int PrintFeatures(const std::vector<Corpus> &corpora, int trials)
{
    std::printf("language\tper_letter\tfound\tcandidate_margin\tweakest_letter\tletter_doubt\tcharacters_per_letter\t"
                "cost_per_symbol\tconfidence\n");
    for (const Corpus &corpus : corpora) {
        std::mt19937 random(Seed);
        for (const std::size_t perLetter : CharactersPerLetter)
            for (int t = 0; t < trials; ++t) {
                const std::string keyword = RandomKeyword(random);
                const Lines cipher = Encrypt(keyword, Excerpt(corpus.paragraphs, perLetter * keyword.size(), random));
                const KeyAnalysis analysis = AnalyseCipherText(cipher);
                if (analysis.Candidates.empty())
                    continue;
                const KeywordCandidate &best = analysis.Candidates.front();
                const auto &e = best.Evidence;
                std::printf("%s\t%zu\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.5f\t%d\n", LanguageCode(corpus.language).data(),
                            perLetter, best.Keyword == ShortestKeyword(keyword), e.CandidateMargin, e.WeakestLetter,
                            e.LetterDoubt, e.CharactersPerLetter, e.CostPerSymbol, best.Confidence);
            }
    }
    return 0;
}

int Benchmark(const std::vector<Corpus> &corpora, int trials)
{
    std::printf("Keywords of %zu to %zu random letters, %d texts per row; found means the same key stream "
                "(ABCABC counts as ABC)\n",
                ShortestKey, LongestKey, trials);
    std::vector<Trial> all;
    for (const Corpus &corpus : corpora) {
        std::printf("\n%s\n\n| characters per keyword letter | found | language named right | classic, our walk | "
                    "classic, letters only | median time |\n|---|---|---|---|---|---|\n",
                    corpus.language == Language::German ? "German" : "English");
        std::mt19937 random(Seed);
        for (const std::size_t perLetter : CharactersPerLetter) {
            int found = 0, languageRight = 0, classicWalk = 0, classicLetters = 0;
            std::vector<double> seconds;
            for (int t = 0; t < trials; ++t) {
                const std::string keyword = RandomKeyword(random);
                const Lines cipher = Encrypt(keyword, Excerpt(corpus.paragraphs, perLetter * keyword.size(), random));
                const std::string expected = ShortestKeyword(keyword);
                const auto start = Clock::now();
                const KeyAnalysis analysis = AnalyseCipherText(cipher);
                seconds.push_back(Clock::now() - start);
                const bool hit = !analysis.Candidates.empty() && analysis.Candidates.front().Keyword == expected;
                found += hit;
                languageRight += analysis.ChosenLanguage == corpus.language;
                classicWalk += ShortestKeyword(Classic(cipher, corpus.language, false)) == expected;
                classicLetters += ShortestKeyword(Classic(cipher, corpus.language, true)) == expected;
                all.push_back({perLetter, hit, analysis.ChosenLanguage == corpus.language,
                               analysis.Candidates.empty() ? 0 : analysis.Candidates.front().Confidence,
                               seconds.back()});
                if (std::getenv("SHOW_MISSES") && !hit)
                    std::printf("miss %zu: %s found %s (%s, %d %%)\n", perLetter, expected.c_str(),
                                analysis.Candidates.empty() ? "-" : analysis.Candidates.front().Keyword.c_str(),
                                LanguageCode(analysis.ChosenLanguage).data(), all.back().confidence);
            }
            std::printf("| %zu | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.1f ms |\n", perLetter,
                        100.0 * found / trials, 100.0 * languageRight / trials, 100.0 * classicWalk / trials,
                        100.0 * classicLetters / trials, Median(seconds) * 1000);
            std::fflush(stdout);
        }
    }

    std::printf("\nCalibration: all texts above, both languages\n\n");
    PrintCalibration(all);

    if (!Costs)
        return 0;
    // Costs: 1,000 characters, and 100 KB at once.
    std::mt19937 random(7);
    const Lines &german = corpora.front().paragraphs;
    std::vector<double> seconds;
    for (int t = 0; t < 41; ++t) {
        const Lines cipher = Encrypt(RandomKeyword(random), Excerpt(german, 1000, random));
        const auto start = Clock::now();
        AnalyseCipherText(cipher);
        seconds.push_back(Clock::now() - start);
    }
    std::printf("\n1,000 characters of cipher text: median %.1f ms of 41 texts\n", Median(seconds) * 1000);
    const std::string keyword = "SCHLUESSELWORT";
    const Lines cipher = Encrypt(keyword, Excerpt(german, 100 * 1024, random));
    const auto start = Clock::now();
    const KeyAnalysis analysis = AnalyseCipherText(cipher);
    const double bigSeconds = Clock::now() - start;
    const bool hit = !analysis.Candidates.empty() && analysis.Candidates.front().Keyword == keyword;
    std::printf("100 KB of cipher text: %.3f s, keyword %s\n", bigSeconds, hit ? "found" : "missed");

    // A cancel at ten points of that analysis: the longest wait, in wall
    // time, from the flag to the analysis's return.
    double longestWait = 0;
    for (int point = 1; point <= 10; ++point) {
        std::atomic<bool> cancel{false};
        std::chrono::steady_clock::time_point end;
        KeyAnalysisOptions options;
        options.Cancel = &cancel;
        std::thread worker([&] {
            AnalyseCipherText(cipher, options);
            end = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(bigSeconds * point / 10));
        const auto set = std::chrono::steady_clock::now();
        cancel = true;
        worker.join();
        if (end > set)
            longestWait = std::max(longestWait, std::chrono::duration<double>(end - set).count());
    }
    std::printf("Cancel during 100 KB: returned at most %.1f ms after the flag was set\n", longestWait * 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int trials = 200;
    bool features = false;
    std::vector<Corpus> corpora;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--trials" && i + 1 < argc) {
            trials = std::atoi(argv[++i]);
        } else if (argument == "--rows" && i + 1 < argc) {
            CharactersPerLetter.clear();
            for (const char *row = argv[++i]; *row; row += *row == ',')
                CharactersPerLetter.push_back(std::strtoul(row, const_cast<char **>(&row), 10));
        } else if (argument == "--seed" && i + 1 < argc) {
            Seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--no-costs") {
            Costs = false;
        } else if (argument == "--features") {
            features = true;
        } else if (const auto language = LanguageOfCode(argument.substr(0, 2));
                   language && argument.size() > 3 && argument[2] == '=') {
            corpora.push_back({*language, ReadParagraphs(argument.c_str() + 3)});
            if (corpora.back().paragraphs.empty()) {
                std::fprintf(stderr, "%s: no text\n", argument.c_str() + 3);
                return 1;
            }
        } else {
            std::fprintf(
                stderr, "usage: %s [--trials N] [--rows A,B,..] [--seed N] [--no-costs] [--features] de=TEXT en=TEXT\n",
                argv[0]);
            return 2;
        }
    }
    if (corpora.empty()) {
        std::fprintf(stderr,
                     "usage: %s [--trials N] [--rows A,B,..] [--seed N] [--no-costs] [--features] de=TEXT en=TEXT\n",
                     argv[0]);
        return 2;
    }
    return features ? PrintFeatures(corpora, trials) : Benchmark(corpora, trials);
}
