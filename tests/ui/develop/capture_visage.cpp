// Screenshots of the person menu and its face-region submenu with model
// doubles (a detector laying one face at the photo's centre, a point
// segmenter answering the top of what it is given), then the masks page
// after a face-region mask. Under Xvfb.
//   arl_capture_visage <photo> <output folder>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "catalog/catalog.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Stands in for the face model: it reports one face whose place depends on the image size alone,
// so the menu and the mask can be driven with fixed coordinates on whatever photo is given.
class Detecteur final : public ai::DetecteurVisage {
public:
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string*, int) override {
        tests::FormeVisage f;
        // The face is centred at 50 % of the width and 45 % of the height, with half-sizes of 9 %
        // and 18 %. On a 1000 x 800 image the centre is (500, 360), the half-sizes are 90 and 144,
        // and the box runs from 410 to 590 and from 216 to 504.
        f.cx = 0.5f * float(rgb.width), f.cy = 0.45f * float(rgb.height);
        f.demiLargeur = 0.09f * float(rgb.width), f.demiHauteur = 0.18f * float(rgb.height);
        ai::Visage v = tests::visageSynthetique(f);
        // The box is set from the same shape that produced the synthetic face, so the two agree.
        v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
        v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
        // assign replaces whatever the list held, so exactly one face comes out even if the caller
        // reuses its vector.
        visages->assign(1, v);
        return true;
    }
};

// Overrides just the presence test and the face detector; the other tools keep the behaviour of
// the base class.
class Fabrique final : public ai::FabriqueOutilsIA {
public:
    // One detector is shared by all requests. It has no state, so handing the same instance to
    // several callers has no effect on the results.
    std::shared_ptr<Detecteur> detecteur = std::make_shared<Detecteur>();
    // Declares any model installed without looking at the store, as main puts no model file in
    // place.
    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return detecteur;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie>\n", argv[0]);
        return 2;
    }
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-visage"));
    theme::rafraichirApparence(true);
    // Set before the view exists, and pointing into the temporary folder, so that what is stored
    // there disappears with the run.
    qputenv("ARL_DETOURAGE_MAGASIN", dossier.filePath(QStringLiteral("magasin")).toLocal8Bit());
    Fabrique fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    // The comma operator discards the value of fprintf and returns 1, which fits the message and
    // the exit in a single statement.
    if (!catalogue) return std::fprintf(stderr, "catalogue : %s\n", erreur.c_str()), 1;
    PhotoRecord r;
    const std::string chemin = argv[1];
    r.file_path = chemin;
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) return std::fprintf(stderr, "photo : %s\n", erreur.c_str()), 1;

    // Written by the enregistrer lambda below when a picture cannot be saved. The block destroys
    // the view before the factory is uninstalled.
    int code = 0;
    {
        DevelopView vue;
        vue.resize(1600, 1000);
        vue.setCatalog(catalogue);
        vue.setPhoto(*catalogue->photoById(*id));
        vue.show();
        if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 60000)) {
            std::fprintf(stderr, "aucun rendu\n");
            return 1;
        }
        vue.onToolRailSelected(QStringLiteral("masks"));
        attendre([] { return false; }, 800);
        const QDir sortie(QString::fromLocal8Bit(argv[2]));
        // Takes a ready pixmap instead of grabbing by itself, because the first picture is
        // composed from several grabs. A failed write sets the exit code but lets the scenario
        // continue.
        const auto enregistrer = [&](const QPixmap& image, const char* nom) {
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (!image.save(fichier)) {
                std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
                code = 1;
                return;
            }
            std::fprintf(stderr, "capture %s\n", qPrintable(fichier));
        };
        vue.outil<OutilPointage>().armer(OutilPointage::Personne);
        // The tool expects mask coordinates, so the middle of the target rectangle, in widget
        // coordinates, is converted first. The middle of the photo falls on the reported face,
        // which spans 27 % to 63 % of the height.
        const QRect cible = vue.outil<OutilMasques>().maskTargetRect();
        const QPointF clic = vue.outil<OutilMasques>().depuisRepereMasques(QPointF(cible.center()));
        vue.outil<OutilPointage>().pointer(clic);
        attendre([] { return false; }, 400);
        auto* menu = vue.findChild<QMenu*>(QStringLiteral("maskPersonneMenu"));
        if (menu == nullptr || !menu->isVisible()) return std::fprintf(stderr, "pas de menu Personne\n"), 1;
        // value(1) gives null when the menu has fewer than two actions, where operator[] would be
        // out of range; the tests on region further down rely on this.
        QAction* region = menu->actions().value(1);
        if (region != nullptr && region->menu() != nullptr) {
            menu->setActiveAction(region);
            // The submenu is opened by hand beside its entry: 4 pixels inside the right edge,
            // level with the top of the action. popup returns at once, whereas exec would block
            // the scenario until the menu closed.
            region->menu()->popup(menu->pos() + QPoint(menu->width() - 4, menu->actionGeometry(region).top()));
        }
        attendre([] { return false; }, 500);
        {
            // Menus are windows of their own and do not appear in the grab of the view. They are
            // painted onto it at their global positions brought back to the view's coordinates,
            // the submenu last so that it covers the edge of its parent.
            QPixmap fond = vue.grab();
            QPainter peintre(&fond);
            peintre.drawPixmap(vue.mapFromGlobal(menu->pos()), menu->grab());
            if (region != nullptr && region->menu() != nullptr && region->menu()->isVisible())
                peintre.drawPixmap(vue.mapFromGlobal(region->menu()->pos()), region->menu()->grab());
            // The painter has to release the pixmap before it is saved.
            peintre.end();
            enregistrer(fond, "visage-menu.png");
        }
        if (region != nullptr && region->menu() != nullptr) region->menu()->close();
        menu->close();
        // Starts the mask directly instead of triggering the menu entry. The point (0.5, 0.45) is
        // the centre of the face laid by Detecteur.
        vue.outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Yeux, QPointF(0.5, 0.45));
        // The result of this wait is not tested: after 20 s the picture is taken in whatever state
        // the page is, and it shows how far the mask got.
        attendre([&] { return !vue.outil<OutilSelectionsIA>().masqueVisageEnCours(); }, 20000);
        attendre([] { return false; }, 1200);
        enregistrer(vue.grab(), "visage-yeux.png");
    }
    // Clears the pointer to the local factory while that object still exists.
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
