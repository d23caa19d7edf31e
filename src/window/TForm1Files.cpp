// The file commands of the main window: "Laden" and "Speichern" under each pane.

#include "Cipher.h"
#include "TForm1.h"
#include "TMemoAppender.h"

#include <string>
#include <string_view>
#include <vector>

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
    // lay the pane out again for every line of a book. They wait end to end,
    // with where each ends: a few bytes for each line beside its text, where
    // a string for each would take some 32 more.
    std::string text;
    std::vector<std::size_t> ends;
    const auto fillPane = [&] {
        Pane->Clear();
        {
            TMemoAppender appender(*Pane);
            std::size_t start = 0;
            for (const std::size_t end : ends) {
                appender.Add(std::string_view(text).substr(start, end - start));
                start = end;
            }
        }
        std::string().swap(text);
        std::vector<std::size_t>().swap(ends);
    };
    try {
        do {
            text += InputFile.ReadLine();
            ends.push_back(text.size());
        } while (!InputFile.AtEnd());
        InputFile.CloseFile();
    } catch (...) {
        fillPane();
        throw;
    }
    // Folded before they go in, with the same result as folding the pane
    // after: a long paragraph is then wrapped once, not again by the fold.
    FoldToUpper(text);
    fillPane();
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
