#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls beneath a LineFile, one method each, so that tests can
// make them fail in ways a real machine will not. Every method returns its
// result (0 where there is none) or the negated errno, so that a test double
// need not touch errno.
class FileSystem
{
public:
    enum class Renaming {
        Replace,   // whatever has the new name goes
        NoReplace, // fails with -EEXIST where the new name is taken
        Exchange,  // both names must exist; each then names the other's file
    };

    virtual ~FileSystem() = default;

    virtual int Open(const std::string &path, int flags, mode_t mode) = 0;
    // Up to size bytes; 0 at the end of the file.
    virtual long Read(int fd, char *buffer, std::size_t size) = 0;
    // Up to size bytes from offset, without moving the file position.
    virtual long ReadAt(int fd, char *buffer, std::size_t size, off_t offset) = 0;
    // All size bytes or an error: partial writes are continued. A count below
    // size means the system took no more.
    virtual long Write(int fd, const char *data, std::size_t size) = 0;
    // As Write, at offset, without moving the file position.
    virtual long WriteAt(int fd, const char *data, std::size_t size, off_t offset) = 0;
    virtual int Close(int fd) = 0;
    virtual int FileStatus(int fd, struct stat &status) = 0;
    // Of the file that path names, through symbolic links.
    virtual int PathStatus(const std::string &path, struct stat &status) = 0;
    // Of path itself, a symbolic link not followed.
    virtual int LinkStatus(const std::string &path, struct stat &status) = 0;
    // The text of a symbolic link.
    virtual int ReadLink(const std::string &path, std::string &text) = 0;
    // A whole-file lock of the open file description (F_OFD_SETLK), shared
    // or exclusive; fails at once with -EAGAIN or -EACCES on a conflict.
    virtual int Lock(int fd, bool exclusive) = 0;
    // Makes reads and writes wait again after an open with O_NONBLOCK.
    virtual int SetBlocking(int fd) = 0;
    // Waits until a read (or a write) of fd would not wait, at most
    // milliseconds: 0 then, -ETIMEDOUT when the time has run out.
    virtual int Await(int fd, bool writing, int milliseconds) = 0;
    virtual int Truncate(int fd, off_t size) = 0;
    // Allocates the blocks for the first size bytes without changing the
    // file's size or content (fallocate with FALLOC_FL_KEEP_SIZE).
    virtual int Reserve(int fd, off_t size) = 0;
    virtual int Sync(int fd) = 0;
    virtual int ChangeMode(int fd, mode_t mode) = 0;
    virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
    // Makes the extended attributes of to (ACLs and security labels among
    // them) those of from.
    virtual int CopyAttributes(int from, int to) = 0;
    // Gives an open file, made without a name (O_TMPFILE), the name path.
    virtual int LinkOpenFile(int fd, const std::string &path) = 0;
    // As rename(2), or renameat2(2) for the other ways.
    virtual int Rename(const std::string &from, const std::string &to, Renaming how) = 0;
    virtual int Remove(const std::string &path) = 0;
    // The names in a folder, without "." and "..", in no particular order.
    virtual int FolderNames(const std::string &folder, std::vector<std::string> &names) = 0;
    // The absolute path with every symbolic link resolved; the file must exist.
    virtual int ResolvePath(const std::string &path, std::string &resolved) = 0;
};

// The real calls. Interrupted calls are repeated, unless the program is to
// end (see Termination.h).
class PosixFileSystem : public FileSystem
{
public:
    int Open(const std::string &path, int flags, mode_t mode) override;
    long Read(int fd, char *buffer, std::size_t size) override;
    long ReadAt(int fd, char *buffer, std::size_t size, off_t offset) override;
    long Write(int fd, const char *data, std::size_t size) override;
    long WriteAt(int fd, const char *data, std::size_t size, off_t offset) override;
    int Close(int fd) override;
    int FileStatus(int fd, struct stat &status) override;
    int PathStatus(const std::string &path, struct stat &status) override;
    int LinkStatus(const std::string &path, struct stat &status) override;
    int ReadLink(const std::string &path, std::string &text) override;
    int Lock(int fd, bool exclusive) override;
    int SetBlocking(int fd) override;
    int Await(int fd, bool writing, int milliseconds) override;
    int Truncate(int fd, off_t size) override;
    int Reserve(int fd, off_t size) override;
    int Sync(int fd) override;
    int ChangeMode(int fd, mode_t mode) override;
    int ChangeOwner(int fd, uid_t owner, gid_t group) override;
    int CopyAttributes(int from, int to) override;
    int LinkOpenFile(int fd, const std::string &path) override;
    int Rename(const std::string &from, const std::string &to, Renaming how) override;
    int Remove(const std::string &path) override;
    int FolderNames(const std::string &folder, std::vector<std::string> &names) override;
    int ResolvePath(const std::string &path, std::string &resolved) override;
};

// The one PosixFileSystem that LineFiles use unless given another.
FileSystem &DefaultFileSystem();
