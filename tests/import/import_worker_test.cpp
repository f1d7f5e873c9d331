// Import runs on the worker's own thread, watched through its signals: the
// real camera files copied under their pattern and date folders, a memory
// card of which two photos are catalogued already, the signal sequence of
// every early stop, a stop and a card pulled out between two files, and two
// workers importing one folder into one destination at once.
#include "import/import_worker.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "import/import_logic.h"
#include "tests/import/worker_support.h"

using namespace vantorel;
using namespace arl_import;

namespace {

const char* const kHuitFichiers[] = {
    "Apple_iPhone_13_Pro_IMG_8568.JPG", "Apple_iPhone_XR_IMG_3578.HEIC", "Canon_EOS5D-MIII__K6A7944.JPG",
    "Canon_EOS_RP__MG_0633.JPG",        "Nikon_D3100_DSC_0007.JPG",      "Nikon_D90_DSC_0010.JPG",
    "Olympus_C-5050_PB180005.JPG",      "Pentax_xist_DL_IMGP6675.JPG",
};

bool huitPresents() {
    for (const char* f : kHuitFichiers)
        if (!donneesPresentes((QByteArray("jpeg/") + f).constData())) return false;
    return true;
}

// One run on a thread of its own, every signal noted in emission order.
struct Course {
    QStringList sequence;
    QList<QList<QVariant>> finished, erreurs, progres, copie, ajoutees, arrivees;
    QList<import_logic::BilanCarte> cartes;
    QList<BilanReglagesLightroom> lightroom;
    QList<QPair<int, int>> crochet;
    QList<QPair<int, int>> apercus;
};

Course lancer(std::shared_ptr<Catalog> catalogue, const ImportOptions& options,
              std::function<void(ImportWorker&, int, int)> apresFichier = {}) {
    application();
    Course c;
    auto w = std::make_unique<ImportWorker>(std::move(catalogue), options);
    QMutex verrou;
    const auto noter = [&](const char* nom) {
        QMutexLocker l(&verrou);
        c.sequence << QString::fromLatin1(nom);
    };
    QSignalSpy fin(w.get(), &ImportWorker::finished), erreurs(w.get(), &ImportWorker::importErrors),
        progres(w.get(), &ImportWorker::progress), copie(w.get(), &ImportWorker::copyReport),
        ajoutees(w.get(), &ImportWorker::photosAjoutees), arrivees(w.get(), &ImportWorker::copieCarteArrivee);
    const auto direct = Qt::DirectConnection;
    QObject::connect(w.get(), &ImportWorker::progress, w.get(), [&] { noter("progress"); }, direct);
    QObject::connect(w.get(), &ImportWorker::comptesValides, w.get(), [&] { noter("comptesValides"); }, direct);
    QObject::connect(w.get(), &ImportWorker::batchCommitted, w.get(), [&] { noter("batchCommitted"); }, direct);
    QObject::connect(w.get(), &ImportWorker::cancelled, w.get(), [&] { noter("cancelled"); }, direct);
    QObject::connect(w.get(), &ImportWorker::importErrors, w.get(), [&] { noter("importErrors"); }, direct);
    QObject::connect(w.get(), &ImportWorker::copyReport, w.get(), [&] { noter("copyReport"); }, direct);
    QObject::connect(w.get(), &ImportWorker::copieCarteArrivee, w.get(), [&] { noter("copieCarteArrivee"); }, direct);
    QObject::connect(w.get(), &ImportWorker::bilanCarte, w.get(),
                     [&](const import_logic::BilanCarte& b) { noter("bilanCarte"), c.cartes << b; }, direct);
    QObject::connect(w.get(), &ImportWorker::finished, w.get(), [&] { noter("finished"); }, direct);
    QObject::connect(w.get(), &ImportWorker::photosAjoutees, w.get(), [&] { noter("photosAjoutees"); }, direct);
    QObject::connect(w.get(), &ImportWorker::reglagesLightroom, w.get(),
                     [&](const BilanReglagesLightroom& b) { noter("reglagesLightroom"), c.lightroom << b; }, direct);
    QObject::connect(w.get(), &ImportWorker::progressionApercus, w.get(),
                     [&](int fait, int total) { noter("progressionApercus"), c.apercus << qMakePair(fait, total); },
                     direct);
    ImportWorker* brut = w.get();
    ImportWorker::setCrochetApresFichierPourTests([&, brut](int i, int n) {
        c.crochet << qMakePair(i, n);
        if (apresFichier) apresFichier(*brut, i, n);
    });
    QThread fil;
    w->moveToThread(&fil);
    QObject::connect(&fil, &QThread::started, w.get(), [&] { brut->run(); fil.quit(); }, direct);
    fil.start();
    EXPECT_TRUE(fil.wait(240000));
    ImportWorker::setCrochetApresFichierPourTests({});
    c.finished = fin;
    c.erreurs = erreurs;
    c.progres = progres;
    c.copie = copie;
    c.ajoutees = ajoutees;
    c.arrivees = arrivees;
    return c;
}

// Without the fine-grained signals of the loop, which depend on timing.
QStringList signauxDeFin(const Course& c) {
    QStringList s;
    for (const QString& n : c.sequence)
        if (n != "progress" && n != "comptesValides" && n != "progressionApercus" && n != "batchCommitted" && n != "copieCarteArrivee") s << n;
    return s;
}

QStringList fichiersSous(const QString& dossier) {
    QStringList l;
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) l << QDir(dossier).relativeFilePath(it.next());
    l.sort();
    return l;
}

