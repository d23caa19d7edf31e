#include "platform/TMemo.h"

#include "core/PaneCharset.h"
#include "core/PaneText.h"
#include "platform/PaneCodec.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <utility>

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
    explicit NotUndoable(QTextDocument *document) : document_(document) { document_->setUndoRedoEnabled(false); }
    ~NotUndoable() { document_->setUndoRedoEnabled(true); }
    NotUndoable(const NotUndoable &) = delete;
    NotUndoable &operator=(const NotUndoable &) = delete;

private:
    QTextDocument *document_;
};

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // A document of our own, whose layout makes the display lines.
    auto *doc = new QTextDocument(this);
    layout_ = new PaneLayout(doc);
    doc->setDocumentLayout(layout_);
    setDocument(doc);
    layout_->setPaintDevice(viewport());
    connect(doc, &QTextDocument::contentsChange, this, [this] { mappedBy_ = nullptr; });
    doc->setDefaultFont(font());
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    ShowSelection(false);
}

void TMemo::Clear()
{
    clear();
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // After Qt's own handling, which counts every paragraph one line again
    // when the width changes and may lay some out on the way.
    layout_->SetWidth(viewport()->width());
}

bool TMemo::LastLineEmpty() const
{
    return document()->lastBlock().length() == 1;
}

QTextCursor TMemo::LineCursor(int index) const
{
    if (index < 0 || index >= layout_->KnowAll())
        return {};
    const QTextBlock block = document()->findBlockByLineNumber(index);
    const int line = index - block.firstLineNumber();
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + layout_->LineStart(block, line));
    cursor.setPosition(block.position() + layout_->LineEnd(block, line), QTextCursor::KeepAnchor);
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
            QKeyEvent substitute(event->type(), event->key(), event->modifiers(), accepted, event->isAutoRepeat(),
                                 static_cast<ushort>(event->count()));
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
    const int lines = memo_.layout_->KnowAll();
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

void TMemoLines::ForEach(const std::function<void(std::string &)> &visit) const
{
    PaneLayout &layout = *memo_.layout_;
    const int count = Count();
    int index = 0;
    for (QTextBlock block = memo_.document()->begin(); block.isValid() && index < count; block = block.next()) {
        const QString paragraph = block.text();
        for (int line = 0; line < block.lineCount() && index < count; ++line, ++index) {
            const int start = layout.LineStart(block, line);
            std::string bytes =
                BytesFromWidgetText(QStringView(paragraph).mid(start, layout.LineEnd(block, line) - start));
            visit(bytes);
        }
    }
}

std::vector<std::string> TMemoLines::GetAll() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    ForEach([&lines](std::string &line) { lines.push_back(std::move(line)); });
    return lines;
}

void TMemoLines::AddAll(std::vector<std::string> lines)
{
    TMemoAppender appender(memo_);
    for (auto &line : lines) {
        appender.Add(line);
        std::string().swap(line);
    }
}

// --- TMemoAppender ---

namespace {
// The characters collected before they go into the pane: big enough that
// inserting costs little per line, small beside a book.
constexpr qsizetype kAppendPiece = 1 << 16;
} // namespace

TMemoAppender::TMemoAppender(TMemo &memo) : memo_(memo), adder_(memo.LastLineEmpty())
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
    AppendWidgetText(pending_, adder_.Add(line));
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
        memo_.mappedBy_ = byteMap;
    }
    // The pass over every line counts them all.
    memo_.layout_->KnowAll();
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
