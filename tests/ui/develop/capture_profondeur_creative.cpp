// The creative depth blocks in their place on a real RAW file, for the
// screenshots of the depth light and the atmosphere: the masks page's
// "Profondeur" button adds a depth mask and estimates the map with a ramp
// estimator (depth = row / (H - 1)); then the light is placed by a click and
// lit, its mask painted with a stroke, and the fog thickened.
// Usage: arl_capture_profondeur_creative <photo.dng> <output folder> (under Xvfb).

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "tests/ui/develop/capture_support.h"
#include "ai/estimateur_profondeur.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// Plays a whole editing session through synthetic mouse and slider events and grabs the window
// after each main step. A ramp estimator supplies the depth map, which must exist before the light
// and fog blocks are used, so the mask button is clicked and the estimation awaited first. The
// helpers split the work: one opens sections, one scrolls, one sends mouse events in mask
// coordinates, one moves a slider with its signals, one saves. Brightness around the light is
// measured before and after it is lit, and is only printed.
class EstimateurRampe final : public ai::EstimateurProfondeur {
public:
    // The depth depends on the row alone: with 3 rows the values are 0, 0.5 and 1. The last row
    // reaches 1 because the divisor is height - 1, which requires at least two rows. The reported
    // measure is the image's own size.
    bool estimer(const ai::PlanF32& image, ai::CarteProfondeur* carte, ai::MesureProfondeur* mesure,
                 ai::ArretProfondeur*, std::atomic<int>*, std::string*) override {
        *carte = {image.width, image.height, {}};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) carte->valeurs.push_back(float(y) / float(image.height - 1));
        if (mesure) *mesure = {image.width, image.height};
        return true;
    }
};

class FabriqueRampe final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return std::make_shared<EstimateurRampe>();
    }
    // Other ids count as missing, so this factory offers a single model.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 14; }
};

// Opens the named block and, on every call, section-edition-flou-objectif as well. A name that
// matches nothing is silently ignored.
void ouvrir(DevelopView& vue, const char* nom) {
    for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
        if (s->objectName() == QLatin1String(nom) || s->objectName() == QStringLiteral("section-edition-flou-objectif"))
            s->setExpanded(true);
}

