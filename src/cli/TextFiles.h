#pragma once

#include "linefile/FileSystem.h"
#include "linefile/LineFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files of the command line, "-" standing for standard input or output:
// opened, shared and saved by the window's rules through a LineFile, but
// read and written as raw pieces in bounded memory and without the window's
// size limit. A failure ends the program with its Failure in words.

class TextInput
{
public:
    // ctrlZEnds: a Ctrl-Z ends the text, as in the window's files.
    TextInput(FileSystem &system, std::string name, bool ctrlZEnds);

    // The next piece of the text; empty at its end.
    std::string_view Next();
    // The warning when a Ctrl-Z ended the text while the file went on, or
    // "" when nothing was cut off.
    std::string CutWarning() const;
    void Close();

private:
    LineFile file_;
    std::string name_;
    bool ctrlZEnds_;
    std::vector<char> piece_;
    std::uint64_t offset_ = 0; // bytes read before the piece
    bool ended_ = false;
    std::optional<std::uint64_t> cut_; // the bytes before that Ctrl-Z
};

class TextOutput
{
public:
    // Begins the save; the file keeps its content until Commit.
    TextOutput(FileSystem &system, std::string name);

    void Write(std::string_view bytes);
    // Ends the save: the file takes the new content here.
    void Commit();

private:
    LineFile file_;
    std::string name_;
};

// Bytes that wait on disk, in a file without a name beside the output (else
// in the temporary folder): the new content of a file that is also the
// input, while the input is read. Failures are the output's.
class Spool
{
public:
    explicit Spool(std::string output);
    ~Spool();
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    void Write(std::string_view bytes);
    // The bytes from the beginning, a piece at a time; empty at their end.
    std::string_view Next();

private:
    [[noreturn]] void Fail(int error) const;

    std::string output_;
    int fd_ = -1;
    bool reading_ = false;
    std::vector<char> piece_;
};

// True when both names are one regular file (standard input and output as
// the shell opened them): reading it while saving it would lock each other out.
bool SameFile(const std::string &input, const std::string &output);
// True when the regular file has bytes from where it is read.
bool HasBytes(const std::string &input);
