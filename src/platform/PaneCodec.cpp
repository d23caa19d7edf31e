#include "platform/PaneCodec.h"

#include "core/PaneCharset.h"

namespace {

constexpr char16_t kParagraphBreak = u'\n';
constexpr char16_t kParagraphSeparator = 0x2029;

bool IsBreak(char16_t c)
{
    return c == kParagraphBreak || c == kParagraphSeparator;
}

} // namespace

QString WidgetTextFromBytes(std::string_view bytes, bool keepBreaks)
{
    QString text;
    AppendWidgetText(text, bytes, keepBreaks);
    return text;
}

void AppendWidgetText(QString &text, std::string_view bytes, bool keepBreaks)
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(bytes.size()));
    QChar *out = text.data() + start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (keepBreaks && byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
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
    for (const QChar c : text) {
        if (IsBreak(c.unicode())) {
            bytes += "\r\n";
            continue;
        }
        const int byte = ByteFromPaneChar(c.unicode());
        bytes += byte < 0 ? kReplacementByte : static_cast<char>(byte);
    }
    return bytes;
}

QString AcceptedInput(QStringView typed, bool keepBreaks)
{
    QString accepted;
    accepted.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i].unicode();
        const bool crLf = c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n';
        if (keepBreaks && (crLf || c == u'\r' || IsBreak(c))) {
            accepted += QChar(kParagraphBreak);
            i += crLf ? 1 : 0;
        } else if (c != 0 && (c < 0x20 || c == 0x7F)) {
            accepted += QChar(PaneCharFromByte(static_cast<unsigned char>(c)));
        } else if (ByteFromPaneChar(c) < 0) {
            accepted += QChar(PaneCharFromByte(static_cast<unsigned char>(kReplacementByte)));
        } else {
            accepted += QChar(c);
        }
    }
    return accepted;
}