QStringList dossiersTemporairesSous(const QString& dossier) {
    QStringList l;
    QDirIterator it(dossier, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString n = it.next(); QFileInfo(n).fileName().startsWith(QStringLiteral(".ardelune-copie-"))) l << n;
    return l;
}

// Import history entries: (started, finished, photos counted).
std::tuple<int, int, int> historique(const Catalog& catalogue) {
    sqlite3* db = nullptr;
    int n = -1, finis = -1, photos = -1;
    if (sqlite3_open_v2(catalogue.catalogPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*), count(finished_at), coalesce(sum(photo_count), 0) FROM imports;",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            n = sqlite3_column_int(st, 0);
            finis = sqlite3_column_int(st, 1);
            photos = sqlite3_column_int(st, 2);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return {n, finis, photos};
}

QString carteDeJpegs(const QTemporaryDir& d, const QString& nom, int n) {
    const QString carte = d.filePath(nom);
    for (int i = 0; i < n; ++i)
        copierDonnee((QByteArray("jpeg/") + kHuitFichiers[i + 2]).constData(),
                     carte + QStringLiteral("/DCIM/100CANON/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
    return carte;
}

}  // namespace

TEST(ImportWorker, RealCameraFilesCopiedUnderTheirPatternAndDateFolders) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("source"));
    for (const char* f : kHuitFichiers) copierDonnee((QByteArray("jpeg/") + f).constData(), source + u'/' + f);
    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.renamePattern = QStringLiteral("photo-{date}-{seq}");
    const Course c = lancer(catalogue, o);

    // Each copy carries its own capture date (as exiftool reads it), the
    // HEIC included, read through libheif.
    EXPECT_EQ(fichiersSous(o.destination),
              (QStringList{"2020/02/18/photo-20200218-004.JPG", "2020/03/06/photo-20200306-008.JPG",
                           "2020/04/17/photo-20200417-002.HEIC", "2020/07/15/photo-20200715-005.JPG",
                           "2020/11/18/photo-20201118-007.JPG", "2021/06/25/photo-20210625-006.JPG",
                           "2021/09/27/photo-20210927-001.JPG", "2023/09/01/photo-20230901-003.JPG"}));
    ASSERT_EQ(c.finished.size(), 1);
    EXPECT_EQ(c.finished[0], (QList<QVariant>{8, 0, 8}));
    ASSERT_EQ(c.copie.size(), 1);
    EXPECT_EQ(c.copie[0], (QList<QVariant>{8, 8, 0}));
    EXPECT_TRUE(c.erreurs.isEmpty());
    EXPECT_EQ(c.crochet.size(), 8);
    EXPECT_EQ(c.crochet.back(), qMakePair(8, 8));
    EXPECT_EQ(c.progres.back(), (QList<QVariant>{8, 8}));
    EXPECT_EQ(signauxDeFin(c), (QStringList{"copyReport", "photosAjoutees", "finished"}));
    EXPECT_EQ(catalogue->photoCount(), 8);
    EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 8));
    // Every copy is the source byte for byte, with ordinary permissions.
    const QString heic = o.destination + QStringLiteral("/2020/04/17/photo-20200417-002.HEIC");
    EXPECT_EQ(import_logic::sha256File(heic), import_logic::sha256File(source + QStringLiteral("/Apple_iPhone_XR_IMG_3578.HEIC")));
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(heic).constData(), &s), 0);
    const mode_t masque = ::umask(0);
    ::umask(masque);
    EXPECT_EQ(s.st_mode & 0777, 0666u & ~masque);
    EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
    const QList<qint64> ids = c.ajoutees[0][0].value<QList<qint64>>();
    ASSERT_EQ(ids.size(), 8);
    const std::optional<PhotoRecord> premier = catalogue->photoById(ids[0]);
    EXPECT_EQ(premier->file_path.str(),
              (o.destination + QStringLiteral("/2021/09/27/photo-20210927-001.JPG")).toStdString());
    EXPECT_EQ(premier->camera_model.str(), "iPhone 13 Pro");

    // In place, the same files again: they are the copies' sources, new to
    // the catalogue; a second pass finds them all there already.
    ImportOptions surPlace;
    surPlace.sourceFolder = source;
    const Course a = lancer(catalogue, surPlace);
    EXPECT_EQ(a.finished[0], (QList<QVariant>{8, 0, 8}));
    const Course b = lancer(catalogue, surPlace);
    EXPECT_EQ(b.finished[0], (QList<QVariant>{0, 8, 8}));
    EXPECT_TRUE(b.ajoutees.isEmpty());
    EXPECT_EQ(signauxDeFin(b), QStringList{"finished"});
    EXPECT_EQ(catalogue->photoCount(), 16);
}

