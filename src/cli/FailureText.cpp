/*
 * Turns a failed file step into one German sentence. FileFailureText takes the given errno, or one
 * that ProbableErrno infers by asking the file system, and maps it to a sentence. When the errno
 * yields none, it falls back to rules on the file layer's code. NamingOf words the file so that
 * "-" reads as standard input or output, depending on the access. BrokenFolder narrows a missing
 * file down to the first folder on its path that fails.
 */
#include "FailureText.h"

#include "linefile/InOutError.h"

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool IsStandardStream(const std::string &name)
{
    return name == "-";
}

std::optional<struct stat> StatusOf(const std::string &name, FileAccess access)
{
    struct stat status = {};
    // "-" has no path to stat, so the descriptor standing for it is asked instead: standard input
    // when reading, standard output when writing.
    const int result = IsStandardStream(name)
                           ? fstat(access == FileAccess::Reading ? STDIN_FILENO : STDOUT_FILENO, &status)
                           : stat(name.c_str(), &status);
    if (result != 0)
        return std::nullopt;
    return status;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // No slash gives the working folder, and a slash only at the front gives the root: "brief" →
    // ".", "/brief" → "/", "post/brief" → "post".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The first folder on the way to path that is missing (ENOENT) or is no
// folder (ENOTDIR); no value when every folder is there.
std::optional<std::pair<int, std::string>> BrokenFolder(const std::string &path)
{
    const std::string folders = FolderOf(path);
    // Prefixes are checked from the shortest up: for "/post/a/brief" the folders "/post" and then
    // "/post/a" are stat'ed, the search starting past the leading slash so that "/" itself is
    // skipped.
    for (std::size_t end = folders[0] == '/' ? 1 : 0; end != std::string::npos;) {
        end = folders.find('/', end + 1);
        const std::string folder = folders.substr(0, end);
        struct stat status = {};
        if (stat(folder.c_str(), &status) != 0)
            return std::make_pair(errno == ENOTDIR ? ENOTDIR : ENOENT, folder);
        if (!S_ISDIR(status.st_mode))
            return std::make_pair(ENOTDIR, folder);
    }
    return std::nullopt;
}

bool OnReadOnlyFileSystem(const std::string &name)
{
    struct statvfs status = {};
    // A file that does not exist yet cannot be asked, so its folder is asked instead; when neither
    // can be asked the answer is false.
    return (statvfs(name.c_str(), &status) == 0 || statvfs(FolderOf(name).c_str(), &status) == 0) &&
           (status.f_flag & ST_RDONLY) != 0;
}

// What the system would most likely have said, for a failure that carried
// no errno: the file layer's own rules, which the codes alone tell apart
// less well.
int ProbableErrno(int code, const std::string &name, FileAccess access)
{
    const auto status = StatusOf(name, access);
    if (status && S_ISDIR(status->st_mode))
        return EISDIR;
    switch (code) {
    case InOutCode::FileNotFound:
    case InOutCode::PathNotFound:
        return ENOENT;
    case InOutCode::AccessDenied:
        // Order matters: a read-only file system is named first. A file without any write bit
        // gives 0, which FileFailureText turns into "ist schreibgeschützt" through its
        // AccessDenied rule. Anything else is plain EACCES.
        if (access == FileAccess::Writing && !IsStandardStream(name) && OnReadOnlyFileSystem(name))
            return EROFS;
        // A file that nobody may write is never saved over, by the file layer's own rule.
        if (access == FileAccess::Writing && status && (status->st_mode & 0222) == 0)
            return 0;
        return EACCES;
    case InOutCode::TooManyOpenFiles:
        return EMFILE;
    case InOutCode::DiskFull:
        return ENOSPC;
    case InOutCode::PipeNotConnected:
        return ENXIO;
    default:
        return 0;
    }
}

// The file in the words of a sentence: as its subject, as "the file ...",
// and after "beim Schreiben" and the like.
struct Naming
{
    std::string subject;
    std::string theFile;
    std::string of;
};

Naming NamingOf(const std::string &name, FileAccess access)
{
    if (IsStandardStream(name))
        return access == FileAccess::Reading
                   ? Naming{"Die Standardeingabe", "Die Standardeingabe", "der Standardeingabe"}
                   : Naming{"Die Standardausgabe", "Die Standardausgabe", "der Standardausgabe"};
    const std::string quoted = "„" + name + "“";
    return {quoted, "Die Datei " + quoted, "von " + quoted};
}

std::string Doing(FileAccess access)
{
    return access == FileAccess::Reading ? "Lesen" : "Schreiben";
}

} // namespace

std::string FileFailureText(int code, int error, const std::string &name, FileAccess access)
{
    const Naming file = NamingOf(name, access);
    // An errno from the system is used as it is; only 0 makes the file system be asked.
    if (error == 0)
        error = ProbableErrno(code, name, access);
    switch (error) {
    case EISDIR:
        return file.subject + " ist ein Ordner.";
    case ENOENT:
    case ENOTDIR:
        // Only named files are searched for a broken folder. With every folder present, ENOENT
        // blames the file itself, while ENOTDIR breaks out to the code rules below.
        if (const auto broken = IsStandardStream(name) ? std::nullopt : BrokenFolder(name))
            return broken->first == ENOENT ? "Ordner „" + broken->second + "“ nicht gefunden."
                                           : "„" + broken->second + "“ ist kein Ordner.";
        if (error == ENOENT)
            return "Datei „" + name + "“ nicht gefunden.";
        break;
    case ENOSPC:
    case EDQUOT:
        return "Datenträger voll beim Schreiben " + file.of + ".";
    case EROFS:
        return "Das Dateisystem " + file.of + " ist schreibgeschützt.";
    case EACCES:
    case EPERM:
        return "Keine Berechtigung zum " + Doing(access) + " " + file.of + ".";
    case EMFILE:
    case ENFILE:
        return "Zu viele geöffnete Dateien beim Öffnen " + file.of + ".";
    case ENXIO:
        if (access == FileAccess::Writing)
            return file.subject + " hat kein Programm, das liest.";
        break;
    default:
        break;
    }
    // Reached when the errno had no sentence: ENOTDIR with intact folders, ENXIO when reading, an
    // unlisted errno, or a 0 from ProbableErrno.
    if (code == InOutCode::AccessDenied && access == FileAccess::Writing)
        return file.theFile + " ist schreibgeschützt.";
    if (code == InOutCode::SharingViolation)
        return file.theFile + " ist gerade von einem anderen Programm geöffnet.";
    return "Fehler beim " + Doing(access) + " " + file.of + " (E/A-Fehler " + std::to_string(code) + ").";
}
