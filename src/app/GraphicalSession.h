#pragma once

#include "TApplication.h"

#include <memory>
#include <string>

// What the program says when it finds no graphical session to open its
// window in; names what DISPLAY and WAYLAND_DISPLAY hold (null: not set).
std::string NoGraphicalSessionMessage(const char *display, const char *waylandDisplay);

// Creates the application object. When Qt's platform layer cannot start
// (no DISPLAY and no WAYLAND_DISPLAY, or the session they name cannot be
// reached), writes NoGraphicalSessionMessage to standard error and ends the
// process with status 1, instead of Qt's English message and abort. What Qt
// reports while it starts is held back until it is known to have started.
std::unique_ptr<TApplication> StartApplicationOrExit(int &argc, char **argv);