TEST(ImportWorker, CardWithTwoPhotosAlreadyCatalogued) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    const QString carte = carteDeJpegs(d, QStringLiteral("EOS_DIGITAL"), 5);
    // Two of the card's photos were imported before, under other names.
    ImportOptions avant;
    avant.files = {copierDonnee("jpeg/Canon_EOS_RP__MG_0633.JPG", d.filePath(QStringLiteral("bib/a.jpg"))),
                   copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", d.filePath(QStringLiteral("bib/b.jpg")))};
    ASSERT_EQ(lancer(catalogue, avant).finished[0][0], 2);

    ImportOptions o;
    o.sourceFolder = carte;
    o.recursive = true;
    o.copyFiles = true;
    o.depuisCarte = true;
    o.racineCarte = carte;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.organizeByDate = false;
    // Another run's temporary folder in the same destination is not this
    // run's to remove.
    const QString autre = o.destination + QStringLiteral("/.ardelune-copie-autre");
    ecrireTexte(autre + QStringLiteral("/0-IMG_0009.JPG"), "copie en cours");
    const Course c = lancer(catalogue, o);
    ASSERT_EQ(c.cartes.size(), 1);
    const import_logic::BilanCarte& b = c.cartes[0];
    EXPECT_EQ(b.trouvees, 5);
    EXPECT_EQ(b.dejaAuCatalogue, 2);
    EXPECT_EQ(b.aCopier, 3);
    EXPECT_EQ(b.copiees, 3);
    EXPECT_EQ(b.verifiees, 3);
    EXPECT_EQ(b.enEchec, 0);
    EXPECT_FALSE(b.carteDeconnectee || b.arreteParUtilisateur || b.espaceInsuffisant);
    EXPECT_EQ(import_logic::resumeBilanCarte(b, QLocale(QLocale::French)),
              QStringLiteral("Photos") + QChar(0x00A0) +
                  QStringLiteral(": 3 sur 3 copiées et vérifiées (SHA-256) · 2 déjà au catalogue, non copiées."));
    EXPECT_TRUE(import_logic::ejectionProposee(b));
    EXPECT_EQ(c.finished[0], (QList<QVariant>{3, 2, 3}));
    EXPECT_EQ(c.arrivees.size(), 3);
    EXPECT_EQ(fichiersSous(o.destination),
              (QStringList{".ardelune-copie-autre/0-IMG_0009.JPG", "IMG_0001.JPG", "IMG_0003.JPG", "IMG_0005.JPG"}));
    EXPECT_EQ(dossiersTemporairesSous(o.destination), QStringList{autre});
    EXPECT_EQ(signauxDeFin(c), (QStringList{"copyReport", "bilanCarte", "photosAjoutees", "finished"}));
    EXPECT_EQ(fichiersSous(carte).size(), 5);
}

