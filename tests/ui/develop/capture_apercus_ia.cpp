// The AI denoise preview with its compare button and the generative fill's
// panel during a run, for their screenshots; a neural-stage runner double
// stands for the denoise model (a strong box blur, so the preview shows) and
// a fill engine double paints the zone with its window's mean colour and is
// held while the screenshot is taken.
// Usage: arl_capture_apercus_ia <photo> <output folder> (under Xvfb)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/ui/develop/capture_support.h"
#include "ai/image_tools.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/shell/widgets/collapsible_section.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// The wait's condition never holds, so it is a fixed 400 ms between the update request and the
// grab. grab() renders the widget itself, so other windows can't cover it. A failed save is only
// logged and doesn't change the exit code.
void enregistrer(DevelopView& vue, const QString& chemin) {
    vue.update();
    attendre([] { return false; }, 400);
    const bool ok = vue.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

// Blurs whatever plane it gets, ignoring the model id, the store and the cancel token, and always
// reports success.
class FlouFort : public ai::ExecuteurModeles {
public:
    // Only the denoise model is reported present; any other id is answered as missing.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == ai::kModeleDebruitage; }
    bool executer(const ai::ModelStore&, ai::ModelId, const ai::PlanF32& in, ai::PlanF32* out, std::string*,
                  const CancelToken*) override {
        *out = in;
        // Offsets go from -4 to 4 in steps of 2: 5 x 5 = 25 samples spread over a 9 x 9 square, a
        // wide blur at a fraction of the cost.
        const int r = 4;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    float s = 0;
                    int n = 0;
                    for (int dy = -r; dy <= r; dy += 2)
                        for (int dx = -r; dx <= r; dx += 2) {
                            // Coordinates outside the image fall back on its edge: at x = 0, dx =
                            // -4 reads column 0. Border pixels thus also average 25 samples and
                            // don't darken.
                            const int xx = std::clamp(x + dx, 0, in.width - 1), yy = std::clamp(y + dy, 0, in.height - 1);
                            // Three interleaved channels per pixel. The size_t cast keeps the
                            // index of a large image from overflowing int.
                            s += in.data[(size_t(yy) * in.width + xx) * 3 + c];
                            ++n;
                        }
                    out->data[(size_t(y) * in.width + x) * 3 + c] = s / n;
                }
        return true;
    }
};

