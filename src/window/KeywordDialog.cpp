/*
 * Builds the key recovery dialog and runs the analysis of the cipher lines on a QThread of its own
 * while the window stays usable. The lines and the cancel flag sit in an Analysis object that the
 * dialog owns and the thread reads, and the thread writes its result there. Progress comes back
 * through the queued Progressed signal. When the thread finishes, ShowAnalysis fills the chart and
 * the candidate table and selects the first row, and the selection change runs ShowSelected, which
 * previews the decryption and enables the buttons. Run shows the dialog modally and returns the
 * button pressed; the destructor cancels the thread and waits for it.
 */
#include "KeywordDialog.h"

#include "ActiveWindowReturn.h"
#include "Cipher.h"
#include "CoincidenceChart.h"
#include "PaneCodec.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

// What the analysing thread reads and writes. The dialog waits for the
// thread before this goes, so the thread never sees it freed.
struct KeywordDialog::Analysis
{
    // Filled in the constructor before the thread starts, then only read, by the thread and by
    // ShowSelected, so both can use it without a lock.
    std::vector<std::string> CipherLines;
    // Atomic because the dialog's thread sets it in the destructor while the analysis reads it
    // through KeyAnalysisOptions::Cancel.
    std::atomic<bool> Cancel{false};
    // Written by the thread as its last step; the dialog reads it only in ShowAnalysis, which runs
    // after QThread::finished, and later.
    KeyAnalysis Result;
};

namespace {

QString LanguageName(Language language)
{
    // Every language other than German is named as English.
    return language == Language::German ? QStringLiteral("Deutsch") : QStringLiteral("Englisch");
}

QTableWidgetItem *Cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The table takes ownership of the item once setItem receives it.
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(alignment);
    return cell;
}

} // namespace

KeywordDialog::KeywordDialog(std::vector<std::string> cipherLines, QWidget *parent)
    : QDialog(parent), analysis_(std::make_unique<Analysis>())
{
    analysis_->CipherLines = std::move(cipherLines);
    setWindowTitle(QStringLiteral("Codewort ermitteln"));

    chart_ = new CoincidenceChart(this);

    candidates_ = new QTableWidget(0, 4, this);
    candidates_->setAccessibleName(QStringLiteral("Kandidaten"));
    candidates_->setHorizontalHeaderLabels(
        {QStringLiteral("Codewort"), QStringLiteral("Länge"), QStringLiteral("Sicherheit"), QStringLiteral("Sprache")});
    candidates_->verticalHeader()->hide();
    candidates_->setSelectionBehavior(QAbstractItemView::SelectRows);
    candidates_->setSelectionMode(QAbstractItemView::SingleSelection);
    candidates_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keyword takes what the other columns leave; a long one is cut
    // short rather than hiding them behind a scroll bar.
    candidates_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 stretches while the other three fit their contents, so only the keyword column
    // gives way when the dialog is narrow.
    candidates_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    candidates_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    candidates_->setTabKeyNavigation(false);

    preview_ = new QPlainTextEdit(this);
    preview_->setAccessibleName(QStringLiteral("Vorschau"));
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_->setFocusPolicy(Qt::NoFocus);

    verdict_ = new QLabel(this);
    verdict_->setWordWrap(true);
    // Room for the longest sentence it says, so the dialog need not grow.
    verdict_->setMinimumHeight(verdict_->fontMetrics().lineSpacing() * 2);
    verdict_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setAccessibleName(QStringLiteral("Fortschritt"));

    auto *buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole);
    decrypt_ = buttons->addButton(QStringLiteral("Entschlüsseln"), QDialogButtonBox::ActionRole);
    cancel_ = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // Enter presses "Übernehmen". Both action buttons stay disabled until ShowSelected finds a
    // selected candidate.
    apply_->setDefault(true);
    apply_->setEnabled(false);
    decrypt_->setEnabled(false);
    // choice_ is set before accept so that Run returns it; "Abbrechen" or closing the window
    // leaves it at Nothing.
    connect(apply_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Apply;
        accept();
    });
    connect(decrypt_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Decrypt;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *candidatesTitle = new QLabel(QStringLiteral("Kandidaten"), this);
    candidatesTitle->setBuddy(candidates_);
    auto *previewTitle = new QLabel(QStringLiteral("Vorschau"), this);
    previewTitle->setBuddy(preview_);
    auto *candidatesColumn = new QVBoxLayout;
    candidatesColumn->addWidget(candidatesTitle);
    candidatesColumn->addWidget(candidates_);
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(previewTitle);
    previewColumn->addWidget(preview_);
    auto *lower = new QHBoxLayout;
    lower->addLayout(candidatesColumn, 3);
    lower->addLayout(previewColumn, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 3);
    layout->addLayout(lower, 2);
    layout->addWidget(progress_);
    layout->addWidget(verdict_);
    layout->addWidget(buttons);

    // Also reached through selectRow(0) in ShowAnalysis, so the first candidate's preview appears
    // without a click.
    connect(candidates_, &QTableWidget::itemSelectionChanged, this, &KeywordDialog::ShowSelected);
    // Queued: the thread sends, the dialog's own thread shows.
    connect(this, &KeywordDialog::Progressed, progress_, &QProgressBar::setValue, Qt::QueuedConnection);
    candidates_->setFocus();
    // Started last, once every widget that ShowAnalysis and the progress signal touch exists.
    StartAnalysis();
}