// Early stops end with their own signals and leave nothing behind.
TEST(ImportWorker, EarlyStops) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    struct Cas {
        const char* nom;
        bool carte;
        qint64 espace;
        bool destinationEstUnFichier;
        QStringList signaux;
        QList<QVariant> fin;
        int historiques;
    };
    const Cas cas[] = {
        {"carte sans place", true, 0, false, {"importErrors", "bilanCarte", "finished"}, {0, 0, 2}, 0},
        {"copie sans place", false, 1000, false, {"importErrors", "finished"}, {0, 0, 2}, 0},
        {"carte sans dossier temporaire", true, -1, true, {"importErrors", "bilanCarte", "finished"}, {0, 0, 2}, 1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        QTemporaryDir d;
        auto catalogue = nouveauCatalogue(d);
        const QString carte = carteDeJpegs(d, QStringLiteral("CARTE"), 2);
        ImportOptions o;
        o.sourceFolder = carte;
        o.recursive = true;
        o.copyFiles = true;
        o.depuisCarte = k.carte;
        o.racineCarte = k.carte ? carte : QString();
        o.espaceLibreImpose = k.espace;
        o.destination = d.filePath(QStringLiteral("Photos"));
        if (k.destinationEstUnFichier) ecrireTexte(o.destination, "un fichier");
        const Course c = lancer(catalogue, o);
        EXPECT_EQ(c.sequence, k.signaux);
        ASSERT_EQ(c.finished.size(), 1);
        EXPECT_EQ(c.finished[0], k.fin);
        ASSERT_EQ(c.erreurs.size(), 1);
        const QStringList messages = c.erreurs[0][0].toStringList();
        ASSERT_EQ(messages.size(), 1);
        if (k.destinationEstUnFichier) {
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("dossier temporaire impossible à créer dans la destination")));
            EXPECT_EQ(c.cartes[0].enEchec, 2);
            EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 0));
        } else {
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Espace insuffisant sur la destination")));
            EXPECT_FALSE(QFileInfo::exists(o.destination));
            EXPECT_EQ(std::get<0>(historique(*catalogue)), k.historiques);
        }
        if (k.carte && !k.destinationEstUnFichier) {
            EXPECT_TRUE(c.cartes[0].espaceInsuffisant);
        }
        EXPECT_EQ(catalogue->photoCount(), 0);
    }

    // A folder with nothing to import still has its history entry, and its
    // refusals arrive through importErrors.
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    ecrireTexte(d.filePath(QStringLiteral("vide/notes.txt")), "rien");
    ImportOptions o;
    o.sourceFolder = d.filePath(QStringLiteral("vide"));
    const Course c = lancer(catalogue, o);
    EXPECT_EQ(c.sequence, QStringList{"finished"});
    EXPECT_EQ(c.finished[0], (QList<QVariant>{0, 0, 0}));
    EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 0));
    ImportOptions liste;
    liste.files = {d.filePath(QStringLiteral("vide/notes.txt"))};
    const Course r = lancer(catalogue, liste);
    EXPECT_EQ(r.sequence, (QStringList{"importErrors", "finished"}));
    EXPECT_EQ(r.erreurs[0][0].toStringList(),
              QStringList{QStringLiteral("notes.txt") + QChar(0x00A0) + QStringLiteral(": format non pris en charge")});
}

