#include "TControls.h"

#include "PaneCodec.h"

#include <QKeyEvent>
#include <QValidator>

#include <limits>

void TEventSource::Raise(const TNotifyEvent &event, TObject *sender) const
{
    if (!event)
        return;
    if (runner_)
        runner_([&] { event(sender); });
    else
        event(sender);
}

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    // A button here is never a default button: Return presses only the one
    // that has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Raise(OnClick, this); });
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter is a Return like the other.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

namespace {

// Keeps a field's text to characters with a byte, as it is typed or pasted:
// each other character becomes one '?'.
class ByteTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &cursor) const override
    {
        const QString accepted = UnicodeFromBytes(BytesFromUnicode(input));
        if (accepted != input) {
            cursor = static_cast<int>(BytesFromUnicode(QStringView(input).left(cursor)).size());
            input = accepted;
        }
        return Acceptable;
    }
};

} // namespace

TMenuItem::TMenuItem(const QString &caption, QObject *parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] { Raise(OnClick, this); });
}

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new ByteTextValidator(this));
    setMaxLength(std::numeric_limits<int>::max()); // no limit of the program's own
    connect(this, &QLineEdit::textChanged, this, [this] { Raise(OnChange, this); });
}

std::string TEdit::Text() const
{
    return BytesFromUnicode(text());
}

void TEdit::SetText(const std::string &text)
{
    if (text == Text())
        return;
    setText(UnicodeFromBytes(text));
}
