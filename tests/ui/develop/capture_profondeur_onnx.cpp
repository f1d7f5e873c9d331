// Screenshots of the depth tools running a real depth graph through the
// program's own tool factory: the store is the default one ($XDG_DATA_HOME),
// the graph's reference digest comes from a file in the format of the build
// option ARL_EMPREINTES_MODELES (name TAB digest). The masks page's depth
// button estimates the map; the lens blur uses it, then the depth view
// shows it in place of the photo.
// For scripts/captures-profondeur-onnx.
//   arl_capture_profondeur_onnx <photo> <output folder> <digests file>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/render_scheduler.h"
#include "platform/apparence_systeme.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Takes two window images of depth tools fed by a real graph, and reports success through the exit
// code. The digests are handed over before anything else, then the program's factory is installed
// and a temporary catalog receives the photo. The mask button starts the estimation; only if it
// ends in time and leaves a mask is the blur switched on and captured, followed by the depth view.
// The view is confined to a block, so that it is gone when the factory is withdrawn.
bool poserEmpreintes(const char* chemin) {
    std::ifstream in(chemin);
    std::map<std::string, std::string> parNom;
    std::string ligne;
    while (std::getline(in, ligne)) {
        // For "depth.onnx", a tab and "abc", the tab is at 10: the first ten characters become the
        // key and the text from 11 on the digest. Nothing is trimmed, so stray spaces stay part of
        // either one.
        const auto tab = ligne.find('\t');
        if (ligne.empty() || ligne[0] == '#' || tab == std::string::npos) continue;
        parNom[ligne.substr(0, tab)] = ligne.substr(tab + 1);
    }
    // An empty map is refused here and never handed over, which also covers an unreadable file.
    return !parNom.empty() && ai::poserEmpreintesDeReference(parNom);
}

// Queues a repaint, lets events run for 1.5 seconds and grabs the widget. The result is returned
// so that a failed save ends up in the exit code.
bool enregistrer(QWidget& w, const QString& chemin) {
    w.update();
    attendre([] { return false; }, 1500);
    const bool ok = w.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
    return ok;
}

// Both names are looked for among all sections of the view, and those found are opened. A missing
// one is not an error.
void deplierFlou(DevelopView& vue) {
    for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
        if (s->objectName() == QStringLiteral("profondeur-flou") ||
            s->objectName() == QStringLiteral("section-edition-flou-objectif"))
            s->setExpanded(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie> <empreintes>\n", argv[0]);
        return 2;
    }
    if (!poserEmpreintes(argv[3])) {
        std::fprintf(stderr, "empreintes illisibles : %s\n", argv[3]);
        return 2;
    }
    // Holds the settings and the catalog for this run only. It is declared first, so it is removed
    // after the application and the catalog are destroyed.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("capture-profondeur-onnx"));
    theme::mac::releverSysteme();
    // The mode is stored first because the next line derives the applied theme from it. Fixing it
    // gives the images the same look whatever the system's own appearance is.
    theme::detail::gModeSession = theme::modeDepuisNom(QStringLiteral("nuit"));
    theme::appliquerStyleApplication(&app, theme::themeDuMode(theme::detail::gModeSession), false);
    theme::rafraichirApparence(true);
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);
    // Static because the installer gets only its address, which has to stay valid for as long as
    // tools may ask for it.
    static ai::FabriqueOutilsOnnx fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    PhotoRecord r;
    const std::string chemin = argv[1];
    r.file_path = chemin;
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    int code = 0;
    {
        DevelopView vue;
        vue.resize(1600, 1000);
        vue.show();
        vue.setCatalog(catalogue);
        vue.setPhoto(*catalogue->photoById(*id));
        // The mask button works on the loaded photo, so the run stops if no image and base appear
        // within 90 seconds.
        if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base() != nullptr; }, 90000)) {
            std::fprintf(stderr, "aucun rendu\n");
            return 1;
        }
        OutilProfondeur& e = vue.outil<OutilProfondeur>();
        vue.onToolRailSelected(QStringLiteral("masks"));
        QCoreApplication::processEvents();
        auto* bouton = vue.findChild<QAbstractButton*>(QStringLiteral("maskProfondeurBtn"));
        if (bouton == nullptr) {
            std::fprintf(stderr, "bouton Profondeur absent\n");
            return 1;
        }
        bouton->click();
        // A timeout sets the code but does not return, so the tool's message and the mask check
        // below are still printed to explain the failure.
        if (!attendre([&] { return !e.estimationLancee && e.phase && e.phase->load() == 0; }, 60000))
            code = 1;
        std::fprintf(stderr, "estimation : %s\n", qPrintable(e.message));
        // The blur section is captured for a depth mask, so an empty mask list counts as a failure
        // even if the estimation ended.
        if (vue.session().params().masks.empty()) {
            std::fprintf(stderr, "aucun masque de profondeur\n");
            code = 1;
        }
        if (code == 0) {
            // These fields are changed behind the controls' back. The three calls after them bring
            // the list, the section and the render up to date, and the sections are opened only
            // after that.
            vue.session().params().flouObjectif.actif = true;
            vue.session().params().flouObjectif.intensite = 80;
            vue.outil<OutilMasques>().reloadMaskList();
            vue.outil<OutilProfondeur>().majEtatFlouObjectif();
            vue.scheduleRender();
            deplierFlou(vue);
            // Leaves time for the new render and the unfolded layout before the scroll position is
            // computed.
            attendre([] { return false; }, 2500);
            for (QWidget* w = e.section; w != nullptr; w = w->parentWidget())
                if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                    zone->ensureWidgetVisible(e.section, 0, 40);
                    break;
                }
            // A failed save is recorded, yet the second image is still taken.
            if (!enregistrer(vue, dossier + QStringLiteral("/profondeur-onnx-masque-flou.png"))) code = 1;
            // The depth view is a toggle: it stays on only for this one image and is switched off
            // again afterwards.
            vue.outil<OutilProfondeur>().basculerVueProfondeur(true);
            if (!enregistrer(vue, dossier + QStringLiteral("/profondeur-onnx-vue.png"))) code = 1;
            vue.outil<OutilProfondeur>().basculerVueProfondeur(false);
        }
    }
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
