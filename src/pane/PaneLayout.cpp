#include "PaneLayout.h"

#include "ParagraphWrapper.h"

#include <QTextDocument>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <future>
#include <utility>
#include <vector>

namespace {

// A block's user state: Qt gives a new block kUnknown.
constexpr int kUnknown = -1;
constexpr int kKnown = 0;

// The ends of a paragraph's display lines but the last, which ends with it;
// one allocation for the paragraphs of a few lines, which most are.
struct WrapPoints : QTextBlockUserData
{
    QVarLengthArray<int, 3> ends;
};

// Lays line out with exactly `length` characters, `width` being the width
// the text wraps at. In the layout's wrap mode, WrapAnywhere, setNumColumns
// ends a line after as many columns as it is given without first looking for
// the end of the word, which would make a long word cost quadratic time. It
// counts a cluster of characters as one column and a tab as the columns it
// spans, so the count is searched for; the line grows with it.
void SetLength(QTextLine &line, int length, qreal width)
{
    int columns = length;
    int tooShort = -1;     // a count that gives a shorter line
    int tooLong = INT_MAX; // a count that gives a longer one
    line.setNumColumns(columns);
    while (line.textLength() != length) {
        const int got = line.textLength();
        if (got < length)
            tooShort = columns;
        else
            tooLong = columns;
        columns = got < length ? columns + (length - got) : columns - (got - length);
        if (columns <= tooShort || columns >= tooLong)
            columns = static_cast<int>(tooShort + (qint64(tooLong) - tooShort) / 2);
        if (columns <= tooShort || columns >= tooLong) {
            // Qt also ends a line inside a run of spaces wider than the line,
            // where the run is cut into items of its own; only the width
            // stops that line.
            line.setNumColumns(length, width);
            return;
        }
        line.setNumColumns(columns);
    }
}

// Unknown paragraphs wrapped together, with copies of their text.
struct Slice
{
    // Characters a slice holds: enough that handing it to another thread
    // costs little beside wrapping it, few beside a book.
    static constexpr qsizetype kCharacters = 1 << 17;

    std::vector<QTextBlock> blocks;
    std::vector<QString> texts;
    std::vector<std::vector<int>> lengths; // of each paragraph's display lines, once wrapped
    qsizetype characters = 0;

    void Add(const QTextBlock &block)
    {
        blocks.push_back(block);
        texts.push_back(block.text());
        characters += texts.back().size();
    }
    bool Full() const { return characters >= kCharacters; }
    void Wrap(ParagraphWrapper &wrapper)
    {
        for (const QString &text : texts)
            lengths.push_back(wrapper.Wrap(text));
    }
};

} // namespace

PaneLayout::PaneLayout(QTextDocument *document, std::function<int()> caretPosition)
    : QPlainTextDocumentLayout(document), caretPosition_(std::move(caretPosition))
{}

void PaneLayout::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        Forget(block);
    emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -document()->documentMargin(), 1000000000., 1000000000.));
}

int PaneLayout::KnowAll()
{
    // A slice of unknown paragraphs is wrapped on a second thread while this
    // one collects and wraps the next: Qt's line breaking may run on any
    // thread, and a slice holds copies of its paragraphs' text, so no thread
    // but this one touches the document.
    ParagraphWrapper here = Wrapper();
    ParagraphWrapper there = Wrapper();
    Slice mine, theirs;
    std::future<void> wrappingTheirs;
    bool countsChanged = false;
    const auto record = [&countsChanged](Slice &slice) {
        for (std::size_t i = 0; i < slice.blocks.size(); ++i)
            countsChanged |= Record(slice.blocks[i], slice.lengths[i]);
        slice = Slice();
    };
    const auto wrapBoth = [&] {
        mine.Wrap(here);
        if (wrappingTheirs.valid()) {
            wrappingTheirs.get();
            record(theirs);
        }
        record(mine);
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (Known(block))
            continue;
        mine.Add(block);
        if (!mine.Full())
            continue;
        if (wrappingTheirs.valid()) {
            wrapBoth();
        } else {
            std::swap(mine, theirs);
            wrappingTheirs = std::async(std::launch::async, [&theirs, &there] { theirs.Wrap(there); });
        }
    }
    wrapBoth();
    if (countsChanged)
        emit documentSizeChanged(documentSize());
    return document()->lineCount();
}

int PaneLayout::NextLineStart(const QTextBlock &block, int line)
{
    const auto *points = dynamic_cast<const WrapPoints *>(block.userData());
    if (points && line < points->ends.size())
        return points->ends[line];
    return block.length() - 1;
}

int PaneLayout::LineEnd(const QTextBlock &block, int line) const
{
    const int end = NextLineStart(block, line);
    const bool joined =
        end > LineStart(block, line) && document()->characterAt(block.position() + end - 1) == QChar::LineSeparator;
    return joined ? end - 1 : end;
}

