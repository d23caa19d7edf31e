#pragma once

#include "linefile/FileDescriptor.h"
#include "linefile/FileSystem.h"

#include <cstddef>
#include <string>

#include <sys/types.h>

// Writing a save's new content over the old content of its target, for a
// target that no new file can replace. The new content waits in memory until
// the commit; a backup of the old content puts it back after any failure.
class InPlaceSave
{
public:
    explicit InPlaceSave(FileSystem &system) : system_(system) {}
    InPlaceSave(const InPlaceSave &) = delete;
    InPlaceSave &operator=(const InPlaceSave &) = delete;

    void Append(const char *data, std::size_t size) { content_.append(data, size); }
    void Replace(std::string content) { content_ = std::move(content); }
    // Writes the content over the target, open as target and named path
    // (resolved), which is closed once the content is synced.
    FileResult<> Commit(FileDescriptor &target, const std::string &path);
    // Forgets the content, and the memory it took.
    void Clear() { std::string().swap(content_); }

private:
    FileResult<> MakeBackup(const std::string &target, int oldContent, FileDescriptor &backup, std::string &path);
    FileResult<> WriteContent(int fd);
    FileResult<> Restore(int fd, int backup, off_t size);
    FileResult<> Copy(int from, int to);

    FileSystem &system_;
    std::string content_;
};
