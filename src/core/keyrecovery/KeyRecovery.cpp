#include "keyrecovery/KeyRecovery.h"

#include "keyrecovery/Confidence.h"
#include "keyrecovery/LanguageModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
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
// many characters of text per keyword letter: with fewer, any text fits.
constexpr std::size_t LongestKeyword = 100;
constexpr std::size_t FewestCharactersPerLetter = 3;
// The climbing works on at most this many characters; more tell no more.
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
constexpr std::size_t BeamCharactersPerLetter = 12;
constexpr std::size_t LengthsBeamed = 16;
// The beam keeps up to 2,000 prefixes while the text is short (up to 50
// characters), fewer on longer texts, where climbing suffices: on short texts
// a narrow beam drops the right prefix before the letters that confirm it.
constexpr std::size_t BeamWidth = 2000;
constexpr std::size_t BeamNarrowest = 16;
constexpr std::size_t BeamFullWidthCharacters = 50;
// A known word counts as 2 nats beyond what its frequency adds, on texts of
// up to 200 characters: longer ones have quadgrams enough, and the words
// would cost the climbing twice its time.
constexpr int KnownWordGain = 2 * CostScale;
constexpr std::size_t WordsCharacters = 200;
constexpr std::uint32_t ShortestWord = 2;
constexpr int Restarts = 20;
constexpr int IdleRestarts = 6;
// On a short text every length climbs again from this many keywords drawn at
// random: when its columns hold a few letters each, the first climb, from
// each column's likeliest letter, may end far from the keyword and rank the
// right length below wrong ones, out of reach of the beams and refinements.
constexpr int RandomStarts = 30;

// What each symbol of a quadgram, first to last, adds to its table index.
constexpr int SymbolPairs = Symbols * Symbols;
constexpr int QuadgramWeight[] = {SymbolPairs * Symbols, SymbolPairs, Symbols, 1};

int PlainLetter(int cipherLetter, int shift)
{
    return cipherLetter >= shift ? cipherLetter - shift : cipherLetter + Letters - shift;
}

// The rows of the index that one letter adds to its quadgram's, for each
// keyword letter: by the letter's place in the quadgram and cipher letter.
std::uint32_t LetterRow(std::uint32_t place, int cipherLetter)
{
    return (place * Letters + static_cast<std::uint32_t>(cipherLetter)) * Letters;
}

const std::vector<int> &LetterOffsets()
{
    static const std::vector<int> offsets = [] {
        std::vector<int> rows(4 * Letters * Letters);
        for (std::uint32_t place = 0; place < 4; ++place)
            for (int c = 0; c < Letters; ++c)
                for (int k = 0; k < Letters; ++k)
                    rows[LetterRow(place, c) + static_cast<std::uint32_t>(k)] =
                        PlainLetter(c, k) * QuadgramWeight[place];
        return rows;
    }();
    return offsets;
}

// The letters of each keyword letter's column and the quadgrams over them,
// for one keyword length: the same in either language.
struct KeyColumns
{
    KeyColumns(const CipherWalk &walk, std::size_t keyLength, std::size_t end)
        : length(keyLength), symbolEnd(end), letters(length), affected(length), rowOf(length),
          offsets(LetterOffsets().begin(), LetterOffsets().end())
    {
        const auto &cipher = walk.Symbols();
        const auto &positions = walk.Positions();
        for (std::size_t i = ContextLength; i < symbolEnd; ++i)
            if (cipher[i] < Letters)
                letters[positions[i] % length].push_back(static_cast<std::uint32_t>(i));
        // Letters come in order, and so do the quadgrams over them.
        for (std::size_t j = 0; j < length; ++j) {
            auto &ends = affected[j];
            for (const std::uint32_t i : letters[j])
                for (std::uint32_t e = ends.empty() ? i : std::max(i, ends.back() + 1); e < i + 4 && e < symbolEnd; ++e)
                    ends.push_back(e);
            // A quadgram with one letter of the column takes the row of
            // that letter and place; one with more, on keywords shorter than
            // four letters, a row of its own.
            auto &rows = rowOf[j];
            rows.assign(ends.size(), NoRow);
            std::size_t first = 0;
            for (const std::uint32_t i : letters[j]) {
                while (ends[first] < i)
                    ++first;
                for (std::size_t q = first; q < ends.size() && ends[q] <= i + 3; ++q) {
                    const std::uint32_t row = LetterRow(3 - (ends[q] - i), cipher[i]);
                    if (rows[q] == NoRow) {
                        rows[q] = row;
                        continue;
                    }
                    const std::uint32_t sum = static_cast<std::uint32_t>(offsets.size());
                    for (int k = 0; k < Letters; ++k)
                        offsets.push_back(offsets[rows[q] + k] + offsets[row + k]);
                    rows[q] = sum;
                }
            }
        }
    }

