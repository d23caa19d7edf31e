#include "ParagraphWrapper.h"

#include <QTextBoundaryFinder>

namespace {

// Characters laid out at a time: many lines, so that the one laid out again
// at a window's end costs little, and few enough that a run without break
// opportunities, which Qt scans to the window's end for every line, stays cheap.
constexpr qsizetype kWindow = 1024;

// A copy of font that shares nothing with it. Copies of a QFont share its
// private part, which caches the font engines of the thread that used it last
// and throws them out when another thread uses it: two wrappers on two
// threads must not share one. A setting that changes makes Qt detach the
// copy; setting it back and restoring which settings count as set leaves the
// same font.
QFont OwnCopy(const QFont &font)
{
    QFont own(font);
    own.setKerning(!font.kerning());
    own.setKerning(font.kerning());
    own.setResolveMask(font.resolveMask());
    return own;
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether no stretch between two break opportunities of a certain kind is
// longer than a window: a single space between two letters A-Z or a-z, where
// Qt's line breaking always allows a break after the space. Prose passes at a
// glance, without the character attributes of the whole paragraph, which
// Qt's own layout of it computes again.
bool SpacesBetweenLettersBreakEveryWindow(const QString &paragraph)
{
    const QChar *c = paragraph.constData();
    const qsizetype size = paragraph.size();
    qsizetype lastBreak = 0;
    for (qsizetype i = 1; i + 1 < size; ++i) {
        if (c[i] == u' ' && IsAsciiLetter(c[i - 1]) && IsAsciiLetter(c[i + 1]))
            lastBreak = i + 1;
        else if (i + 2 - lastBreak > kWindow) // the next such break is at i + 2 or later
            return false;
    }
    return true;
}

} // namespace

ParagraphWrapper::ParagraphWrapper(const QFont &font, const QTextOption &option, qreal width)
    : tables_(font, option, width), width_(width)
{
    layout_.setFont(OwnCopy(font));
    layout_.setTextOption(option);
}

const std::vector<int> &ParagraphWrapper::Wrap(const QString &paragraph)
{
    lengths_.clear();
    qsizetype separator = paragraph.indexOf(QChar::LineSeparator);
    if (separator < 0) {
        WrapLine(paragraph); // shared, not copied
        return lengths_;
    }
    for (qsizetype start = 0;; separator = paragraph.indexOf(QChar::LineSeparator, start)) {
        if (separator == start) {
            lengths_.push_back(0); // an empty line, the one that Qt lays out too
        } else {
            WrapLine(paragraph.mid(start, separator < 0 ? -1 : separator - start));
        }
        if (separator < 0)
            return lengths_;
        ++lengths_.back();
        start = separator + 1;
    }
}

void ParagraphWrapper::WrapLine(const QString &paragraph)
{
    qsizetype start = 0;
    qsizetype window = kWindow;
    for (;;) {
        const bool last = paragraph.size() - start <= window;
        const qsizetype size = last ? paragraph.size() - start : window;
        const QString text = start == 0 && last ? paragraph : paragraph.mid(start, size); // shared when whole
        qsizetype taken = 0;
        // Takes the next display line of the window, unless the rest of its
        // word or its spaces may lie beyond the window.
        const auto take = [&](qsizetype length) {
            if (!last && taken + length >= size)
                return false;
            lengths_.push_back(static_cast<int>(length));
            taken += length;
            return true;
        };
        windowLengths_.clear();
        if (tables_.Wrap(text, windowLengths_)) {
            for (int length : windowLengths_) {
                if (!take(length))
                    break;
            }
        } else {
            layout_.setText(text);
            layout_.beginLayout();
            for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
                line.setLineWidth(width_);
                if (!take(line.textLength()))
                    break;
            }
            layout_.endLayout();
        }
        if (last)
            return;
        if (taken == 0) {
            window *= 2; // not one whole line in the window
        } else {
            start += taken;
            window = kWindow;
        }
    }
}

bool ParagraphWrapper::QtBreaksAlone(const QString &paragraph)
{
    if (paragraph.contains(QChar::LineSeparator))
        return false;
    if (paragraph.size() <= kWindow || SpacesBetweenLettersBreakEveryWindow(paragraph))
        return true;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - last > kWindow)
            return false;
        last = at;
    }
    return true;
}
