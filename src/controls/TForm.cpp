#include "TForm.h"

#include "ErrorBox.h"
#include "TControls.h"

#include <QFontMetricsF>
#include <QVariant>

#include <cmath>
#include <cstdlib>

namespace {

// Every number of a layout is designed for a window font 13 pixels high.
constexpr int kDesignTextHeight = 13;

// The frame of the design's windows: a sizeable border of 4 pixels all round
// and a caption of 19, so the designed outer size holds a client area 8
// pixels narrower and 27 lower.
constexpr int kFrameBorder = 4;
constexpr int kCaptionHeight = 19;

// Dynamic properties of the form description.
constexpr auto kLeft = "Left";
constexpr auto kTop = "Top";
constexpr auto kFontHeight = "FontHeight"; // characters' height in pixels, negative as designed

// A line of the font in whole pixels, ascent and descent each rounded up, the
// way the layout's fonts were measured.
int TextHeight(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

int Scaled(int value, int textHeight)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * textHeight / kDesignTextHeight));
}

} // namespace

TForm::TForm(QWidget *parent) : QScrollArea(parent), client_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(client_);
}

void TForm::ApplyFontHeight(QWidget *widget)
{
    const QVariant height = widget->property(kFontHeight);
    if (!height.isValid())
        return;
    QFont font = widget->font();
    font.setPixelSize(std::abs(height.toInt()));
    widget->setFont(font);
}

void TForm::ScaleControls(const QList<QWidget *> &controls, int textHeight)
{
    for (QWidget *control : controls) {
        const QRect designed = control->geometry();
        control->setGeometry(Scaled(designed.x(), textHeight), Scaled(designed.y(), textHeight),
                             Scaled(designed.width(), textHeight), Scaled(designed.height(), textHeight));
    }
}

void TForm::ReadFormDescription()
{
    const QList<QWidget *> controls = client_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The designed outer size, read before the reach of the controls can
    // widen the client area: the window itself is not scaled.
    const QSize outer = client_->size();
    setWindowTitle(client_->windowTitle());
    ApplyFontHeight(client_);
    for (QWidget *control : controls)
        ApplyFontHeight(control);

    // A failed handler ends in the error box, never unwinding through Qt.
    for (QObject *object : client_->findChildren<QObject *>())
        if (auto *control = dynamic_cast<TEventSource *>(object))
            control->SetEventRunner(RunInErrorBox);

    const int textHeight = TextHeight(client_->font());
    if (textHeight != kDesignTextHeight)
        ScaleControls(controls, textHeight);
    // Labels size themselves to their text.
    for (TLabel *label : client_->findChildren<TLabel *>(Qt::FindDirectChildrenOnly))
        label->adjustSize();

    QSize extent;
    for (const QWidget *control : controls)
        extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    client_->setMinimumSize(extent);

    move(client_->property(kLeft).toInt(), client_->property(kTop).toInt());
    resize(outer.width() - 2 * kFrameBorder, outer.height() - 2 * kFrameBorder - kCaptionHeight);

    // The focus starts in the first control in tab order that can take it.
    for (QWidget *next = client_->nextInFocusChain(); next != client_; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && client_->isAncestorOf(next)) {
            next->setFocus();
            break;
        }
    }
}
