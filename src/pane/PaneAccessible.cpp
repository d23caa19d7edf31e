#include "PaneAccessible.h"

#include "JoinedLine.h"
#include "TMemo.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

QString WithLineBreaks(QString text)
{
    return text.replace(QChar::LineSeparator, u'\n');
}

// True while Qt's own interface of a pane is made.
bool makingQtsOwn = false;

// Qt's interface of a plain-text edit, passed through with a line break for
// every line separator.
class PaneInterface : public QAccessibleInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface
{
public:
    explicit PaneInterface(TMemo &memo) : memo_(memo)
    {
        // Qt's interface is only to be had by asking for the pane's while
        // this factory stands aside. Qt's cache then holds both for the pane
        // and deletes both with it; the one cached last, this, answers.
        makingQtsOwn = true;
        qts_ = QAccessible::queryAccessibleInterface(&memo);
        makingQtsOwn = false;
        qtsText_ = qts_->textInterface();
        qtsEditable_ = qts_->editableTextInterface();
    }

    // QAccessibleInterface
    bool isValid() const override { return qts_->isValid(); }
    QObject *object() const override { return qts_->object(); }
    QWindow *window() const override { return qts_->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return qts_->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return qts_->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return qts_->childAt(x, y); }
    QAccessibleInterface *parent() const override { return qts_->parent(); }
    QAccessibleInterface *child(int index) const override { return qts_->child(index); }
    int childCount() const override { return qts_->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return qts_->indexOfChild(child); }
    QString text(QAccessible::Text t) const override { return WithLineBreaks(qts_->text(t)); }
    void setText(QAccessible::Text t, const QString &text) override { qts_->setText(t, text); }
    QRect rect() const override { return qts_->rect(); }
    QAccessible::Role role() const override { return qts_->role(); }
    QAccessible::State state() const override { return qts_->state(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return qts_->interface_cast(type);
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override { qtsText_->selection(index, start, end); }
    int selectionCount() const override { return qtsText_->selectionCount(); }
    void addSelection(int start, int end) override { qtsText_->addSelection(start, end); }
    void removeSelection(int index) override { qtsText_->removeSelection(index); }
    void setSelection(int index, int start, int end) override { qtsText_->setSelection(index, start, end); }
    int cursorPosition() const override { return qtsText_->cursorPosition(); }
    void setCursorPosition(int position) override { qtsText_->setCursorPosition(position); }
    QString text(int start, int end) const override { return WithLineBreaks(qtsText_->text(start, end)); }
    // As Qt's own, over the boundaries of TextBoundaries.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        QTextCursor cursor = memo_.textCursor();
        cursor.setPosition(offset);
        cursor.setPosition(TextBoundaries(cursor, type).first - 1);
        return TextBetween(TextBoundaries(cursor, type), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        QTextCursor cursor = memo_.textCursor();
        cursor.setPosition(offset);
        cursor.setPosition(TextBoundaries(cursor, type).second);
        return TextBetween(TextBoundaries(cursor, type), start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        QTextCursor cursor = memo_.textCursor();
        cursor.setPosition(offset);
        return TextBetween(TextBoundaries(cursor, type), start, end);
    }
    int characterCount() const override { return qtsText_->characterCount(); }
    QRect characterRect(int offset) const override
    {
        // Qt places a character as if its paragraph stood at the top.
        QRect rect = qtsText_->characterRect(offset);
        const QTextBlock block = memo_.document()->findBlock(offset);
        if (!rect.isNull() && block.layout() != nullptr) {
            const int lineStart = LineAround(*memo_.document(), offset).start - block.position();
            rect.translate(0, -static_cast<int>(block.layout()->lineForTextPosition(lineStart).y()));
        }
        return rect;
    }
    int offsetAtPoint(const QPoint &point) const override { return qtsText_->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { qtsText_->scrollToSubstring(start, end); }
    // The attributes of a line's text run to its end; those of its line
    // break, as of a paragraph's end, over the break alone.
    QString attributes(int offset, int *start, int *end) const override
    {
        const QString attributes = qtsText_->attributes(offset, start, end);
        if (*start >= 0) {
            // Qt's reading of the offset: -2 the caret, -1 and the end the
            // last character.
            int at = offset == -2 ? cursorPosition() : offset;
            if (at == -1 || at == characterCount())
                at = characterCount() - 1;
            const LineSpan line = LineAround(*memo_.document(), at);
            *start = at == line.end ? line.end : std::max(*start, line.start);
            *end = at == line.end ? line.end + 1 : std::min(*end, line.end);
        }
        return attributes;
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { qtsEditable_->deleteText(start, end); }
    void insertText(int offset, const QString &text) override { qtsEditable_->insertText(offset, text); }
    void replaceText(int start, int end, const QString &text) override { qtsEditable_->replaceText(start, end, text); }

private:
    // Qt's boundaries of a display line and a character; those of a word, a
    // sentence or a paragraph in the line at the cursor, as in a paragraph
    // of its own.
    std::pair<int, int> TextBoundaries(const QTextCursor &at, QAccessible::TextBoundaryType type) const
    {
        const LineSpan line = LineAround(*memo_.document(), at.position());
        const QTextBlock block = at.block();
        if (type == QAccessible::CharBoundary || type == QAccessible::LineBoundary || type == QAccessible::NoBoundary ||
            line.end - line.start == block.length() - 1)
            return QAccessible::qAccessibleTextBoundaryHelper(at, type);
        QTextDocument alone(block.text().mid(line.start - block.position(), line.end - line.start));
        QTextCursor cursor(&alone);
        cursor.setPosition(at.position() - line.start);
        const auto [start, end] = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
        return {line.start + start, line.start + end};
    }

    QString TextBetween(std::pair<int, int> boundaries, int *start, int *end) const
    {
        *start = boundaries.first;
        *end = boundaries.second;
        return text(boundaries.first, boundaries.second);
    }

    TMemo &memo_;
    QAccessibleInterface *qts_;
    QAccessibleTextInterface *qtsText_;
    QAccessibleEditableTextInterface *qtsEditable_;
};

QAccessibleInterface *PaneInterfaceFactory(const QString &className, QObject *object)
{
    if (makingQtsOwn || className != QLatin1String(TMemo::staticMetaObject.className()))
        return nullptr;
    return new PaneInterface(*static_cast<TMemo *>(object));
}

} // namespace

void InstallPaneAccessibility()
{
    QAccessible::installFactory(&PaneInterfaceFactory);
}
