// "Codewort ermitteln…" in the right pane's context menu and its dialog.

#include "GuiTestSupport.h"

#include "Cipher.h"
#include "CoincidenceChart.h"
#include "KeywordDialog.h"
#include "PaneCodec.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// About 500 characters of German; the pane wraps its long lines.
const std::string kGermanText =
    "Im Herbst fahren wir jedes Jahr an die See, wo der Wind \374ber die D\374nen weht und die "
    "M\xF6wen laut \374ber dem Hafen schreien. Am ersten Abend gehen wir immer zum alten Leuchtturm "
    "und schauen zu, wie die Fischer mit ihren Booten heimkehren.\r\n"
    "Meine Gro\xDFmutter erz\xE4hlt dann Geschichten von fr\374her, als sie selbst noch ein Kind war "
    "und mit ihrem Bruder am Strand nach Muscheln suchte. Wir h\xF6ren ihr gerne zu, bis es dunkel "
    "wird und die Lichter der Stadt angehen.";

std::string Folded(std::string text)
{
    FoldToUpper(text);
    return text;
}

// The characters of the text, folded, without its line breaks.
std::string FoldedCharacters(std::string text = kGermanText)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 2);
    return Folded(text);
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string joined;
    for (const std::string &line : lines)
        joined += line;
    return joined;
}

// The first display lines of a pane deciphered with keyword, as the preview
// shows them.
QString Deciphered(const std::vector<std::string> &lines, const std::string &keyword)
{
    KeywordCipher cipher(keyword, CipherDirection::Decrypt);
    QStringList shown;
    for (std::size_t i = 0; i < lines.size() && i < KeywordDialog::PreviewLines; ++i) {
        std::string line = Folded(lines[i]);
        cipher.ApplyToLine(line);
        shown << QString::fromLatin1(line.data(), static_cast<int>(line.size()));
    }
    return shown.join('\n');
}

// Finds a child of the given widget type by its accessible name, and the first match wins. When
// nothing matches, it records a non-fatal failure and returns null, so callers assert on the
// pointers before using them.
template <class Widget>
Widget *Named(QWidget *dialog, const QString &accessibleName)
{
    for (Widget *child : dialog->findChildren<Widget *>())
        if (child->accessibleName() == accessibleName)
            return child;
    ADD_FAILURE() << "no widget named " << accessibleName.toStdString();
    return nullptr;
}

// Matches the visible caption exactly against text(). When no button matches, it records a failure
// and returns null.
QPushButton *Button(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// What the dialog says below the candidates.
QString Verdict(QWidget *dialog)
{
    // Skips labels with a buddy, because those caption a field, and skips empty labels. It joins
    // the remaining texts with nothing in between, which gives the dialog's message as one string.
    QString said;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->buddy() == nullptr && !label->text().isEmpty())
            said += label->text();
    return said;
}

// Waits until the dialog is active and shows the analysis of its text.
void WaitForAnalysis(QWidget *dialog)
{
    // The progress bar being hidden is taken as the end of the analysis, and the wait allows up to
    // 60000 ms. Because these ASSERTs are in a void helper, a failure only returns from the
    // helper, and the caller goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto *progress = dialog->findChild<QProgressBar *>();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isHidden(); }, 60000)) << "the analysis did not end";
}

