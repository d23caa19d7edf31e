/*
 * Checks the main form against its fixed design: control places, captions, enabled states, fonts,
 * focus order and keys. It also checks how the form reports a failing command and shows the busy
 * cursor while a command runs. Tests use ShownForm so the form is shown and active, and some swap
 * a button's OnClick to make a command record state or throw. A second part builds a form whose
 * font is not the design's 13 pixels high, to check that controls are scaled while the window size
 * stays fixed.
 */
#include "GuiTestSupport.h"

#include "core/Exception.h"
#include "platform/TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ControlCase
{
    const char *name;
    QRect geometry;
    const char *caption;
    bool enabled;
};

// Places are client coordinates in pixels. Only Button3 and Button4 start disabled, and captions
// are UTF-8.
const ControlCase kControls[] = {
    {"Edit1", {120, 16, 329, 21}, "", true},
    {"Memo1", {24, 48, 289, 377}, "", true},
    {"Memo2", {336, 48, 289, 377}, "", true},
    {"Button1", {24, 440, 75, 25}, "Laden", true},
    {"Button2", {112, 440, 75, 25}, "Speichern", true},
    {"Button3", {200, 440, 75, 25}, "Verschlüsseln", false},
    {"Button4", {376, 440, 75, 25}, "Entschlüsseln", false},
    {"Button5", {464, 440, 75, 25}, "Speichern", true},
    {"Button6", {552, 440, 75, 25}, "Laden", true},
    {"Button7", {552, 16, 75, 25}, "Ende", true},
    {"Button8", {464, 16, 75, 25}, "Enter", true},
};

QString Caption(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    // Buttons give their label, and line edits and panes give their text, so one caption column
    // covers all the controls.
    return qobject_cast<QPlainTextEdit *>(control)->toPlainText();
}

QStringList FocusWalk(int steps)
{
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        // Tab goes to whichever widget has focus now, so each step moves on from the previous one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << QApplication::focusWidget()->objectName();
    }
    return names;
}

class WindowTest : public testing::Test
{
protected:
    ShownForm form;
};

TEST_F(WindowTest, ControlsStartAtTheirDesignedPlacesWithCaptionsAndStates)
{
    EXPECT_EQ(form->windowTitle(), "Ririvavur");
    EXPECT_EQ(form->pos(), QPoint(193, 125));
    for (const auto &control : kControls) {
        auto *widget = form->findChild<QWidget *>(control.name);
        ASSERT_NE(widget, nullptr) << control.name;
        EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
        EXPECT_EQ(Caption(widget), QString::fromUtf8(control.caption)) << control.name;
        EXPECT_EQ(widget->isEnabled(), control.enabled) << control.name;
    }
    EXPECT_EQ(form->Label1->text(), "Codewort");
    EXPECT_EQ(form->Label1->pos(), QPoint(24, 16));
    EXPECT_EQ(form->Label1->focusPolicy(), Qt::NoFocus);
    EXPECT_GE(form->Label1->width(), QFontMetrics(form->Label1->font()).horizontalAdvance("Codewort"));
    EXPECT_EQ(form->Label1->font().pixelSize(), 19);
    EXPECT_EQ(form->Memo1->font().pixelSize(), 11);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
}

TEST_F(WindowTest, TabSkipsTheDisabledCipherButtonsUntilEnterEnablesThem)
{
    // Label1 takes no focus, and the disabled Button3 and Button4 are skipped. After Edit1 the
    // walk wraps back to Memo1.
    EXPECT_EQ(FocusWalk(10), QStringList({"Memo1", "Memo2", "Button1", "Button2", "Button5", "Button6",
                                                 "Button7", "Button8", "Edit1", "Memo1"}));
    form->Edit1->setText("abc");
    form->Button8->setFocus();
    // Return on Button8 with text in Edit1 enables Button3 and Button4, which then join the order
    // between Button2 and Button5.
    QTest::keyClick(form->Button8, Qt::Key_Return);
    form->Edit1->setFocus();
    EXPECT_EQ(FocusWalk(11), QStringList({"Memo1", "Memo2", "Button1", "Button2", "Button3", "Button4",
                                                 "Button5", "Button6", "Button7", "Button8", "Edit1"}));
}

TEST_F(WindowTest, ReturnAndSpacePressOnlyTheFocusedButton)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        form->Edit1->setText("abc");
        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, Qt::Key_Return); // presses no button
        EXPECT_EQ(form->Edit1->text(), "abc");
        EXPECT_FALSE(form->Button3->isEnabled());

        form->Button8->setFocus();
        QTest::keyClick(form->Button8, key);
        // Button8's handler folds Edit1 to capitals and enables Button3, so "ABC" proves that the
        // key pressed the button.
        EXPECT_EQ(form->Edit1->text(), "ABC") << key;
        EXPECT_TRUE(form->Button3->isEnabled()) << key;
    }
}

TEST_F(WindowTest, EscapePressesNothing)
{
    form->Edit1->setText("abc");
    form->Button8->setFocus();
    QTest::keyClick(form->Button8, Qt::Key_Escape);
    EXPECT_EQ(form->Edit1->text(), "abc");
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowTest, DisabledButtonsRaiseNothing)
{
    SetPaneBytes(*form->Memo2, "bleibt");
    SetPaneBytes(*form->Memo1, "bleibt auch");
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    // Neither a mouse click nor click() runs a disabled button's handler, so both panes stay as
    // they were.
    form->Button3->click();
    EXPECT_EQ(PaneBytes(*form->Memo2), "bleibt");
    EXPECT_EQ(PaneBytes(*form->Memo1), "bleibt auch");
}

