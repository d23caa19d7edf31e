#include "TForm.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A form description of one control, with the font a given number of pixels high.
class OneControlForm : public TForm
{
public:
    explicit OneControlForm(int fontPixels)
    {
        ClientArea()->setProperty("FontHeight", -fontPixels);
        control = new QWidget(ClientArea());
        control->setGeometry(26, 39, 130, 52);
        ClientArea()->resize(400, 300);
        ReadFormDescription();
    }

    QWidget *control;
};

// The layout is designed for a font whose text is 13 pixels high; a font of
// another height scales every control's place and size with it.
TEST(TFormTest, ControlsScaleWithTheTextHeightOfTheFont)
{
    for (const int pixels : {7, 20, 30}) {
        OneControlForm form(pixels);
        const QFontMetricsF metrics(form.control->font());
        const double textHeight = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
        ASSERT_NE(textHeight, 13) << "a font of the design's height scales nothing";
        const double factor = textHeight / 13;
        EXPECT_NEAR(form.control->x(), 26 * factor, 0.5) << pixels;
        EXPECT_NEAR(form.control->y(), 39 * factor, 0.5) << pixels;
        EXPECT_NEAR(form.control->width(), 130 * factor, 0.5) << pixels;
        EXPECT_NEAR(form.control->height(), 52 * factor, 0.5) << pixels;
    }
}

} // namespace
