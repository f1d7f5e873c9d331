/*
 * Drives a film simulation panel through its widgets, signals and accessors, from the empty state
 * to a finished download. The fixture gives each test a temporary home and cleared settings, then
 * removes the process-wide catalogue and engine loader afterwards. Tests that need films write a
 * folder and its setting first, then build the panel, then show it, since visibility, cell
 * rectangles and thumbnails all depend on that order. The installation test serves a zip built in
 * memory from a local HTTP server and follows the panel through progress, cancellation and a
 * second, complete run.
 */
#include "ui/presets/film_sim_panel.h"
#include "tests/support/application_essai.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#include "ai/empreintes.h"
#include "engine/ops/effects/film_sim.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"
#include "ui/presets/film_sim_installer.h"
#include "ui/presets/grille_films.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel::panneau_test {
namespace {

// ARL_TESTDATA_DIR is joined to the next literal by the preprocessor, so the build has to define
// it as a quoted string.
const QString kHald = QStringLiteral(ARL_TESTDATA_DIR "/luts/haldclut");

// The served collection: every curated table (one picture under each name).
std::string archiveCollection() {
    // A failed open is recorded with EXPECT because ASSERT issues a bare return, which a function
    // returning a string cannot contain.
    QFile f(kHald + QStringLiteral("/Fuji_Provia_100_Generic.png"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray png = f.readAll();
    std::vector<std::pair<std::string, std::string>> membres;
    // The first half of each curated pair is the name inside the archive; the destination is not
    // needed to build it. Every member receives the same bytes, so only the names tell the films
    // apart.
    for (const auto& [membre, destination] : simulations::curation()) membres.emplace_back(membre, png.toStdString());
    return arl_test::zipStocke(membres);
}

// The second parameter is the path of the archive on disk, not its bytes. The file has to be
// complete before this call because its SHA-256 is taken here.
simulations::CollectionInfo collectionEssai(const std::string& adresse, const std::string& archive) {
    simulations::CollectionInfo c;
    c.cle = "essai";
    c.adresse = adresse;
    c.titre = "Collection d'essai";
    c.empreinteSha256 = ai::sha256DuFichier(archive);
    // 50 × 1024 × 1024 bytes, which the install button is expected to show as "environ 50 Mo". It
    // is independent of the real archive: the progress total is compared with archive.size()
    // instead.
    c.tailleAnnoncee = 52428800;
    return c;
}

class FilmSimPanelTest : public ::testing::Test {
protected:
    // Order matters: the application names, the INI format and the settings path are all in place
    // before the first QSettings(), so clear() empties a file in the temporary folder and not the
    // settings of whoever runs the tests.
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(maison_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path() + QStringLiteral("/data")));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("panneau"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, maison_.path() + QStringLiteral("/config"));
        QSettings().clear();
        // Theme and tokens are globals shared by the whole test program, so they are put back to
        // known values before a panel is built.
        theme::detail::gTheme = 0;
        theme::detail::gJetons = theme::jetonsClassiques();
        FilmSimStore::registerEngineLoader();
    }
    // The catalogue set by a test is a local vector that is already destroyed when this runs.
    // Passing nullptr drops that address before the next test, and the empty loader undoes
    // registerEngineLoader().
    void TearDown() override {
        FilmSimInstaller::remplacerCatalogue(nullptr);
        engine::filmsim::setLoader({});
        QSettings().clear();
    }
    // A configured folder: two colour groups differing in case, a black and
    // white film and a .cube file.
    void dossierFilms() {
        const QString d = maison_.path() + QStringLiteral("/films");
        // On a case-sensitive file system, Chaud and CHAUD are two real folders, which is what
        // puts the case-insensitive grouping to the test.
        for (const char* sous : {"Chaud", "CHAUD", "Noir"}) QDir().mkpath(d + QLatin1Char('/') + QLatin1String(sous));
        QFile::copy(kHald + QStringLiteral("/CrispWarm.png"), d + QStringLiteral("/Chaud/Crisp.png"));
        QFile::copy(kHald + QStringLiteral("/Fuji_Provia_100_Generic.png"), d + QStringLiteral("/CHAUD/Provia.png"));
        QFile::copy(kHald + QStringLiteral("/Kodak_T-Max_400.png"), d + QStringLiteral("/Noir/TMax.png"));
        QFile f(d + QStringLiteral("/Deux.cube"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Size 2 needs 2 × 2 × 2 = 8 rows, with red varying fastest. Each row repeats its own grid
        // position, so the table leaves colours unchanged.
        f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        f.close();
        // The tests call this helper before constructing their panel, so the folder is already
        // configured when the panel first lists its films.
        QSettings().setValue(QStringLiteral("filmsim/dossier"), d);
    }
    // Google Test builds a new fixture object for each test, so each one gets its own folder,
    // deleted with the fixture after TearDown.
    QTemporaryDir maison_;
};

TEST_F(FilmSimPanelTest, WithoutSimulationsOnlyTheInstallationIsOffered) {
    // Declared before the panel so that the list outlives it. A pointer to an empty vector means a
    // catalogue that offers nothing, unlike the nullptr passed in TearDown.
    const std::vector<simulations::CollectionInfo> aucune;
    FilmSimInstaller::remplacerCatalogue(&aucune);
    FilmSimPanel p;
    // A child widget counts as visible only when its parents are shown, so without this call the
    // checks for hidden widgets would pass for no reason.
    p.show();
    EXPECT_FALSE(p.grille()->isVisible());
    EXPECT_TRUE(p.boutonInstaller()->isVisible());
    EXPECT_FALSE(p.barre()->isVisible());
    EXPECT_FALSE(p.boutonAnnuler()->isVisible());
    EXPECT_EQ(p.info()->text(), QStringLiteral("Aucune simulation installée."));
    EXPECT_TRUE(p.info()->toolTip().startsWith(QStringLiteral("Installez la collection")));
    // No collection offered: the button is shown disabled and says why.
    EXPECT_EQ(FilmSimInstaller::tailleAnnoncee(), 0);
    EXPECT_EQ(FilmSimInstaller::collectionProposee(), nullptr);
    EXPECT_FALSE(p.boutonInstaller()->isEnabled());
    EXPECT_TRUE(p.boutonInstaller()->toolTip().startsWith(
        QStringLiteral("Cette version ne propose aucune collection à télécharger.")))
        << p.boutonInstaller()->toolTip().toStdString();
    // Qt buttons ignore clicks while disabled. The next check accepts either no installer at all
    // or one that is idle, so it does not depend on when the installer object is created.
    QTest::mouseClick(p.boutonInstaller(), Qt::LeftButton);
    EXPECT_TRUE(p.installateur() == nullptr || !p.installateur()->enCours());
    EXPECT_TRUE(p.boutonInstaller()->isVisible());
}

TEST_F(FilmSimPanelTest, GroupsFollowColourBlackAndWhiteAndImportedLuts) {
    dossierFilms();
    FilmSimPanel p;
    p.resize(320, 800);
    p.show();
    EXPECT_TRUE(p.grille()->isVisible());
    EXPECT_FALSE(p.info()->isVisible());
    // Keys are a family followed by the lower-cased folder: Noir/TMax.png falls under "nb" and
    // "nb/noir". Deux.cube lies at the root of the folder, so "lut" has no sub-group.
    EXPECT_EQ(p.grille()->clesEntetes(),
              (QStringList{QStringLiteral("c"), QStringLiteral("c/chaud"), QStringLiteral("nb"), QStringLiteral("nb/noir"),
                           QStringLiteral("lut")}));
    // One sub-group for Chaud and CHAUD, titled by the first met.
    const QString titre = p.grille()->titreEntete(QStringLiteral("c/chaud"));
    // Which spelling is met first depends on the order in which the folder is listed, so both are
    // accepted.
    EXPECT_TRUE(titre == QStringLiteral("Chaud") || titre == QStringLiteral("CHAUD")) << titre.toStdString();
    // The settings were cleared, so no group is folded and all four films are laid out, the
    // imported table last.
    EXPECT_EQ(p.grille()->idsAffiches().size(), 4);
    EXPECT_EQ(p.grille()->idsAffiches().last(), QStringLiteral("Deux.cube"));
    EXPECT_TRUE(p.lookIsBlackAndWhite(QStringLiteral("Noir/TMax.png")));
    // The display name is the id without folder and extension. An empty id gives an empty name,
    // and an unknown id gives a null look.
    EXPECT_EQ(p.lookName(QStringLiteral("Chaud/Crisp.png")), QStringLiteral("Crisp"));
    EXPECT_EQ(p.lookName(QString()), QString());
    EXPECT_EQ(p.lookById(QStringLiteral("absent.png")), nullptr);
    const auto zone = p.grille()->zoneCase(QStringLiteral("Deux.cube"));
    // The zone is an optional, so the test stops here if the film has no cell, before the
    // dereference below.
    ASSERT_TRUE(zone.has_value());
    EXPECT_TRUE(zone->infobulle.contains(QStringLiteral("Clic droit")));
    // A .cube of the configured folder is refused by the store's group rule.
    QString message;
    EXPECT_FALSE(FilmSimStore::supprimerLut(QStringLiteral("Deux.cube"), &message));
}

TEST_F(FilmSimPanelTest, HoverClickAndRemovalAreReportedWithNames) {
    dossierFilms();
    FilmSimPanel p;
    p.resize(320, 800);
    p.show();
    // The spies are attached after the panel is shown, so they count just what the simulated
    // pointer causes.
    QSignalSpy survols(&p, &FilmSimPanel::lookHovered);
    QSignalSpy fins(&p, &FilmSimPanel::hoverEnded);
    QSignalSpy choix(&p, &FilmSimPanel::lookChosen);
    const QRect r = p.grille()->rectCase(QStringLiteral("Noir/TMax.png"));
    QTest::mouseMove(p.grille(), r.center());
    // Stops the test before survols[0] is read from an empty list.
    ASSERT_EQ(survols.size(), 1);
    EXPECT_EQ(survols[0][0].toString(), QStringLiteral("Noir/TMax.png"));
    // Leave is sent to the panel and not to the grid: hoverEnded has to follow when the pointer
    // leaves the panel as a whole.
    QEvent depart(QEvent::Leave);
    QApplication::sendEvent(&p, &depart);
    EXPECT_EQ(fins.size(), 1);
    QTest::mouseClick(p.grille(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0][0].toString(), QStringLiteral("Noir/TMax.png"));
    EXPECT_EQ(choix[0][1].toString(), QStringLiteral("TMax"));
    // Removal goes through the same signal as a choice, with an empty id and the label "Aucune",
    // so a receiver has to treat the empty id as no simulation.
    p.retirerSimulation();
    ASSERT_EQ(choix.size(), 2);
    EXPECT_EQ(choix[1][0].toString(), QString());
    EXPECT_EQ(choix[1][1].toString(), QStringLiteral("Aucune"));
    p.setCurrentId(QStringLiteral("Chaud/Crisp.png"));
    EXPECT_EQ(p.grille()->courant(), QStringLiteral("Chaud/Crisp.png"));
    // An id that matches no film clears the selection; the previous film does not stay current.
    p.setCurrentId(QStringLiteral("absent"));
    EXPECT_EQ(p.grille()->courant(), QString());
}

TEST_F(FilmSimPanelTest, ThumbnailsArriveForTheShownPanelAndANewPhotoClearsThem) {
    dossierFilms();
    FilmSimPanel p;
    p.resize(320, 800);
    auto image = std::make_shared<ImageBuffer>();
    image->width = 90;
    image->height = 60;
    // Three samples per pixel: 90 × 60 × 3 = 16200 values. The size_t cast makes the product
    // unsigned and wide from its first factor.
    image->pixels.assign(size_t(90) * 60 * 3, 30000);
    SourceApercuFilms source;
    source.image = image;
    source.photoId = 7;
    // The lambda captures source by reference, so the new image and photoId assigned further down
    // reach the panel without installing another provider.
    p.setFournisseurApercu([&source] { return source; });
    // Hidden: nothing is asked.
    p.majApercus();
    EXPECT_FALSE(p.vignettes()->enCours());
    p.show();
    QSignalSpy pretes(p.vignettes(), &VignettesFilms::vignettePrete);
    // A thumbnail already cached is delivered again when the grid asks for
    // it: count the films, not the deliveries.
    auto films = [&pretes] {
        QSet<QString> ids;
        for (const auto& args : pretes) ids.insert(args[0].toString());
        return ids;
    };
    // Ends once four distinct films have arrived, or when 60 seconds pass without a delivery. The
    // limit applies to each wait, not to the whole loop.
    while (films().size() < 4 && pretes.wait(60000)) {
    }
    EXPECT_EQ(films(), (QSet<QString>{QStringLiteral("Chaud/Crisp.png"), QStringLiteral("CHAUD/Provia.png"),
                                      QStringLiteral("Noir/TMax.png"), QStringLiteral("Deux.cube")}));
    // 90 / 60 = 1.5, taken from the photo's own dimensions.
    EXPECT_DOUBLE_EQ(p.grille()->ratio(), 1.5);
    // A commit on the same photo keeps the thumbnails; another photo (even
    // at a freed image's address) clears them and takes its ratio.
    p.signalerValidation();
    p.majApercus();
    auto autre = std::make_shared<ImageBuffer>();
    autre->width = 60;
    autre->height = 90;
    autre->pixels.assign(size_t(60) * 90 * 3, 20000);
    source.image = autre;
    // The changed id is what marks another photo. The ratio then becomes 60 / 90, about 0.667,
    // which is above the grid's lower limit of 0.6 and so is not clamped.
    source.photoId = 8;
    p.majApercus();
    EXPECT_NEAR(p.grille()->ratio(), 60.0 / 90.0, 0.01);
    // Hiding cancels pending work.
    p.hide();
    EXPECT_FALSE(p.vignettes()->enCours());
    EXPECT_FALSE(p.minuteurActif());
}

TEST_F(FilmSimPanelTest, InstallationShowsProgressCancelsAndEnds) {
    const std::string archive = archiveCollection();
    const std::string fichier = (maison_.path() + QStringLiteral("/collection.zip")).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // collectionEssai() hashes the file.
    std::ofstream(fichier, std::ios::binary) << archive;
    arl_test::ServeurHttp serveur(archive);
    // First a server that stops halfway, then one that sends everything.
    std::vector<simulations::CollectionInfo> catalogue{collectionEssai(serveur.url("/moitie/collection.zip"), fichier)};
    FilmSimInstaller::remplacerCatalogue(&catalogue);
    FilmSimPanel p;
    p.show();
    EXPECT_TRUE(p.boutonInstaller()->toolTip().contains(QStringLiteral("environ 50 Mo")));
    EXPECT_TRUE(p.boutonInstaller()->isEnabled());
    p.lancerInstallation();
    // The installer is needed from here on for the spies, so a null pointer ends the test. The
    // panel has already switched to its progress widgets without waiting for the network.
    ASSERT_NE(p.installateur(), nullptr);
    EXPECT_TRUE(p.installateur()->enCours());
    EXPECT_FALSE(p.boutonInstaller()->isVisible());
    EXPECT_TRUE(p.barre()->isVisible());
    EXPECT_TRUE(p.boutonAnnuler()->isEnabled());
    EXPECT_FALSE(p.installateur()->lancer());  // already running
    QSignalSpy progres(p.installateur(), &FilmSimInstaller::progression);
    // The server stalls at this byte count, so the last progress report stays put and the text,
    // bar and cancel checks below have a stable value.
    const qint64 moitie = qint64(archive.size() / 2);
    // One limit of 10 seconds covers the whole loop, and the short 100 ms waits let it be checked
    // regularly even when no signal comes.
    const QDeadlineTimer limite(10000);
    while ((progres.isEmpty() || progres.last().at(1).toLongLong() < moitie) && !limite.hasExpired()) progres.wait(100);
    ASSERT_FALSE(progres.isEmpty());
    ASSERT_EQ(progres.last().at(1).toLongLong(), moitie);
    // Argument 1 of the signal is the number of bytes received and argument 2 the total.
    const qint64 total = progres.last().at(2).toLongLong();
    EXPECT_EQ(total, qint64(archive.size()));
    const QLocale locale;
    // The text counts in units of 1e6 bytes with one decimal and the default locale's separator,
    // so the expected string is built with QLocale too and holds on any machine.
    EXPECT_EQ(p.info()->text(), QStringLiteral("Téléchargement") + theme::kNbsp + QStringLiteral(": ") +
                                    locale.toString(moitie / 1e6, 'f', 1) + theme::kNbsp + QStringLiteral("Mo sur ") +
                                    locale.toString(total / 1e6, 'f', 1) + theme::kNbsp + QStringLiteral("Mo"));
    // The bar counts in thousandths and truncates: for an archive of 1001 bytes, half is 500 and
    // 500 × 1000 / 1001 gives 499.
    EXPECT_EQ(p.barre()->value(), int(moitie * 1000 / total));
    // The click just requests the stop. The button greys and the text changes at once, while
    // termine comes later through the event loop, which is why the spy can still be attached after
    // these checks.
    QTest::mouseClick(p.boutonAnnuler(), Qt::LeftButton);
    EXPECT_FALSE(p.boutonAnnuler()->isEnabled());
    EXPECT_EQ(p.info()->text(), QStringLiteral("Annulation en cours…"));
    QSignalSpy fin(p.installateur(), &FilmSimInstaller::termine);
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_FALSE(fin[0][0].toBool());
    EXPECT_EQ(p.info()->text(), QStringLiteral("Installation annulée."));
    EXPECT_TRUE(p.boutonInstaller()->isVisible());
    // A second run that completes lists the installed film.
    catalogue.front().adresse = serveur.url("/f");
    p.lancerInstallation();
    // The same spy serves both runs, so this relies on the panel keeping one installer object; the
    // second result is therefore at index 1.
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_TRUE(fin[1][0].toBool()) << fin[1][1].toString().toStdString();
    EXPECT_EQ(p.info()->text(), QStringLiteral("Simulations installées."));
    // Every curated name was put in the archive, so each table has to come out as one entry, with
    // none skipped or merged.
    EXPECT_EQ(p.entrees().size(), int(simulations::curation().size()));
    EXPECT_FALSE(p.boutonInstaller()->isVisible());
}

}  // namespace
}  // namespace vantorel::panneau_test
