#pragma once

#include <QTextDocument>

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
