/*
 * Checks the pane's line model, Lines, against the pane's bytes. Count and Get index display
 * lines, the wrapped pieces of each CR LF paragraph, and an empty last line is not counted. Add,
 * Put and the whole-pane forms GetAll, AppendLines and PutAllMapped change the text through that
 * model. Other tests cover width changes, undo history, caret placement, typed and pasted input,
 * the clipboard and agreement with the lines Qt's own layout breaks.
 */
#include "GuiTestSupport.h"
#include "NamedRows.h"

#include "Cipher.h"
#include "PaneCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

class TMemoTest : public ShownPaneTest
{
protected:
    // Reads one Get at a time and asks Count on every turn; this is the loop that GetAll is
    // checked against.
    std::vector<std::string> LinesOneByOne()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < memo.Lines.Count(); ++i)
            lines.push_back(memo.Lines.Get(i));
        return lines;
    }
};

TEST_F(TMemoTest, EmptyPaneHasNoLines)
{
    // Get outside the lines, at 0 of an empty pane or at -1, gives an empty string rather than
    // failing.
    EXPECT_EQ(memo.Lines.Count(), 0);
    EXPECT_EQ(memo.Lines.Get(0), "");
    EXPECT_EQ(memo.Lines.Get(-1), "");
}

struct CountCase
{
    const char *Name;
    std::string text;
    int count;
    std::vector<std::string> lines;
};

class TMemoCountTest : public TMemoTest, public testing::WithParamInterface<CountCase>
{
};

TEST_P(TMemoCountTest, CountsDisplayLinesButNotAnEmptyLastOne)
{
    SetPaneBytes(memo, GetParam().text);
    EXPECT_EQ(memo.Lines.Count(), GetParam().count);
    EXPECT_EQ(LinesOneByOne(), GetParam().lines);
}

// A final CR LF adds no line of its own, but an empty line before it does. Lone CR, lone LF and
// Ctrl-Z (0x1A) stay inside their line, and high bytes come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, TMemoCountTest,
    testing::Values(CountCase{"Empty", "", 0, {}}, CountCase{"OneLineWithoutBreak", "abc", 1, {"abc"}},
                    CountCase{"FinalBreakAddsNoLine", "abc\r\n", 1, {"abc"}},
                    CountCase{"EmptyLineBeforeFinalBreak", "abc\r\n\r\n", 2, {"abc", ""}},
                    CountCase{"OnlyABreak", "\r\n", 1, {""}},
                    CountCase{"LoneCrLfAndCtrlZStayInTheLine", "a\rb\nc\032d", 1, {"a\rb\nc\032d"}},
                    CountCase{"HighBytes", "\xE4\xF6\xFC\xDF\x80\x81\xFF", 1, {"\xE4\xF6\xFC\xDF\x80\x81\xFF"}}),
    NameOfRow());

struct AddCase
{
    const char *Name;
    std::string before;
    std::vector<std::string> added;
    std::string after;
    int count;
};

class TMemoAddTest : public TMemoTest, public testing::WithParamInterface<AddCase>
{
};

TEST_P(TMemoAddTest, AppendsAParagraphAndReturnsTheCountBefore)
{
    SetPaneBytes(memo, GetParam().before);
    for (const auto &line : GetParam().added) {
        const int before = memo.Lines.Count();
        // Add returns the index the new line takes, which is the count before the call.
        EXPECT_EQ(memo.Lines.Add(line), before);
    }
    EXPECT_EQ(PaneBytes(memo), GetParam().after);
    EXPECT_EQ(memo.Lines.Count(), GetParam().count);
}

// On an empty pane, or one ending in a break, Add writes the line and then CR LF. After text
// without a final break it writes CR LF and then the line. A NUL ends all that goes in, the break
// included, so "ab" is left bare and the next Add starts with a break.
INSTANTIATE_TEST_SUITE_P(Texts, TMemoAddTest,
                         testing::Values(AddCase{"OneEmptyLine", "", {""}, "\r\n", 1},
                                         AddCase{"TwoEmptyLines", "", {"", ""}, "\r\n\r\n", 2},
                                         AddCase{"AfterTextTypedWithoutEnter", "abc", {"x"}, "abc\r\nx", 2},
                                         AddCase{"AfterTextTypedWithEnter", "abc\r\n", {"x"}, "abc\r\nx\r\n", 2},
                                         AddCase{"NulEndsWhatGoesIn", "", {"ab\0cd"s}, "ab", 1},
                                         AddCase{"LineAfterOneCutAtNul", "", {"ab\0cd"s, "ef"}, "ab\r\nef", 2},
                                         AddCase{"NulFirstAddsNothing", "", {"\0cd"s}, "", 0},
                                         AddCase{"CrLfInTheTextIsABreak", "", {"a\r\nb"}, "a\r\nb\r\n", 2}),
                         NameOfRow());