QString Cell(QTableWidget *table, int row, int column)
{
    // An empty cell gives an empty string, so a comparison fails instead of dereferencing null.
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

int SelectedRow(QTableWidget *table)
{
    // Gives -1 when no row or more than one row is selected, so expecting 0 also proves that
    // exactly the first row is selected.
    const auto rows = table->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

class KeywordRecoveryTest : public testing::Test
{
protected:
    // The German text in the left pane and its cipher text in the right.
    void Encrypt(const QString &keyword, const std::string &plain = kGermanText)
    {
        // The order matters. Button8 applies the keyword and enables the cipher buttons, and only
        // then can Button3 encrypt the left pane into the right one.
        SetPaneBytes(*form->Memo1, plain);
        form->Edit1->setText(keyword);
        form->Button8->click();
        form->Button3->click();
    }

    QAction *MenuEntry()
    {
        // Builds a fresh context menu for the right pane and takes its last action, where the
        // recovery entry is expected. It gives null for an empty menu.
        std::unique_ptr<QMenu> menu(form->Memo2->CreateContextMenu());
        const auto entries = menu->actions();
        return entries.isEmpty() ? nullptr : entries.back();
    }

    // Chooses the menu entry; respond answers the dialog that it opens.
    void FindKeyword(const ModalResponse &respond)
    {
        // RunAnswering triggers the entry while respond handles the modal dialog it opens.
        // Afterwards no KeywordDialog may remain a child of the form, so every way out must
        // destroy the dialog.
        QAction *entry = MenuEntry();
        ASSERT_NE(entry, nullptr);
        RunAnswering([&] { entry->trigger(); }, {respond});
        EXPECT_EQ(form->findChild<KeywordDialog *>(), nullptr) << "the dialog outlived the command";
    }

    ShownForm form;
};

TEST_F(KeywordRecoveryTest, TheRightPaneOnlyHasTheEntryAfterItsStandardOnes)
{
    std::unique_ptr<QMenu> menu(form->Memo2->CreateContextMenu());
    const auto entries = menu->actions();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.back()->text(), "Codewort &ermitteln…");
    EXPECT_TRUE(entries[entries.size() - 2]->isSeparator());
    EXPECT_FALSE(entries.front()->text().isEmpty()); // Qt's own entries come first
    // Its mnemonic is no other entry's.
    const QRegularExpression mnemonic("&([^&])");
    // mid leaves out the last entry, the recovery entry itself.
    for (QAction *entry : entries.mid(0, entries.size() - 1)) {
        const auto match = mnemonic.match(entry->text());
        if (match.hasMatch()) {
            EXPECT_NE(match.captured(1).toLower(), "e") << entry->text().toStdString();
        }
    }

    // The left pane's menu must not offer the entry at all.
    std::unique_ptr<QMenu> left(form->Memo1->CreateContextMenu());
    for (QAction *entry : left->actions())
        EXPECT_NE(entry->text(), "Codewort &ermitteln…");

    // A right click shows that menu.
    QWidget *area = form->Memo2->viewport();
    // A Mouse-reason context menu event sent to the viewport stands in for a right click. The
    // popup it opens is found as the active popup and closed, so it does not linger.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area, &click);
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->actions().back()->text(), "Codewort &ermitteln…");
    shown->close();
}

