#pragma once

#include "keyrecovery/KeyRecovery.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class CoincidenceChart;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

// "Codewort ermitteln": analyses a cipher text on a thread of its own and
// shows the evidence (the coincidences per keyword length, the best
// candidates and the text that the chosen one decrypts to), so that the user
// decides which keyword to take.
class KeywordDialog : public QDialog
{
    Q_OBJECT
public:
    // What the user chose to do with the selected keyword.
    enum class Choice { Nothing, Apply, Decrypt };

    // The analysis of cipherLines, the right pane's display lines, starts at
    // once; the dialog owns them, so the pane may change meanwhile.
    explicit KeywordDialog(std::vector<std::string> cipherLines, QWidget *parent = nullptr);
    // Stops the analysis and waits for its thread: closing the dialog while
    // it runs costs no more than the moment the analysis takes to stop.
    ~KeywordDialog() override;

    // Shows the dialog until the user closes it.
    Choice Run();
    // The keyword of the selected candidate; empty without one.
    std::string SelectedKeyword() const;

    // The first this many lines of the cipher text are previewed.
    static constexpr int PreviewLines = 12;

signals:
    // Sent from the analysing thread: the share done, in percent.
    void Progressed(int percent);

private:
    struct Analysis;

    void StartAnalysis();
    void ShowAnalysis();
    void ShowSelected();
    const KeywordCandidate *Selected() const;

    std::unique_ptr<Analysis> analysis_;
    QThread *worker_ = nullptr;
    Choice choice_ = Choice::Nothing;

    CoincidenceChart *chart_;
    QTableWidget *candidates_;
    QPlainTextEdit *preview_;
    QLabel *verdict_;
    QProgressBar *progress_;
    QPushButton *apply_;
    QPushButton *decrypt_;
    QPushButton *cancel_;
};
