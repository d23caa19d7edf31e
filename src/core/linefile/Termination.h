#pragma once

// SIGTERM, SIGHUP and SIGINT end the program as always, but never in the
// middle of a save: while one runs, the signal waits until the save has
// finished or has been abandoned cleanly (the old file back in place, no
// temporary file left), and then ends the program as that signal does. A
// signal that the program was started to ignore (nohup) stays ignored.
void HoldTerminationDuringSaves();

// True when such a signal came during a save: the save is to be abandoned.
bool TerminationPending();

// Marks a save as running while it lives; the last one to go delivers a
// signal that came meanwhile.
class SaveInProgress
{
public:
    SaveInProgress();
    ~SaveInProgress();
    SaveInProgress(const SaveInProgress &) = delete;
    SaveInProgress &operator=(const SaveInProgress &) = delete;
};
