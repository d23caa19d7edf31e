// A pane whose lines a command or a load joined into paragraphs, against the
// same text with a paragraph for each line, as typing leaves it: what a user
// sees and does is the same in both.

#include "GuiTestSupport.h"
#include "NamedRows.h"

#include "PaneCodec.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each element is one line, and the tests count one character per byte of it, so every escape here
// stands for a single byte. Between lines the text holds a break that counts as one character in
// either pane. The lines include one long enough to wrap, empty lines, a line of spaces only, a
// leading tab, two spaces in a row, a trailing space and 80 characters with no place to break.
const Lines kLines = {"Ein Satz mit W\xF6rtern, die umbrechen: Stra\xDF"
                      "e, K\xE4se, Br\xFC"
                      "cke und noch ein paar W\xF6rter mehr.",
                      "",
                      "kurz",
                      "zwei  Leerzeichen, dann.Punkt",
                      "   ",
                      "\tTab",
                      "",
                      "wort-wort ende ",
                      std::string(80, 'x'),
                      "letzte Zeile"};

// Holds two panes. memo, from ShownPaneTest, gets the lines joined, and separate gets them as one
// paragraph per line. Every test drives both panes the same way and compares what comes back.
class JoinedLinesTest : public ShownPaneTest
{
protected:
    void SetUp() override
    {
        ShownPaneTest::SetUp();
        // Both panes need one size so that lines wrap at the same columns. Caret rectangles,
        // clicked points and grabbed pixels are then compared between them unchanged.
        separate.resize(memo.size());
        separate.show();
        // Grabs, clicks and focus need a window on screen, so the setup stops here if separate
        // never shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&separate));
        Fill();
    }

    // The lines joined in memo, one paragraph each in separate.
    void Fill()
    {
        // memo gets the lines through AppendLines, while separate gets the same lines as CRLF
        // bytes and so holds one paragraph per line.
        memo.Clear();
        AppendLines(memo, kLines);
        std::string bytes;
        for (const std::string &line : kLines)
            bytes += line + "\r\n";
        SetPaneBytes(separate, bytes);
        // One block in memo shows the joining happened. Equal bytes then show both panes hold the
        // same text, and since a break is one character in each, a position names the same
        // character in both panes.
        ASSERT_EQ(memo.document()->blockCount(), 1) << "the lines are joined";
        ASSERT_EQ(PaneBytes(memo), bytes);
    }

    void PlaceCaret(TMemo &pane, int position)
    {
        // A fresh cursor whose position is set without KeepAnchor has no selection, so this also
        // drops any selection a previous key left.
        QTextCursor cursor(pane.document());
        cursor.setPosition(position);
        pane.setTextCursor(cursor);
    }

    // Both panes' text and selection agree.
    void ExpectSame(const std::string &what)
    {
        // This ASSERT leaves only this helper, not the test, so callers check HasFailure() to stop
        // their loops after the first mismatch.
        ASSERT_EQ(PaneBytes(memo), PaneBytes(separate)) << what;
        EXPECT_EQ(memo.textCursor().position(), separate.textCursor().position()) << what;
        EXPECT_EQ(memo.textCursor().anchor(), separate.textCursor().anchor()) << what;
    }

    // Shown in its own window and resized to memo's size in SetUp.
    TMemo separate;
};

TEST_F(JoinedLinesTest, LinesCountAndReadAsParagraphs)
{
    EXPECT_EQ(memo.Lines.Count(), separate.Lines.Count());
    EXPECT_EQ(memo.Lines.GetAll(), separate.Lines.GetAll());
    // memo has one block, so a count above the 12 elements of kLines shows that Lines does not
    // count blocks; it must also equal separate's count.
    EXPECT_GT(memo.Lines.Count(), static_cast<int>(kLines.size()));
    for (int i = 0; i < memo.Lines.Count(); ++i)
        EXPECT_EQ(memo.Lines.Get(i).find('\r'), std::string::npos) << "line " << i;
}

