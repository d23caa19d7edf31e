#pragma once

#include "linefile/FileSystem.h"

#include <map>
#include <string>

// The system calls beneath the command line's LineFiles.
//
// The name "-" is standard input when opened for reading and standard output
// when opened for writing, the shell's open file either way.
//
// Files are read in blocks of 64 KiB, so that a LineFile's small reads do not
// each cost a call. Writes need no such block: the command line hands over
// large pieces, which a LineFile passes on whole.
class CliFileSystem : public PosixFileSystem
{
public:
    static constexpr const char *StandardName = "-";

    FileResult<int> Open(const std::string &path, int flags, mode_t mode) override;
    FileResult<std::size_t> Read(int fd, char *buffer, std::size_t size) override;
    FileResult<> Close(int fd) override;

private:
    struct Block
    {
        std::string bytes;
        std::size_t position = 0; // next byte to hand out
    };

    std::map<int, Block> blocks_;
};