// Presence is asked of the tool factory as well as of the runner, so this double gives the same
// answer as FlouFort for each id.
class Presence : public ai::FabriqueOutilsIA {
public:
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == ai::kModeleDebruitage; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_apercus_ia <photo> <dossier>\n");
        return 2;
    }
    // Holds the settings and the catalog; declared first, it is removed after the objects that use
    // it are gone.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);
    FlouFort flou;
    Presence presence;
    // Only addresses are handed over. Both doubles are declared before the view, so they outlive
    // it, and they are installed before it is built.
    ai::installerExecuteurModeles(&flou);
    ai::installerFabriqueOutilsIA(&presence);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) return 1;
    PhotoRecord r;
    r.file_path = argv[1];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    // The record is read back from the catalog so that the view gets the stored one rather than
    // the local draft.
    r = *catalogue->photoById(*catalogue->addPhoto(r, &erreur));

    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    // Both the base and a displayed image are required, and this is the only wait whose timeout
    // ends the run.
    if (!attendre([&] { return vue.scheduler().base() && !vue.scheduler().image().isNull(); }, 60000)) return 1;
    attendre([] { return false; }, 1500);

    // The denoise preview, then the before image asked once and the after shown again.
    vue.selectToolUi(QStringLiteral("edit"));
    if (auto* s = vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-debruitage-ia"))) {
        s->setExpanded(true);
        // Scrolls the visible areas whose content holds the section, with a 40-pixel vertical
        // margin. It comes after the unfolding, since a folded section takes less room.
        for (QScrollArea* zone : vue.findChildren<QScrollArea*>())
            if (zone->isVisible() && zone->widget() != nullptr && zone->widget()->isAncestorOf(s))
                zone->ensureWidgetVisible(s, 0, 40);
    }
    vue.outil<OutilApercusIA>().appliquerDebruitage();
    // The end of the run alone isn't enough, as the flag is also false when nothing was produced;
    // the cache must be valid too. On timeout the captures still go on.
    if (!attendre([&] { return !vue.outil<OutilApercusIA>().etat().debruitageEnCours() && vue.outil<OutilApercusIA>().cacheValide(); }, 120000))
        std::fprintf(stderr, "pas d'apercu debruite\n");
    // First round trip: the before image is requested, awaited, then the after is shown again. The
    // capture of the before further down then finds its image ready.
    vue.outil<OutilAvantApres>().basculerAffichage();
    attendre([&] { return !vue.outil<OutilAvantApres>().image().isNull(); }, 30000);
    vue.outil<OutilAvantApres>().basculerAffichage();
    attendre([] { return false; }, 800);
    vue.outil<OutilApercusIA>().majEtatDebruitage();
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("debruitage-apercu.png")));
    // Second round trip, this time captured in the before state. With four toggles in all, the
    // view ends as it started.
    vue.outil<OutilAvantApres>().basculerAffichage();
    vue.outil<OutilApercusIA>().majEtatDebruitage();
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("debruitage-avant.png")));
    vue.outil<OutilAvantApres>().basculerAffichage();

    // The fill panel during a run: a painted zone and a held engine at step 7 of 19.
    std::atomic<bool> libere{false};
    // The engine waits on libere, which this function sets only after lancer() has returned, so it
    // has to run on another thread; hence the atomic. libere is captured by reference and must
    // outlive the run.
    vue.outil<OutilRemplissageGeneratif>().poserMoteur([&](const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie,
                            std::string* e, const CancelToken* annulation, std::atomic<int>* avancement) {
        // Seven steps now and twelve after the release make the 19 of the full run. Between them
        // the counter stands still for the screenshot, and a cancellation also ends the hold.
        for (int i = 0; i < 7; ++i) ++*avancement;
        while (!libere.load() && !annulation->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The window is a square of side cote. If none can be derived from the mask, the engine
        // fails and e is passed on for the message.
        ai::FenetreGeneratif f;
        if (!ai::fenetreDuMasque(masque, ai::ParametresGeneratif(), &f, e)) return false;
        double m[3] = {0, 0, 0};
        for (int y = f.y; y < f.y + f.cote; ++y)
            for (int x = f.x; x < f.x + f.cote; ++x)
                for (int c = 0; c < 3; ++c) m[c] += image.data[(size_t(y) * image.width + x) * 3 + c];
        *sortie = image;
        // The mask has one value per pixel and the image three, and both must have the same size.
        // The value is the blend weight: 0 keeps the pixel, 1 gives the mean, and 0.5 turns 0.2
        // into 0.4 for a mean of 0.6.
        for (size_t i = 0; i < masque.data.size(); ++i)
            for (int c = 0; c < 3; ++c)
                sortie->data[i * 3 + c] += masque.data[i] * (float(m[c] / (double(f.cote) * f.cote)) - sortie->data[i * 3 + c]);
        for (int i = 0; i < 12; ++i) ++*avancement;
        return true;
    });
    vue.outil<OutilRemplissageGeneratif>().entrer();
    attendre([] { return false; }, 800);
    for (double u = 0.40; u <= 0.56; u += 0.01) {
        // The exact comparison holds on the first pass only, because u starts from the same
        // literal, so the stroke is begun once and then extended. The sine keeps y between 0.42
        // and 0.48.
        if (u == 0.40) vue.outil<OutilRemplissageGeneratif>().commencerTrait(QPointF(u, 0.45 + 0.03 * std::sin(u * 40)));
        else vue.outil<OutilRemplissageGeneratif>().prolongerTrait(QPointF(u, 0.45 + 0.03 * std::sin(u * 40)));
    }
    vue.outil<OutilRemplissageGeneratif>().terminerTrait();
    vue.outil<OutilRemplissageGeneratif>().lancer();
    // The counter is tested before it is read, as it may be null. At 7 the engine has reached its
    // hold, so the panel can't change under the grab.
    attendre([&] { return vue.outil<OutilRemplissageGeneratif>().etat().avancement && vue.outil<OutilRemplissageGeneratif>().etat().avancement->load() >= 7; }, 5000);
    attendre([] { return false; }, 700);
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("remplissage-calcul.png")));
    // Releases the engine, then waits for the run to leave the panel, and after that for any
    // preview render to end, so the second capture shows the filled photo.
    libere = true;
    attendre([&] { return !vue.outil<OutilRemplissageGeneratif>().calculVisible(); }, 10000);
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 10000);
    attendre([] { return false; }, 1500);
    enregistrer(vue, QDir(dossier).filePath(QStringLiteral("remplissage-fait.png")));

    // Uninstalled before the doubles, which are locals, go out of scope, so no dangling pointer
    // stays registered.
    ai::installerExecuteurModeles(nullptr);
    ai::installerFabriqueOutilsIA(nullptr);
    return 0;
}