TEST_F(WindowTest, AFailingHandlerShowsOneErrorBoxAndTheWindowGoesOn)
{
    int runs = 0;
    // The handler throws each time it runs. The counter shows it ran once, so the error is
    // reported without running the handler again.
    form->Button8->OnClick = [&runs](TObject *) {
        ++runs;
        throw Exception("Datei nicht gefunden");
    };
    const auto boxes = RunClosingBoxes([&] { QTest::mouseClick(form->Button8, Qt::LeftButton); });
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is the exception's message with a full stop added.
    EXPECT_EQ(boxes[0].text, "Datei nicht gefunden.");
    EXPECT_EQ(boxes[0].title, QString::fromStdString(Application->Title()));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_EQ(boxes[0].modality, Qt::ApplicationModal);
    EXPECT_EQ(runs, 1);

    // The window takes input as before.
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, "weiter");
    EXPECT_EQ(form->Edit1->text(), "weiter");
    // The form's own handler is put back to show that clicks still reach it after the error.
    form->Button8->OnClick = Event(&*form, &TForm1::Button8Click);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    EXPECT_EQ(form->Edit1->text(), "WEITER");
}

Qt::CursorShape CurrentCursor()
{
    // No override cursor means the normal arrow.
    return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

TEST_F(WindowTest, CommandsShowTheBusyCursorUntilTheyEndFailedOrNot)
{
    std::vector<Qt::CursorShape> during;
    form->Button8->OnClick = [&during](TObject *) { during.push_back(CurrentCursor()); };
    form->Button7->OnClick = [&during](TObject *) {
        during.push_back(CurrentCursor());
        throw Exception("kaputt");
    };
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    const auto boxes = RunClosingBoxes([&] { QTest::mouseClick(form->Button7, Qt::LeftButton); });
    // Both handlers saw the wait cursor, the one that threw included, and no override cursor is
    // left afterwards.
    EXPECT_EQ(during, std::vector<Qt::CursorShape>({Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WindowTest, ControlsKeepTheirPlacesWhenTheWindowChangesSize)
{
    // Controls keep absolute places, so enlarging the window leaves Memo2 where it was designed
    // and needs no scroll bar.
    form->resize(1000, 800);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo2->geometry(), QRect(336, 48, 289, 377));
    EXPECT_FALSE(form->horizontalScrollBar()->isVisible());

    // Shrinking below the designed size keeps every place and brings in scroll bars instead.
    form->resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo2->geometry(), QRect(336, 48, 289, 377));
    ASSERT_TRUE(form->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(form->verticalScrollBar()->isVisible());
    form->ensureWidgetVisible(form->Button6);
    // This is Button6's bottom-right corner in the form's coordinates. After ensureWidgetVisible,
    // it must lie within the viewport.
    const QPoint corner = form->Button6->mapTo(&*form, QPoint(form->Button6->width(), form->Button6->height()));
    EXPECT_LE(corner.x(), form->viewport()->width());
    EXPECT_LE(corner.y(), form->viewport()->height());
}

TEST(ApplicationTest, StandardTextsSpeakGerman)
{
    // Qt's own texts are looked up under the QPlatformTheme and QFileDialog contexts and must come
    // back German.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Speichern unter");
}

TEST_F(WindowTest, EndeClosesTheWindowWithoutAQuestion)
{
    SetPaneBytes(*form->Memo1, "nicht gespeichert");
    const auto boxes = RunClosingBoxes([&] { QTest::mouseClick(form->Button7, Qt::LeftButton); });
    // Closing with unsaved text in a pane asks nothing and shows no box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form->isVisible());
}

} // namespace

namespace {

int TextHeightOf(const QFont &font)
{
    // Ascent and descent are each rounded up before adding, so the height is a whole number of
    // pixels.
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

QRect ScaledRect(const QRect &designed, int textHeight)
{
    // Each value is scaled by textHeight/13 and rounded. For a height of 15, x = 552 becomes
    // lround(552 * 15 / 13) = lround(636.92) = 637.
    const auto scaled = [textHeight](int value) { return static_cast<int>(std::lround(value * textHeight / 13.0)); };
    return {scaled(designed.x()), scaled(designed.y()), scaled(designed.width()), scaled(designed.height())};
}

// A form whose font is not 13 pixels high: its controls are scaled.
class ScaledForm : public TForm
{
public:
    explicit ScaledForm(const QString &family)
    {
        // The client size, font, FontHeight property and the one control are all set before
        // ReadFormDescription runs, and the test then finds the control's geometry scaled.
        QWidget *client = ClientArea();
        client->resize(660, 535);
        client->setFont(QFont(family));
        client->setProperty("FontHeight", -11);
        control = new QWidget(client);
        control->setGeometry(552, 440, 75, 25);
        ReadFormDescription();
    }

    // This is the only child control, placed where Button6 is designed.
    QWidget *control;
};

TEST(ScaledWindowTest, TheWindowKeepsItsSizeWhenTheControlsAreScaled)
{
    ScaledForm form("DejaVu Sans");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // With a text height of 13 or less, the control would not grow and the test would show
    // nothing.
    ASSERT_GT(TextHeightOf(form.widget()->font()), 13) << "the test needs a font higher than the design's";
    EXPECT_EQ(form.control->geometry(), ScaledRect(QRect(552, 440, 75, 25), TextHeightOf(form.widget()->font())));
    // The window stays 652 by 508 although the control grew.
    EXPECT_EQ(form.size(), QSize(652, 508));
    // The scaled controls reach beyond the client area: the scroll bars reach them.
    EXPECT_TRUE(form.horizontalScrollBar()->isVisible());
}

} // namespace
