// The opening scenarios, driving the develop view and its tools.

#include "tests/ui/develop/preuves/scenarios_ouverture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/model/local_mask.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {

namespace {

using Masque = engine::LocalMask;

// Common start of the demo masks; whatever a scenario does not set afterwards keeps the default of
// the mask type.
Masque masqueVisible(Masque::Type type) {
    Masque m;
    m.type = type;
    m.visible = true;
    m.opacity = 100;
    return m;
}

// The six doubles follow one another by position, so two swapped arguments compile without a
// warning. Opacity, seed and render mode are the same for all the demo spots.
engine::HealSpot spot(int mode, double cx, double cy, double rayon, double dx, double dy, double adoucissement) {
    engine::HealSpot s;
    s.mode = mode;
    s.cx = cx;
    s.cy = cy;
    s.radius = rayon;
    s.dx = dx;
    s.dy = dy;
    s.feather = adoucissement;
    s.opacity = 100;
    s.seed = 0;
    s.render = 2;
    return s;
}

// Integer centre of a rectangle, rounding toward zero.
QPoint centreEntier(const QRect& r) { return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2); }

}  // namespace

// Each opened photo gets a temporary object that is gone as soon as lancer returns. Work deferred
// by the scenarios must therefore capture the view and plain values, never `this`.
void ScenariosOuverture::brancher(DevelopView& vue, int patienceDegradeMs) {
    DevelopView* v = &vue;
    QObject::connect(v, &DevelopView::photoOuverte, v,
                     [v, patienceDegradeMs] { ScenariosOuverture(*v, patienceDegradeMs).lancer(optionsDeveloppement()); });
}

// The scenarios can be combined, and the order decides the final state: each one adds to the same
// parameters, and the later ones take over the selection and the active tool. The corrector
// scenarios synthese and survolCorrecteur leave the mask mode if an earlier one turned it on.
void ScenariosOuverture::lancer(const OptionsDeveloppement& options) {
    zoom(options);
    correcteur(options);
    outilCible(options);
    defauts(options);
    annotations(options);
    masquesDemo(options);
    synthese(options);
    pinceau(options);
    degrade(options);
    masqueRadial(options);
    survolCorrecteur(options);
}

// Common end of the mask scenarios. Call it once the mask is in the parameters and selected, since
// the list and the controls are refreshed here and a render is requested.
void ScenariosOuverture::masquesPrets(bool sansCorrecteur) {
    vue_.outil<OutilMasques>().poserModeActif(true);
    // Leaves the corrector only when it is really active; masquesDemo passes false and keeps it as
    // it stands.
    if (sansCorrecteur && vue_.outil<OutilCorrecteur>().actif()) vue_.outilsCurseur().quitterCorrecteur();
    vue_.outil<OutilMasques>().reloadMaskList();
    vue_.outil<OutilMasques>().syncMaskControls();
    vue_.selectToolUi(QStringLiteral("masks"));
    vue_.scheduleRender();
}

// Meant to follow a push_back: with three masks it selects index 2. The -1 selects no component,
// so the mask itself is the target.
void ScenariosOuverture::selectionnerDernierMasque() {
    vue_.outil<OutilMasques>().selectionner(int(vue_.session().params().masks.size()) - 1);
    vue_.outil<OutilMasques>().selectionnerComposant(-1);
}

void ScenariosOuverture::zoom(const OptionsDeveloppement& options) {
    if (const QByteArray v = options.zoom; !v.isEmpty()) {
        // Text that is not a number gives 0, which matches no branch, so the zoom stays as it was.
        const int n = v.toInt();
        // 100, 200 and 400 take the fixed zoom levels; other values from 5 to 400 become a factor,
        // 150 giving 1.5. Anything outside is ignored.
        if (n == 100)
            vue_.zoom().setZoom(1);
        else if (n == 200)
            vue_.zoom().setZoom(2);
        else if (n == 400)
            vue_.zoom().setZoom(3);
        else if (n >= 5 && n <= 400)
            vue_.zoom().setZoomContinuous(n / 100.0);
    }
    if (const QByteArray v = options.zoomSuite; !v.isEmpty()) {
        const QList<QByteArray> items = v.split(',');
        DevelopView* vue = &vue_;
        for (int i = 0; i < items.size(); ++i) {
            const int z = items[i].trimmed().toInt();
            // The timers all start now, so the delays grow with the index instead of chaining.
            // "50,0,200" gives factor 0.5 at 1.2 s, setZoom(0) at 2.4 s and factor 2 at 3.6 s. An
            // entry that is not a number acts like 0.
            QTimer::singleShot(int(std::lround(1200.0 * (i + 1))), vue, [vue, z] {
                if (z < 1)
                    vue->zoom().setZoom(0);
                else
                    vue->zoom().setZoomContinuous(z / 100.0);
            });
        }
    }
}

