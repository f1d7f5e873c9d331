// The heal tool on the canvas: the mapping it reads, the radii and the aim,
// spots and strokes added, selected, deleted and modernised, and their
// sources.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_correcteur.h"
#include "ui/develop/develop_view_toile_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "engine/ops/retouch/heal.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

double distanceCorrecteur(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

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

RepereCorrecteur DevelopView::repereCorrecteur() const {
    RepereCorrecteur r;
    if (const std::shared_ptr<ImageBuffer>& base = rendus_->base()) {
        r.largeur = base->width;
        r.hauteur = base->height;
    }
    // The geometry of the picture shown (effectiveRenderParams, without
    // copying the whole record).
    r.geometrie = session_.paramsApercu() ? session_.paramsApercu()->geometry : session_.params().geometry;
    if (remplissage_->actif()) r.geometrie = engine::DevelopParams().geometry;
    if (recadrage_->actif()) {
        r.geometrie = recadrage_->brouillon();
        r.geometrie.cropLeft = 0.0;
        r.geometrie.cropTop = 0.0;
        r.geometrie.cropRight = 1.0;
        r.geometrie.cropBottom = 1.0;
    }
    r.rect = healTargetRect().toRect();
    r.versRendu = engine::ops::TrameVersRendu(r.geometrie, r.largeur, r.hauteur);
    return r;
}

EtatCorrecteurVue& DevelopView::etatCorrecteur() const {
    if (etatCorrecteur_ == nullptr) {
        auto* vue = const_cast<DevelopView*>(this);
        etatCorrecteur_ = new EtatCorrecteurVue(vue);
    }
    return *etatCorrecteur_;
}

void DevelopView::relierOperationsCorrecteur() {
    etatCorrecteur();
    OutilCorrecteur::Operations o;
    o.basculerPoussiere = [this](const QPointF& p) { return basculerPoussiereAuPoint(p); };
    o.repere = [this] { return repereCorrecteur(); };
    o.rectCible = [this] { return healTargetRect(); };
    o.ajouterTrait = [this](const QList<QPointF>& points) { addHealStroke(points); };
    o.ajouterPoint = [this](const QPointF& point) { addHealSpot(point); };
    correcteur_->poserOperations(std::move(o));
    connect(correcteur_, &OutilCorrecteur::controlesASynchroniser, this, &DevelopView::syncHealControls);
}

// ---- Mappings

QRectF DevelopView::healTargetRect() const {
    if (zoomActive() && !recadrage_->actif()) return QRectF(zoomDisplayRect().toRect());
    const QImage& image = rendus_->image();
    return QRectF(toile::rectAjuste(image.isNull() ? QSize(3, 2) : image.size(), zoneLibre()));
}

// ---- Radii and aim

double DevelopView::healToolRadius() const {
    const auto& spots = session_.params().heals;
    const int sel = correcteur_->selection();
    if (sel >= 0 && sel < int(spots.size())) return spots[size_t(sel)].radius;
    if (correcteur_->page().tailleRetouche != nullptr) return correcteur_->page().tailleRetouche->value() / 100.0;
    return 0.05;
}

double DevelopView::brushToolRadius() const {
    const SliderRow* taille = masquesVue_->controles.taillePinceau;
    return taille != nullptr ? taille->value() / 100.0 : 0.05;
}

namespace {

struct PointeurCorrecteur {
    QPointF position;
    bool surImage = false;
};

}  // namespace

static PointeurCorrecteur pointeurOutilCorrecteur(const OutilCorrecteur& outil, const DevelopCanvas& toile) {
    if (outil.pointeurPresent()) return {outil.pointeur(), true};
    return {toile.dernierPointeur(), toile.pointeurDansZone()};
}

double DevelopView::healAimRadiusOnScreen() const {
    const PointeurCorrecteur ptr = pointeurOutilCorrecteur(*correcteur_, toile_);
    if (!correcteur_->actif() || !ptr.surImage || recadrage_->actif() || montreAvant() || !session_.photo() ||
        correcteur_->partie() != 0)
        return 0.0;
    const RepereCorrecteur r = repereCorrecteur();
    QPointF q, c;
    double rayon = 0.0;
    if (!r.versBase(ptr.position, &q) || !r.cercle(q, healToolRadius(), &c, &rayon)) return 0.0;
    return rayon;
}

void DevelopView::paintToolAim(QPainter& p, const QRect& zone) const {
    const PointeurCorrecteur ptr = pointeurOutilCorrecteur(*correcteur_, toile_);
    if (!ptr.surImage || recadrage_->actif() || montreAvant() || !session_.photo() || zone.isEmpty() ||
        !zone.contains(ptr.position.toPoint()))
        return;
    double exterieur = 0.0, interieur = 0.0;
    if (correcteur_->actif()) {
        if (correcteur_->partie() != 0) return;
        exterieur = healAimRadiusOnScreen();
        if (exterieur <= 0.0) return;
        const double bord = correcteur_->page().contourRetouche != nullptr ? correcteur_->page().contourRetouche->value() / 100.0 : 0.5;
        interieur = exterieur * (1.0 - std::clamp(bord, 0.0, 1.0));
    } else if (masques_->modeActif() && maskSelValid()) {
        const engine::LocalMask& m = session_.params().masks[size_t(maskSel())];
        const engine::LocalMask::Component* k = activeComponent();
        if ((k != nullptr ? k->type : m.type) != engine::LocalMask::Type::Brush) return;
        const QPointF bord = depuisRepereMasques(versRepereMasques(ptr.position) +
                                                 QPointF(brushToolRadius() * maskTargetRect().width(), 0.0));
        exterieur = distanceCorrecteur(ptr.position, bord);
        const SliderRow* durete = masquesVue_->controles.duretePinceau;
        interieur = exterieur * std::clamp(durete != nullptr ? durete->value() / 100.0 : 0.5, 0.0, 1.0);
    } else {
        return;
    }
    paintAimCircle(p, ptr.position, exterieur, interieur);
}

// ---- Spots and strokes

void DevelopView::addHealSpot(const QPointF& point) {
    if (!session_.photo()) return;
    ControlesCorrecteur& pg = correcteur_->page();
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
    etatCorrecteur().essaisSource = 0;
    poserSourceNouvelleRetouche(s, pg.outilRetouche, rendus_->base().get(), 2.5);
    poserNouvelleRetouche(std::move(s), false);
}

void DevelopView::poserNouvelleRetouche(engine::HealSpot s, bool apercu) {
    auto& spots = session_.params().heals;
    spots.push_back(std::move(s));
    correcteur_->selectionner(int(spots.size()) - 1);
    correcteur_->poserActif(true);
    reloadHealList();
    syncHealControls();
    scheduleRender();
    if (apercu) scheduleDragPreview();
    onParamsCommitted(tr("Correcteur"));
    update();
}

void DevelopView::addHealStroke(const QList<QPointF>& points) {
    if (!session_.photo() || points.isEmpty()) return;
    ControlesCorrecteur& pg = correcteur_->page();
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
    etatCorrecteur().essaisSource = 0;
    poserSourceNouvelleRetouche(s, pg.outilRetouche, rendus_->base().get(), 3.0);
    poserNouvelleRetouche(std::move(s), true);
}

void DevelopView::refreshHealSource() {
    auto& spots = session_.params().heals;
    const int sel = correcteur_->selection();
    const std::shared_ptr<ImageBuffer>& base = rendus_->base();
    if (sel < 0 || sel >= int(spots.size()) || !base || spots[size_t(sel)].mode == 2) return;
    engine::HealSpot& s = spots[size_t(sel)];
    EtatCorrecteurVue& e = etatCorrecteur();
    ++e.essaisSource;
    double dx = s.dx, dy = s.dy;
    if (!engine::ops::autoPickHealSource(*base, s, e.essaisSource, &dx, &dy)) return;
    s.dx = dx;
    s.dy = dy;
    scheduleRender();
    scheduleDragPreview();
    syncHealControls();
    onParamsCommitted(tr("Correcteur"));
    update();
}

void DevelopView::deleteSelectedHeal() {
    auto& spots = session_.params().heals;
    const int sel = correcteur_->selection();
    if (!session_.photo() || sel < 0 || sel >= int(spots.size())) return;
    spots.erase(spots.begin() + sel);
    correcteur_->selectionner(spots.empty() ? -1 : std::min(sel, int(spots.size()) - 1));
    correcteur_->lacher();
    reloadHealList();
    syncHealControls();
    scheduleRender();
    onParamsCommitted(tr("Correcteur"));
    update();
}

void DevelopView::selectHeal(int index) {
    if (index < 0 || index >= int(session_.params().heals.size())) {
        correcteur_->selectionner(-1);
    } else {
        correcteur_->selectionner(index);
        if (!recadrage_->actif()) {
            correcteur_->poserActif(true);
            masques_->poserModeActif(false);
        }
    }
    correcteur_->lacher();
    syncHealControls();
    update();
}

void DevelopView::toggleHealMode() {
    if (correcteur_->actif())
        leaveHealMode();
    else if (remplissage_->actif())
        toggleGenFillMode();
    else
        ouvrirCorrecteur();
}

int DevelopView::healsHeritees() const {
    const auto& spots = session_.params().heals;
    return int(std::count_if(spots.begin(), spots.end(), [](const engine::HealSpot& s) { return s.render < 2; }));
}

void DevelopView::modernizeHeals() {
    bool change = false;
    for (engine::HealSpot& s : session_.params().heals) {
        if (s.render <= 1) {
            s.render = 2;
            change = true;
        }
    }
    if (!change) return;
    reloadHealList();
    syncHealControls();
    scheduleRender();
    onParamsCommitted(tr("Moderniser les retouches"));
    update();
}

}  // namespace vantorel
