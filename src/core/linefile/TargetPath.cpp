/*
 * Finds the file that a save name stands for by following symbolic links one at a time, then turns
 * its folder into an absolute, resolved path so that a missing last file can still be named; the
 * helpers split paths at the last slash, and two stats are the same file when device and inode
 * match.
 */
#include "linefile/TargetPath.h"

#include <cerrno>

namespace {
constexpr int MaxLinkHops = 40; // as the system's own limit
}

bool NamesAFile(const std::string &name)
{
    return !name.empty() && name.back() != '/' && name.find('\0') == std::string::npos;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // For example "a/b/c" gives "a/b", "/x" gives "/" and "x" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path)
{
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back; a
    // path ending in "/" gives an empty name.
    return path.substr(path.rfind('/') + 1);
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileResult<std::string> ResolveTarget(FileSystem &system, const std::string &name)
{
    std::string path = name;
    for (int hops = 0;; ++hops) {
        const FileResult<struct stat> status = system.LinkStatus(path);
        if (status.FailedWith(ENOENT))
            break;
        if (!status)
            return status.Error();
        if (!S_ISLNK(status.Value().st_mode))
            break;
        if (hops == MaxLinkHops)
            return FileError::Reason::NoSuchPath;
        const FileResult<std::string> text = system.ReadLink(path);
        if (!text)
            return text.Error();
        // A relative link is read against its own folder: link "/a/b/l" holding "../c" gives
        // "/a/b/../c", while an absolute one replaces the path.
        path =
            !text.Value().empty() && text.Value().front() == '/' ? text.Value() : FolderOf(path) + "/" + text.Value();
    }
    const std::string base = BaseOf(path);
    if (base.empty() || base == "." || base == "..")
        return FileError::Reason::NoSuchPath;
    const FileResult<std::string> folder = system.ResolvePath(FolderOf(path));
    if (folder.FailedWith(ENOENT))
        return FileError::Reason::NoSuchPath;
    if (!folder)
        return folder.Error();
    return (folder.Value() == "/" ? "" : folder.Value()) + "/" + base;
}

bool StillNamed(FileSystem &system, int fd, const std::string &path)
{
    const FileResult<struct stat> open = system.FileStatus(fd);
    if (!open)
        return false;
    const FileResult<struct stat> named = system.LinkStatus(path);
    return named && SameFile(open.Value(), named.Value());
}