void ScenariosOuverture::correcteur(const OptionsDeveloppement& options) {
    if (options.correcteur != "1") return;
    engine::DevelopParams& p = vue_.session().params();
    p.heals.push_back(spot(1, 0.38, 0.42, 0.06, 0.16, 0.05, 0.5));
    p.heals.push_back(spot(0, 0.66, 0.60, 0.045, -0.14, -0.06, 0.4));
    // Selects the first of the two spots just added: with none before, the size is 2 and the index
    // 0.
    vue_.outil<OutilCorrecteur>().selectionner(int(p.heals.size()) - 2);
    vue_.outil<OutilCorrecteur>().poserActif(true);
    // The spots went straight into the parameters, so the list and the controls have to be
    // reloaded to show them.
    vue_.outil<OutilCorrecteur>().reloadHealList();
    vue_.outil<OutilCorrecteur>().syncHealControls();
    vue_.update();
}

void ScenariosOuverture::outilCible(const OptionsDeveloppement& options) {
    const QByteArray v = options.cible;
    if (v != "hsl" && v != "curve") return;
    const int kind = v == "hsl" ? 2 : 1;
    vue_.outilsCurseur().armerOutilCible(kind);
    DevelopView* vue = &vue_;
    // The connection is made on the next pass of the event loop, so a preview delivered before
    // then does not start the gesture.
    QTimer::singleShot(0, vue, [vue, kind] {
        QObject::connect(&vue->scheduler(), &RenderScheduler::apercuLivre, vue, [vue, kind] {
            // Shared by the connections made at each opened photo, so the gesture is played once
            // even if several photos are opened.
            static bool fait = false;  // once per process
            // A preview without an image leaves the flag down, and the next one gets its chance.
            // Past this point the attempt is spent, even if the press below is refused.
            if (fait || vue->scheduler().image().isNull()) return;
            fait = true;
            const QRect z = vue->zoom().imageZone();
            const QPointF centre(z.left() + z.width() / 2.0, z.top() + z.height() / 2.0);
            if (!vue->outil<OutilPipettes>().appuyerCibleA(centre)) return;
            // "hsl" drags 60 pixels to the right, "curve" 60 pixels up, since y grows downward on
            // screen.
            vue->outil<OutilPipettes>().glisserCibleVers(kind == 2 ? centre + QPointF(60, 0) : centre - QPointF(0, 60));
            vue->outil<OutilPipettes>().relacherCible();
        });
    });
}

void ScenariosOuverture::defauts(const OptionsDeveloppement& options) {
    const QByteArray v = options.defauts;
    if (v.isEmpty()) return;
    vue_.outilsCurseur().entrerCorrecteur();
    // "37.6" gives 38, "250" gives 100, and text that is not a number gives 0.
    const int seuil = int(std::lround(std::clamp(v.toDouble(), 0.0, 100.0)));
    vue_.calques().poserSeuilDefauts(seuil);
    // The threshold is already set on the layers above, so a panel without this slider loses only
    // the display of the value.
    if (auto* c = vue_.findChild<QAbstractSlider*>(QStringLiteral("defectThresholdSlider")); c != nullptr)
        c->setValue(seuil);
    vue_.calques().poserDefautsActifs(true);
    if (auto* b = vue_.findChild<QAbstractButton*>(QStringLiteral("defectToggle")); b != nullptr) {
        // The layer is switched on just above; blocking the signals lets the button show it
        // without its handlers reacting to a second switch.
        const QSignalBlocker bloque(b);
        b->setChecked(true);
    }
    // Started after the threshold and the switch are set, so the search begins with the requested
    // values in place.
    vue_.outil<OutilCorrecteur>().defauts().lancer();
    vue_.update();
}