// One row of the key test: a key and its modifiers, pressed once from each caret position in turn.
struct KeyCase
{
    const char *Name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class JoinedLinesKeyTest : public JoinedLinesTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(JoinedLinesKeyTest, KeyMovesAndEditsAsInParagraphs)
{
    memo.setFocus();
    // characterCount includes the separator that closes the last block, so end is the position
    // after the last character, and the loop visits it too.
    const int end = memo.document()->characterCount() - 1;
    for (int position = 0; position <= end; ++position) {
        PlaceCaret(memo, position);
        PlaceCaret(separate, position);
        QTest::keyClick(&memo, GetParam().key, GetParam().modifiers);
        QTest::keyClick(&separate, GetParam().key, GetParam().modifiers);
        ExpectSame("from " + std::to_string(position));
        if (HasFailure())
            return;
        // A key that changed the length, such as Delete at position 0, which shortens the text by
        // one, is undone in both panes. The next position then starts from the text of Fill again.
        if (PaneBytes(memo) != PaneBytes(separate) || memo.document()->characterCount() - 1 != end) {
            memo.undo();
            separate.undo();
            ExpectSame("undone, from " + std::to_string(position));
            // If undo left the panes at different lengths, positions no longer name the same
            // character, so the loop stops.
            if (PaneBytes(memo).size() != PaneBytes(separate).size())
                return;
        }
    }
}

// The rows cover moving, extending a selection, editing and paging, each one run from the
// positions at and beside the joined breaks.
INSTANTIATE_TEST_SUITE_P(
    Keys, JoinedLinesKeyTest,
    testing::Values(
        KeyCase{"Right", Qt::Key_Right, Qt::NoModifier}, KeyCase{"Left", Qt::Key_Left, Qt::NoModifier},
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier}, KeyCase{"Down", Qt::Key_Down, Qt::NoModifier},
        KeyCase{"Home", Qt::Key_Home, Qt::NoModifier}, KeyCase{"End", Qt::Key_End, Qt::NoModifier},
        KeyCase{"ShiftEnd", Qt::Key_End, Qt::ShiftModifier}, KeyCase{"CtrlRight", Qt::Key_Right, Qt::ControlModifier},
        KeyCase{"CtrlLeft", Qt::Key_Left, Qt::ControlModifier},
        KeyCase{"CtrlShiftRight", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
        KeyCase{"CtrlShiftLeft", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
        KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier}, KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier},
        KeyCase{"CtrlBackspace", Qt::Key_Backspace, Qt::ControlModifier},
        KeyCase{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier}, KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier},
        KeyCase{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier}, KeyCase{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier},
        KeyCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier}, KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier},
        KeyCase{"CtrlShiftHome", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier},
        KeyCase{"CtrlShiftEnd", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
        KeyCase{"Typed", Qt::Key_A, Qt::NoModifier}),
    NameOfRow());

TEST_F(JoinedLinesTest, CaretIsDrawnAsInParagraphs)
{
    // Caret rectangles are in viewport coordinates, so they can only match because SetUp gave both
    // panes one size.
    const int end = memo.document()->characterCount() - 1;
    for (int position = 0; position <= end; ++position) {
        QTextCursor joined(memo.document());
        joined.setPosition(position);
        QTextCursor paragraphs(separate.document());
        paragraphs.setPosition(position);
        EXPECT_EQ(memo.cursorRect(joined), separate.cursorRect(paragraphs)) << "at " << position;
    }
}

// One row of the undo test: where the caret starts and the keys pressed there before undoing.
struct UndoCase
{
    const char *Name;
    // Where the caret starts: a line of kLines and a column in it.
    int line;
    int column;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
};

class JoinedLinesUndoTest : public JoinedLinesTest, public testing::WithParamInterface<UndoCase>
{
};

