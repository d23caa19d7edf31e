// How often the key recovery finds the keyword of German cipher text, by the
// number of characters per keyword letter, against the classic attack adapted
// to this program's walk and the classic attack as other tools apply it
// (letters only). Prints figures.
//
// Usage: key_recovery_benchmark TEXT [TRIALS] — TEXT is German text in
// Windows-1252, one paragraph a line, that the statistics were not made from.
// With SHOW_MISSES set it also prints every keyword that it missed.

#include "Cipher.h"
#include "keyrecovery/KeyRecovery.h"
#include "keyrecovery/LanguageModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t ShortestKey = 3;
constexpr std::size_t LongestKey = 15;
constexpr std::size_t ClassicLongestKey = 40;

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

std::vector<double> GermanLetterShares()
{
    const auto &model = keyrecovery::LanguageModel::Builtin(keyrecovery::Language::German);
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
// the shift whose column fits German letter frequencies best by chi-squared.
// column(i) says which keyword letter shifts the i-th character; letters
// outside any column are given as -1.
std::string ClassicAttack(const std::vector<int> &letters, const std::vector<std::size_t> &positions,
                          std::size_t longest)
{
    static const std::vector<double> german = GermanLetterShares();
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
                const double expected = n * german[c];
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

// Letters counted at their place in this program's walk.
std::string ClassicOnOurWalk(const Lines &cipher)
{
    std::vector<int> letters;
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (const auto &line : cipher)
        for (const char byte : line) {
            if (IsCapital(byte)) {
                letters.push_back(byte - 'A');
                positions.push_back(position);
            }
            ++position;
        }
    return ClassicAttack(letters, positions, std::min(ClassicLongestKey, std::max<std::size_t>(1, position / 5)));
}

// Letters counted as other tools count them: every other character dropped.
std::string ClassicLettersOnly(const Lines &cipher)
{
    std::vector<int> letters;
    std::vector<std::size_t> positions;
    for (const auto &line : cipher)
        for (const char byte : line)
            if (IsCapital(byte)) {
                positions.push_back(letters.size());
                letters.push_back(byte - 'A');
            }
    return ClassicAttack(letters, positions, std::min(ClassicLongestKey, std::max<std::size_t>(1, letters.size() / 5)));
}

std::string Ours(const Lines &cipher)
{
    const auto found = RecoverKeywords(cipher, 1);
    return found.empty() ? std::string() : found.front().Keyword;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEXT [TRIALS]\n", argv[0]);
        return 2;
    }
    const Lines paragraphs = ReadParagraphs(argv[1]);
    const int trials = argc > 2 ? std::atoi(argv[2]) : 200;
    if (paragraphs.empty()) {
        std::fprintf(stderr, "%s: no text\n", argv[1]);
        return 1;
    }

    struct Method
    {
        const char *name;
        std::function<std::string(const Lines &)> attack;
    };
    const std::vector<Method> methods = {
        {"this program", Ours},
        {"classic, our walk", ClassicOnOurWalk},
        {"classic, letters only", ClassicLettersOnly},
    };

    std::printf("Keywords of %zu to %zu random letters, %d texts per row, found exactly (same key stream)\n\n",
                ShortestKey, LongestKey, trials);
    std::printf("| characters per key letter |");
    for (const auto &method : methods)
        std::printf(" %s |", method.name);
    std::printf(" median time, this program |\n|---|");
    for (std::size_t m = 0; m <= methods.size(); ++m)
        std::printf("---|");
    std::printf("\n");

    std::mt19937 random(2024);
    for (const std::size_t perLetter : {7, 10, 15, 25, 40, 80}) {
        std::vector<int> found(methods.size());
        std::vector<double> seconds;
        for (int t = 0; t < trials; ++t) {
            const std::size_t length = ShortestKey + random() % (LongestKey - ShortestKey + 1);
            std::string keyword;
            for (std::size_t i = 0; i < length; ++i)
                keyword += static_cast<char>('A' + random() % 26);
            const Lines cipher = Encrypt(keyword, Excerpt(paragraphs, perLetter * length, random));
            const std::string expected = ShortestKeyword(keyword);
            for (std::size_t m = 0; m < methods.size(); ++m) {
                const auto start = Clock::now();
                const std::string result = methods[m].attack(cipher);
                if (m == 0)
                    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                found[m] += ShortestKeyword(result) == expected;
                if (m == 0 && std::getenv("SHOW_MISSES") && ShortestKeyword(result) != expected)
                    std::printf("miss %zu: %s found %s\n", perLetter, expected.c_str(), result.c_str());
            }
        }
        std::printf("| %zu |", perLetter);
        for (const int f : found)
            std::printf(" %.1f %% |", 100.0 * f / trials);
        std::printf(" %.1f ms |\n", Median(seconds) * 1000);
        std::fflush(stdout);
    }

    // 100 KB of cipher text at once.
    const std::string keyword = "SCHLUESSELWORT";
    const Lines cipher = Encrypt(keyword, Excerpt(paragraphs, 100 * 1024, random));
    const auto start = Clock::now();
    const std::string result = Ours(cipher);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("\n100 KB of cipher text: %.3f s, keyword %s\n", seconds,
                result == keyword ? "found" : ("missed: " + result).c_str());
    return 0;
}
