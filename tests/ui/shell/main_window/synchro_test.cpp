// The catalogue-service commands of the window: GPX geotagging (the sign of
// the clock offset, the preview, the write), the sync with its folder and
// engine, the plug-ins dialog and the Lightroom import on its thread, the
// last three through test doubles of their services.
#include "tests/ui/shell/main_window/services_support.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/service_import_lightroom.h"
#include "ui/shell/service_synchro.h"

#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsservices::texte;

// Runs four window commands end to end and observes them while their work is on other threads. A
// test sets up its doubles, then the window that borrows them, queues the dialog answers, triggers
// the menu entry and waits on the status text, the task list or a state read through
// ServicesTestAccess. The sync and Lightroom doubles can block their worker on an atomic flag,
// which lets a test look at the window in mid-run and then release it. Geotagging has no double:
// it reads real track files and is checked in the sidecars and the catalogue. Settings are cleared
// around each test.
class SynchroFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // A sync folder stored by another test would change which questions are asked here.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
    }
    void TearDown() override {
        QSettings().clear();
    }
    QTemporaryDir dossier;
};

// ---- GPX

TEST_F(SynchroFenetreTest, GeotaggingTakesTheOffsetAsTheCameraLeadOverTheTrack) {
    // The track runs from 06:15:50Z to 06:24:24Z; the camera shows local
    // summer time, two hours ahead.
    const QString trace = QStringLiteral(ARL_TESTDATA_DIR "/gpx/gpxpy_around-visnjan-with-car.gpx");
    testsservices::Fenetre w;
    // With a lead of 120 minutes, 08:20 becomes 06:20Z, inside the track. 08:28 becomes 06:28:00Z,
    // 216 s after the last point at 06:24:24Z and still accepted. 08:40 becomes 06:40Z, 936 s
    // after it and refused. The photo without a time is counted apart.
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(),
                                      {{"dedans.jpg", "2020-12-18T08:20:00"},
                                       {"tolere.jpg", "2020-12-18T08:28:00"},  // 216 s after the end
                                       {"loin.jpg", "2020-12-18T08:40:00"},
                                       {"sansdate.jpg", ""}}),
             4);
    const QStringList toutes{QStringLiteral("dedans.jpg"), QStringLiteral("tolere.jpg"), QStringLiteral("loin.jpg"),
                             QStringLiteral("sansdate.jpg")};
    // The case at -120 guards the sign: were the offset added instead of subtracted, 08:20 would
    // land at 06:20Z there and the two photos would be placed in the wrong case. With 0 the photos
    // sit about two hours after the track, with -120 about four.
    struct Cas {
        int minutes;
        const char* apercu;
    } cas[] = {
        {0, "0 photo géolocalisable, 3 hors trace, 1 sans date de prise de vue."},
        {-120, "0 photo géolocalisable, 3 hors trace, 1 sans date de prise de vue."},
        {120, "2 photos géolocalisables, 1 hors trace, 1 sans date de prise de vue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.minutes);
        w.choisir(toutes);
        testsservices::Utilisateur u;
        QStringList vuFichier;
        QString libelle, informatif;
        u.fichier(trace, &vuFichier);
        // The helper keeps the pointer and reads the number only when the dialog appears, so the
        // variable has to live until then.
        u.nombre(&c.minutes, &libelle);
        u.boite(QStringLiteral("Annuler"), &informatif);  // the preview writes nothing
        testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
        ASSERT_TRUE(u.attendre());
        EXPECT_EQ(vuFichier.value(0), texte("Choisir une trace GPS"));
        // The helper stores the title, then the folder, then the filters, so index 2 is the first
        // filter.
        EXPECT_EQ(vuFichier.value(2), QStringLiteral("Traces GPS (*.gpx)"));
        EXPECT_TRUE(libelle.startsWith(texte("Décalage appareil - trace, en minutes")));
        ASSERT_EQ(u.vus.size(), 1);
        EXPECT_EQ(u.vus.first(), texte("Trace GPX / ") + texte(c.apercu));
        EXPECT_TRUE(informatif.startsWith(texte("Écrire les positions dans les sidecars XMP")));
    }
    // Checked after three previews that were all cancelled: neither the catalogue nor the folder
    // may have changed.
    EXPECT_EQ(w.f.catalogue()->positionCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("dedans.xmp"))));

    // Written: sidecars and catalogue positions of the placed photos.
    w.choisir(toutes);
    testsservices::Utilisateur u;
    // Same lead as the last preview, so the two photos it announced are the ones now written.
    const int avance = 120;
    u.fichier(trace);
    u.nombre(&avance);
    u.boite(texte("Écrire"));
    testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
    ASSERT_TRUE(u.attendre());
    ASSERT_TRUE(w.attendreEtat(texte("Géolocalisation\u00a0: 2 écrites, 1 hors trace, 1 sans date")))
        << testsservices::etat(w.f).toStdString();
    EXPECT_EQ(w.f.catalogue()->positionCount(), 2);
    // The position is read back from both places it was written to, the catalogue here and the
    // sidecar below, and the two have to agree.
    const std::optional<catalog_records::PhotoPosition> position = w.f.catalogue()->photoPosition(w.photo("dedans.jpg").id);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->source, "gpx");
    std::string erreur;
    const std::optional<geo::GpsCoord> lu =
        geo::readGpsFromSidecar(dossier.filePath(QStringLiteral("dedans.xmp")).toStdString(), &erreur);
    ASSERT_TRUE(lu.has_value()) << erreur;
    // The sidecar holds the coordinate as text, so a rounding difference is allowed: a millionth
    // of a degree of latitude is about 11 cm on the ground.
    EXPECT_NEAR(lu->latitude, position->lat, 1e-6);
    // A photo off the track gets no sidecar at all, not one without a position.
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("loin.xmp"))));
}

