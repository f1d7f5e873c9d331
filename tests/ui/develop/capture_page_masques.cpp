// Screenshot of the develop view on its masks page: a real photo opened from
// a catalogue made for the run, carrying a brush mask and a selected radial
// mask (its overlay and handles on the canvas, its controls on the page,
// "Standard" and "Lumière" open), then the same page with the creation area
// opened. For scripts/captures-page-masques.
//   arl_capture_page_masques <photo> <output folder> [appearance mode, "nuit" by default]

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/collapsible_section.h"

using arl_capture::attendre;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie>\n", argv[0]);
        return 2;
    }
    arl_capture::ApplicationCapture execution(argc, argv, QStringLiteral("capture-page-masques"));
    arl_capture::poserApparence(execution.app, argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("nuit"));

    vantorel::engine::DevelopParams p;
    vantorel::engine::LocalMask pinceau;
    pinceau.type = vantorel::engine::LocalMask::Type::Brush;
    pinceau.name = "Retouche du fond";
    for (int i = 0; i < 12; ++i) pinceau.dabs.push_back({0.15 + i * 0.02, 0.8 - i * 0.01, 0.04, 0.5, 1, 1, false});
    vantorel::engine::LocalMask radial;
    radial.type = vantorel::engine::LocalMask::Type::Radial;
    radial.name = "Lumière centrale";
    radial.cx = 0.45;
    radial.cy = 0.5;
    radial.rx = 0.25;
    radial.ry = 0.3;
    radial.feather = 0.6;
    radial.adjust.exposure = 0.8;
    radial.adjust.saturation = 20;
    p.masks = {pinceau, radial};
    const std::optional<arl_capture::PhotoCapture> photo =
        arl_capture::cataloguerPhoto(execution.dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), argv[1], p);
    if (!photo) return 1;

    vantorel::DevelopView vue;
    vue.resize(1600, 1000);
    vue.setCatalog(photo->catalogue);
    vue.setPhoto(photo->photo);
    vue.show();
    if (!attendre([&] { return !vue.scheduler().image().isNull(); }, 60000)) {
        std::fprintf(stderr, "aucun rendu\n");
        return 1;
    }
    vue.onToolRailSelected(QStringLiteral("masks"));
    vue.outil<vantorel::OutilMasques>().basculerAffichageMasque(1);
    for (const char* nom : {"maskStandardSection", "maskLightSection"})
        if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QLatin1String(nom))) s->setExpandedSansPersister(true);
    const QDir sortie(QString::fromLocal8Bit(argv[2]));
    const auto capturer = [&](const char* nom) {
        attendre([] { return false; }, 1500);
        const QString chemin = sortie.filePath(QLatin1String(nom));
        if (vue.grab().save(chemin)) return true;
        std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(chemin));
        return false;
    };
    if (!capturer("masques-radial.png")) return 1;
    if (auto* creer = vue.findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn"))) creer->click();
    if (!capturer("masques-creation.png")) return 1;
    return 0;
}
