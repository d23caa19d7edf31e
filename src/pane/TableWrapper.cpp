#include "TableWrapper.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <mutex>

namespace {

// The characters the tables know: those of cipher text made from German
// prose. Digits are not among them: by Unicode's rules the break
// opportunities inside a number depend on more than the two characters
// beside them.
const QString kCharacters =
    QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF.,;:!?-'\"()");

// The longest line the tables are checked on, and so used for: Qt shapes a
// longer text in pieces, which the tables do not follow.
constexpr int kLongest = 1024;

// Qt's limit on a width, and its fixed point.
constexpr qint64 kFixedMax = INT_MAX / 256;
qint64 Fixed(qreal value)
{
    return static_cast<qint64>(value * 64); // as QFixed::fromReal, towards zero
}

// A sequence in which every three symbols of `count` follow each other once
// (a de Bruijn sequence), so that Qt is asked about each character in every
// company of one before and one after it.
std::vector<int> EveryTriple(int count)
{
    std::vector<int> sequence;
    std::vector<int> a(4, 0);
    const std::function<void(int, int)> build = [&](int t, int p) {
        if (t > 3) {
            if (3 % p == 0)
                sequence.insert(sequence.end(), a.begin() + 1, a.begin() + p + 1);
            return;
        }
        a[t] = a[t - p];
        build(t + 1, p);
        for (int j = a[t - p] + 1; j < count; ++j) {
            a[t] = j;
            build(t + 1, t);
        }
    };
    build(1, 1);
    sequence.push_back(sequence[0]); // the cycle's wrap, written out
    sequence.push_back(sequence[1]);
    return sequence;
}

} // namespace

struct TableWrapper::Tables
{
    std::array<int, 256> symbol; // of each character below 256, or -1
    int count = 0;               // of symbols; the symbol `count` stands for the line's end
    int space = -1;
    std::vector<qint64> advance;   // [a * (count + 1) + b]: of a before b
    std::vector<qint64> bearing;   // the negative right bearing of each, as a positive width
    std::vector<char> breakBefore; // [a * count + b]: Qt may break between a and b
    qint64 minBearing = 0;         // the font's, as Qt takes it to skip the bearing of a glyph

    qint64 Advance(int a, int b) const { return advance[static_cast<std::size_t>(a * (count + 1) + b)]; }

    // The tables of font at option, or null if they do not hold for it.
    static std::shared_ptr<const Tables> Make(const QFont &font, const QTextOption &option);
};

