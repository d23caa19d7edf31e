/*
 * Produces seeded pseudo-German text from a fixed list of 64 Windows-1252 words, using a Mersenne
 * Twister so the same seed gives the same text. Writer::Sentences appends random words,
 * capitalising sentence starts and some other words, and separates them with a full stop, a comma
 * or a space. The three public functions call it in chunks of different sizes and add CR LF after
 * each chunk where they want line breaks.
 */
#include "GermanText.h"

#include <array>
#include <random>

namespace {

// Literals split after a hex escape, as in "\xFC" "ber", stop the next letters from being read as
// more hex digits, because b, c, d and e are hex digits.
constexpr std::array<const char *, 64> kWords = {"der",
                                                 "die",
                                                 "und",
                                                 "in",
                                                 "den",
                                                 "von",
                                                 "zu",
                                                 "das",
                                                 "mit",
                                                 "sich",
                                                 "des",
                                                 "auf",
                                                 "f\xFCr",
                                                 "ist",
                                                 "im",
                                                 "dem",
                                                 "nicht",
                                                 "ein",
                                                 "eine",
                                                 "als",
                                                 "auch",
                                                 "es",
                                                 "an",
                                                 "werden",
                                                 "aus",
                                                 "er",
                                                 "hat",
                                                 "dass",
                                                 "sie",
                                                 "nach",
                                                 "wird",
                                                 "bei",
                                                 "einer",
                                                 "um",
                                                 "am",
                                                 "sind",
                                                 "noch",
                                                 "wie",
                                                 "\xFC"
                                                 "ber",
                                                 "so",
                                                 "zum",
                                                 "war",
                                                 "haben",
                                                 "nur",
                                                 "oder",
                                                 "aber",
                                                 "vor",
                                                 "zur",
                                                 "bis",
                                                 "mehr",
                                                 "durch",
                                                 "man",
                                                 "Stra\xDF"
                                                 "e",
                                                 "M\xE4"
                                                 "dchen",
                                                 "Br\xFC"
                                                 "cke",
                                                 "sch\xF6n",
                                                 "gr\xF6\xDF"
                                                 "er",
                                                 "K\xE4se",
                                                 "Haus",
                                                 "Zeit",
                                                 "Jahr",
                                                 "Wald",
                                                 "Schatz",
                                                 "Karte"};

class Writer
{
public:
    explicit Writer(unsigned seed) : random_(seed) {}

    // Appends sentences until text holds at least `until` bytes.
    void Sentences(std::string &text, std::size_t until)
    {
        // Reset on every call, so each chunk begins with a capitalised word.
        bool sentenceStart = true;
        while (text.size() < until) {
            std::string word = kWords[Pick(kWords.size())];
            // Only ASCII a to z are raised by 32; a word starting with a non-ASCII byte keeps its
            // first byte. About one word in six is capitalised besides those that start a
            // sentence.
            if (sentenceStart || Pick(6) == 0)
                word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
            text += word;
            // A sentence ends after about one word in twelve; otherwise about one gap in ten gets
            // a comma.
            sentenceStart = Pick(12) == 0;
            text += sentenceStart ? ". " : Pick(10) == 0 ? ", " : " ";
        }
        // Callers pass an until at or above the current size, so this only trims the overshoot of
        // the last word and separator, possibly mid-word. Example: until 210, text at 214 after
        // "Haus. " is cut back to 210 bytes.
        text.resize(until);
    }

    // n must be at least 1; the result is uniform over 0 to n - 1.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
};

} // namespace

std::string GermanParagraphs(std::size_t bytes, unsigned seed)
{
    Writer writer(seed);
    std::string text;
    text.reserve(bytes + 512);
    while (text.size() < bytes) {
        // Each paragraph aims at 200 to 599 bytes, so the result reaches at least bytes and may
        // pass it by up to about 600. Example: bytes 1000 with a size of 950 adds a paragraph of
        // up to 599 bytes and a CR LF.
        writer.Sentences(text, text.size() + 200 + writer.Pick(400));
        text += "\r\n";
    }
    return text;
}

std::string GermanParagraph(std::size_t bytes, unsigned seed)
{
    Writer writer(seed);
    std::string text;
    text.reserve(bytes);
    // Exactly bytes long and without line breaks, since Sentences trims to the target.
    writer.Sentences(text, bytes);
    return text;
}

std::string GermanShortLines(std::size_t lines, unsigned seed)
{
    Writer writer(seed);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        // Each line holds 10 to 49 bytes of text before its CR LF.
        writer.Sentences(text, text.size() + 10 + writer.Pick(40));
        text += "\r\n";
    }
    return text;
}
