/*
 * Counts running saves in signal-safe globals; the handler only records a signal while that count
 * is above zero, and the last SaveInProgress to end raises it again.
 */
#include "linefile/Termination.h"

#include <csignal>
#include <initializer_list>

namespace {
volatile std::sig_atomic_t savesRunning = 0;
volatile std::sig_atomic_t pendingSignal = 0;

void Terminate(int signal)
{
    // The default action goes back first, so raising the signal ends the program instead of
    // entering this handler again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void OnTermination(int signal)
{
    if (savesRunning > 0)
        pendingSignal = signal;
    else
        Terminate(signal);
}
} // namespace

void HoldTerminationDuringSaves()
{
    struct sigaction action = {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting call returns and the save sees the signal
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction former = {};
        if (sigaction(signal, nullptr, &former) == 0 && former.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

bool TerminationPending()
{
    return pendingSignal != 0;
}

SaveInProgress::SaveInProgress()
{
    savesRunning = savesRunning + 1;
}

SaveInProgress::~SaveInProgress()
{
    savesRunning = savesRunning - 1;
    // Only the last save to end delivers it.
    if (savesRunning == 0 && pendingSignal != 0)
        Terminate(pendingSignal);
}
