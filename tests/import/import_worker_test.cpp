// Import runs on the worker's own thread, watched through its signals: the
// real camera files copied under their pattern and date folders, a memory
// card of which two photos are catalogued already, the signal sequence of
// every early stop, a stop and a card pulled out between two files, and two
// workers importing one folder into one destination at once.
#include "import/import_worker.h"
#include "tests/support/chemin_construction.h"
#include "tests/support/dossier_rapide.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. ImportEnfant reads it to pass the environment of
// the tests on to its child.
extern char** environ;

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "import/copie_verifiee.h"
#include "import/import_logic.h"
#include "tests/import/worker_support.h"

using namespace vantorel;
using namespace arl_import;

namespace {

// The order counts. The files are in name order, which is the order the import numbers them in, so
// the first becomes 001 and the HEIC 002 in the first test. Other tests start at index 2 to take
// JPEG files from cameras only.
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
    // Names of the signals in the order they were emitted, across all kinds; the lists below hold
    // the arguments, each kind on its own.
    QStringList sequence;
    // One inner list per emission, holding its arguments: erreurs[0][0] is the list of messages of
    // the first importErrors.
    QList<QList<QVariant>> finished, erreurs, progres, copie, ajoutees, arrivees;
    QList<import_logic::BilanCarte> cartes;
    QList<BilanReglagesLightroom> lightroom;
    // The arguments of each call of the hook that runs after a file: its number, counted from 1,
    // and the total.
    QList<QPair<int, int>> crochet;
    QList<QPair<int, int>> apercus;
};

// Builds a worker, listens to it, runs it to its end on a thread of its own and returns what was
// seen. The caller's hook runs on the worker's thread between two files, so a test can step in at
// a known point.
Course lancer(std::shared_ptr<Catalog> catalogue, const ImportOptions& options,
              std::function<void(ImportWorker&, int, int)> apresFichier = {}) {
    application();
    Course c;
    auto w = std::make_unique<ImportWorker>(std::move(catalogue), options);
    // A direct slot runs on whichever thread emits its signal, so the shared sequence is written
    // under a lock.
    QMutex verrou;
    const auto noter = [&](const char* nom) {
        QMutexLocker l(&verrou);
        c.sequence << QString::fromLatin1(nom);
    };
    // The spies record on the emitting thread and need no event loop here. That is why they can be
    // read only after the thread has ended.
    QSignalSpy fin(w.get(), &ImportWorker::finished), erreurs(w.get(), &ImportWorker::importErrors),
        progres(w.get(), &ImportWorker::progress), copie(w.get(), &ImportWorker::copyReport),
        ajoutees(w.get(), &ImportWorker::photosAjoutees), arrivees(w.get(), &ImportWorker::copieCarteArrivee);
    // Direct slots run inside the emission, so the sequence shows the true order. Queued ones
    // would wait for the worker's event loop, which cannot turn while run() is busy.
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
    // The call is noted before the test's own hook gets its turn, so crochet also holds the call
    // at which a test stopped the run.
    w->setApresFichier([&, brut](int i, int n) {
        c.crochet << qMakePair(i, n);
        if (apresFichier) apresFichier(*brut, i, n);
    });
    QThread fil;
    w->moveToThread(&fil);
    // started is emitted by the new thread itself, so with a direct connection run() executes
    // there and not on the thread of the test. quit() then lets the thread end, which the wait
    // below needs.
    QObject::connect(&fil, &QThread::started, w.get(), [&] { brut->run(); fil.quit(); }, direct);
    fil.start();
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. Once the thread has ended, everything it wrote can be read here without a lock.
    EXPECT_TRUE(fil.wait(240000));
    // The spies and the worker go away with this function, so their records are copied into the
    // result.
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
    // The names left keep their order. The ones dropped stay in c.sequence, which EarlyStops
    // compares whole.
    QStringList s;
    for (const QString& n : c.sequence)
        if (n != "progress" && n != "comptesValides" && n != "progressionApercus" && n != "batchCommitted" && n != "copieCarteArrivee") s << n;
    return s;
}

// The template of a temporary folder in memory when it can be: for the runs
// that make and remove thousands of files.
QString modeleEnMemoire() {
    // QTemporaryDir replaces the XXXXXX with characters of its own, so parallel runs do not meet.
    return QString::fromStdString((testsupport::dossierTemporaireRapide() / "arl-import-XXXXXX").string());
}

// Paths relative to the folder, sorted because QDirIterator promises no order. Hidden and system
// entries are listed too, so that a temporary file left behind shows up in any test that compares
// the whole list.
QStringList fichiersSous(const QString& dossier) {
    QStringList l;
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) l << QDir(dossier).relativeFilePath(it.next());
    l.sort();
    return l;
}

// Matches files as well as folders, at any depth: a run may leave either under this prefix.
QStringList dossiersTemporairesSous(const QString& dossier) {
    QStringList l;
    QDirIterator it(dossier, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString n = it.next(); QFileInfo(n).fileName().startsWith(QStringLiteral(".ardelune-copie-"))) l << n;
    return l;
}

