// Times the window's commands on book-sized texts and sets them against the
// floor: putting the same text into a bare QPlainTextEdit of the pane's size
// and laying out every paragraph. The cipher commands fill a pane with one
// paragraph per display line of the other, so they are also set against the
// floor of the text they leave in their pane. Prints medians, ratios, scaling
// and the process's peak memory. The file dialogs are answered as a user would.
//
//   pane_benchmark [runs]      (runs per input, default 5; three times as many for
//                               the 1 MB texts, at most 3 for the 16 MB text)
//
//   pane_benchmark --memory    (the memory of both panes holding 16 MB)
//   pane_benchmark --line-breaks MiB   ("Laden" of a file of line breaks alone)
//   pane_benchmark --paragraph MiB     ("Laden" of one paragraph of prose)
//
// It runs on whatever platform QT_QPA_PLATFORM names (offscreen unless set);
// scripts/bench runs it offscreen and in a real X window under Xvfb.

#include "DialogAnswer.h"
#include "GermanText.h"
#include "PaneCodec.h"
#include "TApplication.h"
#include "TForm1.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;
// "Verschlüsseln" runs twice: right after "Laden", and again on the same text.
const std::vector<std::string> kCommands = {
    "Laden", "Enter", "Verschl\xC3\xBCsseln", "2. Verschl.", "Entschl\xC3\xBCsseln", "Speichern"};

