// Screenshots of the develop view's canvas on a real photo: fitted, the
// side-by-side before/after (Y), and at 100 %, each once the render (the
// before image, the 1:1 render) is on screen. Prints the zoom read-out and
// whether the loading indicator still shows. For scripts/captures-toile-zoom.
//   arl_capture_toile_zoom <photo> <output folder> [appearance mode, "nuit" by default]

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

namespace {

using arl_capture::attendre;

bool indicateurVisible(const vantorel::DevelopView& vue) {
    const auto* i = vue.findChild<vantorel::IndicateurChargement*>(QStringLiteral("indicateurChargement"));
    return i != nullptr && i->isVisible();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie> [mode]\n", argv[0]);
        return 2;
    }
    arl_capture::ApplicationCapture execution(argc, argv, QStringLiteral("capture-toile-zoom"));
    const QString mode = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("nuit");
    arl_capture::poserApparence(execution.app, mode);

    // An edit, so that before and after differ.
    vantorel::engine::DevelopParams p;
    p.exposure = 0.7;
    p.contrast = 25;
    p.vibrance = 30;
    const std::optional<arl_capture::PhotoCapture> photo =
        arl_capture::cataloguerPhoto(execution.dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), argv[1], p);
    if (!photo) return 1;

    vantorel::DevelopView vue;
    vue.setGeometry(0, 0, 1600, 1000);
    vue.setCatalog(photo->catalogue);
    vue.setPhoto(photo->photo);
    vue.show();
    if (!attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000)) {
        std::fprintf(stderr, "aucun rendu\n");
        return 1;
    }
    const QDir sortie(QString::fromLocal8Bit(argv[2]));
    const auto lecture = [&] {
        const auto* curseur = vue.findChild<QSlider*>(QStringLiteral("zoomPhoto"));
        return QStringLiteral("badge «\u00a0%1\u00a0» ; curseur « %2 »")
            .arg(vue.badgeText(), curseur != nullptr ? curseur->toolTip() : QStringLiteral("absent"));
    };
    const auto capturer = [&](const QString& nom) {
        // The spinner's row and the glass settle over a few frames.
        attendre([] { return false; }, 800);
        const QString fichier = sortie.filePath(QStringLiteral("%1-%2.png").arg(nom, mode));
        std::printf("%s : %s ; indicateur %s\n", qPrintable(nom), qPrintable(lecture()),
                    indicateurVisible(vue) ? "visible" : "caché");
        // The screen, so that the glass panels show as they are drawn.
        if (vue.screen()->grabWindow(vue.winId()).save(fichier)) return true;
        std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
        return false;
    };
    if (!capturer(QStringLiteral("ajuste"))) return 1;

    vue.outil<vantorel::OutilAvantApres>().montrerCoteACote(1);
    if (!attendre([&] { return !vue.outil<vantorel::OutilAvantApres>().image().isNull(); }, 60000)) {
        std::fprintf(stderr, "aucune image avant\n");
        return 1;
    }
    if (!capturer(QStringLiteral("avant-apres"))) return 1;
    vue.outil<vantorel::OutilAvantApres>().montrerCoteACote(0);

    vue.zoom().setZoom(1, nullptr);
    if (!attendre([&] { return vue.canvas().pleineResValide(); }, 120000)) {
        std::fprintf(stderr, "aucun rendu 1:1\n");
        return 1;
    }
    if (!capturer(QStringLiteral("zoom100"))) return 1;
    return 0;
}