std::shared_ptr<const TableWrapper::Tables> TableWrapper::Tables::Make(const QFont &font, const QTextOption &option)
{
    auto tables = std::make_shared<Tables>();
    tables->symbol.fill(-1);
    const QRawFont raw = QRawFont::fromFont(font);
    QString characters;
    for (QChar c : kCharacters) {
        if (raw.supportsCharacter(c)) // shaped by the font itself, not by a fallback
            characters += c;
    }
    const int count = static_cast<int>(characters.size());
    if (count == 0 || !characters.startsWith(u' '))
        return nullptr;
    tables->count = count;
    tables->space = 0;
    for (int i = 0; i < count; ++i)
        tables->symbol[characters[i].unicode()] = i;
    tables->advance.assign(static_cast<std::size_t>(count * (count + 1)), -1);
    // Qt's line filling breaks after every run of spaces whatever the break
    // opportunities say: only those between two other characters count.
    tables->breakBefore.assign(static_cast<std::size_t>(count * count), -1);
    for (int a = 0; a < count; ++a)
        tables->breakBefore[static_cast<std::size_t>(a * count)] = tables->breakBefore[static_cast<std::size_t>(a)] = 0;
    tables->bearing.resize(static_cast<std::size_t>(count));

    QTextOption unwrapped = option;
    unwrapped.setWrapMode(QTextOption::NoWrap);
    QTextLayout layout;
    layout.setFont(font);
    layout.setTextOption(unwrapped);
    layout.setCacheEnabled(true);
    // Lays text out on one line; returns its advance.
    const auto layOut = [&layout](const QString &text) {
        layout.setText(text);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(kFixedMax);
        layout.endLayout();
        return line;
    };

    const QFontMetricsF metrics(font);
    tables->minBearing = -std::min<qint64>(Fixed(metrics.minRightBearing()), 0);
    for (int a = 0; a < count; ++a) {
        const QTextLine line = layOut(QString(characters[a]));
        tables->advance[static_cast<std::size_t>(a * (count + 1) + count)] = Fixed(line.horizontalAdvance());
        const qint64 bearing = -std::min<qint64>(Fixed(metrics.rightBearing(characters[a])), 0);
        // Qt counts the bearing of a line's last glyph, never of a space.
        if (a != tables->space && Fixed(line.naturalTextWidth()) - Fixed(line.horizontalAdvance()) != bearing)
            return nullptr;
        tables->bearing[static_cast<std::size_t>(a)] = bearing;
    }

    // Every character in every company, in pieces of the longest line, each
    // piece overlapping the one before by two so that every triple lies whole
    // in one: each advance and break must depend on the pair alone.
    const std::vector<int> triples = EveryTriple(count);
    for (std::size_t start = 0; start + 2 < triples.size(); start += kLongest - 2) {
        const std::size_t end = std::min(triples.size(), start + kLongest);
        QString text;
        for (std::size_t i = start; i < end; ++i)
            text += characters[triples[i]];
        const QTextLine line = layOut(text);
        std::vector<qint64> x;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const QPointF &position : run.positions())
                x.push_back(Fixed(position.x()));
        }
        if (x.size() != static_cast<std::size_t>(text.size()))
            return nullptr; // not one glyph for each character
        std::sort(x.begin(), x.end());
        x.push_back(Fixed(line.horizontalAdvance()));
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int a = triples[start + static_cast<std::size_t>(i)];
            const bool last = i + 1 == text.size();
            const int b = last ? count : triples[start + static_cast<std::size_t>(i) + 1];
            qint64 &advance = tables->advance[static_cast<std::size_t>(a * (count + 1) + b)];
            const qint64 measured = x[static_cast<std::size_t>(i) + 1] - x[static_cast<std::size_t>(i)];
            if (advance >= 0 && advance != measured)
                return nullptr;
            advance = measured;
            if (last || a == tables->space || b == tables->space)
                continue;
            breaks.setPosition(i + 1);
            char &breakBefore = tables->breakBefore[static_cast<std::size_t>(a * count + b)];
            const char measuredBreak = breaks.isAtBoundary() ? 1 : 0;
            if (breakBefore >= 0 && breakBefore != measuredBreak)
                return nullptr;
            breakBefore = measuredBreak;
        }
    }
    const auto unknown = [](auto value) { return value < 0; };
    if (std::any_of(tables->advance.begin(), tables->advance.end(), unknown) ||
        std::any_of(tables->breakBefore.begin(), tables->breakBefore.end(), unknown))
        return nullptr;
    return tables;
}

namespace {

// The tables of each font and option, made once.
std::shared_ptr<const TableWrapper::Tables> TablesFor(const QFont &font, const QTextOption &option)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TableWrapper::Tables>> made;
    // What the shaping depends on: the font as Qt resolves it for its device.
    const QString key = font.toString() + QString::number(QRawFont::fromFont(font).pixelSize(), 'g', 17) +
                        QString::number(font.kerning()) + QString::number(font.hintingPreference()) +
                        QString::number(option.useDesignMetrics()) + QString::number(option.textDirection());
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = made.find(key);
    if (found != made.end())
        return found->second;
    return made[key] = TableWrapper::Tables::Make(font, option);
}

// The options under which Qt fills a line as Fit does.
bool Fittable(const QTextOption &option)
{
    const auto shown = QTextOption::IncludeTrailingSpaces | QTextOption::ShowTabsAndSpaces |
                       QTextOption::ShowLineAndParagraphSeparators | QTextOption::ShowDocumentTerminator;
    return option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && !(option.flags() & shown) &&
           option.textDirection() != Qt::RightToLeft;
}

} // namespace

