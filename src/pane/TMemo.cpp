#include "TMemo.h"

#include "NotUndoable.h"
#include "PaneCodec.h"
#include "PaneText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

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

} // namespace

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