TEST_P(JoinedLinesUndoTest, UndoStepsAsInParagraphs)
{
    // Both undo histories must start empty, so that the undo loop below ends exactly at the loaded
    // text.
    ASSERT_FALSE(memo.document()->isUndoAvailable());
    ASSERT_FALSE(separate.document()->isUndoAvailable());
    const std::string original = PaneBytes(separate);
    int position = GetParam().column;
    for (int i = 0; i < GetParam().line; ++i)
        position += static_cast<int>(kLines[i].size()) + 1;
    memo.setFocus();
    // Every key goes to memo first and then to separate, each from the same start.
    for (TMemo *pane : {&memo, &separate}) {
        PlaceCaret(*pane, position);
        for (const auto &[key, modifiers] : GetParam().keys)
            QTest::keyClick(pane, key, modifiers);
    }
    ExpectSame("after the keys");
    // separate's undo stack sets the number of steps. At each step memo must have a step too and
    // show the same text and caret afterwards; at the end memo must have none left and be back at
    // the original bytes.
    for (int step = 1; separate.document()->isUndoAvailable(); ++step) {
        ASSERT_TRUE(memo.document()->isUndoAvailable()) << "undo step " << step;
        memo.undo();
        separate.undo();
        ExpectSame("undo step " + std::to_string(step));
        if (HasFailure())
            return;
    }
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    EXPECT_EQ(PaneBytes(memo), original);
}

constexpr auto kNone = Qt::NoModifier;
constexpr auto kCtrl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, JoinedLinesUndoTest,
    testing::Values(
        UndoCase{"BackspaceOverLineStart", 3, 0, {{Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}}},
        UndoCase{"BackspaceThenTyped", 3, 0, {{Qt::Key_Backspace, kNone}, {Qt::Key_X, kNone}, {Qt::Key_Y, kNone}}},
        UndoCase{"BackspaceOverEmptyLines",
                 2,
                 0,
                 {{Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}}},
        UndoCase{"CharsThenLineStart",
                 3,
                 2,
                 {{Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}}},
        UndoCase{"DeleteAtLineEnd", 2, 4, {{Qt::Key_Delete, kNone}, {Qt::Key_Delete, kNone}}},
        UndoCase{"DeleteOverLineEnd",
                 2,
                 2,
                 {{Qt::Key_Delete, kNone}, {Qt::Key_Delete, kNone}, {Qt::Key_Delete, kNone}, {Qt::Key_Delete, kNone}}},
        UndoCase{"TypedAfterEnter", 2, 2, {{Qt::Key_Return, kNone}, {Qt::Key_X, kNone}, {Qt::Key_Y, kNone}}},
        UndoCase{"CtrlBackspaceOverLineStart", 3, 0, {{Qt::Key_Backspace, kCtrl}, {Qt::Key_Backspace, kCtrl}}},
        UndoCase{"CtrlDeleteOverLineEnd", 2, 4, {{Qt::Key_Delete, kCtrl}, {Qt::Key_Delete, kCtrl}}}),
    NameOfRow());

// The pixels of two images of one size that differ by more than the
// antialiasing of a selection's edge: Qt fills the selection of a paragraph as
// one shape, that of a paragraph for each line as several.
int Unlike(const QImage &one, const QImage &other)
{
    // Both images are turned into one format so that pixel() reads comparable colors whatever
    // format grab() gave.
    const QImage a = one.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return a.width() * a.height();
    int unlike = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts when any channel differs by more than 16. For example, (200,200,200)
            // against (190,205,200) differs by at most 10 and passes, but against (180,200,200) it
            // differs by 20 and counts.
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            unlike += most > 16 ? 1 : 0;
        }
    }
    return unlike;
}

