/*
 * Tests the main window as a user meets it: control places, captions and enabled states, tab
 * order, which keys press which button, and the keyword field's handling of long and
 * unrepresentable input. Further tests cover error boxes and the busy cursor around failing
 * handlers, fixed control places under resizing, German standard texts, scaling for a font taller
 * than the design's, screen-reader names, and how panes draw selection, bytes and tabs. Each
 * WindowTest gets a fresh ShownForm. The tables kControls and kAccessible hold the expected values
 * per control, checked in loops.
 */
#include "GuiTestSupport.h"

#include "ErrorBox.h"
#include "Exception.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QMessageBox>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

struct ControlCase
{
    const char *name;
    QRect geometry;
    const char *caption;
    bool enabled;
};

// Button3 and Button4 start disabled until a keyword is applied.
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

// A button's caption is its text, a line edit's or pane's is its content, and both start empty.
QString Caption(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    return qobject_cast<QPlainTextEdit *>(control)->toPlainText();
}

// Presses Tab on whatever has focus, steps times, and records the name of each widget that
// receives focus.
QStringList FocusWalk(int steps)
{
    QStringList names;
    for (int i = 0; i < steps; ++i) {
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
    // Ten presses from Edit1 go round once and reach Memo1 again, never landing on the disabled
    // Button3 or Button4.
    EXPECT_EQ(FocusWalk(10), QStringList({"Memo1", "Memo2", "Button1", "Button2", "Button5", "Button6", "Button7",
                                          "Button8", "Edit1", "Memo1"}));
    form->Edit1->setText("abc");
    form->Button8->setFocus();
    // Return on the focused Button8 applies the keyword, and the eleven-step walk now includes
    // both cipher buttons.
    QTest::keyClick(form->Button8, Qt::Key_Return);
    form->Edit1->setFocus();
    EXPECT_EQ(FocusWalk(11), QStringList({"Memo1", "Memo2", "Button1", "Button2", "Button3", "Button4", "Button5",
                                          "Button6", "Button7", "Button8", "Edit1"}));
}

TEST_F(WindowTest, ReturnAndSpacePressOnlyTheFocusedButton)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto &[key, modifiers] : keys) {
        form->Edit1->setText("abc");
        form->Edit1->setFocus();
        // In the field, Space types a space, while Return and keypad Enter press no default
        // button, so Button3 stays disabled.
        QTest::keyClick(form->Edit1, key, modifiers); // presses no button
        EXPECT_EQ(form->Edit1->text(), key == Qt::Key_Space ? "abc " : "abc");
        EXPECT_FALSE(form->Button3->isEnabled());

        form->Button8->setFocus();
        // With Button8 focused, each key presses it, and "abc" is applied as "ABC".
        QTest::keyClick(form->Button8, key, modifiers);
        EXPECT_EQ(form->Edit1->text(), "ABC") << key;
        EXPECT_TRUE(form->Button3->isEnabled()) << key;
    }
}

TEST_F(WindowTest, TheKeywordFieldHasNoLengthLimit)
{
    QString keyword;
    std::string normalised;
    // 25000 times "ab1!" gives 100000 characters. Only the letters survive, uppercased: 25000
    // times "AB".
    for (int i = 0; i < 25000; ++i) {
        keyword += "ab1!";
        normalised += "AB";
    }
    // Pasted through the clipboard instead of typed, so the whole 100000 characters arrive at
    // once.
    QApplication::clipboard()->setText(keyword);
    form->Edit1->setFocus();
    form->Edit1->paste();
    ASSERT_EQ(form->Edit1->text().size(), 100000);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    EXPECT_EQ(form->Edit1->Text(), normalised);
    EXPECT_TRUE(form->Button3->isEnabled());
}

TEST_F(WindowTest, EachCharacterWithoutAByteBecomesOneQuestionMarkInTheKeywordField)
{
    form->Edit1->setFocus();
    QApplication::clipboard()->setText(QString::fromUtf8("a😀b␍c♪dä"));
    form->Edit1->paste();
    // Typed as one key, the way a keyboard or an input method sends it.
    QTest::sendKeyEvent(QTest::Click, form->Edit1, Qt::Key_unknown, QString::fromUtf8("👍"), Qt::NoModifier);
    // Each pasted or typed character without a byte becomes one '?', which gives nine bytes, and
    // the cursor stands at the end at 9.
    EXPECT_EQ(form->Edit1->Text(), "a?b?c?d\xE4?");
    EXPECT_EQ(form->Edit1->cursorPosition(), 9);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    // Applying keeps only the letters A-Z: the question marks and the byte after d are dropped.
    EXPECT_EQ(form->Edit1->Text(), "ABCD");
}

