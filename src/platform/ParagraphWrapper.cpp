#include "platform/ParagraphWrapper.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <climits>

ParagraphWrapper::ParagraphWrapper(const QPlainTextEdit &edit)
{
    // What QPlainTextDocumentLayout lays a paragraph out with.
    const QTextDocument *doc = edit.document();
    const auto *docLayout = qobject_cast<const QPlainTextDocumentLayout *>(doc->documentLayout());
    const QPaintDevice *device = docLayout->paintDevice();
    layout_.setFont(device ? QFont(doc->defaultFont(), device) : doc->defaultFont());
    layout_.setTextOption(doc->defaultTextOption());
    // The layout takes the viewport's width when the widget has been sized;
    // until then it does not wrap.
    const int width = edit.testAttribute(Qt::WA_PendingResizeEvent) ? 0 : edit.viewport()->width();
    lineWidth_ = (width > 0 ? qreal(width) : qreal(INT_MAX)) - 2 * doc->documentMargin();
}

const std::vector<ParagraphWrapper::Line> &ParagraphWrapper::Wrap(const QString &paragraph)
{
    lines_.clear();
    layout_.setText(paragraph);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth_);
        lines_.push_back({line.textStart(), line.textLength()});
    }
    layout_.endLayout();
    return lines_;
}
