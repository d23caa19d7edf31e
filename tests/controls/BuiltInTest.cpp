/*
 * Checks the German Qt catalogue and the font built into the program's resources. The catalogue
 * must translate, must carry the modification time of the Qt installation's own file, and must be
 * chosen over a system folder's file only when that file is missing or older. BuiltInDate gives
 * the resource's time, and the parameterized cases write an empty file dated relative to it into a
 * temporary folder to steer GermanCataloguePath.
 */
#include "BuiltIn.h"
#include "NamedRows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The ":/" prefix makes Qt read from the compiled-in resources, not from the disk.
constexpr auto kBuiltInCatalogue = ":/translations/qtbase_de.qm";

// The reference time against which the system file's age is set in each case below.
QDateTime BuiltInDate()
{
    return QFileInfo(kBuiltInCatalogue).lastModified();
}

TEST(BuiltIn, CatalogueSpeaksGermanInTheFileDialog)
{
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(kBuiltInCatalogue));
    EXPECT_EQ(catalogue.translate("QFileDialog", "Save As"), "Speichern unter");
}

TEST(BuiltIn, CatalogueKeepsTheDateOfTheBuildMachinesOne)
{
    // The installation's own catalogue, from Qt's translations folder. The built-in copy's time is
    // compared with it in whole seconds.
    const QFileInfo buildMachines(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath("qtbase_de.qm"));
    ASSERT_TRUE(buildMachines.isFile());
    ASSERT_TRUE(BuiltInDate().isValid());
    EXPECT_EQ(BuiltInDate().toSecsSinceEpoch(), buildMachines.lastModified().toSecsSinceEpoch());
}

TEST(BuiltIn, FontIsLiberationSans)
{
    EXPECT_EQ(RegisterDesignFont(), "Liberation Sans");
}

struct CatalogueCase
{
    const char *Name;
    std::optional<int> systemDaysAfterBuiltIn; // none: the system has no catalogue
    // True if GermanCataloguePath should return the system folder's file rather than the built-in
    // path.
    bool systemWins;
};

void PrintTo(const CatalogueCase &row, std::ostream *out)
{
    *out << row.Name;
}

class GermanCatalogueChoice : public testing::TestWithParam<CatalogueCase>
{
};

TEST_P(GermanCatalogueChoice, TakesTheSystemsUnlessMissingOrOlder)
{
    const CatalogueCase &row = GetParam();
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString path = QDir(system.path()).filePath("qtbase_de.qm");
    if (row.systemDaysAfterBuiltIn) {
        // The file stays empty, and an empty file is still expected to win when it is not older.
        // So the choice goes by existence and date, not by content.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(
            file.setFileTime(BuiltInDate().addDays(*row.systemDaysAfterBuiltIn), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(GermanCataloguePath(system.path()), row.systemWins ? path : QString(kBuiltInCatalogue));
}

// At equal dates the system's file wins, so the built-in one is taken only when the system's file
// is strictly older or missing.
INSTANTIATE_TEST_SUITE_P(Rows, GermanCatalogueChoice,
                         testing::Values(CatalogueCase{"SystemHasNone", std::nullopt, false},
                                         CatalogueCase{"SystemsIsOlder", -1, false},
                                         CatalogueCase{"SystemsIsAsOld", 0, true},
                                         CatalogueCase{"SystemsIsNewer", 1, true}),
                         NameOfRow());

TEST(GermanCatalogueChoice, NoSystemFolderTakesTheBuiltInOne)
{
    // An empty folder path falls back to the built-in catalogue, like a folder without the file.
    EXPECT_EQ(GermanCataloguePath(QString()), QString(kBuiltInCatalogue));
}

} // namespace
