#pragma once

#include "TableWrapper.h"

#include <QString>
#include <QTextLayout>

#include <vector>

// Breaks paragraphs into display lines with Qt's own line breaking, at a given
// font, text options and line width, in time linear in a paragraph's length.
//
// Qt looks for the end of the word at every line it fills, so a run without
// break opportunities (a megabyte of one letter, a key file's hex digits)
// costs it time quadratic in the run. A long paragraph is therefore broken a
// window at a time: the lines that end inside a window are final, since
// Qt's choice of a line's end looks no further than the word after it; the
// line that reaches the window's end is laid out again in the next window.
//
// A window that TableWrapper knows how to break, cipher text above all, is
// broken without laying it out.
class ParagraphWrapper
{
public:
    // width is the width available to the text. The wrapper keeps a font of
    // its own, so that wrappers made from one font may work on different threads.
    ParagraphWrapper(const QFont &font, const QTextOption &option, qreal width);

    // The font the lines are broken in: equal to the one given, but not a copy of it.
    QFont Font() const { return layout_.font(); }

    // The lengths of the display lines of paragraph, in order, at least one;
    // they add up to its length. Lines joined by line separators wrap each as
    // a paragraph of its own, the separator ending its last display line.
    // Valid until the next call.
    const std::vector<int> &Wrap(const QString &paragraph);

    // Whether Qt's own line breaking of paragraph gives its display lines in
    // time linear in its length: it joins no lines (Qt may put a separator
    // after a run of spaces wider than the line on a line of its own), and
    // no run without a break opportunity is longer than a window.
    static bool QtBreaksAlone(const QString &paragraph);

private:
    // Appends the lengths of the display lines of one line.
    void WrapLine(const QString &line);

    QTextLayout layout_;
    TableWrapper tables_;
    qreal width_;
    std::vector<int> lengths_;
    std::vector<int> windowLengths_; // of the lines of a window, from the tables
};