// Import history entries: (started, finished, photos counted).
std::tuple<int, int, int> historique(const Catalog& catalogue) {
    // A read-only connection of its own, which sees only what the catalogue has committed. When
    // anything fails the three figures stay at -1, which no test expects.
    sqlite3* db = nullptr;
    int n = -1, finis = -1, photos = -1;
    if (sqlite3_open_v2(catalogue.catalogPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // count(finished_at) skips null values, so an entry that was opened and never closed makes
        // the second figure smaller than the first. coalesce turns the null sum of an empty table
        // into 0.
        if (sqlite3_prepare_v2(db, "SELECT count(*), count(finished_at), coalesce(sum(photo_count), 0) FROM imports;",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            n = sqlite3_column_int(st, 0);
            finis = sqlite3_column_int(st, 1);
            photos = sqlite3_column_int(st, 2);
        }
        sqlite3_finalize(st);
    }
    // Closed even when the open failed, since SQLite usually hands back a handle in that case too.
    sqlite3_close(db);
    return {n, finis, photos};
}

// Lays the photos out as a camera would, IMG_0001.JPG being kHuitFichiers[2]. With eight names in
// the table and the first two left out, n can be 6 at most.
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
    // The option organizeByDate is left at its default, and the date folders expected below depend
    // on it.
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
    // The figures are photos added, photos already known and files handled. The numbers in the
    // names follow the order of the sources, not the dates: the 2021 photo is 001 and the 2020 one
    // is 002.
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
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 a copy must have mode 0644, as any newly created file would, and not the narrower
    // mode of a private temporary file.
    const mode_t masque = ::umask(0);
    ::umask(masque);
    EXPECT_EQ(s.st_mode & 0777, 0666u & ~masque);
    EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
    const QList<qint64> ids = c.ajoutees[0][0].value<QList<qint64>>();
    ASSERT_EQ(ids.size(), 8);
    // The identifiers come in the order of the sources, so the first one belongs to the first name
    // of the table.
    const std::optional<PhotoRecord> premier = catalogue->photoById(ids[0]);
    EXPECT_EQ(premier->file_path.str(),
              (o.destination + QStringLiteral("/2021/09/27/photo-20210927-001.JPG")).toStdString());
    EXPECT_EQ(premier->camera_model.str(), "iPhone 13 Pro");

    // In place, the same files again: they are the copies' sources, new to
    // the catalogue; a second pass finds them all there already.
    ImportOptions surPlace;
    surPlace.sourceFolder = source;
    const Course a = lancer(catalogue, surPlace);
    // The same contents are new here because the catalogue holds the copies under other paths.
    // That makes 16 entries in the end: eight copies and eight originals.
    EXPECT_EQ(a.finished[0], (QList<QVariant>{8, 0, 8}));
    const Course b = lancer(catalogue, surPlace);
    EXPECT_EQ(b.finished[0], (QList<QVariant>{0, 8, 8}));
    EXPECT_TRUE(b.ajoutees.isEmpty());
    // With nothing added, photosAjoutees is not sent at all, rather than sent with an empty list.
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
    // These are the same pictures as IMG_0002 and IMG_0004 on the card, so only 1, 3 and 5 are
    // left to copy. Names and folders differ, so they can only be recognised by something other
    // than their path.
    avant.files = {copierDonnee("jpeg/Canon_EOS_RP__MG_0633.JPG", d.filePath(QStringLiteral("bib/a.jpg"))),
                   copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", d.filePath(QStringLiteral("bib/b.jpg")))};
    ASSERT_EQ(lancer(catalogue, avant).finished[0][0], 2);

    ImportOptions o;
    o.sourceFolder = carte;
    // Needed because the photos lie two folders below the root of the card.
    o.recursive = true;
    o.copyFiles = true;
    o.depuisCarte = true;
    o.racineCarte = carte;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.organizeByDate = false;
    // Another run's temporary folder in the same destination, held while
    // that run goes on, is not this run's to remove; one that an interrupted
    // run left is.
    QDir().mkpath(o.destination);
    // This object must live past the run below: holding it is what marks the folder as in use.
    const TemporaireCopie autreRun = creerDossierTemporaireCopie(o.destination);
    const QString autre = autreRun.chemin();
    ecrireTexte(autre + QStringLiteral("/0-IMG_0009.JPG"), "copie en cours");
    // mkdtemp writes the final name over the XXXXXX in this same buffer, so afterwards it names
    // the folder made. Nothing holds that folder, unlike the one above.
    QByteArray abandon = QFile::encodeName(o.destination + QStringLiteral("/.ardelune-copie-XXXXXX"));
    ASSERT_NE(::mkdtemp(abandon.data()), nullptr);
    ecrireTexte(QFile::decodeName(abandon) + QStringLiteral("/0-IMG_0008.JPG"), "copie abandonnée");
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
    // The language is fixed so that the text does not follow the settings of the machine. The
    // space before the colon is a non-breaking one, written by its number because it looks like
    // any other in the source.
    EXPECT_EQ(import_logic::resumeBilanCarte(b, QLocale(QLocale::French)),
              QStringLiteral("Photos") + QChar(0x00A0) +
                  QStringLiteral(": 3 sur 3 copiées et vérifiées (SHA-256) · 2 déjà au catalogue, non copiées."));
    EXPECT_TRUE(import_logic::ejectionProposee(b));
    // For a card the last figure counts the three files to copy, not the five found. In the runs
    // without a card it includes the photos already known, as in {0, 8, 8} above.
    EXPECT_EQ(c.finished[0], (QList<QVariant>{3, 2, 3}));
    EXPECT_EQ(c.arrivees.size(), 3);
    // The folder held by the other run comes first because a dot sorts before letters. The
    // abandoned one is gone, and no copy was made of IMG_0002 and IMG_0004.
    EXPECT_EQ(fichiersSous(o.destination),
              (QStringList{QFileInfo(autre).fileName() + QStringLiteral("/0-IMG_0009.JPG"), "IMG_0001.JPG",
                           "IMG_0003.JPG", "IMG_0005.JPG"}));
    EXPECT_EQ(dossiersTemporairesSous(o.destination), QStringList{autre});
    EXPECT_EQ(signauxDeFin(c), (QStringList{"copyReport", "bilanCarte", "photosAjoutees", "finished"}));
    // The import takes nothing off the card: its five files are still there.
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
    // The third column is the free space the run is made to see: 0 and 1000 bytes cannot hold two
    // photos, and with -1 the run gets past that check. The last column is the number of history
    // entries: a refusal for lack of space comes before one is opened.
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
        // A plain file where the destination should be makes it impossible to create a folder
        // inside it, for any user, which removed permissions would not do for root.
        if (k.destinationEstUnFichier) ecrireTexte(o.destination, "un fichier");
        const Course c = lancer(catalogue, o);
        // The whole sequence is compared here, without the filter of signauxDeFin, so not even a
        // progress signal may slip in before the stop.
        EXPECT_EQ(c.sequence, k.signaux);
        ASSERT_EQ(c.finished.size(), 1);
        EXPECT_EQ(c.finished[0], k.fin);
        ASSERT_EQ(c.erreurs.size(), 1);
        const QStringList messages = c.erreurs[0][0].toStringList();
        // One message for the whole run, although both files were given up.
        ASSERT_EQ(messages.size(), 1);
        if (k.destinationEstUnFichier) {
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("dossier temporaire impossible à créer dans la destination")));
            EXPECT_EQ(c.cartes[0].enEchec, 2);
            // This stop comes later than the others: the history entry exists already and has to
            // be closed, with no photo counted.
            EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 0));
        } else {
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Espace insuffisant sur la destination")));
            // The space is checked before the destination is created, so a refusal leaves no empty
            // folder.
            EXPECT_FALSE(QFileInfo::exists(o.destination));
            EXPECT_EQ(std::get<0>(historique(*catalogue)), k.historiques);
        }
        // Without a card there is no bilanCarte, and cartes[0] would not exist.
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
    // The same file is passed over in silence when a folder is scanned, as just seen, but refused
    // with a message when it is named by the caller.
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
        // The hook acts after the second of four files, with no copy under way, so exactly two
        // photos are in place when the worker next looks at the card or at the flag.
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
        // Each cause sets its own flag and leaves the other alone; with either of them, ejecting
        // the card is not offered.
        EXPECT_EQ(b.carteDeconnectee, tiree);
        EXPECT_EQ(b.arreteParUtilisateur, !tiree);
        EXPECT_FALSE(import_logic::ejectionProposee(b));
        // The total stays at the four files planned, which is how the caller can tell that two are
        // missing.
        EXPECT_EQ(c.finished[0], (QList<QVariant>{2, 0, 4}));
        EXPECT_EQ(fichiersSous(o.destination), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG"}));
        EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
        EXPECT_EQ(historique(*catalogue), std::make_tuple(1, 1, 2));
        // A lost card is an error and is told through importErrors, without cancelled. A stop the
        // user asked for is no error and ends with cancelled.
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
// times, the folder's photos new each time (other bytes after their end):
// every copy keeps its own name, none replaces another. A worker that starts
// once the other has taken a photo into the catalogue finds it there and
// copies it no more.
TEST(ImportWorker, TwoWorkersIntoOneDestinationLoseNothing) {
    if (!donneesPresentes("jpeg/Olympus_C-5050_PB180005.JPG")) GTEST_SKIP() << "test data missing";
    // lancer is not used here, so the application has to be made before the first worker.
    application();
    QTemporaryDir d(modeleEnMemoire());
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("source"));
    const QByteArray photoA = lireTexte(donneesTest("jpeg/Olympus_C-5050_PB180005.JPG"));
    const QByteArray photoB = lireTexte(donneesTest("jpeg/Pentax_xist_DL_IMGP6675.JPG"));
    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.organizeByDate = false;
    constexpr int kTours = 50;
    int ajoutees = 0, doublons = 0;
    QStringList sommes;  // a, then b, of each round
    for (int tour = 0; tour < kTours; ++tour) {
        // Bytes after the end of a JPEG do not disturb the picture but change the digest of the
        // file. Two photos thus give two new ones in each round.
        const QByteArray fin = "tour " + QByteArray::number(tour);
        ecrireTexte(source + QStringLiteral("/a.jpg"), photoA + fin);
        ecrireTexte(source + QStringLiteral("/b.jpg"), photoB + fin);
        // Digest number 2 * tour is a.jpg of that round and the next one is b.jpg, so an even
        // index below means a.
        sommes << import_logic::sha256File(source + QStringLiteral("/a.jpg"))
               << import_logic::sha256File(source + QStringLiteral("/b.jpg"));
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
        doublons += finUn[0][1].toInt() + finDeux[0][1].toInt();
    }
    // Two workers each meet two files in 50 rounds, which makes 200. Each meeting ends as added or
    // as already known, so a smaller sum would mean a file lost or refused.
    EXPECT_EQ(ajoutees + doublons, 4 * kTours);
    const QStringList copies = fichiersSous(o.destination);
    // One file on disk and one entry in the catalogue for each photo added: a copy written over
    // another would leave fewer files than entries.
    EXPECT_EQ(copies.size(), ajoutees);
    EXPECT_EQ(catalogue->photoCount(), ajoutees);
    // Each photo of each round is there once or twice, under its own name.
    QMap<int, int> parPhoto;
    for (const QString& f : copies) {
        // A copy that was cut short or mixed with another matches no digest and gives -1.
        const int k = int(sommes.indexOf(import_logic::sha256File(o.destination + u'/' + f)));
        ASSERT_GE(k, 0) << f.toStdString();
        // A numbered name such as a-1.jpg keeps its first letter, so it still tells which source
        // the copy must hold.
        EXPECT_EQ(k % 2 == 0, f.startsWith(u'a')) << f.toStdString();
        ++parPhoto[k];
    }
    // All 100 different photos are present, so no round lost one to the other worker.
    EXPECT_EQ(parPhoto.size(), 2 * kTours);
    // Twice is allowed: both workers may look in the catalogue before either has added the photo.
    for (int n : parPhoto) EXPECT_TRUE(n == 1 || n == 2);
    EXPECT_TRUE(dossiersTemporairesSous(o.destination).isEmpty());
}

