#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls beneath a LineFile, one method each, so that tests can
// make them fail in ways a real machine will not. Every method returns its
// result (0 where there is none) or the negated errno, so that a test double
// need not touch errno.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual int Open(const std::string &path, int flags, mode_t mode) = 0;
    // Up to size bytes; 0 at the end of the file.
    virtual long Read(int fd, char *buffer, std::size_t size) = 0;
    // All size bytes or an error: partial writes are continued. A count below
    // size means the system took no more.
    virtual long Write(int fd, const char *data, std::size_t size) = 0;
    virtual int Close(int fd) = 0;
    virtual int FileStatus(int fd, struct stat &status) = 0;
    virtual int PathStatus(const std::string &path, struct stat &status) = 0;
    // A whole-file lock of the open file description (F_OFD_SETLK), shared
    // or exclusive; fails at once with -EAGAIN or -EACCES on a conflict.
    virtual int Lock(int fd, bool exclusive) = 0;
    virtual int TruncateToEmpty(int fd) = 0;
    virtual int Sync(int fd) = 0;
    virtual int ChangeMode(int fd, mode_t mode) = 0;
    virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
    virtual int Rename(const std::string &from, const std::string &to) = 0;
    virtual int Remove(const std::string &path) = 0;
    // The absolute path with every symbolic link resolved; the file must exist.
    virtual int ResolvePath(const std::string &path, std::string &resolved) = 0;
};

// The real calls. Interrupted calls are repeated.
class PosixFileSystem : public FileSystem
{
public:
    int Open(const std::string &path, int flags, mode_t mode) override;
    long Read(int fd, char *buffer, std::size_t size) override;
    long Write(int fd, const char *data, std::size_t size) override;
    int Close(int fd) override;
    int FileStatus(int fd, struct stat &status) override;
    int PathStatus(const std::string &path, struct stat &status) override;
    int Lock(int fd, bool exclusive) override;
    int TruncateToEmpty(int fd) override;
    int Sync(int fd) override;
    int ChangeMode(int fd, mode_t mode) override;
    int ChangeOwner(int fd, uid_t owner, gid_t group) override;
    int Rename(const std::string &from, const std::string &to) override;
    int Remove(const std::string &path) override;
    int ResolvePath(const std::string &path, std::string &resolved) override;
};

// The one PosixFileSystem that LineFiles use unless given another.
FileSystem &DefaultFileSystem();

// The code that a failing call reports for an errno (see InOutCode):
//   ENOENT 2 (the caller tells a missing folder, 3, from a missing file),
//   ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4;
//   EACCES, EPERM, EROFS, EISDIR 5; EBADF 6; ENOMEM 8; ETXTBSY 32;
//   EEXIST 80; EINVAL 87; ENOSPC, EDQUOT 112; EFBIG 223; EPIPE 232;
//   EIO 1117; anything else 31.
int InOutCodeFromErrno(int error);
