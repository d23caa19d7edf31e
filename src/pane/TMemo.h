#pragma once

#include "PaneLayout.h"
#include "TMemoLines.h"

#include <QDeadlineTimer>
#include <QPlainTextEdit>

// A multi-line pane of 8-bit text that wraps at its width, with no scroll
// bars; Tab moves the focus on.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    TMemoLines Lines{*this};

    // Empties the pane and its undo history.
    void Clear();

    // The context menu: Qt's standard entries, then the pane's own actions
    // (QWidget::addAction). The caller owns it.
    QMenu *CreateContextMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A triple click, and a drag after it, select whole lines: a paragraph,
    // or a line that a line separator ends, with its line break.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Text leaves a pane as its real characters and comes in as what a
    // pane can hold.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    // Without the focus a pane keeps its selection but does not show it.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A selected line separator is drawn as a paragraph's selected end.
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TMemoLines;
    friend class TMemoAppender;

    bool LastLineEmpty() const;
    // A cursor that selects display line index, or a null cursor past the end.
    QTextCursor LineCursor(int index) const;
    // Inserts text at the end, not undoably, and leaves the caret after it.
    void Append(const QString &text);
    void ShowSelection(bool show);
    // Backspace or Delete that removes a line separator alone, as an undo
    // step of its own; false for any other key.
    bool RemoveLineSeparator(QKeyEvent *event);
    // Word moves and deletions that stop at a line separator as at the end of
    // a paragraph; false for any other key.
    bool WordKey(QKeyEvent *event);
    // Up and Down as Qt's own, except that a line ending in a line separator
    // keeps the caret before the separator, as a paragraph's end does.
    void LineKey(QKeyEvent *event);
    // Where a paragraph of its own would put the caret at x (in the line's
    // layout) on the display line that holds position, where Qt put it.
    int AsInParagraph(int position, qreal x) const;
    // Moves the caret where a click or drag at the event's point would put it
    // in a paragraph of its own.
    void PlaceAsInParagraph(const QMouseEvent &event, QTextCursor::MoveMode mode);
    // The display line that holds position, or -1 while it is not laid out.
    int DisplayLineAt(int position) const;
    // Paints under Qt's own painting the selection that a paragraph of its
    // own gives a display line that a line separator ends: its trailing white
    // space and its end.
    void PaintSelectedLineEnds(const QRect &area);
    // Puts the caret where the last Put of a pass over every line leaves it.
    void PlaceCaretAfterLastLine();

    // The pane's display lines; owned by the document.
    PaneLayout *layout_;
    // The map that PutAllMapped last applied while the text has not changed
    // since, so that mapping it again would change nothing; null otherwise.
    char (*mappedBy_)(char) = nullptr;
    // Where the last double click was and until when a click there makes it
    // a triple click.
    QPoint doubleClickAt_;
    QDeadlineTimer tripleClickUntil_;
    // The line a triple click selected while its button is held; null otherwise.
    QTextCursor tripleClickLine_;
};