TEST_F(WindowTest, EscapePressesNothing)
{
    form->Edit1->setText("abc");
    form->Button8->setFocus();
    // Escape on the focused Button8 neither presses it nor closes the window.
    QTest::keyClick(form->Button8, Qt::Key_Escape);
    EXPECT_EQ(form->Edit1->text(), "abc");
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowTest, DisabledButtonsRaiseNothing)
{
    SetPaneBytes(*form->Memo2, "bleibt");
    SetPaneBytes(*form->Memo1, "bleibt auch");
    // Both mouse clicks and a programmatic click on the disabled buttons must leave both panes as
    // they were.
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    form->Button3->click();
    EXPECT_EQ(PaneBytes(*form->Memo2), "bleibt");
    EXPECT_EQ(PaneBytes(*form->Memo1), "bleibt auch");
}

TEST_F(WindowTest, AFailingHandlerShowsOneErrorBoxAndTheWindowGoesOn)
{
    int runs = 0;
    // The replacement handler counts its runs and throws. RunClosingBoxes collects and closes
    // every box shown meanwhile.
    form->Button8->OnClick = [&runs](TObject *) {
        ++runs;
        throw Exception("Datei nicht gefunden");
    };
    const auto boxes = RunClosingBoxes([&] { QTest::mouseClick(form->Button8, Qt::LeftButton); });
    ASSERT_EQ(boxes.size(), 1u);
    // The box adds a final period to the exception's message.
    EXPECT_EQ(boxes[0].text, "Datei nicht gefunden.");
    EXPECT_EQ(boxes[0].title, QString::fromStdString(ErrorBoxTitle()));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_EQ(boxes[0].modality, Qt::ApplicationModal);
    EXPECT_EQ(runs, 1);

    // The window takes input as before.
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, "weiter");
    EXPECT_EQ(form->Edit1->text(), "weiter");
    // Restores the form's own handler, so the last check proves that normal commands still work.
    form->Button8->OnClick = Event(&*form, &TForm1::Button8Click);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    EXPECT_EQ(form->Edit1->text(), "WEITER");
}

TEST_F(WindowTest, TheFieldAndTheMenuEntryRaiseTheirEventsThroughTheErrorBoxToo)
{
    // The field's change event and the menu entry's click go through the same error box. The
    // field's text still changes even though its handler throws.
    const auto failing = [](TObject *) { throw Exception("kaputt"); };
    form->Edit1->OnChange = failing;
    form->KeywordRecoveryItem->OnClick = failing;
    EXPECT_EQ(RunClosingBoxes([&] { form->Edit1->SetText("neu"); }).size(), 1u);
    EXPECT_EQ(RunClosingBoxes([&] { form->KeywordRecoveryItem->trigger(); }).size(), 1u);
    EXPECT_EQ(form->Edit1->text(), "neu");
}