// Files that are no photo are refused with their own message, at once: a
// link to /dev/zero or to a FIFO (which would be read without end or block),
// a link to /etc/passwd and a text named like a photo (not a picture). A link
// to a photo is followed, in every mode.
TEST(ImportWorker, SourcesThatAreNoPhotoAreRefusedAtOnceWithTheirReason) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    application();
    const QString kNb = QString(QChar(0x00A0));
    const QString pasOrdinaire =
        kNb + QStringLiteral(": pas un fichier ordinaire (tube, périphérique ou dossier), non importé");
    const QString pasPhoto = kNb + QStringLiteral(": contenu non reconnu comme photo, non importé");
    struct Cas {
        const char* nom;
        bool copie;
        bool liste;  // the files named one by one, a plain FIFO among them
    };
    // The same links are tried in three ways: a folder copied, a folder taken in place and files
    // named one by one.
    for (const Cas& k : {Cas{"copie", true, false}, Cas{"sur place", false, false}, Cas{"liste", true, true}}) {
        SCOPED_TRACE(k.nom);
        QTemporaryDir d;
        auto catalogue = nouveauCatalogue(d);
        const QString source = d.filePath(QStringLiteral("source"));
        copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", source + QStringLiteral("/a-vraie.jpg"));
        const QString ailleurs =
            copierDonnee("jpeg/Canon_EOS_RP__MG_0633.JPG", d.filePath(QStringLiteral("ailleurs/p.jpg")));
        const QString tube = d.filePath(QStringLiteral("ailleurs/tube"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(ailleurs, source + QStringLiteral("/lien-photo.jpg")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), source + QStringLiteral("/zero.jpg")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), source + QStringLiteral("/passwd.jpg")));
        ASSERT_TRUE(QFile::link(tube, source + QStringLiteral("/tube.jpg")));
        ecrireTexte(source + QStringLiteral("/texte.jpg"), "pas une photo\n");
        ImportOptions o;
        o.copyFiles = k.copie;
        o.destination = d.filePath(QStringLiteral("Photos"));
        o.organizeByDate = false;
        // The messages follow the order of the file names, and a link is reported under its own
        // name, not that of its target.
        QStringList attendus = {QStringLiteral("passwd.jpg") + pasPhoto, QStringLiteral("texte.jpg") + pasPhoto,
                                QStringLiteral("tube.jpg") + pasOrdinaire, QStringLiteral("zero.jpg") + pasOrdinaire};
        // Two real photos, one of them behind a link, and four refusals. The list adds a FIFO of
        // its own, which makes seven.
        int total = 6;
        if (k.liste) {
            const QString fifo = source + QStringLiteral("/fifo.jpg");
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            for (const char* f : {"a-vraie.jpg", "fifo.jpg", "lien-photo.jpg", "passwd.jpg", "texte.jpg", "tube.jpg",
                                  "zero.jpg"})
                o.files << source + u'/' + QString::fromLatin1(f);
            // Goes to the front because fifo.jpg comes before passwd.jpg, the first of the other
            // refusals.
            attendus.prepend(QStringLiteral("fifo.jpg") + pasOrdinaire);
            total = 7;
        } else {
            o.sourceFolder = source;
        }
        QElapsedTimer chrono;
        chrono.start();
        const Course c = lancer(catalogue, o);
        // Reading /dev/zero has no end and opening a FIFO that nobody writes to blocks. A run that
        // tried either would go on until lancer gives up after 240 s.
        EXPECT_LT(chrono.elapsed(), 5000);
        ASSERT_EQ(c.finished.size(), 1);
        EXPECT_EQ(c.finished[0], (QList<QVariant>{2, 0, total}));
        ASSERT_EQ(c.erreurs.size(), 1);
        EXPECT_EQ(c.erreurs[0][0].toStringList(), attendus);
        EXPECT_EQ(catalogue->photoCount(), 2);
        if (k.copie) {
            EXPECT_EQ(fichiersSous(o.destination), (QStringList{"a-vraie.jpg", "lien-photo.jpg"}));
            // The copy holds the contents of the photo the link leads to.
            EXPECT_EQ(lireTexte(o.destination + QStringLiteral("/lien-photo.jpg")), lireTexte(ailleurs));
            EXPECT_EQ(c.copie[0], (QList<QVariant>{2, 2, 0}));
        } else {
            // The destination is set in this mode too, and has no effect without copying.
            EXPECT_FALSE(QFileInfo::exists(o.destination));
        }
    }
}