// A stop asked for and a card pulled out between two files: the photos
// already there stay, the rest is left on the card.
TEST(ImportWorker, StopAndCardPulledOutBetweenFiles) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    for (const bool tiree : {false, true}) {
        SCOPED_TRACE(tiree ? "carte tiree" : "arret demande");
        QTemporaryDir d;
        auto catalogue = nouveauCatalogue(d);
        const QString carte = carteDeJpegs(d, QStringLiteral("CARTE"), 4);
        ImportOptions o;
        o.sourceFolder = carte;
        o.recursive = true;
        o.copyFiles = true;
        o.depuisCarte = true;
        o.racineCarte = carte;
        o.destination = d.filePath(QStringLiteral("Photos"));
        o.organizeByDate = false;
        const Course c = lancer(catalogue, o, [&](ImportWorker& w, int i, int) {
            if (i != 2) return;
            if (tiree)
                QDir(carte).removeRecursively();
            else
                w.annulationDemandee.store(true);
        });
        ASSERT_EQ(c.cartes.size(), 1);
        const import_logic::BilanCarte& b = c.cartes[0];
        EXPECT_EQ(b.copiees, 2);
        EXPECT_EQ(b.carteDeconnectee, tiree);
        EXPECT_EQ(b.arreteParUtilisateur, !tiree);
        EXPECT_FALSE(import_logic::ejectionProposee(b));
        EXPECT_EQ(c.finished[0], (QList<QVariant>{2, 0, 4}));
        EXPECT_EQ(fichiersSous(o.destination), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG"}));
        EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
        EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 2));
        if (tiree) {
            EXPECT_EQ(signauxDeFin(c), (QStringList{"copyReport", "bilanCarte", "importErrors", "photosAjoutees", "finished"}));
            EXPECT_EQ(c.erreurs[0][0].toStringList(),
                      QStringList{import_logic::messageDeconnexion(2, 2, 4, true)});
        } else {
            EXPECT_EQ(signauxDeFin(c), (QStringList{"copyReport", "bilanCarte", "photosAjoutees", "cancelled", "finished"}));
        }
    }
}

