// Screenshots of the subject cut-out running a real matting graph through
// the program's own tool factory: the store is the default one
// ($XDG_DATA_HOME), the graph's reference digest comes from a file in the
// format of the build option ARL_EMPREINTES_MODELES (name TAB digest). The
// whole photo is cut out, then shown with its background blurred.
// For scripts/captures-detourage-onnx.
//   arl_capture_detourage_onnx <photo> <output folder> <digests file>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/detoureur.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "catalog/catalog.h"
#include "platform/apparence_systeme.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

using namespace vantorel;

using arl_capture::attendre;

// Gathers the digests in a map and hands them over in one call. A file that cannot be opened
// yields no line, so it ends like an empty one, with false. When a name comes twice, the last
// digest wins.
bool poserEmpreintes(const char* chemin) {
    std::ifstream in(chemin);
    std::map<std::string, std::string> parNom;
    std::string ligne;
    while (std::getline(in, ligne)) {
        const auto tab = ligne.find('\t');
        // The empty test must come before ligne[0] is read. With a name of six characters the tab
        // is at 6: the name is characters 0 to 5 and the digest starts at 7.
        if (ligne.empty() || ligne[0] == '#' || tab == std::string::npos) continue;
        parNom[ligne.substr(0, tab)] = ligne.substr(tab + 1);
    }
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
    // Settings go to an INI file in this folder, and the path is set before the view exists, so
    // the run neither reads nor changes the user's own preferences. Declared first, the folder is
    // removed last, once the catalogue in it is released.
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-detourage-onnx"));
    theme::mac::releverSysteme();
    theme::detail::gModeSession = theme::modeDepuisNom(QStringLiteral("nuit"));
    theme::appliquerStyleApplication(&app, theme::themeDuMode(theme::detail::gModeSession), false);
    theme::rafraichirApparence(true);
    // Static, because the early returns below leave the factory installed: it has to outlive the
    // locals of main.
    static ai::FabriqueOutilsOnnx fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    PhotoRecord r;
    const std::string chemin = argv[1];
    r.file_path = chemin;
    // Without a '/', find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
    // name. "/a/b.dng" has its last '/' at 2 and gives "b.dng".
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    int code = 0;
    {
        // The inner block destroys the view before the factory is uninstalled at the end of main.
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
        const QDir sortie(QString::fromLocal8Bit(argv[2]));
        // The condition is never true, so the wait is a plain pause that lasts its full time
        // before the grab.
        const auto capturer = [&](const char* nom) {
            attendre([] { return false; }, 1500);
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (vue.grab().save(fichier)) return true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
            return false;
        };
        // The first press offers the designation (its model is absent here),
        // the second cuts the whole subject out.
        vue.outil<OutilDetourage>().actionDetourer();
        // Pressed again only while the list is still empty; a first press that already made a mask
        // must not be followed by another, since the wait below wants exactly one.
        if (vue.session().params().masks.empty()) vue.outil<OutilDetourage>().actionDetourer();
        // A timeout does not return: it sets the code, which skips both shots but still prints the
        // tool's message and uninstalls the factory.
        if (!attendre([&] { return vue.session().params().masks.size() == 1; }, 60000)) code = 1;
        std::fprintf(stderr, "%s\n", qPrintable(vue.findChild<QLabel*>(QStringLiteral("detourageInfo"))->text()));
        if (code == 0 && !capturer("detourage-onnx-masque.png")) code = 1;
        if (code == 0) {
            // The values are written straight into the session, so modifierFond has to come after
            // them to work on the new background.
            vue.session().params().detourage.fond = 1;
            vue.session().params().detourage.flou = 80;
            vue.outil<OutilDetourage>().modifierFond(true);
            if (!capturer("detourage-onnx-fond-flou.png")) code = 1;
        }
        if (code != 0) std::fprintf(stderr, "détourage : %s\n", qPrintable(vue.outil<OutilDetourage>().messageDetourage()));
    }
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