    std::size_t length;
    std::size_t symbolEnd;                            // the symbols looked at
    std::vector<std::vector<std::uint32_t>> letters;  // per keyword letter: the letters it shifts
    std::vector<std::vector<std::uint32_t>> affected; // per keyword letter: the quadgrams over them, by last symbol
    // Per keyword letter and quadgram over its letters, where in offsets its
    // row is: 26 numbers, the table index its letters add for each keyword
    // letter.
    std::vector<std::vector<std::uint32_t>> rowOf;
    std::vector<int> offsets;
    static constexpr std::uint32_t NoRow = UINT32_MAX;
};

// Hill climbing over the letters of a keyword of one length: each keyword
// letter decides the column of letters that it shifts, and the German
// quadgram costs of the text decrypted say how good a choice is.
class KeySearch
{
public:
    KeySearch(const LanguageModel &model, const CipherWalk &walk, const KeyColumns &columns,
              const std::atomic<bool> *cancel, bool withWords = false)
        : model_(model), cancel_(cancel), cipher_(walk.Symbols()),
          plain_(cipher_.begin(), cipher_.begin() + static_cast<std::ptrdiff_t>(columns.symbolEnd)), columns_(columns),
          wordsOf_(columns.length), key_(columns.length, 0), changed_(columns.length, 0),
          singleBest_(columns.length, 0), pairBest_(columns.length, 0)
    {
        if (withWords)
            FindWords(walk, columns.length);
    }

    void StartFrom(const std::vector<std::uint8_t> &key)
    {
        for (std::size_t j = 0; j < key_.size(); ++j)
            SetColumn(j, key[j]);
    }

