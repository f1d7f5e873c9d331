// Screenshots of the develop view's canvas on a real photo: fitted, the
// side-by-side before/after (Y), and at 100 %, each once the render (the
// before image, the 1:1 render) is on screen. Prints the zoom read-out and
// whether the loading indicator still shows. For scripts/captures-toile-zoom.
//   arl_capture_toile_zoom <photo> <output folder> [appearance mode, "nuit" by default]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "platform/apparence_systeme.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_avant_apres.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

bool attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-toile-zoom"));
    const QString mode = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("nuit");
    vantorel::theme::mac::releverSysteme();
    vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
    vantorel::theme::appliquerStyleApplication(&app, vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession),
                                               false);
    vantorel::theme::rafraichirApparence(true);

    std::string erreur;
    std::shared_ptr<vantorel::Catalog> catalogue =
        vantorel::Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    vantorel::PhotoRecord r;
    const std::string chemin = argv[1];
    r.file_path = chemin;
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    // An edit, so that before and after differ.
    vantorel::engine::DevelopParams p;
    p.exposure = 0.7;
    p.contrast = 25;
    p.vibrance = 30;
    catalogue->setDevelopParams(*id, vantorel::engine::toJson(p));

    vantorel::DevelopView vue;
    vue.setGeometry(0, 0, 1600, 1000);
    vue.setCatalog(catalogue);
    vue.setPhoto(*catalogue->photoById(*id));
    vue.show();
    if (!attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000)) {
        std::fprintf(stderr, "aucun rendu\n");
        return 1;
    }
    const QDir sortie(QString::fromLocal8Bit(argv[2]));
    const auto lecture = [&] {
        const auto* curseur = vue.findChild<QSlider*>(QStringLiteral("zoomPhoto"));
        return QStringLiteral("badge « %1 » ; curseur « %2 »")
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

    vue.setBeforeSplit(1);
    if (!attendre([&] { return !vue.avantApres().image().isNull(); }, 60000)) {
        std::fprintf(stderr, "aucune image avant\n");
        return 1;
    }
    if (!capturer(QStringLiteral("avant-apres"))) return 1;
    vue.setBeforeSplit(0);

    vue.setZoom(1, nullptr);
    if (!attendre([&] { return vue.canvas().pleineResValide(); }, 120000)) {
        std::fprintf(stderr, "aucun rendu 1:1\n");
        return 1;
    }
    if (!capturer(QStringLiteral("zoom100"))) return 1;
    return 0;
}
