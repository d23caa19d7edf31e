#pragma once

#include "core/PaneText.h"
#include "platform/PaneLayout.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMemo;

// The lines of a pane as the pane shows them: a paragraph wider than the pane
// is several display lines, and every index counts display lines from 0.
class TMemoLines
{
public:
    explicit TMemoLines(TMemo &memo) : memo_(memo) {}

    // The number of display lines, not counting an empty last one.
    int Count() const;
    // The characters of display line index, without a line break; "" past the end.
    std::string Get(int index) const;
    // Replaces the characters of display line index with text, which then
    // wraps anew; nothing happens past the last display line.
    void Put(int index, const std::string &text);
    // Appends text as a paragraph of its own and returns the Count before.
    int Add(const std::string &text);

    // Whole-pane forms of the loops that commands run over a pane, in one
    // pass and with one relayout; each gives exactly the loop's result.
    // visit(Get(i)) for every i below Count(), in turn; visit may change its
    // copy. Only one line is held at a time.
    void ForEach(const std::function<void(std::string &)> &visit) const;
    // Get(i) for every i below Count().
    std::vector<std::string> GetAll() const;
    // Add(line) for every line in turn. Each line's memory is given back as
    // soon as it is in, so that a book is not held twice over.
    void AddAll(std::vector<std::string> lines);
    // Put(i, Get(i) with every byte mapped) for every display line, the lines
    // that the new wrap points bring about included. byteMap never gives NUL
    // and maps its own results to themselves (a fold), so that the pane need
    // not look at its text again while it has not changed since the last map.
    void PutAllMapped(char (*byteMap)(char));

private:
    TMemo &memo_;
};

// Add(line) for each line handed to Add, as one change of the pane: the lines
// go in as they come, in pieces of a bounded size, and the pane counts its
// display lines anew once, when the appender goes. A command can so stream a
// book into a pane without first holding it whole. Nothing else may change
// the pane while an appender lives.
class TMemoAppender
{
public:
    explicit TMemoAppender(TMemo &memo);
    ~TMemoAppender();
    TMemoAppender(const TMemoAppender &) = delete;
    TMemoAppender &operator=(const TMemoAppender &) = delete;

    void Add(std::string_view line);

private:
    // Inserts what has been collected.
    void Flush();

    TMemo &memo_;
    PaneAdder adder_;
    QString pending_;
};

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
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Text leaves a pane as its real characters and comes in as what a
    // pane can hold.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    // Without the focus a pane keeps its selection but does not show it.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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
    // Puts the caret where the last Put of a pass over every line leaves it.
    void PlaceCaretAfterLastLine();

    // The pane's display lines; owned by the document.
    PaneLayout *layout_;
    // The map that PutAllMapped last applied while the text has not changed
    // since, so that mapping it again would change nothing; null otherwise.
    char (*mappedBy_)(char) = nullptr;
};
