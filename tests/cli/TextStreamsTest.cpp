// The command line's text streams: lines by either convention, character
// sets, the cipher's keyword positions, and pieces cut anywhere.

#include "TextStreams.h"
#include "NamedRows.h"
#include "keyrecovery/KeyRecovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// conventions set the character sets and line ends of the input and the output, and keyword and
// direction set the cipher. expected is the whole output, bytes as written.
struct StreamRow
{
    const char *Name;
    TextConventions conventions;
    const char *keyword;
    CipherDirection direction;
    std::string input;
    std::string expected;
};

// A failing row is shown by its name.
void PrintTo(const StreamRow &row, std::ostream *out)
{
    *out << row.Name;
}

const Encoding kWindows1252{Encoding::Kind::Windows1252, {}};
const Encoding kUtf8{Encoding::Kind::Utf8, {}};
// The name is given only for Kind::Other, where it labels the character set. The two built-in
// kinds leave it empty.
const Encoding kLatin9{Encoding::Kind::Other, "ISO-8859-15"};
// The fields run: input character set, output character set, input line end, output line end. The
// mixed rows below show this, for example UTF-8 typed with LF and Windows-1252 written with CR LF.
const TextConventions kWindowsFiles{kWindows1252, kWindows1252, LineEnd::Crlf, LineEnd::Crlf};
const TextConventions kUtf8Lf{kUtf8, kUtf8, LineEnd::Lf, LineEnd::Lf};
const TextConventions kUtf8Crlf{kUtf8, kUtf8, LineEnd::Crlf, LineEnd::Crlf};
const TextConventions kWindows1252Lf{kWindows1252, kWindows1252, LineEnd::Lf, LineEnd::Lf};

// Feeds the input in pieces that end at each cut, then feeds the rest, then calls Finish once.
// Cuts must be ascending and inside the input: cuts {2, 5} on 7 bytes feed [0,2), [2,5) and [5,7).
std::string StreamOut(const StreamRow &row, const std::vector<std::size_t> &cuts)
{
    CipherStream stream(row.keyword, row.direction, row.conventions);
    std::string out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        stream.Feed(std::string_view(row.input).substr(from, cut - from), out);
        from = cut;
    }
    // With no cuts, this is the whole input in one call. If the last cut is at the end, an empty
    // piece is still fed.
    stream.Feed(std::string_view(row.input).substr(from), out);
    // Finish comes only after the last piece, so output that depends on what follows the end, such
    // as a final line end, can be written here.
    stream.Finish(out);
    return out;
}

class CliCipherStreamTest : public testing::TestWithParam<StreamRow>
{
};

