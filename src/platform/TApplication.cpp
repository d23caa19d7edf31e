#include "platform/TApplication.h"

#include "core/ApplicationTitle.h"
#include "core/ErrorBoxText.h"
#include "core/Exception.h"
#include "platform/BuiltIn.h"
#include "platform/CursorOverride.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <csignal>
#include <new>

TApplication *Application = nullptr;

namespace {

// The window font's name in the form description; it names a font that Linux
// lacks, so it stands for the built-in free sans font of the same build.
constexpr auto kDesignFont = "MS Sans Serif";

constexpr auto kOutOfMemory = "Zu wenig Arbeitsspeicher";
constexpr auto kUnknownFailure = "Unbekannter Fehler";

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : qt_(argc, argv),
      germanCatalogue_(std::make_unique<QTranslator>()),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()))
{
    Application = this;
    // A save to a pipe whose reader has gone must fail as an I/O error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard buttons and the file dialogs speak German whatever the locale,
    // and so do the names of file types.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (germanCatalogue_->load(GermanCataloguePath(QLibraryInfo::path(QLibraryInfo::TranslationsPath))))
        QCoreApplication::installTranslator(germanCatalogue_.get());
    // The window's layout is measured in this font; it must not depend on the machine's fonts.
    QFont::insertSubstitution(kDesignFont, RegisterDesignFont());
    QApplication::setWindowIcon(QIcon(":/icons/MAINICON.png"));
    // Desktops that match windows by their entry (Wayland) find ririvavur.desktop.
    QGuiApplication::setDesktopFileName("ririvavur");
}

TApplication::~TApplication()
{
    Application = nullptr;
}

int TApplication::Run()
{
    return QApplication::exec();
}

void TApplication::HandleEvent(const std::function<void()> &handler) noexcept
{
    try {
        try {
            // A command on a whole book takes a while; the cursor says so
            // until it ends, failed or not.
            const CursorOverride busy(Qt::WaitCursor);
            handler();
        } catch (const Exception &failure) {
            ShowException(failure.Message());
        } catch (const std::bad_alloc &) {
            ShowException(kOutOfMemory);
        } catch (const std::exception &failure) {
            ShowException(failure.what());
        } catch (...) {
            ShowException(kUnknownFailure);
        }
    } catch (...) {
        // Not even the box could be shown (no memory left): the program goes on.
    }
}

void TApplication::ShowException(const std::string &message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const CursorOverride pointer(Qt::ArrowCursor);
    QPointer<QWidget> wasActive = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}
