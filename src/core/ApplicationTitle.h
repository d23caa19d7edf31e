#pragma once

#include <string>
#include <string_view>

// The application title, derived from the executable's path (UTF-8): its file
// name, cut before the first period, every character after the first in lower
// case. "/opt/tools/KEY.TOOL" gives "Key".
std::string ApplicationTitle(std::string_view executablePath);
