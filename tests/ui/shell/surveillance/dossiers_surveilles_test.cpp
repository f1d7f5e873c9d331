// The watched-folders service over real folders and its real watcher: a file
// handed over once it stopped changing, with the folder's options; partial
// downloads ignored; folders taking turns; the memory of confirmed files
// across a restart; unconfirmed files offered again three times at most;
// the settings key; and the cost of one scan result of a large folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "import/import_request.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/dossiers_surveilles.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using DS = DossiersSurveilles;

// The sample is read from disk once and shared by later calls. A missing file gives an empty
// array, which ecrire would still write successfully, hence the emptiness check in the chunk test.
QByteArray jpeg() {
    static const QByteArray octets = [] {
        QFile f(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Canon_EOS5D-MIII__K6A7944.JPG"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return octets;
}

// WriteOnly replaces the content and Append extends it. The file is closed on return, so a scan
// that follows sees the full size. False means the open failed or fewer bytes were accepted.
bool ecrire(const QString& chemin, const QByteArray& octets, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile f(chemin);
    return f.open(mode) && f.write(octets) == octets.size();
}

// A service on a catalogue of a temporary folder, fast cadence, recording
// the batches it hands over.
struct Banc {
    QTemporaryDir dir;
    QString catalogue = dir.filePath("Photos.vtcat");
    std::unique_ptr<DS> service;
    QList<ImportOptions> lots;
    // The answer given to the service when it asks whether an import is running; raised by hand,
    // since no import really runs here.
    bool occupe = false;
    // Scan period and stability; files written whole before the start are
    // stable whatever they are.
    int cadenceMs = 50;
    // Both values are in milliseconds and are read in demarrer, so a test must change them before
    // calling it.
    int stabiliteMs = 100;

    Banc() { testsfenetre::application(); }
    QString dossier(const QString& nom) {
        QDir(dir.path()).mkpath(nom);
        return dir.filePath(nom);
    }
    // The hooks are set before the service starts, so no batch can be missed. The import hook just
    // records: a batch stays unconfirmed until the test calls importTermine. A second call builds
    // a new service on the same catalogue, which is how a restart is simulated.
    void demarrer() {
        service = std::make_unique<DS>(catalogue);
        service->setCadence(cadenceMs, stabiliteMs);
        service->estOccupe = [this] { return occupe; };
        service->lancerImport = [this](const ImportOptions& o) { lots << o; };
        service->demarrer();
    }
    // Needs demarrer first, since service is null until then. Options not passed here keep the
    // defaults of Reglage.
    void surveiller(const QString& chemin, const QStringList& mots = {}, const QString& droits = {},
                    const QString& preset = {}) {
        DS::Reglage r;
        r.chemin = chemin;
        r.motsCles = mots;
        r.droits = droits;
        r.presetJson = preset;
        service->ajouterDossier(r);
    }
};

// The expected key is spelled out rather than recomputed: a change in the digest would leave
// settings stored under the old key unread, and would show here.
TEST(DossiersSurveilles, TheSettingsKeyIsTheDigestOfTheCataloguePath) {
    EXPECT_EQ(DS::clePour("/tmp/cat/Photos.vtcat") + "/dossiers",
              "surveillance/9a9f8edb7db7aa1af14a0159c32ff0cb2a4c0694/dossiers");
}

TEST(DossiersSurveilles, StabilityAndEligibility) {
    // Results of stabilite below: 1 when size or time differs, however long the wait; 2 when
    // unchanged but too recent; 0 when stable. The limit is inclusive: with 2000 ms required, 1999
    // gives 2 and 2000 gives 0.
    const DS::EmpreinteFichier a{"/x/a.jpg", 10, 1000};
    EXPECT_EQ(DS::stabilite(a, 0, {"/x/a.jpg", 11, 1000}, 5000, 2000), 1);
    EXPECT_EQ(DS::stabilite(a, 0, {"/x/a.jpg", 10, 1001}, 5000, 2000), 1);
    EXPECT_EQ(DS::stabilite(a, 0, a, 1999, 2000), 2);
    EXPECT_EQ(DS::stabilite(a, 0, a, 2000, 2000), 0);
    struct Cas {
        const char* nom;
        bool eligible;
    };
    // The last suffix decides, whatever its case, so a.jpg.part is refused despite the .jpg
    // inside. The ._ prefix refuses a name even when its suffix is good.
    for (const Cas& c : {Cas{"a.jpg", true}, Cas{"A.JPG", true}, Cas{"b.CR2", true}, Cas{"a.jpg.part", false},
                         Cas{"a.jpg.TMP", false}, Cas{"a.jpg.crdownload", false}, Cas{"a.download", false},
                         Cas{"._a.jpg", false}, Cas{"sanssuffixe", false}, Cas{"notes.txt", false}})
        EXPECT_EQ(DS::estEligible(c.nom), c.eligible) << c.nom;
}

TEST(DossiersSurveilles, AScanListsEligibleFilesFlatOrThroughVisibleSubfolders) {
    Banc b;
    const QString w = b.dossier("racine");
    ASSERT_TRUE(QDir(w).mkpath("sous/plus"));
    ASSERT_TRUE(QDir(w).mkpath(".cache"));
    for (const char* f : {"b.jpg", "a.jpg", ".cachee.jpg", "notes.txt", "sous/c.jpg", "sous/plus/d.txt", ".cache/e.jpg"})
        ASSERT_TRUE(ecrire(w + "/" + f, "x"));
    ASSERT_TRUE(QFile::link(w + "/sous", w + "/lien"));  // a link to a folder is not followed
    const DS::ResultatDossier plat = DS::balayerDossier(w, false);
    QStringList chemins;
    for (const auto& e : plat.empreintes) chemins << e.chemin;
    // Compared without sorting: b.jpg was written first, so the flat scan must return its files in
    // name order.
    EXPECT_EQ(chemins, (QStringList{w + "/a.jpg", w + "/b.jpg"}));
    EXPECT_TRUE(plat.sousDossiers.isEmpty());
    EXPECT_EQ(plat.empreintes.front().taille, 1);
    EXPECT_EQ(plat.empreintes.front().mtime, QFileInfo(w + "/a.jpg").lastModified().toMSecsSinceEpoch());

    const DS::ResultatDossier tout = DS::balayerDossier(w, true);
    chemins.clear();
    for (const auto& e : tout.empreintes) chemins << e.chemin;
    // The order across subfolders is not part of what is checked, so both lists are sorted before
    // comparing.
    chemins.sort();
    EXPECT_EQ(chemins, (QStringList{w + "/a.jpg", w + "/b.jpg", w + "/sous/c.jpg"}));
    QStringList dossiers(tout.sousDossiers.begin(), tout.sousDossiers.end());
    dossiers.sort();
    // The folders visited include the root itself and sous/plus, which has no eligible file; the
    // hidden folder and the link are absent.
    EXPECT_EQ(dossiers, (QStringList{w, w + "/sous", w + "/sous/plus"}));
    // A missing folder is flagged as such, so it can be told apart from an empty one.
    EXPECT_TRUE(DS::balayerDossier(w + "/absent", false).introuvable);
}

TEST(DossiersSurveilles, AFileWrittenInChunksIsHandedOverOnceWithTheFolderOptions) {
    Banc b;
    // Chunks 100 ms apart, well within the stability.
    b.cadenceMs = 200;
    b.stabiliteMs = 400;
    ASSERT_FALSE(jpeg().isEmpty());
    const QString w = b.dossier("photos");
    b.demarrer();
    b.surveiller(w, {"voyage/espagne", "portrait"}, "© 2026, A", R"({"exposure":0.5})");
    const QString f = w + "/x.jpg";
    const QByteArray o = jpeg();
    // The division rounds down, so the last chunk runs to the end of the data instead of taking a
    // third: 11 bytes would be written as 3, 3 and 5.
    const qsizetype tiers = o.size() / 3;
    // Three chunks 100 ms apart, on timers.
    int ecrits = 0;
    QElapsedTimer finEcriture;
    QTimer rythme;
    rythme.setInterval(100);
    // Writing from a timer lets the event loop run between chunks, so the service can scan the
    // half-written file. A failed ASSERT leaves the lambda alone, before ecrits is incremented;
    // the check on ecrits after the wait covers that case.
    QObject::connect(&rythme, &QTimer::timeout, [&] {
        const QByteArray morceau = ecrits < 2 ? o.mid(ecrits * tiers, tiers) : o.mid(2 * tiers);
        ASSERT_TRUE(ecrire(f, morceau, ecrits == 0 ? QIODevice::WriteOnly : QIODevice::Append));
        if (++ecrits == 3) {
            rythme.stop();
            finEcriture.start();
        }
    });
    rythme.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    ASSERT_EQ(ecrits, 3);
    // Counted from the last chunk and equal to stabiliteMs: a delay counted from the first sight
    // of the file would end too early.
    EXPECT_GE(finEcriture.elapsed(), 400);  // only once it stopped changing
    ASSERT_EQ(b.lots.size(), 1);
    const ImportOptions& lot = b.lots.front();
    EXPECT_EQ(lot.files, QStringList{f});
    EXPECT_EQ(lot.sourceFolder, w);
    EXPECT_EQ(lot.keywords, (QStringList{"voyage/espagne", "portrait"}));
    EXPECT_EQ(lot.copyright, "© 2026, A");
    EXPECT_EQ(lot.presetParamsJson, R"({"exposure":0.5})");
    EXPECT_FALSE(lot.copyFiles);
    // The batch was recorded but not confirmed, so the folder still counts as importing.
    EXPECT_TRUE(b.service->etats().front().importEnCours);

    b.service->importTermine(lot.files);
    EXPECT_EQ(b.service->etats().front().importes, 1);
    // The memory file lists size and time.
    QFile memoire(b.service->cheminMemoire());
    ASSERT_TRUE(memoire.open(QIODevice::ReadOnly));
    const QJsonObject racine = QJsonDocument::fromJson(memoire.readAll()).object();
    EXPECT_EQ(racine.value("version").toInt(), 1);
    const QJsonArray fichiers = racine.value("fichiers").toArray();
    ASSERT_EQ(fichiers.size(), 1);
    EXPECT_EQ(fichiers.at(0)["chemin"].toString(), f);
    EXPECT_EQ(fichiers.at(0)["taille"].toInteger(), o.size());
    EXPECT_EQ(fichiers.at(0)["mtime"].toInteger(), QFileInfo(f).lastModified().toMSecsSinceEpoch());

    // After a restart, only a new file is offered.
    b.service.reset();
    b.lots.clear();
    b.demarrer();
    // The folder is not added again: it and its keywords come from the saved settings.
    ASSERT_EQ(b.service->dossiers().size(), 1);
    EXPECT_EQ(b.service->dossiers().front().motsCles, (QStringList{"voyage/espagne", "portrait"}));
    ASSERT_TRUE(ecrire(w + "/y.jpg", o));
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    // x.jpg is still in the folder with the same size and time, so its absence here shows that the
    // memory was read back.
    EXPECT_EQ(b.lots.front().files, QStringList{w + "/y.jpg"});
}

TEST(DossiersSurveilles, APartialDownloadWaitsUntilRenamed) {
    Banc b;
    const QString w = b.dossier("photos");
    b.demarrer();
    b.surveiller(w);
    ASSERT_TRUE(ecrire(w + "/x.jpg.part", jpeg()));
    // The complete file serves as a witness: it was written after the partial one, so once it is
    // handed over, the partial one has been there to see and was left out.
    ASSERT_TRUE(ecrire(w + "/y.jpg", jpeg()));
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    EXPECT_EQ(b.lots.front().files, QStringList{w + "/y.jpg"});
    b.service->importTermine(b.lots.front().files);
    // Renaming leaves the content alone; the new name is what makes the file eligible.
    ASSERT_TRUE(QFile::rename(w + "/x.jpg.part", w + "/x.jpg"));
    QTRY_VERIFY_WITH_TIMEOUT(b.lots.size() == 2, 10000);
    EXPECT_EQ(b.lots.at(1).files, QStringList{w + "/x.jpg"});
}

TEST(DossiersSurveilles, TwoActiveFoldersTakeTurns) {
    Banc b;
    const QString a = b.dossier("a");
    const QString c = b.dossier("c");
    ASSERT_TRUE(ecrire(a + "/1.jpg", jpeg()));
    ASSERT_TRUE(ecrire(c + "/2.jpg", jpeg()));
    b.demarrer();
    b.surveiller(a);
    b.surveiller(c);
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    b.occupe = true;  // the import runs
    ASSERT_EQ(b.lots.size(), 1);
    EXPECT_EQ(b.lots.front().sourceFolder, a);
    // Waits until the second folder's file is known to be pending. Without this, the count of one
    // batch below could just mean that the file had not been noticed yet.
    QTRY_VERIFY_WITH_TIMEOUT(b.service->etats().at(1).enAttente == 1, 10000);
    EXPECT_EQ(b.lots.size(), 1);  // the second folder waits
    b.service->importTermine(b.lots.front().files);
    b.occupe = false;
    QTRY_VERIFY_WITH_TIMEOUT(b.lots.size() == 2, 10000);
    EXPECT_EQ(b.lots.at(1).sourceFolder, c);
    EXPECT_EQ(b.lots.at(1).files, QStringList{c + "/2.jpg"});
}

TEST(DossiersSurveilles, AnUnconfirmedBatchIsOfferedAgainThreeTimesAtMost) {
    Banc b;
    const QString w = b.dossier("photos");
    ASSERT_TRUE(ecrire(w + "/refus.jpg", jpeg()));
    // Here occupe stays false and importTermine is never called, so the service must conclude by
    // itself that each batch was not imported.
    b.demarrer();
    b.surveiller(w);
    // The import reports nothing: the same file comes back.
    QTRY_VERIFY_WITH_TIMEOUT(b.lots.size() == 3, 10000);
    for (const ImportOptions& o : b.lots) EXPECT_EQ(o.files, QStringList{w + "/refus.jpg"});
    QTRY_COMPARE_WITH_TIMEOUT(b.service->etats().front().derniereErreur, QStringLiteral("1 fichier non importé"),
                              10000);
    // Once given up, it is remembered: a later file comes alone.
    ASSERT_TRUE(ecrire(w + "/suivant.jpg", jpeg()));
    QTRY_VERIFY_WITH_TIMEOUT(b.lots.size() == 4, 10000);
    EXPECT_EQ(b.lots.at(3).files, QStringList{w + "/suivant.jpg"});
    // A file given up is remembered but not counted as imported, and the later one was never
    // confirmed.
    EXPECT_EQ(b.service->etats().front().importes, 0);
}

TEST(DossiersSurveilles, ABatchConfirmedInPartOffersTheRestAgain) {
    Banc b;
    const QString w = b.dossier("photos");
    ASSERT_TRUE(ecrire(w + "/a.jpg", jpeg()));
    ASSERT_TRUE(ecrire(w + "/b.jpg", jpeg()));
    b.demarrer();
    b.surveiller(w);
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    ASSERT_EQ(b.lots.front().files.size(), 2);
    // Confirms one file of the two: it is counted at once, and the other must come back without
    // it.
    b.service->importTermine({w + "/a.jpg"});
    QTRY_VERIFY_WITH_TIMEOUT(b.lots.size() == 2, 10000);
    EXPECT_EQ(b.lots.at(1).files, QStringList{w + "/b.jpg"});
    EXPECT_EQ(b.service->etats().front().importes, 1);
}

// A FIFO at the memory's name reads as no memory at once, never waited on:
// the folder's file is offered for import.
TEST(DossiersSurveilles, AFifoAtTheMemorysNameIsNeverWaitedOn) {
    Banc b;
    const QString w = b.dossier("fifo");
    ASSERT_TRUE(ecrire(w + "/a.jpg", jpeg()));
    // The POSIX calls take bytes, hence the encoded name. Any existing entry is removed first,
    // because mkfifo fails when the name is taken.
    const QByteArray memoire = QFile::encodeName(b.catalogue + ".surveillance.json");
    ::unlink(memoire.constData());
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. It
    // has to exist before the service starts for the memory lookup to meet it.
    ASSERT_EQ(::mkfifo(memoire.constData(), 0600), 0);
    b.demarrer();
    b.surveiller(w);
    QTRY_VERIFY_WITH_TIMEOUT(!b.lots.isEmpty(), 10000);
    EXPECT_EQ(b.lots.front().files, QStringList{w + "/a.jpg"});
}

TEST(DossiersSurveilles, OneScanResultOfALargeFolderIsHandledQuickly) {
    Banc b;
    const QString w = b.dossier("grand");
    constexpr int kFichiers = 20000;
    QJsonArray memoire;
    // One byte per file is enough, as a scan records path, size and time. Numbers are padded to
    // five digits: 42 gives IMG_00042.jpg.
    for (int i = 0; i < kFichiers; ++i)
        ASSERT_TRUE(ecrire(w + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QChar('0')), "x"));
    const DS::ResultatDossier premier = DS::balayerDossier(w, false);
    ASSERT_EQ(premier.empreintes.size(), kFichiers);
    for (const DS::EmpreinteFichier& e : premier.empreintes)
        memoire.append(QJsonObject{{"chemin", e.chemin}, {"taille", e.taille}, {"mtime", e.mtime}});
    // The memory is filled with the exact fingerprints just scanned, so each file is already known
    // and the timing covers the case where nothing is new.
    ASSERT_TRUE(ecrire(b.catalogue + ".surveillance.json",
                       QJsonDocument(QJsonObject{{"version", 1}, {"fichiers", memoire}}).toJson()));
    // This service is never started, so the memory is loaded by hand and the scan results are
    // those passed in below.
    DS service(b.catalogue);
    service.chargerMemoire();
    DS::Reglage r;
    r.chemin = w;
    service.ajouterDossier(r);

    // Each figure keeps the best of three rounds, to reduce noise from the machine; the start
    // value is simply larger than any expected time.
    double scan = 1e9, find = 1e9, traitement = 1e9;
    for (int tour = 0; tour < 3; ++tour) {
        QElapsedTimer t;
        t.start();
        const DS::ResultatDossier res = DS::balayerDossier(w, false);
        scan = std::min(scan, t.nsecsElapsed() / 1e6);
        t.start();
        QProcess p;
        // The reference asks find for the size and time of the same files, so the scan limit
        // follows the speed of the machine: if find takes 40 ms, the scan may take 60.
        p.start("find", {w, "-type", "f", "-printf", "%s %T@\n"});
        ASSERT_TRUE(p.waitForFinished(60000));
        p.readAllStandardOutput();
        find = std::min(find, t.nsecsElapsed() / 1e6);
        t.start();
        service.traiterBalayage({res});
        traitement = std::min(traitement, t.nsecsElapsed() / 1e6);
    }
    std::printf("20000 files: scan %.1f ms, find %.1f ms, traiterBalayage %.2f ms\n", scan, find, traitement);
    EXPECT_LE(traitement, 20.0);
    EXPECT_LE(scan, 1.5 * find);
    // Nothing pending confirms that the files were matched with the memory, so the time measured
    // is for the intended case.
    EXPECT_EQ(service.etats().front().enAttente, 0);
}

}  // namespace
}  // namespace vantorel
