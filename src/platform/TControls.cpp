#include "platform/TControls.h"

#include "platform/PaneCodec.h"
#include "platform/TApplication.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

// Raises an event through the application's error handling.
void RaiseEvent(const TNotifyEvent &event, TObject *sender)
{
    if (event)
        Application->HandleEvent([&] { event(sender); });
}

} // namespace

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    // A button here is never a default button: Return presses only the one
    // that has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { RaiseEvent(OnClick, this); });
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

namespace {

// Keeps a field's text to characters with a byte, as it is typed or pasted.
class ByteTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        const QString accepted = AcceptedInput(input, false);
        if (accepted != input)
            input = accepted; // same length, so the cursor may stay
        return Acceptable;
    }
};

} // namespace

TMenuItem::TMenuItem(const QString &caption, QObject *parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] { RaiseEvent(OnClick, this); });
}

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new ByteTextValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { RaiseEvent(OnChange, this); });
}

std::string TEdit::Text() const
{
    return BytesFromWidgetText(text());
}

void TEdit::SetText(const std::string &text)
{
    if (text == Text())
        return;
    setText(WidgetTextFromBytes(text, false));
}
