/*
 * Tests of the keyword cipher in the main window. Edit1 holds the keyword, Button8 normalises it,
 * and Button3 and Button4 are enabled together only after that. Button3 folds Memo1 and writes its
 * encryption into Memo2, and Button4 writes the decryption back into Memo1. The fixture counts the
 * field's change events. The streaming cases check the command's result against a hand-made
 * line-by-line run on the panes of a second window.
 */
#include "GuiTestSupport.h"
#include "NamedRows.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CipherCommandTest : public testing::Test
{
protected:
    CipherCommandTest()
    {
        // The wrapper counts each change and still passes it on to the form's own handler, so the
        // form behaves as usual.
        form->Edit1->OnChange = [this](TObject *sender) {
            ++changes;
            form->Edit1Change(sender);
        };
    }

    void TypeKeyword(const QString &text)
    {
        form->Edit1->setFocus();
        form->Edit1->selectAll();
        TypeText(form->Edit1, text);
    }

    void PressEnter()
    {
        // Resetting the counter makes `changes` count only what pressing Enter did to the field.
        changes = 0;
        QTest::mouseClick(form->Button8, Qt::LeftButton);
    }

    bool CipherButtonsEnabled()
    {
        // The two cipher buttons must agree at every check, so one answer stands for both.
        EXPECT_EQ(form->Button3->isEnabled(), form->Button4->isEnabled());
        return form->Button3->isEnabled();
    }

    ShownForm form;
    int changes = 0;
};

struct KeywordCase
{
    const char *Name;
    QString typed;
    QString normalised;
    // The number of change events Enter causes. It is 0 where the field already holds its normal
    // form, because Enter then rewrites nothing.
    int changes;
    bool enabled;
};

class EnterTest : public CipherCommandTest, public testing::WithParamInterface<KeywordCase>
{
};

TEST_P(EnterTest, NormalisesTheFieldInPlaceAndEnablesTheCipherWhenAnythingIsLeft)
{
    TypeKeyword(GetParam().typed);
    PressEnter();
    EXPECT_EQ(form->Edit1->text(), GetParam().normalised);
    EXPECT_EQ(changes, GetParam().changes);
    EXPECT_EQ(CipherButtonsEnabled(), GetParam().enabled);
}

// Case examples: "GeHeIm 42!" loses its digits, space and sign and is folded to "GEHEIM"; umlauts
// and ß are dropped rather than folded, so "Straße Äpfel" gives "STRAEPFEL".
INSTANTIATE_TEST_SUITE_P(
    Fields, EnterTest,
    testing::Values(KeywordCase{"SmallLetters", "geheim", "GEHEIM", 1, true},
                    KeywordCase{"MixedWithDigitsAndSigns", "GeHeIm 42!", "GEHEIM", 1, true},
                    KeywordCase{"AlreadyNormalisedNoChange", "GEHEIM", "GEHEIM", 0, true},
                    KeywordCase{"EmptyField", "", "", 0, false}, KeywordCase{"NoLetter", "123 -.,", "", 1, false},
                    KeywordCase{"OnlyUmlautsAndSharpS", QString::fromUtf8("\u00E4\u00F6\u00FC\u00DF"), "", 1, false},
                    KeywordCase{"UmlautsAndSharpSDropped", QString::fromUtf8("Stra\u00DFe \u00C4pfel"), "STRAEPFEL", 1,
                                true}),
    NameOfRow());

TEST_F(CipherCommandTest, EnterTwiceKeepsTheButtonsEnabled)
{
    TypeKeyword(QString::fromUtf8("schl\u00FCssel"));
    PressEnter();
    // The first Enter drops the ü and resets the counter again; the second Enter finds the field
    // already normal and changes nothing.
    PressEnter();
    EXPECT_EQ(form->Edit1->text(), "SCHLSSEL");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(CipherButtonsEnabled());
}