namespace {

// The copy import in a program of its own, its lines read as they come.
class ImportEnfant {
public:
    // A constructor cannot return a failure, so pid_ stays at -1 when the program could not be
    // started. The methods that send signals then do nothing, and attendreLigne returns false.
    ImportEnfant(const QString& catalogue, const QString& source, const QString& destination,
                 const QString& reglages) {
        int sortie[2];
        // With O_CLOEXEC the child loses both ends of the pipe when its program starts. It keeps
        // only the duplicate made on descriptor 1, its standard output, since dup2 does not pass
        // the flag on.
        if (::pipe2(sortie, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sortie[1], 1);
        const std::string programme = vantorel::testsupport::cheminConstruit(ARL_IMPORT_ENFANT);
        std::vector<std::string> args = {programme, catalogue.toStdString(), source.toStdString(),
                                         destination.toStdString()};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must stay as they are until the
        // program has been started. The list has to end with a null pointer.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + reglages.toStdString(), "QT_QPA_PLATFORM=offscreen"};
        // The inherited value is left out, so that the child sees only the one set above and keeps
        // its settings in the folder of this test. The 16 compared characters are the name with
        // its equals sign.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns an error number, and the pid is not defined after a failure, hence
        // the reset to -1.
        if (::posix_spawn(&pid_, programme.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(sortie[1]);
        // The write end just closed must not stay open in this process: read would then never
        // report the end of the output once the child is gone.
        sortie_ = sortie[0];
    }
    // Also runs when an assertion leaves the test early, so no child stays behind, not even a
    // stopped one: SIGKILL works on those too.
    ~ImportEnfant() {
        tuer();
        if (sortie_ >= 0) ::close(sortie_);
    }
    // Waits up to 60 s for a line equal to `attendue`; the lines read so far.
    bool attendreLigne(const std::string& attendue) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limite) {
            // Complete lines already received are served first. Those before the one wanted are
            // dropped, while those after it stay in lu_ for the next call, as does an unfinished
            // end such as "fich".
            for (std::size_t fin; (fin = lu_.find('\n')) != std::string::npos;) {
                const std::string ligne = lu_.substr(0, fin);
                lu_.erase(0, fin + 1);
                if (ligne == attendue) return true;
            }
            // Waits 100 ms at a time so that the limit is looked at again even when the program
            // prints nothing.
            pollfd p{sortie_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char tampon[256];
            const ssize_t n = ::read(sortie_, tampon, sizeof tampon);
            // 0 means the program has closed its output, normally by ending, so the line can no
            // longer come.
            if (n <= 0) return false;
            lu_.append(tampon, std::size_t(n));
        }
        return false;
    }
    // Stops the program (SIGSTOP) and waits until it is stopped, or lets it go on.
    void arreter() {
        // kill only sends the signal. With WUNTRACED, waitpid returns once the child has really
        // stopped, and from then on the size of its files and its counts stand still.
        int statut = 0;
        if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) ::waitpid(pid_, &statut, WUNTRACED);
    }
    void reprendre() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    // The read and write calls the program has completed so far (its
    // /proc/<pid>/io), or -1 once it can no longer be read.
    long long appelsEntreeSortie() const {
        if (pid_ <= 0) return -1;
        std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/io").c_str(), "r");
        if (f == nullptr) return -1;
        long long total = -1, valeur = 0;
        // Room for the 31 characters that fscanf may store and the closing zero.
        char nom[32];
        // Adds the two counts: 120 reads and 80 writes give 200. The total starts from -1, so a
        // file with neither line does not pass for a count of 0.
        while (std::fscanf(f, "%31s %lld", nom, &valeur) == 2)
            if (std::strcmp(nom, "syscr:") == 0 || std::strcmp(nom, "syscw:") == 0) total = (total < 0 ? 0 : total) + valeur;
        std::fclose(f);
        return total;
    }
    void tuer() {
        // A second call does nothing: the destructor comes here again after a test has killed the
        // program itself.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int statut = 0;
        ::waitpid(pid_, &statut, 0);
        // False when the program had already ended by itself, which tells the test that it was not
        // caught in the middle of its work.
        tueParSignal_ = WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
        pid_ = -1;
    }
    bool tueParSignal() const { return tueParSignal_; }

private:
    // -1 as long as there is no child to signal or wait for. The check before each kill matters,
    // since a pid of -1 would address every process of the user.
    pid_t pid_ = -1;
    int sortie_ = -1;
    // Output received but not yet handed out as lines.
    std::string lu_;
    bool tueParSignal_ = false;
};

// The size of the one temporary copy in `dossier`, -1 without one.
qint64 tailleTemporaire(const QString& dossier) {
    // Looks only in the folder itself, not below it, which is enough because these copies are made
    // without date folders.
    const QStringList t = QDir(dossier).entryList({QStringLiteral(".ardelune-copie-*")}, QDir::Files | QDir::Hidden);
    // No match, or more than one, gives -1, which the loop of the test takes for "not there yet".
    return t.size() == 1 ? QFileInfo(dossier + u'/' + t[0]).size() : -1;
}

}  // namespace

// A copy import killed (SIGKILL) in the middle of a copy, after three photos:
// its temporary copy stays behind. Importing the same folder again removes
// it, copies only what was not done and takes nothing twice; a third run
// copies nothing.
TEST(ImportWorker, AnImportKilledInTheMiddleOfACopyIsResumed) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    application();
    QTemporaryDir d;
    // The child is given this path, and nouveauCatalogue(d) must open the same file further down:
    // the three photos found there are the child's.
    const QString cheminCatalogue = d.filePath(QStringLiteral("test.vtcat"));
    const QString source = d.filePath(QStringLiteral("source"));
    const QString destination = d.filePath(QStringLiteral("Photos"));
    // In name order, so that the large file is the fourth and its copy begins right after "fichier
    // 3".
    const char* const noms[] = {"a.JPG", "b.JPG", "c.JPG", "d-gros.JPG", "e.JPG", "f.JPG"};
    for (int i = 0; i < 6; ++i)
        copierDonnee((QByteArray("jpeg/") + kHuitFichiers[i + 2]).constData(), source + u'/' + noms[i]);
    // Long enough to copy that the program is seen in the middle of it.
    {
        QFile gros(source + QStringLiteral("/d-gros.JPG"));
        ASSERT_TRUE(gros.open(QIODevice::Append));
        // Grows the file by 96 MiB of zeros after the end of the picture, which is still read as
        // the same photo.
        ASSERT_TRUE(gros.resize(gros.size() + 96 * 1048576));
    }
    {
        ImportEnfant enfant(cheminCatalogue, source, destination, d.filePath(QStringLiteral("reglages")));
        ASSERT_TRUE(enfant.attendreLigne("fichier 3"));
        // Step by step, so that a busy machine cannot let the copy end unseen:
        // each step lets the program complete one more read or write call
        // (where its counts cannot be read, a yield of this thread).
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            // The program is stopped before its temporary file is measured, and the loop is left
            // only in that state, so the copy cannot finish between the measure and the kill.
            enfant.arreter();
            if (tailleTemporaire(destination) >= 4 * 1048576 || std::chrono::steady_clock::now() > limite) break;
            // Read while the program is stopped, so the next change of the count can only come
            // from a call completed after reprendre().
            const long long avant = enfant.appelsEntreeSortie();
            enfant.reprendre();
            do {
                std::this_thread::yield();
            } while (avant >= 0 && enfant.appelsEntreeSortie() == avant && std::chrono::steady_clock::now() <= limite);
        }
        // Fails when the time ran out first. At 4 MiB of more than 96, the copy is well under way
        // and far from its end.
        ASSERT_GE(tailleTemporaire(destination), 4 * 1048576);
        // SIGKILL gives the program no chance to tidy up, so its temporary copy stays for the next
        // run to deal with.
        enfant.tuer();
        EXPECT_TRUE(enfant.tueParSignal());
    }
    EXPECT_EQ(dossiersTemporairesSous(destination).size(), 1);
    auto catalogue = nouveauCatalogue(d);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->photoCount(), 3);

    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = destination;
    o.organizeByDate = false;
    const Course reprise = lancer(catalogue, o);
    ASSERT_EQ(reprise.finished.size(), 1);
    // Three photos added, the three from before recognised, six files in all.
    EXPECT_EQ(reprise.finished[0], (QList<QVariant>{3, 3, 6}));
    EXPECT_EQ(reprise.copie[0], (QList<QVariant>{3, 3, 0}));
    EXPECT_TRUE(reprise.erreurs.isEmpty());
    QStringList tous;
    for (const char* n : noms) tous << QString::fromLatin1(n);
    // No numbered name such as d-gros-1.JPG: the interrupted copy never held the final name.
    EXPECT_EQ(fichiersSous(destination), tous);
    EXPECT_TRUE(dossiersTemporairesSous(destination).isEmpty());
    EXPECT_EQ(catalogue->photoCount(), 6);
    // The digests cover the large file as well, so its copy is whole and not the part written
    // before the kill.
    for (const char* n : noms)
        EXPECT_EQ(import_logic::sha256File(destination + u'/' + n), import_logic::sha256File(source + u'/' + n)) << n;

    const Course encore = lancer(catalogue, o);
    EXPECT_EQ(encore.finished[0], (QList<QVariant>{0, 6, 6}));
    // The report is still sent when nothing was copied, with zeros.
    EXPECT_EQ(encore.copie[0], (QList<QVariant>{0, 0, 0}));
    EXPECT_EQ(fichiersSous(destination), tous);
    EXPECT_EQ(catalogue->photoCount(), 6);
}

