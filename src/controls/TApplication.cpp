#include "TApplication.h"

#include "BuiltIn.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The window font's name in the form description; it names a font that Linux
// lacks, so it stands for the built-in free sans font of the same build.
constexpr auto kDesignFont = "MS Sans Serif";

} // namespace

TApplication::TApplication(int &argc, char **argv) : qt_(argc, argv), germanCatalogue_(std::make_unique<QTranslator>())
{
    // Blocks of 128 KiB and more are mapped each on its own, and go back to
    // the system when freed. glibc would otherwise raise that bound after the
    // first big block freed (a file read, a pane's text), and a pane's text,
    // which grows by doubling, would leave each smaller copy of itself in
    // the heap: about 20 MB more at the peak with a 16 MB book in each pane.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
