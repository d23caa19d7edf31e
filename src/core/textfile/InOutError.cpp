/*
 * Keeps the last failure code per thread until it is raised: RecordInOutFailure overwrites, so a
 * later failure replaces an earlier one, and codes without their own German text get a message
 * with their number.
 */
#include "core/textfile/InOutError.h"

namespace
{
thread_local int pendingCode = 0;
}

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
        return "E/A-Fehler " + std::to_string(code);
    }
}

EInOutError::EInOutError(int code) : Exception(InOutErrorMessage(code)), code_(code) {}

void RecordInOutFailure(int code)
{
    pendingCode = code;
}

int PendingInOutCode()
{
    return pendingCode;
}

void RaisePendingInOutError()
{
    const int code = pendingCode;
    // Cleared before the throw, so each recorded failure is raised once and the next step starts
    // clean.
    pendingCode = 0;
    if (code != 0)
        throw EInOutError(code);
}
