#include "TMemo.h"

#include "JoinedLine.h"
#include "NotUndoable.h"
#include "PaneAccessible.h"
#include "PaneCodec.h"
#include "PaneText.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// A display line that ends in a line separator, laid out as a paragraph of
// its own at the line's place: what the pane shows in place of Qt's layout
// of the joined paragraph.
std::unique_ptr<QTextLayout> LineAsParagraph(const QTextBlock &block, const QTextLine &line,
                                             const QTextDocument &document, QPaintDevice *device)
{
    auto paragraph = std::make_unique<QTextLayout>(block.text().mid(line.textStart(), line.textLength() - 1),
                                                   document.defaultFont(), device);
    paragraph->setTextOption(document.defaultTextOption());
    paragraph->beginLayout();
    QTextLine alone = paragraph->createLine();
    alone.setLineWidth(line.width());
    alone.setPosition(line.position());
    paragraph->endLayout();
    return paragraph;
}

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    static const bool accessible = (InstallPaneAccessibility(), true);
    Q_UNUSED(accessible);
    // A document of our own, whose layout makes the display lines.
    auto *doc = new QTextDocument(this);
    layout_ = new PaneLayout(doc, [this] { return textCursor().position(); });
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

void TMemo::paintEvent(QPaintEvent *event)
{
    PaintSelectedLineEnds(event->rect());
    QPlainTextEdit::paintEvent(event);
}

void TMemo::PaintSelectedLineEnds(const QRect &area)
{
    const QTextCursor selection = textCursor();
    // The colours Qt's own painting gives the selection. Qt paints over them
    // the same again, and the text; a clear selection shows nothing.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(QBrush(Qt::transparent));
    if (!selection.hasSelection() || !selected.background().isOpaque())
        return;
    QPainter painter(viewport());
    painter.setClipRect(area);
    painter.setPen(Qt::transparent);
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= area.bottom(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const bool crossed = selection.selectionStart() < block.position() + block.length() &&
                             selection.selectionEnd() > block.position();
        for (int i = 0; crossed && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int start = block.position() + line.textStart();
            const int separator = start + line.textLength() - 1;
            if (line.textLength() < 1 || document()->characterAt(separator) != QChar::LineSeparator ||
                selection.selectionEnd() <= start || selection.selectionStart() > separator)
                continue;
            // The line as a paragraph of its own gives its selected trailing
            // white space width and draws its selected end.
            const std::unique_ptr<QTextLayout> paragraph = LineAsParagraph(block, line, *document(), viewport());
            QTextLayout::FormatRange range;
            range.start = selection.selectionStart() - start;
            range.length = selection.selectionEnd() - selection.selectionStart();
            range.format = selected;
            // Past the pixel column the line's text ends in, where Qt draws
            // nothing for the separator; the edges of its own selection
            // blend with what lies under them.
            const qreal textEnd = std::floor(offset.x() + line.naturalTextRect().right());
            painter.save();
            painter.setClipRect(
                QRectF(textEnd, offset.y() + line.y(), area.right() + 1 - textEnd, std::ceil(line.height())),
                Qt::IntersectClip);
            paragraph->draw(&painter, offset, {range});
            painter.restore();
        }
        offset.ry() += blockBoundingRect(block).height();
    }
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
    // Empty, or ending with a line break: a paragraph's end or a line separator.
    const int end = document()->characterCount() - 1;
    return document()->lastBlock().length() == 1 || document()->characterAt(end - 1) == QChar::LineSeparator;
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
    const int end = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(LastLineEmpty() && end > 0 ? end - 1 : end);
    setTextCursor(cursor);
}

namespace {

// The keys that open a context menu from the keyboard.
bool OpensContextMenu(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Menu || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}

// Selects the line around position with its line break, if it has one.
void SelectLine(QTextCursor &cursor, int position)
{
    const LineSpan line = LineAround(*cursor.document(), position);
    cursor.setPosition(line.start);
    cursor.setPosition(std::min(line.end + 1, cursor.document()->characterCount() - 1), QTextCursor::KeepAnchor);
}

} // namespace

