/*
 * Converts between the panes' 8-bit text and the Qt widgets' Unicode text. Each byte becomes one
 * pane character through PaneCharFromByte, and CR LF becomes one paragraph break. Going back,
 * every break becomes CR LF and any character without a byte becomes kReplacementByte. The
 * clipboard gets two forms: the bytes' Unicode text for other programs, and the raw bytes under
 * the panes' own format. A paste prefers the raw bytes and falls back to filtering plain text like
 * typed input.
 */
#include "platform/PaneCodec.h"

#include "core/PaneCharset.h"

#include <QMimeData>

#include <algorithm>

namespace {

constexpr char16_t kParagraphBreak = u'\n';
constexpr char16_t kParagraphSeparator = 0x2029;

// The panes' own format on the clipboard: the bytes as they stand.
const QString kPaneBytesFormat = QStringLiteral("application/x-ririvavur-bytes");

// Both count because QTextCursor::selectedText returns U+2029 where the document has '\n'.
bool IsBreak(char32_t c)
{
    return c == kParagraphBreak || c == kParagraphSeparator;
}

// Calls take(code point) for each character of text; a surrogate pair is one
// character, a lone surrogate one that has no byte.
template <class Take>
void ForEachCharacter(QStringView text, Take take)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            take(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            take(char32_t(c.unicode()));
        }
    }
}

char ByteOrReplacement(char32_t c)
{
    const int byte = ByteFromUnicode(c);
    return byte < 0 ? kReplacementByte : static_cast<char>(byte);
}

} // namespace

QString WidgetTextFromBytes(std::string_view bytes)
{
    QString text;
    AppendWidgetText(text, bytes);
    return text;
}

void AppendWidgetText(QString &text, std::string_view bytes)
{
    const qsizetype start = text.size();
    // Sized for the worst case of one character per byte; each CR LF pair saves one, so "a\r\nb"
    // (4 bytes) is cut to 3 characters at the end.
    text.resize(start + static_cast<qsizetype>(bytes.size()));
    QChar *out = text.data() + start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A lone CR, or one that ends the bytes, maps through PaneCharFromByte like any other
        // byte.
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            *out++ = QChar(kParagraphBreak);
            ++i;
        } else {
            *out++ = QChar(PaneCharFromByte(byte));
        }
    }
    text.truncate(out - text.constData());
}

std::string BytesFromWidgetText(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    ForEachCharacter(text, [&bytes](char32_t c) {
        if (IsBreak(c)) {
            bytes += "\r\n";
            return;
        }
        // ByteFromPaneChar takes one UTF-16 unit, so a character above U+FFFF never has a byte.
        const int byte = c < 0x10000 ? ByteFromPaneChar(static_cast<char16_t>(c)) : -1;
        bytes += byte < 0 ? kReplacementByte : static_cast<char>(byte);
    });
    return bytes;
}

QString AcceptedInput(QStringView typed)
{
    QString accepted;
    accepted.reserve(typed.size());
    bool afterCr = false;
    ForEachCharacter(typed, [&](char32_t c) {
        // afterCr is updated before the early return, so "\r\n" gives one break but "\r\r\n" gives
        // two.
        const bool lfAfterCr = afterCr && c == U'\n';
        afterCr = c == U'\r';
        if (lfAfterCr)
            return; // the CR before it made the break
        // Other characters go through the Unicode mapping and then back to the pane's picture of
        // that byte.
        if (c == U'\r' || IsBreak(c))
            accepted += QChar(kParagraphBreak);
        else
            accepted += QChar(PaneCharFromByte(static_cast<unsigned char>(ByteOrReplacement(c))));
    });
    return accepted;
}

QString UnicodeFromBytes(std::string_view bytes)
{
    // Exactly one character per byte: CR LF stays as two characters here, unlike the widget text.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [](char byte) { return QChar(UnicodeFromByte(static_cast<unsigned char>(byte))); });
    return text;
}

std::string BytesFromUnicode(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    ForEachCharacter(text, [&bytes](char32_t c) { bytes += ByteOrReplacement(c); });
    return bytes;
}

QMimeData *MimeDataFromBytes(const std::string &bytes)
{
    // The object is new and unparented; the caller, or the clipboard it is handed to, owns it.
    auto *data = new QMimeData;
    data->setText(UnicodeFromBytes(bytes));
    data->setData(kPaneBytesFormat, QByteArray::fromStdString(bytes));
    return data;
}

QString WidgetTextFromMimeData(const QMimeData &source)
{
    // The raw pane bytes win over the text form whenever both are offered.
    if (source.hasFormat(kPaneBytesFormat)) {
        QByteArray bytes = source.data(kPaneBytesFormat);
        bytes.replace('\0', kReplacementByte); // not from a pane after all
        return WidgetTextFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // With neither format the result is empty, and the pane inserts nothing.
    return source.hasText() ? AcceptedInput(source.text()) : QString();
}