// Two workers import one folder into one destination at the same moment, 50
// times: every copy keeps its own name, none replaces another.
TEST(ImportWorker, TwoWorkersIntoOneDestinationLoseNothing) {
    if (!donneesPresentes("jpeg/Olympus_C-5050_PB180005.JPG")) GTEST_SKIP() << "test data missing";
    application();
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("source"));
    copierDonnee("jpeg/Olympus_C-5050_PB180005.JPG", source + QStringLiteral("/a.jpg"));
    copierDonnee("jpeg/Pentax_xist_DL_IMGP6675.JPG", source + QStringLiteral("/b.jpg"));
    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.organizeByDate = false;
    constexpr int kTours = 50;
    int ajoutees = 0;
    for (int tour = 0; tour < kTours; ++tour) {
        ImportWorker un(catalogue, o), deux(catalogue, o);
        QSignalSpy finUn(&un, &ImportWorker::finished), finDeux(&deux, &ImportWorker::finished);
        QThread filUn, filDeux;
        un.moveToThread(&filUn);
        deux.moveToThread(&filDeux);
        QObject::connect(&filUn, &QThread::started, &un, [&] { un.run(); filUn.quit(); }, Qt::DirectConnection);
        QObject::connect(&filDeux, &QThread::started, &deux, [&] { deux.run(); filDeux.quit(); }, Qt::DirectConnection);
        filUn.start();
        filDeux.start();
        ASSERT_TRUE(filUn.wait(60000) && filDeux.wait(60000));
        ASSERT_EQ(finUn.size(), 1);
        ASSERT_EQ(finDeux.size(), 1);
        ajoutees += finUn[0][0].toInt() + finDeux[0][0].toInt();
    }
    const QStringList copies = fichiersSous(o.destination);
    EXPECT_EQ(copies.size(), 4 * kTours);
    EXPECT_EQ(ajoutees, 4 * kTours);
    EXPECT_EQ(catalogue->photoCount(), 4 * kTours);
    const QString sommeA = import_logic::sha256File(source + QStringLiteral("/a.jpg"));
    int dea = 0;
    for (const QString& f : copies) {
        const bool estA = f.startsWith(u'a');
        dea += estA;
        EXPECT_EQ(import_logic::sha256File(o.destination + u'/' + f) == sommeA, estA) << f.toStdString();
    }
    EXPECT_EQ(dea, 2 * kTours);
    EXPECT_TRUE(copies.contains(QStringLiteral("a-99.jpg"))) << copies.join(u' ').toStdString();
    EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
}

TEST(ImportWorker, RenderedImageStatus) {
    application();
    const QList<QByteArray> lecteurs = {"jpg", "jpeg", "png", "tif", "tiff", "webp"};
    const struct {
        const char* suffixe;
        int statut;
    } cas[] = {{"JPG", 0}, {"tiff", 0}, {"avif", 2}, {"HEIC", 2}, {"txt", 1}, {"nef", 1}, {"", 1}};
    for (const auto& c : cas) EXPECT_EQ(formats::statutImageRendue(QString::fromLatin1(c.suffixe), lecteurs), c.statut) << c.suffixe;
    // This installation reads HEIC and HEIF through libheif.
    EXPECT_EQ(formats::statutImageRendue(QStringLiteral("heic"), formats::formatsLecteurImport()), 0);
    EXPECT_EQ(formats::statutImageRendue(QStringLiteral("heif"), formats::formatsLecteurImport()), 0);
}

