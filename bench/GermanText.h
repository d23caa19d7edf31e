#pragma once

#include <cstddef>
#include <string>

// Reproducible German-like text in Windows-1252: sentences of common words,
// umlauts and ß, capitalised nouns and punctuation.

// Paragraphs of a few hundred characters, CR LF after each, about `bytes` long.
std::string GermanParagraphs(std::size_t bytes, unsigned seed);

// One paragraph without any line break, `bytes` long.
std::string GermanParagraph(std::size_t bytes, unsigned seed);

// `lines` short lines, CR LF after each.
std::string GermanShortLines(std::size_t lines, unsigned seed);