    // Every letter the one that makes its column likeliest on its own.
    void StartFromSingleLetters()
    {
        for (std::size_t j = 0; j < key_.size(); ++j) {
            long best = -1;
            for (int k = 0; k < Letters; ++k) {
                long cost = 0;
                for (const std::uint32_t i : columns_.letters[j])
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
        while (!Cancelled()) {
            bool improved = false;
            for (std::size_t j = 0; j < key_.size(); ++j)
                improved |= BestSingle(j);
            if (improved)
                continue;
            if (pairs && key_.size() > 1)
                for (std::size_t j = 0; j < key_.size() && !Cancelled(); ++j)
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

    // Climbs from count keywords drawn at random, single letters only, and
    // ends at the likeliest keyword of these and the one it started from.
    void ClimbFromRandomKeywords(int count, std::mt19937 &random)
    {
        std::vector<std::uint8_t> best = key_;
        long bestCost = TotalCost();
        std::vector<std::uint8_t> drawn(key_.size());
        for (int n = 0; n < count && !Cancelled(); ++n) {
            for (std::uint8_t &letter : drawn)
                letter = static_cast<std::uint8_t>(random() % Letters);
            StartFrom(drawn);
            Climb(false);
            const long cost = TotalCost();
            if (cost < bestCost) {
                bestCost = cost;
                best = key_;
            }
        }
        StartFrom(best);
    }

    // With the words' costs when the search has them.
    long TotalCost() const
    {
        long cost = 0;
        for (std::size_t e = ContextLength; e < plain_.size(); ++e)
            cost += CostAt(e);
        for (std::size_t w = 0; w < words_.size(); ++w)
            cost += WordTerm(w);
        return cost;
    }

    const std::vector<std::uint8_t> &Key() const { return key_; }

    // For each keyword letter in turn, the others kept, how much (nats) each
    // other letter makes the text less likely: the least of these, and -ln
    // of the chance that every letter is right.
    void LetterEvidence(double &weakest, double &doubt)
    {
        weakest = LongestMargin;
        doubt = 0;
        long costs[Letters];
        for (std::size_t j = 0; j < key_.size(); ++j) {
            const int kept = key_[j];
            ColumnCosts(j, costs);
            double others = 0;
            for (int k = 0; k < Letters; ++k) {
                if (k == kept)
                    continue;
                const double margin = static_cast<double>(costs[k] - costs[kept]) / CostScale;
                weakest = std::min(weakest, margin);
                others += std::exp(-margin);
            }
            doubt += std::log1p(others);
        }
    }

    bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    std::string Keyword() const
    {
        std::string keyword;
        for (const std::uint8_t k : key_)
            keyword += static_cast<char>('A' + k);
        return keyword;
    }

private:
    // The table index of the quadgram that ends at symbol e.
    int IndexAt(std::size_t e) const
    {
        return ((plain_[e - 3] * Symbols + plain_[e - 2]) * Symbols + plain_[e - 1]) * Symbols + plain_[e];
    }

    int CostAt(std::size_t e) const { return model_.Quadgrams()[IndexAt(e)]; }

    long WordCosts(const std::vector<std::uint32_t> &words) const
    {
        long cost = 0;
        for (const std::uint32_t w : words)
            cost += WordTerm(w);
        return cost;
    }

    // The cost of the quadgrams over column j's letters for each of its 26
    // letters, the others kept: each quadgram's index less the part of the
    // column's letters, plus that part for each letter in turn.
    void ColumnCosts(std::size_t j, long (&costs)[Letters]) const
    {
        std::fill(std::begin(costs), std::end(costs), 0);
        const auto &ends = columns_.affected[j];
        for (std::size_t q = 0; q < ends.size(); ++q)
            AddQuadgramCosts(ends[q], columns_.rowOf[j][q], key_[j], costs);
    }

    // Adds to costs, for each of column j's 26 letters, the cost of the
    // quadgram that ends at symbol e, whose row of offsets is at row and
    // whose index now holds letter kept.
    void AddQuadgramCosts(std::uint32_t e, std::uint32_t row, int kept, long (&costs)[Letters]) const
    {
        const int *offsets = &columns_.offsets[row];
        const std::uint8_t *quadgrams = model_.Quadgrams() + IndexAt(e) - offsets[kept];
        for (int k = 0; k < Letters; ++k)
            costs[k] += quadgrams[offsets[k]];
    }

    // Whole words: runs of letters with a boundary before and after, the
    // text's end counting as one; a run cut off by the climbed part is none.
    void FindWords(const CipherWalk &walk, std::size_t length)
    {
        const auto &positions = walk.Positions();
        std::size_t start = 0;
        for (std::size_t i = ContextLength; i <= plain_.size(); ++i) {
            if (i < plain_.size() && cipher_[i] != Boundary) {
                if (cipher_[i - 1] == Boundary)
                    start = i;
                continue;
            }
            const bool ended = i == cipher_.size() || i < plain_.size();
            if (!ended || cipher_[i - 1] == Boundary)
                continue;
            const auto index = static_cast<std::uint32_t>(words_.size());
            words_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i)});
            for (std::size_t k = start; k < i; ++k) {
                auto &of = wordsOf_[positions[k] % length];
                if (cipher_[k] < Letters && (of.empty() || of.back() != index))
                    of.push_back(index);
            }
        }
    }

    // A known word of two letters or more is as likely as the words say
    // where they say it more than the quadgrams over its letters and the
    // boundary after it do: the quadgrams see only four symbols at a time,
    // and a frequent word is likelier than its parts.
    int WordTerm(std::size_t w) const
    {
        const Word &word = words_[w];
        if (word.end - word.start < ShortestWord)
            return 0;
        spelling_.clear();
        for (std::uint32_t i = word.start; i < word.end; ++i)
            spelling_ += plain_[i] < Letters ? static_cast<char>('A' + plain_[i]) : '_';
        const int known = model_.WordCost(spelling_);
        if (known < 0)
            return 0;
        // The quadgrams of the word alone, as if it began a text: the
        // term then changes only with the word's own letters.
        int parts = 0;
        int a = Boundary, b = Boundary, c = Boundary;
        for (std::uint32_t i = word.start; i <= word.end; ++i) {
            const int d = i < word.end ? plain_[i] : Boundary;
            parts += model_.Cost(a, b, c, d);
            a = b;
            b = c;
            c = d;
        }
        return std::min(0, known - parts) - KnownWordGain;
    }

    void SetColumn(std::size_t j, int shift)
    {
        if (key_[j] != shift)
            changed_[j] = ++clock_;
        key_[j] = static_cast<std::uint8_t>(shift);
        for (const std::uint32_t i : columns_.letters[j])
            plain_[i] = static_cast<std::uint8_t>(PlainLetter(cipher_[i], shift));
    }

    // Whether no keyword letter that shares a quadgram with the count letters
    // from first on has changed since the time given. Words reach further:
    // with them, every letter may have.
    bool Settled(std::size_t first, std::size_t count, std::uint64_t since) const
    {
        if (since == 0 || !words_.empty())
            return false;
        const std::size_t length = key_.size();
        const std::size_t reach = std::min(length, count + 6);
        for (std::size_t d = 0, j = (first + 3 * length - 3) % length; d < reach; ++d, j = (j + 1) % length)
            if (changed_[j] > since)
                return false;
        return true;
    }

    // A letter already the best for its neighbours stays so while they do.
    bool BestSingle(std::size_t j)
    {
        if (Settled(j, 1, singleBest_[j]))
            return false;
        const int start = key_[j];
        long costs[Letters];
        ColumnCosts(j, costs);
        if (!wordsOf_[j].empty()) {
            for (int k = 0; k < Letters; ++k) {
                SetColumn(j, k);
                costs[k] += WordCosts(wordsOf_[j]);
            }
            SetColumn(j, start);
        }
        int best = start;
        for (int k = 0; k < Letters; ++k)
            if (costs[k] < costs[best])
                best = k;
        SetColumn(j, best);
        singleBest_[j] = ++clock_;
        return best != start;
    }

    // The cost of the quadgrams over two columns' letters for each pair of
    // their letters: those over one of the columns only depend on its letter
    // alone, and only those over both on the pair.
    bool BestPair(std::size_t j, std::size_t next)
    {
        if (Settled(j, 2, pairBest_[j]))
            return false;
        const int start = key_[j];
        const int startNext = key_[next];
        const std::uint8_t *table = model_.Quadgrams();
        long costs[Letters][Letters] = {};
        long alone[Letters] = {};
        long aloneNext[Letters] = {};
        const auto &ends = columns_.affected[j];
        const auto &endsNext = columns_.affected[next];
        const auto &rows = columns_.rowOf[j];
        const auto &rowsNext = columns_.rowOf[next];
        for (std::size_t a = 0, b = 0; a < ends.size() || b < endsNext.size();) {
            if (b == endsNext.size() || (a < ends.size() && ends[a] < endsNext[b])) {
                AddQuadgramCosts(ends[a], rows[a], start, alone);
                ++a;
            } else if (a == ends.size() || endsNext[b] < ends[a]) {
                AddQuadgramCosts(endsNext[b], rowsNext[b], startNext, aloneNext);
                ++b;
            } else {
                const int *offset = &columns_.offsets[rows[a]];
                const int *offsetNext = &columns_.offsets[rowsNext[b]];
                const std::uint8_t *rows = table + IndexAt(ends[a]) - offset[start] - offsetNext[startNext];
                for (int k = 0; k < Letters; ++k) {
                    const std::uint8_t *row = rows + offset[k];
                    for (int kNext = 0; kNext < Letters; ++kNext)
                        costs[k][kNext] += row[offsetNext[kNext]];
                }
                ++a;
                ++b;
            }
        }
        pairWords_.clear();
        std::set_union(wordsOf_[j].begin(), wordsOf_[j].end(), wordsOf_[next].begin(), wordsOf_[next].end(),
                       std::back_inserter(pairWords_));
        for (int k = 0; k < Letters; ++k) {
            if (!pairWords_.empty())
                SetColumn(j, k);
            for (int kNext = 0; kNext < Letters; ++kNext) {
                costs[k][kNext] += alone[k] + aloneNext[kNext];
                if (!pairWords_.empty()) {
                    SetColumn(next, kNext);
                    costs[k][kNext] += WordCosts(pairWords_);
                }
            }
        }
        int best = start;
        int bestNext = startNext;
        for (int k = 0; k < Letters; ++k)
            for (int kNext = 0; kNext < Letters; ++kNext)
                if (costs[k][kNext] < costs[best][bestNext]) {
                    best = k;
                    bestNext = kNext;
                }
        SetColumn(j, best);
        SetColumn(next, bestNext);
        pairBest_[j] = ++clock_;
        return best != start || bestNext != startNext;
    }

    const LanguageModel &model_;
    const std::atomic<bool> *cancel_;
    const std::vector<std::uint8_t> &cipher_;
    std::vector<std::uint8_t> plain_;
    const KeyColumns &columns_;
    std::vector<std::vector<std::uint32_t>> wordsOf_; // per keyword letter: the words over its letters
    struct Word
    {
        std::uint32_t start, end; // symbols, end past the last letter
    };
    std::vector<Word> words_;
    mutable std::string spelling_;
    std::vector<std::uint32_t> pairWords_;
    std::vector<std::uint8_t> key_;
    // Per keyword letter, times on clock_ (0: never): when it last changed, and when it
    // was last made the best given its neighbours, alone or (pairBest_) with
    // the next letter.
    std::vector<std::uint64_t> changed_, singleBest_, pairBest_;
    std::uint64_t clock_ = 0;
};

// Beam search over the keyword letters in order: after each letter only the
// width best prefixes are kept, each judged by the quadgrams that its letters
// decide. A quadgram counts once every keyword letter of its own letters is
// chosen; those that reach back over the keyword's end count at its end.
// Unlike climbing one letter at a time it sees the letters together, which
// short texts need.
class BeamSearch
{
public:
    // A prefix and a letter after it. The costs of texts that short (see
    // BeamCharactersPerLetter) fit an int.
    struct Extension
    {
        int cost;
        std::uint32_t choice; // prefix times 26 plus letter
    };

