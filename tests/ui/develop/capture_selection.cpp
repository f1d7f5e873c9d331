// Screenshots of the subject designation on a real photo with the real
// point-and-box selector running the fixture graphs (mask 0 of the decoder:
// the pixels brighter than about a quarter of white, the other masks chosen
// by the first point) from a store under $XDG_DATA_HOME, and a cut-out
// double that keeps all but a thin border. For scripts/captures-selection.
//   arl_capture_selection <photo> <fixture graph folder> <output folder>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/detoureur.h"
#include "ai/empreintes.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/outil_selection.h"
#include "ai/segmenteur.h"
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

// Mattes everything but a thin border: the designated zone then decides.
class DetoureurLarge final : public ai::Detoureur {
public:
    // Never fails and ignores the stop, progress and error arguments: the mask depends on the size
    // of the image and not on its content, so it is the same from run to run.
    bool detourer(const ai::PlanF32& image, ai::MasqueDetourage* m, const ai::ArretDetourage*, std::atomic<int>*,
                  std::string*) override {
        const int w = image.width, h = image.height;
        // A single-channel plane of the image's size, zero everywhere; the loops then raise the
        // inside to 1. The size_t cast makes the product of the two sides a size_t one, clear of
        // int overflow.
        m->plan = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        // The border is a twentieth of the side on each edge, by integer division. A 1600 x 1000
        // image gets margins of 80 and 50 pixels, which leaves 1440 x 900 at 1, or 81 % of the
        // surface. A side under 20 pixels gets no border at all.
        for (int y = h / 20; y < h - h / 20; ++y)
            for (int x = w / 20; x < w - w / 20; ++x) m->plan.data[std::size_t(y) * w + x] = 1.0f;
        // Computed from the finished plane, so it has to stay after the loops.
        m->partSujet = ai::partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// Mixes a real tool with a double: the selector runs the fixture graphs through the runtime, while
// the cut-out comes from DetoureurLarge and needs no model file. The designation in the pictures
// is thus really computed, and the matte barely alters it.
class Fabrique final : public ai::FabriqueOutilsIA {
public:
    // Builds a new segmenter from the store at each call. On failure the null pointer goes back to
    // the caller, and the reason is also printed, as it would otherwise be hard to see from a
    // screenshot run.
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>*) override {
        std::shared_ptr<ai::Segmenteur> s = ai::SegmenteurOnnx::creer(store, erreur);
        if (!s && erreur) std::fprintf(stderr, "selection : %s\n", erreur->c_str());
        return s;
    }
    std::shared_ptr<ai::Detoureur> detoureur(const ai::ModelStore&, std::string*, const std::atomic<bool>*,
                                             std::atomic<bool>*) override {
        return std::make_shared<DetoureurLarge>();
    }
    // The answer is fixed and does not look at the store: 15 is the one id reported as present,
    // although main also copies files for 3 and 4.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 15; }
};

}  // namespace