TEST_F(JoinedLinesTest, SelectedLineEndsAreDrawnAsInParagraphs)
{
    const auto paint = [](TMemo &pane, int from, int to) {
        // The window is made active so that both grabs draw the selection with the active palette
        // rather than the inactive one.
        QApplication::setActiveWindow(&pane);
        pane.setFocus();
        pane.setCursorWidth(0); // the caret blinks
        QTextCursor cursor(pane.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        pane.setTextCursor(cursor);
        return pane.grab().toImage();
    };
    const int end = memo.document()->characterCount() - 1;
    // Selections start at every third position and run 1, 7 and 40 characters, clipped to the end,
    // so many of them start at, end at or cross a joined break.
    for (int from = 0; from < end; from += 3) {
        for (const int to : {from + 1, from + 7, from + 40}) {
            const QImage joined = paint(memo, from, std::min(to, end));
            ASSERT_TRUE(memo.hasFocus());
            const QImage paragraphs = paint(separate, from, std::min(to, end));
            ASSERT_TRUE(separate.hasFocus());
            EXPECT_EQ(Unlike(joined, paragraphs), 0) << "pixels unlike, selected from " << from << " to " << to;
            if (HasFailure())
                return;
        }
    }
}

TEST_F(JoinedLinesTest, ClicksSelectAsInParagraphs)
{
    // The center of the caret rectangle, in the pane's viewport coordinates, which is what mouse
    // events on the viewport take.
    const auto pointOf = [](TMemo &pane, int position) {
        QTextCursor cursor(pane.document());
        cursor.setPosition(position);
        return pane.cursorRect(cursor).center();
    };
    const int end = memo.document()->characterCount() - 1;
    for (int position = 0; position <= end; position += 3) {
        for (TMemo *pane : {&memo, &separate}) {
            const QPoint at = pointOf(*pane, position);
            // A double click selects the word under the point. The click that follows comes within
            // the double-click interval, so the pane takes it as a third click.
            QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        ExpectSame("double click at " + std::to_string(position));
        for (TMemo *pane : {&memo, &separate})
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(*pane, position));
        ExpectSame("triple click at " + std::to_string(position));
        if (HasFailure())
            return;
        QTest::qWait(QApplication::doubleClickInterval() + 10); // the next click starts afresh
    }
}

TEST_F(JoinedLinesTest, TripleClickKeepsTheViewAsInParagraphs)
{
    // 80 short lines make the text taller than the view, so it has to scroll.
    Lines tall;
    std::string bytes;
    for (int i = 1; i <= 80; ++i) {
        tall.push_back("zeile " + std::to_string(i) + " ab");
        bytes += tall.back() + "\r\n";
    }
    memo.Clear();
    AppendLines(memo, tall);
    SetPaneBytes(separate, bytes);
    // This check only needs some lines joined, not all of them in one block.
    ASSERT_LT(memo.document()->blockCount(), 80) << "the lines are joined";
    const auto startOf = [&tall](int line) {
        int position = 0;
        for (int i = 0; i < line; ++i)
            position += static_cast<int>(tall[i].size()) + 1;
        return position;
    };
    const auto pointOf = [](TMemo &pane, int position) {
        QTextCursor cursor(pane.document());
        // Two characters into the line, the point falls inside "zeile", away from the break before
        // it.
        cursor.setPosition(position + 2);
        return pane.cursorRect(cursor).center();
    };
    // The last line the view shows, even in part; its next is out of sight.
    int last = 0;
    // Steps down while the next line's click point is still above the viewport's bottom. The
    // result is measured in separate only and then used for both panes.
    while (pointOf(separate, startOf(last + 1)).y() < separate.viewport()->height())
        ++last;
    // Lines at the top and at the bottom edge, where moving the caret after the clicks could
    // scroll the view.
    for (const int line : {0, 1, 8, last - 1, last}) {
        for (TMemo *pane : {&memo, &separate}) {
            PlaceCaret(*pane, 0);
            // Each pane starts at the top with the caret at 0, so both scroll from the same state.
            pane->verticalScrollBar()->setValue(0);
            // Where the user clicks three times, though the double click may scroll.
            const QPoint at = pointOf(*pane, startOf(line));
            QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        ExpectSame("triple click on line " + std::to_string(line));
        // Beyond text and selection, the clicks must leave both views scrolled to the same value.
        EXPECT_EQ(memo.verticalScrollBar()->value(), separate.verticalScrollBar()->value())
            << "triple click on line " << line;
        QTest::qWait(QApplication::doubleClickInterval() + 10); // the next click starts afresh
    }
}

TEST_F(JoinedLinesTest, ClickAndDragSelectAsInParagraphs)
{
    const auto pointOf = [](TMemo &pane, int position) {
        QTextCursor cursor(pane.document());
        cursor.setPosition(position);
        return pane.cursorRect(cursor).center();
    };
    const int end = memo.document()->characterCount() - 1;
    for (int from = 0; from <= end; from += 5) {
        // Forward and back over several lines, ends on every kind of line.
        for (const int to : {(from + 41) % (end + 1), (from + end - 23) % (end + 1)}) {
            for (TMemo *pane : {&memo, &separate}) {
                PlaceCaret(*pane, 0); // a press in a selection would drag it
                QTest::mousePress(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(*pane, from));
            }
            // After the press alone, both panes must place the caret alike.
            ExpectSame("click at " + std::to_string(from));
            for (TMemo *pane : {&memo, &separate}) {
                const QPoint at = pointOf(*pane, to);
                // A move event built by hand carries the left button as held, so the pane treats
                // it as a drag from the press to this point.
                QMouseEvent move(QEvent::MouseMove, at, pane->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(pane->viewport(), &move);
                QTest::mouseRelease(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            }
            ExpectSame("drag from " + std::to_string(from) + " to " + std::to_string(to));
            if (HasFailure())
                return;
            QTest::qWait(QApplication::doubleClickInterval() + 10); // the next press is no double click
        }
    }
}

TEST_F(JoinedLinesTest, AccessibleTextReadsAsParagraphs)
{
    QAccessibleInterface *joined = QAccessible::queryAccessibleInterface(&memo);
    QAccessibleInterface *paragraphs = QAccessible::queryAccessibleInterface(&separate);
    ASSERT_TRUE(joined && joined->textInterface() && paragraphs && paragraphs->textInterface());
    // A widget's interface is cached, so querying again gives the same object.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&memo), joined);
    QAccessibleTextInterface &text = *joined->textInterface();
    QAccessibleTextInterface &expected = *paragraphs->textInterface();
    const int count = expected.characterCount();
    EXPECT_EQ(text.characterCount(), count);
    // memo's accessible text must give its joined breaks as the breaks separate gives, with no
    // line separator characters.
    EXPECT_FALSE(text.text(0, count).contains(QChar::LineSeparator));
    EXPECT_EQ(text.text(0, count), expected.text(0, count));
    EXPECT_EQ(joined->text(QAccessible::Value), paragraphs->text(QAccessible::Value));
    EXPECT_EQ(joined->role(), paragraphs->role());
    EXPECT_TRUE(joined->state().editable && joined->state().multiLine);

    using Reader = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    const struct
    {
        const char *name;
        Reader read;
    } kReaders[] = {{"at", &QAccessibleTextInterface::textAtOffset},
                    {"before", &QAccessibleTextInterface::textBeforeOffset},
                    {"after", &QAccessibleTextInterface::textAfterOffset}};
    const struct
    {
        const char *name;
        QAccessible::TextBoundaryType type;
    } kBoundaries[] = {{"char", QAccessible::CharBoundary},         {"word", QAccessible::WordBoundary},
                       {"sentence", QAccessible::SentenceBoundary}, {"paragraph", QAccessible::ParagraphBoundary},
                       {"line", QAccessible::LineBoundary},         {"all", QAccessible::NoBoundary}};
    // Offsets run up to count, the position after the last character. At each offset, 3 readers
    // times 6 boundaries give 18 reads, compared by text and by range.
    for (int offset = 0; offset <= count; ++offset) {
        const std::string at = " at " + std::to_string(offset);
        for (const auto &reader : kReaders) {
            for (const auto &boundary : kBoundaries) {
                // -2 is never a valid offset, so a range that one side leaves unset and the other
                // sets shows up as a mismatch.
                int start = -2;
                int end = -2;
                int expectedStart = -2;
                int expectedEnd = -2;
                const QString read = (text.*reader.read)(offset, boundary.type, &start, &end);
                EXPECT_EQ(read, (expected.*reader.read)(offset, boundary.type, &expectedStart, &expectedEnd))
                    << reader.name << " " << boundary.name << at;
                EXPECT_EQ(start, expectedStart) << reader.name << " " << boundary.name << at;
                EXPECT_EQ(end, expectedEnd) << reader.name << " " << boundary.name << at;
            }
        }
        // characterRect is in screen coordinates, and the two windows sit at different places.
        // Subtracting each pane's screen origin compares the rectangles relative to their panes.
        EXPECT_EQ(text.characterRect(offset).translated(-memo.mapToGlobal(QPoint())),
                  expected.characterRect(offset).translated(-separate.mapToGlobal(QPoint())))
            << "character" << at;
        QTextCursor cursor(memo.document());
        cursor.setPosition(std::min(offset, count));
        // The points come from memo's layout but are mapped through each pane's own viewport,
        // which only agrees because both panes lay the text out alike.
        for (const QPoint &point : {memo.cursorRect(cursor).center(), memo.cursorRect(cursor).center() + QPoint(3, 0)})
            EXPECT_EQ(text.offsetAtPoint(memo.viewport()->mapToGlobal(point)),
                      expected.offsetAtPoint(separate.viewport()->mapToGlobal(point)))
                << "point" << at;
        int start = -2;
        int end = -2;
        int expectedStart = -2;
        int expectedEnd = -2;
        EXPECT_EQ(text.attributes(offset, &start, &end), expected.attributes(offset, &expectedStart, &expectedEnd))
            << "attributes" << at;
        EXPECT_EQ(start, expectedStart) << "attributes" << at;
        EXPECT_EQ(end, expectedEnd) << "attributes" << at;
    }
}

TEST_F(JoinedLinesTest, AccessibleCaretAndSelectionAreThePane)
{
    QAccessibleTextInterface &text = *QAccessible::queryAccessibleInterface(&memo)->textInterface();
    const int lineEnd = static_cast<int>(kLines[0].size());
    // The selection runs from three characters before the break to four after it: "hr.", the
    // break, the empty line's break and "ku", 7 characters in all.
    text.setSelection(0, lineEnd - 3, lineEnd + 4);
    // Inside memo the joined breaks are U+2028, while the accessible text gives them as '\n'.
    EXPECT_EQ(memo.textCursor().selectedText().toStdString(), "hr.\u2028\u2028ku");
    EXPECT_EQ(text.selectionCount(), 1);
    EXPECT_EQ(text.text(lineEnd - 3, lineEnd + 4), QString::fromUtf8("hr.\n\nku"));
    int start = 0;
    int end = 0;
    text.selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(lineEnd - 3, lineEnd + 4));
    // Setting the caret through the accessible interface moves the pane's caret and drops the
    // selection.
    text.setCursorPosition(lineEnd + 1);
    EXPECT_EQ(memo.textCursor().position(), lineEnd + 1);
    EXPECT_EQ(text.cursorPosition(), lineEnd + 1);
    EXPECT_EQ(text.selectionCount(), 0);

    // A line break inserted by assistive technology is one as if typed.
    QAccessible::queryAccessibleInterface(&memo)->editableTextInterface()->insertText(lineEnd + 1, "a\nb");
    // lineEnd + 1 is the start of the empty line in both panes. Equal bytes and Lines show that
    // the inserted '\n' becomes the same break in each pane.
    QAccessible::queryAccessibleInterface(&separate)->editableTextInterface()->insertText(lineEnd + 1, "a\nb");
    EXPECT_EQ(PaneBytes(memo), PaneBytes(separate));
    EXPECT_EQ(memo.Lines.GetAll(), separate.Lines.GetAll());
}

TEST_F(JoinedLinesTest, CopyAndCutGiveRealLineBreaks)
{
    memo.setFocus();
    memo.selectAll();
    memo.copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    EXPECT_FALSE(copied->text().contains(QChar::LineSeparator));
    // The copied text has one '\n' per element of kLines, 12 in all, and none of the line
    // separators the joined pane holds inside.
    EXPECT_EQ(copied->text().count(u'\n'), static_cast<int>(kLines.size()));

    // Cut in the middle of the joined lines and pasted back in.
    QTextCursor cursor(memo.document());
    cursor.setPosition(static_cast<int>(kLines[0].size()) - 3);
    cursor.setPosition(static_cast<int>(kLines[0].size() + kLines[1].size() + kLines[2].size()) + 6,
                       QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.cut();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hr.\n\nkurz\nzwe");
    // Pasting where the cut was restores the lines, which must again read as separate's.
    memo.paste();
    EXPECT_EQ(memo.Lines.GetAll(), separate.Lines.GetAll());
}

} // namespace
