#include "TMemoAppender.h"

#include "PaneCodec.h"
#include "TMemo.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {
// The characters collected before they go into the pane: big enough that
// inserting costs little per line, small beside a book.
constexpr qsizetype kAppendPiece = 1 << 16;
// The characters after which a paragraph takes no more lines: many short
// lines, and few enough that wrapping and laying out the paragraph again
// after a key typed in it stays quick.
constexpr qsizetype kJoinedParagraph = 2048;
} // namespace

TMemoAppender::TMemoAppender(TMemo &memo)
    : memo_(memo), adder_(memo.LastLineEmpty()), paragraphLength_(memo.document()->lastBlock().length() - 1)
{
    memo_.document()->setUndoRedoEnabled(false); // as NotUndoable, for the appender's life
    QTextCursor(memo_.document()).beginEditBlock();
    pending_.reserve(kAppendPiece + 256);
}

TMemoAppender::~TMemoAppender()
{
    Flush();
    QTextCursor cursor(memo_.document());
    cursor.endEditBlock(); // the pane counts the new paragraphs here
    memo_.document()->setUndoRedoEnabled(true);
    cursor.movePosition(QTextCursor::End);
    memo_.setTextCursor(cursor);
}

void TMemoAppender::Add(std::string_view line)
{
    const qsizetype from = pending_.size();
    AppendWidgetText(pending_, adder_.Add(line));
    JoinLines(from);
    if (pending_.size() >= kAppendPiece)
        Flush();
}

void TMemoAppender::Flush()
{
    if (pending_.isEmpty())
        return;
    QTextCursor cursor(memo_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending_);
    pending_.resize(0); // keeps its capacity for the next piece
}

void TMemoAppender::JoinLines(qsizetype from)
{
    QChar *c = pending_.data() + from;
    for (QChar *end = pending_.data() + pending_.size(); c != end; ++c) {
        if (*c != u'\n') {
            ++paragraphLength_;
        } else if (paragraphLength_ < kJoinedParagraph) {
            *c = QChar::LineSeparator;
            ++paragraphLength_;
        } else {
            paragraphLength_ = 0;
        }
    }
}
