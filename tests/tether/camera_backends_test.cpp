/*
 * Checks the camera side of tethered shooting: the backend on libgphoto2, the functions that name
 * received files, and the simulated backend, alone and under the engine. No camera has to be
 * plugged in: the library's directory driver on a temporary folder plays that part. Engine tests
 * set the download folder, attach their spies before start() so that no early signal is missed,
 * wait on them with a time limit, then compare counts and arguments.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gphoto2/gphoto2.h>
#include <gphoto2/gphoto2-version.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <unistd.h>

#include "tests/tether/tether_support.h"
#include "tether/gphoto_backend.h"
#include "tether/nommage_reception.h"
#include "tether/simulated_backend.h"
#include "tether/tether_engine.h"

using namespace vantorel::tether;

namespace {

const QString kAucun = QStringLiteral(
    "Aucun boitier detecte. Verifiez le cable USB et que l'appareil est en mode « PC Remote » (allume, deverrouille).");

TEST(GphotoBackend, NoCameraGivesAnEmptyListWithoutError) {
    GphotoCameraBackend b;
    // Filled beforehand, so that an empty string at the end proves detect() cleared it and did not
    // merely leave it alone.
    QString erreur = QStringLiteral("avant");
    EXPECT_TRUE(b.detect(&erreur).isEmpty());
    EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
    EXPECT_EQ(b.name(), QStringLiteral("libgphoto2"));
    EXPECT_EQ(b.liveView(), LiveViewInconnu);
}

// The second turn of the loop shows that a run that found nothing leaves the engine ready for
// another. The spies live through both turns, so the expected counts are totals: 1 after the first
// run, 2 after the second.
TEST(GphotoBackend, EngineWithoutCameraReportsOnceAndCanStartAgain) {
    arl_tether::application();
    QTemporaryDir dir;
    TetherEngine engine(std::make_unique<GphotoCameraBackend>());
    engine.setDownloadDir(dir.path());
    QSignalSpy erreurs(&engine, &TetherEngine::errorOccurred);
    QSignalSpy detectes(&engine, &TetherEngine::camerasDetected);
    QSignalSpy connectes(&engine, &TetherEngine::connected);
    QSignalSpy deconnectes(&engine, &TetherEngine::disconnected);
    for (int essai = 1; essai <= 2; ++essai) {
        engine.start();
        ASSERT_TRUE(arl_tether::auMoins(erreurs, essai, 10000));
        ASSERT_TRUE(arl_tether::attendreQue([&] { return !engine.isRunning(); }, 10000));
        engine.stop();
        EXPECT_EQ(erreurs.count(), essai);
        EXPECT_EQ(erreurs.last().at(0).toString(), kAucun);
        ASSERT_TRUE(arl_tether::attendreQue([&] { return (detectes.count()) == (essai); }, 5000));
        EXPECT_TRUE(detectes.last().at(0).toStringList().isEmpty());
    }
    EXPECT_EQ(connectes.count(), 0);
    EXPECT_EQ(deconnectes.count(), 0);
}

TEST(GphotoBackend, VersionIsTheLibrarysFirstShortEntry) {
    const char** v = gp_library_version(GP_VERSION_SHORT);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v[0], nullptr);
    EXPECT_EQ(gphotoVersion(), QString::fromUtf8(v[0]));
    EXPECT_TRUE(gphotoAvailable());
}

// Plain detection does not report this folder, and connect() refuses the port; the subclass below
// reports its folder and the same kind of port connects.
TEST(GphotoBackend, DiskPortWithoutAbilitiesFailsWithTheLibrarysReason) {
    QTemporaryDir cam, recu;
    GphotoCameraBackend b;
    QString erreur;
    EXPECT_FALSE(b.connect(QStringLiteral("disk:") + cam.path(), recu.path() + QStringLiteral("/in"), &erreur));
    // Only the opening words and the closing bracket of the message are compared, since the reason
    // between them is the library's.
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("connexion au boitier impossible (cable ? boitier en mode « PC Remote "
                                                 "» ? deja utilise par une autre application ?) (")))
        << erreur.toStdString();
    EXPECT_TRUE(erreur.endsWith(QLatin1Char(')')));
    EXPECT_FALSE(b.isConnected());
    // The reception folder is made before the camera is tried, so it exists even after the
    // failure.
    EXPECT_TRUE(QFileInfo(recu.path() + QStringLiteral("/in")).isDir());
    EXPECT_TRUE(b.connectedModel().isEmpty());
}

// Such a port is refused as well (previous test); getting the folder's message shows that the
// folder is looked at before the port. The path is appended to the message, hence nothing after
// the colon for an empty one.
TEST(GphotoBackend, EmptyDownloadFolderFailsFirst) {
    GphotoCameraBackend b;
    QString erreur;
    EXPECT_FALSE(b.connect(QStringLiteral("disk:/tmp"), QString(), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("dossier de reception introuvable ou non creable : "));
}

// The real backend, whose detection also reports the camera library's
// directory driver on one folder, as a plugged camera would be reported.
class DossierCommeBoitier : public GphotoCameraBackend {
public:
    explicit DossierCommeBoitier(QString port) : port_(std::move(port)) {}
    QList<CameraDetectee> detect(QString* error) override {
        QList<CameraDetectee> l = GphotoCameraBackend::detect(error);
        // The model name must be the one libgphoto2 gives its own directory driver, as
        // connectedModel() confirms below.
        l.append({QStringLiteral("Directory Browse"), port_});
        return l;
    }

private:
    QString port_;
};

// First the backend alone, then the same object under the engine. It is disconnected in between,
// so the engine makes its own connection and sends its own signal.
TEST(GphotoBackend, DirectoryDriverConnectsAndItsEventErrorEndsTheRunAfterTen) {
    arl_tether::application();
    QTemporaryDir cam, recu;
    auto backend = std::make_unique<DossierCommeBoitier>(QStringLiteral("disk:") + cam.path());
    GphotoCameraBackend* b = backend.get();
    QString erreur;
    ASSERT_TRUE(b->connect(QStringLiteral("disk:") + cam.path(), recu.path(), &erreur)) << erreur.toStdString();
    EXPECT_TRUE(b->isConnected());
    EXPECT_EQ(b->connectedModel(), QStringLiteral("Directory Browse"));
    // A second connect changes nothing.
    EXPECT_TRUE(b->connect(QStringLiteral("disk:/ailleurs"), QString(), &erreur));
    // An empty folder makes a fresh backend fail, as tested above; here the existing connection
    // wins over the arguments.
    EXPECT_TRUE(erreur.isEmpty());
    // The directory driver has no event wait, so the error comes back at once instead of after the
    // 50 ms. The event is kept because the engine's last message quotes its text.
    const CameraEvent e = b->nextEvent(50, QStringLiteral("capture_0001"));
    EXPECT_EQ(e.kind, CameraEvent::Erreur);
    EXPECT_EQ(e.message, QStringLiteral("ecoute du boitier interrompue") + suffixeGphoto(GP_ERROR_NOT_SUPPORTED));
    QImage image;
    EXPECT_FALSE(b->capturePreview(&image, &erreur));
    EXPECT_EQ(erreur, b->liveView() == LiveViewNon ? QStringLiteral("ce boitier n'expose pas de Live View")
                                                   : erreur);
    b->disconnect();
    EXPECT_FALSE(b->isConnected());
    EXPECT_EQ(b->nextEvent(0, {}).message, QStringLiteral("aucun boitier connecte"));
    EXPECT_FALSE(b->trigger(&erreur));
    EXPECT_EQ(erreur, QStringLiteral("declenchement impossible : aucun boitier connecte"));

    // Through the engine: the immediate error ends the run after ten in a row.
    TetherEngine engine(std::move(backend));
    engine.setDownloadDir(recu.path());
    QSignalSpy erreurs(&engine, &TetherEngine::errorOccurred);
    QSignalSpy connectes(&engine, &TetherEngine::connected);
    QSignalSpy deconnectes(&engine, &TetherEngine::disconnected);
    engine.start();
    ASSERT_TRUE(arl_tether::auMoins(deconnectes, 1, 20000));
    ASSERT_TRUE(arl_tether::attendreQue([&] { return !engine.isRunning(); }, 5000));
    EXPECT_EQ(connectes.count(), 1);
    // The closing message is within the limit, not on top of it: were it an extra signal, the
    // count would be kErreursAvantArret + 1.
    ASSERT_EQ(erreurs.count(), TetherEngine::kErreursAvantArret);
    EXPECT_EQ(erreurs.last().at(0).toString(),
              QStringLiteral("boitier perdu, capture arretee (%1)").arg(e.message));
    engine.stop();
}

// One name as a camera could give it and the extension expected from it; an empty expectation
// means the name's ending is refused. Both are UTF-8.
struct CasExtension {
    const char* nom;
    const char* attendu;
};

TEST(CaptureNaming, ExtensionIsLettersAndDigitsOnly) {
    // The text after the last dot counts, put in lower case, and it must be short and made of
    // ASCII letters or digits: the eight of "12345678" pass, the ten of "toolongext" do not. For
    // "x./../../y" that text is "/y", refused for its slash, which keeps path pieces out of the
    // file name. The name ending in a line feed is there because a pattern closed by $ could
    // accept it.
    const CasExtension cas[] = {{"IMG_0001.CR3", "cr3"},   {"DSC.NEF", "nef"},       {"sans_point", ""},
                                {"x./../../y", ""},       {"a.b/c", ""},            {"a.jpg\n", ""},
                                {"a.toolongext", ""},     {"a.12345678", "12345678"}, {"a.", ""},
                                {"a.j-g", ""},            {"..", ""},               {"a.\xc3\xa9", ""}};
    for (const auto& c : cas)
        EXPECT_EQ(extensionSure(QString::fromUtf8(c.nom)), QString::fromUtf8(c.attendu)) << c.nom;
}

// reserverNomRecu creates the file and hands back both its path and an open descriptor, which the
// caller must close. A name already taken gets a number before the extension: capture_0001.cr3,
// then capture_0001-1.cr3.
TEST(CaptureNaming, TakenNamesGetANumberAndHostileBasesAreRefused) {
    QTemporaryDir dir;
    int fd = -1;
    QString erreur;
    const QString premier = reserverNomRecu(dir.path(), QStringLiteral("capture_0001"), QStringLiteral("cr3"), &fd, &erreur);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ecrireTout(fd, "abc", 3));
    ::close(fd);
    EXPECT_EQ(QFileInfo(premier).fileName(), QStringLiteral("capture_0001.cr3"));
    const QString second = reserverNomRecu(dir.path(), QStringLiteral("capture_0001"), QStringLiteral("cr3"), &fd, &erreur);
    ::close(fd);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("capture_0001-1.cr3"));
    const QString sansExt = reserverNomRecu(dir.path(), QStringLiteral("capture_0002"), QString(), &fd, &erreur);
    ::close(fd);
    EXPECT_EQ(QFileInfo(sansExt).fileName(), QStringLiteral("capture_0002"));
    QFile f(premier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));  // not overwritten
    for (const char* hostile : {"../y", "x/../../y", "..", ".", ""}) {
        erreur.clear();
        EXPECT_TRUE(reserverNomRecu(dir.path(), QString::fromUtf8(hostile), QString(), &fd, &erreur).isEmpty()) << hostile;
        // Before the first refusal fd still held the number of a closed file, so -1 shows that a
        // refusal resets it.
        EXPECT_EQ(fd, -1);
        EXPECT_FALSE(erreur.isEmpty());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(CaptureNaming, AllNumberedNamesTakenFailsInsteadOfOverwriting) {
    // In memory when it can be: the limit takes 100,000 names.
    QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                          ? QStringLiteral("/dev/shm/arl-capture-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/arl-capture-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QByteArray racine = QFile::encodeName(dir.path());
    // The names are links to a few empty files: one inode for tens of
    // thousands of names, made and removed in less time.
    QByteArray source;
    // i = 0 makes p.jpg and 1 to 99999 make p-1.jpg to p-99999.jpg: 100,000 names, enough to use
    // up what reserverNomRecu tries.
    for (int i = 0; i <= 99999; ++i) {
        const QByteArray nom = racine + (i == 0 ? QByteArray("/p.jpg") : "/p-" + QByteArray::number(i) + ".jpg");
        // A file system limits the links to one file (65,000 on ext4). When link() fails for that
        // reason, a new empty file is made and serves as the source of the next names. The first
        // turn has no source yet and goes the same way. Another failure stops the test, and errno
        // must be read before a further call can change it.
        if (!source.isEmpty() && ::link(source.constData(), nom.constData()) == 0) continue;
        ASSERT_TRUE(source.isEmpty() || errno == EMLINK) << nom.constData();
        FILE* f = fopen(nom.constData(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        source = nom;
    }
    int fd = -1;
    QString erreur;
    EXPECT_TRUE(reserverNomRecu(dir.path(), QStringLiteral("p"), QStringLiteral("jpg"), &fd, &erreur).isEmpty());
    EXPECT_EQ(fd, -1);
    EXPECT_TRUE(erreur.contains(QStringLiteral("sont pris"))) << erreur.toStdString();
    // Names linked to this file share its bytes, so a write through one of them would show as a
    // size here.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/p.jpg")).size(), 0);
}

TEST(SimulatedBackend, ShotsComeInOrderThenATimeOut) {
    arl_tether::application();
    QTemporaryDir dir;
    SimulatedCameraBackend b(120, 80);
    QString erreur;
    EXPECT_FALSE(b.trigger(&erreur));
    EXPECT_EQ(erreur, QStringLiteral("declenchement impossible : simulation non connectee"));
    EXPECT_EQ(b.nextEvent(0, {}).message, QStringLiteral("simulation non connectee"));
    EXPECT_FALSE(b.connect({}, QString(), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("dossier de reception vide (simulation)"));
    ASSERT_TRUE(b.connect({}, dir.path(), &erreur));
    EXPECT_EQ(b.liveView(), LiveViewOui);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.trigger(&erreur));
    QStringList noms;
    for (int i = 0; i < 3; ++i) {
        // The base name is chosen per call. The last turn passes none and the backend falls back
        // on SIM_ and the shot's number, 3.
        const CameraEvent e = b.nextEvent(100000, i == 2 ? QString() : QStringLiteral("capture_%1").arg(i + 1));
        ASSERT_EQ(e.kind, CameraEvent::Fichier) << e.message.toStdString();
        noms << QFileInfo(e.path).fileName();
        EXPECT_EQ(QImage(e.path).size(), QSize(120, 80));
    }
    EXPECT_EQ(noms, (QStringList{"capture_1.jpg", "capture_2.jpg", "SIM_0003.jpg"}));
    EXPECT_EQ(b.nextEvent(1, {}).kind, CameraEvent::Rien);
    ASSERT_TRUE(b.trigger(&erreur));
    b.disconnect();
    ASSERT_TRUE(b.connect({}, dir.path(), &erreur));
    ASSERT_TRUE(b.trigger(&erreur));
    EXPECT_EQ(QFileInfo(b.nextEvent(0, {}).path).fileName(), QStringLiteral("SIM_0005.jpg"));  // 4 dropped, not reused
}

TEST(SimulatedBackend, TestImageAndPreviewFrames) {
    arl_tether::application();
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("t.jpg"));
    QString erreur;
    ASSERT_TRUE(SimulatedCameraBackend::writeTestJpeg(chemin, 7, 1200, 800, &erreur));
    const QImage img(chemin);
    ASSERT_EQ(img.size(), QSize(1200, 800));
    // JPEG is lossy, so colours are compared to within 11 per channel.
    const auto proche = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
    };
    // The disc's centre is the middle of the image, (600, 400). x = 410 is 190 pixels away and y =
    // 210 as well, both inside; x = 390 is 210 away and shows the background.
    EXPECT_TRUE(proche(img.pixelColor(410, 400), QColor(0xd2, 0xaa, 0x5a)));  // inside the disc of radius 200
    EXPECT_TRUE(proche(img.pixelColor(600, 210), QColor(0xd2, 0xaa, 0x5a)));
    EXPECT_FALSE(proche(img.pixelColor(390, 400), QColor(0xd2, 0xaa, 0x5a)));
    EXPECT_TRUE(proche(img.pixelColor(5, 2), QColor(0x26, 0x2a, 0x30)));
    EXPECT_TRUE(proche(img.pixelColor(5, 797), QColor(0x78, 0x7c, 0x82)));
    EXPECT_FALSE(SimulatedCameraBackend::writeTestJpeg(dir.filePath(QStringLiteral("absent/t.jpg")), 1, 10, 10, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("echec d'ecriture du JPEG simule (%1)").arg(dir.filePath(QStringLiteral("absent/t.jpg"))));
    EXPECT_EQ(SimulatedCameraBackend::previewFrame(90), SimulatedCameraBackend::previewFrame(0));
    EXPECT_NE(SimulatedCameraBackend::previewFrame(1), SimulatedCameraBackend::previewFrame(0));
    EXPECT_EQ(SimulatedCameraBackend::previewFrame(3).size(), QSize(640, 426));
}

// The engine on the simulated camera.
class EngineSimule : public ::testing::Test {
protected:
    void SetUp() override {
        arl_tether::application();
        engine = std::make_unique<TetherEngine>(std::make_unique<SimulatedCameraBackend>(64, 48));
        engine->setDownloadDir(dir.path());
        recus = std::make_unique<QSignalSpy>(engine.get(), &TetherEngine::fileReceived);
        connectes = std::make_unique<QSignalSpy>(engine.get(), &TetherEngine::connected);
    }
    QString nomRecu(int i) const { return QFileInfo(recus->at(i).at(0).toString()).fileName(); }
    // Members go away in reverse order: the spies, then the engine, then the folder it writes to.
    QTemporaryDir dir;
    std::unique_ptr<TetherEngine> engine;
    std::unique_ptr<QSignalSpy> recus, connectes;
};

TEST_F(EngineSimule, ThreeTriggersGiveNumberedFilesInOrder) {
    engine->start();
    ASSERT_TRUE(arl_tether::auMoins(*connectes, 1, 5000));
    EXPECT_TRUE(connectes->at(0).at(1).toBool());
    // Each file is awaited before the next request, because requests pending together may count as
    // one (see the next test).
    for (int i = 1; i <= 3; ++i) {
        engine->requestTrigger();
        ASSERT_TRUE(arl_tether::attendreQue([&] { return (recus->count()) == (i); }, 5000));
        EXPECT_EQ(recus->at(i - 1).at(1).toInt(), i);
    }
    EXPECT_EQ(nomRecu(0), QStringLiteral("capture_0001.jpg"));
    EXPECT_EQ(nomRecu(1), QStringLiteral("capture_0002.jpg"));
    EXPECT_EQ(nomRecu(2), QStringLiteral("capture_0003.jpg"));
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(EngineSimule, RequestsBeforeConnectingCountOnceAndNumberingGoesOn) {
    QSignalSpy deconnectes(engine.get(), &TetherEngine::disconnected);
    engine->requestTrigger();
    engine->requestTrigger();
    engine->start();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return (recus->count()) == (1); }, 5000));
    // A later trigger gives the second shot: the two early requests made one.
    engine->requestTrigger();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return (recus->count()) == (2); }, 5000));
    EXPECT_EQ(nomRecu(1), QStringLiteral("capture_0002.jpg"));
    engine->stop();
    EXPECT_EQ(deconnectes.count(), 1);
    engine->start();
    ASSERT_TRUE(arl_tether::auMoins(*connectes, 2, 5000));
    engine->requestTrigger();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return (recus->count()) == (3); }, 5000));
    // Numbering belongs to the engine, not to one run: the restart goes on at 3 and overwrites
    // nothing.
    EXPECT_EQ(nomRecu(2), QStringLiteral("capture_0003.jpg"));
    EXPECT_EQ(engine->captureCount(), 3);
    engine->stop();
    engine->stop();  // idle: at once
}

TEST_F(EngineSimule, PreviewFramesKeepTheInterval) {
    // Values below 10 ms, negative ones included, are raised to 10.
    engine->setLiveViewIntervalMs(0);
    EXPECT_EQ(engine->liveViewIntervalMs(), 10);
    engine->setLiveViewIntervalMs(-5);
    EXPECT_EQ(engine->liveViewIntervalMs(), 10);
    engine->setLiveViewIntervalMs(450);
    QSignalSpy trames(engine.get(), &TetherEngine::previewFrame);
    QList<qint64> arrivees;
    QElapsedTimer montre;
    montre.start();
    // The time is noted when the signal is delivered, so two notes can lie a little closer
    // together than the frames were. Hence the 60 ms allowed below: gaps of 390 ms and more pass.
    QObject::connect(engine.get(), &TetherEngine::previewFrame, engine.get(),
                     [&] { arrivees << montre.elapsed(); });
    engine->setLiveViewEnabled(true);
    engine->start();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return trames.count() >= 3; }, 10000));
    engine->stop();
    for (int i = 1; i < arrivees.size(); ++i) EXPECT_GE(arrivees[i] - arrivees[i - 1], 450 - 60) << i;
    const QImage a = trames.at(0).at(0).value<QImage>();
    const QImage b = trames.at(1).at(0).value<QImage>();
    EXPECT_EQ(a.size(), QSize(640, 426));
    EXPECT_NE(a, b);
}

}  // namespace
