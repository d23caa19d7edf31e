// The file commands of the main window: "Laden" and "Speichern" under each pane.

#include "Cipher.h"
#include "TForm1.h"

#include <malloc.h>

#include <utility>

// The pane takes every line of the chosen file, folded. A failure at the open
// leaves the pane as it was; a failure later leaves it holding the lines read
// so far, not folded.
void TForm1::LoadFileInto(TMemo *Pane)
{
    if (!OpenDialog1.Execute())
        return;
    InputFile.AssignName(OpenDialog1.Files()[0]);
    InputFile.OpenForReading();

    // The lines go into the pane at once rather than one by one, which would
    // lay the pane out again for every line of a book.
    std::vector<std::string> lines;
    const auto fillPane = [&] {
        Pane->Clear();
        Pane->Lines.AddAll(std::move(lines));
    };
    try {
        do
            lines.push_back(InputFile.ReadLine());
        while (!InputFile.AtEnd());
        InputFile.CloseFile();
    } catch (...) {
        fillPane();
        throw;
    }
    // Folded before they go in, with the same result as folding the pane
    // after: a long paragraph is then wrapped once, not again by the fold.
    for (std::string &line : lines)
        FoldToUpper(line);
    fillPane();
    // The freed lines, many small blocks, go back to the system before the
    // next command needs memory.
    malloc_trim(0);
    UpperCaseMemo(Pane);
}

// Every display line of the folded pane becomes a line of the chosen file.
// A failure at the open leaves the pane unfolded; the file saved over keeps
// its old content unless the whole save succeeds.
void TForm1::SaveFileFrom(TMemo *Pane)
{
    if (!SaveDialog1.Execute())
        return;
    OutputFile.AssignName(SaveDialog1.Files()[0]);
    OutputFile.OpenForWriting();
    UpperCaseMemo(Pane);
    Pane->Lines.ForEach([this](std::string &line) { OutputFile.WriteLine(line); });
    OutputFile.CloseFile();
}
