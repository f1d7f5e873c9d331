// The local AI models page over an installation of the test: the fine cut-out
// model's states, its download into the page's store, its cancellation and
// its removal to the freedesktop Trash.

#include "tests/ui/shell/preferences/application_preferences.h"

#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "ai/model_store.h"
#include "tests/support/installation_pilotee.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include <functional>
#include <mutex>

using arl_preferences::enfantNomme;
using arl_preferences::PreferencesTest;
using arl_preferences::u8;
using vantorel::ModelInstaller;
using vantorel::PreferencesDialog;
using vantorel::ServiceInstallation;

namespace {

// The tests take the model's id, title, package and file name from this one catalogue entry
// instead of literals, so a change of title or size in the catalogue doesn't break them.
const vantorel::ai::ModelInfo& modeleFin() {
    const vantorel::ai::ModelInfo* info = vantorel::ai::infoParCle("detourage-birefnet-complet");
    EXPECT_NE(info, nullptr);
    return *info;
}

// Each test gets its own empty store under a temporary folder, and the installer's work is
// replaced by `transport`, so nothing is downloaded and the test decides when progress and the end
// are reported.
class Modeles : public PreferencesTest {
protected:
    QTemporaryDir racine;
    QString magasin;
    arl_test::InstallationPilotee transport;

    void SetUp() override {
        PreferencesTest::SetUp();
        // The expected texts are French and the sizes use the locale's decimal comma, so the
        // result must not depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        magasin = racine.filePath(QStringLiteral("magasin"));
        QDir().mkpath(magasin);
        // The options are posted before a dialog exists: each test builds its own after SetUp(),
        // and the page then works on this store.
        vantorel::OptionsPreferences o;
        o.magasinDetourage = magasin;
        vantorel::poserOptionsPreferences(o);
        // A cancellation must not end the run by itself: the download test checks the state
        // between the cancel click and the end it sends.
        transport.finSurAnnulation = false;
        ModelInstaller::remplacerInstallateur(transport.fonction());
    }
    void TearDown() override {
        // `transport` is a member and dies after TearDown(), so the function that came from it is
        // withdrawn first.
        ModelInstaller::remplacerInstallateur({});
        QLocale::setDefault(QLocale::c());
        PreferencesTest::TearDown();
    }
    // The unpacked model as an installation leaves it.
    QString installerFin() {
        const QString dossier = QFile::decodeName(QByteArray::fromStdString(
            vantorel::ai::dossierDeModele(magasin.toStdString(), modeleFin().paquet)));
        EXPECT_TRUE(QDir().mkpath(dossier));
        QFile f(dossier + QLatin1Char('/') + QString::fromStdString(modeleFin().fichier));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The 64 bytes are no real model. The file's presence under the catalogue's name is enough
        // for the page to show "Installé", as the removal test asserts before its click.
        f.write(QByteArray(64, '\1'));
        return dossier;
    }
    QString etat(PreferencesDialog& d) { return enfantNomme<QLabel>(d, "modelesIA.fin.etat")->text(); }
    QPushButton* bouton(PreferencesDialog& d) { return enfantNomme<QPushButton>(d, "modelesIA.fin.bouton"); }
};

}  // namespace

// Sizes are decimal: 163908213 bytes are 163.9 million and round to "164 Mo", 999400000 stays
// below the switch as "999 Mo", and 1500000000 becomes "1,5 Go". Zero and negative sizes give an
// empty text, while one byte already gives "0 Mo".
TEST(TailleDePaquet, WholeMegabytesThenGigabytesWithOneDecimal) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const struct {
        qint64 octets;
        const char* texte;
    } cas[] = {{0, ""}, {-5, ""}, {1, "0\u00A0Mo"}, {163908213, "164\u00A0Mo"}, {999400000, "999\u00A0Mo"},
               {1500000000, "1,5\u00A0Go"}, {912000000000, "912,0\u00A0Go"}};
    for (const auto& c : cas) EXPECT_EQ(ServiceInstallation::texteTaille(c.octets), u8(c.texte)) << c.octets;
    QLocale::setDefault(QLocale::c());
}