TEST_F(SynchroFenetreTest, GeotaggingRefusesAnEmptySelectionAndAnUnreadableTrack) {
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg", "2020-12-18T08:20:00"}}), 1);
    // With nothing selected the command says so at once; no answer is queued because no chooser is
    // expected.
    w.choisir({});
    testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Trace GPX\u00a0: aucune photo sélectionnée")));

    const QString illisible = dossier.filePath(QStringLiteral("casse.gpx"));
    QFile f(illisible);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Cut off in the middle of an attribute, so the XML itself cannot be parsed.
    f.write("<gpx><trk><trkpt lat=");
    f.close();
    // The other kind of refusal: the reason expected for this file starts with its name instead of
    // "GPX illisible".
    const QString sansTemps = QStringLiteral(ARL_TESTDATA_DIR "/gpx/gpxpy_route.gpx");
    const struct {
        QString trace;
        const char* raison;
    } cas[] = {{illisible, "GPX illisible"}, {sansTemps, "gpxpy_route.gpx"}};
    for (const auto& [trace, raison] : cas) {
        SCOPED_TRACE(trace.toStdString());
        w.choisir({QStringLiteral("a.jpg")});
        // Only a chooser and a message box are queued, no number: the offset is not expected to be
        // asked for a track that gave nothing.
        testsservices::Utilisateur u;
        u.fichier(trace);
        u.boite(QStringLiteral("OK"));
        testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
        ASSERT_TRUE(u.attendre());
        ASSERT_EQ(u.vus.size(), 1);
        EXPECT_TRUE(u.vus.first().startsWith(texte("Trace GPX / Trace illisible ou vide\u00a0: ") + texte(raison)))
            << u.vus.first().toStdString();
    }
}

// The track is read on a worker: the command returns before anything of the
// track is shown; points off the globe or without a time are named, not
// placed.
TEST_F(SynchroFenetreTest, GeotaggingReadsTheTrackOffTheWindowThreadAndNamesThePointsLeftOut) {
    const QString trace = dossier.filePath(QStringLiteral("melange.gpx"));
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Of the five points, only the first and the last are usable, at 08:19 and 08:21. The others
    // have a latitude of 1e300 (off the globe), one of "nan" (no readable position) and a zone of
    // +99:99 (no readable time), one for each reason named below. The photo at 08:20 lies between
    // the two good points, so it can be placed with an offset of 0.
    f.write("<gpx><trk><trkseg>"
            "<trkpt lat=\"45\" lon=\"6\"><time>2020-12-18T08:19:00Z</time></trkpt>"
            "<trkpt lat=\"1e300\" lon=\"6\"><time>2020-12-18T08:19:30Z</time></trkpt>"
            "<trkpt lat=\"nan\" lon=\"6\"><time>2020-12-18T08:19:40Z</time></trkpt>"
            "<trkpt lat=\"45.1\" lon=\"6\"><time>2020-12-18T08:21:00+99:99</time></trkpt>"
            "<trkpt lat=\"45.2\" lon=\"6\"><time>2020-12-18T08:21:00Z</time></trkpt>"
            "</trkseg></trk></gpx>");
    f.close();
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg", "2020-12-18T08:20:00"}}), 1);
    w.choisir({QStringLiteral("a.jpg")});
    testsservices::Utilisateur u;
    // Zero has to be passed by address: a null pointer means that the dialog is cancelled.
    const int zero = 0;
    QString informatif;
    u.fichier(trace);
    u.nombre(&zero);
    u.boite(QStringLiteral("Annuler"), &informatif);
    testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
    // Checked before the event loop runs again. A box already answered at this point would mean
    // that the track was read inside the command.
    EXPECT_TRUE(u.vus.isEmpty()) << "the track was read on the window's thread";
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Lecture de la trace GPX…")));
    ASSERT_TRUE(u.attendre());
    ASSERT_EQ(u.vus.size(), 1);
    EXPECT_EQ(u.vus.first(), texte("Trace GPX / ") + texte("1 photo géolocalisable, 0 hors trace, 0 sans date de prise de vue."));
    EXPECT_TRUE(informatif.startsWith(
        texte("3 points de la trace écartés\u00a0: 1 sans position lisible, 1 hors des limites du globe, 1 sans heure lisible.")))
        << informatif.toStdString();
}

