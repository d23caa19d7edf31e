#pragma once

#include <QApplication>

#include <memory>

class QTranslator;

// The application object: start-up (German catalogue, fonts, icon) and the
// message loop.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Runs the message loop until the main window has closed; the exit code.
    int Run();

private:
    QApplication qt_;
    std::unique_ptr<QTranslator> germanCatalogue_;
};
