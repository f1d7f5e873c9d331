// New heal spots and strokes with their proposed sources, another source
// for the selected spot, and the spots of an older render brought to the
// current one.

#include <QCoreApplication>

#include <algorithm>

#include "engine/ops/retouch/heal.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

QString texteRetouches(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// Spot mode of a new spot by the heal page's tool: clone for 1, resynthesis
// for 2, heal otherwise.
int32_t modeOutilCorrecteur(int outil) { return outil == 1 ? 0 : outil == 2 ? 2 : 1; }

// The source of a new spot or stroke: none for resynthesis; else the
// engine's proposal on the base (the source whose surroundings match the
// spot's, so that nothing foreign is borrowed), and without one a fixed
// offset of `ecart` radii (at least 0.04) to the right, or to the left near
// the right edge.
void poserSourceNouvelleRetouche(engine::HealSpot& s, int outil, const ImageBuffer* base, double ecart) {
    s.dx = 0.0;
    s.dy = 0.0;
    if (outil == 2) return;
    double dx = 0.0, dy = 0.0;
    if (base != nullptr && engine::ops::autoPickHealSource(*base, s, 0, &dx, &dy)) {
        s.dx = dx;
        s.dy = dy;
        return;
    }
    const double l = std::max(ecart * s.radius, 0.04);
    s.dx = s.cx + l < 0.92 ? l : -l;
}

}  // namespace

void OutilCorrecteur::addHealSpot(const QPointF& point) {
    if (!session().photo()) return;
    const ControlesCorrecteur& pg = page_;
    engine::HealSpot s;
    s.mode = modeOutilCorrecteur(pg.outilRetouche);
    s.cx = std::clamp(point.x(), 0.0, 1.0);
    s.cy = std::clamp(point.y(), 0.0, 1.0);
    s.radius = pg.tailleRetouche != nullptr ? pg.tailleRetouche->value() / 100.0 : 0.05;
    s.feather = pg.contourRetouche != nullptr ? pg.contourRetouche->value() / 100.0 : 0.5;
    s.opacity = pg.opaciteRetouche != nullptr ? pg.opaciteRetouche->value() : 100.0;
    s.seed = 0;
    s.stroke.clear();
    s.render = 2;
    essaisSource_ = 0;
    poserSourceNouvelleRetouche(s, pg.outilRetouche, rendus() != nullptr ? rendus()->base().get() : nullptr, 2.5);
    poserNouvelleRetouche(std::move(s), false);
}

void OutilCorrecteur::poserNouvelleRetouche(engine::HealSpot s, bool apercu) {
    auto& spots = session().params().heals;
    spots.push_back(std::move(s));
    selection_ = int(spots.size()) - 1;
    actif_ = true;
    emit listeARecharger();
    emit controlesASynchroniser();
    emit renduDemande();
    if (apercu) emit apercuGesteDemande();
    session().commit(texteRetouches(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur")));
    emit repeindre();
}

void OutilCorrecteur::addHealStroke(const QList<QPointF>& points) {
    if (!session().photo() || points.isEmpty()) return;
    const ControlesCorrecteur& pg = page_;
    engine::HealSpot s;
    s.mode = modeOutilCorrecteur(pg.outilRetouche);
    s.radius = pg.tailleRetouche != nullptr ? pg.tailleRetouche->value() / 100.0 : 0.02;
    s.feather = pg.contourRetouche != nullptr ? pg.contourRetouche->value() / 100.0 : 0.5;
    s.opacity = pg.opaciteRetouche != nullptr ? pg.opaciteRetouche->value() : 100.0;
    s.seed = 0;
    s.render = 2;
    const int n = int(points.size());
    const int pas = std::max(1, n / 48);
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; i += pas) {
        const engine::HealStrokePoint q{std::clamp(points[i].x(), 0.0, 1.0), std::clamp(points[i].y(), 0.0, 1.0)};
        s.stroke.push_back(q);
        sx += q.x;
        sy += q.y;
    }
    if (s.stroke.size() < 2) {
        addHealSpot(points.first());
        return;
    }
    s.cx = sx / double(s.stroke.size());
    s.cy = sy / double(s.stroke.size());
    essaisSource_ = 0;
    poserSourceNouvelleRetouche(s, pg.outilRetouche, rendus() != nullptr ? rendus()->base().get() : nullptr, 3.0);
    poserNouvelleRetouche(std::move(s), true);
}

void OutilCorrecteur::refreshHealSource() {
    auto& spots = session().params().heals;
    const int sel = selection_;
    if (rendus() == nullptr) return;
    const std::shared_ptr<ImageBuffer>& base = rendus()->base();
    if (sel < 0 || sel >= int(spots.size()) || !base || spots[size_t(sel)].mode == 2) return;
    engine::HealSpot& s = spots[size_t(sel)];
    ++essaisSource_;
    double dx = s.dx, dy = s.dy;
    if (!engine::ops::autoPickHealSource(*base, s, essaisSource_, &dx, &dy)) return;
    s.dx = dx;
    s.dy = dy;
    emit renduDemande();
    emit apercuGesteDemande();
    emit controlesASynchroniser();
    session().commit(texteRetouches(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur")));
    emit repeindre();
}

int OutilCorrecteur::healsHeritees() const {
    const auto& spots = session().params().heals;
    return int(std::count_if(spots.begin(), spots.end(), [](const engine::HealSpot& s) { return s.render < 2; }));
}

void OutilCorrecteur::modernizeHeals() {
    bool change = false;
    for (engine::HealSpot& s : session().params().heals) {
        if (s.render <= 1) {
            s.render = 2;
            change = true;
        }
    }
    if (!change) return;
    emit listeARecharger();
    emit controlesASynchroniser();
    emit renduDemande();
    session().commit(texteRetouches(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Moderniser les retouches")));
    emit repeindre();
}

}  // namespace vantorel