struct Input
{
    std::string name;
    std::string text;
    int runs;
    bool floor = true; // Qt's own layout of a run without break opportunities takes minutes
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents(); // the repaint that follows is part of the work
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

long StatusKilobytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

long PeakMemoryKilobytes()
{
    return StatusKilobytes("VmHWM");
}

// The floor: the text into a bare QPlainTextEdit shaped like the pane, every
// paragraph laid out.
double FloorSeconds(const QString &text, const TMemo &pane)
{
    QPlainTextEdit edit;
    edit.setFont(pane.font());
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.resize(pane.size());
    edit.show();
    QCoreApplication::processEvents();
    return Seconds([&] {
        edit.setPlainText(text);
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(edit.document()->documentLayout());
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
            layout->ensureBlockLayout(block);
    });
}

void WriteFile(const QString &path, const std::string &bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The commands once on the 16 MB text, in a process of their own so that the
// benchmark's own copies of its texts do not count; prints the memory after
// each command (resident, and what the program holds of it) and the peak.
int MeasureMemory()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    QTemporaryDir dir;
    const QString inputPath = dir.filePath("eingabe.txt");
    WriteFile(inputPath, GermanParagraphs(16 * kMegabyte, 16));
    const auto report = [](const char *after) {
        const struct mallinfo2 heap = mallinfo2();
        std::printf("  %-28s %6.0f MB now (%4.0f MB of it allocated), %6.0f MB peak\n", after,
                    static_cast<double>(StatusKilobytes("VmRSS")) / 1024,
                    static_cast<double>(heap.uordblks + heap.hblkhd) / kMegabyte,
                    static_cast<double>(PeakMemoryKilobytes()) / 1024);
    };
    report("start");
    AnswerNextFileDialog(inputPath.toStdString());
    form->Button1->click();
    report("Laden (left)");
    form->Edit1->SetText("Geheim");
    form->Button8->click();
    form->Button3->click();
    report("Verschl\xC3\xBCsseln");
    form->Button4->click();
    report("Entschl\xC3\xBCsseln");
    AnswerNextFileDialog(dir.filePath("ausgabe.txt").toStdString());
    form->Button5->click();
    report("Speichern (right)");
    const double peak = static_cast<double>(PeakMemoryKilobytes()) / 1024;
    std::printf("Peak memory with the 16 MB text in both panes: %.0f MB, %.1f times the text.\n", peak, peak / 16);
    const long lines = form->Memo1->Lines.Count() + form->Memo2->Lines.Count();
    malloc_trim(0);
    std::printf("Both panes hold %ld lines in %d paragraphs; %.0f bytes of the process per line.\n", lines,
                form->Memo1->document()->blockCount() + form->Memo2->document()->blockCount(),
                static_cast<double>(StatusKilobytes("VmRSS")) * 1024 / static_cast<double>(lines));

    // What Qt's own text document needs for the same two texts: two bare
    // QPlainTextEdits shaped like the panes, the heap trimmed on both sides.
    malloc_trim(0);
    const double ours = static_cast<double>(StatusKilobytes("VmRSS")) / 1024;
    QString texts[] = {form->Memo1->toPlainText(), form->Memo2->toPlainText()};
    const QFont font = form->Memo1->font();
    const QSize size = form->Memo1->size();
    form.reset();
    QPlainTextEdit bare[2];
    for (int pane = 0; pane < 2; ++pane) {
        bare[pane].setFont(font);
        bare[pane].setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bare[pane].resize(size);
        bare[pane].show();
        QCoreApplication::processEvents();
        bare[pane].setPlainText(texts[pane]);
        texts[pane] = QString();
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
    const double qts = static_cast<double>(StatusKilobytes("VmRSS")) / 1024;
    std::printf("Trimmed, the window with both panes full: %.0f MB (%.1f times the text); two bare QPlainTextEdits "
                "holding the same texts: %.0f MB (%.1f times).\n",
                ours, ours / 16, qts, qts / 16);
    return 0;
}

// "Laden" in a process of its own, of a file of nothing but line breaks
// (CR LF), the costliest text per line, or of one paragraph of prose, the
// costliest per byte (Qt lays a paragraph out whole to paint it): the time,
// the peak memory and what each line costs the process.
int MeasureLoad(const std::string &kind, std::size_t mebibytes)
{
    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    QTemporaryDir dir;
    const QString inputPath = dir.filePath("eingabe.txt");
    std::string text;
    if (kind == "line-breaks") {
        for (std::size_t i = 0; i < mebibytes * kMegabyte / 2; ++i)
            text += "\r\n";
    } else {
        text = GermanParagraph(mebibytes * kMegabyte, 7);
    }
    WriteFile(inputPath, text);
    text = std::string();
    malloc_trim(0);
    const long before = StatusKilobytes("VmRSS");
    AnswerNextFileDialog(inputPath.toStdString());
    const double seconds = Seconds([&] { form->Button1->click(); });
    const double peak = static_cast<double>(PeakMemoryKilobytes()) / 1024;
    const long lines = form->Memo1->Lines.Count();
    malloc_trim(0);
    const double perLine = static_cast<double>(StatusKilobytes("VmRSS") - before) * 1024 / static_cast<double>(lines);
    std::printf("Laden of %zu MiB of %s: %.2f s, %.0f MB peak; %ld lines in %d paragraphs, %.0f bytes "
                "per line after it.\n",
                mebibytes, kind == "line-breaks" ? "line breaks" : "one paragraph", seconds, peak, lines,
                form->Memo1->document()->blockCount(), perLine);
    return 0;
}

// One key pressed and released in pane, with the repaint that follows.
double KeySeconds(TMemo &pane, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    return Seconds([&] {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&pane, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&pane, &release);
    });
}

// The keys a user meets first in a pane that holds a book.
void MeasureKeys(TMemo &pane, int runs)
{
    pane.setFocus();
    std::vector<double> typed, end, pageDown;
    for (int run = 0; run < std::max(runs, 5); ++run) {
        KeySeconds(pane, Qt::Key_Home, Qt::ControlModifier);
        pageDown.push_back(KeySeconds(pane, Qt::Key_PageDown, Qt::NoModifier));
        typed.push_back(KeySeconds(pane, Qt::Key_X, Qt::NoModifier, "x"));
        end.push_back(KeySeconds(pane, Qt::Key_End, Qt::ControlModifier));
        typed.push_back(KeySeconds(pane, Qt::Key_X, Qt::NoModifier, "x"));
    }
    std::printf("\nKeys in the left pane, which holds %.1f MB (milliseconds): typed %.1f, Ctrl+End %.1f, "
                "Page Down %.1f\n",
                static_cast<double>(pane.document()->characterCount()) / kMegabyte, Median(typed) * 1000,
                Median(end) * 1000, Median(pageDown) * 1000);
}

using Medians = std::map<std::string, std::map<std::string, double>>; // per input and command

// A table of every command's median against a floor, for the inputs that have
// one; floorOf gives 0 where a command has none.
void PrintRatios(const char *title, const std::vector<Input> &inputs, const Medians &medians,
                 const std::function<double(const std::string &input, const std::string &command)> &floorOf)
{
    std::printf("\n%-22s %9s", title, "");
    for (const auto &command : kCommands)
        std::printf(" %14s", command.c_str());
    std::printf("\n");
    for (const Input &input : inputs) {
        if (!input.floor)
            continue;
        std::printf("%-22s %9s", input.name.c_str(), "");
        for (const auto &command : kCommands) {
            const double floor = floorOf(input.name, command);
            if (floor > 0)
                std::printf(" %14.2f", medians.at(input.name).at(command) / floor);
            else
                std::printf(" %14s", "-");
        }
        std::printf("\n");
    }
}

int MeasureTimes(int runs)
{
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    QTemporaryDir dir;

    std::printf("Generating texts...\n");
    std::vector<Input> inputs = {
        // More runs for the small texts, whose times are short and noisy.
        {"1 MB", GermanParagraphs(1 * kMegabyte, 1), 3 * runs},
        {"4 MB", GermanParagraphs(4 * kMegabyte, 4), runs},
        {"1 MB, one paragraph", GermanParagraph(1 * kMegabyte, 5), 3 * runs},
        {"2 MB, one paragraph", GermanParagraph(2 * kMegabyte, 2), runs},
        {"200000 short lines", GermanShortLines(200000, 3), runs},
        {"1 MB, no break", std::string(kMegabyte, 'a'), 3 * runs, false},
        {"16 MB", GermanParagraphs(16 * kMegabyte, 16), std::max(1, std::min(runs, 3))},
    };

    Medians medians;
    std::map<std::string, double> floors;
    Medians ownFloors;
    std::printf("\n%-22s %9s %9s %12s", "input (seconds)", "size MB", "floor", "cipher floor");
    for (const auto &command : kCommands)
        std::printf(" %14s", command.c_str());
    std::printf(" %12s\n", "peak MB");

    for (const Input &input : inputs) {
        const QString inputPath = dir.filePath("eingabe.txt");
        const QString outputPath = dir.filePath("ausgabe.txt");
        WriteFile(inputPath, input.text);

        const QString widgetText = WidgetTextFromBytes(input.text);
        std::vector<double> floor, cipherFloor, plainFloor;
        std::map<std::string, std::vector<double>> times;
        for (int run = 0; run < input.runs; ++run) {
            if (input.floor)
                floor.push_back(FloorSeconds(widgetText, *form.Memo1));

            AnswerNextFileDialog(inputPath.toStdString());
            times[kCommands[0]].push_back(Seconds([&] { form.Button1->click(); }));
            form.Edit1->SetText("Geheim");
            times[kCommands[1]].push_back(Seconds([&] { form.Button8->click(); }));
            times[kCommands[2]].push_back(Seconds([&] { form.Button3->click(); }));
            times[kCommands[3]].push_back(Seconds([&] { form.Button3->click(); }));
            times[kCommands[4]].push_back(Seconds([&] { form.Button4->click(); }));
            AnswerNextFileDialog(outputPath.toStdString());
            times[kCommands[5]].push_back(Seconds([&] { form.Button5->click(); }));
            // Measured after the commands, whose heap a floor of a book in
            // short paragraphs would otherwise leave in disorder.
            if (input.floor) {
                cipherFloor.push_back(FloorSeconds(form.Memo2->toPlainText(), *form.Memo2));
                plainFloor.push_back(FloorSeconds(form.Memo1->toPlainText(), *form.Memo1));
            }
        }

        if (input.floor) {
            // The text each command leaves in a pane, or saves: the loaded
            // text for "Laden", the cipher text for "Verschlüsseln" and for
            // "Speichern" of the right pane, the plain text one paragraph per
            // line of the cipher text for "Entschlüsseln".
            const double cipher = Median(cipherFloor);
            ownFloors[input.name] = {{kCommands[0], Median(floor)},
                                     {kCommands[2], cipher},
                                     {kCommands[3], cipher},
                                     {kCommands[4], Median(plainFloor)},
                                     {kCommands[5], cipher}};
        }
        floors[input.name] = input.floor ? Median(floor) : 0;
        std::printf("%-22s %9.1f %9.3f %12.3f", input.name.c_str(), static_cast<double>(input.text.size()) / kMegabyte,
                    floors[input.name], input.floor ? ownFloors[input.name][kCommands[2]] : 0.);
        for (const auto &command : kCommands) {
            medians[input.name][command] = Median(times[command]);
            std::printf(" %14.3f", medians[input.name][command]);
        }
        std::printf(" %12.0f\n", static_cast<double>(PeakMemoryKilobytes()) / 1024);
        std::fflush(stdout);
    }

    PrintRatios("ratio to the floor", inputs, medians,
                [&](const std::string &input, const std::string &) { return floors[input]; });
    PrintRatios("ratio to own text's floor", inputs, medians,
                [&](const std::string &input, const std::string &command) {
                    const auto own = ownFloors[input].find(command);
                    return own == ownFloors[input].end() ? 0. : own->second;
                });

    // Against prose in paragraphs, and against prose that is one paragraph
    // too, which Qt likewise lays out whole to paint it.
    const std::pair<const char *, const char *> proses[] = {{"no break / 1 MB prose", "1 MB"},
                                                            {"no break / paragraph", "1 MB, one paragraph"}};
    for (const auto &[title, prose] : proses) {
        std::printf("\n%-22s %9s", title, "");
        for (const auto &command : kCommands)
            std::printf(" %14.2f", medians["1 MB, no break"][command] / medians[prose][command]);
    }
    std::printf("\n");

    std::printf("%-22s %9s", "16 MB / 1 MB", "");
    for (const auto &command : kCommands)
        std::printf(" %14.1f", medians["16 MB"][command] / medians["1 MB"][command]);
    std::printf("\n%-22s %9s", "own floor 16 MB / 1 MB", "");
    for (const auto &command : kCommands) {
        const auto own = ownFloors["16 MB"].find(command);
        if (own == ownFloors["16 MB"].end())
            std::printf(" %14s", "-");
        else
            std::printf(" %14.1f", own->second / ownFloors["1 MB"][command]);
    }
    std::printf("\n");

    MeasureKeys(*form.Memo1, runs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::printf("Platform: %s\n", std::getenv("QT_QPA_PLATFORM"));
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool memory = mode == "--memory";
    const bool load = (mode == "--line-breaks" || mode == "--paragraph") && argc > 2;
    const int runs = argc > 1 && !memory && !load ? std::max(1, std::atoi(argv[1])) : 5;
    TApplication application(argc, argv);
    if (memory)
        return MeasureMemory();
    if (load)
        return MeasureLoad(mode.substr(2), static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))));
    int status = MeasureTimes(runs);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("\nMemory, in a process of its own:\n");
    std::fflush(stdout);
    if (status == 0)
        status = std::system((self + " --memory").toLocal8Bit().constData());
    std::printf("\nLine breaks alone and one paragraph, each in a process of its own:\n");
    std::fflush(stdout);
    for (const char *kind : {" --line-breaks ", " --paragraph "}) {
        for (const char *mebibytes : {"1", "4"}) {
            if (status == 0)
                status = std::system((self + kind + mebibytes).toLocal8Bit().constData());
        }
    }
    return status;
}
