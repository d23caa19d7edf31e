#pragma once

#include "linefile/FileResult.h"

#include <cstddef>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls beneath a LineFile, one method each, so that tests can
// make them fail in ways a real machine will not. Every method returns its
// value, or the errno of the failure as a FileError, so that a test double
// need not touch errno.
class FileSystem
{
public:
    enum class Renaming {
        Replace,   // whatever has the new name goes
        NoReplace, // fails with EEXIST where the new name is taken
        Exchange,  // both names must exist; each then names the other's file
    };

    virtual ~FileSystem() = default;

    virtual FileResult<int> Open(const std::string &path, int flags, mode_t mode) = 0;
    // Up to size bytes; 0 at the end of the file.
    virtual FileResult<std::size_t> Read(int fd, char *buffer, std::size_t size) = 0;
    // Up to size bytes from offset, without moving the file position.
    virtual FileResult<std::size_t> ReadAt(int fd, char *buffer, std::size_t size, off_t offset) = 0;
    // All size bytes or an error: partial writes are continued. A count below
    // size means the system took no more.
    virtual FileResult<std::size_t> Write(int fd, const char *data, std::size_t size) = 0;
    // As Write, at offset, without moving the file position.
    virtual FileResult<std::size_t> WriteAt(int fd, const char *data, std::size_t size, off_t offset) = 0;
    virtual FileResult<> Close(int fd) = 0;
    virtual FileResult<struct stat> FileStatus(int fd) = 0;
    // Of the file that path names, through symbolic links.
    virtual FileResult<struct stat> PathStatus(const std::string &path) = 0;
    // Of path itself, a symbolic link not followed.
    virtual FileResult<struct stat> LinkStatus(const std::string &path) = 0;
    // The text of a symbolic link.
    virtual FileResult<std::string> ReadLink(const std::string &path) = 0;
    // A whole-file lock of the open file description (F_OFD_SETLK), shared
    // or exclusive; fails at once with EAGAIN or EACCES on a conflict.
    virtual FileResult<> Lock(int fd, bool exclusive) = 0;
    // Makes reads and writes wait again after an open with O_NONBLOCK.
    virtual FileResult<> SetBlocking(int fd) = 0;
    // Waits until a read (or a write) of fd would not wait, at most
    // milliseconds; fails with ETIMEDOUT when the time has run out.
    virtual FileResult<> Await(int fd, bool writing, int milliseconds) = 0;
    virtual FileResult<> Truncate(int fd, off_t size) = 0;
    // Allocates the blocks for the first size bytes without changing the
    // file's size or content (fallocate with FALLOC_FL_KEEP_SIZE).
    virtual FileResult<> Reserve(int fd, off_t size) = 0;
    virtual FileResult<> Sync(int fd) = 0;
    virtual FileResult<> ChangeMode(int fd, mode_t mode) = 0;
    virtual FileResult<> ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
    // Makes the extended attributes of to (ACLs and security labels among
    // them) those of from.
    virtual FileResult<> CopyAttributes(int from, int to) = 0;
    // Gives an open file, made without a name (O_TMPFILE), the name path.
    virtual FileResult<> LinkOpenFile(int fd, const std::string &path) = 0;
    // As rename(2), or renameat2(2) for the other ways.
    virtual FileResult<> Rename(const std::string &from, const std::string &to, Renaming how) = 0;
    virtual FileResult<> Remove(const std::string &path) = 0;
    // The names in a folder, without "." and "..", in no particular order.
    virtual FileResult<std::vector<std::string>> FolderNames(const std::string &folder) = 0;
    // The absolute path with every symbolic link resolved; the file must exist.
    virtual FileResult<std::string> ResolvePath(const std::string &path) = 0;
};

// The real calls. Interrupted calls are repeated, unless the program is to
// end (see Termination.h).
class PosixFileSystem : public FileSystem
{
public:
    FileResult<int> Open(const std::string &path, int flags, mode_t mode) override;
    FileResult<std::size_t> Read(int fd, char *buffer, std::size_t size) override;
    FileResult<std::size_t> ReadAt(int fd, char *buffer, std::size_t size, off_t offset) override;
    FileResult<std::size_t> Write(int fd, const char *data, std::size_t size) override;
    FileResult<std::size_t> WriteAt(int fd, const char *data, std::size_t size, off_t offset) override;
    FileResult<> Close(int fd) override;
    FileResult<struct stat> FileStatus(int fd) override;
    FileResult<struct stat> PathStatus(const std::string &path) override;
    FileResult<struct stat> LinkStatus(const std::string &path) override;
    FileResult<std::string> ReadLink(const std::string &path) override;
    FileResult<> Lock(int fd, bool exclusive) override;
    FileResult<> SetBlocking(int fd) override;
    FileResult<> Await(int fd, bool writing, int milliseconds) override;
    FileResult<> Truncate(int fd, off_t size) override;
    FileResult<> Reserve(int fd, off_t size) override;
    FileResult<> Sync(int fd) override;
    FileResult<> ChangeMode(int fd, mode_t mode) override;
    FileResult<> ChangeOwner(int fd, uid_t owner, gid_t group) override;
    FileResult<> CopyAttributes(int from, int to) override;
    FileResult<> LinkOpenFile(int fd, const std::string &path) override;
    FileResult<> Rename(const std::string &from, const std::string &to, Renaming how) override;
    FileResult<> Remove(const std::string &path) override;
    FileResult<std::vector<std::string>> FolderNames(const std::string &folder) override;
    FileResult<std::string> ResolvePath(const std::string &path) override;
};

// The one PosixFileSystem that LineFiles use unless given another.
FileSystem &DefaultFileSystem();
