/*
 * Reads command-line input through a LineFile in pieces of PieceSize bytes, optionally ending at
 * the first Ctrl-Z and remembering where that cut the file short. It writes output through a
 * LineFile that takes the new content only at Commit, and it spools bytes to an unnamed file when
 * the output is also the input. Every LineFile step runs inside FileStep, which turns an
 * EInOutError into a Failure naming the file. Spool needs all Writes before the first Next, which
 * rewinds once. SameFile and HasBytes use stat or fstat, with "-" meaning the standard
 * descriptors.
 */
#include "TextFiles.h"

#include "FailureText.h"
#include "Options.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char CtrlZ = 26;
constexpr std::size_t PieceSize = 64 * 1024; // the bytes read at a time

// Runs one step of a LineFile; its failure ends the program with words that name the file.
template <class Step>
auto FileStep(const std::string &name, FileAccess access, Step step)
{
    try {
        return step();
    } catch (const EInOutError &error) {
        throw Failure(FileFailureText(error.Code(), 0, name, access));
    }
}

bool StatusOf(const std::string &name, int standardFd, struct stat &status)
{
    // For "-" the descriptor the shell opened is examined rather than a file named "-"; false when
    // the call fails.
    return (name == "-" ? fstat(standardFd, &status) : stat(name.c_str(), &status)) == 0;
}
} // namespace

TextInput::TextInput(FileSystem &system, std::string name, bool ctrlZEnds)
    : file_(system), name_(std::move(name)), ctrlZEnds_(ctrlZEnds), piece_(PieceSize)
{
    file_.SetReadLimit(LineFile::NoReadLimit);
    FileStep(name_, FileAccess::Reading, [&] {
        file_.AssignName(name_);
        file_.OpenForReading();
    });
}

std::string_view TextInput::Next()
{
    if (ended_)
        return {};
    // Reads up to PieceSize bytes into piece_; a count of 0 means the file has ended.
    const std::size_t count =
        FileStep(name_, FileAccess::Reading, [&] { return file_.ReadBytes(piece_.data(), piece_.size()); });
    std::string_view piece(piece_.data(), count);
    // start is the file offset of the piece's first byte, used to report where a Ctrl-Z cut the
    // text.
    const std::uint64_t start = offset_;
    offset_ += count;
    if (count == 0) {
        ended_ = true;
    } else if (const std::size_t end = ctrlZEnds_ ? piece.find(CtrlZ) : std::string_view::npos;
               end != std::string_view::npos) {
        ended_ = true;
        char after;
        // A Ctrl-Z only counts as a cut when a byte follows it, either later in this piece or,
        // when it is the piece's last byte, one more byte read from the file. Example: a 10-byte
        // file ending in Ctrl-Z gives end 9 and count 10, the extra read returns 0, and cut_ stays
        // empty.
        if (end + 1 < count || FileStep(name_, FileAccess::Reading, [&] { return file_.ReadBytes(&after, 1); }) > 0)
            cut_ = start + end;
        // Only the bytes before the Ctrl-Z are returned; ended_ makes later calls return empty
        // without reading again.
        piece = piece.substr(0, end);
    }
    return piece;
}

std::string TextInput::CutWarning() const
{
    if (!cut_)
        return "";
    const std::string input = name_ == "-" ? "Die Standardeingabe" : "Die Eingabe „" + name_ + "“";
    return "Warnung: " + input + " endet nach " + std::to_string(*cut_) +
           " Bytes an einem Strg+Z, wie Textdateien des Fensters; der Rest wurde nicht gelesen.";
}

void TextInput::Close()
{
    FileStep(name_, FileAccess::Reading, [&] { file_.CloseFile(); });
    // Standard input's open file outlives the reading, and with it the
    // reader's lock, which a save of the same file would run into.
    if (name_ == "-") {
        struct flock unlock = {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        // l_start and l_len are zero from the initializer, so the whole file is unlocked; the
        // result is not checked.
        fcntl(STDIN_FILENO, F_OFD_SETLK, &unlock);
    }
}

TextOutput::TextOutput(FileSystem &system, std::string name) : file_(system), name_(std::move(name))
{
    FileStep(name_, FileAccess::Writing, [&] {
        file_.AssignName(name_);
        // Standard output is the shell's open file: written where it stands,
        // never replaced or truncated, so that ">>" appends.
        file_.OpenForWriting(name_ == "-" ? SaveMode::Stream : SaveMode::Replace);
    });
}

void TextOutput::Write(std::string_view bytes)
{
    // Empty writes make no LineFile call at all.
    if (!bytes.empty())
        FileStep(name_, FileAccess::Writing, [&] { file_.WriteBytes(bytes); });
}

void TextOutput::Commit()
{
    // A failure of the closing save surfaces here as the output's Failure.
    FileStep(name_, FileAccess::Writing, [&] { file_.CloseFile(); });
}

Spool::Spool(std::string output) : output_(std::move(output)), piece_(PieceSize)
{
    const std::size_t slash = output_.rfind('/');
    std::vector<std::string> folders = {
        slash == std::string::npos ? "." : output_.substr(0, std::max<std::size_t>(slash, 1))};
    // TMPDIR is used only when it is an absolute path.
    if (const char *temporary = std::getenv("TMPDIR"); temporary != nullptr && *temporary == '/')
        folders.emplace_back(temporary);
    folders.emplace_back("/tmp");
    int error = 0;
    for (const std::string &folder : folders) {
        // O_TMPFILE makes a file with no name that disappears when fd_ closes; a folder that
        // refuses it lets the loop try the next one.
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return;
        error = errno;
    }
    // Only the last folder's errno is reported.
    Fail(error);
}

Spool::~Spool()
{
    if (fd_ >= 0)
        close(fd_);
}

void Spool::Fail(int error) const
{
    throw Failure(FileFailureText(InOutCodeFromErrno(error), error, output_, FileAccess::Writing));
}

void Spool::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as ENOSPC, so the loop cannot spin on it.
        if (written <= 0)
            Fail(written < 0 ? errno : ENOSPC);
        // Partial writes go around again with the rest of the bytes.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string_view Spool::Next()
{
    // Only the first Next rewinds to the start; later calls go on from where the last read
    // stopped.
    if (!reading_ && lseek(fd_, 0, SEEK_SET) != 0)
        Fail(errno);
    reading_ = true;
    for (;;) {
        const ssize_t got = read(fd_, piece_.data(), piece_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        // A read of 0 at the end gives the empty view that ends the caller's loop.
        return {piece_.data(), static_cast<std::size_t>(got)};
    }
}

bool SameFile(const std::string &input, const std::string &output)
{
    struct stat in = {}, out = {};
    // Device and inode together identify the file, and only regular files count, so a pipe on both
    // ends never matches.
    return StatusOf(input, STDIN_FILENO, in) && StatusOf(output, STDOUT_FILENO, out) && S_ISREG(in.st_mode) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool HasBytes(const std::string &input)
{
    struct stat status = {};
    if (!StatusOf(input, STDIN_FILENO, status))
        return false;
    // For standard input the bytes already consumed are discounted. lseek gives -1 on a pipe,
    // which the max turns into 0. Example: size 100 at position 100 gives false.
    const off_t at = input == "-" ? lseek(STDIN_FILENO, 0, SEEK_CUR) : 0;
    return status.st_size > std::max<off_t>(at, 0);
}