Qt::CursorShape CurrentCursor()
{
    // With no override cursor set, the arrow counts as the current one.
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
    // Both handlers saw the wait cursor, including the one that threw. Afterwards no override
    // cursor remains.
    EXPECT_EQ(during, std::vector<Qt::CursorShape>({Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WindowTest, ControlsKeepTheirPlacesWhenTheWindowChangesSize)
{
    // Resizing never moves a control. Only the scroll bars appear once the window becomes smaller
    // than the controls' extent.
    form->resize(1000, 800);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo2->geometry(), QRect(336, 48, 289, 377));
    EXPECT_FALSE(form->horizontalScrollBar()->isVisible());

    form->resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo2->geometry(), QRect(336, 48, 289, 377));
    ASSERT_TRUE(form->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(form->verticalScrollBar()->isVisible());
    // Scrolling to Button6 must bring its bottom-right corner inside the viewport.
    form->ensureWidgetVisible(form->Button6);
    const QPoint corner = form->Button6->mapTo(&*form, QPoint(form->Button6->width(), form->Button6->height()));
    EXPECT_LE(corner.x(), form->viewport()->width());
    EXPECT_LE(corner.y(), form->viewport()->height());
}

TEST(ApplicationTest, StandardTextsSpeakGerman)
{
    // Standard Qt texts must come back in German.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Speichern unter");
}

TEST_F(WindowTest, EndeClosesTheWindowWithoutAQuestion)
{
    SetPaneBytes(*form->Memo1, "nicht gespeichert");
    // Unsaved text prompts no question: no box appears and the window hides.
    const auto boxes = RunClosingBoxes([&] { QTest::mouseClick(form->Button7, Qt::LeftButton); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form->isVisible());
}

} // namespace

namespace {

int TextHeightOf(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // Height in whole pixels: the rounded-up ascent plus the rounded-up descent.
    return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

QRect ScaledRect(const QRect &designed, int textHeight)
{
    // Scales by textHeight / 13 with lround. With a height of 15, x 552 gives 636.9, so 637, and
    // width 75 gives 86.5, so 87.
    const auto scaled = [textHeight](int value) { return static_cast<int>(std::lround(value * textHeight / 13.0)); };
    return {scaled(designed.x()), scaled(designed.y()), scaled(designed.width()), scaled(designed.height())};
}

// A form whose font is not 13 pixels high: its controls are scaled.
class ScaledForm : public TForm
{
public:
    explicit ScaledForm(const QString &family)
    {
        // The client size, the font, the FontHeight property and the control are all set before
        // ReadFormDescription, which the test expects to scale the control.
        QWidget *client = ClientArea();
        client->resize(660, 535);
        client->setFont(QFont(family));
        client->setProperty("FontHeight", -11);
        control = new QWidget(client);
        control->setGeometry(552, 440, 75, 25);
        ReadFormDescription();
    }

    QWidget *control;
};

TEST(ScaledWindowTest, TheWindowKeepsItsSizeWhenTheControlsAreScaled)
{
    ScaledForm form("DejaVu Sans");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // A font no taller than 13 pixels would give a scale factor of at most 1, and the test would
    // prove nothing.
    ASSERT_GT(TextHeightOf(form.widget()->font()), 13) << "the test needs a font higher than the design's";
    EXPECT_EQ(form.control->geometry(), ScaledRect(QRect(552, 440, 75, 25), TextHeightOf(form.widget()->font())));
    // The window keeps its size while its controls grow.
    EXPECT_EQ(form.size(), QSize(652, 508));
    // The scaled controls reach beyond the client area: the scroll bars reach them.
    EXPECT_TRUE(form.horizontalScrollBar()->isVisible());
}

} // namespace

namespace {

// A screen reader's view of a control.
struct Accessible
{
    QString name;
    QString description;
};

Accessible AccessibleOf(QWidget *control)
{
    // A control without an accessible interface gives an empty name and description.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible)
        return {};
    return {accessible->text(QAccessible::Name), accessible->text(QAccessible::Description)};
}

struct AccessibleCase
{
    const char *control;
    const char *name;
    const char *description;
    const char *caption; // a button's
};

const AccessibleCase kAccessible[] = {
    {"Edit1", "Codewort", "", ""},
    {"Memo1", "Klartextfeld", "", ""},
    {"Memo2", "Geheimtextfeld", "", ""},
    {"Button1", "Klartext laden", "Lädt eine Textdatei in den Klartext", "Laden"},
    {"Button2", "Klartext speichern", "Speichert den Klartext in eine Textdatei", "Speichern"},
    {"Button3", "Verschlüsseln", "Verschlüsselt den Klartext in den Geheimtext", "Verschlüsseln"},
    {"Button4", "Entschlüsseln", "Entschlüsselt den Geheimtext in den Klartext", "Entschlüsseln"},
    {"Button5", "Geheimtext speichern", "Speichert den Geheimtext in eine Textdatei", "Speichern"},
    {"Button6", "Geheimtext laden", "Lädt eine Textdatei in den Geheimtext", "Laden"},
    {"Button7", "Programm beenden", "Beendet das Programm", "Ende"},
    {"Button8", "Codewort übernehmen", "Übernimmt das Codewort und gibt Verschlüsseln und Entschlüsseln frei", "Enter"},
};

TEST_F(WindowTest, AScreenReaderCanTellEveryControlApartByItsName)
{
    std::set<QString> seen;
    for (const auto &expected : kAccessible) {
        auto *control = form->findChild<QWidget *>(expected.control);
        ASSERT_NE(control, nullptr) << expected.control;
        const Accessible accessible = AccessibleOf(control);
        EXPECT_EQ(accessible.name, QString::fromUtf8(expected.name)) << expected.control;
        EXPECT_EQ(accessible.description, QString::fromUtf8(expected.description)) << expected.control;
        // Inserting a name that is already in the set fails, which catches duplicate names.
        EXPECT_TRUE(seen.insert(accessible.name).second) << expected.control;
        // The captions on screen stay as they are.
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption)) << expected.control;
        }
    }
    // The label names the keyword field for a screen reader, and shows no mnemonic.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(form->Edit1);
    // Exactly one label relation, and it must point to Label1.
    const auto labels = field->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), form->Label1);
    EXPECT_EQ(form->Label1->text(), "Codewort");
    // Nothing of it shows: no tool tips.
    for (const auto &expected : kAccessible)
        EXPECT_TRUE(form->findChild<QWidget *>(expected.control)->toolTip().isEmpty()) << expected.control;
}

} // namespace

