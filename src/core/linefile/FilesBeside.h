#pragma once

#include "linefile/FileSystem.h"

#include <string>

#include <sys/types.h>

// The files that a save makes for a while, in its target's folder or another:
// named prefix, the start of the target's name, "." and eight random letters
// or digits, and a suffix, ".tmp" while unfinished, so that a later save can
// tell what a killed one left.
class FilesBeside
{
public:
    FilesBeside(FileSystem &system, const std::string &target);

    // A new file in folder: without a name where the file system allows it,
    // else named as an unfinished file; name is then its name, or empty.
    FileResult<int> Create(const std::string &folder, const char *prefix, mode_t mode, std::string &name) const;
    // Gives the file made by Create a name in folder that no other file has;
    // name is then that name.
    FileResult<> GiveName(int fd, std::string &name, const std::string &folder, const char *prefix,
                          const std::string &suffix) const;
    // Removes what killed saves to the target left in its folder: files of
    // the exact pattern of unfinished files (incomplete backups among them),
    // ours, with no other link, and not written to for a while. Failures
    // change nothing.
    void RemoveLeftovers() const;

private:
    std::string NameIn(const std::string &folder, const char *prefix, const std::string &suffix) const;

    FileSystem &system_;
    std::string target_;
    std::string stem_;
};

constexpr const char *UnfinishedSuffix = ".tmp";

// A new name in the folder lasts only as long as the folder's own entry
// says so; failures are no failure of the save, which is done by then.
void SyncFolder(FileSystem &system, const std::string &folder);

// The file system has no such call; that is no failure of the save.
bool NotProvided(const FileError &error);

// Some file systems cannot sync at all; that is no failure of the save.
FileResult<> Synced(FileSystem &system, int fd);
