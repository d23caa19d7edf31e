#include "platform/TMemo.h"

#include "core/PaneCharset.h"
#include "core/PaneText.h"
#include "platform/PaneCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

// A pane cannot hold NUL: the text handed to it ends before the first one.
std::string CutAtNul(const std::string &text)
{
    return text.substr(0, text.find('\0'));
}

// Changes made by the program cannot be taken back with the pane's undo;
// switching undo off for them also empties its history.
class NotUndoable
{
public:
    explicit NotUndoable(QTextDocument *document) : document_(document)
    {
        document_->setUndoRedoEnabled(false);
    }
    ~NotUndoable() { document_->setUndoRedoEnabled(true); }
    NotUndoable(const NotUndoable &) = delete;
    NotUndoable &operator=(const NotUndoable &) = delete;

private:
    QTextDocument *document_;
};

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    MarkAllChanged();
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::MarkChanged);
}

void TMemo::Clear()
{
    clear();
}

void TMemo::MarkChanged(int from, int charsRemoved, int charsAdded)
{
    // The plain-text layout drops the layouts of the paragraphs up to
    // from + charsRemoved + charsAdded, counted in the new text.
    const int changedTo = from + charsRemoved + charsAdded;
    if (dirtyFrom_ > dirtyTo_) {
        dirtyFrom_ = from;
        dirtyTo_ = changedTo;
        return;
    }
    if (dirtyTo_ > from)
        dirtyTo_ = std::max(from, dirtyTo_ + charsAdded - charsRemoved);
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, changedTo);
}

void TMemo::MarkAllChanged()
{
    dirtyFrom_ = 0;
    dirtyTo_ = INT_MAX;
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    // A new size lays the whole text out again at the viewport's width.
    QPlainTextEdit::resizeEvent(event);
    MarkAllChanged();
}

void TMemo::EnsureLaidOut() const
{
    if (dirtyFrom_ > dirtyTo_)
        return;
    const QTextDocument *doc = document();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(doc->documentLayout());
    for (QTextBlock block = doc->findBlock(dirtyFrom_); block.isValid() && block.position() <= dirtyTo_;
         block = block.next())
        layout->ensureBlockLayout(block);
    dirtyFrom_ = 1;
    dirtyTo_ = 0;
}

bool TMemo::LastLineEmpty() const
{
    return document()->lastBlock().length() == 1;
}

QTextCursor TMemo::LineCursor(int index) const
{
    EnsureLaidOut();
    if (index < 0 || index >= document()->lineCount())
        return {};
    const QTextBlock block = document()->findBlockByLineNumber(index);
    const QTextLine line = block.layout()->lineAt(index - block.firstLineNumber());
    if (!line.isValid())
        return {};
    QTextCursor cursor(document());
    const int start = block.position() + line.textStart();
    cursor.setPosition(start);
    cursor.setPosition(start + line.textLength(), QTextCursor::KeepAnchor);
    return cursor;
}

void TMemo::AppendBytes(const std::string &bytes)
{
    NotUndoable notUndoable(document());
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(WidgetTextFromBytes(bytes, true));
    setTextCursor(cursor);
}

void TMemo::PlaceCaretAfterLastLine()
{
    // The last counted display line ends the text, or stands before its final
    // line break.
    const QTextBlock last = document()->lastBlock();
    QTextCursor cursor(document());
    cursor.setPosition(LastLineEmpty() && last.previous().isValid() ? last.position() - 1
                                                                    : last.position() + last.length() - 1);
    setTextCursor(cursor);
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.front().isPrint()) {
        const QString accepted = AcceptedInput(typed, true);
        if (accepted != typed) {
            QKeyEvent substitute(event->type(), event->key(), event->modifiers(), accepted,
                                 event->isAutoRepeat(), static_cast<ushort>(event->count()));
            QPlainTextEdit::keyPressEvent(&substitute);
            event->setAccepted(substitute.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString accepted = AcceptedInput(event->commitString(), true);
    if (accepted == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent substitute(event->preeditString(), event->attributes());
    substitute.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&substitute);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertPlainText(AcceptedInput(source->text(), true));
}

// --- TMemoLines ---

int TMemoLines::Count() const
{
    memo_.EnsureLaidOut();
    const int lines = memo_.document()->lineCount();
    return memo_.LastLineEmpty() ? lines - 1 : lines;
}

std::string TMemoLines::Get(int index) const
{
    const QTextCursor line = memo_.LineCursor(index);
    return line.isNull() ? std::string() : BytesFromWidgetText(line.selectedText());
}

void TMemoLines::Put(int index, const std::string &text)
{
    QTextCursor line = memo_.LineCursor(index);
    if (line.isNull())
        return;
    NotUndoable notUndoable(memo_.document());
    line.insertText(WidgetTextFromBytes(CutAtNul(text), true));
    memo_.setTextCursor(line);
}

int TMemoLines::Add(const std::string &text)
{
    const int countBefore = Count();
    AddedText added(memo_.LastLineEmpty());
    added.Add(text);
    memo_.AppendBytes(added.Text());
    return countBefore;
}

std::vector<std::string> TMemoLines::GetAll() const
{
    const int count = Count();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (QTextBlock block = memo_.document()->begin(); block.isValid(); block = block.next()) {
        const QString paragraph = block.text();
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount() && static_cast<int>(lines.size()) < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(BytesFromWidgetText(QStringView(paragraph).mid(line.textStart(), line.textLength())));
        }
    }
    return lines;
}

void TMemoLines::AddAll(const std::vector<std::string> &lines)
{
    AddedText added(memo_.LastLineEmpty());
    for (const auto &line : lines)
        added.Add(line);
    memo_.AppendBytes(added.Text());
}

void TMemoLines::PutAllMapped(char (*byteMap)(char))
{
    if (Count() == 0)
        return;
    QTextDocument *doc = memo_.document();
    // The text with a paragraph separator between paragraphs; a byte map
    // never makes or removes one.
    QString text = doc->toRawText();
    bool changed = false;
    for (QChar &c : text) {
        const int byte = ByteFromPaneChar(c.unicode());
        if (byte <= 0)
            continue;
        const char mapped = byteMap(static_cast<char>(byte));
        if (mapped != static_cast<char>(byte)) {
            c = QChar(PaneCharFromByte(static_cast<unsigned char>(mapped)));
            changed = true;
        }
    }
    {
        NotUndoable notUndoable(doc);
        if (changed)
            doc->setPlainText(text);
    }
    memo_.PlaceCaretAfterLastLine();
}