void ScenariosOuverture::annotations(const OptionsDeveloppement& options) {
    if (options.annoter != "1") return;
    // Three strokes, given as fractions of the picture rather than pixels, so they do not depend
    // on its size.
    vue_.outil<OutilAnnotations>().poserCalque({{{0.30, 0.34}, {0.40, 0.30}, {0.52, 0.36}, {0.60, 0.30}},
                                    {{0.28, 0.60}, {0.44, 0.66}, {0.58, 0.58}},
                                    {{0.66, 0.42}, {0.72, 0.52}, {0.68, 0.62}, {0.60, 0.58}}});
    vue_.outil<OutilAnnotations>().saveAnnotations();
    vue_.outilsCurseur().entrerAnnotations();
    vue_.update();
    // Read from the environment and not from the options, but reached only when the annotation
    // switch is "1": the variable alone exports nothing.
    if (!qEnvironmentVariableIsEmpty("ARL_PSD_OUT")) vue_.outil<OutilAnnotations>().exporterPsd();
}

void ScenariosOuverture::masquesDemo(const OptionsDeveloppement& options) {
    const QByteArray v = options.masquesDemo;
    if (v != "1" && v != "depth") return;
    // A mask made of two components: a vertical gradient, from which a band of hues is then
    // subtracted. Only what remains of the gradient gets the -0.8 exposure.
    Masque ciel = masqueVisible(Masque::Type::Linear);
    ciel.name = "Ciel sauf sujet";
    ciel.featherRadius = 25;
    ciel.adjust.exposure = -0.8;
    Masque::Component degrade;
    degrade.type = Masque::Type::Linear;
    degrade.op = Masque::ComponentOp::Add;
    // The null end is at y=0.70 and the full end at y=0.15, so the effect grows toward the top of
    // the picture.
    degrade.x1 = 0.5;
    degrade.y1 = 0.70;
    degrade.x2 = 0.5;
    degrade.y2 = 0.15;
    degrade.feather = 0.5;
    Masque::Component couleur;
    couleur.type = Masque::Type::Color;
    couleur.op = Masque::ComponentOp::Sub;
    couleur.hueDeg = 10;
    couleur.hueRange = 40;
    couleur.satMin = 0.15;
    couleur.lumMin = 0;
    couleur.lumMax = 1;
    couleur.lumFeather = 0.1;
    // The order matters: the gradient comes first so that the colour range has something to be
    // subtracted from.
    ciel.components = {degrade, couleur};
    engine::DevelopParams& p = vue_.session().params();
    p.masks.push_back(ciel);
    vue_.outil<OutilMasques>().selectionner(int(p.masks.size()) - 1);
    // Index 1 is the colour component, so the panel opens on the subtracted part.
    vue_.outil<OutilMasques>().selectionnerComposant(1);
    // "depth" adds a second mask after the first and moves the selection to it, with no component
    // selected.
    if (v == "depth") {
        Masque profondeur = masqueVisible(Masque::Type::Depth);
        profondeur.name = DevelopView::tr("Depth").toStdString();
        profondeur.depth.min = 0;
        profondeur.depth.max = 0.4;
        profondeur.depth.feather = 0.1;
        p.masks.push_back(profondeur);
        selectionnerDernierMasque();
    }
    masquesPrets(false);
}

void ScenariosOuverture::synthese(const OptionsDeveloppement& options) {
    if (options.synthDemo != "1") return;
    engine::DevelopParams& p = vue_.session().params();
    p.heals.push_back(spot(2, 0.55, 0.35, 0.05, 0.08, 0.0, 0.4));
    vue_.outil<OutilCorrecteur>().selectionner(int(p.heals.size()) - 1);
    vue_.outil<OutilCorrecteur>().poserActif(true);
    // Mask mode may be on from an earlier scenario of the same opening, so it is left before the
    // corrector's panel is shown.
    if (vue_.outil<OutilMasques>().modeActif()) vue_.outilsCurseur().quitterMasques();
    vue_.outil<OutilCorrecteur>().reloadHealList();
    vue_.outil<OutilCorrecteur>().syncHealControls();
    vue_.selectToolUi(QStringLiteral("heal"));
    vue_.scheduleRender();
}