TableWrapper::TableWrapper(const QFont &font, const QTextOption &option, qreal width)
    : tables_(Fittable(option) ? TablesFor(font, option) : nullptr), width_(Fixed(std::min<qreal>(width, kFixedMax)))
{}

bool TableWrapper::Wrap(QStringView line, std::vector<int> &lengths) const
{
    if (!tables_ || line.size() > kLongest)
        return false;
    symbols_.clear();
    for (QChar c : line) {
        const int symbol = c.unicode() < 256 ? tables_->symbol[c.unicode()] : -1;
        if (symbol < 0)
            return false;
        symbols_.push_back(symbol);
    }
    if (symbols_.empty()) {
        lengths.push_back(0);
        return true;
    }
    for (int from = 0; from < static_cast<int>(symbols_.size());) {
        const int length = Fit(from, false);
        lengths.push_back(length);
        from += length;
    }
    return true;
}

int TableWrapper::Fit(int from, bool anywhere) const
{
    // As QTextLine's layout: the line so far; the word being added; the
    // spaces before it; the negative right bearing of the line's last glyph,
    // once it is worked out.
    struct Part
    {
        int length = 0;
        qint64 width = 0;
    };
    constexpr qint64 kNotWorkedOut = 1;
    const Tables &t = *tables_;
    const int size = static_cast<int>(symbols_.size());
    const auto advance = [&](int at) { return t.Advance(symbols_[at], at + 1 < size ? symbols_[at + 1] : t.count); };
    const auto bearing = [&](int at) { return -t.bearing[static_cast<std::size_t>(symbols_[at])]; };

    Part line, word, spaces;
    qint64 rightBearing = kNotWorkedOut;
    bool afterSpaces = true;
    const auto lineBearing = [&] { return rightBearing == kNotWorkedOut ? 0 : -rightBearing; };
    const auto newWidth = [&] { return line.width + word.width + spaces.width + lineBearing(); };
    // Adds the word and the spaces before it to the line, unless the line
    // has something and they make it too wide.
    const auto full = [&] {
        if (line.length > 0 && newWidth() > width_)
            return true;
        line.length += word.length + spaces.length;
        line.width += word.width + spaces.width;
        word = Part();
        spaces = Part();
        return false;
    };

    int at = from;
    bool ended = false; // by a word or spaces that do not fit
    while (!ended && at < size) {
        rightBearing = kNotWorkedOut;
        if (symbols_[at] == t.space) {
            afterSpaces = true;
            for (; at < size && symbols_[at] == t.space; ++at) {
                spaces.width += advance(at);
                ++spaces.length;
            }
            if (spaces.width > width_) {
                spaces.width = width_; // spaces that fall out of the line
                ended = true;
            }
        } else {
            afterSpaces = false;
            const int before = at - 1;
            do {
                word.width += advance(at);
                ++word.length;
                ++at;
            } while (!anywhere && at < size && symbols_[at] != t.space &&
                     !t.breakBefore[static_cast<std::size_t>(symbols_[at - 1] * t.count + symbols_[at])]);
            // Qt skips the bearing where no glyph's can reach the edge.
            if (newWidth() + t.minBearing > width_)
                rightBearing = bearing(at - 1);
            if (full()) {
                // The line ends before this word: its bearing is that of the glyph before.
                if (before >= 0)
                    rightBearing = bearing(before);
                ended = true;
            }
        }
    }
    if (!ended)
        full();
    if (rightBearing == kNotWorkedOut && !afterSpaces)
        rightBearing = bearing(at - 1);
    line.width += lineBearing();
    if (line.length == 0) {
        line.length += word.length;
        line.width += word.width;
    }
    if (!anywhere && line.width > width_)
        return Fit(from, true); // a word wider than the line is broken anywhere
    return line.length + spaces.length;
}