TEST_F(CipherCommandTest, AnyEditAfterEnterDisablesTheCipherUntilTheNextEnter)
{
    TypeKeyword("abc");
    PressEnter();
    ASSERT_TRUE(CipherButtonsEnabled());
    form->Edit1->setFocus();
    form->Edit1->end(false);
    // Typing x and then Backspace leaves the text as it was, yet both edits count and disable the
    // cipher.
    QTest::keyClicks(form->Edit1, "x");
    QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(form->Edit1->text(), "ABC");
    EXPECT_FALSE(CipherButtonsEnabled());
    PressEnter();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(CipherButtonsEnabled());
}

TEST_F(CipherCommandTest, EncryptsTheFoldedLeftPaneIntoTheRightOne)
{
    SetPaneBytes(*form->Memo1, "Hallo Welt,\r\n\r\nzz \xE4\xDF az\r\n");
    SetPaneBytes(*form->Memo2, "alter Text");
    TypeKeyword("bcd");
    PressEnter();
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    // Shifts 1 2 3 1 2 (space) 1 2 3 1 (comma); the empty line takes none; the
    // third line goes on at the third letter: 3 1 (space) (ä) (ß) (space) 3 1.
    EXPECT_EQ(PaneBytes(*form->Memo1), "HALLO WELT,\r\n\r\nZZ \xE4\xDF AZ\r\n");
    EXPECT_EQ(PaneBytes(*form->Memo2), "ICOMQ XGOU,\r\n\r\nCA \xE4\xDF DA\r\n");
}

TEST_F(CipherCommandTest, DecryptionGivesBackTheFoldedSourceWithAWrappedParagraphBrokenAtItsWrapPoints)
{
    // Capitals, so that folding leaves the paragraph's wrap points alone.
    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo1, 3, "WORT");
    SetPaneBytes(*form->Memo1, "Erste Zeile\r\n" + paragraph + "\r\n\r\nletzte");
    TypeKeyword("Lemon");
    PressEnter();
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    const std::vector<std::string> plainLines = form->Memo1->Lines.GetAll();
    // One display line for "Erste Zeile", three for the paragraph, one for the empty line and one
    // for "letzte": 1 + 3 + 1 + 1 = 6.
    ASSERT_EQ(plainLines.size(), 6u);
    EXPECT_EQ(form->Memo2->Lines.Count(), 6); // one target line per display line of the source

    // Memo1 is overwritten, so the check below sees only what decryption writes back.
    SetPaneBytes(*form->Memo1, "wird ersetzt");
    form->Button4->setFocus();
    QTest::keyClick(form->Button4, Qt::Key_Return);
    std::string expected;
    for (const auto &line : plainLines)
        expected += line + "\r\n";
    EXPECT_EQ(PaneBytes(*form->Memo1), expected);
}

TEST_F(CipherCommandTest, FoldsTheWholeSourceAlsoWhereCapitalsNeedMoreLines)
{
    // With "wmw" in small letters, the capitals are wider and wrap over more lines, so folding
    // must reach lines that appear only after folding.
    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo1, 5, "wmw");
    SetPaneBytes(*form->Memo1, paragraph);
    TypeKeyword("A");
    PressEnter();
    form->Button3->click();
    std::string folded = paragraph;
    FoldToUpper(folded);
    EXPECT_EQ(PaneBytes(*form->Memo1), folded);
    std::string joined;
    for (const auto &line : form->Memo2->Lines.GetAll())
        joined += line;
    EXPECT_EQ(joined, folded); // a keyword of A alone gives the folded source
}

// The command streams the source's display lines into the target; the
// result must be the one the line-by-line steps give.
struct StreamedCase
{
    const char *name;
    std::function<std::string(TMemo &)> source;
};

class CipherStreamTest : public CipherCommandTest, public testing::WithParamInterface<StreamedCase>
{
};

