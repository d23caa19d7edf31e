#pragma once

#include "Exception.h"
#include "linefile/FileResult.h"

#include <string>

// The codes that a failing file step reports. The system's failures keep the
// Windows error numbers that the program's messages have always shown;
// 103 to 105 are a LineFile's own misuse codes.
namespace InOutCode {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int NotEnoughMemory = 8;
constexpr int WriteFault = 29;
constexpr int GeneralFailure = 31;
constexpr int SharingViolation = 32;
constexpr int FileExists = 80;
constexpr int InvalidParameter = 87;
constexpr int ReadPastEnd = 100;
constexpr int NoSpaceLeft = 101;
constexpr int FileNotOpen = 103;
constexpr int NotOpenForInput = 104;
constexpr int NotOpenForOutput = 105;
constexpr int InvalidNumericInput = 106;
constexpr int DiskFull = 112;
constexpr int TimedOut = 121; // a stream whose partner neither read nor wrote in time
constexpr int FileTooLarge = 223;
constexpr int PipeClosing = 232;
constexpr int PipeNotConnected = 233;
constexpr int OperationAborted = 995;
constexpr int DeviceError = 1117;
} // namespace InOutCode

// The German text for a code, as the error box shows it.
std::string InOutErrorMessage(int code);

// The code that a failing system call reports for its errno. ENOENT gives 2;
// the caller tells a missing folder (3) from a missing file.
int InOutCodeFromErrno(int error);

// The code that a failed file step reports.
int InOutCodeOf(const FileError &error);

// A failed file step: the message for its code, and the code itself.
class EInOutError : public Exception
{
public:
    explicit EInOutError(int code);

    int Code() const noexcept { return code_; }

private:
    int code_;
};
