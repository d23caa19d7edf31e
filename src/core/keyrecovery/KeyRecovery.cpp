#include "keyrecovery/KeyRecovery.h"

#include "keyrecovery/GermanModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using namespace keyrecovery;

namespace {

constexpr std::size_t ContextLength = 3;
// Every keyword letter costs twice what choosing it among 26 costs, so that
// a longer keyword wins only when the text says more than its own length:
// ABCABC explains the text no better than ABC, and pays twice. Once would be
// the letter's information; on text unlike the statistics' corpus the free
// letters of a wrong, longer keyword fit it better than that.
const long LetterPenalty = std::lround(2 * std::log(26.0) * CostScale);
// Keywords are looked for up to this length, and only with at least this
// many characters of text per keyword letter.
constexpr std::size_t LongestKeyword = 100;
constexpr std::size_t CharactersPerLetterNeeded = 5;
// The key lengths are ranked on at most this many characters, and the
// climbing works on at most that many; more tell no more.
constexpr std::size_t CharactersRead = KeywordRecoveryReads;
constexpr std::size_t CharactersClimbed = 4000;
// Key lengths tried in full, in characters times lengths; the rest only when
// their coincidence rate ranks them among the likeliest.
constexpr std::size_t LengthBudget = 10000;
constexpr std::size_t FewestLengths = 8;
// The likeliest lengths after the first climb are refined with moves of two
// neighbouring letters together and with restarts, those after the best only
// when they come within a share of its cost. Restarts end early when a few in
// a row find nothing better.
constexpr std::size_t LengthsRefined = 3;
constexpr double RefinedShare = 0.05;
constexpr int Restarts = 20;
constexpr int IdleRestarts = 6;

int PlainLetter(int cipherLetter, int shift)
{
    return cipherLetter >= shift ? cipherLetter - shift : cipherLetter + Letters - shift;
}

// Hill climbing over the letters of a keyword of one length: each keyword
// letter decides the column of letters that it shifts, and the German
// quadgram costs of the text decrypted say how good a choice is.
class KeySearch
{
public:
    KeySearch(const CipherWalk &walk, std::size_t length, std::size_t symbolEnd)
        : model_(GermanModel::Builtin()), cipher_(walk.Symbols()), plain_(cipher_.begin(), cipher_.begin() + symbolEnd),
          letters_(length), affected_(length), key_(length, 0)
    {
        const auto &positions = walk.Positions();
        for (std::size_t i = ContextLength; i < symbolEnd; ++i)
            if (cipher_[i] < Letters)
                letters_[positions[i] % length].push_back(static_cast<std::uint32_t>(i));
        for (std::size_t j = 0; j < length; ++j) {
            auto &ends = affected_[j];
            for (const std::uint32_t i : letters_[j])
                for (std::uint32_t e = i; e < i + 4 && e < symbolEnd; ++e)
                    ends.push_back(e);
            std::sort(ends.begin(), ends.end());
            ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        }
    }

    // Every letter the one that makes its column likeliest on its own.
    void StartFromSingleLetters()
    {
        for (std::size_t j = 0; j < key_.size(); ++j) {
            long best = -1;
            for (int k = 0; k < Letters; ++k) {
                long cost = 0;
                for (const std::uint32_t i : letters_[j])
                    cost += model_.UnigramCost(PlainLetter(cipher_[i], k));
                if (best < 0 || cost < best) {
                    best = cost;
                    key_[j] = static_cast<std::uint8_t>(k);
                }
            }
            SetColumn(j, key_[j]);
        }
    }

    // Moves single letters, and with pairs also two neighbouring letters
    // together, as long as the text gets likelier.
    void Climb(bool pairs)
    {
        for (;;) {
            bool improved = false;
            for (std::size_t j = 0; j < key_.size(); ++j)
                improved |= BestSingle(j);
            if (improved)
                continue;
            if (pairs && key_.size() > 1)
                for (std::size_t j = 0; j < key_.size(); ++j)
                    improved |= BestPair(j, (j + 1) % key_.size());
            if (!improved)
                return;
        }
    }

    // Climbs again from a few letters chosen at random, and keeps the result
    // only when it is better; tells whether it is. Pair moves, which cost
    // 26 times more, only refine a better result.
    bool Restart(std::mt19937 &random)
    {
        const std::vector<std::uint8_t> kept = key_;
        const long keptCost = TotalCost();
        const std::size_t changes = std::max<std::size_t>(1, key_.size() / 4);
        for (std::size_t n = 0; n < changes; ++n) {
            const std::size_t j = random() % key_.size();
            SetColumn(j, static_cast<int>(random() % Letters));
        }
        Climb(false);
        if (TotalCost() < keptCost) {
            Climb(true);
            return true;
        }
        for (std::size_t j = 0; j < key_.size(); ++j)
            SetColumn(j, kept[j]);
        return false;
    }