// A copy that reached its name before the run stopped, the catalogue not yet
// told: it serves as this file's copy. Another file under a planned name is
// left as it is.
TEST(ImportWorker, ACopyLeftAtItsNameServesAndAnotherFileIsKept) {
    if (!huitPresents()) GTEST_SKIP() << "test data missing";
    QTemporaryDir d;
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("source"));
    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = d.filePath(QStringLiteral("Photos"));
    o.organizeByDate = false;
    copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", source + QStringLiteral("/a.jpg"));
    copierDonnee("jpeg/Canon_EOS_RP__MG_0633.JPG", source + QStringLiteral("/b.jpg"));
    // The copy already in place: same name and same contents as the source. The next line puts a
    // different photo under the name planned for b.jpg.
    copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", o.destination + QStringLiteral("/a.jpg"));
    copierDonnee("jpeg/Pentax_xist_DL_IMGP6675.JPG", o.destination + QStringLiteral("/b.jpg"));
    const Course c = lancer(catalogue, o);
    // Both count as added, although only one had to be copied: a.jpg enters the catalogue through
    // the file that was already there.
    EXPECT_EQ(c.finished[0], (QList<QVariant>{2, 0, 2}));
    EXPECT_EQ(c.copie[0], (QList<QVariant>{1, 1, 0}));
    // b-1.jpg comes before b.jpg because a hyphen sorts before a dot.
    EXPECT_EQ(fichiersSous(o.destination), (QStringList{"a.jpg", "b-1.jpg", "b.jpg"}));
    EXPECT_EQ(import_logic::sha256File(o.destination + QStringLiteral("/b-1.jpg")),
              import_logic::sha256File(source + QStringLiteral("/b.jpg")));
    EXPECT_EQ(catalogue->photoCount(), 2);
}

