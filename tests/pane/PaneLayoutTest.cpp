// The display-line model of a pane against Qt's own line breaking and
// against the lines the pane paints.

#include "GuiTestSupport.h"
#include "NamedRows.h"

#include "Cipher.h"
#include "PaneCodec.h"
#include "ParagraphWrapper.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class PaneLayoutTest : public ShownPaneTest
{
protected:
    // Every line broken by Qt itself, a fresh layout of the whole line as a
    // paragraph of its own at the pane's font, options and width, as Qt's
    // plain text layout breaks it; one entry per paragraph, its lines in turn.
    // The last display line of a line that a line separator ends carries
    // the separator, as CR LF.
    std::vector<Lines> QtLines()
    {
        const QTextDocument *doc = memo.document();
        QTextLayout layout;
        layout.setFont(QFont(doc->defaultFont(), memo.viewport()));
        layout.setTextOption(doc->defaultTextOption());
        std::vector<Lines> paragraphs;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QStringList joined = block.text().split(QChar::LineSeparator);
            Lines lines;
            for (qsizetype i = 0; i < joined.size(); ++i) {
                const QString &text = joined[i];
                layout.setText(text);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(memo.viewport()->width() - 2 * doc->documentMargin());
                    lines.push_back(BytesFromWidgetText(text.mid(line.textStart(), line.textLength())));
                }
                layout.endLayout();
                if (i + 1 < joined.size())
                    lines.back() += "\r\n";
            }
            paragraphs.push_back(lines);
        }
        return paragraphs;
    }

    // The lines each paragraph is painted with, laid out where Qt's view
    // asks for them before it paints a paragraph.
    std::vector<Lines> PaintedLines()
    {
        QTextDocument *doc = memo.document();
        std::vector<Lines> paragraphs;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            doc->documentLayout()->blockBoundingRect(block);
            Lines lines;
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                lines.push_back(BytesFromWidgetText(block.text().mid(line.textStart(), line.textLength())));
            }
            paragraphs.push_back(lines);
        }
        return paragraphs;
    }

    // What Qt's view does before it paints or scrolls over every paragraph,
    // before anything counts the pane's lines.
    void PaintEveryParagraph()
    {
        QTextDocument *doc = memo.document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            doc->documentLayout()->blockBoundingRect(block);
    }

    // The line counts of the paragraphs, which Qt's view scrolls by.
    std::vector<int> ScrolledCounts()
    {
        std::vector<int> counts;
        for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
            counts.push_back(block.lineCount());
        return counts;
    }

    // Count, every display line, the counts the view scrolls by and the lines
    // painted all agree with Qt's own line breaking.
    void ExpectModelIsQts(const std::string &after)
    {
        SCOPED_TRACE("after " + after);
        const std::vector<Lines> qt = QtLines();
        Lines flat;
        std::vector<int> counts;
        for (const Lines &paragraph : qt) {
            for (std::string line : paragraph) {
                if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
                    line.resize(line.size() - 2); // a display line holds no line break
                flat.push_back(line);
            }
            counts.push_back(static_cast<int>(paragraph.size()));
        }
        if (flat.back().empty())
            flat.pop_back(); // an empty last line is not counted

        ASSERT_EQ(memo.Lines.Count(), static_cast<int>(flat.size()));
        EXPECT_EQ(memo.Lines.GetAll(), flat);
        for (int i = 0; i < memo.Lines.Count(); i += 7)
            EXPECT_EQ(memo.Lines.Get(i), flat[static_cast<std::size_t>(i)]) << "line " << i;
        EXPECT_EQ(ScrolledCounts(), counts);
        EXPECT_EQ(memo.document()->lineCount(), std::accumulate(counts.begin(), counts.end(), 0));
        EXPECT_EQ(PaintedLines(), qt);
    }
};

std::string Prose(int sentences)
{
    std::string text;
    for (int i = 0; i < sentences; ++i) {
        text += "Ein Satz mit W\xF6rtern, die umbrechen: Stra\337e, K\xE4se, Br\374cke " + std::to_string(i) + ". ";
        if (i % 9 == 8)
            text += "\r\n";
    }
    return text;
}

