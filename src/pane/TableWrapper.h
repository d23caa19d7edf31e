#pragma once

#include <QFont>
#include <QStringView>
#include <QTextOption>

#include <memory>
#include <vector>

// Breaks lines of plain text into display lines without shaping them, the
// same lines as Qt's own line breaking gives, several times faster. It knows
// a small set of characters, what cipher text is made of: capitals, umlauts
// and ß, the space and common punctuation. Per font it takes from Qt, once:
// the advance of each character before each other one (kerning included, in
// Qt's fixed point), each character's right bearing, and Qt's break
// opportunity between each two; and it checks that these are all there is,
// that Qt shapes every character of the set alike whatever precedes and
// follows it. It then fills a line as QTextLine does in the pane's wrap mode
// (WrapAtWordBoundaryOrAnywhere): a break after every run of spaces and at
// Qt's break opportunities, spaces at the end of a line free, the negative
// right bearing of a line's last character counted, and a word wider than the
// line broken anywhere.
//
// Any other line, or any font or option the tables do not hold for, it leaves
// to Qt (Wrap returns false).
class TableWrapper
{
public:
    // width is the width available to the text.
    TableWrapper(const QFont &font, const QTextOption &option, qreal width);

    // Appends the lengths of the display lines of line, which holds no line
    // separator, and returns true; or returns false, appending nothing.
    bool Wrap(QStringView line, std::vector<int> &lengths) const;

    // Whether the tables hold for the font and options: Wrap takes the lines
    // made of the set alone.
    bool Usable() const { return tables_ != nullptr; }

    struct Tables;

private:
    // The length of the display line that starts at from, spaces at its end
    // included; breaking anywhere if anywhere.
    int Fit(int from, bool anywhere) const;

    std::shared_ptr<const Tables> tables_;
    qint64 width_; // in Qt's fixed point, 1/64 of a pixel
    // The line being wrapped, as indexes into the tables.
    mutable std::vector<int> symbols_;
};
