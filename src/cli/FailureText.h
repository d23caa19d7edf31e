#pragma once

#include <string>

enum class FileAccess { Reading, Writing };

// The sentence that tells why a file step of the command line failed, in
// words rather than the window's codes: "„brief“ ist ein Ordner.", "Ordner
// „post“ nicht gefunden.", "Datenträger voll beim Schreiben von „brief“.".
//
// code: the LineFile's code. error: the system's errno, 0 when the failure
// carried none (a rule of the file layer's own); then the file system is
// asked what the matter most likely is. name: the file as given, "-" for
// standard input (reading) or output (writing).
std::string FileFailureText(int code, int error, const std::string &name, FileAccess access);
