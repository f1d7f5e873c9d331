// Screenshots of the portrait section after a face analysis, with a detector
// double laying one face with an open mouth at the photo's centre: the skin
// sliders after a raise of "Lissage de la peau", then the mouth category.
// Under Xvfb.
//   arl_capture_portrait <photo> <output folder>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Feeds the portrait tool a made-up face, so the screenshots depend on no model file. The factory
// reports every model as present and hands out one shared detector, which computes the face from
// the size of the image it receives. The main function installs that factory, waits for a first
// render, edits one slider and waits for the analysis to end before it grabs the window twice,
// with a change of category in between. The factory is declared outside the view's block, so it
// outlives the view and is withdrawn after it.
class Detecteur final : public ai::DetecteurVisage {
public:
    // The unnamed arguments are ignored and the call cannot fail. The result depends only on the
    // image's width and height, so each run on the same photo gives the same face.
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string*, int) override {
        tests::FormeVisage f;
        // All sizes are fractions of the image. At 1000 x 800 the centre is (500, 360), slightly
        // above the middle, with half sizes of 90 and 144.
        f.cx = 0.5f * float(rgb.width), f.cy = 0.45f * float(rgb.height);
        f.demiLargeur = 0.09f * float(rgb.width), f.demiHauteur = 0.18f * float(rgb.height);
        f.ouverture = 0.3f;
        ai::Visage v = tests::visageSynthetique(f);
        // The box comes from the same centre and half sizes as the synthetic face, so the two
        // agree: 410 to 590 across and 216 to 504 down in the 1000 x 800 case.
        v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
        v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
        v.score = 0.9f;
        // assign replaces whatever the caller's vector held, so the result is exactly one face.
        visages->assign(1, v);
        return true;
    }
};

class Fabrique final : public ai::FabriqueOutilsIA {
public:
    // Each request gets this same instance. The detector keeps no state between calls, so sharing
    // it changes no result.
    std::shared_ptr<Detecteur> detecteur = std::make_shared<Detecteur>();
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
    // Declared before the application and the catalog, so the folder is removed only after both
    // are gone.
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-portrait"));
    theme::rafraichirApparence(true);
    Fabrique fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    // The comma operator prints the message first and then yields 1 as the exit code.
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
        // The edit further down needs a photo that is already rendered, so a timeout ends the run
        // here.
        if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 60000)) {
            std::fprintf(stderr, "aucun rendu\n");
            return 1;
        }
        vue.onToolRailSelected(QStringLiteral("masks"));  // the face section lives on the masks page
        auto* section = vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-portrait"));
        if (section == nullptr) return std::fprintf(stderr, "pas de section Portrait\n"), 1;
        // Other open sections are folded so that they do not take the room of the one being
        // captured.
        for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
            if (s != section && s->isExpanded()) s->setExpandedSansPersister(false);
        section->show();
        section->setExpandedSansPersister(true);
        const QDir sortie(QString::fromLocal8Bit(argv[2]));
        // Returns false when the image cannot be written, for example when the output folder does
        // not exist, since it is not created here. Each grab takes the whole view, after the
        // section has been scrolled into sight.
        const auto capturer = [&](const char* nom) {
            attendre([] { return false; }, 800);
            for (QWidget* p = section->parentWidget(); p != nullptr; p = p->parentWidget())
                if (auto* zone = qobject_cast<QScrollArea*>(p)) {
                    zone->ensureWidgetVisible(section, 0, 0);
                    break;
                }
            attendre([] { return false; }, 300);
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (vue.grab().save(fichier)) return std::fprintf(stderr, "capture %s\n", qPrintable(fichier)), true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
            return false;
        };
        auto* lissage = vue.findChild<SliderRow*>(QStringLiteral("portraitLissage"));
        lissage->syncFromSpin(40);
        // syncFromSpin sets the row to 40, and this signal then reports the edit as finished, as
        // the end of a user's gesture would.
        emit lissage->editingFinished();
        // Capturing during the analysis would show an unfinished section, so a wait that exceeds
        // 60 seconds ends the run with 1.
        if (!attendre([&] { return !vue.outil<OutilPortrait>().analysePortraitEnCours(); }, 60000))
            return std::fprintf(stderr, "analyse sans fin\n"), 1;
        // A failed save is remembered in the exit code, but the second image is still attempted.
        if (!capturer("portrait-peau.png")) code = 1;
        // Indexes start at 0, so this picks the third entry. The change comes after the first grab
        // because that one must show the skin sliders.
        vue.findChild<QComboBox*>(QStringLiteral("portraitCategorie"))->setCurrentIndex(2);
        if (!capturer("portrait-bouche.png")) code = 1;
    }
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
