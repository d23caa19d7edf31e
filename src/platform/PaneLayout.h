#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

class ParagraphWrapper;

// The display lines of a pane: how each paragraph (a block of the document)
// wraps at the pane's width and font, shared by what the pane paints and what
// its Lines count, read and write.
//
// Invariant. A paragraph's wrap points are known when its block's user state
// says so. Then
//  - its line count, which Qt's view scrolls by and findBlockByLineNumber
//    counts with, is its number of display lines;
//  - its user data holds the ends of its display lines when it has more than
//    one (a one-line paragraph needs no record; the record of an unknown one
//    is out of date and is replaced when it becomes known);
//  - its QTextLayout, when it has lines, holds exactly those lines: they are
//    laid out here from the record, never by Qt's own line breaking.
// An unknown paragraph has no lines laid out; its line count is only what the
// view goes by until it paints the paragraph (Qt counts a new one one line).
// A paragraph becomes unknown when an edit touches it (documentChanged), and
// all do when the width changes (SetWidth) or the font or the text options
// change (Qt reports that as a change of the whole text). Nothing else makes
// a known paragraph wrap again.
//
// Wrap points are found lazily: a paragraph that Qt's view paints or scrolls
// over becomes known then, all of them when the pane's lines are counted.
class PaneLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    explicit PaneLayout(QTextDocument *document);

    // The width of the area the text wraps in; 0 or less does not wrap.
    void SetWidth(int width);

    // Makes every paragraph known; returns the number of display lines.
    int KnowAll();

    // Where display line `line` of a known paragraph ends, from its start.
    int LineEnd(const QTextBlock &block, int line) const;
    int LineStart(const QTextBlock &block, int line) const { return line > 0 ? LineEnd(block, line - 1) : 0; }

    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    static bool Known(const QTextBlock &block);
    // Makes block unknown.
    static void Forget(QTextBlock block);
    // Finds the wrap points of an unknown block; returns whether its line
    // count changed.
    bool Know(QTextBlock block, ParagraphWrapper &wrapper);
    // Lays the block's known lines out in its QTextLayout for painting.
    void LayOutLines(const QTextBlock &block) const;
    ParagraphWrapper Wrapper() const;
    // The width the text wraps at.
    qreal TextWidth() const;

    int width_ = 0;
};