// A small file in a folder that exists: one open, write and close.
static void ecrirePetitFichier(const QString& chemin, const QByteArray& octets) {
    // The folder must exist already. An existing file is emptied first, so no longer contents can
    // remain behind the new ones.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << chemin.toStdString();
    EXPECT_EQ(::write(fd, octets.constData(), std::size_t(octets.size())), octets.size());
    ::close(fd);
}

// The figure of a resumed import: 10,000 files an earlier import copied, all
// recognised, none copied again; the two new ones are.
TEST(ImportWorker, AResumedImportOfTenThousandFilesCopiesNoneAgain) {
    application();
    QTemporaryDir d(modeleEnMemoire());
    auto catalogue = nouveauCatalogue(d);
    const QString source = d.filePath(QStringLiteral("source"));
    const QString destination = d.filePath(QStringLiteral("Photos"));
    QDir().mkpath(source);
    // The earlier copies lie in a date folder, while the run below plans names directly in the
    // destination. They can therefore only be recognised through the catalogue, not by finding a
    // file at the planned name.
    QDir().mkpath(destination + QStringLiteral("/2024/05/01"));
    constexpr int kFichiers = 10000;
    std::vector<PhotoRecord> faits;
    // The first four bytes are the start of a JPEG, enough to be taken for a photo. Every file has
    // 16 bytes, as 42 becomes "photo 000042", so the size alone cannot tell two of them apart.
    const auto photo = [](int i) {
        return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo ") + QByteArray::number(i).rightJustified(6, '0');
    };
    for (int i = 0; i < kFichiers; ++i) {
        const QString nom = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        ecrirePetitFichier(source + u'/' + nom, photo(i));
        const QString copie = destination + QStringLiteral("/2024/05/01/") + nom;
        ecrirePetitFichier(copie, photo(i));
        PhotoRecord r;
        // The entry names the copy and not the source, as if the earlier import had made it. The
        // 10,000 entries go in as one batch, without running an import.
        r.file_path = copie.toStdString();
        r.file_name = nom.toStdString();
        r.ext = "jpg";
        r.file_size = photo(i).size();
        faits.push_back(r);
    }
    std::string erreur;
    ASSERT_TRUE(catalogue->addPhotosBatch(faits, &erreur).ok) << erreur;
    ImportOptions o;
    o.sourceFolder = source;
    o.copyFiles = true;
    o.destination = destination;
    o.organizeByDate = false;
    QElapsedTimer chrono;
    chrono.start();
    const Course c = lancer(catalogue, o);
    const qint64 ms = chrono.elapsed();
    EXPECT_EQ(c.finished[0], (QList<QVariant>{0, kFichiers, kFichiers}));
    EXPECT_EQ(c.copie[0], (QList<QVariant>{0, 0, 0}));
    EXPECT_TRUE(c.erreurs.isEmpty());
    // entryList does not go into subfolders, so the old copies are not counted and anything found
    // here would be a new copy.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden).size(), 0);
    std::printf("reprise de %d fichiers déjà importés : %lld ms, 0 copié\n", kFichiers, static_cast<long long>(ms));

    // The negative numbers give contents that no other file has, such as "photo 0000-1", still 16
    // bytes long.
    ecrireTexte(source + QStringLiteral("/NEUF_1.JPG"), photo(-1));
    ecrireTexte(source + QStringLiteral("/NEUF_2.JPG"), photo(-2));
    const Course suite = lancer(catalogue, o);
    EXPECT_EQ(suite.finished[0], (QList<QVariant>{2, kFichiers, kFichiers + 2}));
    EXPECT_EQ(suite.copie[0], (QList<QVariant>{2, 2, 0}));
    EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(catalogue->photoCount(), kFichiers + 2);
}

