// The heal tool on the canvas: the mapping it reads, the radii and the aim,
// and spots selected and deleted.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "engine/ops/retouch/heal.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

double distanceCorrecteur(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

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

void DevelopView::relierOperationsCorrecteur() {
    OutilCorrecteur::Operations o;
    o.repere = [this] { return repereCorrecteur(); };
    o.rectCible = [this] { return healTargetRect(); };
    o.remplissageActif = [this] { return remplissage_->actif(); };
    o.synchronisationVue = [this] { return synchronisationControles_; };
    o.activerDepuisListe = [this] {
        if (recadrage_->actif()) return;
        correcteur_->poserActif(true);
        masques_->poserModeActif(false);
    };
    o.editionEnDirect = [this] { editionEnDirect(); };
    correcteur_->poserOperations(std::move(o));
    correcteur_->poussieres().poserLiens({[this] { return montreAvant(); }, [this] { enterHealMode(); },
                                          [this] { onParamsEdited(); }});
    connect(correcteur_, &OutilCorrecteur::controlesASynchroniser, this, &DevelopView::syncHealControls);
    connect(correcteur_, &OutilCorrecteur::listeARecharger, this, &DevelopView::reloadHealList);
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
    const SliderRow* taille = masques_->etat().controles.taillePinceau;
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
    } else if (masques_->modeActif() && masques_->selectionValide()) {
        const engine::LocalMask& m = session_.params().masks[size_t(masques_->selectionne())];
        const engine::LocalMask::Component* k = masques_->activeComponent();
        if ((k != nullptr ? k->type : m.type) != engine::LocalMask::Type::Brush) return;
        const QPointF bord = depuisRepereMasques(versRepereMasques(ptr.position) +
                                                 QPointF(brushToolRadius() * maskTargetRect().width(), 0.0));
        exterieur = distanceCorrecteur(ptr.position, bord);
        const SliderRow* durete = masques_->etat().controles.duretePinceau;
        interieur = exterieur * std::clamp(durete != nullptr ? durete->value() / 100.0 : 0.5, 0.0, 1.0);
    } else {
        return;
    }
    masques_->paintAimCircle(p, ptr.position, exterieur, interieur);
}

// ---- Spots and strokes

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
        remplissage_->basculer();
    else
        ouvrirCorrecteur();
}

void DevelopView::reloadHealList() { correcteur_->reloadHealList(); }
void DevelopView::syncHealControls() { correcteur_->syncHealControls(); }

int DevelopView::outilCorrecteurPourTest() const {
    const_cast<DevelopView*>(this)->terminerPagesOutils();
    const auto& boutons = correcteur_->page().boutonsCorrecteur;
    for (int i = 0; i < 4; ++i)
        if (boutons[size_t(i)] != nullptr && boutons[size_t(i)]->isChecked()) return i;
    return -1;
}

}  // namespace vantorel