TEST_F(PaneLayoutTest, ModelIsQtsLineBreakingAfterEveryKindOfChange)
{
    const std::string longParagraph = Prose(8) + Prose(8) + Prose(8);
    SetPaneBytes(memo, Prose(30) + "\r\n" + "zwei\tTabulatoren\tmitten\tdrin und noch mehr Text dahinter\r\n");
    AppendLines(memo, {longParagraph.substr(0, longParagraph.find("\r\n")), "", "kurz", "ende"});
    ExpectModelIsQts("a load");

    SetPaneBytes(memo, PaneBytes(memo));
    PaintEveryParagraph();
    ExpectModelIsQts("painting before the lines are counted");

    memo.resize(memo.width() * 3 / 2, memo.height());
    ExpectModelIsQts("a wider pane");
    memo.resize(memo.width() / 2, memo.height());
    ExpectModelIsQts("a narrower pane");

    QFont font = memo.font();
    font.setPixelSize(17);
    memo.setFont(font);
    ExpectModelIsQts("a font change");

    // The paragraph that the view shows first, changed in its middle.
    const QTextBlock first = memo.document()->firstBlock();
    ASSERT_GT(first.lineCount(), 4);
    QTextCursor cursor(first);
    cursor.setPosition(first.position() + first.length() / 2);
    cursor.insertText("eingef\xC3\xBCgter Text, der die Zeilen verschiebt ");
    ExpectModelIsQts("an edit in the middle of a long paragraph");

    cursor.setPosition(first.position() + first.length() - 1);
    cursor.deleteChar(); // the break to the next paragraph
    ExpectModelIsQts("an edit that joins two paragraphs");

    memo.Lines.PutAllMapped(FoldedToUpper);
    ExpectModelIsQts("a command");
}

// Lines joined into paragraphs show and read exactly as when each is a
// paragraph of its own, and give back their real line breaks.
TEST_F(PaneLayoutTest, JoinedLinesAreTheDisplayLinesOfTheirOwnParagraphs)
{
    const std::string text = Prose(30) + "\r\n\r\nkurz\r\n" + std::string(40, ' ') + "\r\n" + Prose(4) +
                             std::string(300, ' ') + "\r\n\t\tTabulatoren\r\n" + std::string(3000, 'x') +
                             "\r\nende\r\n\r\n";
    SetPaneBytes(memo, text);
    const Lines separate = memo.Lines.GetAll();
    JoinLines(memo, 4);
    ASSERT_LT(memo.document()->blockCount(), 8);
    ExpectModelIsQts("lines joined");
    EXPECT_EQ(memo.Lines.GetAll(), separate);
    EXPECT_EQ(PaneBytes(memo), text);

    SetPaneBytes(memo, text);
    JoinLines(memo, 3);
    PaintEveryParagraph();
    ExpectModelIsQts("painting joined lines before they are counted");
    EXPECT_EQ(memo.Lines.GetAll(), separate);

    memo.resize(memo.width() * 3 / 2, memo.height());
    ExpectModelIsQts("a wider pane");

    // Enter typed inside a joined paragraph, in the middle of a line.
    memo.setFocus();
    QTextCursor cursor(memo.document()->firstBlock());
    cursor.setPosition(memo.document()->firstBlock().length() / 2);
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Return);
    ExpectModelIsQts("Enter typed in a joined paragraph");

    // A line end deleted: the separator after the first line of a paragraph.
    const QTextBlock first = memo.document()->firstBlock().next();
    const int separator = static_cast<int>(first.text().indexOf(QChar::LineSeparator));
    ASSERT_GE(separator, 0);
    cursor.setPosition(first.position() + separator + 1);
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    ExpectModelIsQts("a line end deleted");

    const int paragraphs = memo.document()->blockCount();
    memo.Lines.PutAllMapped(FoldedToUpper);
    ExpectModelIsQts("a command");
    EXPECT_EQ(memo.document()->blockCount(), paragraphs) << "a command keeps the lines joined";
}

// The pane's last line, after a final line separator, is empty.
TEST_F(PaneLayoutTest, ALineSeparatorAtTheEndLeavesAnEmptyLastLine)
{
    SetPaneBytes(memo, "eins\r\nzwei\r\n");
    JoinLines(memo, 3);
    ASSERT_EQ(memo.document()->blockCount(), 1);
    EXPECT_EQ(memo.Lines.Count(), 2);
    EXPECT_EQ(memo.Lines.GetAll(), (Lines{"eins", "zwei"}));
    EXPECT_EQ(memo.Lines.Add("drei"), 2);
    EXPECT_EQ(PaneBytes(memo), "eins\r\nzwei\r\ndrei\r\n");
    memo.Lines.Put(1, "ZWEI");
    EXPECT_EQ(PaneBytes(memo), "eins\r\nZWEI\r\ndrei\r\n");
}

