#pragma once

#include <string>

// Answers the next file dialog that opens the way a user would: path goes
// into its name field and the dialog is confirmed. The benchmark's commands
// thus run through the real dialogs, as the window tests' do.
void AnswerNextFileDialog(const std::string &path);
