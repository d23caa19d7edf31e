#pragma once

#include "linefile/FileSystem.h"

#include <string>

#include <sys/stat.h>

// Where a save goes: the file that a name stands for, and whether it still does.

// A name that the system can open as a file. It would see the name only up
// to a NUL, which is another file; a name ending in "/" names a folder.
bool NamesAFile(const std::string &name);

// The folder part of path ("." for none) and the name in it.
std::string FolderOf(const std::string &path);
std::string BaseOf(const std::string &path);

bool SameFile(const struct stat &a, const struct stat &b);

// The file that name stands for, through any symbolic links, also where the
// last one leads to a missing file: its folder's absolute path, links
// resolved, and its name there.
FileResult<std::string> ResolveTarget(FileSystem &system, const std::string &name);

// Whether path still names the file open as fd: another program may have put
// something else under the name meanwhile.
bool StillNamed(FileSystem &system, int fd, const std::string &path);