namespace {

// How many pixels of a control show colour.
int PixelsOf(QWidget *control, const QColor &colour)
{
    // Counts only exact colour matches, so antialiased edges do not count.
    const QImage image = control->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST_F(WindowTest, APaneWithoutTheFocusKeepsItsSelectionButDoesNotShowIt)
{
    SetPaneBytes(*form->Memo1, "Eine Auswahl\r\nzwei Zeilen");
    // Uses the active highlight colour. After focus leaves the pane, none of it may show, yet the
    // selection itself must remain.
    const QColor highlight = form->Memo1->palette().color(QPalette::Active, QPalette::Highlight);
    form->Memo1->setFocus();
    form->Memo1->selectAll();
    ASSERT_GT(PixelsOf(form->Memo1, highlight), 100) << "a focused pane shows its selection";

    form->Edit1->setFocus();
    EXPECT_EQ(PixelsOf(form->Memo1, highlight), 0);
    // selectedText() reports the line break as U+2029.
    EXPECT_EQ(form->Memo1->textCursor().selectedText(), QString::fromUtf8("Eine Auswahl\u2029zwei Zeilen"));

    form->Memo1->setFocus();
    EXPECT_GT(PixelsOf(form->Memo1, highlight), 100);
}

TEST_F(WindowTest, APaneShowsEveryByteAsAGlyphOfItsFontAndATabAsSpaceToTheNextStop)
{
    // All but the tab, and the soft hyphen, which shows only where a line breaks.
    std::string bytes;
    // Bytes 1 to 255 without the tab and 0xAD, 253 in all; byte 0 is left out too.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\t' && byte != 0xAD)
            bytes += static_cast<char>(byte);
    }
    SetPaneBytes(*form->Memo1, bytes);
    const QString shown = form->Memo1->toPlainText();
    // Lays the text out as one line with the pane's font. Glyph index 0 is a font's missing-glyph
    // box, so every glyph must be nonzero.
    QTextLayout layout(shown, form->Memo1->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0u) << "an empty box in " << run.rawFont().familyName().toStdString();
            ++glyphs;
        }
    }
    // As many glyphs as characters, so each byte shows as exactly one glyph.
    EXPECT_EQ(glyphs, shown.size());

    SetPaneBytes(*form->Memo1, "a\tb");
    QTextLayout *tabbed = form->Memo1->document()->firstBlock().layout();
    ASSERT_GT(tabbed->lineCount(), 0);
    // From the start of the line to past the tab spans exactly one tab stop distance. The bytes
    // are also read back unchanged.
    EXPECT_EQ(tabbed->lineAt(0).cursorToX(2) - tabbed->lineAt(0).cursorToX(0), form->Memo1->tabStopDistance());
    EXPECT_EQ(PaneBytes(*form->Memo1), "a\tb");
}

} // namespace
