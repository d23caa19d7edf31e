#pragma once

#include <string>
#include <vector>

// The calibration part of Debian's fortune cookies, read from the installed
// packages as scripts/fortune_corpus.py reads them: German from fortunes-de,
// English from fortunes-min and fortunes; the cookies of each file numbered
// from 0, every fifth (number % 5 == 4) kept apart from the statistics. Each
// cookie is one line of Windows-1252 text, a-z folded, its lines joined by a
// space. Throws std::runtime_error, naming the packages, when none is
// installed.
std::vector<std::string> CalibrationCookies(const std::string &languageCode);
