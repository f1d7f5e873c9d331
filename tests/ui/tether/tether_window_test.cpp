/*
 * Exercises the tether window and the import beneath it from end to end: a simulated camera, real
 * catalogues in temporary folders and a real HTTP request to the review server. Each test calls
 * application() first, since widgets need a living QApplication and the settings must already
 * point away from the user's own. Captures are handed to onFileReceived or come from the demo's
 * camera, then travel through importerCapture into the catalogue and on to the review. Much of
 * that ends later than the call that began it, so the tests wait on a signal count, a log line or
 * a widget's state before they check results. Widgets are reached by object name and the log by
 * its exact French text, so changing either in the window means changing it here.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/tether/tether_support.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "engine/model/develop_params.h"
#include "tether/capture_import.h"
#include "tether/review_server.h"
#include "tether/simulated_backend.h"
#include "tether/tether_engine.h"
#include "ui/tasks/taches.h"
#include "ui/tether/tether_window.h"

using namespace vantorel;

namespace {

// QApplication keeps a reference to argc and the argv pointer for its whole life, so both sit at
// namespace scope and not in the function that builds it. The array ends with a null pointer, as
// argv does.
int gArgc = 1;
char gArg0[] = "vt_ui_tether_tests";
char* gArgv[2] = {gArg0, nullptr};

// Built on the first call by the static's initialiser; later calls return the same object, so
// tests may run in any order or alone.
QApplication& application() {
    static QApplication* app = [] {
        // Has to be set before the constructor, which loads the platform plugin. A value already
        // in the environment wins, so the tests can still be shown on a real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, so the folder lasts as long as the application that reads and writes settings in
        // it.
        static QTemporaryDir reglages;
        // The two calls work together: the path below applies to the INI format alone, and a
        // default-constructed QSettings would otherwise use the native format and miss it.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QApplication(gArgc, gArgv);  // kept to the end, as test programs do
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("tether"));
        // Set before a window exists, and matched by liste(), which connects to the loopback
        // address.
        tether::ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
        return a;
    }();
    return *app;
}

// Searches the whole widget tree. The result is null when the name is unknown or the widget has
// another type, and callers use it without a check.
template <class T>
T* enfant(QWidget& w, const char* nom) {
    return w.findChild<T*>(QString::fromLatin1(nom));
}

// Sends a bare GET and returns the body of the reply, or nothing when the connection fails. The
// waits block without running this thread's event loop, so the answer has to come from another
// thread.
QByteArray liste(quint16 port, const QString& jeton) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write("GET /list?t=" + jeton.toLatin1() + " HTTP/1.1\r\n\r\n");
    // The loop ends when the server closes the connection, or after 5 s of silence if it keeps it
    // open.
    QByteArray recu;
    while (s.waitForReadyRead(5000)) recu += s.readAll();
    // The body starts after the first blank line. In "HTTP/1.1 200 OK\r\n\r\n[]" the separator is
    // found at 15, so the text from 19 on, "[]", is returned.
    return recu.mid(recu.indexOf("\r\n\r\n") + 4);
}

TEST(TetherWindow, DemoImportsTheFirstShotAndOffersItToTheReview) {
    application();
    // The caller owns the window that demo() returns.
    std::unique_ptr<TetherWindow> w(TetherWindow::demo());
    // Attached once demo() has returned, so the first import has to be reported later, from the
    // event loop; a signal sent inside demo() would be missed here.
    QSignalSpy importees(w.get(), &TetherWindow::captureImported);
    ASSERT_TRUE(arl_tether::attendreQue([&] { return importees.count() >= 1; }, 10000));
    // The signal carries the photo's id first and the path of the imported file second.
    const qint64 id = importees.at(0).at(0).toLongLong();
    const QString final = importees.at(0).at(1).toString();
    EXPECT_TRUE(QFileInfo(final).fileName().startsWith(QStringLiteral("PDV_"))) << final.toStdString();
    EXPECT_EQ(QFileInfo(final).absolutePath(), w->receiveFolder());
    EXPECT_TRUE(w->receiveFolder().endsWith(QStringLiteral("/Capture")));
    ASSERT_NE(w->catalog(), nullptr);
    const auto photo = w->catalog()->photoById(id);
    ASSERT_TRUE(photo.has_value());
    engine::DevelopParams lu;
    std::string erreur;
    ASSERT_TRUE(engine::fromCatalogJson(photo->develop_params.str(), &lu, &erreur)) << erreur;
    EXPECT_DOUBLE_EQ(lu.exposure, 0.5);
    EXPECT_EQ(QString::fromStdString(photo->file_path.str()), final);
    // The staged file is still there after the import: the receive folder gets a copy.
    EXPECT_TRUE(QFileInfo::exists(w->stagingDir() + QStringLiteral("/capture_0001.jpg")));
    EXPECT_TRUE(w->logText().contains(QStringLiteral("Insere au catalogue (id %1) : %2").arg(id).arg(QFileInfo(final).fileName())))
        << w->logText().toStdString();
    EXPECT_TRUE(w->logText().contains(QStringLiteral("Mode SIMULATION")));
    // The text before the colon ends in a no-break space; an ordinary space would fail the
    // comparison.
    EXPECT_EQ(enfant<QLabel>(*w, "tetherCount")->text(), QStringLiteral("Captures recues\u00a0: 1"));
    EXPECT_FALSE(enfant<QLabel>(*w, "tetherLastCapture")->pixmap().isNull());
    EXPECT_EQ(enfant<QPushButton>(*w, "tetherConnect")->text(), QStringLiteral("Deconnecter"));
    EXPECT_TRUE(enfant<QCheckBox>(*w, "tetherLiveView")->isChecked());
    // In the catalogue, with the inherited exposure.
    tether::ReviewServer* s = w->reviewServer();
    // The server may still be starting when the first capture arrives; its port and token are read
    // only once it runs.
    ASSERT_TRUE(arl_tether::attendreQue([&] { return s->isRunning(); }, 5000));
    EXPECT_TRUE(enfant<QLabel>(*w, "tetherAddress")->text().contains(s->sessionToken()));
    EXPECT_FALSE(enfant<QLabel>(*w, "tetherQr")->pixmap().isNull());
    const QByteArray l = liste(s->port(), s->sessionToken());
    // Only the start of the list is compared. The closing brace after the number matters: without
    // it, id 1 would also accept 12.
    EXPECT_TRUE(l.startsWith("[{\"caption\":\"" + QFileInfo(final).fileName().toUtf8() + "\",\"heart\":false,\"id\":" +
                             QByteArray::number(id) + "}"))
        << l.constData();
    // The live view shows frames.
    ASSERT_TRUE(arl_tether::attendreQue([&] { return !enfant<QLabel>(*w, "tetherLiveViewPicture")->pixmap().isNull(); }, 5000));
    // A second trigger from the button gives a second capture.
    enfant<QPushButton>(*w, "tetherTrigger")->click();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return importees.count() >= 2; }, 10000));
    // Read straight after the signal, so a capture must be offered to the review before the event
    // loop comes back to this test.
    EXPECT_EQ(s->captureCount(), 2);
    // The same button now disconnects. Label and trigger are checked with no wait, so the window
    // must update both within the click.
    enfant<QPushButton>(*w, "tetherConnect")->click();
    EXPECT_EQ(enfant<QPushButton>(*w, "tetherConnect")->text(), QStringLiteral("Se connecter"));
    EXPECT_FALSE(enfant<QPushButton>(*w, "tetherTrigger")->isEnabled());
}

// Calls the import directly, with no window and no task, so its result can be read at once.
TEST(TetherWindow, DemoPhotoCarriesTheInheritedExposure) {
    application();
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> c = Catalog::createSession(dir.path().toStdString(), "s", &erreur);
    ASSERT_NE(c, nullptr) << erreur;
    const QString source = dir.filePath(QStringLiteral("staged.jpg"));
    ASSERT_TRUE(tether::SimulatedCameraBackend::writeTestJpeg(source, 1, 300, 200, nullptr));
    // The exposure goes out through toJson, into the catalogue with the import, and back through
    // fromCatalogJson; 0.5 must survive the whole trip.
    engine::DevelopParams p;
    p.exposure = 0.5;
    const QString recu = QString::fromStdString(c->sessionRootPath()) + QStringLiteral("/Capture");
    const ResultatImportCapture r =
        importerCapture(c, source, recu, QStringLiteral("PDV_{seq}"), QString::fromStdString(engine::toJson(p)));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_GE(r.photoId, 0);
    const auto photo = c->photoById(r.photoId);
    ASSERT_TRUE(photo.has_value());
    engine::DevelopParams lu;
    ASSERT_TRUE(engine::fromCatalogJson(photo->develop_params.str(), &lu, &erreur)) << erreur;
    EXPECT_DOUBLE_EQ(lu.exposure, 0.5);
    EXPECT_EQ(QFileInfo(r.finalPath).absolutePath(), recu);
    EXPECT_FALSE(r.jpeg.isEmpty());
    QImage vignette;
    EXPECT_FALSE(TetherWindow::makeThumb(source, &vignette, 64).isEmpty());
    // 300 x 200 fitted into 64 x 64 is bound by its width: the height is 64 * 200 / 300, cut to
    // 42, so 64 x 42 is expected.
    EXPECT_EQ(vignette.size(), QSize(300, 200).scaled(64, 64, Qt::KeepAspectRatio));
    // An unreadable source gives empty bytes, and the image argument may be null.
    EXPECT_TRUE(TetherWindow::makeThumb(dir.filePath(QStringLiteral("absent.jpg")), nullptr, 64).isEmpty());
    // The same file again is a duplicate: nothing inserted, nothing offered.
    const ResultatImportCapture doublon = importerCapture(c, source, recu, QStringLiteral("PDV_{seq}"), QString());
    // A refusal shows twice, as id -1 and as an error text. Only the start of the text is
    // compared, so details may follow it.
    EXPECT_EQ(doublon.photoId, -1);
    EXPECT_TRUE(doublon.error.startsWith(QStringLiteral("insertion au catalogue introuvable")));
}

TEST(TetherWindow, ARawThumbnailIsItsEmbeddedPreviewScaled) {
    application();
    const QDir dossier(QStringLiteral(ARL_TESTDATA_DIR "/raw"));
    // Counts the files really compared, so that a folder without a usable one is reported as
    // skipped and not as passed.
    int vus = 0;
    for (const QString& nom : dossier.entryList(QDir::Files)) {
        const QString chemin = dossier.filePath(nom);
        if (!RawDecoder::isRawFile(chemin.toStdString())) continue;
        const ImageRgb apercu = embeddedPreviewToImageRgb(chemin.toStdString());
        // A RAW file without a readable preview is passed over and not counted.
        if (apercu.width <= 0 || apercu.height <= 0) continue;
        ++vus;
        QImage vignette;
        const QByteArray jpeg = TetherWindow::makeThumb(chemin, &vignette, 640);
        ASSERT_FALSE(jpeg.isEmpty()) << nom.toStdString();
        // The expected size comes from the preview, not from the sensor image: a 1620 x 1080
        // preview would give 640 x 426.
        EXPECT_EQ(vignette.size(), QSize(apercu.width, apercu.height).scaled(640, 640, Qt::KeepAspectRatio))
            << nom.toStdString();
        // The two outputs must agree: the JPEG bytes decode to the size of the image handed back
        // beside them.
        EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), vignette.size());
    }
    if (vus == 0) GTEST_SKIP() << "no RAW file with an embedded preview in " << ARL_TESTDATA_DIR;
}

TEST(TetherWindow, ARefusedCopyOffersNothingToTheReview) {
    application();
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> c = Catalog::createSession(dir.path().toStdString(), "s", &erreur);
    ASSERT_NE(c, nullptr) << erreur;
    // An earlier photo, which the highest-id rule would have offered.
    const QString avant = dir.filePath(QStringLiteral("avant.jpg"));
    ASSERT_TRUE(tether::SimulatedCameraBackend::writeTestJpeg(avant, 1, 100, 80, nullptr));
    const QString recu = QString::fromStdString(c->sessionRootPath()) + QStringLiteral("/Capture");
    // An empty name pattern and empty develop settings are accepted; this import must succeed, or
    // there would be no earlier photo to offer by mistake.
    ASSERT_TRUE(importerCapture(c, avant, recu, QString(), QString()).error.isEmpty());
    TetherWindow w(c, nullptr, std::make_unique<tether::SimulatedCameraBackend>(100, 80), true);
    QSignalSpy importees(&w, &TetherWindow::captureImported);
    // A file that is no picture: the import refuses it.
    const QString faux = dir.filePath(QStringLiteral("faux.jpg"));
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une image");
    // Closed before the window hears of it, so the import reads the full content and not an empty
    // file.
    f.close();
    w.onFileReceived(faux, 1);
    // A refusal sends no signal, so the log line marks the end of the import. The zero counts
    // below would prove nothing if read earlier.
    ASSERT_TRUE(arl_tether::attendreQue([&] { return w.logText().contains(QStringLiteral("Import : insertion au catalogue introuvable")); }, 10000));
    EXPECT_EQ(importees.count(), 0);
    EXPECT_EQ(w.reviewServer()->captureCount(), 0);
    // The counter stays at zero although a file arrived: it counts imported captures.
    EXPECT_EQ(w.receivedCount(), 0);
}

TEST(TetherWindow, ClosingDuringAnImportLetsItEndIntoTheCatalogue) {
    application();
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> c = Catalog::createSession(dir.path().toStdString(), "s", &erreur);
    ASSERT_NE(c, nullptr) << erreur;
    const QString staged = dir.filePath(QStringLiteral("s.jpg"));
    ASSERT_TRUE(tether::SimulatedCameraBackend::writeTestJpeg(staged, 1, 1200, 800, nullptr));
    {
        // A plain pointer, so that the window can be destroyed at an exact point, right after the
        // import was asked for.
        auto* w = new TetherWindow(c, nullptr, std::make_unique<tether::SimulatedCameraBackend>(100, 80), true);
        w->onFileReceived(staged, 1);
        delete w;  // the import task still runs, or is queued
    }
    // The task has to finish without its window, so it can rely on nothing the window owned. The
    // test's own shared pointer keeps the catalogue open meanwhile.
    ASSERT_TRUE(taches::attendreTout(30000));
    QCoreApplication::processEvents();  // the dropped report
    ASSERT_TRUE(arl_tether::attendreQue([&] { return c->photoCount() >= 1; }, 10000));
}

TEST(TetherWindow, OtherCatalogueNeedsAFolderAndConnectButtonWaits) {
    application();
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> c = Catalog::open(dir.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    ASSERT_NE(c, nullptr) << erreur;
    // The last argument is false here and true for the session catalogues above; this window
    // starts with no receive folder.
    TetherWindow w(c, nullptr, std::make_unique<tether::SimulatedCameraBackend>(100, 80), false);
    EXPECT_EQ(enfant<QLabel>(w, "tetherFolder")->text(), QStringLiteral("Dossier de reception\u00a0: (a choisir)"));
    // Without a folder the click only writes to the log, and the engine stays stopped.
    enfant<QPushButton>(w, "tetherConnect")->click();
    EXPECT_TRUE(w.logText().contains(QStringLiteral("Choisissez d'abord un dossier de reception.")));
    EXPECT_FALSE(w.engine()->isRunning());
    w.setReceiveFolder(dir.filePath(QStringLiteral("recu")));
    QSignalSpy connecte(w.engine(), &tether::TetherEngine::connected);
    enfant<QPushButton>(w, "tetherConnect")->click();
    // The button is disabled within the click and enabled again when the attempt ends. That alone
    // does not tell success from failure; the spy's count of one does.
    EXPECT_FALSE(enfant<QPushButton>(w, "tetherConnect")->isEnabled());
    ASSERT_TRUE(arl_tether::attendreQue([&] { return enfant<QPushButton>(w, "tetherConnect")->isEnabled(); }, 5000));
    EXPECT_EQ(connecte.count(), 1);
    EXPECT_TRUE(QFileInfo(w.stagingDir()).isDir());
    // The port changes only at the next start. A free port, not the default
    // that the demonstration's test holds meanwhile.
    {
        // Port 0 lets the system choose a free one. The listener is destroyed at the end of the
        // block, which releases the port before the review server asks for it.
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
        enfant<QSpinBox>(w, "tetherPort")->setValue(libre.serverPort());
    }
    w.onServerToggled();
    ASSERT_TRUE(arl_tether::attendreQue([&] { return w.reviewServer()->isRunning(); }, 5000));
    const quint16 port = w.reviewServer()->port();
    // Any other valid port will do: 40000 becomes 40001, while 65535 steps down, since one more
    // would leave the 16-bit range.
    enfant<QSpinBox>(w, "tetherPort")->setValue(port == 65535 ? 65534 : port + 1);
    EXPECT_TRUE(w.logText().contains(QStringLiteral("Nouveau port pris en compte au prochain demarrage de la revue.")));
    EXPECT_EQ(w.reviewServer()->port(), port);
}

}  // namespace