TEST_F(TMemoTest, WrappedParagraphIsSeveralDisplayLinesHoldingExactlyItsCharacters)
{
    const std::string paragraph = ParagraphOfDisplayLines(memo, 3);
    for (const std::string &text : {paragraph, paragraph + "\r\n"}) {
        SetPaneBytes(memo, text);
        ASSERT_EQ(memo.Lines.Count(), 3) << text;
        // The display lines joined back give the paragraph exactly, so wrapping drops no character
        // at a break, with or without a final CR LF.
        EXPECT_EQ(memo.Lines.Get(0) + memo.Lines.Get(1) + memo.Lines.Get(2), paragraph);
        EXPECT_EQ(memo.Lines.Get(3), "");
    }
}

TEST_F(TMemoTest, LinesFollowTheWidthOfThePane)
{
    const std::string paragraph = ParagraphOfDisplayLines(memo, 3);
    SetPaneBytes(memo, paragraph);
    memo.resize(memo.width() * 2, memo.height());
    // Twice the width must need fewer than three lines, and a quarter of that, half the first
    // width, more than three; Count follows each resize with no painting in between.
    EXPECT_LT(memo.Lines.Count(), 3);
    memo.resize(memo.width() / 4, memo.height());
    EXPECT_GT(memo.Lines.Count(), 3);
}

TEST_F(TMemoTest, PutReplacesOneDisplayLineAndTheParagraphWrapsAnew)
{
    const std::string paragraph = ParagraphOfDisplayLines(memo, 3);
    SetPaneBytes(memo, paragraph + "\r\nzwei");
    const std::string first = memo.Lines.Get(0), second = memo.Lines.Get(1), third = memo.Lines.Get(2);

    memo.Lines.Put(1, "X");
    EXPECT_EQ(PaneBytes(memo), first + "X" + third + "\r\nzwei");
    EXPECT_EQ(memo.textCursor().position(), static_cast<int>(first.size()) + 1); // caret after the text put

    // An index past the end or below zero leaves the text as it was.
    memo.Lines.Put(memo.Lines.Count() + 5, "nie");
    memo.Lines.Put(-1, "nie");
    EXPECT_EQ(PaneBytes(memo), first + "X" + third + "\r\nzwei");
}

TEST_F(TMemoTest, PutOnTheEmptyLastLineEndsTheTextWithoutBreak)
{
    SetPaneBytes(memo, "abc\r\n");
    memo.Lines.Put(1, "neu");
    EXPECT_EQ(PaneBytes(memo), "abc\r\nneu");
    EXPECT_EQ(memo.Lines.Count(), 2);
}

TEST_F(TMemoTest, PutStopsAtNul)
{
    SetPaneBytes(memo, "abc\r\ndef");
    memo.Lines.Put(0, "x\0yz"s);
    EXPECT_EQ(PaneBytes(memo), "x\r\ndef");
}

