#include "KeywordSource.h"

#include "Keyword.h"
#include "Options.h"
#include "TextFiles.h"
#include "linefile/Termination.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char *KeywordVariable = "RIRIVAVUR_CODEWORT";
// A first line longer than this is no keyword but the wrong file.
constexpr std::size_t LongestKeywordLine = 1 << 20;

// What the signal handler needs; SilentTerminal exists once at a time.
constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
volatile std::sig_atomic_t silentTerminal = -1;
struct termios spokenSettings; // as the terminal was
struct termios silentSettings; // without echo
std::array<struct sigaction, kSignals.size()> formerActions;

std::size_t IndexOf(int signal)
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signal)
            return i;
    return 0;
}

void OnSignal(int signal);

void SilenceOn(int signal)
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the typing goes on after a stop
    sigaction(signal, &action, nullptr);
}

// Gives the terminal back and lets the signal do what it did before: end
// or stop the program, or whatever its former handler does. Whoever comes
// back from that finds the echo off again.
void OnSignal(int signal)
{
    const int saved = errno;
    const int terminal = silentTerminal;
    tcsetattr(terminal, TCSANOW, &spokenSettings);
    sigaction(signal, &formerActions[IndexOf(signal)], nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    SilenceOn(signal);
    tcsetattr(terminal, TCSANOW, &silentSettings);
    errno = saved;
}

// The next typed byte; false at the end of the typing, and when a signal came
// that waits for the output's save to end: the prompt is abandoned then, as
// a read restarted after a stop would wait for typing that never comes.
bool NextTyped(int tty, char &byte)
{
    for (;;) {
        if (TerminationPending())
            return false;
        pollfd typing = {tty, POLLIN, 0};
        if (poll(&typing, 1, -1) < 0 && errno == EINTR)
            continue; // poll, unlike read, is never restarted
        return read(tty, &byte, 1) == 1;
    }
}

// The keyword typed on the terminal after a prompt, without echo; no value
// without a terminal.
std::optional<std::string> AskTerminal()
{
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    std::string typed;
    {
        const SilentTerminal silent(tty);
        static const char prompt[] = "Codewort: ";
        [[maybe_unused]] const auto shown = write(tty, prompt, sizeof prompt - 1);
        char byte;
        while (NextTyped(tty, byte) && byte != '\n' && byte != '\r')
            typed += byte;
    }
    [[maybe_unused]] const auto shown = write(tty, "\n", 1);
    close(tty);
    // The save abandoned on the way out ends the program with the signal.
    if (TerminationPending())
        throw Failure("Die Eingabe des Codeworts wurde abgebrochen.");
    return typed;
}

// The first line of the file, up to CR, LF or Ctrl-Z.
std::string FirstLine(FileSystem &system, const std::string &name)
{
    TextInput file(system, name, false);
    std::string line;
    for (std::string_view piece = file.Next(); !piece.empty(); piece = file.Next()) {
        const std::size_t end = piece.find_first_of("\r\n\x1A");
        line.append(piece.substr(0, end));
        if (line.size() > LongestKeywordLine)
            throw Failure("Die erste Zeile von „" + name + "“ ist länger als 1 MiB; das ist kein Codewort.");
        if (end != std::string_view::npos)
            break;
    }
    file.Close();
    return line;
}

} // namespace

SilentTerminal::SilentTerminal(int terminal)
{
    if (tcgetattr(terminal, &spokenSettings) != 0)
        return;
    silentSettings = spokenSettings;
    silentSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silentTerminal = terminal;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &formerActions[i]);
        if (formerActions[i].sa_handler != SIG_IGN) // as nohup leaves SIGHUP
            SilenceOn(kSignals[i]);
    }
    tcsetattr(terminal, TCSAFLUSH, &silentSettings);
}

SilentTerminal::~SilentTerminal()
{
    if (silentTerminal < 0)
        return;
    tcsetattr(silentTerminal, TCSAFLUSH, &spokenSettings);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &formerActions[i], nullptr);
    silentTerminal = -1;
}

std::string ReadKeyword(FileSystem &system, const std::optional<std::string> &keywordFile)
{
    std::string text;
    if (keywordFile) {
        text = FirstLine(system, *keywordFile);
    } else if (const char *variable = std::getenv(KeywordVariable)) {
        text = variable;
    } else if (const auto typed = AskTerminal()) {
        text = *typed;
    } else {
        throw Failure(std::string("Kein Codewort: Es kommt aus --codewort-datei DATEI, aus der Umgebungsvariablen ") +
                      KeywordVariable + " oder vom Terminal, und hier gibt es keins davon.");
    }
    std::string keyword = NormaliseKeyword(text);
    if (keyword.empty())
        throw Failure("Das Codewort enthält keinen Buchstaben A-Z.");
    return keyword;
}
