#include "TApplication.h"

#include "BuiltIn.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The window font's name in the form description; it names a font that Linux
// lacks, so it stands for the built-in free sans font of the same build.
constexpr auto kDesignFont = "MS Sans Serif";

} // namespace

TApplication::TApplication(int &argc, char **argv) : qt_(argc, argv), germanCatalogue_(std::make_unique<QTranslator>())
{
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

TApplication::~TApplication() = default;

int TApplication::Run()
{
    return QApplication::exec();
}