// Walks up from the widget to the nearest scroll area and does nothing if there is none.
void montrer(QWidget* w) {
    for (QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (auto* zone = qobject_cast<QScrollArea*>(p)) {
            zone->ensureWidgetVisible(w, 0, 40);
            break;
        }
}

// The pause is long enough for a render to follow the last edit, not only a repaint. The outcome
// is printed and does not reach the exit code.
void enregistrer(QWidget& w, const QString& chemin) {
    w.update();
    attendre([] { return false; }, 2500);
    const bool ok = w.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

// u and v are fractions of the mask target rectangle, so positions do not depend on the window
// size. With a left edge at 100 and a width of 800, u = 0.35 gives x = 380, which is then
// converted from the mask frame to the view's coordinates.
void souris(DevelopView& vue, QEvent::Type t, double u, double v) {
    const QRect rr = vue.outil<OutilMasques>().maskTargetRect();
    const QPointF p = vue.outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    // Follows Qt's convention: a move names no button as its cause but reports the left one as
    // held, while a release names the left one and reports none as held.
    QMouseEvent ev(t, p, vue.mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                   t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns only after the event was handled, so a press, its moves and its release
    // arrive in order.
    QApplication::sendEvent(&vue, &ev);
}

// Mean grey level of the 5 % square of the image around (u, v).
double luminance(const QImage& image, double u, double v) {
    // -1 lies outside the 0 to 255 range of grey levels, so a missing image cannot pass for a
    // black one.
    if (image.isNull()) return -1;
    const QImage img = image.convertToFormat(QImage::Format_Grayscale8);
    // One twentieth of the width, and at least one pixel for images narrower than 20.
    const int cote = std::max(1, img.width() / 20);
    // Centres the square on the point, then shifts it back inside the image if it crosses an edge.
    // For 1000 x 600 and (0.35, 0.7), the side is 50 and the corner is (325, 395).
    const int x0 = std::clamp(int(u * img.width()) - cote / 2, 0, img.width() - cote);
    const int y0 = std::clamp(int(v * img.height()) - cote / 2, 0, img.height() - cote);
    double somme = 0;
    for (int y = y0; y < y0 + cote && y < img.height(); ++y)
        for (int x = x0; x < x0 + cote; ++x) somme += img.constScanLine(y)[x];
    return somme / (double(cote) * cote);
}

// Sends the change first and the end of the edit second, as a real drag does. v is in the row's
// own unit, so 70 and -0.6 are both valid for different rows.
void glisser(SliderRow* row, double v) {
    row->setValue(v);
    emit row->valueChanged(v);
    emit row->editingFinished();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_profondeur_creative <photo> <dossier>\n");
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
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
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) return 1;
    // Read back from the catalog, so that r.id is filled in for the history request at the end.
    r = *catalogue->photoById(*id);

    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base() != nullptr; }, 90000)) return 1;
    OutilProfondeur& ep = vue.outil<OutilProfondeur>();
    OutilProfondeurCreative& e = vue.outil<OutilProfondeurCreative>();
    FabriqueRampe fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);
    vue.onToolRailSelected(QStringLiteral("masks"));
    QCoreApplication::processEvents();
    auto* bouton = vue.findChild<QAbstractButton*>(QStringLiteral("maskProfondeurBtn"));
    if (bouton == nullptr) return 1;
    bouton->click();
    // The light and the fog need the map, so nothing is edited while the estimation runs.
    attendre([&] { return !ep.estimationLancee && ep.phase && ep.phase->load() == 0; }, 60000);
    std::fprintf(stderr, "%s\n", qPrintable(ep.message));
    ep.message.clear();
    vue.outil<OutilProfondeur>().majEtatFlouObjectif();

    // The light placed low in the frame by a click, then lit.
    ouvrir(vue, "profondeur-lumiere");
    // Placement mode must be on before the click, as it decides what the click does. Press and
    // release share one point, so there is no drag.
    e.placer->setChecked(true);
    souris(vue, QEvent::MouseButtonPress, 0.35, 0.7);
    souris(vue, QEvent::MouseButtonRelease, 0.35, 0.7);
    attendre([] { return false; }, 2500);
    // The reference value is taken after the light is placed and the render has settled, but
    // before the intensity is raised. It reads the scheduler's image, not a grab of the window.
    const double sans = luminance(vue.scheduler().image(), 0.35, 0.7);
    glisser(e.intensite, 70);
    attendre([] { return false; }, 2500);
    std::fprintf(stderr, "lumière : luminance autour de la poignée %.1f, puis %.1f à l'intensité 70\n", sans,
                 luminance(vue.scheduler().image(), 0.35, 0.7));
    glisser(e.arrierePlan, -0.6);
    vue.outil<OutilProfondeurCreative>().ouvrirAvancesLumiere(true);
    vue.outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    montrer(e.blocLumiere);
    enregistrer(vue, dossier + QStringLiteral("/lumiere-reglages.png"));

    // Its mask: one stroke across the lower half.
    vue.outil<OutilProfondeurCreative>().choisirOngletLumiere(true);
    // The add tool is chosen before the press, so that the stroke paints the mask.
    e.ajouter->setChecked(true);
    souris(vue, QEvent::MouseButtonPress, 0.15, 0.75);
    // Twenty small moves make a continuous stroke. The first lands at (0.18, 0.745) and the last
    // at (0.75, 0.65), exactly where the button is released.
    for (int i = 1; i <= 20; ++i) souris(vue, QEvent::MouseMove, 0.15 + 0.03 * i, 0.75 - 0.005 * i);
    souris(vue, QEvent::MouseButtonRelease, 0.75, 0.65);
    montrer(e.blocLumiere);
    enregistrer(vue, dossier + QStringLiteral("/lumiere-masque.png"));
    // Returns to the first tab before moving on to the next block.
    vue.outil<OutilProfondeurCreative>().choisirOngletLumiere(false);

    // The fog over the far planes.
    ouvrir(vue, "profondeur-atmosphere");
    glisser(e.densite, 65);
    vue.outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    montrer(e.blocAtmosphere);
    enregistrer(vue, dossier + QStringLiteral("/atmosphere.png"));
    // Prints the label of the newest entry asked for; front() needs the history to hold at least
    // one.
    std::fprintf(stderr, "historique : %s\n", catalogue->developHistory(r.id, 1).front().label.c_str());
    // The factory is a local that dies before the view, so its pointer is withdrawn first.
    ai::installerFabriqueOutilsIA(nullptr);
    return 0;
}