TEST_F(KeywordRecoveryTest, TheDialogShowsTheEvidenceAndTheBestCandidate)
{
    Encrypt("Nordsee");
    // Small letters count as their capitals, as "Entschlüsseln" folds them.
    std::string cipher = PaneBytes(*form->Memo2);
    // Adding 32 turns each capital into its small letter, for example 'N' (78) into 'n' (110). The
    // analysis must fold case to still find NORDSEE.
    std::transform(cipher.begin(), cipher.end(), cipher.begin(), [](char c) { return IsCapital(c) ? c + 32 : c; });
    SetPaneBytes(*form->Memo2, cipher);
    // Taken after the lowercase rewrite. Deciphered folds these lines again before deciphering
    // them.
    const std::vector<std::string> cipherLines = form->Memo2->Lines.GetAll();
    FindKeyword([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Codewort ermitteln");
        EXPECT_TRUE(dialog->isModal());
        WaitForAnalysis(dialog);

        auto *chart = Named<CoincidenceChart>(dialog, "Koinzidenzen je Codewortlänge");
        auto *table = Named<QTableWidget>(dialog, "Kandidaten");
        auto *preview = Named<QPlainTextEdit>(dialog, "Vorschau");
        ASSERT_TRUE(chart && table && preview);

        // The chart holds one rate per length up to LongestCharted. The chosen length 7 is the
        // number of letters in NORDSEE.
        EXPECT_EQ(chart->Rates().size(), KeyAnalysis::LongestCharted);
        EXPECT_EQ(chart->ChosenLength(), 7u);
        // The chosen length's bar stands out in the highlight colour.
        const QImage picture = chart->grab().toImage();
        const QRgb highlight = chart->palette().color(QPalette::Highlight).rgb();
        bool highlighted = false;
        for (int y = 0; y < picture.height() && !highlighted; ++y)
            for (int x = 0; x < picture.width() && !highlighted; ++x)
                highlighted = picture.pixel(x, y) == highlight;
        EXPECT_TRUE(highlighted);

        const QStringList columns{"Codewort", "Länge", "Sicherheit", "Sprache"};
        ASSERT_EQ(table->columnCount(), columns.size());
        for (int column = 0; column < columns.size(); ++column)
            EXPECT_EQ(table->horizontalHeaderItem(column)->text(), columns[column]);
        // At least two rows, so there is a runner-up next to the preselected best candidate.
        ASSERT_GE(table->rowCount(), 2);
        EXPECT_EQ(SelectedRow(table), 0);
        EXPECT_EQ(Cell(table, 0, 0), "NORDSEE");
        EXPECT_EQ(Cell(table, 0, 1), "7");
        // The cell must read digits, a space and a percent sign, for example "97 %". The number is
        // then compared with ConfidentPercent.
        const auto confidence = QRegularExpression("^(\\d+) %$").match(Cell(table, 0, 2));
        ASSERT_TRUE(confidence.hasMatch()) << Cell(table, 0, 2).toStdString();
        EXPECT_GE(confidence.captured(1).toInt(), ConfidentPercent);
        EXPECT_EQ(Cell(table, 0, 3), "Deutsch");
        EXPECT_FALSE(Verdict(dialog).contains("unsicher"));

        // The preview: the first lines deciphered, the German text again.
        const QString shown = preview->toPlainText();
        EXPECT_EQ(shown, Deciphered(cipherLines, "NORDSEE"));
        // The preview, with its line breaks removed and turned back into bytes, must begin with
        // the first 100 folded characters of the original text. rfind(x, 0) == 0 is a starts-with
        // test.
        const std::string characters = BytesFromWidgetText(QString(shown).remove('\n'));
        EXPECT_GT(characters.size(), 100u);
        EXPECT_EQ(FoldedCharacters().rfind(characters.substr(0, 100), 0), 0u) << characters;

        Button(dialog, "Abbrechen")->click();
    });
}

TEST_F(KeywordRecoveryTest, ThePreviewAndTheChoiceFollowTheSelection)
{
    Encrypt("Nordsee");
    const std::vector<std::string> cipherLines = form->Memo2->Lines.GetAll();
    std::string second;
    FindKeyword([&](QWidget *dialog) {
        WaitForAnalysis(dialog);
        auto *table = Named<QTableWidget>(dialog, "Kandidaten");
        auto *preview = Named<QPlainTextEdit>(dialog, "Vorschau");
        ASSERT_TRUE(table && preview);
        ASSERT_GE(table->rowCount(), 2);
        // Selecting another row must redraw the preview with that candidate's keyword.
        table->selectRow(1);
        second = Cell(table, 1, 0).toStdString();
        EXPECT_EQ(preview->toPlainText(), Deciphered(cipherLines, second));
        // Far from the right keyword, so far from certain.
        const int confidence = Cell(table, 1, 2).section(' ', 0, 0).toInt();
        EXPECT_EQ(Verdict(dialog).contains("unsicher"), confidence < ConfidentPercent) << confidence;
        Button(dialog, "Übernehmen")->click();
    });
    // Checked after the dialog has closed, using the keyword that was captured inside it.
    EXPECT_NE(second, "NORDSEE");
    EXPECT_EQ(form->Edit1->Text(), second);
    EXPECT_TRUE(form->Button4->isEnabled());
}

