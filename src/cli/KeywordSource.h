#pragma once

#include "linefile/FileSystem.h"

#include <optional>
#include <string>

// The keyword of a cipher command, normalised as "Enter" does: the first
// line of the keyword file (up to CR, LF or Ctrl-Z, at most 1 MiB) when one
// is given, else RIRIVAVUR_CODEWORT, else typed on the terminal without
// echo. Never an argument, which others could read in the list of
// processes. A keyword without a letter A-Z, or none at all, ends the
// program with a Failure.
std::string ReadKeyword(FileSystem &system, const std::optional<std::string> &keywordFile);

// Echo off on a terminal for as long as it lives. The terminal gets its
// settings back when it goes, and also when a signal stops or ends the
// program meanwhile (Ctrl+C, Ctrl+Z, Ctrl+\, a hang-up, kill); after a stop
// the echo goes off again when the program goes on. One at a time.
class SilentTerminal
{
public:
    explicit SilentTerminal(int terminal);
    ~SilentTerminal();
    SilentTerminal(const SilentTerminal &) = delete;
    SilentTerminal &operator=(const SilentTerminal &) = delete;
};
