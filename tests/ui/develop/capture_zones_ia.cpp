// The AI zone overlay on a real RAW file, for its screenshots: the depth map
// estimated by a ramp double (depth = row / (H - 1)) from the masks page's
// "Profondeur" button, then a slider moved: its zone tinted red on the
// photo. The sliders are named on the command line (default: the lens
// blur's sharp and blurred zones).
// Usage: arl_capture_zones_ia <photo.dng> <output folder> [slider=value ...] (under Xvfb)

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "tests/ui/develop/capture_support.h"
#include "ai/estimateur_profondeur.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/slider_row.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// Gives the same depths on every run: it takes only the size from the image, never its pixels, and
// always succeeds at once. Stop requests and progress are not used, as those parameters are
// unnamed.
class EstimateurRampe final : public ai::EstimateurProfondeur {
public:
    bool estimer(const ai::PlanF32& image, ai::CarteProfondeur* carte, ai::MesureProfondeur* mesure,
                 ai::ArretProfondeur*, std::atomic<int>*, std::string*) override {
        *carte = {image.width, image.height, {}};
        // Values are pushed row by row, so the map is row-major. With a height of 5 the rows hold
        // 0, 0.25, 0.5, 0.75 and 1. The image needs at least two rows, since the divisor is height
        // - 1.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) carte->valeurs.push_back(float(y) / float(image.height - 1));
        if (mesure) *mesure = {770, 518};
        return true;
    }
};

class FabriqueRampe final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return std::make_shared<EstimateurRampe>();
    }
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 14; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_zones_ia <photo> <dossier> [curseur=valeur ...]\n");
        return 2;
    }
    // Holds the settings, the catalogue and the model store, so a run does not touch the user's
    // own. Declared first, it is destroyed last, after the view and the catalogue that use files
    // in it.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // Set before the application and the view exist, so that whatever reads the variable later
    // finds the temporary path.
    qputenv("ARL_PROFONDEUR_MAGASIN", QFile::encodeName(QDir(reglages.path()).filePath(QStringLiteral("magasin"))));
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);
    QStringList curseurs;
    for (int i = 3; i < argc; ++i) curseurs << QString::fromLocal8Bit(argv[i]);
    if (curseurs.isEmpty()) curseurs << QStringLiteral("flouObjectifPlan=35") << QStringLiteral("flouObjectifIntensite=70");

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) return 1;
    PhotoRecord r;
    r.file_path = argv[1];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) return 1;
    // Reads the record back, so that the view gets it as the catalogue stored it and not as filled
    // in above.
    r = *catalogue->photoById(*id);

    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    // Both the displayed image and the scheduler's base must exist before the tools are used;
    // after 90 s without them the run ends with code 1.
    if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base() != nullptr; }, 90000)) return 1;
    FabriqueRampe fabrique;
    // Installed before the button is clicked, so that the estimation runs on the ramp. Only a
    // pointer to a local object is handed over.
    ai::installerFabriqueOutilsIA(&fabrique);
    vue.onToolRailSelected(QStringLiteral("masks"));
    QCoreApplication::processEvents();
    auto* bouton = vue.findChild<QAbstractButton*>(QStringLiteral("maskProfondeurBtn"));
    if (bouton == nullptr) return 1;
    bouton->click();
    OutilProfondeur& e = vue.outil<OutilProfondeur>();
    // The result is not tested: after 60 s the captures go ahead anyway.
    attendre([&] { return !e.estimationLancee && e.phase && e.phase->load() == 0; }, 60000);
    // The condition never holds, so this is a plain pause of 1.5 s.
    attendre([] { return false; }, 1500);

    int code = 0;
    for (const QString& c : std::as_const(curseurs)) {
        // "flouObjectifPlan=35" gives the name flouObjectifPlan and the value 35; without "=" or
        // with text that is not a number, the value is 0.
        const QString nom = c.section(QLatin1Char('='), 0, 0);
        const double valeur = c.section(QLatin1Char('='), 1, 1).toDouble();
        auto* s = vue.findChild<SliderRow*>(nom);
        // An unknown name does not stop the run: the other sliders are still captured, and the
        // exit code becomes 1.
        if (s == nullptr) {
            std::fprintf(stderr, "pas de curseur %s\n", qPrintable(nom));
            code = 1;
            continue;
        }
        s->setValue(valeur);
        // Emitted by hand so that the listeners are told of the change whether or not setValue
        // signals it.
        emit s->valueChanged(valeur);
        // The capture is taken inside the 1.4 s delay, once the fade-in ended.
        attendre([&] { return vue.calques().fonduZone().valeur() >= 0.999; }, 1000);
        vue.update();
        QCoreApplication::processEvents();
        const QString chemin = dossier + QStringLiteral("/zone-%1.png").arg(nom);
        const bool ok = vue.grab().save(chemin);
        std::fprintf(stderr, "%s %s (%s)\n", ok ? "capture" : "echec de", qPrintable(chemin),
                     qPrintable(vue.outil<OutilSelectionsIA>().texteZone()));
        // Comes after the message, which reads the zone's text, and before the next slider, whose
        // capture must not show this zone.
        vue.outil<OutilSelectionsIA>().retirerZone(true);
    }
    // The factory is declared after the view and so dies before it; removing the pointer here
    // keeps the view's destruction from reaching a dead object.
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}