// A read-only catalogue would refuse the positions after the sidecars were
// written: the command refuses before asking anything; the reading and the
// writing tasks are counted until their end.
TEST_F(SynchroFenetreTest, GeotaggingNeedsAWritableCatalogueAndIsCountedWhileItRuns) {
    const QString trace = QStringLiteral(ARL_TESTDATA_DIR "/gpx/gpxpy_around-visnjan-with-car.gpx");
    // The path is kept because the same file is opened a second time below, read-only.
    const QString chemin = testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg", "2020-12-18T08:20:00"}});
    testsservices::Fenetre w;
    w.ouvrir(chemin, 1);
    const int avance = 120;
    {
        w.choisir({QStringLiteral("a.jpg")});
        testsservices::Utilisateur u;
        u.fichier(trace);
        u.nombre(&avance);
        u.boite(texte("Écrire"));
        testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
        EXPECT_EQ(w.f.tachesEnCours(), QStringList{texte("Trace GPX")}) << "the track is being read";
        // The preview's answers are served while this waits, so the list goes from the reading
        // task to the writing task. The comparison is exact: the first must have left when the
        // second is there.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours() == QStringList{texte("Géolocalisation")}; }, 5000));
        ASSERT_TRUE(u.attendre());
        ASSERT_TRUE(w.attendreEtat(texte("Géolocalisation\u00a0: 1 écrite, 0 hors trace, 0 sans date")))
            << testsservices::etat(w.f).toStdString();
        // The writing task leaves the count once its end has been handled.
        EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 5000))
            << w.f.tachesEnCours().join(", ").toStdString();
    }
    // Removes what the first run wrote, so that a sidecar found at the end could only come from
    // the refused command.
    QFile::remove(dossier.filePath(QStringLiteral("a.xmp")));

    // Swaps the catalogue under the same window. The wait that follows is needed because photos
    // are chosen from the model's rows, which are listed in the background.
    w.f.adoptCatalog(std::shared_ptr<Catalog>(Catalog::openReadOnly(chemin.toStdString())), chemin);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.modele()->rowCount() == 1 && w.f.listeur()->enCours() == 0; }, 5000));
    w.choisir({QStringLiteral("a.jpg")});
    testsservices::Utilisateur u;
    QStringList vuFichier;
    // Queued only as a trap: a chooser that did appear would fill this list. The test never waits
    // for this answer to be used.
    u.fichier(trace, &vuFichier);
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    testsservices::entree(w.f, texte("Synchroniser une trace GPX…"))->trigger();
    QTest::qWait(50);
    EXPECT_TRUE(vuFichier.isEmpty()) << "no track asked for";
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Catalogue en lecture seule (corruption détectée)\u00a0: "
                                                        "modification impossible")))
        << testsservices::etat(w.f).toStdString();
    EXPECT_TRUE(w.f.tachesEnCours().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("a.xmp"))));
}

// ---- sync

struct SynchroDouble : ServiceSynchro {
    // The engine handed to the window for one run. It points back to the double without owning it,
    // so the double has to live until the run has ended.
    struct Moteur : MoteurSynchro {
        SynchroDouble* s;
        explicit Moteur(SynchroDouble* d) : s(d) {}
        // The hold is looked at before the throw, so a run can be kept waiting and its outcome
        // still be chosen afterwards. The wait blocks its thread, which therefore cannot be the
        // window's.
        Envoi envoyer(qint64) override {
            while (s->retenu.load()) QThread::msleep(5);
            if (s->lancer.load()) throw std::runtime_error("moteur");
            return s->envoi;
        }
        // Has no hold of its own: once the send is let go, the run goes straight to its end.
        Reception recevoir(qint64) override { return s->reception; }
    };
    // Called once for each run that starts, so the length of these lists is the number of runs.
    // Only the raw address of the catalogue is kept: storing the shared pointer would keep the
    // catalogue alive and defeat the test of who holds it.
    std::unique_ptr<MoteurSynchro> ouvrir(std::shared_ptr<Catalog> catalogue, const QString& dossier,
                                          const QString& identite) override {
        std::lock_guard<std::mutex> verrou(mutex);
        catalogues.push_back(catalogue.get());
        dossiers << dossier;
        identites << identite;
        return std::make_unique<Moteur>(this);
    }
    std::mutex mutex;
    // For comparing identities only; a catalogue listed here may have been destroyed since.
    std::vector<Catalog*> catalogues;
    QStringList dossiers, identites;
    MoteurSynchro::Envoi envoi;
    MoteurSynchro::Reception reception;
    std::atomic<bool> retenu{false};  // holds the send until released
    std::atomic<bool> lancer{false};  // the send throws
};

