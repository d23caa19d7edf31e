#pragma once

#include "TForm1.h"
#include "TMemo.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The whole text of a pane as bytes, CR LF between paragraphs.
std::string PaneBytes(const TMemo &memo);

// A pane's text made of bytes, set the way a user's typing would leave it.
void SetPaneBytes(TMemo &memo, const std::string &bytes);

// The pane's text with its lines joined by line separators, linesPerParagraph
// of them in each paragraph, as the program's writers may keep them.
void JoinLines(TMemo &memo, int linesPerParagraph);
// The lines added to the pane as Laden and the commands add them.
void AppendLines(TMemo &memo, const std::vector<std::string> &lines);

// Raises a-z to A-Z in every display line of the pane, one Put at a time.
void FoldEveryLine(TMemo &memo);

// A paragraph of words that the pane itself shows over exactly `lines`
// display lines, wrapped at its own width and font.
std::string ParagraphOfDisplayLines(TMemo &memo, int lines, const std::string &word = "wort");

// Types text into widget key by key, any character included.
void TypeText(QWidget *widget, const QString &text);

// A fixture: one pane of the window's size, shown on its own.
class ShownPaneTest : public testing::Test
{
protected:
    void SetUp() override;

    TMemo memo;
};

// A shown, active main window.
class ShownForm
{
public:
    explicit ShownForm(FileSystem &files = DefaultFileSystem());
    TForm1 &operator*() { return form_; }
    TForm1 *operator->() { return &form_; }

private:
    TForm1 form_;
};

// What a modal box showed while an action ran.
struct SeenBox
{
    QString title;
    QString text;
    int icon = 0;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
};

// Runs action; every modal message box that appears meanwhile is recorded
// and closed with its OK button.
std::vector<SeenBox> RunClosingBoxes(const std::function<void()> &action);

// What a user does with one modal window.
using ModalResponse = std::function<void(QWidget *modal)>;

// Runs action; the modal windows that appear meanwhile are answered in turn by
// responses. A modal window beyond them fails the test and is closed.
void RunAnswering(const std::function<void()> &action, std::vector<ModalResponse> responses);

// Puts path into a file dialog's name field and presses Return.
ModalResponse TypeFileName(const std::string &path);
// Presses Escape.
ModalResponse Cancel();
// Records a message box into seen and presses its OK button.
ModalResponse CloseBox(SeenBox &seen);

// Test messages show a QString as its text.
void PrintTo(const QString &text, std::ostream *out);
