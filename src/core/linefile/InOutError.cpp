/*
 * Turns failures of the file layer into the error box's numeric I/O codes, and those codes into
 * the texts shown to the user. A FileError from a system call maps by its errno, and each of the
 * layer's own reasons maps to a fixed code. Any code without its own text gets a generic message
 * that carries its number.
 */
#include "linefile/InOutError.h"

#include <cerrno>

std::string InOutErrorMessage(int code)
{
    switch (code) {
    case InOutCode::FileNotFound:
        return "Datei nicht gefunden";
    case InOutCode::PathNotFound:
        return "Ungültiger Dateiname";
    case InOutCode::TooManyOpenFiles:
        return "Zu viele geöffnete Dateien";
    case InOutCode::AccessDenied:
        return "Dateizugriff verweigert";
    case InOutCode::ReadPastEnd:
        return "Versuch hinter dem Dateiende zu lesen";
    case InOutCode::NoSpaceLeft:
        return "Zu wenig Speicherplatz";
    case InOutCode::InvalidNumericInput:
        return "Ungültige numerische Eingabe";
    default:
        // Every code not listed above, including most of those InOutCodeFromErrno gives, falls
        // back to this numbered text.
        return "E/A-Fehler " + std::to_string(code);
    }
}

int InOutCodeFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return InOutCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return InOutCode::PathNotFound;
    case EMFILE:
    case ENFILE:
        return InOutCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // Windows, too, refuses a folder as a file with "access denied"
        return InOutCode::AccessDenied;
    case EBADF:
        return InOutCode::InvalidHandle;
    case ENOMEM:
        return InOutCode::NotEnoughMemory;
    case ETXTBSY:
        return InOutCode::SharingViolation;
    case EEXIST:
        return InOutCode::FileExists;
    case EINVAL:
        return InOutCode::InvalidParameter;
    case ENOSPC:
    case EDQUOT:
        return InOutCode::DiskFull;
    case EFBIG:
        return InOutCode::FileTooLarge;
    case EPIPE:
        return InOutCode::PipeClosing;
    case ENXIO: // a FIFO without a reader, a socket
        return InOutCode::PipeNotConnected;
    case EINTR:
    case ECANCELED: // the program is to end
        return InOutCode::OperationAborted;
    case ETIMEDOUT:
        return InOutCode::TimedOut;
    case EIO:
        return InOutCode::DeviceError;
    default:
        // Every errno not listed here, EAGAIN among them, becomes the general failure code.
        return InOutCode::GeneralFailure;
    }
}

int InOutCodeOf(const FileError &error)
{
    switch (error.Why()) {
    case FileError::Reason::System:
        // Only here does an errno reach the mapping; the layer's own reasons carry 0.
        return InOutCodeFromErrno(error.Errno());
    case FileError::Reason::NoSuchPath:
        return InOutCode::PathNotFound;
    case FileError::Reason::InUse:
        return InOutCode::SharingViolation;
    case FileError::Reason::NotOpen:
        return InOutCode::FileNotOpen;
    case FileError::Reason::NotOpenForInput:
        return InOutCode::NotOpenForInput;
    case FileError::Reason::NotOpenForOutput:
        return InOutCode::NotOpenForOutput;
    case FileError::Reason::ShortWrite:
        return InOutCode::WriteFault;
    }
    // Reached only with a Reason value outside the listed enumerators, as the switch has no
    // default.
    return InOutCode::GeneralFailure;
}

// The exception's message is made from the code, so what the user reads matches code_.
EInOutError::EInOutError(int code) : Exception(InOutErrorMessage(code)), code_(code)
{}