TEST_F(SynchroFenetreTest, SyncAsksForAMissingFolderAndReportsTheEngine) {
    {
        // A window of its own, in its own scope, since services are given at construction and
        // cannot be added to it later.
        testsservices::Fenetre w;
        EXPECT_FALSE(testsservices::entree(w.f, texte("Synchroniser le catalogue…"))->isEnabled())
            << "disabled without a sync service";
    }
    SynchroDouble service;
    Services avecSynchro;
    avecSynchro.synchro = testsfenetre::prete(service);
    testsservices::Fenetre w(avecSynchro);
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}}), 1);
    QAction* synchroniser = testsservices::entree(w.f, texte("Synchroniser le catalogue…"));
    ASSERT_TRUE(synchroniser->isEnabled());
    QTemporaryDir partage;
    // A stored folder that was never created, which has to be treated like no folder at all.
    QSettings().setValue(QStringLiteral("sync/dossier"), dossier.filePath(QStringLiteral("efface")));
    const QString fichierIdentite =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/machine-id");
    // Removed so that the first run has to make the identity, whatever an earlier run of the tests
    // left behind.
    QFile::remove(fichierIdentite);

    // The third case has a reception that would succeed, yet only the failed send is reported.
    // With 0 conflicts the part about conflicts is left out, and 3 against 1 covers the plural and
    // the singular.
    struct Cas {
        bool envoye, recu;
        int conflits;
        const char* attendu;
    } cas[] = {
        {true, true, 2, "Synchronisation terminée\u00a0: 3 champs envoyés, 1 appliqué en local · 2 conflits journalisés"},
        {true, true, 0, "Synchronisation terminée\u00a0: 3 champs envoyés, 1 appliqué en local"},
        {false, true, 0, "Synchronisation\u00a0: échec d'envoi (disque plein)"},
        {true, false, 0, "Synchronisation\u00a0: échec de réception (journal illisible)"},
    };
    bool premier = true;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        service.envoi = {c.envoye, QStringLiteral("disque plein"), 3};
        // The order is success, message, fields applied, conflicts. The message is filled in even
        // on success, where it is not part of the expected text.
        service.reception = {c.recu, QStringLiteral("journal illisible"), 1, c.conflits};
        testsservices::Utilisateur u;
        QStringList vu;
        // Only the first run gets an answer: the folder chosen there is stored and used by the
        // later ones.
        if (premier) u.fichier(partage.path(), &vu);  // the stored folder is gone: asked once
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        synchroniser->trigger();
        ASSERT_TRUE(u.attendre());
        if (premier) EXPECT_EQ(vu.value(0), texte("Dossier de synchronisation (partagé entre vos machines)"));
        premier = false;
        ASSERT_TRUE(w.attendreEtat(texte(c.attendu))) << testsservices::etat(w.f).toStdString();
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("sync/dossier")).toString(), partage.path());

    // What the pull wrote shows in the grid, listed again with its selection.
    ASSERT_TRUE(w.f.catalogue()->setRating(w.photo("a.jpg").id, 5));
    w.choisir({QStringLiteral("a.jpg")});
    // The last case of the table left the reception failing.
    service.reception.reussi = true;
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    synchroniser->trigger();
    ASSERT_TRUE(w.attendreEtat(texte("Synchronisation terminée")));
    // Both conditions are needed: no listing in progress, and the row showing the new rating. The
    // selection is checked only then, because listing again is what could lose it.
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] { return w.f.listeur()->enCours() == 0 && w.f.modele()->recordAt(0)->rating == 5; }, 5000));
    EXPECT_EQ(w.f.espaceBibliotheque().selectedRecords().size(), 1);

    // One run at a time, counted among the window's tasks until its end.
    service.retenu = true;
    synchroniser->trigger();
    // Refused with a message and without opening an engine, as the count of runs at the end
    // confirms.
    synchroniser->trigger();
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Synchronisation déjà en cours…")));
    EXPECT_EQ(w.f.tachesEnCours(), QStringList{texte("Synchronisation du catalogue")});
    service.retenu = false;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !ServicesTestAccess::synchroEnCours(w.f); }, 5000));
    EXPECT_TRUE(w.f.tachesEnCours().isEmpty());

    // A task that throws says why and does not keep the next one out.
    service.lancer = true;
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    {
        testsservices::Utilisateur u;
        // Starts at another value than the expected one, so the check below proves that it was
        // read from the box. Plain text matters because the message comes from outside and could
        // contain markup.
        Qt::TextFormat format = Qt::AutoText;
        u.boite(QStringLiteral("OK"), nullptr, nullptr, &format);
        synchroniser->trigger();
        ASSERT_TRUE(u.attendre());
        EXPECT_EQ(u.vus, QStringList{texte("Synchronisation / La tâche a échoué\u00a0: moteur")});
        EXPECT_EQ(format, Qt::PlainText);
    }
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Synchronisation\u00a0: échec (moteur)")))
        << testsservices::etat(w.f).toStdString();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !ServicesTestAccess::synchroEnCours(w.f); }, 5000));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 2000));
    // The same window then runs a normal sync, which shows that the failed one gave back its
    // place.
    service.lancer = false;
    synchroniser->trigger();
    ASSERT_TRUE(w.attendreEtat(texte("Synchronisation terminée")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !ServicesTestAccess::synchroEnCours(w.f); }, 5000));
    // Eight runs opened an engine: four from the table, one for the rating, one held, one that
    // threw and one after it. Taking off these 2 leaves the 6 checked next, and two more removals
    // leave the 4 of the table. The refused trigger added none.
    for (int i = 0; i < 2; ++i) {
        service.dossiers.removeLast();
        service.identites.removeLast();
    }
    ASSERT_EQ(service.dossiers.size(), 6);
    service.dossiers.removeLast();
    service.identites.removeLast();
    service.dossiers.removeLast();
    service.identites.removeLast();
    ASSERT_EQ(service.dossiers.size(), 4);
    EXPECT_EQ(service.dossiers.first(), partage.path());
    EXPECT_EQ(service.catalogues.front(), w.f.catalogue().get());
    // One machine identity, made on first use and kept in its file.
    EXPECT_FALSE(service.identites.first().isEmpty());
    // The four runs of the table, the failed ones included, carried the same identity, so it is
    // not made again for each run.
    EXPECT_EQ(service.identites.count(service.identites.first()), 4);
    QFile id(fichierIdentite);
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    // Trimmed so that a line end in the file does not count as a difference.
    EXPECT_EQ(QString::fromUtf8(id.readAll()).trimmed(), service.identites.first());
    id.remove();
}