// Returns 2 on bad usage and 1 when the setup, a step of the scenario or a written picture fails.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s <photo> <dossier des graphes> <dossier de sortie>\n", argv[0]);
        return 2;
    }
    // One temporary folder holds the model store, the settings and the catalogue, and removes them
    // together at the end.
    QTemporaryDir dossier;
    // The store the view opens: $XDG_DATA_HOME's, holding the fixture graphs
    // at their digests.
    ::setenv("XDG_DATA_HOME", dossier.filePath(QStringLiteral("donnees")).toLocal8Bit().constData(), 1);
    // The root is asked for once XDG_DATA_HOME has been set, so that this store and the one the
    // view opens are the same folder.
    const ai::ModelStore store(ai::ModelStore::racineParDefaut());
    // Only the folder of model 3 is created; the copy of model 4 relies on its path being in that
    // same folder.
    std::filesystem::create_directories(std::filesystem::path(store.cheminAmont(3)).parent_path());
    // This form of copy_file throws when it fails, so a missing graph ends the program here,
    // before a window is opened.
    for (auto [id, nom] : {std::pair{3, "selection_encodeur.onnx"}, std::pair{4, "selection_decodeur.onnx"}})
        std::filesystem::copy_file(std::string(argv[2]) + "/" + nom, store.cheminAmont(id),
                                   std::filesystem::copy_options::overwrite_existing);
    // The digests are taken from the copies just made and registered as those of the selection
    // models. This has to follow the copy and precede the creation of a segmenter from the store.
    ai::poserEmpreintesSelection({ai::sha256DuFichier(store.cheminAmont(3)), ai::sha256DuFichier(store.cheminAmont(4))});
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-selection"));
    theme::mac::releverSysteme();
    // The mode is set before the style is applied, because the next line derives its theme from
    // this global.
    theme::detail::gModeSession = theme::modeDepuisNom(QStringLiteral("nuit"));
    theme::appliquerStyleApplication(&app, theme::themeDuMode(theme::detail::gModeSession), false);
    theme::rafraichirApparence(true);
    // The installer receives the address of this local, so the factory has to outlive the view. It
    // is declared outside the block that holds the view and is uninstalled after that block.
    Fabrique fabrique;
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
    // Without a slash, find_last_of returns npos and adding 1 wraps to 0, so the whole string is
    // kept: "a/b.jpg" gives "b.jpg", and "b.jpg" stays "b.jpg".
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    // Collects the outcome of the scenario. The inner block ends the view's life before the
    // factory is removed.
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
        const QDir sortie(QString::fromLocal8Bit(argv[3]));
        // Pauses 1.5 s for renders and animations, then grabs the widget. The result is returned,
        // unlike a mere message, so that the caller can turn a failed write into an exit code.
        const auto capturer = [&](const char* nom) {
            attendre([] { return false; }, 1500);
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (vue.grab().save(fichier)) return true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
            return false;
        };
        // The same action is used twice. This first call opens the designation, which the clicks
        // then feed; the later one, made while it is open, closes it and produces the mask.
        vue.outil<OutilDetourage>().actionDetourer();
        // Three clicks in fractions of the photo, one without a modifier, one with Shift and one
        // with Alt, so that the three kinds of click take part in the pictured zone.
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.42, 0.5}, Qt::NoModifier);
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.5, 0.45}, Qt::ShiftModifier);
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.56, 0.6}, Qt::AltModifier);
        // The label is compared with the translated text, so the test follows the interface
        // language, and just on its first six characters ("Sujet " in French), which leaves the
        // rest free to vary. If the designation is not open, the || skips the 20 s wait.
        if (!vue.outil<OutilDetourage>().designationActive() ||
            !attendre([&] { return vue.findChild<QLabel*>(QStringLiteral("detourageInfo"))->text().startsWith(
                                       DevelopView::tr("Sujet désigné").left(6)); },
                      20000))
            code = 1;
        if (code == 0 && !capturer("selection-designation.png")) code = 1;
        vue.outil<OutilDetourage>().actionDetourer();
        // The mask is made asynchronously: the step succeeds once the session holds exactly one
        // mask, which is the count for a photo that had none.
        if (code == 0 && !attendre([&] { return vue.session().params().masks.size() == 1; }, 30000)) code = 1;
        if (code == 0) {
            // The background settings are written into the session first, then modifierFond is
            // called to have them taken up; the pause in capturer gives the render time to follow.
            vue.session().params().detourage.fond = 1;
            vue.session().params().detourage.flou = 80;
            vue.outil<OutilDetourage>().modifierFond(true);
            if (!capturer("selection-fond-flou.png")) code = 1;
        }
        // Has to stay inside the block, since the message belongs to a tool of the view. It gives
        // the tool's own account of whichever step failed.
        if (code != 0) std::fprintf(stderr, "détourage : %s\n", qPrintable(vue.outil<OutilDetourage>().messageDetourage()));
    }
    // The view is gone by now and the factory is not yet destroyed, so the installed pointer is
    // cleared before it could dangle.
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
