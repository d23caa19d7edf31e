#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// Conversion between the program's 8-bit text (bytes, CR LF between
// paragraphs) and the Unicode text that the Qt widgets hold.

// The widget text for bytes: CR LF becomes a paragraph break ('\n'), or,
// where keepBreaks is false, the pictures of its two bytes. bytes must hold
// no NUL.
QString WidgetTextFromBytes(std::string_view bytes, bool keepBreaks);
// The same, appended to text.
void AppendWidgetText(QString &text, std::string_view bytes, bool keepBreaks);

// The bytes for widget text; a paragraph break becomes CR LF, a character
// that has no byte becomes '?'.
std::string BytesFromWidgetText(QStringView text);

// Text that the user typed or pasted, turned into what the widget may hold:
// every line end (CR LF, CR, LF or a paragraph separator) becomes one
// paragraph break, or, where keepBreaks is false, the pictures of its control
// bytes; other control characters become their pictures; any other character
// that has no byte becomes '?'.
QString AcceptedInput(QStringView typed, bool keepBreaks);
