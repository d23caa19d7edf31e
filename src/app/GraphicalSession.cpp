/*
 * Turns a fatal Qt failure during start-up into a German message on standard error and exit status
 * 1. StartApplicationOrExit installs HoldOrEndOnFatal while the application object is built. That
 * handler ends the process on a fatal message and keeps every other message in the file-level list
 * heldMessages. Once construction returns, the earlier handler is put back and the held messages
 * are replayed through Qt's normal output, so they reach whatever handler was installed before.
 */
#include "GraphicalSession.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Described(const char *name, const char *value)
{
    // Null and empty both count as not set; otherwise the value is quoted, e.g. DISPLAY holding
    // ":0" gives "DISPLAY ist „:0“".
    if (!value || !*value)
        return std::string(name) + " ist nicht gesetzt";
    return std::string(name) + " ist \u201E" + value + "\u201C";
}

// A message of Qt's held back while the platform layer starts.
struct HeldMessage
{
    QtMsgType type;
    std::string category;
    std::string text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void HoldOrEndOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // Qt cannot go on without its platform layer: during start-up that
        // means no session to show a window in.
        const std::string text = NoGraphicalSessionMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        std::fputs(text.c_str(), stderr);
        // std::_Exit ends the process without running destructors or atexit handlers, so the
        // half-built application is never unwound.
        std::_Exit(1);
    }
    // context.category may be null, and a std::string cannot be built from null, so it is stored
    // as empty.
    heldMessages.push_back({type, context.category ? context.category : "", message.toStdString()});
}

} // namespace

std::string NoGraphicalSessionMessage(const char *display, const char *waylandDisplay)
{
    return "ririvavur: Das Fenster braucht eine grafische Sitzung (X11 oder Wayland), erreicht aber keine: " +
           Described("DISPLAY", display) + ", " + Described("WAYLAND_DISPLAY", waylandDisplay) +
           ".\nBitte in einer grafischen Sitzung starten. Ohne Fenster ver- und entschl\u00FCsselt "
           "ririvavur-cli ganze Dateien.\n";
}

std::unique_ptr<TApplication> StartApplicationOrExit(int &argc, char **argv)
{
    previousHandler = qInstallMessageHandler(HoldOrEndOnFatal);
    auto application = std::make_unique<TApplication>(argc, argv);
    // Restored before the replay, so the held messages reach the earlier handler rather than
    // coming back into this list.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &held : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        qt_message_output(held.type, context, QString::fromStdString(held.text));
    }
    heldMessages.clear();
    return application;
}
