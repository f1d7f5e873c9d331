// The deblur card and the generative fill running the fixture graphs on the
// runtime, installed as the models in a store under a temporary
// $XDG_DATA_HOME, for their screenshots: the deblur's tile progress and its
// result, the fill's painted zone and its patch.
// Usage: arl_capture_remplissage_onnx <photo> <fixture graph folder> <output folder> (under Xvfb)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "tests/ui/develop/capture_support.h"
#include "ai/model_store.h"
#include "ai/runtime/outil_generatif.h"
#include "ai/runtime/restauration.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/collapsible_section.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// Draws the view widget itself into a PNG with grab(), so other top-level windows are not in the
// picture. A failed write is reported on standard error only: the exit code of the run does not
// depend on it.
void enregistrer(DevelopView& vue, const QString& chemin) {
    vue.update();
    // A condition that stays false turns attendre into a plain pause that keeps the event loop
    // running, here 300 ms for the repaint and pending layout to finish. The same idiom is used
    // for the other pauses of the run.
    attendre([] { return false; }, 300);
    const bool ok = vue.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

// Puts one fixture graph at the path where the store looks for a model, replacing a file already
// there. The parent folders are made first, since copy_file does not create them.
bool copier(const std::string& dossier, const char* nom, const std::string& destination) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), ec);
    // This call overwrites ec, so a folder that could not be created shows up here as a failed
    // copy, and one test after it covers both steps.
    std::filesystem::copy_file(std::filesystem::path(dossier) / nom, destination,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "copie de %s impossible : %s\n", nom, ec.message().c_str());
    return !ec;
}

// Opens a collapsible section of the panel by its object name and scrolls to it; an unknown name
// leaves the view as it is. The section is expanded before the scrolling, which has to bring its
// content into the grabbed area.
void montrerSection(DevelopView& vue, const char* nom) {
    if (auto* s = vue.findChild<CollapsibleSection*>(QLatin1String(nom))) {
        s->setExpanded(true);
        // The view holds several scroll areas, so the one to move is found by ancestry: it must be
        // visible and its content must contain the section. The 40 is a vertical margin in pixels,
        // which keeps the section off the edge.
        for (QScrollArea* zone : vue.findChildren<QScrollArea*>())
            if (zone->isVisible() && zone->widget() != nullptr && zone->widget()->isAncestorOf(s))
                zone->ensureWidgetVisible(s, 0, 40);
    }
}

}  // namespace

