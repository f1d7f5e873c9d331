// The depth tools on a real RAW file, for the screenshots of the depth work:
// the lens-blur section with the model missing, with a ready map and with a
// stale one, and the depth view in place of the photo. A ramp estimator
// (depth = row / (H - 1)) stands in for the model.
// Usage: arl_capture_profondeur <photo.dng> <output folder> [fenetre] (under Xvfb);
// "fenetre" shoots the section in its place on the masks page instead.

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "tests/ui/develop/capture_support.h"
#include "ai/estimateur_profondeur.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/collapsible_section.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// Replaces the depth model with a computed ramp and photographs the blur section in its successive
// states. The factory is installed only when a state needs a model, so the order of the steps
// decides what each image shows. With the extra argument, the depth button of the masks page
// starts the estimation and one image of the whole window is taken. Otherwise the section is
// detached into a window of its own and grabbed without a model, with a fresh map and with a stale
// one, with the depth view shot in between.
class EstimateurRampe final : public ai::EstimateurProfondeur {
public:
    // Fills the map row by row, so the value for (x, y) lands at y * width + x. With 5 rows they
    // hold 0, 0.25, 0.5, 0.75 and 1. The divisor is height - 1, so the image must have at least
    // two rows.
    bool estimer(const ai::PlanF32& image, ai::CarteProfondeur* carte, ai::MesureProfondeur* mesure,
                 ai::ArretProfondeur*, std::atomic<int>*, std::string*) override {
        *carte = {image.width, image.height, {}};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) carte->valeurs.push_back(float(y) / float(image.height - 1));
        // The caller may pass no measure. The size given is fixed and does not follow the image.
        if (mesure) *mesure = {770, 518};
        return true;
    }
};

class FabriqueRampe final : public ai::FabriqueOutilsIA {
public:
    // Each request creates a new estimator, owned by the caller through the shared pointer.
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return std::make_shared<EstimateurRampe>();
    }
    // Only this one id is reported as present; for all others the program sees a missing model.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 14; }
};

// update() only queues a repaint, and the pause lets it run before the grab. A failed save is
// printed but does not change the exit code.
void enregistrer(QWidget& w, const QString& chemin) {
    w.update();
    attendre([] { return false; }, 300);
    const bool ok = w.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_profondeur <photo> <dossier>\n");
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // Set before the view exists, so that code reading the variable finds a path inside the
    // temporary folder.
    qputenv("ARL_PROFONDEUR_MAGASIN", QFile::encodeName(QDir(reglages.path()).filePath(QStringLiteral("magasin"))));
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) return 1;
    PhotoRecord r;
    r.file_path = argv[1];
    // The catalog name is fixed, whatever photo is given; the real path is in file_path.
    r.file_name = "colorchart.dng";
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) return 1;
    r = *catalogue->photoById(*id);

    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base() != nullptr; }, 90000)) return 1;
    for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
        if (s->objectName() == QStringLiteral("profondeur-flou") ||
            s->objectName() == QStringLiteral("section-edition-flou-objectif"))
            s->setExpanded(true);
    OutilProfondeur& e = vue.outil<OutilProfondeur>();
    // Declared after the view and therefore destroyed before it. Both paths below withdraw it
    // before they return, or the installed pointer would outlive the factory.
    FabriqueRampe fabrique;
    if (argc > 3 && QByteArray(argv[3]) == "fenetre") {
        // In its place: the masks page's "Profondeur" button adds a depth
        // mask and estimates the map; the section shows for that mask.
        ai::installerFabriqueOutilsIA(&fabrique);
        vue.onToolRailSelected(QStringLiteral("masks"));
        // Pending events are handled first, so that the page change has taken effect before the
        // button is looked up.
        QCoreApplication::processEvents();
        auto* bouton = vue.findChild<QAbstractButton*>(QStringLiteral("maskProfondeurBtn"));
        if (bouton == nullptr) return 1;
        bouton->click();
        // Finished means three things: the launch flag is down, a phase counter exists and it
        // reads 0. The pointer is tested before it is read. After 60 seconds the run goes on
        // regardless.
        attendre([&] { return !e.estimationLancee && e.phase && e.phase->load() == 0; }, 60000);
        e.message.clear();
        // The parameters are written directly, past the controls, so the mask list, the section's
        // state and the render are refreshed by hand below.
        vue.session().params().flouObjectif.actif = true;
        vue.session().params().flouObjectif.intensite = 80;
        vue.outil<OutilMasques>().reloadMaskList();
        vue.outil<OutilProfondeur>().majEtatFlouObjectif();
        vue.scheduleRender();
        for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
            if (s->objectName() == QStringLiteral("profondeur-flou") ||
                s->objectName() == QStringLiteral("section-edition-flou-objectif"))
                s->setExpanded(true);
        attendre([] { return false; }, 2500);
        // The search starts at the section itself and stops at the nearest scroll area, which
        // keeps a vertical margin of 40 pixels around it.
        for (QWidget* w = e.section; w != nullptr; w = w->parentWidget())
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                zone->ensureWidgetVisible(e.section, 0, 40);
                break;
            }
        enregistrer(vue, dossier + QStringLiteral("/fenetre-masque-profondeur.png"));
        ai::installerFabriqueOutilsIA(nullptr);
        return 0;
    }
    // The section on its own, as wide as the edit panel.
    e.section->setParent(nullptr, Qt::Window);
    e.section->resize(380, 420);
    e.section->setStyleSheet(QStringLiteral("QWidget#flouObjectifSection{background:#26262a;}"));
    // A plain QWidget needs this attribute to paint the background from its style sheet. The sheet
    // is needed because the detached section no longer sits on the panel.
    e.section->setAttribute(Qt::WA_StyledBackground, true);
    e.section->show();
    // No factory is installed yet, so this refresh gives the state without a model. Installing it
    // earlier would lose the first image.
    vue.outil<OutilProfondeur>().majEtatFlouObjectif();
    enregistrer(*e.section, dossier + QStringLiteral("/flou-modele-absent.png"));

    ai::installerFabriqueOutilsIA(&fabrique);
    // Raised before the launch, so the estimation starts with the flag already set.
    e.estimationPourFlou = true;
    vue.outil<OutilProfondeur>().lancerEstimationProfondeur();
    attendre([&] { return !e.estimationLancee && e.phase && e.phase->load() == 0; }, 60000);
    std::fprintf(stderr, "%s\n", qPrintable(e.message));
    e.message.clear();
    vue.outil<OutilProfondeur>().majEtatFlouObjectif();
    enregistrer(*e.section, dossier + QStringLiteral("/flou-carte-prete.png"));

    vue.outil<OutilProfondeur>().basculerVueProfondeur(true);
    enregistrer(vue, dossier + QStringLiteral("/vue-profondeur.png"));
    // The photo is put back before the last state is prepared.
    vue.outil<OutilProfondeur>().basculerVueProfondeur(false);

    // The photo file changed since the estimation: the map is stale.
    vue.session().params().flouObjectif.carte += ".ancienne";
    // The suffix just added means the stored map name is no longer the one the estimation left.
    // The refresh that follows works from that name with the blur switched off.
    vue.session().params().flouObjectif.actif = false;
    vue.outil<OutilProfondeur>().majEtatFlouObjectif();
    enregistrer(*e.section, dossier + QStringLiteral("/flou-carte-perimee.png"));
    ai::installerFabriqueOutilsIA(nullptr);
    // Detaching the section took it out of the view's ownership, so it is deleted here. The tool's
    // pointer is then cleared, because the view and its tools still exist until the function
    // returns.
    delete e.section;
    e.section = nullptr;
    return 0;
}