    BeamSearch(const LanguageModel &model, const CipherWalk &walk, std::size_t length, std::size_t symbolEnd)
        : model_(model), length_(length), steps_(length)
    {
        const auto &symbols = walk.Symbols();
        const auto &positions = walk.Positions();
        for (std::size_t e = ContextLength; e < symbolEnd; ++e) {
            int step = -1;
            for (std::size_t i = e - 3; i <= e; ++i)
                if (symbols[i] < Letters)
                    step = std::max(step, static_cast<int>(positions[i] % length));
            if (step < 0)
                continue;
            // The table index of the quadgram is a sum over its symbols: the
            // fixed ones, those of earlier keyword letters, and those of the
            // letter of this step, which comes in by offset.
            Step &target = steps_[static_cast<std::size_t>(step)];
            Quadgram q{0, 0, {}};
            for (int n = 0; n < 4; ++n) {
                const std::size_t i = e - 3 + static_cast<std::size_t>(n);
                if (symbols[i] >= Letters) {
                    q.base += symbols[i] * QuadgramWeight[n];
                } else if (positions[i] % length != static_cast<std::size_t>(step)) {
                    q.earlier[q.earlierCount++] = {static_cast<std::uint8_t>(positions[i] % length), symbols[i],
                                                   QuadgramWeight[n]};
                }
            }
            const std::size_t first = target.offsets.size();
            target.offsets.resize(first + Letters, 0);
            for (int n = 0; n < 4; ++n) {
                const std::size_t i = e - 3 + static_cast<std::size_t>(n);
                if (symbols[i] < Letters && positions[i] % length == static_cast<std::size_t>(step))
                    for (int k = 0; k < Letters; ++k)
                        target.offsets[first + static_cast<std::size_t>(k)] +=
                            PlainLetter(symbols[i], k) * QuadgramWeight[n];
            }
            for (int n = 0; n < q.earlierCount; ++n)
                target.slots.push_back(q.earlier[n].slot);
            target.quadgrams.push_back(q);
        }
        for (Step &step : steps_) {
            std::sort(step.slots.begin(), step.slots.end());
            step.slots.erase(std::unique(step.slots.begin(), step.slots.end()), step.slots.end());
        }
    }

