#pragma once

#include <string>
#include <string_view>

// The keyword as "Enter" leaves it: A-Z kept, a-z raised to capitals, every
// other byte dropped (digits, punctuation, controls, umlauts and ß alike).
std::string NormaliseKeyword(std::string_view text);
