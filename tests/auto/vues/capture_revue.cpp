// The Auto review bar as the user sees it after a culling pass, a blurred
// photo selected, for proofs under Xvfb:
//   arl_capture_revue <classique|studio> <png>
// Settings and files in a temporary folder, never the user's.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

// Runs a real culling pass over four catalogue photos with made-up pictures, then mounts the
// panel's review bar in the central widget and saves a grab of it. The pass must have ended before
// the report is shown and a photo selected. The exit code is 2 for missing arguments, 1 when the
// catalogue, the pass or the save fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: arl_capture_revue <classique|studio> <png>\n");
        return 2;
    }
    const bool studio = QString::fromUtf8(argv[1]) == QLatin1String("studio");
    QTemporaryDir reglages, sansModeles;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    theme::appliquerStyleApplication(&app, studio ? 1 : 0, true);

    essaisvues::CatalogueEssai c({"mariage-001.jpg", "mariage-002.jpg", "flou-003.jpg", "mariage-004.jpg"});
    if (!c.catalogue) return 1;
    QMainWindow fenetre;
    fenetre.resize(1280, 220);
    ContextePanneauAuto ctx;
    // Captured by reference: c is declared before the window, so it outlives the panel that calls
    // this.
    ctx.catalogue = [&c] { return c.catalogue.get(); };
    ctx.montrerPhotos = [](const QList<qint64>&) {};
    PanneauAuto* panneau = creerPanneauAuto(&fenetre, std::move(ctx));
    // A fresh, empty folder, so the pass finds no model file there.
    panneau->setRacineModeles(sansModeles.path());
    // The picture depends on the file name alone: flou-003.jpg gets a contrast of 0.01, the three
    // others 1.0.
    panneau->setChargeurImages([](const tri::PhotoATrier& p, QString*, QString*) {
        const bool flou = QFileInfo(p.chemin).completeBaseName().startsWith(QLatin1String("flou"));
        return tri::ramenerPourAnalyse(essaisvues::damierContraste(flou ? 0.01 : 1.0));
    });
    panneau->choisirMode(PanneauAuto::Culling);
    QJsonObject r = autotri::ReglagesCulling{}.versJson();
    r.insert(QStringLiteral("rafales"), false);
    panneau->poserReglages(PanneauAuto::Culling, r);
    if (!panneau->appliquerA(QList<qint64>(c.ids.begin(), c.ids.end()))) return 1;
    // The pass needs the event loop to finish, hence the pumping; the check after the loop tells a
    // finished pass from an expired deadline.
    const QDeadlineTimer limite(60000);
    while (panneau->passageEnCours() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (panneau->passageEnCours()) return 1;

    auto* centre = new QWidget;
    auto* colonne = new QVBoxLayout(centre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(panneau->barreDeRevue());
    colonne->addStretch();
    fenetre.setCentralWidget(centre);
    panneau->montrerRapport();
    // Index 2 is the third name given above, flou-003.jpg.
    panneau->selectionRevue(c.ids[2]);
    fenetre.show();
    fenetre.activateWindow();
    QCoreApplication::processEvents();
    return centre->grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
}