// A sync that ends after another catalogue was opened wrote into the one it
// started with, which it held until then.
TEST_F(SynchroFenetreTest, ASyncKeepsTheCatalogueItStartedWith) {
    SynchroDouble service;
    Services avecSynchro;
    avecSynchro.synchro = testsfenetre::prete(service);
    QTemporaryDir autre;
    ASSERT_TRUE(autre.isValid());
    // An existing folder is stored, so the sync starts without asking and no user is needed.
    QSettings().setValue(QStringLiteral("sync/dossier"), dossier.path());
    service.envoi = {true, QString(), 3};
    service.reception = {true, QString(), 1, 0};
    testsservices::Fenetre w(avecSynchro);
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}}), 1);
    // A weak pointer watches the catalogue without keeping it alive, which a shared one in the
    // test would do.
    std::weak_ptr<Catalog> premier = w.f.catalogue();
    service.retenu = true;
    testsservices::entree(w.f, texte("Synchroniser le catalogue…"))->trigger();
    // Opens the second catalogue while the worker is blocked; from here on the window no longer
    // holds the first one.
    w.ouvrir(testsservices::catalogue(autre.path(), autre.path(), {{"b.jpg"}, {"c.jpg"}}), 2);
    EXPECT_FALSE(premier.expired()) << "held by the running sync";
    EXPECT_EQ(w.f.tachesEnCours(), QStringList{texte("Synchronisation du catalogue")});
    service.retenu = false;
    ASSERT_TRUE(w.attendreEtat(texte("Synchronisation terminée")));
    ASSERT_EQ(service.catalogues.size(), 1u);
    // The comparison of addresses is meaningful because the first catalogue was still alive when
    // the second was created, so the two cannot share one.
    EXPECT_NE(service.catalogues.front(), w.f.catalogue().get());
    // Waited for rather than checked at once, since the status may be shown shortly before the
    // last holder lets go.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return premier.expired(); }, 5000)) << "released once the sync has ended";
    // Two rows belong to the second catalogue; the first would show one.
    EXPECT_EQ(w.f.modele()->rowCount(), 2) << "the open catalogue's grid is left as it is";
    EXPECT_TRUE(w.f.tachesEnCours().isEmpty());
}

// ---- plug-ins

struct HoteDouble : HoteExtensions {
    QList<ExtensionConnue> liste;
    QStringList dossiersScannes{QStringLiteral("/a/plugins"), QStringLiteral("/b/plugins")};
    // Counts the openings of the dialog. It starts again from zero with a new host, so a total of
    // 3 also shows that one host served them all.
    int decouvertes = 0;
    QStringList appels;
    void decouvrir() override { ++decouvertes; }
    QList<ExtensionConnue> extensions() const override { return liste; }
    QStringList dossiers() const override { return dossiersScannes; }
    // Calls are kept as text in the order they come, with the switch as 0 or 1: "activer web 0" is
    // the plug-in "web" being turned off.
    void activer(const QString& id, bool active) override {
        appels << QStringLiteral("activer %1 %2").arg(id).arg(active);
    }
    void accorder(const QString& id, int permission) override {
        appels << QStringLiteral("accorder %1 %2").arg(id).arg(permission);
    }
    ResultatAppelExtension appeler(const QString&, const QString&, const QJsonObject&) override { return {}; }
};

