// Screenshot of the develop view on its masks page: a real photo opened from
// a catalogue made for the run, carrying a brush mask and a selected radial
// mask (its overlay and handles on the canvas, its controls on the page,
// "Standard" and "Lumière" open), then the same page with the creation area
// opened. For scripts/captures-page-masques.
//   arl_capture_page_masques <photo> <output folder> [appearance mode, "nuit" by default]

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "catalog/catalog.h"
#include "platform/apparence_systeme.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie>\n", argv[0]);
        return 2;
    }
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-page-masques"));
    vantorel::theme::mac::releverSysteme();
    vantorel::theme::detail::gModeSession =
        vantorel::theme::modeDepuisNom(argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("nuit"));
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
    catalogue->setDevelopParams(*id, vantorel::engine::toJson(p));

    vantorel::DevelopView vue;
    vue.resize(1600, 1000);
    vue.setCatalog(catalogue);
    vue.setPhoto(*catalogue->photoById(*id));
    vue.show();
    if (!attendre([&] { return !vue.scheduler().image().isNull(); }, 60000)) {
        std::fprintf(stderr, "aucun rendu\n");
        return 1;
    }
    vue.onToolRailSelected(QStringLiteral("masks"));
    vue.basculerAffichageMasque(1);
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