TEST(TMemoWideTest, GetReturnsADisplayLineOfAnyLength)
{
    // A pane wide enough for a line of more than 4096 characters; a window
    // cannot be wider than the screen, a control can.
    QWidget window;
    // The pane is a child of window and goes with it. Its 30000-pixel geometry lets one display
    // line hold all 4500 dots, and Get must return the line whole.
    auto *wide = new TMemo(&window);
    wide->setGeometry(0, 0, 30000, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string longLine(4500, '.');
    SetPaneBytes(*wide, longLine + "\r\n");
    ASSERT_EQ(wide->Lines.Count(), 1);
    EXPECT_EQ(wide->Lines.Get(0), longLine);
}

TEST_F(TMemoTest, ProgramChangesCannotBeUndoneAndClearEmptiesTheHistory)
{
    memo.setFocus();
    QTest::keyClicks(&memo, "getippt");
    ASSERT_TRUE(memo.document()->isUndoAvailable());
    // Typed text can be undone, but Add clears the undo history, so the undo that follows changes
    // nothing.
    memo.Lines.Add("dazu");
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    memo.undo();
    EXPECT_EQ(PaneBytes(memo), "getippt\r\ndazu");

    QTest::keyClicks(&memo, "x");
    memo.Clear();
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    EXPECT_EQ(memo.Lines.Count(), 0);
    // A second Clear on an already empty pane still gives zero lines.
    memo.Clear();
    EXPECT_EQ(memo.Lines.Count(), 0);
}

TEST_F(TMemoTest, AddLeavesTheCaretAfterTheInsertedText)
{
    memo.Lines.Add("eins");
    memo.Lines.Add("zwei");
    // characterCount includes the document's final paragraph separator, so one less is the very
    // end.
    EXPECT_EQ(memo.textCursor().position(), memo.document()->characterCount() - 1);
}

TEST_F(TMemoTest, TypedAndPastedTextKeepsToBytes)
{
    memo.setFocus();
    TypeText(&memo, QString::fromUtf8("Gr\u00FC\u00DFe \u0151 \u20AC"));
    // Typed input takes the same mapping as AcceptedInput: ü and ß keep their bytes, ő has none
    // and becomes ?, and € becomes 0x80.
    EXPECT_EQ(PaneBytes(memo), "Gr\xFC\337e ? \x80");

    SetPaneBytes(memo, "");
    QApplication::clipboard()->setText(QString::fromUtf8("a\r\nb\nc\rd\te\u4E2D"));
    memo.paste();
    // Pasted plain text has CR LF, LF and CR each become a CR LF break, giving four lines; the CJK
    // character becomes ?.
    EXPECT_EQ(PaneBytes(memo), "a\r\nb\r\nc\r\nd\te?");
    EXPECT_EQ(memo.Lines.Count(), 4);
}

TEST_F(TMemoTest, APastedOrTypedCharacterWithoutAByteBecomesOneQuestionMark)
{
    memo.setFocus();
    // An emoji, pictures of CR, LF and tab, and signs the pane itself shows for control bytes.
    QApplication::clipboard()->setText(QString::fromUtf8("a\U0001F600b\u240D\u240A\u2409c\u266A\u2192d"));
    memo.paste();
    QTest::sendKeyEvent(QTest::Click, &memo, Qt::Key_unknown, QString::fromUtf8("\U0001F44D"), Qt::NoModifier);
    // Pasted or sent as a single key event, each character without a byte gives one ?. The control
    // pictures do not turn back into CR, LF or tab, so no break appears and the text stays one
    // line.
    EXPECT_EQ(PaneBytes(memo), "a?b???c??d?");
    EXPECT_EQ(memo.Lines.Count(), 1);
}

TEST_F(TMemoTest, CopiedTextCarriesTheRealCharactersAndPastesBackExactly)
{
    const std::string bytes = "Tab\there, lone LF\nand CR\r, Ctrl-Z \x1A\x01 \x81\r\nnext line";
    SetPaneBytes(memo, bytes);
    memo.setFocus();
    memo.selectAll();
    memo.copy();
    // Copy gives other programs the real characters with CR LF turned into LF. Paste then restores
    // the pane's own bytes, so lone LF, lone CR, Ctrl-Z and 0x81 return unchanged.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf8("Tab\there, lone LF\nand CR\r, Ctrl-Z \x1A\x01 \u0081\nnext line"));

    SetPaneBytes(memo, "");
    memo.paste();
    EXPECT_EQ(PaneBytes(memo), bytes);

    SetPaneBytes(memo, "x");
    memo.selectAll();
    // Cut both fills the clipboard and removes the selection, leaving the pane empty.
    memo.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "x");
    EXPECT_EQ(PaneBytes(memo), "");
}

// The whole-pane forms against the loops they stand for.
struct EndingCase
{
    const char *Name;
    std::string ending;
};

class TMemoBulkTest : public TMemoTest, public testing::WithParamInterface<EndingCase>
{
protected:
    // A wrapped paragraph of three display lines, an empty line, a short line with a lone CR, a
    // lone LF, high bytes and a control byte, the paragraph again plus x, and one of three
    // endings, so each whole-pane form meets every kind of line.
    std::string Sample()
    {
        const std::string paragraph = ParagraphOfDisplayLines(memo, 3, "wort\xE4\xDF");
        return paragraph + "\r\n\r\nkurz a\rb\nc \x80\xFF\x01" + "\r\n" + paragraph + "x\r\n" + GetParam().ending;
    }
};

TEST_P(TMemoBulkTest, GetAllEqualsGetOfEveryLine)
{
    SetPaneBytes(memo, Sample());
    // At least three, one empty, one short and three more display lines.
    EXPECT_GE(memo.Lines.Count(), 8);
    EXPECT_EQ(memo.Lines.GetAll(), LinesOneByOne());
}

TEST_P(TMemoBulkTest, AppendedLinesEqualAddOfEveryLine)
{
    SetPaneBytes(memo, Sample());
    std::vector<std::string> lines = memo.Lines.GetAll();
    lines.push_back("mit\0nul"s);
    lines.push_back("");
    // Each start, empty, typed text without a break, and typed text with one, sends Add down a
    // different branch. The added lines include one with a NUL and an empty one.
    for (const std::string &start : {""s, "getippt"s, "getippt\r\n"s}) {
        SetPaneBytes(memo, start);
        for (const auto &line : lines)
            memo.Lines.Add(line);
        const std::string oneByOne = PaneBytes(memo);

        SetPaneBytes(memo, start);
        AppendLines(memo, lines);
        EXPECT_EQ(PaneBytes(memo), oneByOne);
        // Like Add, AppendLines must leave no undo history.
        EXPECT_FALSE(memo.document()->isUndoAvailable());
    }
}

