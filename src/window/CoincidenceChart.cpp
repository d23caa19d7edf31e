// Painted by hand with QPainter: a chart this small is not worth a charting
// library as a dependency.

#include "CoincidenceChart.h"

#include "ChartScale.h"
#include "keyrecovery/KeyRecovery.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// rate is a share, shown in percent in German number format: 0.0734 with one decimal becomes "7,3
// %".
QString Percent(double rate, int decimals)
{
    return QLocale(QLocale::German).toString(rate * 100, 'f', decimals) + QStringLiteral(" %");
}

} // namespace

CoincidenceChart::CoincidenceChart(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Koinzidenzen je Codewortlänge"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The vectors are moved in rather than copied. update only schedules a repaint; nothing is drawn
// here.
void CoincidenceChart::SetRates(std::vector<double> rates, std::vector<Level> levels, std::size_t chosenLength)
{
    rates_ = std::move(rates);
    levels_ = std::move(levels);
    chosenLength_ = chosenLength;
    update();
}

// Measured in text lines so the chart scales with the font: a 16-pixel line asks for 704 by 240
// pixels.
QSize CoincidenceChart::sizeHint() const
{
    const int line = fontMetrics().height();
    return {line * 44, line * 15};
}

QSize CoincidenceChart::minimumSizeHint() const
{
    const int line = fontMetrics().height();
    return {line * 24, line * 10};
}

void CoincidenceChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());

    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    // Both the bars and the level lines count, so the scale's Top is high enough for either.
    double highest = 0;
    for (const double rate : rates_)
        highest = std::max(highest, rate);
    for (const Level &level : levels_)
        highest = std::max(highest, level.Rate);
    const ChartScale scale = ChartScale::For(highest);
    // Steps under one percent need a decimal: a step of 0.005 labels "0,5 %", while steps of 0.01
    // and more show whole percents.
    const int decimals = scale.Step < 0.01 ? 1 : 0;

    // The plot area leaves room for the tick labels and the axis titles on
    // the left and below, and for the level names on the right.
    int levelNames = 0;
    for (const Level &level : levels_)
        levelNames = std::max(levelNames, metrics.horizontalAdvance(level.Name));
    // The widest tick label is Top's. Half a line sits between the labels and the plot, a line and
    // a half holds the upright title, and together these give the label rectangle at the tick loop
    // a width of exactly that widest label.
    const int left = metrics.horizontalAdvance(Percent(scale.Top, decimals)) + line / 2 + line + line / 2;
    // Four lines of height go to the top margin, the length numbers, the axis title and the bottom
    // margin. The right margin holds the longest level name and one line.
    const QRect plot(left, line, width() - left - levelNames - line, height() - 4 * line);
    // A window too small for the margins shows only the background.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    // Fraction 0 maps to the plot's bottom and 1 to its top.
    auto yOf = [&](double rate) { return plot.bottom() - scale.Fraction(rate) * plot.height(); };

    // The value axis: grid lines and their labels, its title turned upright.
    const QPalette colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    // Rounded because Top / Step is a floating-point quotient that may come out as 3.9999 rather
    // than 4.
    const int ticks = static_cast<int>(std::lround(scale.Top / scale.Step));
    for (int tick = 0; tick <= ticks; ++tick) {
        const double rate = tick * scale.Step;
        const int y = static_cast<int>(std::lround(yOf(rate)));
        // A pen width of 0 draws a one-pixel cosmetic line for the grid.
        painter.setPen(QPen(colours.color(QPalette::Mid), 0));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(colours.color(QPalette::Text));
        const QRect label(line + line / 2, y - line / 2, plot.left() - line * 2, line);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, Percent(rate, decimals));
    }
    painter.save();
    // The origin moves to the middle of the title column, and the -90 turn makes the title read
    // from bottom to top.
    painter.translate(line / 2 + metrics.ascent(), plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, -metrics.ascent(), plot.height(), line), Qt::AlignCenter,
                     QStringLiteral("Koinzidenz"));
    painter.restore();

    // One bar per length, the chosen one in the highlight colour; a label
    // under the first, the chosen one and every fifth.
    const std::size_t lengths = KeyAnalysis::LongestCharted;
    // Every length up to LongestCharted gets a slot, even without a rate, so the axis keeps its
    // width when there are fewer rates.
    const double slot = static_cast<double>(plot.width()) / lengths;
    for (std::size_t length = 1; length <= lengths; ++length) {
        const double x = plot.left() + (length - 1) * slot;
        if (length <= rates_.size()) {
            const double top = yOf(rates_[length - 1]);
            const QColor colour =
                length == chosenLength_ ? colours.color(QPalette::Highlight) : colours.color(QPalette::Dark);
            // The bar fills the middle 70 % of its slot, with 15 % free on each side.
            painter.fillRect(QRectF(x + slot * 0.15, top, slot * 0.7, plot.bottom() - top), colour);
        }
        // With chosenLength 6, labels stand under 1, 5, 6, 10, 15 and so on.
        if (length == 1 || length % 5 == 0 || length == chosenLength_) {
            QFont font = painter.font();
            font.setBold(length == chosenLength_);
            painter.setFont(font);
            // Three slots wide and centred on its own slot, so two-digit numbers fit even when the
            // slots are narrow.
            painter.drawText(QRectF(x - slot, plot.bottom() + 2, slot * 3, line), Qt::AlignCenter,
                             QString::number(length));
            // Reset so that the labels after it and the axis title are not bold.
            font.setBold(false);
            painter.setFont(font);
        }
    }
    // The axes are drawn after the bars, so the bars do not cover them.
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRect(plot.left(), plot.bottom() + line + line / 2, plot.width(), line), Qt::AlignCenter,
                     QStringLiteral("Codewortlänge"));

    // The levels: dashed lines across, named at their right end.
    for (const Level &level : levels_) {
        // The levels come last and lie over the bars.
        const int y = static_cast<int>(std::lround(yOf(level.Rate)));
        painter.setPen(QPen(colours.color(QPalette::Text), 1.5, Qt::DashLine));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(colours.color(QPalette::Text));
        // The name sits in the right margin that levelNames reserved.
        painter.drawText(QRect(plot.right() + line / 2, y - line / 2, levelNames + line / 2, line),
                         Qt::AlignLeft | Qt::AlignVCenter, level.Name);
    }
}
