/*
 * Finds the line holding a position: the part of its paragraph between the nearest line
 * separators, or the paragraph's ends where there are none.
 */
#include "JoinedLine.h"

#include <QTextBlock>
#include <QTextDocument>

LineSpan LineAround(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QString text = block.text();
    const int at = position - block.position();
    // Searching from at - 1 keeps a separator just before position out of its line; -1 means the
    // line starts with the paragraph.
    const qsizetype before = at > 0 ? text.lastIndexOf(QChar::LineSeparator, at - 1) : -1;
    const qsizetype after = text.indexOf(QChar::LineSeparator, at);
    return {block.position() + static_cast<int>(before + 1),
            block.position() + static_cast<int>(after < 0 ? text.size() : after)};
}