KeywordDialog::~KeywordDialog()
{
    // Cancel is set before the wait: waiting first would let the analysis run to its end. worker_
    // is never null here because the constructor always calls StartAnalysis.
    analysis_->Cancel = true;
    worker_->wait();
}

void KeywordDialog::StartAnalysis()
{
    verdict_->setText(QStringLiteral("Das Codewort wird ermittelt …"));
    Analysis *analysis = analysis_.get();
    // The thread gets a raw pointer to the Analysis. This is only sound because the destructor
    // waits for the thread before analysis_ is freed.
    worker_ = QThread::create([this, analysis] {
        KeyAnalysisOptions options;
        options.Cancel = &analysis->Cancel;
        // Local to this run of the thread. Progressed is sent only when the rounded percent
        // differs from the last one sent: shares of 0.121 and 0.124 both round to 12 and cause one
        // signal.
        int shown = -1;
        options.Progress = [this, &shown](double share) {
            // A share below 0 shows as 0 %, and one above 1 shows as 100 %.
            const int percent = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 100));
            if (percent != shown) {
                shown = percent;
                emit Progressed(percent);
            }
        };
        analysis->Result = AnalyseCipherText(analysis->CipherLines, options);
    });
    // Being a child of the dialog, the QThread object goes away with the dialog, after the
    // destructor has waited for it.
    worker_->setParent(this);
    // finished is sent from the worker thread. ShowAnalysis still runs in the dialog's thread,
    // because the dialog lives there.
    connect(worker_, &QThread::finished, this, &KeywordDialog::ShowAnalysis);
    worker_->start();
}

