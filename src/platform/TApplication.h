#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

class QTranslator;

// The application object: start-up (title, German catalogue, fonts, icon),
// the message loop and the error box in which a failed command ends.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Derived once from the executable's name; the title of every error box.
    const std::string &Title() const { return title_; }

    // Runs the message loop until the main window has closed; the exit code.
    int Run();

    // Runs an event handler. An exception that escapes it is shown in the
    // error box and goes no further, so it never unwinds through Qt.
    void HandleEvent(const std::function<void()> &handler) noexcept;

    // The modal error box for a failure's message.
    void ShowException(const std::string &message);

private:
    QApplication qt_;
    std::unique_ptr<QTranslator> germanCatalogue_;
    std::string title_;
};

// The one application object, set while it exists.
extern TApplication *Application;