// Returns 2 on bad usage, 1 when the models, the catalogue or the first render cannot be had, and
// otherwise a status that depends on the fill alone. The waits of the deblur part only print a
// message when they run out, and the run goes on to the fill.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage : arl_capture_remplissage_onnx <photo> <dossier des graphes> <dossier>\n");
        return 2;
    }
    QTemporaryDir reglages;
    QTemporaryDir donnees;
    // Must come before the first call to racineParDefaut: the models are then copied to, and read
    // from, a folder that is deleted with the QTemporaryDir.
    qputenv("XDG_DATA_HOME", donnees.path().toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The settings path applies to QSettings objects created afterwards, so it is set before the
    // application and the view exist. The user's own settings are neither read nor changed.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const std::string graphes = argv[2];
    const QString dossier = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(dossier);

    const ai::ModelStore store(ai::ModelStore::racineParDefaut());
    // The chain stops at the first copy that fails, and copier has by then printed which graph it
    // was.
    if (!copier(graphes, "generatif_encodeur.onnx", store.cheminAmont(ai::kModeleGeneratifEncodeur)) ||
        !copier(graphes, "generatif_denoiseur.onnx", store.cheminAmont(ai::kModeleGeneratifDenoiseur)) ||
        !copier(graphes, "generatif_decodeur.onnx", store.cheminAmont(ai::kModeleGeneratifDecodeur)) ||
        !copier(graphes, "deflou_nafnet.onnx", store.cheminAmont(ai::kModeleDeflou)))
        return 1;
    // The installers keep a bare address, so both objects are static: they outlive the view, which
    // is a local of main and is destroyed after the return expression is evaluated.
    static ai::ExecuteurOnnx executeur;
    static ai::FabriqueOutilsOnnx fabrique;
    ai::installerExecuteurModeles(&executeur);
    ai::installerFabriqueOutilsIA(&fabrique);
    // Two callbacks link the fill tool to the runtime: one computes a patch, the other prepares
    // the sessions. They build their own ModelStore from the default root instead of capturing the
    // local one, and get the same folder because XDG_DATA_HOME no longer changes. The first also
    // reorders its arguments, as remplir takes the seed and the progress counter ahead of the
    // image.
    installerRemplissageGeneratif(
        [](const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
           const CancelToken* annulation, std::atomic<int>* avancement, uint32_t graine,
           ai::RelevePhasesGeneratif* releve) {
            return ai::remplir(ai::ModelStore(ai::ModelStore::racineParDefaut()), graine, avancement, image, masque,
                               sortie, erreur, annulation, releve);
        },
        [](const CancelToken* annulation) {
            std::string erreur;
            return ai::preparerSessionsGeneratif(ai::ModelStore(ai::ModelStore::racineParDefaut()), &erreur,
                                                 annulation);
        });

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) return 1;
    PhotoRecord r;
    r.file_path = argv[1];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    // The record is read back from the catalogue after insertion, so the view gets the stored
    // version and not the one with just a path and a name filled in.
    r = *catalogue->photoById(*catalogue->addPhoto(r, &erreur));

    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    // Both the base and a displayed image are needed before a tool can be driven; after 60 s
    // without them there is nothing to capture.
    if (!attendre([&] { return vue.scheduler().base() && !vue.scheduler().image().isNull(); }, 60000)) return 1;
    attendre([] { return false; }, 1500);

    // The deblur card during its tiles, then its result.
    vue.selectToolUi(QStringLiteral("edit"));
    montrerSection(vue, "section-edition-deflou");
    vue.outil<OutilApercusIA>().majEtatDeflou();
    vue.outil<OutilApercusIA>().appliquerDeflou();
    QProgressBar* barre = vue.panneauEdition().barreDeflou;
    // The bar has to show a range ending at 100 and a value above 0: at 0 of 100 the wait goes on,
    // at 1 of 100 the picture is taken. This excludes a bar whose range is not set yet, since a
    // maximum of 0 is Qt's busy indicator.
    if (!attendre([&] { return barre != nullptr && barre->maximum() == 100 && barre->value() > 0; }, 120000))
        std::fprintf(stderr, "pas de progression des tuiles\n");
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("deflou-progression.png")));
    if (!attendre([&] { return !vue.outil<OutilApercusIA>().etat().deflouEnCours(); }, 300000))
        std::fprintf(stderr, "defloutage sans fin\n");
    // The end of the computation is not the end of the display: the preview that includes the
    // result still has to be rendered, hence this second wait before the grab.
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 30000);
    attendre([] { return false; }, 800);
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("deflou-fait.png")));
    // The deblur is switched off again so that the fill starts from the plain photo. The parameter
    // is changed first, then the panel is refreshed from it, and onParamsEdited comes last so that
    // the view takes the edit into account.
    vue.session().params().detail.neuralDeblur = false;
    vue.panneauEdition().montrerReglages();
    vue.onParamsEdited();
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 30000);

    // The fill: a painted zone, the run's steps, then its patch.
    vue.outil<OutilRemplissageGeneratif>().entrer();
    // Painting starts once the preparation launched on entering the tool is over, or after 60 s.
    attendre([&] { return !vue.outil<OutilRemplissageGeneratif>().etat().preparationLancee; }, 60000);
    // A wavy stroke in fractions of the photo. u * 40 runs from 16 to about 22.4 radians, roughly
    // one full wave, and y stays between 0.42 and 0.48; the first point is (0.40, 0.441). The
    // exact comparison with 0.40 holds on the first pass, where u still has its initial value, and
    // that pass must open the stroke before the others extend it.
    for (double u = 0.40; u <= 0.56; u += 0.01) {
        if (u == 0.40)
            vue.outil<OutilRemplissageGeneratif>().commencerTrait(QPointF(u, 0.45 + 0.03 * std::sin(u * 40)));
        else
            vue.outil<OutilRemplissageGeneratif>().prolongerTrait(QPointF(u, 0.45 + 0.03 * std::sin(u * 40)));
    }
    vue.outil<OutilRemplissageGeneratif>().terminerTrait();
    // The fixture graphs fill in a fraction of a second: the zone is shown
    // before the run rather than during it.
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("remplissage-zone.png")));
    vue.outil<OutilRemplissageGeneratif>().lancer();
    // Three stages follow one another: the run ends, the preview with the patch is rendered, then
    // a pause lets the display settle.
    attendre([&] { return !vue.outil<OutilRemplissageGeneratif>().calculVisible(); }, 300000);
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 30000);
    attendre([] { return false; }, 1500);
    std::fprintf(stderr, "remplissages : %zu, message : %s\n", vue.session().params().genFills.size(),
                 qPrintable(vue.outil<OutilRemplissageGeneratif>().message()));
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("remplissage-fait.png")));

    // The hooks are removed before main returns, so none of them still refers to the static
    // objects when those are destroyed at exit.
    installerRemplissageGeneratif(nullptr, nullptr);
    ai::installerExecuteurModeles(nullptr);
    ai::installerFabriqueOutilsIA(nullptr);
    // Success means that at least one fill was recorded in the parameters; a run that ended
    // without a patch gives 1.
    return vue.session().params().genFills.empty() ? 1 : 0;
}