TEST_P(TMemoBulkTest, PutAllMappedEqualsPutOfEveryLine)
{
    const std::string sample = Sample();
    SetPaneBytes(memo, sample);
    // FoldEveryLine is the line-by-line reference; PutAllMapped must match its bytes, its caret
    // position and its display lines afterwards.
    FoldEveryLine(memo);
    const std::string oneByOne = PaneBytes(memo);
    const int caret = memo.textCursor().position();
    const std::vector<std::string> displayLines = memo.Lines.GetAll();

    SetPaneBytes(memo, sample);
    memo.Lines.PutAllMapped(FoldedToUpper);
    EXPECT_EQ(PaneBytes(memo), oneByOne);
    EXPECT_EQ(memo.textCursor().position(), caret);
    EXPECT_EQ(memo.Lines.GetAll(), displayLines);
}

INSTANTIATE_TEST_SUITE_P(Endings, TMemoBulkTest,
                         testing::Values(EndingCase{"EndsInABreak", ""}, EndingCase{"EndsInAnEmptyLine", "\r\n"},
                                         EndingCase{"EndsInText", "ende"}),
                         NameOfRow());

// The display lines are exactly the lines that Qt's own layout shows.
TEST_F(TMemoTest, DisplayLinesAreTheLinesQtShows)
{
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "Ein Satz mit Wörtern, die umbrechen: Stra\337e, K\xE4se, Br\374cke " + std::to_string(i) + ". ";
        if (i % 7 == 0)
            text += "\r\n";
    }
    text += "\r\n" + std::string(300, 'W') + "\r\nviele    Leerzeichen          hier" + std::string(80, ' ') + "x\r\n";
    text += "Steuerzeichen\t\x01\x1A\r\x7F mitten drin \x80\x84\x93 und so weiter bis der Platz fehlt\r\n\r\n";
    ShownForm form; // the window's own pane, with the window's font
    // Both the fixture's pane and the window's pane are compared, each at its own font.
    for (TMemo *pane : {&memo, form->Memo1}) {
        SetPaneBytes(*pane, text);
        const std::vector<std::string> ours = pane->Lines.GetAll();

        std::vector<std::string> qts;
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(pane->document()->documentLayout());
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
            // ensureBlockLayout lays the block out so that its line count and lines can be read.
            layout->ensureBlockLayout(block);
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                qts.push_back(BytesFromWidgetText(block.text().mid(line.textStart(), line.textLength())));
            }
        }
        qts.pop_back(); // the empty last line is not counted
        EXPECT_EQ(ours, qts);
        EXPECT_GT(ours.size(), 60u);
    }
}

TEST_F(TMemoTest, PutAllMappedReachesLinesThatTheWiderTextPushesOn)
{
    // Capitals are wider than small letters: folding the first lines of a
    // paragraph pushes small letters beyond the number of lines it had.
    const std::string paragraph = ParagraphOfDisplayLines(memo, 5, "wmw");
    SetPaneBytes(memo, paragraph);
    const int linesBefore = memo.Lines.Count();
    std::string folded = paragraph;
    FoldToUpper(folded);
    SetPaneBytes(memo, folded);
    // Loading the folded text alone first proves it needs more lines. PutAllMapped over the
    // original must still reach those extra lines.
    ASSERT_GT(memo.Lines.Count(), linesBefore) << "the folded text must need more lines";

    SetPaneBytes(memo, paragraph);
    memo.Lines.PutAllMapped(FoldedToUpper);
    EXPECT_EQ(PaneBytes(memo), folded);
}

// A second map of an unchanged pane has nothing to do, but every change in
// between is mapped.
TEST_F(TMemoTest, PutAllMappedMapsWhatChangedSinceTheLastMap)
{
    SetPaneBytes(memo, "erste zeile\r\nzweite");
    memo.Lines.PutAllMapped(FoldedToUpper);
    ASSERT_EQ(PaneBytes(memo), "ERSTE ZEILE\r\nZWEITE");

    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, "xy");
    memo.Lines.PutAllMapped(FoldedToUpper);
    EXPECT_EQ(PaneBytes(memo), "ERSTE ZEILE\r\nZWEITEXY");

    // This insert at the very start goes through a raw QTextCursor rather than through Lines or
    // the keyboard, and it must still be mapped.
    QTextCursor(memo.document()).insertText("vorn ");
    memo.Lines.PutAllMapped(FoldedToUpper);
    EXPECT_EQ(PaneBytes(memo), "VORN ERSTE ZEILE\r\nZWEITEXY");
}

} // namespace
