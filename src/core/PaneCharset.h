#pragma once

// A pane holds 8-bit text in Windows-1252, each byte shown as one Unicode
// character. Control bytes (a lone CR or LF among them) are shown as the
// Unicode control pictures, so that the text engine neither breaks lines at
// them nor hides them; the five bytes that Windows-1252 leaves undefined keep
// their C1 code points. Every byte but NUL, which a pane never holds, has its
// own character, and the mapping goes both ways.

// The character that shows byte in a pane; byte must not be 0.
char16_t PaneCharFromByte(unsigned char byte);

// The byte that a pane character stands for, or -1 for a character that has
// no byte: outside Windows-1252, or a plain control character.
int ByteFromPaneChar(char16_t character);

// A character that a pane cannot hold becomes this byte as it enters the pane.
constexpr char kReplacementByte = '?';