// What each way out of the dialog leaves in the window.
TEST_F(KeywordRecoveryTest, EachButtonDoesItsOwnAndNoMore)
{
    // leave closes the dialog one way. applied means the keyword field gets NORDSEE and both
    // cipher buttons are enabled. decrypted means the left pane receives the plain text and the
    // right pane is folded.
    struct Case
    {
        const char *name;
        std::function<void(QWidget *)> leave;
        bool applied;
        bool decrypted;
    };
    const Case cases[] = {
        {"Übernehmen", [](QWidget *d) { Button(d, "Übernehmen")->click(); }, true, false},
        {"Return",
         [](QWidget *d) {
             // Return goes to whichever widget has focus, which exercises the dialog's default
             // button.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             (void)d;
         },
         true, false},
        {"Entschlüsseln", [](QWidget *d) { Button(d, "Entschlüsseln")->click(); }, true, true},
        {"Abbrechen", [](QWidget *d) { Button(d, "Abbrechen")->click(); }, false, false},
        {"Escape", [](QWidget *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false, false},
    };
    Encrypt("Nordsee");
    const std::string cipher = PaneBytes(*form->Memo2);
    // Each case resets both panes and the keyword field so that the cases stay independent.
    // "falsch" is typed but not applied, so Button3 must still be disabled.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetPaneBytes(*form->Memo1, "links");
        SetPaneBytes(*form->Memo2, cipher);
        form->Edit1->setText("falsch");
        ASSERT_FALSE(form->Button3->isEnabled());
        FindKeyword([&](QWidget *dialog) {
            WaitForAnalysis(dialog);
            c.leave(dialog);
        });
        EXPECT_EQ(form->Edit1->text(), c.applied ? "NORDSEE" : "falsch");
        EXPECT_EQ(form->Button3->isEnabled(), c.applied);
        EXPECT_EQ(form->Button4->isEnabled(), c.applied);
        // The left pane's display lines, joined without separators, must equal the folded text
        // with its CRLF removed.
        if (c.decrypted)
            EXPECT_EQ(Joined(form->Memo1->Lines.GetAll()), FoldedCharacters());
        else
            EXPECT_EQ(PaneBytes(*form->Memo1), "links");
        // Decrypting also folds the right pane in place, so the expected text is the folded
        // cipher.
        EXPECT_EQ(PaneBytes(*form->Memo2), c.decrypted ? Folded(cipher) : cipher);
    }
}

