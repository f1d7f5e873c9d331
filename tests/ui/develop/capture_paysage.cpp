// Screenshots of the landscape section with model doubles: a real photo,
// the sky slider raised (which analyses the scene: sky on the top third,
// foliage on the bottom fifth, two people), then a mask described as
// "personnes" and the menu of "Personnes". Under Xvfb.
//   arl_capture_paysage <photo> <output folder>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur_semantique.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Stands in for the scene model: it ignores the pixels and gives the same scene for any photo, at
// once and without ever failing. The stop, progress and error arguments are left unused.
class Panoptique final : public ai::SegmenteurSemantique {
public:
    bool analyser(const ai::PlanF32& image, ai::AnalyseSemantique* a, ai::ArretSemantique*, std::atomic<int>*,
                  std::string*) override {
        constexpr int W = 96, H = 64;
        *a = ai::AnalyseSemantique{};
        // Two sizes are kept apart: that of the image analysed and that of the masks, a coarse 96
        // x 64 grid whatever the photo.
        a->largeur = image.width, a->hauteur = image.height, a->largeurMasques = W, a->hauteurMasques = H;
        // Each plane gets its 6144 cells here, before the loops below write into two of them by
        // index.
        for (auto& p : a->probabilites) p.assign(W * H, 0.0f);
        // 6144 / 3 = 2048 cells in row order: 21 full rows and the first 32 cells of the next.
        for (int k = 0; k < W * H / 3; ++k) a->probabilites[0][std::size_t(k)] = 0.95f;
        // The product is taken first: 6144 * 4 / 5 = 4915, which is row 51, column 19. Written as
        // 4 / 5 * W * H, integer division would give 0 and cover the whole grid.
        for (int k = W * H * 4 / 5; k < W * H; ++k) a->probabilites[1][std::size_t(k)] = 0.9f;
        a->scores.fill(0.9f);
        for (int i = 0; i < 2; ++i) {
            // These are logits, not probabilities: through a sigmoid, 8 is about 0.9997 and -8
            // about 0.0003, so the outlines are sharp.
            std::vector<float> l(W * H, -8.0f);
            // Each person is a block of 14 columns by 36 rows: columns 20 to 33 for the first, 60
            // to 73 for the second, so the two never touch.
            for (int y = 24; y < 60; ++y)
                for (int x = 20 + 40 * i; x < 34 + 40 * i; ++x) l[std::size_t(y) * W + x] = 8.0f;
            // Both lists grow together: the same index must designate a person and that person's
            // logits.
            a->instances.push_back({1, 0.95f});
            a->logitsInstances.push_back(std::move(l));
        }
        return true;
    }
};

// Declares the landscape model alone as present and hands out one shared double, so the run needs
// no model file.
class Fabrique final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<Panoptique> panoptique = std::make_shared<Panoptique>();
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == ai::kModelePaysage; }
    std::shared_ptr<ai::SegmenteurSemantique> paysage(const ai::ModelStore&, std::string*,
                                                      const std::atomic<bool>*) override {
        return panoptique;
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
    app.setApplicationName(QStringLiteral("capture-paysage"));
    theme::rafraichirApparence(true);
    // Set before the view is built, so that the path is already the temporary one when it is
    // looked up.
    qputenv("ARL_PAYSAGE_MAGASIN", dossier.filePath(QStringLiteral("magasin")).toLocal8Bit());
    // Only a pointer to the factory is installed, so it has to outlive the view; the inner block
    // below and the uninstall after it keep that order.
    Fabrique fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    // The comma operator prints the message, then gives 1 as the exit code.
    if (!catalogue) return std::fprintf(stderr, "catalogue : %s\n", erreur.c_str()), 1;
    PhotoRecord r;
    const std::string chemin = argv[1];
    r.file_path = chemin;
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) return std::fprintf(stderr, "photo : %s\n", erreur.c_str()), 1;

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
        vue.onToolRailSelected(QStringLiteral("masks"));  // the landscape section lives on the masks page
        auto* section = vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-paysage"));
        if (section == nullptr) return std::fprintf(stderr, "pas de section Paysage\n"), 1;
        // Folds the other sections to leave room for this one, without storing the change as a
        // preference.
        for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
            if (s != section && s->isExpanded()) s->setExpandedSansPersister(false);
        section->show();
        section->setExpandedSansPersister(true);
        const QDir sortie(QString::fromLocal8Bit(argv[2]));
        // Pauses so that the layout settles, scrolls, then pauses again before the grab. The
        // scrolling is redone for each capture because the page may have moved in between. The
        // climb through the parents stops at the nearest scroll area.
        const auto capturer = [&](const char* nom, QWidget* w) {
            attendre([] { return false; }, 800);
            for (QWidget* p = section->parentWidget(); p != nullptr; p = p->parentWidget())
                if (auto* zone = qobject_cast<QScrollArea*>(p)) {
                    zone->ensureWidgetVisible(section, 0, 0);
                    break;
                }
            attendre([] { return false; }, 300);
            const QString chemin = sortie.filePath(QLatin1String(nom));
            if (w->grab().save(chemin)) return std::fprintf(stderr, "capture %s\n", qPrintable(chemin)), true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(chemin));
            return false;
        };
        if (!capturer("paysage-avant.png", &vue)) code = 1;
        auto* ciel = vue.findChild<SliderRow*>(QStringLiteral("paysageCiel"));
        // Setting the value is not enough: the signal is emitted by hand to play the end of a
        // user's edit, which starts the analysis.
        ciel->syncFromSpin(45);
        emit ciel->editingFinished();
        attendre([&] { return !vue.outil<OutilPaysage>().analyseSceneEnCours(); }, 20000);
        if (!capturer("paysage-analyse.png", &vue)) code = 1;
        vue.outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("personnes"));
        attendre([&] { return !vue.outil<OutilPaysage>().masqueDecritEnCours(); }, 20000);
        // Brings the masks page and the section back before the capture, whatever the new mask
        // left on display.
        vue.onToolRailSelected(QStringLiteral("masks"));
        section->show();
        if (!capturer("paysage-personnes.png", &vue)) code = 1;
        if (!capturer("paysage-section.png", section)) code = 1;
        auto* personnes = vue.findChild<QPushButton*>(QStringLiteral("paysagePersonnesBtn"));
        // Armed before showMenu, which does not return until the menu is closed. The timer fires
        // while the menu is open, captures it and closes it, which lets main go on; the locals
        // captured by reference are still alive then.
        QTimer::singleShot(400, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) {
                    const QString chemin = sortie.filePath(QStringLiteral("paysage-menu-personnes.png"));
                    // The menu is a window of its own, absent from the view's grab, so it is
                    // painted on top. With the view at (100, 50) and the menu at (900, 400), it is
                    // drawn at (800, 350).
                    QPixmap fond = vue.grab();
                    {
                        // The braces end the painter before the pixmap is saved, so the drawing is
                        // finished by then.
                        QPainter peintre(&fond);
                        peintre.drawPixmap(vue.mapFromGlobal(m->pos()), m->grab());
                    }
                    if (!fond.save(chemin)) code = 1;
                    std::fprintf(stderr, "capture %s\n", qPrintable(chemin));
                    m->close();
                }
        });
        personnes->showMenu();
    }
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
