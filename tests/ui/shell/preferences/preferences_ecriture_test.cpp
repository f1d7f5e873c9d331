// Apply and cancel write the settings in memory at once and leave the flush
// to disk to the background writer: nothing is lost at quit, the last of
// quick applies wins on disk, and a failed flush is reported.
#include "tests/ui/shell/preferences/application_preferences.h"

#include "ui/shell/preferences/ecrivain_reglages.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "tests/support/attente_gtest.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <vector>

using arl_preferences::PreferencesTest;
using vantorel::PreferencesDialog;
using vantorel::preferences::EcrivainReglages;

namespace preferences_ecriture_test {

// The file as it stands on disk, without flushing anything.
QByteArray surDisque() {
    QFile f(arl_preferences::fichierReglages());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The memory budget line of the file's [apercus] group, empty when absent.
QByteArray ligneBudget(const QByteArray& contenu) {
    for (const QByteArray& ligne : contenu.split('\n'))
        if (ligne.startsWith("budgetMemoireMo=")) return ligne.trimmed();
    return {};
}

}  // namespace preferences_ecriture_test

namespace ecr = preferences_ecriture_test;

TEST_F(PreferencesTest, ApplyAndCancelFlushToDiskBeforeQuitting) {
    enum class Geste { Appliquer, Annuler };
    const struct {
        const char* nom;
        std::vector<std::pair<Geste, int>> gestes;  // gesture, memory budget set before it
        QByteArray attendu;                          // the line on disk at quit
    } cas[] = {
        {"one apply", {{Geste::Appliquer, 1024}}, "budgetMemoireMo=1024"},
        {"two quick applies", {{Geste::Appliquer, 1024}, {Geste::Appliquer, 2048}}, "budgetMemoireMo=2048"},
        {"three quick applies", {{Geste::Appliquer, 700}, {Geste::Appliquer, 800}, {Geste::Appliquer, 900}},
         "budgetMemoireMo=900"},
        {"apply then cancel", {{Geste::Appliquer, 1024}, {Geste::Annuler, 0}}, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QSettings().clear();
        QSettings().sync();
        {
            PreferencesDialog d;
            for (const auto& [geste, budget] : c.gestes) {
                if (geste == Geste::Appliquer) {
                    d.setPreviewMemoryBudgetMo(budget);
                    d.apply();
                    // Readers see the value before it reaches the disk.
                    EXPECT_EQ(QSettings().value(QStringLiteral("apercus/budgetMemoireMo")).toInt(), budget);
                } else {
                    d.reject();
                    EXPECT_FALSE(QSettings().contains(QStringLiteral("apercus/budgetMemoireMo")));
                }
            }
        }
        // What quitting does.
        EXPECT_TRUE(EcrivainReglages::instance().attendre());
        EXPECT_EQ(ecr::ligneBudget(ecr::surDisque()), c.attendu);
    }
}

TEST_F(PreferencesTest, AFailedFlushIsReportedAndTheValueWrittenLater) {
    EcrivainReglages& ecrivain = EcrivainReglages::instance();
    ASSERT_TRUE(ecrivain.attendre());
    QSignalSpy echecs(&ecrivain, &EcrivainReglages::ecritureEchouee);
    const QString fichier = arl_preferences::fichierReglages();
    const std::uint64_t avant = ecrivain.echecs();
    // A folder where the file should be: no write can replace it, even as root.
    QFile::remove(fichier);
    ASSERT_TRUE(QDir().mkpath(fichier));
    PreferencesDialog d;
    d.setPreviewMemoryBudgetMo(1536);
    d.apply();
    EXPECT_FALSE(ecrivain.attendre());

    EXPECT_EQ(ecrivain.echecs(), avant + 1);
    QTRY_COMPARE(echecs.count(), 1);
    EXPECT_EQ(echecs.at(0).at(0).toString(), fichier);
    // Once the file can be written again, the next apply puts the value on disk.
    ASSERT_TRUE(QDir(fichier).removeRecursively());
    d.apply();
    EXPECT_TRUE(ecrivain.attendre());
    EXPECT_EQ(ecr::ligneBudget(ecr::surDisque()), QByteArray("budgetMemoireMo=1536"));
    EXPECT_EQ(echecs.count(), 1);
}
