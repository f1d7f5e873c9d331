// The control handler's figures on a catalogue of a hundred thousand photos,
// through the socket: status round trips, a filtered page of photos beside
// the sqlite3 shell running the same query on the same file, a settings
// write on 200 photos, and the longest stall of the interface thread that a
// 10 ms heartbeat sees. The figures are printed; the bounds are loose enough
// for a loaded machine. The default suite runs the same on two thousand
// photos; the figures at full size are a disabled test, run with
// GTEST_ALSO_RUN_DISABLED_TESTS=1 (--gtest_filter='PilotageMesures.*').
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"

#include "automation/control_protocol.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/client_pilotage.h"
#include "ui/library/library_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace mesurespilotage {

// The longest gap between two ticks of a 10 ms timer, from reset() on.
class Battement {
public:
    Battement() {
        minuterie_.setInterval(10);
        minuterie_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&minuterie_, &QTimer::timeout, [this] {
            const qint64 t = horloge_.nsecsElapsed();
            if (dernier_ >= 0) pire_ = std::max(pire_, t - dernier_);
            dernier_ = t;
        });
        horloge_.start();
        minuterie_.start();
    }
    void reset() {
        dernier_ = -1;
        pire_ = 0;
    }
    double pireMs() const { return double(pire_) / 1e6 - 10.0; }

private:
    QTimer minuterie_;
    QElapsedTimer horloge_;
    qint64 dernier_ = -1;
    qint64 pire_ = 0;
};

// The peak resident size of the process so far, in kB.
long piqueKo() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

using ClientMesure = testspilotage::ClientChronometre;

