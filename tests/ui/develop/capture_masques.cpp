// The canvas of the develop view with local masks, for the screenshots of
// the masks work: a selected radial mask with its handles, a brush stroke's
// field, and a linear gradient on a photo turned a quarter and cropped.
// Usage: arl_capture_masques <photo.dng> <output folder> (under Xvfb).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "tests/ui/develop/capture_support.h"
#include "catalog/catalog.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// Waits for a render newer than the one on display, then for the events to settle.
void nouveauRendu(DevelopView& vue) {
    // The key identifies the image on display and must be read before the render is asked for;
    // read later, it could already be that of the new image and the wait would run to its limit.
    const qint64 avant = vue.scheduler().image().cacheKey();
    vue.scheduleRender();
    // A timeout is only reported. The run goes on and the next capture shows whatever image is
    // there.
    if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().image().cacheKey() != avant; }, 60000))
        std::fprintf(stderr, "pas de nouveau rendu\n");
    attendre([] { return false; }, 400);
}

// Asks for a repaint and leaves it time to happen before the grab. The outcome is printed, not
// returned, so one failed save does not stop the next captures.
void enregistrer(DevelopView& vue, const QString& chemin) {
    vue.update();
    attendre([] { return false; }, 300);
    const bool ok = vue.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

// Follows Qt's convention: a move has no button of its own but lists the held ones, and a release
// no longer lists the button let go. Moves made here therefore all carry the left button, as in a
// drag.
void souris(DevelopView& vue, QEvent::Type t, const QPointF& p) {
    const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons tenus = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, p, vue.mapToGlobal(p), b, tenus, Qt::NoModifier);
    // sendEvent delivers at once, without the event queue, so the event can live on the stack and
    // its effect is there when the call returns.
    QApplication::sendEvent(&vue, &e);
}

// Turns fractions of the mask target rectangle into a position in the view. With a rectangle at
// left 100 and 800 wide, u = 0.77 gives 100 + 616 = 716, which depuisRepereMasques then converts.
QPointF ecran(DevelopView& vue, double u, double v) {
    const QRect r = vue.outil<OutilMasques>().maskTargetRect();
    return vue.outil<OutilMasques>().depuisRepereMasques(QPointF(r.left() + u * r.width(), r.top() + v * r.height()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_masques <photo> <dossier>\n");
        return 2;
    }
    // The settings path is redirected before the view is built, so that it starts from defaults
    // and leaves the user's preferences alone.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    PhotoRecord r;
    r.file_path = argv[1];
    r.file_name = "colorchart.dng";
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) return 1;
    // Read back so that the view receives the record as the catalogue holds it, not the one filled
    // by hand above.
    r = *catalogue->photoById(*id);

    DevelopView vue;
    vue.resize(1400, 900);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    if (!attendre([&] { return !vue.scheduler().image().isNull(); }, 90000)) {
        std::fprintf(stderr, "pas de rendu\n");
        return 1;
    }
    attendre([] { return false; }, 800);
    using Type = engine::LocalMask::Type;

    // A selected radial mask, its field and handles, the pointer on its right edge.
    engine::LocalMask radial;
    radial.type = Type::Radial;
    radial.cx = 0.55, radial.cy = 0.5, radial.rx = 0.22, radial.ry = 0.3, radial.feather = 0.45;
    radial.adjust.exposure = 0.8;
    // Replaces the whole list, which makes the radial mask index 0 for the two calls below.
    vue.session().params().masks = {radial};
    vue.outil<OutilMasques>().selectMask(0);
    vue.outil<OutilMasques>().basculerAffichageMasque(0);
    // Puts the field's fade straight at its end value, so the capture does not depend on how far
    // an animation has got.
    vue.calques().fonduMaskField().poser(1.0);
    nouveauRendu(vue);
    // The rightmost point of the ellipse: centre 0.55 plus radius 0.22 is 0.77, at the height of
    // the centre.
    const QPointF bord = ecran(vue, 0.55 + 0.22, 0.5);
    souris(vue, QEvent::MouseMove, bord);
    enregistrer(vue, dossier + QStringLiteral("/masque-radial-poignees.png"));

    // A brush stroke painted with pointer events, its field shown.
    vue.outil<OutilMasques>().addMask(Type::Brush);
    vue.outil<OutilMasques>().basculerAffichageMasque(1);
    vue.calques().fonduMaskField().poser(1.0);
    // The stroke is an arch from left to right: it starts at (0.15, 0.7), peaks near (0.5, 0.25)
    // at i = 20, and ends near (0.85, 0.68). Each move advances 0.0175 in u.
    souris(vue, QEvent::MouseButtonPress, ecran(vue, 0.15, 0.7));
    for (int i = 1; i <= 40; ++i) {
        const double t = i / 40.0;
        souris(vue, QEvent::MouseMove, ecran(vue, 0.15 + 0.7 * t, 0.7 - 0.45 * std::sin(t * 3.1)));
    }
    // Released exactly where the last move ended (t = 1), so the release adds no jump to the
    // stroke.
    souris(vue, QEvent::MouseButtonRelease, ecran(vue, 0.85, 0.7 - 0.45 * std::sin(3.1)));
    vue.calques().fonduMaskField().poser(1.0);
    // Takes the pointer to the corner of the view, away from the stroke, before the capture.
    souris(vue, QEvent::MouseMove, QPointF(5, 5));
    nouveauRendu(vue);
    enregistrer(vue, dossier + QStringLiteral("/masque-pinceau-champ.png"));

    // A linear gradient on the photo turned a quarter and cropped.
    auto& g = vue.session().params().geometry;
    g.quarterTurns = 1;
    g.cropLeft = 0.1, g.cropRight = 0.9, g.cropTop = 0.08, g.cropBottom = 0.8;
    engine::LocalMask lineaire;
    lineaire.type = Type::Linear;
    lineaire.x1 = 0.2, lineaire.y1 = 0.25, lineaire.x2 = 0.6, lineaire.y2 = 0.55;
    lineaire.adjust.exposure = -1.2;
    vue.session().params().masks = {lineaire};
    // Index 0 named the radial mask earlier and now names the gradient. Going through -1, which
    // matches no mask, drops the earlier choice before 0 is selected again.
    vue.outil<OutilMasques>().basculerAffichageMasque(-1);
    vue.outil<OutilMasques>().basculerAffichageMasque(0);
    vue.calques().fonduMaskField().poser(1.0);
    nouveauRendu(vue);
    souris(vue, QEvent::MouseMove, QPointF(5, 5));
    enregistrer(vue, dossier + QStringLiteral("/masque-lineaire-quart-recadre.png"));
    return 0;
}