// The same output whether the input comes whole, a byte at a time, or cut
// in two anywhere (a CR LF, a UTF-8 character or a terminal's character
// cut in two among them).
TEST_P(CliCipherStreamTest, GivesTheSameTextHoweverTheInputIsCut)
{
    const StreamRow &row = GetParam();
    // The whole input in one call is the reference that every cut version below must match.
    EXPECT_EQ(StreamOut(row, {}), row.expected);
    std::vector<std::size_t> everyByte;
    // Cuts at 1 through size−1 give pieces of one byte each. Cuts at 0 or at size would only add
    // empty pieces.
    for (std::size_t cut = 1; cut < row.input.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(StreamOut(row, everyByte), row.expected) << "a byte at a time";
    // Each single cut position is tried on its own, so any character or line end of two or more
    // bytes is split once at every inner boundary.
    for (std::size_t cut = 1; cut < row.input.size(); ++cut)
        EXPECT_EQ(StreamOut(row, {cut}), row.expected) << "cut at " << cut;
}

// Keyword ABC shifts by 0, 1, 2 in turn, so that a character counted twice
// (or not at all) moves every letter after it.
INSTANTIATE_TEST_SUITE_P(
    Rows, CliCipherStreamTest,
    testing::Values(StreamRow{"window's files: a lone CR ends a line, LF is a character", kWindowsFiles, "ABC",
                              CipherDirection::Encrypt,
                              "Gr\374\337e \200"
                              "1\r\nzz\rab\ncd",
                              "GS\374\337F \200"
                              "1\r\nBZ\r\nBD\nDF\r\n"},
                    StreamRow{"window's files: every line ends with CR LF, an empty one too", kWindowsFiles, "B",
                              CipherDirection::Decrypt, "\r\r\nBCD\r\n", "\r\n\r\nABC\r\n"},
                    StreamRow{"no input, no output", kWindowsFiles, "ABC", CipherDirection::Encrypt, "", ""},
                    StreamRow{"UTF-8 and LF: a character of any length takes one position", kUtf8Lf, "ABC",
                              CipherDirection::Encrypt, "Grüße €1 😀 abc\nzz\n", "GSüßF €1 😀 CBD\nBZ\n"},
                    StreamRow{"UTF-8 and LF: decrypting", kUtf8Lf, "ABC", CipherDirection::Decrypt,
                              "GSüßF €1 😀 CBD\nBZ\n", "GRüßE €1 😀 ABC\nZZ\n"},
                    StreamRow{"LF: a CR is a character, and a last line without LF stays so", kWindows1252Lf, "ABC",
                              CipherDirection::Encrypt, "ab\rcd\x1A\nef", "AC\rCE\x1A\nEG"},
                    StreamRow{"UTF-8 with CR LF: the window's line ends", kUtf8Crlf, "ABC", CipherDirection::Encrypt,
                              "ä\r\nb\rc", "ä\r\nC\r\nE\r\n"},
                    StreamRow{"UTF-8: a byte that is no UTF-8 is one character and stays", kUtf8Lf, "AB",
                              CipherDirection::Encrypt, "\344a\303\n\237b", "\344B\303\n\237B"},
                    StreamRow{"Windows-1252 shown in UTF-8",
                              {kWindows1252, kUtf8, LineEnd::Crlf, LineEnd::Crlf},
                              "A",
                              CipherDirection::Decrypt,
                              "SCH\326NE GR\334\337E! \200\201\r\n",
                              "SCHÖNE GRÜßE! €\302\201\r\n"},
                    StreamRow{"UTF-8 typed, Windows-1252 written",
                              {kUtf8, kWindows1252, LineEnd::Lf, LineEnd::Crlf},
                              "AB",
                              CipherDirection::Encrypt,
                              "grüße 😀 z\n",
                              "GS\374\337E ? Z\r\n"},
                    StreamRow{"a terminal's own character set",
                              {kWindows1252, kLatin9, LineEnd::Crlf, LineEnd::Crlf},
                              "B",
                              CipherDirection::Encrypt,
                              "\200 \344a\r\n",
                              "\244 \344B\r\n"},
                    StreamRow{"typed on a terminal in its own character set",
                              {kLatin9, kWindows1252, LineEnd::Lf, LineEnd::Crlf},
                              "AB",
                              CipherDirection::Encrypt,
                              "\244 \344a\n",
                              "\200 \344B\r\n"}),
    NameOfRow());

// Feeds the input one byte at a time, so every multi-byte character and CR LF arrives split.
// Finish returns one string per line, without its line end.
std::vector<std::string> EvidenceOf(const TextConventions &conventions, const std::string &input)
{
    KeywordEvidence evidence(conventions);
    for (const char byte : input)
        evidence.Feed(std::string_view(&byte, 1));
    return evidence.Finish();
}

TEST(CliKeywordEvidence, GivesOneWindows1252ByteForEachCharacter)
{
    // LF ends lines here, so the CR stays in the line. A character that has no Windows-1252 byte
    // becomes "?".
    EXPECT_EQ(EvidenceOf(kUtf8Lf, "ä😀a\r\nb"), (std::vector<std::string>{"\344?a\r", "b"}));
    // Windows files: a lone CR ends a line, and an LF is kept as a character, even at the end.
    EXPECT_EQ(EvidenceOf(kWindowsFiles, "\344a\r\nb\rc\n"), (std::vector<std::string>{"\344a", "b", "c\n"}));
    // A final CR LF leaves no empty last line, and no input gives no lines at all.
    EXPECT_EQ(EvidenceOf(kWindowsFiles, "ab\r\n"), (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(EvidenceOf(kWindowsFiles, "").empty());
}

// More would tell the key recovery nothing: it judges so many characters,
// and as many line breaks hold no more.
TEST(CliKeywordEvidence, IsEnoughAtWhatTheKeyRecoveryJudges)
{
    // unit is a copy of each list element. With N = KeywordRecoveryReads, N−1 units are not enough
    // and the Nth is. This holds whether a unit is a character, a line break, or both.
    for (const std::string unit : {"A", "\r\n", "A\r\n"}) {
        KeywordEvidence evidence(kWindowsFiles);
        std::string many;
        for (std::size_t i = 0; i + 1 < KeywordRecoveryReads; ++i)
            many += unit;
        evidence.Feed(many);
        EXPECT_FALSE(evidence.Enough()) << unit.size();
        evidence.Feed(unit);
        EXPECT_TRUE(evidence.Enough()) << unit.size();
    }
}

} // namespace
