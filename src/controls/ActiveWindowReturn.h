#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// Made before a modal box or dialog is shown: when it ends, the window that
// was active before is made active again, as the program's modal windows
// promise. A desktop's window manager mostly does that too; a bare X server
// does not, and until then no window of the program takes keys.
class ActiveWindowReturn
{
public:
    ActiveWindowReturn() : window_(QApplication::activeWindow() ? QApplication::activeWindow() : Returning().data()) {}
    ~ActiveWindowReturn()
    {
        if (window_ && window_->isVisible()) {
            window_->activateWindow();
            Returning() = window_;
        }
    }
    ActiveWindowReturn(const ActiveWindowReturn &) = delete;
    ActiveWindowReturn &operator=(const ActiveWindowReturn &) = delete;

private:
    // The window last made active again: the system may not have said so
    // yet when the command goes on to the next modal window.
    static QPointer<QWidget> &Returning()
    {
        static QPointer<QWidget> window;
        return window;
    }

    QPointer<QWidget> window_;
};
