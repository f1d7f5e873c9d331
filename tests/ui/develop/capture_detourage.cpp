// Screenshots of the subject cut-out on a real photo with model doubles (no
// model runtime here): an object designated in three clicks (two included,
// one excluded), then the cut-out of that zone with a blurred background.
// For scripts/captures-detourage.
//   arl_capture_detourage <photo> <output folder>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

#include "tests/ui/develop/capture_support.h"
#include "ai/detoureur.h"
#include "ai/reserve_modeles.h"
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

// Selects a disc a sixth of the width wide around the first inclusion click.
class SegmenteurDisque final : public ai::Segmenteur {
public:
    // Only the picture's size is carried over, as segmenter below works from the dimensions and
    // the clicks and never looks at pixels.
    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string*) override {
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    // Fills a one-channel mask of the original size with 0, then sets to 1 the pixels nearer to
    // the chosen click than a sixth of the width. For a picture 1200 wide, that is a radius of 200
    // pixels.
    bool segmenter(const ai::ImageEncodee& e, const std::vector<ai::PointDeSelection>& p, ai::MasqueSelection* s,
                   std::string*) override {
        const int w = e.largeurOrigine(), h = e.hauteurOrigine();
        // The cast comes before the product, so the pixel count is computed as size_t and cannot
        // overflow an int.
        s->masque = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        const ai::PointDeSelection* c = nullptr;
        // The null test keeps the first included point of genre 0. Later inclusions and all
        // exclusions leave the disc as it is.
        for (const auto& q : p)
            if (q.inclus && q.genre == 0 && c == nullptr) c = &q;
        // Without such a point the mask stays all zero, and the call still reports success.
        if (c == nullptr) return true;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - c->x, y - c->y) < w / 6.0) s->masque.data[std::size_t(y) * w + x] = 1;
        return true;
    }
};

// Mattes everything but a thin border: the designated zone then decides.
class DetoureurLarge final : public ai::Detoureur {
public:
    // Sets the matte to 1 inside a border of a twentieth of each side. At 1600 x 1000, x runs from
    // 80 to 1519 and y from 50 to 949. Integer division leaves no border on a side under 20
    // pixels.
    bool detourer(const ai::PlanF32& image, ai::MasqueDetourage* m, const ai::ArretDetourage*, std::atomic<int>*,
                  std::string*) override {
        const int w = image.width, h = image.height;
        m->plan = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        for (int y = h / 20; y < h - h / 20; ++y)
            for (int x = w / 20; x < w - w / 20; ++x) m->plan.data[std::size_t(y) * w + x] = 1.0f;
        // Computed from the finished plan, so it has to follow the loops.
        m->partSujet = ai::partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// Hands the doubles to the application in place of real models. The store, error and cancel
// arguments are ignored, so both tools are available at once, with no model file read.
class Fabrique final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string*, const std::atomic<bool>*) override {
        return std::make_shared<SegmenteurDisque>();
    }
    std::shared_ptr<ai::Detoureur> detoureur(const ai::ModelStore&, std::string*, const std::atomic<bool>*,
                                             std::atomic<bool>*) override {
        return std::make_shared<DetoureurLarge>();
    }
    // The answer depends on the id alone, whatever the store holds: 15 and 3 are present, every
    // other id is absent.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 15 || id == 3; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <photo> <dossier de sortie>\n", argv[0]);
        return 2;
    }
    // One temporary folder holds both the settings and the catalogue. The settings path is set
    // before any QSettings is made.
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
    app.setApplicationName(QStringLiteral("capture-detourage"));
    theme::mac::releverSysteme();
    theme::detail::gModeSession = theme::modeDepuisNom(QStringLiteral("nuit"));
    theme::appliquerStyleApplication(&app, theme::themeDuMode(theme::detail::gModeSession), false);
    theme::rafraichirApparence(true);
    Fabrique fabrique;
    // The factory is registered by address, before the view that needs its tools is built;
    // fabrique must outlive that registration.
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
    // Without a slash, find_last_of returns npos, and adding 1 wraps to 0, so the whole argument
    // is kept: "a/b.dng" and "b.dng" both give "b.dng".
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    // Holds the first failure. Later waits and captures are skipped once it is 1, yet control
    // still reaches the clean-up below.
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
        const QDir sortie(QString::fromLocal8Bit(argv[2]));
        // Lets the view settle for 1.5 s, then grabs the view alone, not the screen. The output
        // folder must already exist, as save does not create it.
        const auto capturer = [&](const char* nom) {
            attendre([] { return false; }, 1500);
            const QString fichier = sortie.filePath(QLatin1String(nom));
            if (vue.grab().save(fichier)) return true;
            std::fprintf(stderr, "écriture impossible : %s\n", qPrintable(fichier));
            return false;
        };
        // The first call opens the designation, which the three clicks then feed; the second call,
        // further down, launches the cut-out from them.
        vue.outil<OutilDetourage>().actionDetourer();
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.42, 0.5}, Qt::NoModifier);
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.5, 0.45}, Qt::ShiftModifier);
        vue.outil<OutilDetourage>().clicDesignationDetourage({0.56, 0.6}, Qt::AltModifier);
        // An inactive designation fails at once instead of after 20 s. The label is compared with
        // the first six characters of the translated text, "Sujet " when untranslated, so the rest
        // of the message may vary.
        if (!vue.outil<OutilDetourage>().designationActive() ||
            !attendre([&] { return vue.findChild<QLabel*>(QStringLiteral("detourageInfo"))->text().startsWith(
                                       DevelopView::tr("Sujet désigné").left(6)); },
                      20000))
            code = 1;
        if (code == 0 && !capturer("detourage-designation.png")) code = 1;
        vue.outil<OutilDetourage>().actionDetourer();
        // The cut-out counts as done when the session holds exactly one mask.
        if (code == 0 && !attendre([&] { return vue.session().params().masks.size() == 1; }, 30000)) code = 1;
        if (code == 0) {
            // The values are written straight into the session, so modifierFond must come after
            // them; it is not given them itself.
            vue.session().params().detourage.fond = 1;
            vue.session().params().detourage.flou = 80;
            vue.outil<OutilDetourage>().modifierFond(true);
            if (!capturer("detourage-fond-flou.png")) code = 1;
        }
        if (code != 0) std::fprintf(stderr, "détourage : %s\n", qPrintable(vue.outil<OutilDetourage>().messageDetourage()));
    }
    // The inner block has already destroyed the view, and fabrique is still alive, so the pointer
    // is withdrawn before it could dangle.
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