    long TotalCost() const
    {
        long cost = 0;
        for (std::size_t e = ContextLength; e < plain_.size(); ++e)
            cost += CostAt(e);
        return cost;
    }

    std::string Keyword() const
    {
        std::string keyword;
        for (const std::uint8_t k : key_)
            keyword += static_cast<char>('A' + k);
        return keyword;
    }

private:
    int CostAt(std::size_t e) const
    {
        return model_
            .Quadgrams()[((plain_[e - 3] * Symbols + plain_[e - 2]) * Symbols + plain_[e - 1]) * Symbols + plain_[e]];
    }

    long Cost(const std::vector<std::uint32_t> &ends) const
    {
        long cost = 0;
        for (const std::uint32_t e : ends)
            cost += CostAt(e);
        return cost;
    }

    void SetColumn(std::size_t j, int shift)
    {
        key_[j] = static_cast<std::uint8_t>(shift);
        for (const std::uint32_t i : letters_[j])
            plain_[i] = static_cast<std::uint8_t>(PlainLetter(cipher_[i], shift));
    }

    bool BestSingle(std::size_t j)
    {
        const int start = key_[j];
        int best = start;
        long bestCost = Cost(affected_[j]);
        for (int k = 0; k < Letters; ++k) {
            if (k == start)
                continue;
            SetColumn(j, k);
            if (const long cost = Cost(affected_[j]); cost < bestCost) {
                bestCost = cost;
                best = k;
            }
        }
        SetColumn(j, best);
        return best != start;
    }

    bool BestPair(std::size_t j, std::size_t next)
    {
        pairEnds_.clear();
        std::set_union(affected_[j].begin(), affected_[j].end(), affected_[next].begin(), affected_[next].end(),
                       std::back_inserter(pairEnds_));
        const int start = key_[j];
        const int startNext = key_[next];
        int best = start;
        int bestNext = startNext;
        long bestCost = Cost(pairEnds_);
        for (int k = 0; k < Letters; ++k) {
            SetColumn(j, k);
            for (int kNext = 0; kNext < Letters; ++kNext) {
                SetColumn(next, kNext);
                if (const long cost = Cost(pairEnds_); cost < bestCost) {
                    bestCost = cost;
                    best = k;
                    bestNext = kNext;
                }
            }
        }
        SetColumn(j, best);
        SetColumn(next, bestNext);
        return best != start || bestNext != startNext;
    }

    const GermanModel &model_;
    const std::vector<std::uint8_t> &cipher_;
    std::vector<std::uint8_t> plain_;
    std::vector<std::vector<std::uint32_t>> letters_;  // per keyword letter: the letters it shifts
    std::vector<std::vector<std::uint32_t>> affected_; // per keyword letter: the quadgrams over them, by last symbol
    std::vector<std::uint32_t> pairEnds_;
    std::vector<std::uint8_t> key_;
};

struct LengthResult
{
    std::size_t length;
    std::string keyword;
    long cost; // with the keyword's own cost
};

// Lengths worth a climb: all while the text is short, otherwise those whose
// coincidence rate ranks high, with their divisors, which rank as high.
std::vector<std::size_t> LengthsToTry(const CipherWalk &walk, std::size_t longest)
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= longest; ++length)
        lengths.push_back(length);
    const std::size_t wanted = std::max(FewestLengths, LengthBudget / std::max<std::size_t>(1, walk.Characters()));
    if (lengths.size() <= wanted)
        return lengths;
    std::vector<double> rate(longest + 1);
    for (const std::size_t length : lengths)
        rate[length] = CoincidenceRate(walk, length);
    std::stable_sort(lengths.begin(), lengths.end(), [&](std::size_t a, std::size_t b) { return rate[a] > rate[b]; });
    lengths.resize(wanted);
    std::vector<std::size_t> withDivisors;
    for (const std::size_t length : lengths)
        for (std::size_t divisor = 1; divisor <= length; ++divisor)
            if (length % divisor == 0)
                withDivisors.push_back(divisor);
    std::sort(withDivisors.begin(), withDivisors.end());
    withDivisors.erase(std::unique(withDivisors.begin(), withDivisors.end()), withDivisors.end());
    return withDivisors;
}

} // namespace

