#include "platform/TMemo.h"

#include "core/PaneCharset.h"
#include "core/PaneText.h"
#include "platform/PaneCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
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
    ShowSelection(false);
    MarkAllChanged();
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::MarkChanged);
}

void TMemo::Clear()
{
    clear();
}

void TMemo::MarkChanged(int from, int charsRemoved, int charsAdded)
{
    // The paragraphs whose numbers of display lines Qt may leave out of date
    // reach up to from + charsRemoved + charsAdded, counted in the new text.
    const int changedTo = from + charsRemoved + charsAdded;
    if (dirtyFrom_ > dirtyTo_) {
        dirtyFrom_ = from;
        dirtyTo_ = changedTo;
        return;
    }
    if (dirtyTo_ > from)
        dirtyTo_ = static_cast<int>(std::clamp<long long>(0LL + dirtyTo_ + charsAdded - charsRemoved, from, INT_MAX));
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
    // A new size wraps the whole text anew at the viewport's width.
    QPlainTextEdit::resizeEvent(event);
    MarkAllChanged();
}

void TMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        MarkAllChanged();
}

void TMemo::WrapParagraphs(int from, int to, const ParagraphVisitor &visit) const
{
    ParagraphWrapper wrapper(*this);
    bool countsChanged = false;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QString paragraph = block.text();
        const auto &lines = wrapper.Wrap(paragraph);
        const int count = static_cast<int>(lines.size());
        if (block.lineCount() != count) {
            QTextBlock(block).setLineCount(count);
            countsChanged = true;
        }
        if (visit)
            visit(block, paragraph, lines);
    }
    if (countsChanged) {
        // The view scrolls by display lines: it learns their number anew.
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }
}

void TMemo::EnsureCounted() const
{
    if (dirtyFrom_ > dirtyTo_)
        return;
    WrapParagraphs(dirtyFrom_, dirtyTo_, nullptr);
    MarkCounted();
}

void TMemo::MarkCounted() const
{
    dirtyFrom_ = 1;
    dirtyTo_ = 0;
}

bool TMemo::LastLineEmpty() const
{
    return document()->lastBlock().length() == 1;
}

QTextCursor TMemo::LineCursor(int index) const
{
    EnsureCounted();
    if (index < 0 || index >= document()->lineCount())
        return {};
    const QTextBlock block = document()->findBlockByLineNumber(index);
    ParagraphWrapper wrapper(*this);
    const auto &lines = wrapper.Wrap(block.text());
    const std::size_t line = static_cast<std::size_t>(index - block.firstLineNumber());
    if (line >= lines.size())
        return {};
    QTextCursor cursor(document());
    const int start = block.position() + lines[line].start;
    cursor.setPosition(start);
    cursor.setPosition(start + lines[line].length, QTextCursor::KeepAnchor);
    return cursor;
}

void TMemo::Append(const QString &text)
{
    NotUndoable notUndoable(document());
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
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
    // Typed text, not a control key's character, keeps to what a pane holds.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.front().unicode() >= 0x20 && typed.front().unicode() != 0x7F) {
        const QString accepted = AcceptedInput(typed);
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
    const QString accepted = AcceptedInput(event->commitString());
    if (accepted == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent substitute(event->preeditString(), event->attributes());
    substitute.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&substitute);
}

QMimeData *TMemo::createMimeDataFromSelection() const
{
    return MimeDataFromBytes(BytesFromWidgetText(textCursor().selectedText()));
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    const QString text = WidgetTextFromMimeData(*source);
    if (!text.isEmpty())
        insertPlainText(text);
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    ShowSelection(true);
    QPlainTextEdit::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    // A context menu of the pane keeps the selection in sight.
    if (event->reason() != Qt::PopupFocusReason)
        ShowSelection(false);
    QPlainTextEdit::focusOutEvent(event);
}

void TMemo::ShowSelection(bool show)
{
    // A pane without the focus draws its selection with the palette's
    // inactive colours: hidden, a clear background and the text's own colour.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight,
                     show ? colours.brush(QPalette::Active, QPalette::Highlight) : QBrush(Qt::transparent));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Active, show ? QPalette::HighlightedText : QPalette::Text));
    setPalette(colours);
}

// --- TMemoLines ---

int TMemoLines::Count() const
{
    memo_.EnsureCounted();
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
    line.insertText(WidgetTextFromBytes(CutAtNul(text)));
    memo_.setTextCursor(line);
}

int TMemoLines::Add(const std::string &text)
{
    const int countBefore = Count();
    memo_.Append(WidgetTextFromBytes(PaneAdder(memo_.LastLineEmpty()).Add(text)));
    return countBefore;
}

std::vector<std::string> TMemoLines::GetAll() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(memo_.document()->lineCount()));
    memo_.WrapParagraphs(0, INT_MAX, [&lines](const QTextBlock &, const QString &paragraph, const auto &displayLines) {
        for (const auto &line : displayLines)
            lines.push_back(BytesFromWidgetText(QStringView(paragraph).mid(line.start, line.length)));
    });
    memo_.MarkCounted();
    if (memo_.LastLineEmpty())
        lines.pop_back(); // not counted
    return lines;
}

void TMemoLines::AddAll(std::vector<std::string> lines)
{
    std::size_t size = 0;
    for (const auto &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(static_cast<qsizetype>(size));
    PaneAdder adder(memo_.LastLineEmpty());
    for (auto &line : lines) {
        AppendWidgetText(text, adder.Add(line));
        std::string().swap(line);
    }
    lines = {}; // and the list itself, before the pane takes its copy
    memo_.Append(text);
}

void TMemoLines::PutAllMapped(char (*byteMap)(char))
{
    if (memo_.document()->isEmpty())
        return; // no lines to put
    // The character that each character of the pane becomes.
    std::array<char16_t, 256> mapped{};
    for (int byte = 1; byte < 256; ++byte)
        mapped[byte] = PaneCharFromByte(static_cast<unsigned char>(byteMap(static_cast<char>(byte))));
    const auto mapsTo = [&mapped](QChar c) {
        const int byte = ByteFromPaneChar(c.unicode());
        return byte > 0 ? QChar(mapped[byte]) : c;
    };

    QTextDocument *doc = memo_.document();
    bool changes = false;
    for (QTextBlock block = doc->begin(); block.isValid() && !changes; block = block.next()) {
        const QString paragraph = block.text();
        changes = std::any_of(paragraph.begin(), paragraph.end(), [&](QChar c) { return mapsTo(c) != c; });
    }
    {
        NotUndoable notUndoable(doc);
        if (changes) {
            // The text with a paragraph separator between paragraphs, which
            // the map leaves alone; it goes back in one piece.
            QString text = doc->toRawText();
            std::transform(text.begin(), text.end(), text.begin(), mapsTo);
            doc->setPlainText(text);
        }
    }
    memo_.PlaceCaretAfterLastLine();
}

QMenu *TMemo::CreateContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