// Without enough letters the dialog says why and offers no keyword.
TEST_F(KeywordRecoveryTest, ATextWithoutEnoughLettersIsSaidSo)
{
    // The third text has only the four letters X, q, Z and A, fewer than the eight the message
    // demands. The first text has digits, punctuation and bytes outside A-Z, and no letter in that
    // range.
    const struct
    {
        const char *text;
        const char *said;
    } cases[] = {
        {"1234 \xC4\xD6\xDC!", "Der Geheimtext enthält keinen Buchstaben A-Z."},
        {"", "Der Geheimtext enthält keinen Buchstaben A-Z."},
        {"Xq, 12 ZA!", "Der Geheimtext enthält zu wenige Buchstaben A-Z, um ein Codewort zu ermitteln: Es braucht "
                       "mindestens 8."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SetPaneBytes(*form->Memo2, c.text);
        form->Edit1->setText("ALT");
        // Applying "ALT" enables Button3, and the test checks that the cancelled dialog leaves it
        // so.
        form->Button8->click();
        FindKeyword([&](QWidget *dialog) {
            WaitForAnalysis(dialog);
            EXPECT_EQ(Verdict(dialog), QString::fromUtf8(c.said));
            EXPECT_EQ(Named<QTableWidget>(dialog, "Kandidaten")->rowCount(), 0);
            EXPECT_TRUE(Named<QPlainTextEdit>(dialog, "Vorschau")->toPlainText().isEmpty());
            EXPECT_FALSE(Button(dialog, "Übernehmen")->isEnabled());
            EXPECT_FALSE(Button(dialog, "Entschlüsseln")->isEnabled());
            // Return takes nothing: the dialog stays.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());
            Button(dialog, "Abbrechen")->click();
        });
        EXPECT_EQ(form->Edit1->text(), "ALT");
        EXPECT_TRUE(form->Button3->isEnabled());
    }
}

TEST_F(KeywordRecoveryTest, AShortTextsBestGuessIsCalledUncertain)
{
    // The plain text has 16 letters. That clears the minimum of eight but is too short for a
    // confident keyword.
    Encrypt("Katze", "Der Hund bellt laut");
    FindKeyword([&](QWidget *dialog) {
        WaitForAnalysis(dialog);
        auto *table = Named<QTableWidget>(dialog, "Kandidaten");
        ASSERT_GE(table->rowCount(), 1);
        EXPECT_EQ(SelectedRow(table), 0);
        EXPECT_LT(Cell(table, 0, 2).section(' ', 0, 0).toInt(), ConfidentPercent);
        EXPECT_EQ(Verdict(dialog), "Dieses Codewort ist unsicher: Seine Sicherheit liegt unter 90 %.");
        EXPECT_TRUE(Button(dialog, "Übernehmen")->isEnabled());
        Button(dialog, "Abbrechen")->click();
    });
}

// The dialog works on the text as it was when it opened.
TEST_F(KeywordRecoveryTest, ChangingThePaneMeanwhileChangesNothing)
{
    Encrypt("Nordsee");
    const std::vector<std::string> cipherLines = form->Memo2->Lines.GetAll();
    FindKeyword([&](QWidget *dialog) {
        // The right pane is overwritten after the dialog has opened. The results must still come
        // from the text the dialog took at the start.
        SetPaneBytes(*form->Memo2, "Ganz anderer Text, mit dem Codewort AB verschluesselt");
        WaitForAnalysis(dialog);
        auto *table = Named<QTableWidget>(dialog, "Kandidaten");
        ASSERT_GE(table->rowCount(), 1);
        EXPECT_EQ(Cell(table, 0, 0), "NORDSEE");
        EXPECT_EQ(Named<QPlainTextEdit>(dialog, "Vorschau")->toPlainText(), Deciphered(cipherLines, "NORDSEE"));
        Button(dialog, "Übernehmen")->click();
    });
    EXPECT_EQ(form->Edit1->text(), "NORDSEE");
}

// A long analysis shows its progress while the window goes on, and
// Abbrechen stops it: the dialog closes and takes its thread along.
TEST_F(KeywordRecoveryTest, ALongAnalysisShowsProgressAndCanBeCancelled)
{
    std::string plain;
    // Repeats the folded text plus CRLF until it reaches at least 200000 bytes, so the analysis
    // runs long enough to report intermediate progress.
    while (plain.size() < 200000)
        plain += FoldedCharacters() + "\r\n";
    Encrypt("Nordsee", plain);
    const std::string cipher = PaneBytes(*form->Memo2);
    form->Edit1->setText("ALT");

    // Once to its end, watching the progress bar.
    QList<int> progress;
    FindKeyword([&](QWidget *dialog) {
        auto *bar = dialog->findChild<QProgressBar *>();
        ASSERT_NE(bar, nullptr);
        // Records every value the progress bar takes during the first run.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { progress << value; });
        WaitForAnalysis(dialog);
        EXPECT_EQ(Cell(Named<QTableWidget>(dialog, "Kandidaten"), 0, 0), "NORDSEE");
        Button(dialog, "Abbrechen")->click();
    });
    ASSERT_FALSE(progress.isEmpty());
    // At least one value lies strictly between 0 and 100, and the values never go down.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int value) { return value > 0 && value < 100; }));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Once cancelled while it runs.
    QPointer<QThread> worker;
    FindKeyword([&](QWidget *dialog) {
        // This time Abbrechen is clicked at once, while the worker QThread is still running and
        // Übernehmen is still disabled.
        worker = dialog->findChild<QThread *>();
        ASSERT_FALSE(worker.isNull());
        EXPECT_TRUE(worker->isRunning());
        EXPECT_TRUE(dialog->findChild<QProgressBar *>()->isVisible());
        EXPECT_FALSE(Button(dialog, "Übernehmen")->isEnabled());
        Button(dialog, "Abbrechen")->click();
    });
    // The QPointer turns null once the QThread is destroyed. This proves that closing the dialog
    // also disposed of its thread, while the keyword field and the right pane stay untouched.
    EXPECT_TRUE(worker.isNull());
    EXPECT_EQ(form->Edit1->text(), "ALT");
    EXPECT_EQ(PaneBytes(*form->Memo2), cipher);
}

} // namespace