TEST_F(SynchroFenetreTest, PluginsDialogListsThePluginsAndAppliesSwitchesAndPermissions) {
    // Set by the factory below. The window owns the host, so this pointer is valid only while the
    // window lives, and stays null until the host is created.
    HoteDouble* hote = nullptr;
    Services avecExtensions;
    avecExtensions.hoteExtensions = [&hote] {
        auto h = std::make_unique<HoteDouble>();
        hote = h.get();
        return h;
    };
    testsservices::Fenetre w(avecExtensions);
    QAction* extensions = testsservices::entree(w.f, texte("Extensions…"));
    ASSERT_TRUE(extensions->isEnabled());

    // No plug-in: one line naming the folders, neither checkable nor selectable.
    testsservices::Utilisateur u;
    QStringList lignes;
    QList<Qt::ItemFlags> drapeaux;
    // Reads every row before touching a check mark, then ends the dialog through its button box.
    // The texts and flags are therefore those the dialog opened with, not those left by the
    // changes.
    auto lire = [&](QDialog* d, bool appliquer, std::function<void(QListWidget*)> cocher) {
        auto* liste = d->findChild<QListWidget*>();
        for (int i = 0; i < liste->count(); ++i) {
            lignes << liste->item(i)->text();
            drapeaux << liste->item(i)->flags();
        }
        if (cocher) cocher(liste);
        auto* boutons = d->findChild<QDialogButtonBox*>();
        (appliquer ? boutons->button(QDialogButtonBox::Ok) : boutons->button(QDialogButtonBox::Cancel))->click();
    };
    // The answer runs while the dialog is open, so what it collects can be checked only after the
    // wait below.
    u.dialogue([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Extensions"));
        lire(d, true, nullptr);
    });
    extensions->trigger();
    ASSERT_TRUE(u.attendre());
    ASSERT_NE(hote, nullptr);
    EXPECT_EQ(lignes, QStringList{texte("Aucune extension trouvée (dossiers\u00a0: /a/plugins · /b/plugins)")});
    EXPECT_EQ(drapeaux.value(0), Qt::NoItemFlags);

    // Three states to display: a plug-in that is on, one that is off, and one whose manifest is
    // invalid and has no name, so that its identifier is shown instead. The two rows that list
    // permission 2 are the ones expected to say "réseau demandé"; the one with 1 alone shows
    // nothing more.
    hote->liste = {
        {QStringLiteral("web"), QStringLiteral("Envoi web"), QStringLiteral("1.2"),
         {QStringLiteral("export-post"), QStringLiteral("menu")}, {0, 2}, true, QString(), true},
        {QStringLiteral("renom"), QStringLiteral("Renommage"), QStringLiteral("0.3"), {QStringLiteral("export-post")},
         {1}, true, QString(), false},
        {QStringLiteral("casse"), QString(), QString(), {}, {2}, false, QStringLiteral("champ name manquant"), false},
    };
    // On OK the host is told the state of all three plug-ins, but a permission is granted only to
    // "renom", the one switched on, and only the one it lists. "web", switched off, is granted
    // nothing.
    const struct {
        bool appliquer;
        QStringList appels;
    } passes[] = {
        {false, {}},  // "Fermer" changes nothing
        {true,
         {QStringLiteral("activer web 0"), QStringLiteral("activer renom 1"), QStringLiteral("accorder renom 1"),
          QStringLiteral("activer casse 0")}},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.appliquer);
        lignes.clear();
        drapeaux.clear();
        hote->appels.clear();
        u.dialogue([&](QDialog* d) {
            lire(d, p.appliquer, [](QListWidget* liste) {
                // The marks are changed in both passes, so the pass that closes the dialog really
                // has changes to throw away.
                liste->item(0)->setCheckState(Qt::Unchecked);
                liste->item(1)->setCheckState(Qt::Checked);
            });
        });
        // Cleared so that the message about the update, expected only in the pass with OK, cannot
        // be left over from elsewhere.
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        extensions->trigger();
        ASSERT_TRUE(u.attendre());
        EXPECT_EQ(lignes, (QStringList{texte("Envoi web 1.2, export-post, menu  ·  réseau demandé"),
                                       QStringLiteral("Renommage 0.3, export-post"),
                                       texte("casse (manifeste invalide\u00a0: champ name manquant)  ·  réseau demandé")}));
        EXPECT_TRUE(drapeaux.value(0) & Qt::ItemIsUserCheckable);
        EXPECT_TRUE(drapeaux.value(0) & Qt::ItemIsEnabled);
        EXPECT_FALSE(drapeaux.value(2) & Qt::ItemIsEnabled) << "an invalid manifest cannot be checked";
        EXPECT_EQ(hote->appels, p.appels);
        EXPECT_EQ(testsservices::etat(w.f).contains(QStringLiteral("Extensions mises à jour")), p.appliquer);
    }
    // One opening for the empty list and one for each of the two passes.
    EXPECT_EQ(hote->decouvertes, 3) << "discovered again at each opening, one host";
}

// ---- Lightroom import

struct ImportLightroomDouble : ImportLightroom {
    // Both pointers lead into the service double, which outlives the import: the window owns this
    // object and drops it when it is done.
    std::atomic<bool>* termine;
    std::atomic<int>* rapports;
    bool annule = false;
    ImportLightroomDouble(std::atomic<bool>* t, std::atomic<int>* r) : termine(t), rapports(r) {}
    // Reports one step, 1 of 3, then waits until it is cancelled or told to finish, so the test
    // decides when and how the run ends. It has to be on a worker, since the test goes on
    // meanwhile.
    void executer(const std::function<void(int, int, const QString&)>& progression,
                  const std::atomic<bool>& annulation) override {
        progression(1, 3, QStringLiteral("dossiers"));
        while (!annulation.load() && !termine->load()) QThread::msleep(5);
        // Read after the loop, so a cancellation counts even if the finish flag is set as well.
        annule = annulation.load();
    }
    // The counts are the same for a cancelled run; only the success flag differs. 12 photos, 2
    // collections, 5 keywords and 1 stack give three plurals and one singular in the final text.
    Bilan bilan() const override {
        Bilan b;
        b.reussi = !annule;
        b.photos = 12;
        b.collections = 2;
        b.motsCles = 5;
        b.piles = 1;
        b.avertissements = avertissements;
        return b;
    }
    int avertissements = 0;
    // Where to hand over what the report receives; a null pointer means that it is not kept.
    ImportLightroom::Restauration* restauration = nullptr;
    bool* nouveauCatalogue = nullptr;
    QString* source = nullptr;
    // Shows nothing: it counts the report and passes the restore callback to the service double,
    // so the test can call it later as the report's button would.
    void montrerRapport(QWidget*, const QString& s, Restauration restaurer, bool nouveau) override {
        ++*rapports;
        if (restauration != nullptr) *restauration = std::move(restaurer);
        if (nouveauCatalogue != nullptr) *nouveauCatalogue = nouveau;
        if (source != nullptr) *source = s;
    }
};