    // What the search works in, kept from one search to the next.
    struct Buffers
    {
        std::vector<std::uint8_t> keys, nextKeys; // one row of length_ letters per prefix
        std::vector<int> costs;
        std::vector<Extension> extensions;
        std::vector<std::uint32_t> groupOf;     // per prefix: where its letter costs are in groupCosts
        std::vector<int> groupCosts;            // 26 per group
        std::vector<std::uint32_t> groupByCode; // by the letters the step reaches back to
    };

    std::vector<std::uint8_t> Best(std::size_t width, const std::atomic<bool> *cancel, Buffers &buffers) const
    {
        const std::uint8_t *table = model_.Quadgrams();
        auto &[keys, nextKeys, costs, extensions, groupOf, groupCosts, groupByCode] = buffers;
        keys.assign(length_, 0);
        costs.assign(1, 0);
        groupByCode.resize(GroupCodes, NoGroup);
        for (std::size_t s = 0; s < length_; ++s) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                break;
            const Step &step = steps_[s];
            // Prefixes that agree in the letters that this step's quadgrams
            // reach back to get the same costs for the step's letter: each
            // such group is costed once. The letters make a code while they
            // are few.
            const bool grouped = step.slots.size() <= GroupedSlots;
            const auto codeOf = [&step](const std::uint8_t *key) {
                std::uint32_t code = 0;
                for (const std::uint8_t slot : step.slots)
                    code = code * Letters + key[slot];
                return code;
            };
            groupOf.resize(costs.size());
            groupCosts.clear();
            for (std::size_t b = 0; b < costs.size(); ++b) {
                const std::uint8_t *key = &keys[b * length_];
                if (grouped) {
                    const std::uint32_t code = codeOf(key);
                    if (groupByCode[code] != NoGroup) {
                        groupOf[b] = groupByCode[code];
                        continue;
                    }
                    groupByCode[code] = static_cast<std::uint32_t>(groupCosts.size());
                }
                groupOf[b] = static_cast<std::uint32_t>(groupCosts.size());
                groupCosts.resize(groupCosts.size() + Letters, 0);
                int *letterCost = &groupCosts[groupCosts.size() - Letters];
                const int *offsets = step.offsets.data();
                for (const Quadgram &q : step.quadgrams) {
                    int index = q.base;
                    for (int n = 0; n < q.earlierCount; ++n)
                        index += PlainLetter(q.earlier[n].symbol, key[q.earlier[n].slot]) * q.earlier[n].weight;
                    const std::uint8_t *row = table + index;
                    for (int k = 0; k < Letters; ++k)
                        letterCost[k] += row[offsets[k]];
                    offsets += Letters;
                }
            }
            if (grouped)
                for (std::size_t b = 0; b < costs.size(); ++b)
                    groupByCode[codeOf(&keys[b * length_])] = NoGroup;
            extensions.resize(costs.size() * Letters);
            Extension *extension = extensions.data();
            for (std::size_t b = 0; b < costs.size(); ++b) {
                const int *letterCost = &groupCosts[groupOf[b]];
                for (int k = 0; k < Letters; ++k)
                    *extension++ = {costs[b] + letterCost[k], static_cast<std::uint32_t>(b * Letters + k)};
            }
            const std::size_t kept = std::min(width, extensions.size());
            std::nth_element(extensions.begin(), extensions.begin() + static_cast<std::ptrdiff_t>(kept - 1),
                             extensions.end(), [](const Extension &a, const Extension &b) { return a.cost < b.cost; });
            nextKeys.resize(kept * length_);
            costs.resize(kept);
            for (std::size_t n = 0; n < kept; ++n) {
                const Extension &x = extensions[n];
                std::copy_n(&keys[x.choice / Letters * length_], length_, &nextKeys[n * length_]);
                nextKeys[n * length_ + s] = static_cast<std::uint8_t>(x.choice % Letters);
                costs[n] = x.cost;
            }
            keys.swap(nextKeys);
        }
        const std::size_t best = static_cast<std::size_t>(std::min_element(costs.begin(), costs.end()) - costs.begin());
        return std::vector<std::uint8_t>(keys.begin() + static_cast<std::ptrdiff_t>(best * length_),
                                         keys.begin() + static_cast<std::ptrdiff_t>((best + 1) * length_));
    }

private:
    struct Earlier
    {
        std::uint8_t slot;   // its keyword letter
        std::uint8_t symbol; // its cipher letter
        int weight;          // of its place in the quadgram
    };
    struct Quadgram
    {
        int base;         // the table index of its fixed symbols
        int earlierCount; // its letters of keyword letters chosen before
        Earlier earlier[4];
    };
    struct Step
    {
        std::vector<Quadgram> quadgrams; // those the letter of this step completes
        std::vector<int> offsets;        // per quadgram, 26: the index its letters of this step add
        std::vector<std::uint8_t> slots; // the keyword letters before this step that its quadgrams use
    };