// The takeover summary of a run reaches the window once, before finished;
// a run where nothing had Lightroom settings sends none.
TEST(ImportWorker, LightroomSummaryOfTheRun) {
    if (!donneesPresentes("sidecars/IMG_5910.jpg") || !huitPresents()) GTEST_SKIP() << "test data missing";
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("lr"));
    copierDonnee("sidecars/IMG_5910.jpg", source + QStringLiteral("/IMG_5910.jpg"));
    copierDonnee("sidecars/IMG_5910.xmp", source + QStringLiteral("/IMG_5910.xmp"));
    copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", source + QStringLiteral("/DSC_0010.JPG"));
    ecrireTexte(source + QStringLiteral("/DSC_0010.xmp"), xmpCameraRaw());
    copierDonnee("jpeg/Pentax_xist_DL_IMGP6675.JPG", source + QStringLiteral("/IMGP6675.JPG"));
    for (const bool reprendre : {true, false}) {
        SCOPED_TRACE(reprendre ? "reprise" : "option decochee");
        ImportOptions o;
        o.files = {source + QStringLiteral("/DSC_0010.JPG"), source + QStringLiteral("/IMG_5910.jpg"),
                   source + QStringLiteral("/IMGP6675.JPG")};
        o.reprendreLightroom = reprendre;
        QTemporaryDir autre;
        const Course c = lancer(reprendre ? catalogue : nouveauCatalogue(autre), o);
        ASSERT_EQ(c.lightroom.size(), 1);
        const BilanReglagesLightroom& b = c.lightroom[0];
        EXPECT_EQ(signauxDeFin(c), (QStringList{"photosAjoutees", "reglagesLightroom", "finished"}));
        if (reprendre) {
            EXPECT_EQ(b.reprises, 1);
            EXPECT_EQ(b.xmpNonTraduits, 1);
            EXPECT_EQ(b.optionDecochee, 0);
        } else {
            EXPECT_EQ(b.reprises + b.xmpNonTraduits, 0);
            EXPECT_EQ(b.optionDecochee, 2);
        }
    }
    // The same files again: the taken-over photo is recognised and left
    // alone, the refused one is refused again, nothing else is counted.
    ImportOptions encore;
    encore.files = {source + QStringLiteral("/DSC_0010.JPG"), source + QStringLiteral("/IMG_5910.jpg")};
    const Course c = lancer(catalogue, encore);
    EXPECT_EQ(c.finished[0], (QList<QVariant>{0, 2, 2}));
    ASSERT_EQ(c.lightroom.size(), 1);
    EXPECT_EQ(c.lightroom[0].reprises + c.lightroom[0].dejaRetouchees + c.lightroom[0].optionDecochee, 0);
    EXPECT_EQ(c.lightroom[0].xmpNonTraduits, 1);
    ImportOptions sans;
    sans.files = {source + QStringLiteral("/IMGP6675.JPG")};
    QTemporaryDir vide;
    EXPECT_TRUE(lancer(nouveauCatalogue(vide), sans).lightroom.isEmpty());
}

// With "import/apercusDynamiques" on, the new photos get their dynamic
// previews after the loop, one progress step each and a last one at the end;
// the setting off, the pass does not run.
TEST(ImportWorker, DynamicPreviewsOfNewPhotosFollowTheSetting) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    application();
    for (const bool actif : {false, true}) {
        SCOPED_TRACE(actif ? "apercus" : "sans apercus");
        QTemporaryDir d;
        auto catalogue = nouveauCatalogue(d);
        const QString a = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", d.filePath(QStringLiteral("src/a.jpg")));
        const QString b = copierDonnee("jpeg/Canon_EOS_RP__MG_0633.JPG", d.filePath(QStringLiteral("src/b.jpg")));
        QSettings().setValue(QStringLiteral("import/apercusDynamiques"), actif);
        ImportOptions o;
        o.files = {a, b};
        const Course c = lancer(catalogue, o);
        QSettings().remove(QStringLiteral("import/apercusDynamiques"));
        EXPECT_TRUE(c.erreurs.isEmpty()) << (c.erreurs.isEmpty() ? "" : c.erreurs[0][0].toStringList().join('\n').toStdString());
        ASSERT_EQ(c.ajoutees.size(), 1);
        const QList<qint64> ids = c.ajoutees[0][0].value<QList<qint64>>();
        ASSERT_EQ(ids.size(), 2);
        const auto magasin = proxy::magasinPourCatalogue(catalogue->catalogPath());
        ASSERT_TRUE(magasin);
        if (!actif) {
            EXPECT_TRUE(c.apercus.isEmpty());
            EXPECT_EQ(magasin->etat(ids[0], a.toStdString()), proxy::EtatProxy::Absent);
            continue;
        }
        EXPECT_EQ(c.apercus, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
        EXPECT_EQ(magasin->etat(ids[0], a.toStdString()), proxy::EtatProxy::AJour);
        EXPECT_EQ(magasin->etat(ids[1], b.toStdString()), proxy::EtatProxy::AJour);
        // The pass ends before the photos are announced and the run finished.
        EXPECT_LT(c.sequence.lastIndexOf(QStringLiteral("progressionApercus")),
                  c.sequence.indexOf(QStringLiteral("photosAjoutees")));
    }
}