void mesurer(const testsupport::SyntheticLibrary& forme) {
    testsfenetre::application();
    QSettings().clear();
    QTemporaryDir racine(QStringLiteral("/tmp/arlmes-XXXXXX"));
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(racine.path() + "/support"));
    controle::poserPilotageAutorise(true);
    controle::poserLectureSeule(false);
    const QString chemin = racine.path() + "/mesures.vtcat";
    std::string erreur;
    ASSERT_TRUE(testsupport::generateCatalog(chemin.toStdString(), forme, &erreur)) << erreur;
    std::string dossier;
    {
        testsupport::RawDb db(chemin.toStdString(), SQLITE_OPEN_READONLY);
        dossier = db.text("SELECT dir_path FROM photos GROUP BY dir_path ORDER BY count(*) DESC LIMIT 1;");
    }
    ASSERT_FALSE(dossier.empty());

    auto f = std::make_unique<MainWindow>();
    f->resize(1000, 700);
    f->show();
    ASSERT_TRUE(f->openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() >= forme.photos - 3 * forme.stacks; }, 120000));
    ClientMesure c;
    ASSERT_TRUE(c.connecte());
    Battement battement;
    QElapsedTimer t;

    // Status round trips, one after the other.
    std::vector<double> allers;
    battement.reset();
    t.start();
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer un;
        un.start();
        ASSERT_TRUE(c.envoyer("get_status").value("ok").toBool());
        allers.push_back(double(un.nsecsElapsed()) / 1e6);
    }
    const double parSeconde = 300.0 / (double(t.nsecsElapsed()) / 1e9);
    std::sort(allers.begin(), allers.end());
    const double mediane = allers[allers.size() / 2];
    const double pireStatut = battement.pireMs();

    // A page of a folder from rating 2, beside the sqlite3 shell.
    const QJsonObject arguments{{"folder", QString::fromStdString(dossier)}, {"min_rating", 2}, {"limit", 100}};
    double liste = 1e9;
    int total = 0;
    for (int essai = 0; essai < 3; ++essai) {
        t.restart();
        const QJsonObject r = c.envoyer("list_photos", arguments);
        liste = std::min(liste, double(t.nsecsElapsed()) / 1e6);
        ASSERT_TRUE(r.value("ok").toBool());
        total = r.value("resultat").toObject().value("total").toInt();
    }
    const QString requete = QStringLiteral(
        "SELECT id, file_path, file_name, rating, flag, color_label, captured_at, camera_model, "
        "EXISTS(SELECT 1 FROM develop_history h WHERE h.photo_id = p.id) FROM photos p "
        "WHERE substr(dir_path, 1, %1) = '%2' AND rating >= 2 ORDER BY captured_at, id;")
                                .arg(dossier.size())
                                .arg(QString::fromStdString(dossier));
    double coquille = 1e9;
    int lignesCoquille = 0;
    for (int essai = 0; essai < 3; ++essai) {
        QProcess p;
        t.restart();
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), chemin, requete});
        ASSERT_TRUE(p.waitForFinished(60000));
        coquille = std::min(coquille, double(t.nsecsElapsed()) / 1e6);
        lignesCoquille = int(p.readAllStandardOutput().count('\n'));
    }
    EXPECT_EQ(total, lignesCoquille);

    // The whole catalogue, a page of 1000, beside the shell's full query; the
    // growth of the peak resident size across the call.
    double tout = 1e9;
    long croissanceKo = 0;
    int totalTout = 0;
    for (int essai = 0; essai < 3; ++essai) {
        const long avantKo = piqueKo();
        t.restart();
        const QJsonObject r = c.envoyer("list_photos", {{"limit", 1000}});
        tout = std::min(tout, double(t.nsecsElapsed()) / 1e6);
        croissanceKo = std::max(croissanceKo, piqueKo() - avantKo);
        ASSERT_TRUE(r.value("ok").toBool());
        totalTout = r.value("resultat").toObject().value("total").toInt();
    }
    const QString requeteTout = QStringLiteral(
        "SELECT id, file_path, file_name, rating, flag, color_label, captured_at, camera_model, "
        "EXISTS(SELECT 1 FROM develop_history h WHERE h.photo_id = p.id) FROM photos p ORDER BY captured_at, id;");
    double coquilleTout = 1e9;
    for (int essai = 0; essai < 3; ++essai) {
        QProcess p;
        t.restart();
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), chemin, requeteTout});
        ASSERT_TRUE(p.waitForFinished(60000));
        p.readAllStandardOutput();
        coquilleTout = std::min(coquilleTout, double(t.nsecsElapsed()) / 1e6);
    }

    // A settings write on 200 photos.
    QJsonArray cibles;
    for (int row = 0; row < 200; ++row) cibles.append(qint64(f->modele()->recordAt(row)->id));
    battement.reset();
    t.restart();
    const QJsonObject ecrit =
        c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}}, {"relative", true}, {"photo_ids", cibles}});
    const double reglages = double(t.nsecsElapsed()) / 1e6;
    const double pireReglages = battement.pireMs();
    ASSERT_TRUE(ecrit.value("ok").toBool()) << ecrit.value("erreur").toString().toStdString();
    EXPECT_EQ(ecrit.value("resultat").toObject().value("written").toInt(), 200);

    std::printf("[pilotage] get_status: median %.2f ms, %.0f requests/s, longest stall %.1f ms\n", mediane, parSeconde,
                pireStatut);
    std::printf("[pilotage] list_photos (%d photos): %.1f ms; sqlite3 shell: %.1f ms (%.2fx)\n", total, liste, coquille,
                liste / coquille);
    std::printf("[pilotage] list_photos, whole catalogue (%d photos, page of 1000): %.1f ms, peak grew %.1f MB; sqlite3 "
                "shell, every row: %.1f ms (%.2fx)\n",
                totalTout, tout, double(croissanceKo) / 1024.0, coquilleTout, tout / coquilleTout);
    std::printf("[pilotage] set_settings on 200 photos: %.1f ms, longest stall %.1f ms\n", reglages, pireReglages);
    EXPECT_LE(mediane, 20.0);
    EXPECT_GE(parSeconde, 125.0);
    EXPECT_LE(reglages, 4000.0);
    EXPECT_LE(tout, 2000.0);
    EXPECT_LE(croissanceKo, 300L * 1024L);
    // Wall-time stalls: a loaded machine (tests side by side) stretches them,
    // so the bounds catch a frozen interface, not a slow tick.
    EXPECT_LE(pireStatut, 1000.0);
    EXPECT_LE(pireReglages, 1000.0);
    f.reset();
    qunsetenv("ARL_CONTROLE_DOSSIER");
}

TEST(PilotageMesures, TwoThousandPhotos) {
    testsupport::SyntheticLibrary forme;
    forme.photos = 2000;
    forme.folders = 20;
    forme.keywordLinks = 200;
    forme.keywords = 30;
    forme.stacks = 10;
    mesurer(forme);
}

TEST(PilotageMesures, DISABLED_HundredThousandPhotos) { mesurer(testsupport::SyntheticLibrary{}); }

}  // namespace mesurespilotage
}  // namespace vantorel
