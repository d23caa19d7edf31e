#pragma once

#include "linefile/FileSystem.h"

#include <map>
#include <string>

// The system calls beneath the command line's LineFiles.
//
// The name "-" is standard input when opened for reading and standard output
// when opened for writing, the shell's open file either way.
//
// Whole files go through large blocks instead of a call per 128 bytes:
// reads of every file, and writes of regular files, which are written out at
// the latest by Sync and Close, before a save replaces its target. Writes to
// terminals and pipes go out as the LineFile hands them over.
class CliFileSystem : public PosixFileSystem
{
public:
    static constexpr const char *StandardName = "-";

    int Open(const std::string &path, int flags, mode_t mode) override;
    long Read(int fd, char *buffer, std::size_t size) override;
    long Write(int fd, const char *data, std::size_t size) override;
    int Close(int fd) override;
    int Sync(int fd) override;

private:
    struct Block
    {
        std::string bytes;
        std::size_t position = 0; // next byte to hand out when reading
        bool writes = false;      // a regular file open for writing: writes wait here
    };
    int WriteOut(int fd);

    std::map<int, Block> blocks_;
};
