#pragma once

class QTextDocument;

// A line of a pane's text: a paragraph, or a part of one that line
// separators bound. Its end is before its line break.
struct LineSpan
{
    int start;
    int end;
};

// The line that holds position.
LineSpan LineAround(const QTextDocument &document, int position);