TEST_F(Modeles, AnEmptyStoreOffersTheDownloadWithItsAnnouncedSize) {
    PreferencesDialog d;
    EXPECT_EQ(etat(d), u8("Non installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
    EXPECT_EQ(bouton(d)->toolTip(),
              u8("Télécharge BiRefNet complet (%1), une fois.")
                  .arg(ServiceInstallation::texteTaille(vantorel::ai::tailleAnnonceeDuPaquet(modeleFin().paquet))));
    // isHidden() is used because the dialog is never shown: isVisible() would be false for each
    // child, even one the page did not hide.
    EXPECT_TRUE(enfantNomme<QProgressBar>(d, "modelesIA.fin.avancement")->isHidden());
    EXPECT_TRUE(enfantNomme<QLabel>(d, "modelesIA.detoureurActif")->text().startsWith(u8("Détoureur actif\u00A0: ISNet")));
}

TEST_F(Modeles, TheDownloadGoesIntoThePagesStoreAndEndsInstalled) {
    PreferencesDialog d;
    bouton(d)->click();
    // The call to the installer is waited for, not assumed to have happened when click() returns;
    // the model and root recorded below exist only after it.
    ASSERT_TRUE(transport.attendreAppels(1));
    EXPECT_EQ(transport.modeles(), std::vector<vantorel::ai::ModelId>{modeleFin().id});
    EXPECT_EQ(transport.racines(), std::vector<std::string>{magasin.toStdString()})
        << "the installer's root is the page's store";
    auto* barre = enfantNomme<QProgressBar>(d, "modelesIA.fin.avancement");
    EXPECT_EQ(etat(d), u8("Téléchargement…"));
    EXPECT_EQ(bouton(d)->text(), u8("Annuler"));
    EXPECT_FALSE(barre->isHidden());
    // A range of 0 to 0 is Qt's busy bar, used until a total is known.
    EXPECT_EQ(barre->maximum(), 0);
    auto* installateur = d.findChild<ModelInstaller*>();
    ASSERT_NE(installateur, nullptr);
    // Both spies are made before the first progress is sent, otherwise wait() could miss a signal
    // that had already passed.
    QSignalSpy avance(installateur, &ModelInstaller::progression);
    QSignalSpy fini(installateur, &ModelInstaller::termine);

    // A total of 0 means an unknown size, so the bar has to stay busy and not take 0 of 0 as
    // finished.
    transport.progression(vantorel::ai::PhaseInstallation::Telechargement, 0, 0);
    ASSERT_TRUE(avance.wait(10000));
    EXPECT_EQ(barre->minimum(), 0);
    EXPECT_EQ(barre->maximum(), 0);
    transport.progression(vantorel::ai::PhaseInstallation::Telechargement, 500, 1000);
    ASSERT_TRUE(avance.wait(10000));
    EXPECT_EQ(barre->maximum(), 1000);
    EXPECT_EQ(barre->value(), 500);
    // QProgressBar replaces %p with the percentage, so 500 of 1000 is displayed as "50 %" after
    // the model's title.
    EXPECT_EQ(barre->format(), QString::fromStdString(modeleFin().titre) + u8(" · Téléchargement %p %"));

    // Cancelling raises the flag; the state waits for the end.
    bouton(d)->click();
    EXPECT_TRUE(installateur->annulationDemandee());
    EXPECT_EQ(etat(d), u8("Téléchargement…"));

    // The files are put in the store before the end is reported, so they are there when the page
    // refreshes. The reported outcome decides: the model is installed although a cancellation was
    // asked.
    installerFin();
    transport.finir(vantorel::ai::EtatInstallation::Installe);
    ASSERT_TRUE(fini.wait(10000));
    EXPECT_EQ(etat(d), u8("Installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Retirer"));
    EXPECT_TRUE(barre->isHidden());
}

TEST_F(Modeles, AFailedDownloadShowsItsMessage) {
    PreferencesDialog d;
    bouton(d)->click();
    auto* installateur = d.findChild<ModelInstaller*>();
    ASSERT_NE(installateur, nullptr);
    QSignalSpy fini(installateur, &ModelInstaller::termine);
    transport.finir(vantorel::ai::EtatInstallation::AuthenticiteInverifiable, "authenticité invérifiable");
    ASSERT_TRUE(fini.wait(10000));
    // The transport's message is shown after the model's title, and the button offers the download
    // again so that the user can retry.
    EXPECT_EQ(etat(d), QString::fromStdString(modeleFin().titre) + u8("\u00A0: authenticité invérifiable"));
    EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
}

TEST_F(Modeles, RemovalGoesToTheTrash) {
    const QString dossier = installerFin();
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The Trash is emptied first, since a folder of the same name left there would satisfy the
    // check below without any removal.
    QDir(donnees + QStringLiteral("/Trash")).removeRecursively();
    PreferencesDialog d;
    ASSERT_EQ(etat(d), u8("Installé"));
    // The results are read straight after the click with no wait: the move to the Trash is
    // finished when click() returns.
    bouton(d)->click();
    EXPECT_FALSE(QFileInfo::exists(dossier));
    EXPECT_TRUE(QFileInfo(donnees + QStringLiteral("/Trash/files/") + QFileInfo(dossier).fileName()).isDir());
    EXPECT_EQ(etat(d), u8("Non installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
    QDir(donnees + QStringLiteral("/Trash")).removeRecursively();
}

TEST_F(Modeles, ARemovalThatCannotReachTheTrashSaysSo) {
    const QString dossier = installerFin();
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The folder has to go first, as a plain file can't be created at a path that a folder
    // occupies.
    QDir(donnees + QStringLiteral("/Trash")).removeRecursively();
    // A file where the Trash folder should be.
    {
        QFile bouchon(donnees + QStringLiteral("/Trash"));
        ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    }
    PreferencesDialog d;
    bouton(d)->click();
    EXPECT_EQ(etat(d), u8("Le modèle n'a pas pu être mis à la Corbeille."));
    // A refused move leaves the model where it was; it is not deleted as a fallback.
    EXPECT_TRUE(QFileInfo(dossier).isDir());
    // The blocking file is removed as a file: the removeRecursively() of the other test clears
    // folders and would leave it in place.
    QFile::remove(donnees + QStringLiteral("/Trash"));
}