    static constexpr std::size_t GroupedSlots = 3;
    static constexpr std::uint32_t GroupCodes = Letters * Letters * Letters;
    static constexpr std::uint32_t NoGroup = UINT32_MAX;

    const LanguageModel &model_;
    std::size_t length_;
    std::vector<Step> steps_;
};

// A text is read as English only when English fits it better by more than
// this: the users write German, and the English words that German technical
// prose borrows pull short texts towards English.
constexpr long EnglishPrior = 2 * CostScale;

// What one reading of the text costs: its symbols decrypted, its keyword's
// letters and its language.
long ReadingCost(const KeySearch &search, std::size_t length, Language language)
{
    return search.TotalCost() + LetterPenalty * static_cast<long>(length) +
           (language == Language::English ? EnglishPrior : 0);
}

struct LengthResult
{
    Language language;
    std::size_t length;
    std::string keyword;
    long cost; // ReadingCost
};

// Lengths worth a climb: all while the text is short, otherwise those whose
// coincidence rate ranks high, with their divisors, which rank as high.
// charted holds the rates of the first lengths, from 1 on.
std::vector<std::size_t> LengthsToTry(const CipherWalk &walk, std::size_t longest, const std::vector<double> &charted,
                                      const std::atomic<bool> *cancel)
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= longest; ++length)
        lengths.push_back(length);
    const std::size_t wanted = std::max(FewestLengths, LengthBudget / std::max<std::size_t>(1, walk.Characters()));
    if (lengths.size() <= wanted)
        return lengths;
    std::vector<double> rate(longest + 1);
    for (const std::size_t length : lengths)
        if (!(cancel && cancel->load(std::memory_order_relaxed)))
            rate[length] = length <= charted.size() ? charted[length - 1] : CoincidenceRate(walk, length);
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

std::string_view LanguageCode(Language language)
{
    return language == Language::English ? "en" : "de";
}

std::optional<Language> LanguageOfCode(std::string_view code)
{
    for (const Language language : keyrecovery::Languages)
        if (LanguageCode(language) == code)
            return language;
    return std::nullopt;
}

CipherWalk::CipherWalk(std::size_t maxCharacters) : maxCharacters_(maxCharacters)
{
    symbols_.assign(ContextLength, Boundary);
    positions_.assign(ContextLength, NoPosition);
}

CipherWalk::CipherWalk(const std::vector<std::string> &lines, std::size_t maxCharacters) : CipherWalk(maxCharacters)
{
    for (const std::string &line : lines)
        if (!Add(line))
            break;
}

bool CipherWalk::Add(std::string_view line)
{
    if (Full())
        return false;
    // The break before this line; after a break or at the start, where the
    // last symbol is no character, another one tells the statistics nothing.
    if (lineStarted_ && positions_.back() != NoPosition) {
        symbols_.push_back(Boundary);
        positions_.push_back(NoPosition);
    }
    lineStarted_ = true;
    for (const char byte : line) {
        if (Full())
            return false;
        const std::uint8_t symbol = SymbolOfByte(static_cast<unsigned char>(byte));
        letters_ += symbol < Letters;
        symbols_.push_back(symbol);
        positions_.push_back(static_cast<std::uint32_t>(characters_++));
    }
    return !Full();
}

double CoincidenceRate(const CipherWalk &walk, std::size_t keyLength)
{
    std::vector<std::uint32_t> counts(keyLength * Letters);
    const auto &symbols = walk.Symbols();
    const auto &positions = walk.Positions();
    // Characters take the positions one after another: the column of each
    // is the last one's next.
    std::size_t column = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (positions[i] == CipherWalk::NoPosition)
            continue;
        if (symbols[i] < Letters)
            ++counts[column * Letters + symbols[i]];
        if (++column == keyLength)
            column = 0;
    }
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

