/*
 * Checks the conversions between a pane's bytes and Qt text. There are three of them: the
 * widget-text form, where only CR LF becomes a paragraph break; the plain Unicode form, used for
 * the keyword field and for a byte's own character; and the clipboard form built on QMimeData.
 * Round trips must give back every byte but NUL exactly, and a typed character that has no byte
 * becomes one question mark. Each parameterised suite runs one test per row, named through
 * NameOfRow.
 */
#include "PaneCodec.h"
#include "NamedRows.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bytes 1 to 255 in order, 255 in all. NUL is left out, since the Nul row below shows a typed NUL
// turning into a question mark rather than a byte.
std::string EveryByteButNul()
{
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

TEST(PaneCodec, EveryByteButNulRoundTripsThroughPaneTextAndTheTextItself)
{
    // The tail holds a CR LF pair, a lone CR, another pair and a lone LF, so the round trip must
    // keep lone CR and lone LF apart from the pair.
    const std::string bytes = EveryByteButNul() + "\r\n\r\r\n\n";
    EXPECT_EQ(BytesFromWidgetText(WidgetTextFromBytes(bytes)), bytes);
    EXPECT_EQ(BytesFromUnicode(UnicodeFromBytes(bytes)), bytes);
}

TEST(PaneCodec, OnlyTheCrLfPairIsAParagraphBreak)
{
    // The two CR LF pairs (after a and after d's CR) give exactly two LF characters. The lone LF
    // between c and d must therefore be held as some other character, and the lone CRs add nothing
    // to the count.
    const QString text = WidgetTextFromBytes("a\r\nb\rc\nd\r\r\ne");
    EXPECT_EQ(text.count(QChar(u'\n')), 2);
    EXPECT_EQ(BytesFromWidgetText(text), "a\r\nb\rc\nd\r\r\ne");
}

TEST(PaneCodec, TheTextItselfKeepsControlCharactersAndCrLf)
{
    // The plain form keeps tab, LF, CR, CR LF and 0x1A as the same code points. A high byte takes
    // its table character instead, so 0x80 becomes U+20AC.
    EXPECT_EQ(UnicodeFromBytes("a\tb\nc\rd\r\ne\x1A\x80"), QString::fromUtf8("a\tb\nc\rd\r\ne\x1A\u20AC"));
}

// One row: the typed text, the bytes a pane keeps after AcceptedInput, and the bytes the keyword
// field keeps through BytesFromUnicode.
struct InputCase
{
    const char *Name;
    QString typed;
    std::string pane;    // what a pane takes
    std::string keyword; // what the keyword field takes
};

class AcceptedInputTest : public testing::TestWithParam<InputCase>
{
};

TEST_P(AcceptedInputTest, KeepsCharactersThatHaveAByteAndMakesOneQuestionMarkOfEachOther)
{
    // The pane path turns LF alone, CR alone and U+2029 into CR LF (see the LineEnds and
    // ParagraphSeparator rows); the keyword path keeps CR and LF as they are and makes U+2029 a
    // question mark.
    EXPECT_EQ(BytesFromWidgetText(AcceptedInput(GetParam().typed)), GetParam().pane);
    EXPECT_EQ(BytesFromUnicode(GetParam().typed), GetParam().keyword);
}

// A sequence built from several code points still gives one question mark per code point that has
// no byte, which is why each emoji row expects fewer marks than code points only when the joiners
// and modifiers count too. A composing accent yields its letter's byte when one exists (e plus
// acute gives 0xE9), while o with two accents gives a question mark.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AcceptedInputTest,
    testing::Values(
        InputCase{"Windows1252", QString::fromUtf8("\u00C4rger \u20AC \u201Ezitat\u201C"),
                  "\xC4rger \x80 \x84zitat\x93", "\xC4rger \x80 \x84zitat\x93"},
        InputCase{"OutsideWindows1252", QString::fromUtf8("\u0151\u4E2D"), "??", "??"},
        InputCase{"EmojiOutsideTheBasicPlane", QString::fromUtf8("a\U0001F600b"), "a?b", "a?b"},
        InputCase{
            "EmojiOfSeveralCodePoints",
            QString::fromUtf8("\U0001F44D\U0001F3FD|\U0001F1E9\U0001F1EA|\U0001F468\u200D\U0001F469\u200D\U0001F467"),
            "?|?|?", "?|?|?"},
        InputCase{"AccentThatComposes", QString::fromUtf8("e\u0301 a\u0308 o\u0302\u0323"), "\xE9 \xE4 ?",
                  "\xE9 \xE4 ?"},
        InputCase{"LoneSurrogate", QString(QChar(0xD83D)) + "x", "?x", "?x"},
        InputCase{"ControlPictures", QString::fromUtf8("\u240D\u240A\u2409\u2401"), "????", "????"},
        InputCase{"ThePanesOwnSigns", QString::fromUtf8("\u266A\u25D9\u2192\u263A\u2302\u2591"), "??????", "??????"},
        InputCase{"LineEnds", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd", "a\r\nb\nc\rd"},
        InputCase{"ParagraphSeparator", QString::fromUtf8("a\u2029b"), "a\r\nb", "a?b"},
        InputCase{"RealControlCharacters", QString::fromUtf8("a\tb\x01\x1A\x7F\u0081"), "a\tb\x01\x1A\x7F\x81",
                  "a\tb\x01\x1A\x7F\x81"},
        InputCase{"Nul", QString(QChar(0)), "?", "?"}),
    NameOfRow());

struct ClipboardCase
{
    const char *Name;
    std::string pane;      // the bytes that leave a pane
    QString otherPrograms; // the text that other programs get
};

class ClipboardTest : public testing::TestWithParam<ClipboardCase>
{
};

TEST_P(ClipboardTest, OtherProgramsGetLfLineBreaksAndThePanesGetTheExactBytes)
{
    // MimeDataFromBytes hands over a new QMimeData, owned here by unique_ptr. text() carries LF
    // breaks, yet the rows CrBeforeALineBreak and LoneLfStays still come back byte for byte, so
    // the exact bytes must travel in the mime data beside the text.
    const std::unique_ptr<QMimeData> data(MimeDataFromBytes(GetParam().pane));
    EXPECT_EQ(data->text(), GetParam().otherPrograms);
    EXPECT_EQ(BytesFromWidgetText(WidgetTextFromMimeData(*data)), GetParam().pane);
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardTest,
                         testing::Values(ClipboardCase{"TwoLines", "eins\r\nzwei\r\n", "eins\nzwei\n"},
                                         ClipboardCase{"TabAndLoneCrStay", "a\tb\rc\r", "a\tb\rc\r"},
                                         ClipboardCase{"LoneLfStays", "a\nb", "a\nb"},
                                         ClipboardCase{"CrBeforeALineBreak", "a\r\r\nb", "a\r\nb"},
                                         ClipboardCase{"LfBeforeCr", "a\n\rb", "a\n\rb"},
                                         ClipboardCase{"ControlAndWindows1252Bytes", "\x01\x1A\x80\xE4\x81",
                                                       QString::fromUtf8("\x01\x1A\u20AC\u00E4\u0081")}),
                         NameOfRow());

TEST(PaneCodec, TextFromAnotherProgramComesInWithItsLineEndsAsBreaks)
{
    QMimeData plain;
    // Plain text from another program has each LF, CR and CR LF read as one break and written as
    // CR LF, while tab, 0x01, 0x1A and U+0081 keep single bytes. Empty mime data gives empty text.
    plain.setText(QString::fromUtf8("a\tb\nc\rd\r\ne\x01\x1A\u0081"));
    EXPECT_EQ(BytesFromWidgetText(WidgetTextFromMimeData(plain)), "a\tb\r\nc\r\nd\r\ne\x01\x1A\x81");
    EXPECT_TRUE(WidgetTextFromMimeData(QMimeData()).isEmpty());
}

} // namespace
