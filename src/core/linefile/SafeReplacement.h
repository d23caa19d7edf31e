#pragma once

#include "linefile/FileDescriptor.h"
#include "linefile/FileSystem.h"
#include "linefile/InPlaceSave.h"
#include "linefile/ReplacementFile.h"
#include "linefile/Termination.h"

#include <cstddef>
#include <optional>
#include <string>

// The target of a save, which changes only once the whole new content is
// there: a failed or abandoned save leaves the old content.
//
// A regular file gets a new file in its folder, made without a name where
// the file system allows it, with the old file's owner, group, permission
// bits (setgid and sticky included) and extended attributes (ACLs and
// security labels among them), which then swaps names with the old file; if
// what comes out is not the file opened, the names go back and the save
// fails. The old file stays open and locked until then. Where that cannot be
// done (other hard links, a folder that takes no new file, something that
// cannot be carried over, a name that cannot be renamed over), the new
// content waits in memory and is written over the old content in place:
// space is reserved first, and a backup copy of the old content, beside the
// file or else in the runtime or temporary folder, named only once complete
// and with the checksum of the new content in its name, puts it back after
// any failure and is removed once the new content is synced. Once the new
// content is synced the save has succeeded. Each save removes what killed
// saves to the same name left in its folder.
//
// A symbolic link is followed to the file it names, which is created at the
// end if it is missing. A file that nobody may write (mode 0444) is never
// saved over, not even by root. A FIFO or character device is written as the
// bytes come; opening one never waits for a partner, and with a wait limit a
// write waits no longer than that for the partner to take the bytes.
//
// A save as a stream (SaveMode::Stream) writes whatever the name opens where
// its file position stands, as a FIFO: never replaced, truncated or locked,
// and with no file made beside it. That is how a program writes to an output
// that someone else opened for it, such as standard output behind ">>".

enum class SaveMode { Replace, Stream };

class SafeReplacement
{
public:
    explicit SafeReplacement(FileSystem &system) : system_(system), replacement_(system), inPlace_(system) {}
    ~SafeReplacement() { Abandon(); }
    SafeReplacement(const SafeReplacement &) = delete;
    SafeReplacement &operator=(const SafeReplacement &) = delete;

    static constexpr int NoStreamWaitLimit = -1;
    // How long a write to a FIFO or character device waits for its partner to
    // take bytes before it fails with ETIMEDOUT; for the saves started after.
    void SetStreamWaitLimit(int milliseconds) { streamWait_ = milliseconds; }

    // Begins the save of name; a failure changes nothing.
    FileResult<> Start(const std::string &name, SaveMode mode = SaveMode::Replace);
    // A character device, which is to get every line at once.
    bool IsCharacterDevice() const { return kind_ == Kind::Device; }
    // As FileSystem::Write.
    FileResult<std::size_t> Write(const char *data, std::size_t size);
    // Puts the new content in place and ends the save; a failure keeps the
    // old content.
    FileResult<> Commit();
    // Ends an unfinished save; the target stays as it was.
    void Abandon();

private:
    enum class Kind { None, Stream, Device, Replace, InPlace };

    FileResult<> Begin(const std::string &name, SaveMode mode);
    FileResult<> BeginNewFile(const std::string &name);
    FileResult<> Resolve(const std::string &name);
    FileResult<std::size_t> WriteStream(const char *data, std::size_t size);
    FileResult<> CommitReplacement();
    FileResult<> CommitInPlace();

    FileSystem &system_;
    Kind kind_ = Kind::None;
    FileDescriptor target_;       // open and locked from the start of the save to its end
    std::string finalPath_;       // the file that the name stands for, links resolved
    ReplacementFile replacement_; // Replace: the file that takes the target's place
    InPlaceSave inPlace_;         // InPlace: the new content
    int streamWait_ = NoStreamWaitLimit;
    bool partnerIdle_ = false;
    std::optional<SaveInProgress> running_;
};
