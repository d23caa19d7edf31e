#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

#include <functional>
#include <vector>

class ParagraphWrapper;

// The display lines of a pane: how each paragraph (a block of the document)
// wraps at the pane's width and font, shared by what the pane paints and what
// its Lines count, read and write.
//
// A paragraph may hold many lines joined by line separators (U+2028), which
// costs far less than a block for each: Qt breaks a line there as at the end
// of a paragraph, so each line wraps as it would as a paragraph of its own,
// and the separator ends the last display line of the line before it.
//
// Invariant. A paragraph's wrap points are known when its block's user state
// says so. Then
//  - its line count, which Qt's view scrolls by and findBlockByLineNumber
//    counts with, is its number of display lines;
//  - its user data holds the ends of its display lines when it has more than
//    one (a one-line paragraph needs no record; the record of an unknown one
//    is out of date and is replaced when it becomes known);
//  - its QTextLayout, when it has lines, holds exactly those lines: laid out
//    here from the record, or, where the record was taken from them, by Qt's
//    own line breaking (see below).
// An unknown paragraph has no lines laid out; its line count is only what the
// view goes by until it paints the paragraph (Qt counts a new one one line).
// A paragraph becomes unknown when an edit touches it (documentChanged), and
// all do when the width changes (SetWidth) or the font or the text options
// change (Qt reports that as a change of the whole text). Nothing else makes
// a known paragraph wrap again.
//
// Wrap points are found lazily: a paragraph that Qt's view paints or scrolls
// over becomes known then, all of them when the pane's lines are counted.
// A paragraph painted while unknown is laid out by Qt's own line breaking and
// its record taken from those lines, in one pass, unless it holds a run
// without break opportunities that would make Qt's breaking quadratic; every
// other paragraph is wrapped by ParagraphWrapper.
class PaneLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    // caretPosition tells where the pane's caret is when a paragraph is laid out.
    PaneLayout(QTextDocument *document, std::function<int()> caretPosition);

    // The width of the area the text wraps in; 0 or less does not wrap.
    void SetWidth(int width);

    // Makes every paragraph known, a book on two threads; returns the number
    // of display lines.
    int KnowAll();

    // Where the characters of display line `line` of a known paragraph end,
    // from its start; a line separator that ends the line is not one of them.
    int LineEnd(const QTextBlock &block, int line) const;
    int LineStart(const QTextBlock &block, int line) const { return line > 0 ? NextLineStart(block, line - 1) : 0; }

    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Where the display line after `line` starts, or the paragraph's end.
    static int NextLineStart(const QTextBlock &block, int line);
    static bool Known(const QTextBlock &block);
    // Makes block unknown.
    static void Forget(QTextBlock block);
    // Finds the wrap points of an unknown block; returns whether its line
    // count changed.
    bool Know(QTextBlock block, ParagraphWrapper &wrapper);
    // Makes block known with display lines of the given lengths; returns
    // whether its line count changed.
    static bool Record(QTextBlock block, const std::vector<int> &lengths);
    // Lays an unknown block out with Qt's own line breaking and makes it
    // known from those lines; returns whether its line count changed.
    bool KnowFromQtsLines(const QTextBlock &block);
    // Lays the block's known lines out in its QTextLayout for painting.
    void LayOutLines(const QTextBlock &block) const;
    // Lays block out in its QTextLayout, at most maxLines lines, each made by
    // makeLine from its index; returns the lengths of the lines.
    std::vector<int> LayOut(const QTextBlock &block, QTextOption::WrapMode wrapMode, int maxLines,
                            const std::function<void(QTextLine &, int index)> &makeLine) const;
    // Whether block keeps Qt's shaping when its layout ends.
    bool KeepsShaping(const QTextBlock &block) const;
    ParagraphWrapper Wrapper() const;
    // The width the text wraps at.
    qreal TextWidth() const;

    int width_ = 0;
    std::function<int()> caretPosition_;
};
