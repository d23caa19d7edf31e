#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

class QMimeData;

// Conversion between the program's 8-bit text (bytes, CR LF between
// paragraphs) and the Unicode text that the Qt widgets and the clipboard hold.

// A pane's text for bytes: CR LF becomes a paragraph break ('\n'), every
// other byte the character that shows it in a pane. bytes must hold no NUL.
QString WidgetTextFromBytes(std::string_view bytes);
// The same, appended to text.
void AppendWidgetText(QString &text, std::string_view bytes);

// The bytes of a pane's text; a paragraph break and a line separator (which
// joins lines inside one paragraph) become CR LF, a character that has no
// byte becomes '?'.
std::string BytesFromWidgetText(QStringView text);

// Text that the user typed or pasted into a pane, turned into what the pane
// may hold: every line end (CR LF, CR, LF or a paragraph separator) becomes
// one paragraph break, a control character the pane's sign for it, a letter
// with a combining accent the composed letter where that has a byte, and
// any other character that has no byte, the pane's signs included, one '?'
// however many code points it has (an emoji, a flag).
QString AcceptedInput(QStringView typed);

// The text itself for bytes, as the keyword field and other programs take it:
// a control byte is its control character, CR LF stays CR LF.
QString UnicodeFromBytes(std::string_view bytes);
// The bytes for such text; characters come in as AcceptedInput takes them,
// but a paragraph separator has no byte.
std::string BytesFromUnicode(QStringView text);

// The text itself for other programs: as UnicodeFromBytes, but a pane's line
// break CR LF is one LF, as X11 and Linux programs end their lines; a lone CR
// stays a CR.
QString ClipboardTextFromBytes(std::string_view bytes);

// Text that leaves a pane (copied, cut or dragged): ClipboardTextFromBytes
// for other programs, and the bytes exactly for the panes.
QMimeData *MimeDataFromBytes(const std::string &bytes);
// What a pane takes from a paste or a drop: a pane's bytes exactly, other
// text as AcceptedInput makes it; empty when source holds no text.
QString WidgetTextFromMimeData(const QMimeData &source);
