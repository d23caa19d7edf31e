#include "BuiltIn.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

constexpr auto kDesignFontFile = ":/fonts/LiberationSans-Regular.ttf";
constexpr auto kBuiltInCatalogue = ":/translations/qtbase_de.qm";
constexpr auto kCatalogueName = "qtbase_de.qm";

} // namespace

QString RegisterDesignFont()
{
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(kDesignFontFile));
    return families.isEmpty() ? QString() : families.first();
}

QString GermanCataloguePath(const QString &systemFolder)
{
    // The resource keeps the date of the file it was made from: the date of
    // the translations package on the build machine.
    const QFileInfo system(QDir(systemFolder).filePath(kCatalogueName));
    const QFileInfo builtIn(kBuiltInCatalogue);
    if (!systemFolder.isEmpty() && system.isFile() && system.lastModified() >= builtIn.lastModified())
        return system.filePath();
    return builtIn.filePath();
}
