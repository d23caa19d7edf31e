/*
 * Gives the GUI tests byte-level access to a pane through the widget-text codec, and ways to drive
 * a shown form. These include typing one character at a time, and a timer that answers message
 * boxes while a blocking action runs.
 */
#include "GuiTestSupport.h"

#include "platform/PaneCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

std::string PaneBytes(const TMemo &memo)
{
    // toRawText keeps paragraph separators and other raw characters that toPlainText would
    // replace, so the codec sees what the document holds.
    return BytesFromWidgetText(memo.document()->toRawText());
}

void SetPaneBytes(TMemo &memo, const std::string &bytes)
{
    // With keepBreaks set, each CRLF becomes a paragraph break, as PaneCodecTest checks.
    memo.setPlainText(WidgetTextFromBytes(bytes, true));
}

std::string ParagraphOfDisplayLines(TMemo &memo, int lines, const std::string &word)
{
    std::string paragraph;
    // Adds numbered words one at a time and stops at the first text that wraps onto more than the
    // given number of display lines. It empties the pane and returns the text before that one; if
    // the first word alone is too long, it returns an empty string.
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
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

ShownForm::ShownForm()
{
    form_.show();
    QApplication::setActiveWindow(&form_);
    // Focus and keyboard tests need the form to be active; the wait fails the test if the form
    // never becomes active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form_));
}

std::vector<SeenBox> RunClosingBoxes(const std::function<void()> &action)
{
    std::vector<SeenBox> seen;
    // The timer fires every 10 ms, including from the event loop of a modal box, so it can close
    // each box that action opens.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.push_back({box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
        // A box with an OK button is accepted through that button; any other box is rejected.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    closer.start(10);
    action();
    return seen;
}