// A book is wrapped a slice at a time on two threads; every paragraph of every
// slice gets its own lines.
TEST_F(PaneLayoutTest, ModelIsQtsLineBreakingForABook)
{
    std::string book;
    for (int chapter = 0; book.size() < 700000; ++chapter)
        book += Prose(chapter % 40) + "\r\n" + std::string(static_cast<std::size_t>(chapter % 3), '\t') + "\r\n";
    SetPaneBytes(memo, book);
    ExpectModelIsQts("a book");
}

// Runs without break opportunities, which Qt breaks anywhere.
struct UnbreakableCase
{
    const char *Name;
    std::string text;
};

class PaneLayoutUnbreakableTest : public PaneLayoutTest, public testing::WithParamInterface<UnbreakableCase>
{
};

std::string HexDigits(std::size_t count)
{
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += "0123456789abcdef"[(i * 7 + i / 5) % 16];
    return digits;
}

TEST_P(PaneLayoutUnbreakableTest, PaintedLinesAreTheDisplayLines)
{
    SetPaneBytes(memo, GetParam().text);
    ExpectModelIsQts("a load");
    SetPaneBytes(memo, GetParam().text);
    PaintEveryParagraph();
    ExpectModelIsQts("painting before the lines are counted");
    std::string joined;
    for (const std::string &line : memo.Lines.GetAll()) {
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    std::string paragraphs = GetParam().text;
    paragraphs.erase(std::remove(paragraphs.begin(), paragraphs.end(), '\r'), paragraphs.end());
    paragraphs.erase(std::remove(paragraphs.begin(), paragraphs.end(), '\n'), paragraphs.end());
    EXPECT_EQ(joined, paragraphs);
    EXPECT_GT(memo.Lines.Count(), 20);

    // Painted for real, at the end of the pane as well.
    memo.viewport()->repaint();
    memo.moveCursor(QTextCursor::End);
    memo.viewport()->repaint();
    ExpectModelIsQts("painting");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PaneLayoutUnbreakableTest,
    testing::Values(UnbreakableCase{"OneLetter", std::string(6000, 'a')}, UnbreakableCase{"HexDigits", HexDigits(6000)},
                    UnbreakableCase{"AfterOrdinaryWords", Prose(3) + "und dann " + std::string(6000, 'W') + " ende"},
                    UnbreakableCase{"SeveralParagraphs", std::string(3000, 'x') + "\r\n" + HexDigits(3000) + "\r\n" +
                                                             std::string(2500, 'i')},
                    UnbreakableCase{"Spaces", "vorn" + std::string(5000, ' ') + Prose(20) + std::string(100, '\t')}),
    NameOfRow());

TEST_F(PaneLayoutTest, TypingInsideALongParagraphKeepsTheViewOnItsLine)
{
    SetPaneBytes(memo, "oben\r\n" + Prose(60).substr(0, 3000) + "\r\nunten");
    memo.setFocus();
    const QTextBlock paragraph = memo.document()->findBlockByNumber(1);
    QTextCursor cursor(paragraph);
    cursor.setPosition(paragraph.position() + 2000);
    memo.setTextCursor(cursor);
    memo.centerCursor();
    const int topLine = memo.verticalScrollBar()->value();
    ASSERT_GT(topLine - paragraph.firstLineNumber(), 10) << "the view shows the middle of the paragraph";

    QTest::keyClicks(&memo, "x");
    EXPECT_EQ(memo.verticalScrollBar()->value(), topLine);
}

// Placing and painting the caret needs its paragraph shaped, which Qt throws
// away when a layout ends unless told to keep it; kept everywhere, it would
// hold tens of bytes a character of every paragraph ever painted. The last
// paragraph with text keeps it too: loading and the commands put the caret
// there after its layout.
TEST_F(PaneLayoutTest, TheCaretsParagraphAndTheLastWithTextKeepTheirShaping)
{
    struct Case
    {
        std::string text;
        int lastWithText;
    };
    // Prose breaks a line after every ninth sentence: five paragraphs, or
    // four and an empty one after the final line break.
    for (const Case &text : {Case{Prose(40), 4}, Case{Prose(36), 3}}) {
        SetPaneBytes(memo, text.text);
        for (const int caretParagraph : {2, 0}) {
            SCOPED_TRACE("caret in paragraph " + std::to_string(caretParagraph) + " of " +
                         std::to_string(memo.document()->blockCount()));
            memo.setTextCursor(QTextCursor(memo.document()->findBlockByNumber(caretParagraph)));
            memo.resize(memo.width() + 10, memo.height()); // every paragraph laid out again
            PaintEveryParagraph();
            for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
                const int number = block.blockNumber();
                EXPECT_EQ(block.layout()->cacheEnabled(), number == caretParagraph || number == text.lastWithText)
                    << "paragraph " << number;
            }
        }
    }
}