std::string ShortestKeyword(std::string_view keyword)
{
    for (std::size_t period = 1; period < keyword.size(); ++period) {
        if (keyword.size() % period != 0)
            continue;
        if (keyword.substr(period) == keyword.substr(0, keyword.size() - period))
            return std::string(keyword.substr(0, period));
    }
    return std::string(keyword);
}

CipherWalk::CipherWalk(const std::vector<std::string> &lines, std::size_t maxCharacters)
{
    symbols_.assign(ContextLength, Boundary);
    positions_.assign(ContextLength, NoPosition);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            symbols_.push_back(Boundary);
            positions_.push_back(NoPosition);
        }
        for (const char byte : lines[n]) {
            if (characters_ == maxCharacters)
                return;
            const std::uint8_t symbol = SymbolOfByte(static_cast<unsigned char>(byte));
            letters_ += symbol < Letters;
            symbols_.push_back(symbol);
            positions_.push_back(static_cast<std::uint32_t>(characters_++));
        }
    }
}

double CoincidenceRate(const CipherWalk &walk, std::size_t keyLength)
{
    std::vector<std::uint32_t> counts(keyLength * Letters);
    const auto &symbols = walk.Symbols();
    const auto &positions = walk.Positions();
    for (std::size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i] < Letters)
            ++counts[positions[i] % keyLength * Letters + symbols[i]];
    double equal = 0;
    double pairs = 0;
    for (std::size_t j = 0; j < keyLength; ++j) {
        double column = 0;
        for (int c = 0; c < Letters; ++c) {
            const double n = counts[j * Letters + c];
            equal += n * (n - 1) / 2;
            column += n;
        }
        pairs += column * (column - 1) / 2;
    }
    return pairs > 0 ? equal / pairs : 0;
}

std::vector<KeywordCandidate> RecoverKeywords(const std::vector<std::string> &cipherLines, std::size_t count)
{
    const CipherWalk walk(cipherLines, CharactersRead);
    if (walk.LetterCount() == 0 || count == 0)
        return {};

    const std::size_t characters = walk.Characters();
    const std::size_t longest = std::clamp<std::size_t>(characters / CharactersPerLetterNeeded, 1, LongestKeyword);
    const auto &positions = walk.Positions();
    std::size_t symbolEnd = positions.size();
    if (characters > CharactersClimbed)
        symbolEnd = static_cast<std::size_t>(std::find(positions.begin(), positions.end(), CharactersClimbed) -
                                             positions.begin());

    std::vector<LengthResult> results;
    for (const std::size_t length : LengthsToTry(walk, longest)) {
        KeySearch search(walk, length, symbolEnd);
        search.StartFromSingleLetters();
        search.Climb(false);
        results.push_back({length, search.Keyword(), search.TotalCost() + LetterPenalty * static_cast<long>(length)});
    }
    const auto byCost = [](const LengthResult &a, const LengthResult &b) { return a.cost < b.cost; };
    std::stable_sort(results.begin(), results.end(), byCost);

    std::mt19937 random(1);
    const double refinedCost = static_cast<double>(results.front().cost) * (1 + RefinedShare);
    for (std::size_t n = 0; n < std::min(LengthsRefined, results.size()); ++n) {
        LengthResult &result = results[n];
        if (static_cast<double>(result.cost) > refinedCost)
            break;
        KeySearch search(walk, result.length, symbolEnd);
        search.StartFromSingleLetters();
        search.Climb(true);
        for (int r = 0, idle = 0; r < Restarts && idle < IdleRestarts; ++r)
            idle = search.Restart(random) ? 0 : idle + 1;
        const long cost = search.TotalCost() + LetterPenalty * static_cast<long>(result.length);
        if (cost < result.cost)
            result = {result.length, search.Keyword(), cost};
    }

    // A keyword that repeats itself is its shortest form, at the cost of that form.
    for (LengthResult &result : results) {
        const std::string shortest = ShortestKeyword(result.keyword);
        result.cost -= LetterPenalty * static_cast<long>(result.keyword.size() - shortest.size());
        result.keyword = shortest;
    }
    std::stable_sort(results.begin(), results.end(), byCost);

    const double scored = static_cast<double>(symbolEnd - ContextLength) * CostScale;
    std::vector<KeywordCandidate> candidates;
    for (const LengthResult &result : results) {
        if (candidates.size() == count)
            break;
        const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const KeywordCandidate &c) { return c.Keyword == result.keyword; });
        if (!seen)
            candidates.push_back({result.keyword, -static_cast<double>(result.cost) / scored});
    }
    return candidates;
}