void ScenariosOuverture::pinceau(const OptionsDeveloppement& options) {
    if (options.pinceauDemo != "1") return;
    Masque pinceau = masqueVisible(Masque::Type::Brush);
    pinceau.adjust.exposure = -0.9;
    // 47 dabs along an arch: from (0.2, 0.62), up to (0.49, 0.36) at i=23, down to (0.78, 0.62).
    // They are about 0.013 apart in x for a radius of 0.055, so they overlap into one continuous
    // stroke.
    for (int i = 0; i <= 46; ++i) {
        Masque::BrushDab d;
        d.x = 0.2 + 0.58 * i / 46.0;
        d.y = 0.62 - 0.26 * std::sin(3.1415926535 * i / 46.0);
        d.radius = 0.055;
        d.hardness = 0.5;
        d.flow = 1;
        d.density = 1;
        d.erase = false;
        pinceau.dabs.push_back(d);
    }
    vue_.session().params().masks.push_back(pinceau);
    selectionnerDernierMasque();
    masquesPrets(true);
    DevelopView* vue = &vue_;
    // The delay gives the view time to lay out the image zone read here. The pointer is placed
    // through the corrector tool although masquesPrets has just left it, 120 pixels right of the
    // centre and 40 above; the mask field's fade is set directly to its full value.
    QTimer::singleShot(200, vue, [vue] {
        vue->outil<OutilCorrecteur>().poserPointeur(QPointF(centreEntier(vue->zoom().imageZone()) + QPoint(120, -40)));
        vue->calques().fonduMaskField().poser(1.0);
        vue->update();
    });
}

void ScenariosOuverture::degrade(const OptionsDeveloppement& options) {
    const QByteArray v = options.degradeDemo;
    if (v.isEmpty()) return;
    // "tirer" replays a drag once an image is shown, "apres" leaves the mask as it is placed here,
    // and any other text shows the mask field after a short delay.
    const bool tirer = v == "tirer";
    Masque degrade = masqueVisible(Masque::Type::Linear);
    degrade.x1 = 0.5;
    degrade.y1 = 0.62;
    degrade.x2 = 0.5;
    degrade.y2 = 0.08;
    degrade.adjust.exposure = tirer ? 2.4 : -1.6;
    degrade.adjust.saturation = tirer ? 0.0 : 30.0;
    vue_.session().params().masks.push_back(degrade);
    selectionnerDernierMasque();
    masquesPrets(true);
    DevelopView* vue = &vue_;
    if (tirer) {
        // Polls because the drag needs both a rendered image and a non-empty target rectangle, and
        // neither is there yet when the photo opens.
        auto* minuteur = new QTimer(vue);
        minuteur->setObjectName(QStringLiteral("degradeTirer"));
        minuteur->setInterval(250);
        // The counter is shared because the lambda's own captures are constant; it has to persist
        // from one tick to the next.
        auto tics = std::make_shared<int>(0);
        // A patience of 1000 ms gives 1000/250 + 1 = 5 ticks before giving up; the extra one
        // guarantees at least one try when the patience is below 250.
        const int essais = patienceDegradeMs_ / 250 + 1;
        QObject::connect(minuteur, &QTimer::timeout, vue, [vue, minuteur, tics, essais] {
            const QRectF r = vue->zoom().annotTargetRect();
            if (vue->scheduler().image().isNull() || r.isEmpty()) {
                if (++*tics >= essais) minuteur->stop();
                return;
            }
            // Stopped before the gesture so that no further tick can replay it; deleteLater
            // because the timer is still emitting the signal being handled.
            minuteur->stop();
            minuteur->deleteLater();
            const double cx = r.left() + r.width() / 2.0;
            if (!vue->outil<OutilMasques>().commencerPoseLineaire(QPointF(cx, r.top() + 0.1 * r.height()))) {
                std::fprintf(stderr, "ARL_DEVELOP_GRAD_DEMO=tirer : pose refusee\n");
                return;
            }
            // The press at 10 % of the height is followed by moves to 40 % and 66 %, all at the
            // same x, so the gradient stays vertical.
            vue->outil<OutilMasques>().dragMaskTo(QPointF(cx, r.top() + 0.4 * r.height()));
            vue->outil<OutilMasques>().dragMaskTo(QPointF(cx, r.top() + 0.66 * r.height()));
            // The drag is closed before the commit, so the step is recorded with no part held any
            // more.
            vue->outil<OutilMasques>().poserGlissement(0);
            vue->onParamsCommitted(DevelopView::tr("Masque"));
            const engine::DevelopParams& p = vue->session().params();
            // The selection is read again after the commit and checked against the list before it
            // is used as an index.
            if (const int i = vue->outil<OutilMasques>().selectionne(); i >= 0 && i < int(p.masks.size())) {
                const Masque& m = p.masks[size_t(i)];
                std::fprintf(stderr,
                             "ARL_DEVELOP_GRAD_DEMO=tirer : depart (plein) x2=%.3f y2=%.3f, arrivee (nul) "
                             "x1=%.3f y1=%.3f, exposition %+.1f\n",
                             m.x2, m.y2, m.x1, m.y1, m.adjust.exposure);
            }
            vue->update();
        });
        minuteur->start();
    } else if (v != "apres") {
        QTimer::singleShot(200, vue, [vue] {
            vue->outil<OutilMasques>().poserGlissement(2);
            vue->outil<OutilMasques>().pulseMaskField();
        });
    }
}

