/*
 * Helpers for the GUI tests. Pane text goes in and out as bytes through the pane codec, lines are
 * joined or folded the way the program's writers and commands leave them, and a paragraph is grown
 * word by word until the pane itself wraps it over a given number of display lines.
 * RunClosingBoxes and RunAnswering poll every 10 ms with a timer while the action runs, so modal
 * windows opened inside the action's own event loop get answered; the ModalResponse factories say
 * what each answer does. The fixtures show a pane or an active main window before a test touches
 * it.
 */
#include "GuiTestSupport.h"

#include "PaneCodec.h"
#include "TMemoAppender.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

std::string PaneBytes(const TMemo &memo)
{
    return BytesFromWidgetText(memo.document()->toRawText());
}

void SetPaneBytes(TMemo &memo, const std::string &bytes)
{
    memo.setPlainText(WidgetTextFromBytes(bytes));
}

// Counts newlines over the whole text and keeps only every linesPerParagraph-th as a paragraph
// break. With 3, newlines 1 and 2 become line separators, 3 stays, 4 and 5 become separators, and
// 6 stays.
void JoinLines(TMemo &memo, int linesPerParagraph)
{
    QString text = WidgetTextFromBytes(PaneBytes(memo));
    int line = 0;
    for (QChar &c : text) {
        if (c == u'\n' && ++line % linesPerParagraph != 0)
            c = QChar::LineSeparator;
    }
    memo.setPlainText(text);
}

void FoldEveryLine(TMemo &memo)
{
    // Count() is read again on every round, so display lines that appear when a folded line wraps
    // further are folded as well.
    for (int i = 0; i < memo.Lines.Count(); ++i) {
        std::string line = memo.Lines.Get(i);
        FoldToUpper(line);
        memo.Lines.Put(i, line);
    }
}

std::string ParagraphOfDisplayLines(TMemo &memo, int lines, const std::string &word)
{
    std::string paragraph;
    // Adds one numbered word per round, so with "wort" the texts tried are "wort", "wort wort2",
    // "wort wort3"... The last text that still fits in `lines` display lines is returned, and the
    // pane is cleared.
    for (int n = 1;; ++n) {
        const std::string longer = paragraph.empty() ? word : paragraph + " " + word + std::to_string(n);
        SetPaneBytes(memo, longer);
        if (memo.Lines.Count() > lines) {
            SetPaneBytes(memo, "");
            return paragraph;
        }
        paragraph = longer;
    }
}

void TypeText(QWidget *widget, const QString &text)
{
    // Each character is sent as the text of a Key_unknown event, so characters without a key code,
    // such as umlauts, arrive as typed text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void ShownPaneTest::SetUp()
{
    memo.resize(289, 377);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
}

ShownForm::ShownForm(FileSystem &files) : form_(nullptr, files)
{
    form_.show();
    // Key and focus events reach the form only once it is the active window; the wait checks that
    // it became active.
    QApplication::setActiveWindow(&form_);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form_));
}

std::vector<SeenBox> RunClosingBoxes(const std::function<void()> &action)
{
    std::vector<SeenBox> seen;
    QTimer closer;
    // Modal widgets that are not message boxes are left alone. Each box gets a fresh SeenBox,
    // which CloseBox fills before closing it.
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return;
        seen.emplace_back();
        CloseBox(seen.back())(QApplication::activeModalWidget());
    });
    // The timer also fires inside the nested event loop that a modal box runs, which is how a
    // blocking exec within action gets closed.
    closer.start(10);
    action();
    return seen;
}

void RunAnswering(const std::function<void()> &action, std::vector<ModalResponse> responses)
{
    std::size_t next = 0;
    QPointer<QWidget> answered;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // `answered` remembers the window already handled, so a window still shown while it closes
        // is not answered twice; the QPointer turns null once that window is deleted.
        if (!modal || modal == answered || !modal->isVisible())
            return;
        answered = modal;
        if (next < responses.size()) {
            responses[next++](modal);
            return;
        }
        ADD_FAILURE() << "an unexpected window: " << modal->windowTitle().toStdString();
        // Rejecting the unexpected dialog lets its exec return, so the action can still finish.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    watcher.start(10);
    action();
    // Once action returns, every response must have been used.
    EXPECT_EQ(next, responses.size()) << "fewer windows appeared than expected";
}

ModalResponse TypeFileName(const std::string &path)
{
    return [name = QString::fromStdString(path)](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(edit, nullptr) << "not a file dialog: " << modal->windowTitle().toStdString();
        // The name field has the focus, as for a user: only then does the
        // dialog let go of a file selected in its list for the name typed.
        modal->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        edit->setFocus();
        // As pasted: typed key by key, the dialog's completion would step in.
        edit->selectAll();
        edit->insert(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

ModalResponse Cancel()
{
    return [](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); };
}

ModalResponse CloseBox(SeenBox &seen)
{
    return [&seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << "not a message box: " << modal->windowTitle().toStdString();
        // Title, text, icon, button count and modality are taken before the box closes.
        seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size()),
                box->windowModality()};
        // OK is used when the box has one; otherwise the box is rejected.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    };
}

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void AppendLines(TMemo &memo, const std::vector<std::string> &lines)
{
    TMemoAppender appender(memo);
    for (const std::string &line : lines)
        appender.Add(line);
}
