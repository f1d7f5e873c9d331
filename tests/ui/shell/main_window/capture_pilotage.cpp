// Screenshot of the main window on a real X server after a control client
// laid a preset over three photos: the grid and the status line. The
// catalogue is built from the JPEGs of a folder; the client speaks through
// the window's own socket.
//   arl_capture_pilotage <jpeg folder> <preset.json> <png>
#include "tests/support/capture_support.h"
#include "automation/control_protocol.h"
#include "catalog/catalog.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs the event loop for ms milliseconds, or until fin() holds.
template <class F>
bool tourner(int ms, F fin) {
    // fin() is tested before the first pass, so a condition that already holds costs no wait, and
    // once more at the end, so one met during the last pass still counts. A predicate that stays
    // false makes this a plain pause.
    QElapsedTimer t;
    t.start();
    while (!fin() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return fin();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 4, "arl_capture_pilotage <jpeg folder> <preset.json> <png>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    // Set before the window is built and before the socket path is asked for, so that the control
    // files stay in the temporary folder.
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(reglages.path() + QStringLiteral("/support")));
    vantorel::controle::poserPilotageAutorise(true);
    // Laying a preset changes photos, so read-only mode is lifted as well as control being
    // allowed.
    vantorel::controle::poserLectureSeule(false);

    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QString catalogue = reglages.path() + QStringLiteral("/capture.vtcat");
    std::vector<vantorel::PhotoRecord> records;
    // Sorted by name, so the same folder gives the same first three photos on each run.
    for (const QString& nom : source.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        vantorel::PhotoRecord r;
        r.file_path = source.filePath(nom).toStdString();
        r.file_name = nom.toStdString();
        r.ext = std::string("jpg");
        r.develop_params = std::string("{}");
        records.push_back(r);
    }
    // The request names three photos, and the loop below reads items 0 to 2.
    if (records.size() < 3) return 1;
    QJsonArray ids;
    {
        std::string erreur;
        auto c = vantorel::Catalog::open(catalogue.toStdString(), &erreur);
        if (!c) return 1;
        const auto r = c->addPhotosBatch(records, &erreur);
        if (!r.ok) return 1;
        for (size_t i = 0; i < 3; ++i) ids.append(qint64(r.items[i].id));
    }
    vantorel::MainWindow f;
    f.setGeometry(0, 0, 1400, 900);
    f.appliquerApparence();
    f.show();
    if (!f.openCatalogPath(catalogue)) return 1;
    tourner(4000, [] { return false; });

    QLocalSocket client;
    client.connectToServer(vantorel::controle::cheminSocket());
    // Blocking is possible here although the server lives in the same process: the listening
    // socket queues the connection before the server takes it.
    if (!client.waitForConnected(3000)) return 1;
    const QJsonObject requete{{"id", 1},
                              {"commande", "apply_preset"},
                              {"client", "Script"},
                              {"jeton", vantorel::controle::jetonLocal()},
                              {"confirmer", true},
                              {"arguments", QJsonObject{{"name", QString::fromLocal8Bit(argv[2])}, {"photo_ids", ids}}}};
    // Compact JSON holds no line break, so the newline added here is the only one and marks the
    // end of the request.
    client.write(QJsonDocument(requete).toJson(QJsonDocument::Compact) + '\n');
    client.flush();
    // Waits by running the event loop, because the window answers from this same thread; a
    // blocking read would keep it from handling the request.
    if (!tourner(30000, [&] { return client.canReadLine(); })) return 1;
    // The line read keeps its own newline, so the format adds none. The reply is only printed:
    // from here on the exit code depends on the PNG being saved.
    std::printf("%s", client.readLine().constData());
    tourner(2500, [] { return false; });
    const QPixmap image = f.screen()->grabWindow(0, 0, 0, 1400, 900);
    return image.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