// The wrap points of a paragraph, which stay the same object while they are known.
std::vector<const QTextBlockUserData *> WrapRecords(const TMemo &memo)
{
    std::vector<const QTextBlockUserData *> records;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
        records.push_back(block.userData());
    return records;
}

TEST_F(PaneLayoutTest, KnownParagraphsAreNotWrappedAgain)
{
    SetPaneBytes(memo, Prose(40));
    memo.Lines.Count();
    const auto before = WrapRecords(memo);
    ASSERT_GT(std::count_if(before.begin(), before.end(), [](auto *record) { return record != nullptr; }), 3);

    memo.Lines.GetAll();
    memo.Lines.PutAllMapped([](char c) { return c; }); // a command that changes nothing
    memo.Lines.Get(5);
    EXPECT_EQ(WrapRecords(memo), before);

    // An edit wraps the paragraph it touches again, and no other.
    const QTextBlock third = memo.document()->findBlockByNumber(2);
    QTextCursor(third).insertText("Neu ");
    memo.Lines.Count();
    const auto after = WrapRecords(memo);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 2)
            EXPECT_NE(after[i], before[i]);
        else
            EXPECT_EQ(after[i], before[i]) << "paragraph " << i;
    }
}

// Qt breaks a paragraph alone, in one layout, unless a run without a break
// opportunity is longer than the 1,024 characters of a window.
TEST(ParagraphWrapperTest, QtBreaksAloneWhereNoRunWithoutABreakIsLongerThanAWindow)
{
    const auto repeated = [](const std::string &piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    struct Case
    {
        const char *name;
        std::string text;
        bool alone;
    };
    const Case cases[] = {
        {"prose", Prose(100), true},
        {"words of 1,023 letters", repeated(std::string(1023, 'X') + " ", 5), true},
        {"words of 1,024 letters", repeated(std::string(1024, 'X') + " ", 5), false},
        {"a long word at the end", Prose(20) + " " + std::string(1100, 'W'), false},
        {"words between two spaces", repeated(std::string(1000, 'X') + "  ", 5), true},
        {"spaces after opening parentheses", repeated("( ", 700), false},
        {"lines joined", Prose(20) + "\xe2\x80\xa8" + Prose(20), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParagraphWrapper::QtBreaksAlone(QString::fromUtf8(c.text)), c.alone) << c.name;
}

// The pane wraps on two threads with two wrappers made from its one font;
// copies of a QFont share the cache of font engines that another thread's use
// throws out, so each wrapper has a font that is no copy of it or of the other.
TEST(ParagraphWrapperTest, KeepsAFontOfItsOwnThatIsTheFontItWasGiven)
{
    QFont inPoints("Liberation Sans", 11);
    QFont inPixels = inPoints;
    inPixels.setPixelSize(15);
    QFont withoutKerning = inPoints;
    withoutKerning.setKerning(false);
    for (const QFont &font : {QFont(), inPoints, inPixels, withoutKerning}) {
        SCOPED_TRACE(font.toString().toStdString());
        const ParagraphWrapper one(font, QTextOption(), 200);
        const ParagraphWrapper other(font, QTextOption(), 200);
        EXPECT_EQ(one.Font(), font);
        EXPECT_EQ(one.Font().resolveMask(), font.resolveMask());
        EXPECT_FALSE(one.Font().isCopyOf(font));
        EXPECT_FALSE(one.Font().isCopyOf(other.Font()));
    }
}

} // namespace
