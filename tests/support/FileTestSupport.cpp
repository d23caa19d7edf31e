/*
 * Helpers for file tests: folder listings, lstat, open descriptor counts, EInOutError as
 * comparable text, and code run in forked children. FaultyFileSystem passes each call through to
 * PosixFileSystem after Next has counted it by kind, run any action planned for it and returned
 * any errno planned for it. Plans are keyed by call kind and an absolute call number, which is
 * worked out from the current count when the plan is made. A plan therefore targets calls after
 * the moment it is made, not calls counted from construction.
 */
#include "FileTestSupport.h"

#include "linefile/Termination.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include <csignal>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> FolderEntries(const std::string &path)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting makes lists comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatusOf(const std::string &path)
{
    struct stat status = {};
    // lstat describes a symbolic link itself, not its target.
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path);
    return status;
}

int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string Outcome(const EInOutError &error)
{
    // Code and message in one string let a test check both with a single equality.
    return std::to_string(error.Code()) + " " + error.Message();
}

std::string Outcome(const std::function<void()> &step)
{
    // Only EInOutError is turned into text; any other exception propagates to the caller.
    try {
        step();
    } catch (const EInOutError &error) {
        return Outcome(error);
    }
    return "ok";
}

namespace {
// Forks a child that runs body with the writing end of a pipe and then ends;
// gives the child's id and the reading end.
std::pair<pid_t, int> ForkWithPipe(const std::function<void(int writeEnd)> &body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // The child leaves with _exit, so it never returns into the test framework's copied state;
    // exit code 2 marks a body that threw.
    if (child == 0) {
        ::close(pipeEnds[0]);
        try {
            body(pipeEnds[1]);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its writing end, so reads on this end reach end of file once the child
    // exits.
    return {child, pipeEnds[0]};
}
} // namespace

std::string InChild(const std::function<std::string()> &body)
{
    // Exceptions in the child become the returned text, so the parent learns what was thrown and
    // not just an exit code.
    const auto [child, readEnd] = ForkWithPipe([&](int writeEnd) {
        std::string result;
        try {
            result = body();
        } catch (const std::exception &error) {
            result = std::string("child threw: ") + error.what();
        } catch (...) {
            result = "child threw";
        }
        const char *data = result.data();
        std::size_t left = result.size();
        // A pipe write may take fewer bytes than asked, so the loop goes on from where it stopped;
        // on a failed write it gives up and the parent gets shorter text.
        while (left > 0) {
            const ssize_t written = ::write(writeEnd, data, left);
            if (written <= 0)
                break;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    });
    std::string result;
    char chunk[256];
    ssize_t got;
    // Reading to end of file collects everything the child wrote before it exited.
    while ((got = ::read(readEnd, chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<std::size_t>(got));
    ::close(readEnd);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died by a signal or exited nonzero gets its raw wait status appended, so a
    // comparison of the text fails visibly.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result += " (child ended with status " + std::to_string(status) + ")";
    return result;
}

int ChildStatusAfter(int signal, const std::function<void(const std::function<void()> &ready)> &body)
{
    // ready() writes one byte, then polls every 1 ms for up to 10000 rounds, about ten seconds,
    // until TerminationPending is true; with signal 0 it returns at once.
    const auto [child, readEnd] = ForkWithPipe([&](int writeEnd) {
        body([&] {
            const char ready = 'r';
            if (::write(writeEnd, &ready, 1) != 1)
                ::_exit(3);
            // A signal the program handles lets the child go on once it came.
            for (int waited = 0; signal != 0 && !TerminationPending() && waited < 10000; ++waited)
                ::usleep(1000);
        });
    });
    char ready = 0;
    // If body returns without calling ready, read sees end of file, no signal is sent and the
    // child's normal exit status comes back.
    const bool cameReady = ::read(readEnd, &ready, 1) == 1;
    ::close(readEnd);
    if (cameReady && signal != 0)
        ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

bool BecomeNobodyIfRoot()
{
    // A process that is not root has nothing to give up, which counts as success.
    if (::geteuid() != 0)
        return true;
    // Groups and gid are dropped before uid, because after setuid the process could no longer
    // change them; the final geteuid check confirms the switch.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

void FaultyFileSystem::FailOn(Call call, int nth, int error)
{
    // Example: after 3 opens, FailOn(Call::Open, 1, EACCES) plans the failure for open number 4,
    // which is the next one.
    failures_[{call, Count(call) + nth}] = error;
}

void FaultyFileSystem::ShortenWrite(int nth)
{
    // Only one short write can be pending; planning another replaces it.
    shortWrite_ = Count(Call::Write) + nth;
}

int FaultyFileSystem::Count(Call call) const
{
    const auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
}

void FaultyFileSystem::BeforeCall(Call call, int nth, std::function<void()> action)
{
    actions_[{call, Count(call) + nth}] = std::move(action);
}

int FaultyFileSystem::Next(Call call)
{
    // Incrementing first makes number the 1-based index of this call; the action runs before the
    // failure lookup, so it runs even for a call that is then failed.
    const int number = ++counts_[call];
    if (const auto action = actions_.find({call, number}); action != actions_.end())
        action->second();
    const auto found = failures_.find({call, number});
    return found == failures_.end() ? 0 : found->second;
}

FileResult<int> FaultyFileSystem::Open(const std::string &path, int flags, mode_t mode)
{
    if (const int error = Next(Call::Open))
        return FileError::System(error);
    return PosixFileSystem::Open(path, flags, mode);
}

FileResult<std::size_t> FaultyFileSystem::Read(int fd, char *buffer, std::size_t size)
{
    readSizes_.push_back(size);
    if (const int error = Next(Call::Read))
        return FileError::System(error);
    return PosixFileSystem::Read(fd, buffer, size);
}

FileResult<std::size_t> FaultyFileSystem::Write(int fd, const char *data, std::size_t size)
{
    writeSizes_.push_back(size);
    if (const int error = Next(Call::Write))
        return FileError::System(error);
    // Count already includes this write because Next ran above; for example, a 7-byte write
    // becomes 3 bytes and a 1-byte write becomes 0.
    if (shortWrite_ == Count(Call::Write))
        return PosixFileSystem::Write(fd, data, size / 2);
    return PosixFileSystem::Write(fd, data, size);
}

FileResult<std::size_t> FaultyFileSystem::WriteAt(int fd, const char *data, std::size_t size, off_t offset)
{
    if (const int error = Next(Call::WriteAt))
        return FileError::System(error);
    return PosixFileSystem::WriteAt(fd, data, size, offset);
}

FileResult<> FaultyFileSystem::Close(int fd)
{
    const int error = Next(Call::Close);
    // As on Linux, the descriptor is gone even when close reports an error.
    const FileResult<> result = PosixFileSystem::Close(fd);
    return error != 0 ? FileError::System(error) : result;
}

FileResult<struct stat> FaultyFileSystem::FileStatus(int fd)
{
    // FileStatus is neither counted nor failed; it only has its file type bits replaced, and the
    // permission bits are kept.
    FileResult<struct stat> status = PosixFileSystem::FileStatus(fd);
    if (status && pretendedType_)
        status.Value().st_mode = (status.Value().st_mode & ~S_IFMT) | *pretendedType_;
    return status;
}

FileResult<> FaultyFileSystem::Lock(int fd, bool exclusive)
{
    if (const int error = Next(Call::Lock))
        return FileError::System(error);
    return PosixFileSystem::Lock(fd, exclusive);
}

FileResult<> FaultyFileSystem::Sync(int fd)
{
    if (const int error = Next(Call::Sync))
        return FileError::System(error);
    return PosixFileSystem::Sync(fd);
}

FileResult<> FaultyFileSystem::Reserve(int fd, off_t size)
{
    if (const int error = Next(Call::Reserve))
        return FileError::System(error);
    return PosixFileSystem::Reserve(fd, size);
}

FileResult<> FaultyFileSystem::CopyAttributes(int from, int to)
{
    if (const int error = Next(Call::CopyAttributes))
        return FileError::System(error);
    return PosixFileSystem::CopyAttributes(from, to);
}

FileResult<> FaultyFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group)
{
    if (const int error = Next(Call::ChangeOwner))
        return FileError::System(error);
    return PosixFileSystem::ChangeOwner(fd, owner, group);
}

FileResult<> FaultyFileSystem::ChangeMode(int fd, mode_t mode)
{
    if (const int error = Next(Call::ChangeMode))
        return FileError::System(error);
    return PosixFileSystem::ChangeMode(fd, mode);
}

FileResult<> FaultyFileSystem::Rename(const std::string &from, const std::string &to, Renaming how)
{
    if (const int error = Next(Call::Rename))
        return FileError::System(error);
    return PosixFileSystem::Rename(from, to, how);
}

FileResult<> FaultyFileSystem::Remove(const std::string &path)
{
    if (const int error = Next(Call::Remove))
        return FileError::System(error);
    return PosixFileSystem::Remove(path);
}
