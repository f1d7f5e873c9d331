// Scripted scenarios run at the end of every opening: each environment
// variable, when set, drives the view into a prepared state on the new photo
// (zoom levels, sample heal spots and masks, annotations, a targeted drag).
// They serve demonstrations and screen captures; they edit the live settings
// and commit nothing, except the scripted gradient drag.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_masques.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFutureWatcher>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/model/local_mask.h"

namespace vantorel {

namespace {

using Masque = engine::LocalMask;

// Base for the demo masks: visible at full strength, with no shape or adjustment set. The caller
// fills in geometry and adjustments before pushing a copy into the settings, so later changes to
// the local variable have no effect there.
Masque masqueVisible(Masque::Type type) {
    Masque m;
    m.type = type;
    m.visible = true;
    m.opacity = 100;
    return m;
}

// Positions, radius and offset are fractions, not pixels, so a demo spot lands at the same
// relative place on a photo of any size. Opacity, seed and render are the same for each spot; the
// demos vary the rest.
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

// The blocks below are independent and run in source order, so several options can act on one
// opening; a later block then takes over the selection and the active tool from an earlier one.
// Settings are edited at once, while steps that need the laid-out image are put off with timers.
// Those timers and connections have the view as context object, so none of them runs after the
// view is destroyed.
void DevelopView::lancerScenariosOuverture() {
    const OptionsDeveloppement& options = optionsDeveloppement();
    // Call it after the mask is pushed and selected, since the list and controls are rebuilt from
    // that state. With sansCorrecteur false, a heal mode already on stays on.
    const auto masquesPrets = [this](bool sansCorrecteur) {
        masques_->poserModeActif(true);
        if (sansCorrecteur && modeCorrecteurActif_) leaveHealMode();
        reloadMaskList();
        syncMaskControls();
        selectToolUi(QStringLiteral("masks"));
        scheduleRender();
    };
    // Must follow the push_back: the last index is size minus one, so with three masks it selects
    // 2. Component -1 leaves the mask itself selected and none of its components.
    const auto selectionnerDernierMasque = [this] {
        masques_->selectionner(int(params_.masks.size()) - 1);
        masques_->selectionnerComposant(-1);
    };

    // 100, 200 and 400 go to the fixed steps 1, 2 and 3; other values from 5 to 400 become a
    // continuous factor, so 150 gives 1.5. Text that is not a number reads as 0 and leaves the
    // zoom alone.
    if (const QByteArray v = options.zoom; !v.isEmpty()) {
        const int n = v.toInt();
        if (n == 100)
            setZoom(1);
        else if (n == 200)
            setZoom(2);
        else if (n == 400)
            setZoom(3);
        else if (n >= 5 && n <= 400)
            setZoomContinuous(n / 100.0);
    }
    // All timers start together with growing delays, which plays the list in order. "50,0,200"
    // gives 0.5 after 1.2 s, step 0 after 2.4 s and 2.0 after 3.6 s. An entry below 1, or one that
    // is not a number, goes to step 0.
    if (const QByteArray v = options.zoomSuite; !v.isEmpty()) {
        const QList<QByteArray> items = v.split(',');
        for (int i = 0; i < items.size(); ++i) {
            const int z = items[i].trimmed().toInt();
            QTimer::singleShot(int(std::lround(1200.0 * (i + 1))), this, [this, z] {
                if (z < 1)
                    setZoom(0);
                else
                    setZoomContinuous(z / 100.0);
            });
        }
    }
    if (options.correcteur == "1") {
        params_.heals.push_back(spot(1, 0.38, 0.42, 0.06, 0.16, 0.05, 0.5));
        params_.heals.push_back(spot(0, 0.66, 0.60, 0.045, -0.14, -0.06, 0.4));
        // Selects the first of the two spots just added: with three already there the size is now
        // 5 and the index 3.
        healSelectionne_ = int(params_.heals.size()) - 2;
        modeCorrecteurActif_ = true;
        reloadHealList();
        syncHealControls();
        update();
    }
    if (const QByteArray v = options.cible; v == "hsl" || v == "curve") {
        const TargetTool kind = v == "hsl" ? 2 : 1;
        armTargetTool(kind);
        QTimer::singleShot(0, this, [this, kind] {
            // The drag needs a delivered preview, so it hangs on the scheduler's signal. Each
            // opening adds a connection and the drag may itself lead to new previews; the static
            // flag makes those later deliveries return at once. It is raised only when an image is
            // there, but before the press, so a refused press is not tried again.
            connect(rendus_.get(), &RenderScheduler::apercuLivre, this, [this, kind] {
                static bool fait = false;  // once per process
                if (fait || image_.isNull()) return;
                fait = true;
                const QRect z = imageZone();
                const QPointF centre(z.left() + z.width() / 2.0, z.top() + z.height() / 2.0);
                if (!targetToolPressAt(centre)) return;
                // Kind 2 drags 60 px to the right. The curve tool drags 60 px up, since y grows
                // downwards on screen.
                targetToolDragTo(kind == 2 ? centre + QPointF(60, 0) : centre - QPointF(0, 60));
                targetToolRelease();
            });
        });
    }
    if (const QByteArray v = options.defauts; !v.isEmpty()) {
        enterHealMode();
        // The threshold is held to 0 to 100 and rounded; text that is not a number counts as 0.
        // The slider below takes the value read back from the layer, so both show the same number.
        calques_->poserSeuilDefauts(int(std::lround(std::clamp(v.toDouble(), 0.0, 100.0))));
        if (auto* c = findChild<QAbstractSlider*>(QStringLiteral("defectThresholdSlider")); c != nullptr)
            c->setValue(calques_->seuilDefauts());
        calques_->poserDefautsActifs(true);
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("defectToggle")); b != nullptr) {
            // The flag is already set on the layer and the view is launched below, so the button
            // must only change its look; its own signals would start that work a second time.
            const QSignalBlocker bloque(b);
            b->setChecked(true);
        }
        launchDefectsView();
        update();
    }
    if (options.annoter == "1") {
        // Emptied first, so opening the same photo again leaves these three strokes and not six.
        calqueAnnotation_.clear();
        calqueAnnotation_.append({{0.30, 0.34}, {0.40, 0.30}, {0.52, 0.36}, {0.60, 0.30}});
        calqueAnnotation_.append({{0.28, 0.60}, {0.44, 0.66}, {0.58, 0.58}});
        calqueAnnotation_.append({{0.66, 0.42}, {0.72, 0.52}, {0.68, 0.62}, {0.60, 0.58}});
        saveAnnotations();
        enterAnnotMode();
        update();
    }
    if (const QByteArray v = options.masquesDemo; v == "1" || v == "depth") {
        Masque ciel = masqueVisible(Masque::Type::Linear);
        ciel.name = "Ciel sauf sujet";
        ciel.featherRadius = 25;
        ciel.adjust.exposure = -0.8;
        Masque::Component degrade;
        degrade.type = Masque::Type::Linear;
        degrade.op = Masque::ComponentOp::Add;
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
        // The order counts: the gradient adds an area, then the colour range takes its part away.
        // The component selected below, index 1, is the colour one.
        ciel.components = {degrade, couleur};
        params_.masks.push_back(ciel);
        masques_->selectionner(int(params_.masks.size()) - 1);
        masques_->selectionnerComposant(1);
        if (v == "depth") {
            Masque profondeur = masqueVisible(Masque::Type::Depth);
            profondeur.name = tr("Depth").toStdString();
            profondeur.depth.min = 0;
            profondeur.depth.max = 0.4;
            profondeur.depth.feather = 0.1;
            params_.masks.push_back(profondeur);
            selectionnerDernierMasque();
        }
        masquesPrets(false);
    }
    if (options.synthDemo == "1") {
        params_.heals.push_back(spot(2, 0.55, 0.35, 0.05, 0.08, 0.0, 0.4));
        healSelectionne_ = int(params_.heals.size()) - 1;
        modeCorrecteurActif_ = true;
        // The mask demo above may have turned mask mode on; it is left so that the heal tool is
        // the one shown.
        if (masques_->modeActif()) leaveMaskMode();
        reloadHealList();
        syncHealControls();
        selectToolUi(QStringLiteral("heal"));
        scheduleRender();
    }
    if (options.pinceauDemo == "1") {
        Masque pinceau = masqueVisible(Masque::Type::Brush);
        pinceau.adjust.exposure = -0.9;
        // 47 dabs along an arc: x runs from 0.2 to 0.78, and y from 0.62 at the ends to 0.36 at
        // the middle dab, i = 23. The step in x is about 0.013 against a radius of 0.055, so the
        // dabs overlap into a continuous stroke.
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
        params_.masks.push_back(pinceau);
        selectionnerDernierMasque();
        masquesPrets(true);
        // The image zone is read after the delay rather than at launch. The pointer is set by
        // hand, 120 px right of the centre and 40 px above it, so the tool shows as if the mouse
        // were there.
        QTimer::singleShot(200, this, [this] {
            pointeurOutil_ = QPointF(centreEntier(imageZone()) + QPoint(120, -40));
            pointeurOutilPresent_ = true;
            calques_->fonduMaskField().poser(1.0);
            update();
        });
    }
    if (const QByteArray v = options.degradeDemo; !v.isEmpty()) {
        // "tirer" plays a real drag over this mask, "apres" leaves the finished gradient as it is,
        // and other text shows it with a handle held and the mask field pulsed.
        const bool tirer = v == "tirer";
        Masque degrade = masqueVisible(Masque::Type::Linear);
        degrade.x1 = 0.5;
        degrade.y1 = 0.62;
        degrade.x2 = 0.5;
        degrade.y2 = 0.08;
        degrade.adjust.exposure = tirer ? 2.4 : -1.6;
        degrade.adjust.saturation = tirer ? 0.0 : 30.0;
        params_.masks.push_back(degrade);
        selectionnerDernierMasque();
        masquesPrets(true);
        if (tirer) {
            // Polls every 250 ms until there is an image and a target rectangle, and gives up at
            // the 41st empty tick, after about 10 seconds. The counter is shared because it must
            // outlive this function.
            auto* minuteur = new QTimer(this);
            minuteur->setInterval(250);
            auto tics = std::make_shared<int>(0);
            connect(minuteur, &QTimer::timeout, this, [this, minuteur, tics] {
                const QRectF r = annotTargetRect();
                if (image_.isNull() || r.isEmpty()) {
                    if (++*tics >= 41) minuteur->stop();
                    return;
                }
                minuteur->stop();
                // Stopped first so the drag is played once; deletion is deferred because this code
                // runs inside the timer's own signal.
                minuteur->deleteLater();
                const double cx = r.left() + r.width() / 2.0;
                if (!commencerPoseLineaire(QPointF(cx, r.top() + 0.1 * r.height()))) {
                    std::fprintf(stderr, "ARL_DEVELOP_GRAD_DEMO=tirer : pose refusee\n");
                    return;
                }
                dragMaskTo(QPointF(cx, r.top() + 0.4 * r.height()));
                dragMaskTo(QPointF(cx, r.top() + 0.66 * r.height()));
                // The drag state is put back to 0 before the commit, so the step is recorded with
                // the gesture over.
                masques_->poserGlissement(0);
                onParamsCommitted(tr("Masque"));
                if (const int i = masques_->selectionne(); i >= 0 && i < int(params_.masks.size())) {
                    const Masque& m = params_.masks[size_t(i)];
                    std::fprintf(stderr,
                                 "ARL_DEVELOP_GRAD_DEMO=tirer : depart (plein) x2=%.3f y2=%.3f, arrivee (nul) "
                                 "x1=%.3f y1=%.3f, exposition %+.1f\n",
                                 m.x2, m.y2, m.x1, m.y1, m.adjust.exposure);
                }
                update();
            });
            minuteur->start();
        } else if (v != "apres") {
            QTimer::singleShot(200, this, [this] {
                masques_->poserGlissement(2);
                pulseMaskField();
            });
        }
    }
    if (const QByteArray v = options.masqueRadial; !v.isEmpty()) {
        const QList<QByteArray> parties = v.split(':');
        bool ok = false;
        const double pourcent = parties.front().toDouble(&ok);
        Masque radial = masqueVisible(Masque::Type::Radial);
        radial.cx = 0.5;
        radial.cy = 0.5;
        radial.rx = 0.3;
        radial.ry = 0.22;
        radial.adjust.exposure = 1.0;
        // "50" gives a feather of 0.5, "250" is cut to 1, and zero, negative or unreadable values
        // give 0. An optional second part, as in "50:glisser", also plays a drag.
        radial.feather = ok && pourcent > 0.0 ? std::min(pourcent, 100.0) / 100.0 : 0.0;
        params_.masks.push_back(radial);
        // The crop is opened to the full frame, so the ellipse centred on 0.5, 0.5 sits in the
        // middle of the whole photo.
        params_.geometry.cropLeft = 0;
        params_.geometry.cropTop = 0;
        params_.geometry.cropRight = 1;
        params_.geometry.cropBottom = 1;
        selectionnerDernierMasque();
        masquesPrets(true);
        if (parties.size() > 1 && parties[1] == "glisser") {
            QTimer::singleShot(200, this, [this] {
                const int i = masques_->selectionne();
                if (i < 0 || i >= int(params_.masks.size())) return;
                const Masque& m = params_.masks[size_t(i)];
                const QRectF r = annotTargetRect();
                const QPointF centre(r.left() + m.cx * r.width(), r.top() + m.cy * r.height());
                // Aims a third of the way out along the axis that is longer in pixels. In a 900 by
                // 600 rectangle the half axes are 270 and 132 px, so the target is 90 px right of
                // the centre; if the vertical one is longer, the target lies above. It is worked
                // out before dragMaskTo, which may change the mask.
                const QPointF cible = m.rx * r.width() >= m.ry * r.height()
                                          ? centre + QPointF(m.rx * r.width() / 3.0, 0.0)
                                          : centre - QPointF(0.0, m.ry * r.height() / 3.0);
                masques_->poserGlissement(9);
                dragMaskTo(cible);
            });
        }
    }
    if (const QByteArray v = options.survolCorrecteur; !v.isEmpty()) {
        modeCorrecteurActif_ = true;
        if (masques_->modeActif()) leaveMaskMode();
        selectToolUi(QStringLiteral("heal"));
        if (auto* c = findChild<QAbstractSlider*>(QStringLiteral("healSizeSlider")); c != nullptr) {
            // The flag marks the change as coming from code, so handlers that test it do not take
            // it for a user edit. The slider holds whole numbers: 12.6 becomes 13.
            synchronisationControles_ = true;
            c->setValue(int(std::lround(std::clamp(v.toDouble(), 0.1, 25.0))));
            synchronisationControles_ = false;
        }
        QTimer::singleShot(200, this, [this] {
            pointeurOutil_ = QPointF(centreEntier(imageZone()) + QPoint(-60, 30));
            pointeurOutilPresent_ = true;
            update();
        });
    }
}

}  // namespace vantorel
