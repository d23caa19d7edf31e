/*
 * Display-line indexes are mapped onto the pane's document through its layout and line cursors,
 * with bytes converted to widget text on the way in and back on the way out. Count and ForEach
 * rely on the layout knowing every line. Put and PutAllMapped change the text with undo turned off
 * and leave the caret where a Put would. PutAllMapped records the map it applied in the pane.
 */
#include "TMemoLines.h"

#include "NotUndoable.h"
#include "PaneCharset.h"
#include "PaneCodec.h"
#include "PaneText.h"
#include "TMemo.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A pane cannot hold NUL: the text handed to it ends before the first one.
std::string CutAtNul(const std::string &text)
{
    // With no NUL, find gives npos and substr keeps the whole text; "AB\0C" becomes "AB".
    return text.substr(0, text.find('\0'));
}

} // namespace

int TMemoLines::Count() const
{
    const int lines = memo_.layout_->KnowAll();
    // A text ending in a line break lays out a final empty line, which is not counted.
    return memo_.LastLineEmpty() ? lines - 1 : lines;
}

std::string TMemoLines::Get(int index) const
{
    const QTextCursor line = memo_.LineCursor(index);
    return line.isNull() ? std::string() : BytesFromWidgetText(line.selectedText());
}

void TMemoLines::Put(int index, const std::string &text)
{
    QTextCursor line = memo_.LineCursor(index);
    if (line.isNull())
        return;
    NotUndoable notUndoable(memo_.document());
    line.insertText(WidgetTextFromBytes(CutAtNul(text)));
    memo_.setTextCursor(line);
}

int TMemoLines::Add(const std::string &text)
{
    const int countBefore = Count();
    memo_.Append(WidgetTextFromBytes(PaneAdder(memo_.LastLineEmpty()).Add(text)));
    return countBefore;
}

void TMemoLines::ForEach(const std::function<void(std::string &)> &visit) const
{
    PaneLayout &layout = *memo_.layout_;
    const int count = Count();
    int index = 0;
    // Stopping at Count leaves out a final empty display line, as Get over 0..Count-1 would.
    for (QTextBlock block = memo_.document()->begin(); block.isValid() && index < count; block = block.next()) {
        const QString paragraph = block.text();
        for (int line = 0; line < block.lineCount() && index < count; ++line, ++index) {
            const int start = layout.LineStart(block, line);
            std::string bytes =
                BytesFromWidgetText(QStringView(paragraph).mid(start, layout.LineEnd(block, line) - start));
            visit(bytes);
        }
    }
}

std::vector<std::string> TMemoLines::GetAll() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    ForEach([&lines](std::string &line) { lines.push_back(std::move(line)); });
    return lines;
}

void TMemoLines::PutAllMapped(char (*byteMap)(char))
{
    if (memo_.document()->isEmpty())
        return; // no lines to put
    // The character that each character of the pane becomes.
    std::array<char16_t, 256> mapped{};
    // Entry 0 stays 0 and is never read, because mapsTo maps only bytes above 0.
    for (int byte = 1; byte < 256; ++byte)
        mapped[byte] = PaneCharFromByte(static_cast<unsigned char>(byteMap(static_cast<char>(byte))));
    const auto mapsTo = [&mapped](QChar c) {
        const int byte = ByteFromPaneChar(c.unicode());
        // Characters that give no byte above 0, such as the paragraph separator, pass through
        // unchanged.
        return byte > 0 ? QChar(mapped[byte]) : c;
    };

    QTextDocument *doc = memo_.document();
    bool changes = false;
    // This first pass only finds out whether any character would change, so an unchanged pane is
    // not replaced and laid out again.
    for (QTextBlock block = doc->begin(); block.isValid() && !changes; block = block.next()) {
        const QString paragraph = block.text();
        changes = std::any_of(paragraph.begin(), paragraph.end(), [&](QChar c) { return mapsTo(c) != c; });
    }
    {
        NotUndoable notUndoable(doc);
        if (changes) {
            // The text with a paragraph separator between paragraphs, which
            // the map leaves alone; it goes back in one piece.
            QString text = doc->toRawText();
            std::transform(text.begin(), text.end(), text.begin(), mapsTo);
            doc->setPlainText(text);
        }
        // This is recorded even when nothing changed, because the text then already maps to
        // itself.
        memo_.mappedBy_ = byteMap;
    }
    // The pass over every line counts them all.
    memo_.layout_->KnowAll();
    // The caret ends where the last Put of the equivalent loop would leave it.
    memo_.PlaceCaretAfterLastLine();
}