struct LightroomDouble : ServiceImportLightroom {
    int dialogues = 0;
    // Watches the extracted copy without holding it, so it expires exactly when the window has let
    // go of it.
    std::weak_ptr<void> copie;
    std::atomic<bool> termine{false};
    std::atomic<int> rapports{0};
    QString cheminSource = QStringLiteral("/sauvegardes/Catalogue.lrcat");
    int avertissements = 0;
    ImportLightroom::Restauration restauration;
    bool nouveauCatalogue = false;
    QString sourceRapport;
    QStringList restaurations;  // "sur place <catalogue>" or "nouveau <target>"
    // What the restoration into a new catalogue returns; left null, it makes that restoration fail
    // with a message.
    std::shared_ptr<Catalog> nouveau;
    // Takes the place of the import dialog and answers at once. The integer stands for the
    // extracted copy: the choice holds the only lasting reference, so the moment it is released
    // can be observed. The import receives pointers into this service, which must therefore
    // outlive it.
    ChoixImportLightroom choisir(QWidget*, const std::shared_ptr<Catalog>&) override {
        ++dialogues;
        ChoixImportLightroom choix;
        choix.cheminCatalogue = cheminSource;
        auto zip = std::make_shared<int>(1);
        copie = zip;
        choix.copieZip = zip;
        auto import = std::make_unique<ImportLightroomDouble>(&termine, &rapports);
        import->avertissements = avertissements;
        import->restauration = &restauration;
        import->nouveauCatalogue = &nouveauCatalogue;
        import->source = &sourceRapport;
        choix.import = std::move(import);
        return choix;
    }
    // Records which catalogue it was asked to restore, which is what the test needs to know; the
    // archive itself is not read.
    bool restaurerArchive(Catalog& c, const QString& archive, QString*) override {
        restaurations << QStringLiteral("sur place ") + QString::fromStdString(c.catalogPath()) + QStringLiteral(" ") +
                             archive;
        return true;
    }
    // Returns the catalogue prepared by the test whatever the target, so the target is checked
    // through the recorded text.
    std::shared_ptr<Catalog> restaurerEnNouveauCatalogue(const QString& archive, const QString& cible,
                                                         QString* message) override {
        restaurations << QStringLiteral("nouveau ") + cible + QStringLiteral(" ") + archive;
        if (!nouveau) *message = QStringLiteral("archive illisible");
        return nouveau;
    }
};

TEST_F(SynchroFenetreTest, LightroomImportRunsOnItsThreadKeepsTheCopyAndCancels) {
    LightroomDouble service;
    Services avecLightroom;
    avecLightroom.importLightroom = testsfenetre::prete(service);
    {
        // Without an open catalogue there is nothing to import into: the box says so and the
        // import dialog is not reached.
        testsservices::Fenetre w(avecLightroom);
        testsservices::Utilisateur u;
        u.boite(QStringLiteral("OK"));
        testsservices::entree(w.f, texte("Importer un catalogue Lightroom…"))->trigger();
        ASSERT_TRUE(u.attendre());
        EXPECT_EQ(u.vus, QStringList{texte("Importer un catalogue Lightroom / Ouvrez d'abord un catalogue Ardelune.")});
        EXPECT_EQ(service.dialogues, 0);
    }
    testsservices::Fenetre w(avecLightroom);
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}}), 1);
    QAction* importer = testsservices::entree(w.f, texte("Importer un catalogue Lightroom…"));
    struct Cas {
        bool annuler;
        const char* attendu;
    } cas[] = {{true, "Import Lightroom annulé, ce qui était déjà importé est conservé."},
               {false, "Import Lightroom terminé\u00a0: 12 photos, 2 collections, 5 mots-clés, 1 pile"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        // Lowered before the trigger, otherwise the import would end before the checks made while
        // it runs.
        service.termine = false;
        const int avant = service.dialogues;
        importer->trigger();
        ASSERT_EQ(service.dialogues, avant + 1);
        ASSERT_TRUE(ServicesTestAccess::importLightroom(w.f));
        auto* progression = w.f.findChild<QProgressDialog*>(QStringLiteral("lrcatProgression"));
        ASSERT_NE(progression, nullptr);
        // The text comes from the worker's progress call and reaches the dialog through the event
        // loop, hence the wait. The maximum of 3 comes from the same call.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return progression->labelText() == QStringLiteral("Import Lightroom, dossiers"); },
                                    5000));
        EXPECT_EQ(progression->maximum(), 3);
        // A second trigger during the run must not even open the import dialog, which would build
        // another import.
        importer->trigger();
        EXPECT_EQ(service.dialogues, avant + 1) << "nothing while an import runs";
        EXPECT_FALSE(service.copie.expired()) << "the extracted copy stays while the import runs";
        if (c.annuler)
            emit progression->canceled();
        else
            service.termine = true;
        // The thread's handle goes back to null when its end has been handled; only then are the
        // copy and the final status checked.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !ServicesTestAccess::importLightroom(w.f); }, 5000));
        EXPECT_TRUE(service.copie.expired()) << "released once the thread has finished";
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte(c.attendu))) << testsservices::etat(w.f).toStdString();
    }
    // The cancelled run did not complete: its report opens; the completed
    // one has nothing to review.
    EXPECT_EQ(service.rapports.load(), 1);
}