bool TMemo::RemoveLineSeparator(QKeyEvent *event)
{
    // Keys as Qt's own tells them.
    const bool back = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if ((!back && !event->matches(QKeySequence::Delete)) || isReadOnly() || textCursor().hasSelection())
        return false;
    QTextCursor cursor = textCursor();
    const int from = cursor.position();
    const int neighbour = back ? from - 1 : from;
    if (neighbour < 0 || document()->characterAt(neighbour) != QChar::LineSeparator)
        return false;
    // Qt merges removed characters of a paragraph into one undo step, but not
    // a removed paragraph end; removing a selection is a step of its own.
    cursor.setPosition(back ? from - 1 : from + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

bool TMemo::WordKey(QKeyEvent *event)
{
    enum class Does { Move, Select, Delete };
    static const struct
    {
        QKeySequence::StandardKey key;
        bool forward;
        Does does;
    } kKeys[] = {
        {QKeySequence::MoveToNextWord, true, Does::Move},    {QKeySequence::MoveToPreviousWord, false, Does::Move},
        {QKeySequence::SelectNextWord, true, Does::Select},  {QKeySequence::SelectPreviousWord, false, Does::Select},
        {QKeySequence::DeleteEndOfWord, true, Does::Delete}, {QKeySequence::DeleteStartOfWord, false, Does::Delete},
    };
    const auto *found =
        std::find_if(std::begin(kKeys), std::end(kKeys), [event](const auto &key) { return event->matches(key.key); });
    if (found == std::end(kKeys))
        return false;
    QTextCursor cursor = textCursor();
    // Qt's own deletes a selection and leaves a read-only pane alone.
    if (found->does == Does::Delete && (cursor.hasSelection() || isReadOnly()))
        return false;
    // Qt's word skip runs on over a line separator; the line ends there.
    const int from = cursor.position();
    const LineSpan line = LineAround(*document(), from);
    QTextCursor qts = cursor;
    qts.movePosition(found->forward ? QTextCursor::NextWord : QTextCursor::PreviousWord);
    int to = 0;
    if (found->forward)
        to = from == line.end ? std::min(from + 1, document()->characterCount() - 1)
                              : std::min(qts.position(), line.end);
    else
        to = from == line.start ? std::max(from - 1, 0) : std::max(qts.position(), line.start);
    cursor.setPosition(to, found->does == Does::Move ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor);
    if (found->does == Does::Delete)
        cursor.removeSelectedText();
    else
        setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

int TMemo::DisplayLineAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout *lines = block.isValid() ? block.layout() : nullptr;
    if (lines == nullptr || lines->lineCount() == 0)
        return -1;
    const QTextLine line = lines->lineForTextPosition(position - block.position());
    return line.isValid() ? block.firstLineNumber() + line.lineNumber() : -1;
}

void TMemo::LineKey(QKeyEvent *event)
{
    const bool down = event->matches(QKeySequence::MoveToNextLine) || event->matches(QKeySequence::SelectNextLine);
    const bool up =
        event->matches(QKeySequence::MoveToPreviousLine) || event->matches(QKeySequence::SelectPreviousLine);
    const int wanted = down || up ? DisplayLineAt(textCursor().position()) + (down ? 1 : -1) : -1;
    QPlainTextEdit::keyPressEvent(event);
    if (wanted < 0)
        return;
    QTextCursor cursor = textCursor();
    const int x = cursor.verticalMovementX();
    if (x < 0 || DisplayLineAt(cursor.position()) != wanted)
        return;
    const int at = AsInParagraph(cursor.position(), x);
    if (at == cursor.position())
        return;
    cursor.setPosition(at, cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    cursor.setVerticalMovementX(x);
    setTextCursor(cursor);
}

int TMemo::AsInParagraph(int position, qreal x) const
{
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout *lines = block.isValid() ? block.layout() : nullptr;
    if (lines == nullptr || lines->lineCount() == 0)
        return position;
    const QTextLine line = lines->lineForTextPosition(position - block.position());
    const int end = block.position() + line.textStart() + line.textLength();
    if (!line.isValid() || line.textLength() < 2 || document()->characterAt(end - 1) != QChar::LineSeparator ||
        !document()->characterAt(end - 2).isSpace())
        return position;
    // Qt takes white space before a line separator for the space a line
    // wrapped at and gives it no width; a paragraph's end gives it its width.
    return block.position() + line.textStart() +
           LineAsParagraph(block, line, *document(), viewport())->lineAt(0).xToCursor(x);
}

void TMemo::PlaceAsInParagraph(const QMouseEvent &event, QTextCursor::MoveMode mode)
{
    QTextCursor cursor = textCursor();
    const int at = AsInParagraph(cursor.position(), event.position().x() - contentOffset().x());
    if (at == cursor.position())
        return;
    cursor.setPosition(at, mode);
    setTextCursor(cursor);
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    // Qt's X11 layer opens the menu for the Menu key itself, before the key
    // arrives; then the menu has the keyboard and this is not reached.
    if (OpensContextMenu(*event)) {
        const QPoint caret = cursorRect().center();
        QContextMenuEvent atCaret(QContextMenuEvent::Keyboard, caret, viewport()->mapToGlobal(caret),
                                  event->modifiers());
        contextMenuEvent(&atCaret);
        return;
    }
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
    if (!RemoveLineSeparator(event) && !WordKey(event))
        LineKey(event);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    doubleClickAt_ = event->globalPosition().toPoint();
    tripleClickUntil_.setRemainingTime(QApplication::doubleClickInterval());
    // Qt's word under the caret reaches over a line separator; the word the
    // same line has as a paragraph of its own is selected.
    const int at = AsInParagraph(cursorForPosition(event->position().toPoint()).position(),
                                 event->position().x() - contentOffset().x());
    const LineSpan line = LineAround(*document(), at);
    const QTextBlock block = document()->findBlock(at);
    if (line.start == block.position() && line.end == block.position() + block.length() - 1)
        return;
    QTextDocument alone(block.text().mid(line.start - block.position(), line.end - line.start));
    QTextCursor word(&alone);
    word.setPosition(at - line.start);
    word.select(QTextCursor::WordUnderCursor);
    QTextCursor cursor = textCursor();
    cursor.setPosition(line.start + word.anchor());
    cursor.setPosition(line.start + word.position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    // As Qt tells a triple click, which selects the whole paragraph.
    const bool triple =
        event->button() == Qt::LeftButton && !tripleClickUntil_.hasExpired() &&
        (event->globalPosition().toPoint() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
    const int at = textCursor().position();
    const int scrolled = verticalScrollBar()->value();
    QPlainTextEdit::mousePressEvent(event);
    // A press in a selection may start dragging it and leaves it as it is.
    if (event->button() == Qt::LeftButton && !triple && !textCursor().hasSelection())
        PlaceAsInParagraph(*event, QTextCursor::MoveAnchor);
    else if (event->button() == Qt::LeftButton && !triple && (event->modifiers() & Qt::ShiftModifier))
        PlaceAsInParagraph(*event, QTextCursor::KeepAnchor);
    if (!triple)
        return;
    tripleClickUntil_ = QDeadlineTimer();
    QTextCursor cursor = textCursor();
    // Qt selected the paragraph, or, when the double click scrolled inside
    // it, took the press for a click of its own; a press that may drag the
    // selection stays Qt's.
    if (cursor.hasSelection() && cursor.selectionStart() != document()->findBlock(at).position())
        return;
    SelectLine(cursor, at);
    // Qt scrolled to the end of the paragraph it selected, or to the click;
    // the view follows the line's selection alone, as a paragraph's.
    verticalScrollBar()->setValue(scrolled);
    setTextCursor(cursor);
    tripleClickLine_ = cursor;
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (tripleClickLine_.isNull()) {
        PlaceAsInParagraph(*event, QTextCursor::KeepAnchor);
        return;
    }
    // Qt extends by whole paragraphs; as it, by whole lines.
    const int at = AsInParagraph(cursorForPosition(event->position().toPoint()).position(),
                                 event->position().x() - contentOffset().x());
    QTextCursor cursor(document());
    if (at >= tripleClickLine_.selectionStart() && at <= tripleClickLine_.selectionEnd()) {
        cursor = tripleClickLine_;
    } else {
        QTextCursor line(document());
        SelectLine(line, at);
        const bool before = at < tripleClickLine_.selectionStart();
        cursor.setPosition(before ? tripleClickLine_.selectionEnd() : tripleClickLine_.selectionStart());
        cursor.setPosition(before ? line.selectionStart() : line.selectionEnd(), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        tripleClickLine_ = QTextCursor();
    QPlainTextEdit::mouseReleaseEvent(event);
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

namespace {

// Qt's German catalogue gives these two of its standard entries no mnemonic;
// by the entries' object names, letters that the others leave free.
void AddMissingMnemonics(QMenu &menu)
{
    static const std::pair<const char *, const char *> kEntries[] = {
        {"edit-delete", "&L\u00F6schen"},
        {"select-all", "Alles a&usw\u00E4hlen"},
    };
    for (QAction *action : menu.actions()) {
        for (const auto &[name, text] : kEntries) {
            if (action->objectName() != QLatin1String(name) || action->text().contains(u'&'))
                continue;
            // The shortcut after the tab stays.
            const qsizetype tab = action->text().indexOf(u'\t');
            action->setText(QString::fromUtf8(text) + (tab < 0 ? QString() : action->text().mid(tab)));
        }
    }
}

} // namespace

QMenu *TMemo::CreateContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    AddMissingMnemonics(*menu);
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
