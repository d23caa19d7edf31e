#pragma once

#include "TestFiles.h"
#include "linefile/FileSystem.h"
#include "linefile/InOutError.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string &path);
struct stat StatusOf(const std::string &path);
// How many descriptors the process has open, to show that nothing leaks.
int OpenDescriptorCount();

// "ok", or the code and message of the EInOutError that the step threw.
std::string Outcome(const std::function<void()> &step);
std::string Outcome(const EInOutError &error);

// Runs body in a forked child and returns the text it gave back, so that
// what the child changes (limits, user) stays there. A child that dies or
// throws something else shows up in the text.
std::string InChild(const std::function<std::string()> &body);

// Runs body in a forked child and sends it signal once it calls ready(),
// which waits there: for good after SIGKILL, until the program has seen the
// signal after one that it handles. Returns the child's wait status.
int ChildStatusAfter(int signal, const std::function<void(const std::function<void()> &ready)> &body);

// In a child run as root: becomes nobody (65534). Returns false if that failed.
bool BecomeNobodyIfRoot();

// The real calls, counted by kind, with failures planned for chosen calls.
class FaultyFileSystem : public PosixFileSystem
{
public:
    enum class Call {
        Open,
        Read,
        Write,
        WriteAt,
        Close,
        Lock,
        Sync,
        Reserve,
        ChangeOwner,
        ChangeMode,
        CopyAttributes,
        Rename,
        Remove
    };

    // The nth call of that kind from now on (1 = the next) fails with error.
    void FailOn(Call call, int nth, int error);
    // Runs action just before the nth call of that kind from now on is made.
    void BeforeCall(Call call, int nth, std::function<void()> action);
    // The nth write from now on writes only half its bytes and reports that.
    void ShortenWrite(int nth);
    // FileStatus reports this file type (S_IFBLK, ...) for everything opened.
    void PretendFileType(mode_t type) { pretendedType_ = type; }

    int Count(Call call) const;
    const std::vector<std::size_t> &ReadSizes() const { return readSizes_; }
    const std::vector<std::size_t> &WriteSizes() const { return writeSizes_; }

    FileResult<int> Open(const std::string &path, int flags, mode_t mode) override;
    FileResult<std::size_t> Read(int fd, char *buffer, std::size_t size) override;
    FileResult<std::size_t> Write(int fd, const char *data, std::size_t size) override;
    FileResult<std::size_t> WriteAt(int fd, const char *data, std::size_t size, off_t offset) override;
    FileResult<> Close(int fd) override;
    FileResult<struct stat> FileStatus(int fd) override;
    FileResult<> Lock(int fd, bool exclusive) override;
    FileResult<> Sync(int fd) override;
    FileResult<> Reserve(int fd, off_t size) override;
    FileResult<> ChangeOwner(int fd, uid_t owner, gid_t group) override;
    FileResult<> ChangeMode(int fd, mode_t mode) override;
    FileResult<> CopyAttributes(int from, int to) override;
    FileResult<> Rename(const std::string &from, const std::string &to, Renaming how) override;
    FileResult<> Remove(const std::string &path) override;

private:
    // Counts the call; the planned errno for it, or 0.
    int Next(Call call);

    std::map<Call, int> counts_;
    std::map<std::pair<Call, int>, int> failures_;
    std::map<std::pair<Call, int>, std::function<void()>> actions_;
    std::optional<int> shortWrite_;
    std::optional<mode_t> pretendedType_;
    std::vector<std::size_t> readSizes_;
    std::vector<std::size_t> writeSizes_;
};
