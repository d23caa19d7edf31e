#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>

// The object that raised an event, handed to its handler.
using TObject = QObject;
using TNotifyEvent = std::function<void(TObject *Sender)>;
// Runs the handler of a raised event.
using TEventRunner = std::function<void(const std::function<void()> &handler)>;

// A control that raises events. It raises them through the runner it was
// given: its form hands each control one that runs the handler inside the
// error box. Without one, a handler runs directly.
class TEventSource
{
public:
    virtual ~TEventSource() = default;
    void SetEventRunner(TEventRunner runner) { runner_ = std::move(runner); }

protected:
    void Raise(const TNotifyEvent &event, TObject *sender) const;

private:
    TEventRunner runner_;
};

// A push button that raises OnClick when clicked with the mouse, or when it
// has the focus and Space or Return is pressed. A disabled button raises nothing.
class TButton : public QPushButton, public TEventSource
{
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr);

    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A single-line field of 8-bit text, of any length: each byte is its
// Windows-1252 character, a control byte its control character, and a
// character typed or pasted that has no byte becomes one '?'. OnChange
// follows every change of its text, typed or assigned.
class TEdit : public QLineEdit, public TEventSource
{
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);

    std::string Text() const;
    // Changes the text and raises OnChange once, before returning, unless the
    // new text equals the old one byte for byte: then nothing happens.
    void SetText(const std::string &text);

    TNotifyEvent OnChange;
};

class TLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// An entry of a context menu that raises OnClick when chosen.
class TMenuItem : public QAction, public TEventSource
{
    Q_OBJECT
public:
    TMenuItem(const QString &caption, QObject *parent);

    TNotifyEvent OnClick;
};

// Binds a form's handler to a control's event.
template <class Form>
TNotifyEvent Event(Form *form, void (Form::*handler)(TObject *))
{
    return [form, handler](TObject *sender) { (form->*handler)(sender); };
}
