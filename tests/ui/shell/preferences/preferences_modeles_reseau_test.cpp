// The local AI models page over the program's own network installation: a
// package made here, served on 127.0.0.1, downloaded into the page's store,
// then removed; a download held half-way, cancelled and resumed; the
// refusals of a package without a reference digest or with another one.

#include "tests/ui/shell/preferences/application_preferences.h"

#include "ai/empreintes.h"
#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "ai/model_store.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

using arl_preferences::enfantNomme;
using arl_preferences::PreferencesTest;
using arl_preferences::u8;
using vantorel::ModelInstaller;
using vantorel::PreferencesDialog;
namespace ai = vantorel::ai;

namespace {

// The entry's address is looked up once and kept, not a copy of it, so a later read sees the entry
// as it then stands.
const ai::ModelInfo& finDuCatalogue() {
    static const ai::ModelInfo* info = ai::infoParCle("detourage-birefnet-complet");
    EXPECT_NE(info, nullptr);
    return *info;
}

// The catalogue's reference digests by file name, to put them back.
std::map<std::string, std::string> empreintesActuelles() {
    // Three kinds of file share one map, keyed by file name: package, derived file and graph. An
    // absent digest is left out rather than stored as an empty one, and TearDown hands the whole
    // map back.
    std::map<std::string, std::string> m;
    for (const ai::ModelInfo& i : ai::catalogue()) {
        if (!i.empreintePaquet.empty()) m[i.paquet] = i.empreintePaquet;
        if (!i.empreinteDerivee.empty()) m[i.fichierDerive] = i.empreinteDerivee;
        if (!i.empreinteGraphe.empty()) m[i.fichier] = i.empreinteGraphe;
    }
    return m;
}

// A graph of a few mebibytes, so a half-way stop lands inside the download.
std::string grapheDeTest() {
    // 6 << 20 is 6,291,456 bytes. One byte in each 4096-byte block is marked with its block number
    // plus one, so byte 0 holds 1 and byte 4096 holds 2; the mark wraps round every 256 blocks.
    // Blocks swapped or lost nearby when the download is resumed would show in the comparison.
    std::string g(6 << 20, '\0');
    for (size_t i = 0; i < g.size(); i += 4096) g[i] = char(i / 4096 + 1);
    return g;
}

// Serves one package from a loopback server and points the page at a private store. Each test
// still has to set the reference digests and call sourceSur() before it clicks, as SetUp does
// neither.
class ModelesReseau : public PreferencesTest {
protected:
    QTemporaryDir racine;
    QString magasin;
    std::string graphe = grapheDeTest();
    std::string paquet;
    std::string empreinte;  // the package's SHA-256
    std::map<std::string, std::string> empreintesAvant;
    std::unique_ptr<arl_test::ServeurHttp> serveur;

