#pragma once

// The program's text is 8-bit Windows-1252. Two Unicode forms of it:
//
// - The text itself, as it goes to the clipboard and into the keyword field:
//   every byte is its Windows-1252 character, a control byte is the control
//   character of the same code, and the five bytes that Windows-1252 leaves
//   undefined keep their C1 code points.
// - The text as a pane shows it: the same, except that control bytes (a lone
//   CR or LF among them, but not the tab) and the five undefined bytes are
//   visible signs that the window's font has, the signs of the old PC
//   character set (a smiley for 1, a note for CR, an arrow for Ctrl-Z). So the
//   text engine neither breaks lines at them nor draws them as nothing or as
//   an empty box.
//
// Both forms give every byte but NUL, which the program's text never holds,
// its own character, and map back. A character typed or pasted that has no
// byte, the pane's signs among them, becomes kReplacementByte.

// The character of byte in the text itself; byte must not be 0.
char16_t UnicodeFromByte(unsigned char byte);

// The byte of a character of the text itself, or -1 for a character that has
// none: outside Windows-1252, NUL, or one of the pane's signs.
int ByteFromUnicode(char32_t character);

// The character that shows byte in a pane; byte must not be 0.
char16_t PaneCharFromByte(unsigned char byte);

// The byte that a pane character stands for, or -1 for a character that a
// pane never holds: outside Windows-1252, or a control character but the tab.
int ByteFromPaneChar(char16_t character);

// A character that cannot be held becomes this byte as it comes in.
constexpr char kReplacementByte = '?';