TEST_F(SynchroFenetreTest, LightroomReportRestoresOnlyIntoTheImportsCatalogue) {
    LightroomDouble service;
    Services avecLightroom;
    avecLightroom.importLightroom = testsfenetre::prete(service);
    testsservices::Fenetre w(avecLightroom);
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}}), 1);
    // Kept as a path, so the checks below still work once another catalogue has replaced this one.
    const std::string importe = w.f.catalogue()->catalogPath();
    QAction* importer = testsservices::entree(w.f, texte("Importer un catalogue Lightroom…"));
    // Runs a whole import that ends at once, since the finish flag is already up. It waits for the
    // thread to be gone and for one more report than before, because the earlier reports stay
    // counted.
    const auto lancer = [&](const QString& source) {
        service.cheminSource = source;
        service.avertissements = 1;  // something to review: the report opens
        service.termine = true;
        const int avant = service.rapports.load();
        importer->trigger();
        return arl_attente::attendreQue([&] { return !ServicesTestAccess::importLightroom(w.f) && service.rapports > avant; },
                               5000);
    };
    ASSERT_TRUE(lancer(QStringLiteral("/sauvegardes/Catalogue.lrcat")));
    EXPECT_FALSE(service.nouveauCatalogue);
    EXPECT_EQ(service.sourceRapport, QStringLiteral("/sauvegardes/Catalogue.lrcat"));
    // The callback outlives the import, as a report may stay open long after the thread has
    // finished.
    ASSERT_TRUE(service.restauration);
    QString erreur;
    EXPECT_TRUE(service.restauration(QStringLiteral("/a/avant.ar-recovery"), &erreur)) << erreur.toStdString();
    // The catalogue restored is the one the import wrote to, in place, with the archive passed on
    // unchanged.
    EXPECT_EQ(service.restaurations, QStringList{QStringLiteral("sur place ") + QString::fromStdString(importe) +
                                                 QStringLiteral(" /a/avant.ar-recovery")});
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Catalogue restauré dans son état d'avant l'import Lightroom.")));

    // Another catalogue open: the archive is never poured into it.
    const ImportLightroom::Restauration restaurer = service.restauration;
    // The helper gives its catalogue a fixed file name, so a second one needs another folder; in
    // the same one it would be the first catalogue again.
    ASSERT_TRUE(QDir().mkpath(dossier.path() + QStringLiteral("/autre")));
    w.ouvrir(testsservices::catalogue(dossier.path() + QStringLiteral("/autre"), dossier.path(), {{"b.jpg"}}), 1);
    ASSERT_NE(w.f.catalogue()->catalogPath(), importe);
    EXPECT_FALSE(restaurer(QStringLiteral("/a/avant.ar-recovery"), &erreur));
    EXPECT_EQ(erreur, texte("Le catalogue de cet import n'est plus ouvert\u00a0: rouvrez-le pour le restaurer."));
    // Still 1: the refusal came before the service was called.
    EXPECT_EQ(service.restaurations.size(), 1);

    // A cloud library restores into a new catalogue (its extension in any
    // case, as the import takes it), refused while an import waits, then
    // created under the name typed (".ar-recovery" added) and opened.
    ASSERT_TRUE(lancer(QStringLiteral("/nuage/Bibliotheque.MCAT")));
    EXPECT_TRUE(service.nouveauCatalogue);
    // Lowered between the two runs, so the second one has to set it by itself for the lower-case
    // extension.
    service.nouveauCatalogue = false;
    ASSERT_TRUE(lancer(QStringLiteral("/nuage/bibliotheque.mcat")));
    EXPECT_TRUE(service.nouveauCatalogue);
    // Puts an import in the queue without running it; the restoration has to be refused for a
    // waiting import as well. The queue is emptied right after the check.
    ServicesTestAccess::mettreImportEnFile(w.f, true);
    EXPECT_FALSE(service.restauration(QStringLiteral("/a/nuage.ar-recovery"), &erreur));
    EXPECT_EQ(erreur, texte("Attendez la fin du travail en cours avant de restaurer une copie."));
    ServicesTestAccess::mettreImportEnFile(w.f, false);
    const QString nouveauChemin = dossier.path() + QStringLiteral("/restaure.vtcat");
    // Created at a path that differs from the name typed below. What the window opens must
    // therefore be the catalogue the service returned, which the last check compares by identity.
    service.nouveau = std::shared_ptr<Catalog>(Catalog::open(nouveauChemin.toStdString()).release());
    ASSERT_TRUE(service.nouveau);
    testsservices::Utilisateur u;
    // Answers by hand rather than through fichier(), to accept in another way: accept() is called
    // by name because it is protected in QFileDialog, and queued so that it runs after this answer
    // has returned.
    u.reponses.push_back([&](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        if (d == nullptr) return false;
        d->selectFile(dossier.path() + QStringLiteral("/Restaure.AR-RECOVERY"));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        return true;
    });
    EXPECT_TRUE(service.restauration(QStringLiteral("/a/nuage.ar-recovery"), &erreur)) << erreur.toStdString();
    // The record holds the target first and the archive second. The extension is added even though
    // the typed name already ends with the same letters in capitals.
    EXPECT_EQ(service.restaurations.last(), QStringLiteral("nouveau ") + dossier.path() +
                                                QStringLiteral("/Restaure.AR-RECOVERY.ar-recovery /a/nuage.ar-recovery"));
    EXPECT_EQ(w.f.catalogue(), service.nouveau);
}

} // namespace
} // namespace vantorel
