#pragma once

#include "linefile/FileDescriptor.h"
#include "linefile/FileSystem.h"

#include <cstddef>
#include <string>

#include <sys/stat.h>

// Replacing a save's target through a new file: made in the target's folder,
// without a name where the file system allows it, it takes the target's name
// only once it holds the whole new content.
class ReplacementFile
{
public:
    explicit ReplacementFile(FileSystem &system) : system_(system) {}
    ~ReplacementFile() { Abandon(); }
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Makes the new file for the target path (resolved), with mode.
    FileResult<> Create(const std::string &target, mode_t mode);
    // Gives the new file the owner, group, permission bits and extended
    // attributes of the target, open as targetFd with status; false where
    // that cannot be done.
    bool MadeLike(int targetFd, const struct stat &status);
    // As FileSystem::Write.
    FileResult<std::size_t> Write(const char *data, std::size_t size);
    // Syncs, names and closes the new file, ready to take the target's name.
    FileResult<> Finish();
    // The finished file and the target, open as targetFd, swap names; fails
    // with EBUSY where the name cannot be replaced at all.
    FileResult<> ExchangeWith(int targetFd);
    // The finished file takes the name of a target that did not exist.
    FileResult<> TakeNewName();
    // The content of the finished file.
    FileResult<std::string> ReadBack();
    // Closes and removes the new file, if it is still there.
    void Abandon();

private:
    FileSystem &system_;
    std::string target_;  // the path it is to take
    FileDescriptor file_; // open until Finish
    std::string name_;    // its name while it has one
};
