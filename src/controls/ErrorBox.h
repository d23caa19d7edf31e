#pragma once

#include <functional>
#include <string>

// The title of every error box, derived once from the executable's name.
const std::string &ErrorBoxTitle();

// Runs an event handler. An exception that escapes it is shown in the error
// box and goes no further, so it never unwinds through Qt.
void RunInErrorBox(const std::function<void()> &handler) noexcept;

// The modal error box for a failure's message.
void ShowException(const std::string &message);