    // The base fixture goes first, and the store folder, options and environment are ready before
    // a test builds a dialog. An ASSERT that fails here ends SetUp, and googletest then skips the
    // test body.
    void SetUp() override {
        PreferencesTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        magasin = racine.filePath(QStringLiteral("magasin"));
        ASSERT_TRUE(QDir().mkpath(magasin));
        vantorel::OptionsPreferences o;
        o.magasinDetourage = magasin;
        vantorel::poserOptionsPreferences(o);
        ::setenv("ARL_DELAIS_ESSAIS_MS", "0", 1);
        ::setenv("ARL_MODELES_EMBARQUES", "", 1);
        ::setenv("ARL_CACHE_MODELES", QFile::encodeName(racine.filePath(QStringLiteral("cache"))).constData(), 1);
        // The graph is placed in a folder inside the archive, under the file name given by the
        // catalogue entry.
        paquet = arl_test::zipStocke({{"detourage-birefnet-complet/" + finDuCatalogue().fichier, graphe}});
        const std::string fichier = racine.filePath(QStringLiteral("paquet")).toStdString();
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // digest on the next line therefore reads a complete file.
        std::ofstream(fichier, std::ios::binary) << paquet;
        empreinte = ai::sha256DuFichier(fichier);
        // A SHA-256 is 32 bytes, hence 64 hexadecimal characters; any other length means that the
        // file could not be hashed.
        ASSERT_EQ(empreinte.size(), 64u);
        // Has to be taken before a test replaces the digests, or TearDown would put the test's own
        // values back.
        empreintesAvant = empreintesActuelles();
        serveur = std::make_unique<arl_test::ServeurHttp>(paquet);
        // The program's own network installation.
        ModelInstaller::remplacerInstallateur({});
    }
    void TearDown() override {
        // The server stops first, then the process-wide settings are undone, and the base fixture
        // is torn down last, in the reverse order of SetUp. Environment variables and digests
        // outlive the fixture, so any left in place would reach later tests.
        serveur.reset();
        ::unsetenv("ARL_SOURCE_MODELES");
        ::unsetenv("ARL_DELAIS_ESSAIS_MS");
        ::unsetenv("ARL_MODELES_EMBARQUES");
        ::unsetenv("ARL_CACHE_MODELES");
        EXPECT_TRUE(ai::poserEmpreintesDeReference(empreintesAvant));
        QLocale::setDefault(QLocale::c());
        PreferencesTest::TearDown();
    }
    // The path picks how the server behaves: /paquets/ sends the package, /moitie/ stops half-way.
    // setenv copies its value, so the temporary string is enough, and a second call redirects the
    // next download.
    void sourceSur(const char* chemin) { ::setenv("ARL_SOURCE_MODELES", serveur->url(chemin).c_str(), 1); }
    QString etat(PreferencesDialog& d) { return enfantNomme<QLabel>(d, "modelesIA.fin.etat")->text(); }
    QPushButton* bouton(PreferencesDialog& d) { return enfantNomme<QPushButton>(d, "modelesIA.fin.bouton"); }
    QProgressBar* barre(PreferencesDialog& d) { return enfantNomme<QProgressBar>(d, "modelesIA.fin.avancement"); }
    // Reads from disk through a new store object, independently of the page. A missing file gives
    // an empty string, so the comparison fails cleanly.
    std::string grapheInstalle() {
        std::ifstream in(ai::ModelStore(magasin.toStdString()).cheminAmont(finDuCatalogue().id), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST_F(ModelesReseau, ALoopbackDownloadEndsInstalledThenTheRemovalEmptiesTheStore) {
    ASSERT_TRUE(ai::poserEmpreintesDeReference({{finDuCatalogue().paquet, empreinte}}));
    sourceSur("/paquets/");
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The trash is emptied beforehand because a folder of the same name left there would satisfy
    // the last checks without anything having been moved.
    QDir(donnees + QStringLiteral("/Trash")).removeRecursively();
    PreferencesDialog d;
    ASSERT_EQ(etat(d), u8("Non installé"));
    bouton(d)->click();
    // The installer is a child of the dialog and is reached that way, which gives access to its
    // signals without an accessor on the page.
    auto* installateur = d.findChild<ModelInstaller*>();
    ASSERT_NE(installateur, nullptr);
    EXPECT_EQ(etat(d), u8("Téléchargement…"));
    EXPECT_EQ(bouton(d)->text(), u8("Annuler"));
    EXPECT_FALSE(barre(d)->isHidden());
    QSignalSpy avance(installateur, &ModelInstaller::progression);
    QSignalSpy fini(installateur, &ModelInstaller::termine);
    ASSERT_TRUE(fini.wait(60000));
    // The first argument of the signal is success, the second the message, printed here so that a
    // failure explains itself.
    ASSERT_TRUE(fini.at(0).at(0).toBool()) << fini.at(0).at(1).toString().toStdString();

    // The whole package crossed the loopback, the bar followed each phase.
    const auto requetes = serveur->requetes();
    ASSERT_FALSE(requetes.empty());
    EXPECT_EQ(requetes.front().chemin, "/paquets/" + finDuCatalogue().paquet);
    // An exact equality: a retry or a second request that sent data again would push the count
    // above the size of the package.
    EXPECT_EQ(serveur->octetsEnvoyes(), static_cast<long long>(paquet.size()));
    QStringList phases;
    for (const QList<QVariant>& p : avance) phases << p.at(0).toString();
    const QString titre = QString::fromStdString(finDuCatalogue().titre);
    EXPECT_TRUE(phases.contains(titre + u8(" · Téléchargement"))) << phases.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(grapheInstalle(), graphe);

    EXPECT_EQ(etat(d), u8("Installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Retirer"));
    EXPECT_TRUE(barre(d)->isHidden());
    EXPECT_FALSE(installateur->enCours());
    // A dialog opened afterwards reads the same store.
    {
        // Built while the first dialog is still open, so its state can only come from what is on
        // disk.
        PreferencesDialog autre;
        EXPECT_EQ(etat(autre), u8("Installé"));
    }

    // The same button now removes the model. The checks follow without waiting, so the removal
    // must be complete when click() returns.
    bouton(d)->click();
    const QString dossier = QFile::decodeName(
        QByteArray::fromStdString(ai::dossierDeModele(magasin.toStdString(), finDuCatalogue().paquet)));
    EXPECT_FALSE(QFileInfo::exists(dossier));
    // Removal moves the folder to the desktop trash, whose content lies under files/, and keeps
    // its name; deleting it outright would fail here.
    EXPECT_TRUE(QFileInfo(donnees + QStringLiteral("/Trash/files/") + QFileInfo(dossier).fileName()).isDir());
    EXPECT_FALSE(ai::ModelStore(magasin.toStdString()).present(finDuCatalogue().id));
    EXPECT_EQ(etat(d), u8("Non installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
    QDir(donnees + QStringLiteral("/Trash")).removeRecursively();
}

// The server sends half the package and falls silent: the page shows the
// bytes received; Annuler stops it and keeps the part, the next download
// asks only for the rest and ends installed.
TEST_F(ModelesReseau, AHalfWayDownloadShowsItsProgressCancelsAndResumes) {
    ASSERT_TRUE(ai::poserEmpreintesDeReference({{finDuCatalogue().paquet, empreinte}}));
    sourceSur("/moitie/");
    PreferencesDialog d;
    bouton(d)->click();
    auto* installateur = d.findChild<ModelInstaller*>();
    ASSERT_NE(installateur, nullptr);
    // The bar counts in thousandths. The server stops at size / 2, rounded down, so an odd size
    // gives slightly less than half and truncates to 499, while an even one gives 500.
    QTRY_VERIFY_WITH_TIMEOUT(barre(d)->maximum() == 1000 && barre(d)->value() >= 499, 30000);
    EXPECT_LE(barre(d)->value(), 500);
    // %p is the progress bar's own placeholder for the percentage; the space and the sign after it
    // are literal, as French typography wants.
    EXPECT_EQ(barre(d)->format(), QString::fromStdString(finDuCatalogue().titre) + u8(" · Téléchargement %p %"));
    EXPECT_EQ(etat(d), u8("Téléchargement…"));
    EXPECT_EQ(bouton(d)->text(), u8("Annuler"));
    EXPECT_EQ(bouton(d)->toolTip(), u8("Arrête le téléchargement. La partie reçue est gardée."));
    EXPECT_TRUE(installateur->enCours());

    QSignalSpy fini(installateur, &ModelInstaller::termine);
    // During a download the same button cancels. The result still arrives through the finished
    // signal, which is why the spy is attached before this click.
    bouton(d)->click();
    ASSERT_TRUE(fini.wait(30000));
    EXPECT_FALSE(fini.at(0).at(0).toBool());
    EXPECT_EQ(fini.at(0).at(1).toString(), QString()) << "a cancel carries no message";
    EXPECT_EQ(etat(d), u8("Non installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
    EXPECT_TRUE(barre(d)->isHidden());
    EXPECT_FALSE(ai::ModelStore(magasin.toStdString()).present(finDuCatalogue().id));

    sourceSur("/paquets/");
    // The server's log keeps growing, so its length now is the index of the first request made by
    // the resumed download.
    const size_t avant = serveur->requetes().size();
    bouton(d)->click();
    ASSERT_TRUE(fini.wait(60000));
    // The spy still holds the cancelled run at index 0, so the second run is at 1.
    ASSERT_TRUE(fini.at(1).at(0).toBool()) << fini.at(1).at(1).toString().toStdString();
    const auto requetes = serveur->requetes();
    ASSERT_GT(requetes.size(), avant);
    EXPECT_EQ(requetes[avant].chemin, "/paquets/" + finDuCatalogue().paquet);
    // An open-ended range starting at the first byte not yet received: for a package of 6,291,700
    // bytes it would be "bytes=3145850-". A start of 0, or no range, would mean that the kept part
    // was ignored.
    EXPECT_EQ(requetes[avant].plage, "bytes=" + std::to_string(paquet.size() / 2) + "-")
        << "the part received is kept and only the rest is asked for";
    // Equality over the whole graph shows that the two parts were joined at the right place.
    EXPECT_EQ(grapheInstalle(), graphe);
    EXPECT_EQ(etat(d), u8("Installé"));
    EXPECT_EQ(bouton(d)->text(), u8("Retirer"));
}

// A package the page cannot trust is never installed; the page says why
// and offers the download again.
TEST_F(ModelesReseau, AnUntrustedPackageIsRefusedWithItsReason) {
    const struct {
        const char* cas;
        bool avecEmpreinte;   // a reference digest is known
        bool autreEmpreinte;  // ... but not the served package's
        bool telecharge;      // the server is asked for it
        const char* motif;    // in the page's state line
    } cas[] = {
        {"no reference digest", false, false, false, "son authenticité ne peut pas être vérifiée"},
        {"another digest", true, true, true, "ne correspond pas à ce qui était attendu"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // The wrong digest has the right length and valid hexadecimal characters, so it is refused
        // for not matching and not for being malformed. In the first case this value is not used.
        const std::string reference = c.autreEmpreinte ? std::string(64, 'a') : empreinte;
        if (c.avecEmpreinte) {
            ASSERT_TRUE(ai::poserEmpreintesDeReference({{finDuCatalogue().paquet, reference}}));
        } else {
            // An empty map leaves no reference digest at all, as opposed to one that differs.
            ASSERT_TRUE(ai::poserEmpreintesDeReference({}));
        }
        sourceSur("/paquets/");
        // One server is shared by both cases and its log is cumulative, so what matters is whether
        // it grows.
        const size_t avant = serveur->requetes().size();
        PreferencesDialog d;
        bouton(d)->click();
        auto* installateur = d.findChild<ModelInstaller*>();
        ASSERT_NE(installateur, nullptr);
        QSignalSpy fini(installateur, &ModelInstaller::termine);
        ASSERT_TRUE(fini.wait(60000));
        EXPECT_FALSE(fini.at(0).at(0).toBool());
        const QString message = fini.at(0).at(1).toString();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(etat(d), message);
        // The message opens with the model's title, then a no-break space before the colon, as in
        // French; an ordinary space would not match.
        EXPECT_TRUE(message.startsWith(QString::fromStdString(finDuCatalogue().titre) + u8("\u00A0: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(u8(c.motif))) << message.toStdString();
        // Without a reference there is nothing to compare with, so the refusal comes before any
        // request. With a wrong one the package has to be fetched first, since its digest is only
        // known then.
        EXPECT_EQ(serveur->requetes().size() > avant, c.telecharge);
        EXPECT_EQ(bouton(d)->text(), u8("Télécharger"));
        EXPECT_TRUE(barre(d)->isHidden());
        EXPECT_FALSE(ai::ModelStore(magasin.toStdString()).present(finDuCatalogue().id));
    }
}