// The value is a feather percentage, optionally followed by ":glisser": "50:glisser" places the
// ellipse with a feather of 0.5, then drags one of its parts.
void ScenariosOuverture::masqueRadial(const OptionsDeveloppement& options) {
    const QByteArray v = options.masqueRadial;
    if (v.isEmpty()) return;
    const QList<QByteArray> parties = v.split(':');
    bool ok = false;
    const double pourcent = parties.front().toDouble(&ok);
    Masque radial = masqueVisible(Masque::Type::Radial);
    radial.cx = 0.5;
    radial.cy = 0.5;
    radial.rx = 0.3;
    radial.ry = 0.22;
    radial.adjust.exposure = 1.0;
    // "50" gives 0.5 and "250" is capped at 1.0; zero, a negative number or plain text gives a
    // hard edge of 0.
    radial.feather = ok && pourcent > 0.0 ? std::min(pourcent, 100.0) / 100.0 : 0.0;
    engine::DevelopParams& p = vue_.session().params();
    p.masks.push_back(radial);
    // Puts the crop back to the whole frame, replacing the photo's own crop in the session's
    // parameters.
    p.geometry.cropLeft = 0;
    p.geometry.cropTop = 0;
    p.geometry.cropRight = 1;
    p.geometry.cropBottom = 1;
    selectionnerDernierMasque();
    masquesPrets(true);
    if (parties.size() > 1 && parties[1] == "glisser") {
        DevelopView* vue = &vue_;
        QTimer::singleShot(200, vue, [vue] {
            const engine::DevelopParams& p = vue->session().params();
            // The index is read when the timer fires and not when it is set, since the masks may
            // have changed during the delay.
            const int i = vue->outil<OutilMasques>().selectionne();
            if (i < 0 || i >= int(p.masks.size())) return;
            const Masque& m = p.masks[size_t(i)];
            const QRectF r = vue->zoom().annotTargetRect();
            const QPointF centre(r.left() + m.cx * r.width(), r.top() + m.cy * r.height());
            // Drags along the axis that is longer on screen, to a third of its radius. In a 900 by
            // 600 rectangle the radii are 270 and 132 pixels, so the target is 90 pixels right of
            // the centre; in 400 by 900 they are 120 and 198, so it is 66 pixels above.
            const QPointF cible = m.rx * r.width() >= m.ry * r.height()
                                      ? centre + QPointF(m.rx * r.width() / 3.0, 0.0)
                                      : centre - QPointF(0.0, m.ry * r.height() / 3.0);
            // The part must be set before the move. No reset or commit follows, unlike in degrade,
            // so the view stays in mid-drag.
            vue->outil<OutilMasques>().poserGlissement(9);
            vue->outil<OutilMasques>().dragMaskTo(cible);
        });
    }
}

void ScenariosOuverture::survolCorrecteur(const OptionsDeveloppement& options) {
    const QByteArray v = options.survolCorrecteur;
    if (v.isEmpty()) return;
    vue_.outil<OutilCorrecteur>().poserActif(true);
    if (vue_.outil<OutilMasques>().modeActif()) vue_.outilsCurseur().quitterMasques();
    vue_.selectToolUi(QStringLiteral("heal"));
    // The size is clamped, then rounded to the slider's whole steps: "12.5" gives 13 and "99"
    // gives 25.
    vue_.panneauEdition().reglerSansEdition(vue_.findChild<QAbstractSlider*>(QStringLiteral("healSizeSlider")),
                           int(std::lround(std::clamp(v.toDouble(), 0.1, 25.0))));
    DevelopView* vue = &vue_;
    QTimer::singleShot(200, vue, [vue] {
        // Sets the pointer directly, 60 pixels left of the image centre and 30 below, so the hover
        // shows without a mouse event; the repaint has to be requested by hand.
        vue->outil<OutilCorrecteur>().poserPointeur(QPointF(centreEntier(vue->zoom().imageZone()) + QPoint(-60, 30)));
        vue->update();
    });
}

}  // namespace vantorel