void KeywordDialog::ShowAnalysis()
{
    const KeyAnalysis &result = analysis_->Result;
    // A cancelled analysis leaves the widgets as they are.
    if (result.Cancelled)
        return;
    progress_->hide();

    std::vector<CoincidenceChart::Level> levels;
    // The language level is drawn only when it is positive; the random level is always drawn.
    if (result.LanguageLevel > 0)
        levels.push_back({result.LanguageLevel, LanguageName(result.ChosenLanguage)});
    levels.push_back({result.RandomLevel, QStringLiteral("Zufall")});
    // The chart is filled before the letter check, so it shows the rates even when the verdict
    // below says there are too few letters.
    chart_->SetRates(result.CoincidenceRates, std::move(levels), result.ChosenLength);

    // With None or TooFew the table stays empty and nothing is selected, so both action buttons
    // stay disabled.
    switch (result.Letters) {
    case LetterSupply::None:
        verdict_->setText(QStringLiteral("Der Geheimtext enthält keinen Buchstaben A-Z."));
        return;
    case LetterSupply::TooFew:
        verdict_->setText(QStringLiteral("Der Geheimtext enthält zu wenige Buchstaben A-Z, um ein Codewort zu "
                                         "ermitteln: Es braucht mindestens %1.")
                              .arg(KeyAnalysis::MinimumLetters));
        return;
    case LetterSupply::Enough:
        break;
    }
    candidates_->setRowCount(static_cast<int>(result.Candidates.size()));
    int row = 0;
    for (const KeywordCandidate &candidate : result.Candidates) {
        const auto right = Qt::AlignRight | Qt::AlignVCenter;
        candidates_->setItem(row, 0, Cell(UnicodeFromBytes(candidate.Keyword)));
        candidates_->setItem(row, 1, Cell(QString::number(candidate.Length), right));
        candidates_->setItem(row, 2, Cell(QStringLiteral("%1 %").arg(candidate.Confidence), right));
        candidates_->setItem(row, 3, Cell(LanguageName(candidate.Language)));
        ++row;
    }
    // With no candidates there is no row 0 and nothing is selected.
    candidates_->selectRow(0); // shows it
}

const KeywordCandidate *KeywordDialog::Selected() const
{
    const auto &found = analysis_->Result.Candidates;
    const auto rows = candidates_->selectionModel()->selectedRows();
    // Covers both an empty selection and a row beyond the result list.
    if (rows.isEmpty() || rows.front().row() >= static_cast<int>(found.size()))
        return nullptr;
    // Points into Result.Candidates, which does not change after ShowAnalysis, so the pointer
    // stays valid as long as the dialog.
    return &found[static_cast<std::size_t>(rows.front().row())];
}

std::string KeywordDialog::SelectedKeyword() const
{
    const KeywordCandidate *candidate = Selected();
    // An empty string when no candidate is selected.
    return candidate ? candidate->Keyword : std::string();
}

// The first lines of the cipher text decrypted as "Entschlüsseln" would:
// folded, then deciphered with the keyword position running on across lines.
void KeywordDialog::ShowSelected()
{
    const KeywordCandidate *candidate = Selected();
    apply_->setEnabled(candidate != nullptr);
    decrypt_->setEnabled(candidate != nullptr);
    if (!candidate) {
        preview_->clear();
        return;
    }
    // A new cipher for each preview, so the keyword position starts at the first line and then
    // runs on across the lines.
    KeywordCipher cipher(candidate->Keyword, CipherDirection::Decrypt);
    const auto &lines = analysis_->CipherLines;
    QString text;
    // At most PreviewLines lines: a three-line text shows three, a hundred-line text shows twelve.
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(PreviewLines));
    for (std::size_t i = 0; i < shown; ++i) {
        // A copy, so that CipherLines stays unfolded for the next candidate's preview.
        std::string line = lines[i];
        FoldToUpper(line);
        cipher.ApplyToLine(line);
        if (i > 0)
            text += QLatin1Char('\n');
        AppendWidgetText(text, line);
    }
    preview_->setPlainText(text);
    // An empty text for a confident candidate, which also clears the "wird ermittelt" message.
    verdict_->setText(candidate->Uncertain()
                          ? QStringLiteral("Dieses Codewort ist %1: Seine Sicherheit liegt unter %2 %.")
                                .arg(QString::fromUtf8(UncertainWord.data(), static_cast<int>(UncertainWord.size())))
                                .arg(ConfidentPercent)
                          : QString());
}

KeywordDialog::Choice KeywordDialog::Run()
{
    const ActiveWindowReturn activeAgain;
    exec();
    return choice_;
}
