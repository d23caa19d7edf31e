#include "PaneCodec.h"

#include "PaneCharset.h"

#include <QMimeData>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr char16_t kParagraphBreak = u'\n';
constexpr char16_t kParagraphSeparator = 0x2029;
// Joins the lines that a pane keeps in one paragraph; a line break as well.
constexpr char16_t kLineSeparator = 0x2028;

// The panes' own format on the clipboard: the bytes as they stand.
const QString kPaneBytesFormat = QStringLiteral("application/x-ririvavur-bytes");

bool IsBreak(char32_t c)
{
    return c == kParagraphBreak || c == kParagraphSeparator;
}

// Stands for a character that has no byte.
constexpr char32_t kNoByte = 0xFFFD;

// Most of any text, and the same in every form.
bool IsPrintableAscii(char32_t c)
{
    return c >= 0x20 && c < 0x7F;
}

// A character that comes in as it is: it has a byte, or it ends a line.
bool Held(char32_t c)
{
    return IsPrintableAscii(c) || ByteFromUnicode(c) >= 0 || c == U'\r' || IsBreak(c);
}

// Calls take(code point) for each code point of text.
template <class Take>
bool ForEachCodePoint(QStringView text, Take take)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!take(QChar::surrogateToUcs4(c, text[i + 1])))
                return false;
            ++i;
        } else if (!take(char32_t(c.unicode()))) {
            return false;
        }
    }
    return true;
}

// Calls take(code point) for each character of text as it comes in: as it
// is where it is held; composed where only its composed form is held (an e
// and a combining accent give é); otherwise as one character that has no
// byte, whatever its code points (an emoji, a flag, a family joined by
// zero-width joiners, a lone surrogate).
template <class Take>
void ForEachCharacter(QStringView text, Take take)
{
    const auto takeHeld = [&take](char32_t c) {
        take(c);
        return true;
    };
    const auto held = [](char32_t c) { return Held(c); };
    // Line by line, as characters never reach over a line end: only a line
    // with a character that is not held is split into characters.
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = lineStart;
        bool allHeld = true;
        while (lineEnd < text.size()) {
            const char16_t c = text[lineEnd++].unicode();
            allHeld = allHeld && Held(c);
            if (c == u'\r' || IsBreak(c))
                break;
        }
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        if (allHeld) {
            ForEachCodePoint(line, takeHeld);
            continue;
        }
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line.data(), static_cast<int>(line.size()));
        for (qsizetype start = 0, end = characters.toNextBoundary(); end > start;
             start = end, end = characters.toNextBoundary()) {
            const QStringView character = line.mid(start, end - start);
            if (ForEachCodePoint(character, held)) {
                ForEachCodePoint(character, takeHeld);
                continue;
            }
            const QString composed = character.toString().normalized(QString::NormalizationForm_C);
            if (ForEachCodePoint(composed, held))
                ForEachCodePoint(composed, takeHeld);
            else
                take(kNoByte);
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
    text.resize(start + static_cast<qsizetype>(bytes.size()));
    QChar *out = text.data() + start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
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
    ForEachCodePoint(text, [&bytes](char32_t c) {
        if (IsBreak(c) || c == kLineSeparator) {
            bytes += "\r\n";
        } else {
            const int byte = c < 0x10000 ? ByteFromPaneChar(static_cast<char16_t>(c)) : -1;
            bytes += byte < 0 ? kReplacementByte : static_cast<char>(byte);
        }
        return true;
    });
    return bytes;
}

QString AcceptedInput(QStringView typed)
{
    std::u16string accepted;
    accepted.reserve(static_cast<std::size_t>(typed.size()));
    bool afterCr = false;
    ForEachCharacter(typed, [&](char32_t c) {
        const bool lfAfterCr = afterCr && c == U'\n';
        afterCr = c == U'\r';
        if (lfAfterCr)
            return; // the CR before it made the break
        if (IsPrintableAscii(c))
            accepted += static_cast<char16_t>(c);
        else if (c == U'\r' || IsBreak(c))
            accepted += kParagraphBreak;
        else
            accepted += PaneCharFromByte(static_cast<unsigned char>(ByteOrReplacement(c)));
    });
    return QString::fromStdU16String(accepted);
}

QString UnicodeFromBytes(std::string_view bytes)
{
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

QString ClipboardTextFromBytes(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the LF after it is the line break
        *out++ = QChar(UnicodeFromByte(byte));
    }
    text.truncate(out - text.constData());
    return text;
}

QMimeData *MimeDataFromBytes(const std::string &bytes)
{
    auto *data = new QMimeData;
    data->setText(ClipboardTextFromBytes(bytes));
    data->setData(kPaneBytesFormat, QByteArray::fromStdString(bytes));
    return data;
}

QString WidgetTextFromMimeData(const QMimeData &source)
{
    if (source.hasFormat(kPaneBytesFormat)) {
        QByteArray bytes = source.data(kPaneBytesFormat);
        bytes.replace('\0', kReplacementByte); // not from a pane after all
        return WidgetTextFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return source.hasText() ? AcceptedInput(source.text()) : QString();
}
