#pragma once

#include <QScrollArea>

// A top-level window whose controls keep their designed places and sizes.
// When its client area is smaller than the controls, scroll bars reach them.
class TForm : public QScrollArea
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

protected:
    // Where the form description builds the controls.
    QWidget *ClientArea() const { return client_; }

    // Applies what the form description set on the client area: the caption,
    // the place and outer size, the fonts, the scaling of every control to
    // the font, the reach of the scroll bars and the first focus. Every
    // control raises its events through the error box from then on.
    void ReadFormDescription();

private:
    void ApplyFontHeight(QWidget *widget);
    void ScaleControls(const QList<QWidget *> &controls, int textHeight);

    QWidget *client_;
};