KeyAnalysis AnalyseCipherText(const std::vector<std::string> &cipherLines, const KeyAnalysisOptions &options)
{
    return AnalyseCipherText(CipherWalk(cipherLines), options);
}

KeyAnalysis AnalyseCipherText(const CipherWalk &walk, const KeyAnalysisOptions &options)
{
    KeyAnalysis analysis;
    const auto cancelled = [&] { return options.Cancel && options.Cancel->load(std::memory_order_relaxed); };
    const auto progress = [&](double share) {
        if (options.Progress)
            options.Progress(share);
    };
    analysis.ChosenLanguage = options.ForcedLanguage.value_or(Language::German);
    analysis.LanguageLevel = LanguageModel::Builtin(analysis.ChosenLanguage).CoincidenceLevel();
    const std::size_t letters = walk.LetterCount();
    for (std::size_t length = 1; length <= KeyAnalysis::LongestCharted && 2 * length <= letters; ++length)
        analysis.CoincidenceRates.push_back(CoincidenceRate(walk, length));
    analysis.Letters = letters == 0                            ? LetterSupply::None
                       : letters < KeyAnalysis::MinimumLetters ? LetterSupply::TooFew
                                                               : LetterSupply::Enough;
    if (analysis.Letters != LetterSupply::Enough || options.Candidates == 0)
        return analysis;

    const std::size_t characters = walk.Characters();
    const std::size_t longest = std::clamp<std::size_t>(characters / FewestCharactersPerLetter, 1, LongestKeyword);
    const auto &positions = walk.Positions();
    std::size_t symbolEnd = positions.size();
    if (characters > CharactersClimbed)
        symbolEnd = static_cast<std::size_t>(std::find(positions.begin(), positions.end(), CharactersClimbed) -
                                             positions.begin());

    std::vector<Language> languages(std::begin(keyrecovery::Languages), std::end(keyrecovery::Languages));
    if (options.ForcedLanguage)
        languages = {*options.ForcedLanguage};
    const std::vector<std::size_t> lengths = LengthsToTry(walk, longest, analysis.CoincidenceRates, options.Cancel);
    const std::size_t climbed = std::min(characters, CharactersClimbed);
    const std::size_t beamWidth =
        std::clamp(BeamWidth * BeamFullWidthCharacters / std::max<std::size_t>(1, climbed), BeamNarrowest, BeamWidth);
    const bool withWords = climbed <= WordsCharacters;
    const double steps =
        static_cast<double>(languages.size() * lengths.size() * (withWords ? 2 : 1) + LengthsBeamed + LengthsRefined);
    double done = 0;
    const auto keyOf = [](const std::string &keyword) {
        std::vector<std::uint8_t> key;
        for (const char letter : keyword)
            key.push_back(static_cast<std::uint8_t>(letter - 'A'));
        return key;
    };

    // Every length in every language climbed once from its columns' likeliest
    // letters.
    // The results by language, then length. The columns of each length
    // serve every search at that length.
    std::map<std::size_t, KeyColumns> columnsByLength;
    const auto columnsOf = [&](std::size_t length) -> const KeyColumns & {
        auto found = columnsByLength.find(length);
        if (found == columnsByLength.end())
            found = columnsByLength.emplace(length, KeyColumns(walk, length, symbolEnd)).first;
        return found->second;
    };
    std::vector<LengthResult> results(languages.size() * lengths.size());
    for (std::size_t n = 0; n < lengths.size(); ++n) {
        const std::size_t length = lengths[n];
        for (std::size_t l = 0; l < languages.size(); ++l) {
            KeySearch search(LanguageModel::Builtin(languages[l]), walk, columnsOf(length), options.Cancel);
            search.StartFromSingleLetters();
            search.Climb(false);
            if (cancelled()) {
                analysis.Cancelled = true;
                return analysis;
            }
            results[l * lengths.size() + n] = {languages[l], length, search.Keyword(),
                                               ReadingCost(search, length, languages[l])};
            progress(++done / steps);
        }
    }
    const auto byCost = [](const LengthResult &a, const LengthResult &b) { return a.cost < b.cost; };
    std::stable_sort(results.begin(), results.end(), byCost);
    // A search's keyword replaces the result's when it is likelier; false
    // when the analysis is cancelled.
    const auto keepIfBetter = [&](LengthResult &result, const KeySearch &search) {
        if (cancelled())
            return false;
        const long cost = ReadingCost(search, result.length, result.language);
        if (cost < result.cost)
            result = {result.language, result.length, search.Keyword(), cost};
        progress(++done / steps);
        return true;
    };

    // From here on the words of a short text count too: each keyword is
    // judged again by its text's quadgrams and known words.
    for (LengthResult &result : results) {
        if (!withWords)
            break;
        if (cancelled()) {
            analysis.Cancelled = true;
            return analysis;
        }
        KeySearch search(LanguageModel::Builtin(result.language), walk, columnsOf(result.length), nullptr, true);
        search.StartFrom(keyOf(result.keyword));
        result.cost = ReadingCost(search, result.length, result.language);
    }
    std::stable_sort(results.begin(), results.end(), byCost);

    // The likeliest of them searched again by beam where their columns are
    // short.
    BeamSearch::Buffers beamBuffers;
    for (std::size_t n = 0; n < std::min(LengthsBeamed, results.size()); ++n) {
        LengthResult &result = results[n];
        if (result.length < 2 || result.length * BeamCharactersPerLetter < characters)
            continue;
        const LanguageModel &model = LanguageModel::Builtin(result.language);
        KeySearch search(model, walk, columnsOf(result.length), options.Cancel, withWords);
        search.StartFrom(
            BeamSearch(model, walk, result.length, symbolEnd).Best(beamWidth, options.Cancel, beamBuffers));
        search.Climb(false);
        if (!keepIfBetter(result, search)) {
            analysis.Cancelled = true;
            return analysis;
        }
    }
    std::stable_sort(results.begin(), results.end(), byCost);

    // On a short text, every length from random keywords. Those climbs leave
    // the words out, which makes them several times faster; the keyword
    // found is judged with them.
    std::mt19937 random(1);
    for (LengthResult &result : results) {
        if (!withWords)
            break;
        const LanguageModel &model = LanguageModel::Builtin(result.language);
        KeySearch search(model, walk, columnsOf(result.length), options.Cancel);
        search.StartFrom(keyOf(result.keyword));
        search.ClimbFromRandomKeywords(RandomStarts, random);
        KeySearch judged(model, walk, columnsOf(result.length), nullptr, true);
        judged.StartFrom(search.Key());
        if (!keepIfBetter(result, judged)) {
            analysis.Cancelled = true;
            return analysis;
        }
    }
    std::stable_sort(results.begin(), results.end(), byCost);

    // The likeliest refined with moves of two letters and restarts.
    const double refinedCost = static_cast<double>(results.front().cost) * (1 + RefinedShare);
    for (std::size_t n = 0; n < std::min(LengthsRefined, results.size()); ++n) {
        LengthResult &result = results[n];
        if (static_cast<double>(result.cost) > refinedCost)
            break;
        KeySearch search(LanguageModel::Builtin(result.language), walk, columnsOf(result.length), options.Cancel,
                         withWords);
        search.StartFrom(keyOf(result.keyword));
        search.Climb(true);
        for (int r = 0, idle = 0; r < Restarts && idle < IdleRestarts && !cancelled(); ++r)
            idle = search.Restart(random) ? 0 : idle + 1;
        if (!keepIfBetter(result, search)) {
            analysis.Cancelled = true;
            return analysis;
        }
    }

    // A keyword that repeats itself is its shortest form, at the cost of that form.
    for (LengthResult &result : results) {
        const std::string shortest = ShortestKeyword(result.keyword);
        result.cost -= LetterPenalty * static_cast<long>(result.keyword.size() - shortest.size());
        result.keyword = shortest;
    }
    std::stable_sort(results.begin(), results.end(), byCost);
    std::vector<LengthResult> distinct;
    for (const LengthResult &result : results)
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const LengthResult &d) { return d.keyword == result.keyword; }))
            distinct.push_back(result);

    const double scoredSymbols = static_cast<double>(symbolEnd - ContextLength);
    for (std::size_t n = 0; n < distinct.size() && n < options.Candidates; ++n) {
        const LengthResult &result = distinct[n];
        const std::size_t length = result.keyword.size();
        KeySearch search(LanguageModel::Builtin(result.language), walk, columnsOf(length), nullptr);
        search.StartFrom(keyOf(result.keyword));
        ConfidenceEvidence evidence;
        const long nextCost = distinct[n == 0 ? 1 : 0].cost;
        evidence.CandidateMargin =
            distinct.size() > 1 ? static_cast<double>(nextCost - result.cost) / CostScale : LongestMargin;
        search.LetterEvidence(evidence.WeakestLetter, evidence.LetterDoubt);
        evidence.CharactersPerLetter = static_cast<double>(climbed) / static_cast<double>(length);
        evidence.CostPerSymbol = static_cast<double>(search.TotalCost()) / CostScale / scoredSymbols;
        analysis.Candidates.push_back({result.keyword, length, ConfidencePercent(evidence), result.language,
                                       -static_cast<double>(result.cost) / CostScale / scoredSymbols, evidence});
    }
    analysis.ChosenLanguage = distinct.front().language;
    analysis.LanguageLevel = LanguageModel::Builtin(analysis.ChosenLanguage).CoincidenceLevel();
    analysis.ChosenLength = distinct.front().keyword.size();
    progress(1);
    return analysis;
}

std::vector<KeywordCandidate> RecoverKeywords(const std::vector<std::string> &cipherLines, std::size_t count)
{
    KeyAnalysisOptions options;
    options.Candidates = count;
    return AnalyseCipherText(cipherLines, options).Candidates;
}