QRectF PaneLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Qt asks for this before it paints a block or moves the view or the
    // caret over it; with lines laid out, its own layout leaves the block alone.
    if (block.isValid() && block.layout()->lineCount() == 0) {
        auto *self = const_cast<PaneLayout *>(this);
        bool countChanged = false;
        if (Known(block)) {
            LayOutLines(block);
        } else if (ParagraphWrapper::QtBreaksAlone(block.text())) {
            countChanged = self->KnowFromQtsLines(block);
        } else {
            ParagraphWrapper wrapper = Wrapper();
            countChanged = self->Know(block, wrapper);
            LayOutLines(block);
        }
        if (countChanged)
            emit self->documentSizeChanged(documentSize());
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void PaneLayout::documentChanged(int from, int /*charsRemoved*/, int charsAdded)
{
    QTextDocument *doc = document();
    // The paragraphs that hold the new text, counted in the new document.
    const qint64 end = std::min<qint64>(qint64(from) + charsAdded, doc->characterCount() - 1);
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(static_cast<int>(end));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        Forget(block);
        if (block == last)
            break;
    }
    emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
}

void PaneLayout::Forget(QTextBlock block)
{
    block.clearLayout();
    block.setUserState(kUnknown);
}

bool PaneLayout::Known(const QTextBlock &block)
{
    return block.userState() == kKnown;
}

bool PaneLayout::Know(QTextBlock block, ParagraphWrapper &wrapper)
{
    return Record(block, wrapper.Wrap(block.text()));
}

bool PaneLayout::KnowFromQtsLines(const QTextBlock &block)
{
    const qreal width = TextWidth();
    return Record(block, LayOut(block, document()->defaultTextOption().wrapMode(), INT_MAX,
                                [width](QTextLine &line, int) { line.setLineWidth(width); }));
}

bool PaneLayout::Record(QTextBlock block, const std::vector<int> &lengths)
{
    const int count = static_cast<int>(lengths.size());
    if (count > 1) {
        auto *points = new WrapPoints;
        points->ends.reserve(count - 1);
        int lineEnd = 0;
        for (int line = 0; line + 1 < count; ++line)
            points->ends.append(lineEnd += lengths[static_cast<std::size_t>(line)]);
        block.setUserData(points);
    } else {
        block.setUserData(nullptr);
    }
    const bool countChanged = block.lineCount() != count;
    block.setLineCount(count);
    block.setUserState(kKnown);
    return countChanged;
}

void PaneLayout::LayOutLines(const QTextBlock &block) const
{
    const qreal width = TextWidth();
    // WrapAnywhere: see SetLength.
    LayOut(block, QTextOption::WrapAnywhere, block.lineCount(), [&](QTextLine &line, int index) {
        SetLength(line, NextLineStart(block, index) - LineStart(block, index), width);
    });
}

std::vector<int> PaneLayout::LayOut(const QTextBlock &block, QTextOption::WrapMode wrapMode, int maxLines,
                                    const std::function<void(QTextLine &, int)> &makeLine) const
{
    QTextLayout *layout = block.layout();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wrapMode);
    layout->setTextOption(option);
    layout->setCacheEnabled(KeepsShaping(block));
    const qreal margin = document()->documentMargin();
    qreal height = 0;
    std::vector<int> lengths;
    layout->beginLayout();
    for (int index = 0; index < maxLines; ++index) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        makeLine(line, index);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
        lengths.push_back(line.textLength());
    }
    layout->endLayout();
    return lengths;
}

bool PaneLayout::KeepsShaping(const QTextBlock &block) const
{
    // Qt drops a paragraph's shaping when its layout ends, and placing or
    // painting the caret shapes the whole paragraph again: a tenth of a
    // second for a paragraph of a megabyte. So the caret's paragraph keeps
    // it, and the last one with text, where loading and the commands put the
    // caret after Qt has laid it out; no other, to bound what the pane holds.
    const QTextBlock last = document()->lastBlock();
    const QTextBlock textEnd = last.length() == 1 && last.previous().isValid() ? last.previous() : last;
    return block == textEnd || block.contains(caretPosition_());
}

ParagraphWrapper PaneLayout::Wrapper() const
{
    const QTextDocument *doc = document();
    const QPaintDevice *device = paintDevice();
    const QFont font = device ? QFont(doc->defaultFont(), device) : doc->defaultFont();
    return ParagraphWrapper(font, doc->defaultTextOption(), TextWidth());
}

qreal PaneLayout::TextWidth() const
{
    return width_ > 0 ? width_ - 2 * document()->documentMargin() : qreal(INT_MAX);
}
