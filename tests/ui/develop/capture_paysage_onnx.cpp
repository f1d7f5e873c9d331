// Screenshots of the landscape section running a real panoptic graph through
// the program's own tool factory: the store is the default one
// ($XDG_DATA_HOME), the graph's reference digest comes from a file in the
// format of the build option ARL_EMPREINTES_MODELES (name TAB digest). The
// sky slider raised analyses the scene; the section then shows what it found.
// For scripts/captures-paysage-onnx.
//   arl_capture_paysage_onnx <photo> <output folder> <digests file>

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
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "platform/apparence_systeme.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/slider_row.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Runs a develop view on one photo without a user and turns the outcome into an exit code: 0 when
// both images were saved, 1 when a later stage failed, 2 for bad arguments or digests. The digests
// are read and handed over first, before any Qt object exists, and the tool factory is installed
// before the view is built. The view then lives in its own block: it renders, one slider edit
// starts the scene analysis, and the grabs wait until that analysis has ended. Settings and
// catalog sit in a temporary folder that outlives everything using them.
bool poserEmpreintes(const char* chemin) {
    std::ifstream in(chemin);
    std::map<std::string, std::string> parNom;
    std::string ligne;
    while (std::getline(in, ligne)) {
        const auto tab = ligne.find('\t');
        // Empty lines, lines starting with # and lines without a tab are skipped. In a kept line
        // the first tab splits name from digest, and a repeated name keeps its last digest.
        if (ligne.empty() || ligne[0] == '#' || tab == std::string::npos) continue;
        parNom[ligne.substr(0, tab)] = ligne.substr(tab + 1);
    }
    // A file that cannot be opened leaves the map empty, so it gives false just like a file with
    // no usable line.
    return !parNom.empty() && ai::poserEmpreintesDeReference(parNom);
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
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The path has to be set before the first QSettings object is created, otherwise that object
    // would use the user's own settings location.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("capture-paysage-onnx"));
    theme::mac::releverSysteme();
    theme::detail::gModeSession = theme::modeDepuisNom(QStringLiteral("nuit"));
    theme::appliquerStyleApplication(&app, theme::themeDuMode(theme::detail::gModeSession), false);
    theme::rafraichirApparence(true);
    const QDir sortie(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(sortie.path());
    // The installer receives a plain pointer, so the factory is static and stays valid until the
    // program ends.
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
    // For "/a/b.jpg" the last slash is at 2 and the name starts at 3. Without a slash, npos + 1
    // wraps to 0 and the whole string is kept.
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
        vue.setCatalog(catalogue);
        vue.setPhoto(*catalogue->photoById(*id));
        vue.show();
        // Both the displayed image and the base must be there before anything is edited.
        if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 90000)) {
            std::fprintf(stderr, "aucun rendu\n");
            return 1;
        }
        vue.onToolRailSelected(QStringLiteral("masks"));  // the landscape section lives on the masks page
        auto* section = vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-paysage"));
        auto* ciel = vue.findChild<SliderRow*>(QStringLiteral("paysageCiel"));
        if (section == nullptr || ciel == nullptr) {
            std::fprintf(stderr, "pas de section Paysage\n");
            return 1;
        }
        for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
            if (s != section && s->isExpanded()) s->setExpandedSansPersister(false);
        section->show();
        section->setExpandedSansPersister(true);
        // The condition that is never true turns the wait into a plain pause with events running.
        // The nearest scroll area around the section is then moved, and a second, shorter pause
        // lets the new position be painted before the grab.
        const auto capturer = [&](const char* nom, QWidget* w) {
            attendre([] { return false; }, 1500);
            for (QWidget* p = section->parentWidget(); p != nullptr; p = p->parentWidget())
                if (auto* zone = qobject_cast<QScrollArea*>(p)) {
                    zone->ensureWidgetVisible(section, 0, 0);
                    break;
                }
            attendre([] { return false; }, 300);
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (w->grab().save(fichier)) return std::fprintf(stderr, "capture %s\n", qPrintable(fichier)), true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
            return false;
        };
        ciel->syncFromSpin(45);
        // The value was set by code, so the signal that ends an edit is sent by hand.
        emit ciel->editingFinished();
        // The analysis may start a little after the signal. Without this first wait, the next one
        // could see "not running" at once and the grab would come too early. Its result is not
        // used.
        attendre([&] { return vue.outil<OutilPaysage>().analyseSceneEnCours(); }, 2000);
        if (!attendre([&] { return !vue.outil<OutilPaysage>().analyseSceneEnCours(); }, 60000)) code = 1;
        if (code == 0 && !capturer("paysage-onnx-analyse.png", &vue)) code = 1;
        // The second image holds the section alone, not the whole view, and is skipped once a step
        // has failed.
        if (code == 0 && !capturer("paysage-onnx-section.png", section)) code = 1;
    }
    // The view is already destroyed here, so none of its tools is left when the factory is
    // withdrawn.
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