// 0 means that a reader in the given list takes the format, 2 a picture format known but without a
// reader, and 1 anything else, raw files included. Case does not matter. The list is passed in, so
// the table does not depend on what this machine can read.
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
    // This photo gets no sidecar, and should therefore appear in none of the counts below.
    copierDonnee("jpeg/Pentax_xist_DL_IMGP6675.JPG", source + QStringLiteral("/IMGP6675.JPG"));
    for (const bool reprendre : {true, false}) {
        SCOPED_TRACE(reprendre ? "reprise" : "option decochee");
        ImportOptions o;
        o.files = {source + QStringLiteral("/DSC_0010.JPG"), source + QStringLiteral("/IMG_5910.jpg"),
                   source + QStringLiteral("/IMGP6675.JPG")};
        o.reprendreLightroom = reprendre;
        QTemporaryDir autre;
        // The run without the option gets an empty catalogue, because in the first one these files
        // are already known. That first catalogue is kept for the repeat further down.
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
            // The two photos with a sidecar are counted even though their settings were not taken,
            // so the user can be told what was left aside.
            EXPECT_EQ(b.optionDecochee, 2);
        }
    }
    // The same files again: the taken-over photo is recognised and left
    // alone, the refused one is refused again, nothing else is counted.
    ImportOptions encore;
    encore.files = {source + QStringLiteral("/DSC_0010.JPG"), source + QStringLiteral("/IMG_5910.jpg")};
    const Course c = lancer(catalogue, encore);
    // Neither photo is new, yet a summary still arrives: sidecars are also looked at for photos
    // already in the catalogue.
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
        // Written before the worker runs and removed right after, since all tests of this program
        // share one settings store.
        QSettings().setValue(QStringLiteral("import/apercusDynamiques"), actif);
        ImportOptions o;
        o.files = {a, b};
        const Course c = lancer(catalogue, o);
        QSettings().remove(QStringLiteral("import/apercusDynamiques"));
        EXPECT_TRUE(c.erreurs.isEmpty()) << (c.erreurs.isEmpty() ? "" : c.erreurs[0][0].toStringList().join('\n').toStdString());
        ASSERT_EQ(c.ajoutees.size(), 1);
        const QList<qint64> ids = c.ajoutees[0][0].value<QList<qint64>>();
        ASSERT_EQ(ids.size(), 2);
        // The store is found from the path of the catalogue, so the states read here are those of
        // this run's own catalogue.
        const auto magasin = proxy::magasinPourCatalogue(catalogue->catalogPath());
        ASSERT_TRUE(magasin);
        if (!actif) {
            EXPECT_TRUE(c.apercus.isEmpty());
            EXPECT_EQ(magasin->etat(ids[0], a.toStdString()), proxy::EtatProxy::Absent);
            continue;
        }
        // Two photos give three signals: one before each preview, with the number done so far, and
        // the closing {2, 2}.
        EXPECT_EQ(c.apercus, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
        EXPECT_EQ(magasin->etat(ids[0], a.toStdString()), proxy::EtatProxy::AJour);
        EXPECT_EQ(magasin->etat(ids[1], b.toStdString()), proxy::EtatProxy::AJour);
        // The pass ends before the photos are announced and the run finished.
        EXPECT_LT(c.sequence.lastIndexOf(QStringLiteral("progressionApercus")),
                  c.sequence.indexOf(QStringLiteral("photosAjoutees")));
    }
}