TEST_P(CipherStreamTest, GivesWhatTheLineByLineStepsGive)
{
    // The source is built on Memo1 itself, so its wrap points match the pane that runs the
    // command.
    const std::string source = GetParam().source(*form->Memo1);
    SetPaneBytes(*form->Memo1, source);
    TypeKeyword("Schluessel");
    PressEnter();
    form->Button3->click();

    // The same steps line by line, on the panes of a second window.
    ShownForm steps;
    TMemo &plain = *steps->Memo1, &cipherPane = *steps->Memo2;
    SetPaneBytes(plain, source);
    cipherPane.Clear();
    // One cipher object serves every line, so the keyword position carries on from line to line as
    // the command's does.
    KeywordCipher cipher("SCHLUESSEL", CipherDirection::Encrypt);
    FoldEveryLine(plain);
    const int n = plain.Lines.Count();
    for (int i = 0; i < n; ++i) {
        std::string line = plain.Lines.Get(i);
        cipher.ApplyToLine(line);
        cipherPane.Lines.Add(line);
    }
    EXPECT_EQ(PaneBytes(*form->Memo1), PaneBytes(plain));
    EXPECT_EQ(PaneBytes(*form->Memo2), PaneBytes(cipherPane));
    EXPECT_EQ(form->Memo2->Lines.GetAll(), cipherPane.Lines.GetAll());
    // Beyond equal text, the target must end with the same cursor position and with no undo
    // history.
    EXPECT_EQ(form->Memo2->textCursor().position(), cipherPane.textCursor().position());
    EXPECT_FALSE(form->Memo2->document()->isUndoAvailable());
    // An empty source gives no lines, and any other source gives at least one.
    EXPECT_EQ(n == 0, source.empty());
}

std::string WrappedAndOddLines(TMemo &pane)
{
    // The wrapped paragraph carries ä and ß; after it come a lone CR, a lone LF, high bytes and
    // the control byte 0x01.
    const std::string paragraph = ParagraphOfDisplayLines(pane, 4, "wort\xE4\xDF");
    return paragraph + "\r\n\r\nmit a\rb\nc und \x80\xC4\xFF\x01\r\n" + paragraph + "\r\nende";
}

// Every byte but NUL, CR LF among them, in lines of every length.
std::string AllBytes(TMemo &)
{
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int byte = 1; byte < 256; ++byte)
            text += static_cast<char>((byte * (round + 1)) % 255 + 1);
    return text + "\r\n" + text;
}

// More text than the command hands to the pane in one piece.
std::string ManyPieces(TMemo &pane)
{
    const std::string paragraph = ParagraphOfDisplayLines(pane, 3, "Wort");
    std::string text;
    // Paragraphs are repeated until the text reaches 300000 bytes.
    while (text.size() < 300000)
        text += paragraph + "\r\nkurz\r\n\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CipherStreamTest,
    testing::Values(StreamedCase{"WrappedParagraphsAndControlBytes", WrappedAndOddLines},
                    StreamedCase{"FinalEmptyLine", [](TMemo &pane) { return WrappedAndOddLines(pane) + "\r\n"; }},
                    StreamedCase{"AllBytesButNul", AllBytes}, StreamedCase{"MorePiecesThanOne", ManyPieces},
                    StreamedCase{"Empty", [](TMemo &) { return std::string(); }}),
    [](const testing::TestParamInfo<StreamedCase> &info) { return std::string(info.param.name); });

TEST_F(CipherCommandTest, EveryRunStartsAtTheFirstKeywordLetter)
{
    SetPaneBytes(*form->Memo1, "AAAA");
    TypeKeyword("BC");
    PressEnter();
    form->Button3->click();
    form->Button3->click();
    // A under the key letters B and C gives B and C, so AAAA becomes BCBC; the second click gives
    // the same result, because each run starts over at B.
    EXPECT_EQ(PaneBytes(*form->Memo2), "BCBC\r\n");
}

TEST_F(CipherCommandTest, EmptySourceEmptiesTheTarget)
{
    SetPaneBytes(*form->Memo2, "alt");
    TypeKeyword("K");
    PressEnter();
    form->Button3->click();
    // An empty source leaves the target truly empty, not even holding a CR LF.
    EXPECT_EQ(PaneBytes(*form->Memo2), "");
}

} // namespace
