// The depth light's canvas side: the mask page with its add, remove and
// erase buttons and brush size, the block's tool state and tabs, the view's
// event filter for placing the light by click and painting its two zones,
// and the strokes that paint them.

#include "ui/develop/etat_lumiere.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/pave_lumiere.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/segment_onglet.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Lumiere = engine::DevelopParams::LumiereProfondeur;

// A zone without size or weights means nothing was painted, which is also the state the erase
// button restores.
bool zoneNonVide(const engine::ops::RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); }

bool zonesNonVides(const Lumiere& l) { return zoneNonVide(l.zoneIncluse) || zoneNonVide(l.zoneExclue); }

// Callers take the grid size from the map or look depths up in it, so the number of depths must
// match the stated size.
bool carteUtilisable(const engine::ops::CarteFlou* c) {
    return c && c->largeur >= 1 && c->hauteur >= 1 &&
           c->profondeurs.size() == std::size_t(c->largeur) * std::size_t(c->hauteur);
}

// A grid with no weight above zero becomes an empty mask rather than a mask of zeros, so a zone
// that was entirely painted away counts as absent in zonesNonVides.
engine::ops::RasterMaskData zoneDepuisGrille(const std::vector<float>& grille, int largeur, int hauteur) {
    if (grille.empty() || *std::max_element(grille.begin(), grille.end()) <= 0.f) return {};
    return engine::ops::rasterMaskFromWeights(grille.data(), largeur, hauteur, 0);
}

}  // namespace

// The tool is 0 for none, 1 to add, 2 to remove and 3 to place the light.
int DevelopView::outilLumierePourTest() const { return etatLumiere().outil; }

// Fills the mask page, whose vertical layout the caller must have set, as it is used here without
// a test. The buttons only change the tool number; the painting happens in the event filter, and
// majOutilsLumiere brings buttons and cursor into line.
void DevelopView::construirePageMasqueLumiere(QWidget* page) {
    EtatLumiere& e = etatLumiere();
    const QString nb = theme::kNbsp;
    auto* l = qobject_cast<QVBoxLayout*>(page->layout());
    e.etatMasque = hintLabel(QString(), page);
    e.etatMasque->setObjectName(QStringLiteral("lumiereMasqueEtat"));
    l->addWidget(e.etatMasque);

    auto* rangee = new QWidget(page);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    struct Outil {
        QPushButton** cible;
        QString texte;
        const char* nom;
        int outil;
        QString aide;
    } const outils[] = {
        {&e.ajouter, tr("Ajouter"), "lumiereMasqueAjouter", 1,
         tr("Ajouter au masque%1: peignez où la lumière agit. Échap pour sortir.").arg(nb)},
        {&e.retirer, tr("Retirer"), "lumiereMasqueRetirer", 2,
         tr("Retirer du masque%1: peignez ce que la lumière épargne. Échap pour sortir.").arg(nb)},
    };
    for (const Outil& o : outils) {
        auto* b = new QPushButton(o.texte, rangee);
        b->setObjectName(QLatin1String(o.nom));
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setToolTip(o.aide);
        b->setAccessibleName(o.aide);
        // Copied because the table is local to this method and the handler runs long after it has
        // gone.
        const int outil = o.outil;
        // Unchecking clears the tool only if it is still this button's own, so that a tool chosen
        // meanwhile is not switched off.
        connect(b, &QPushButton::toggled, this, [this, outil](bool on) {
            if (synchronisationControles_) return;
            EtatLumiere& et = etatLumiere();
            if (on)
                et.outil = outil;
            else if (et.outil == outil)
                et.outil = 0;
            majOutilsLumiere();
        });
        lr->addWidget(b);
        *o.cible = b;
    }
    e.effacer = new QPushButton(tr("Effacer"), rangee);
    e.effacer->setObjectName(QStringLiteral("lumiereMasqueEffacer"));
    e.effacer->setMinimumHeight(22);
    e.effacer->setToolTip(tr("Efface le masque%1: la lumière agit sur toute la photo.").arg(nb));
    e.effacer->setAccessibleName(tr("Effacer le masque"));
    connect(e.effacer, &QPushButton::clicked, this, [this] {
        Lumiere& lp = session_.params().lumiereProfondeur;
        // Nothing painted means nothing to erase, and the test avoids an empty commit.
        if (synchronisationControles_ || !session_.photo() || !zonesNonVides(lp)) return;
        lp.zoneIncluse = {};
        lp.zoneExclue = {};
        normaliserLumiere();
        // A click is a complete gesture, so the edit and its commit follow each other directly.
        onParamsEdited();
        onParamsCommitted(tr("Lumière en profondeur · masque effacé"));
        majEtatProfondeurCreative();
    });
    lr->addWidget(e.effacer);
    l->addWidget(rangee);

    // Not connected to anything: peindreMasqueLumiere reads its value at each dab, and the size is
    // not stored with the photo.
    e.pinceau = new SliderRow(tr("Taille du pinceau"), 1, 100, 20, 1, page);
    e.pinceau->setObjectName(QStringLiteral("lumiereMasquePinceau"));
    e.pinceau->setToolTip(tr("Diamètre du pinceau du masque."));
    l->addWidget(e.pinceau);
}

void DevelopView::choisirOngletLumiere(bool masque) {
    EtatLumiere& e = etatLumiere();
    if (!e.pageReglages) return;
    if (e.ongletReglages) e.ongletReglages->setChecked(!masque);
    if (e.ongletMasque) e.ongletMasque->setChecked(masque);
    e.pageReglages->setVisible(!masque);
    if (e.pageMasque) e.pageMasque->setVisible(masque);
    // Going to the settings tab drops whichever tool is armed, placing included. An open stroke is
    // ended first so that its paint is committed; the tool is cleared after that, which is why the
    // buttons are refreshed once more.
    if (!masque && e.outil != 0) {
        if (e.traitEnCours) terminerTraitLumiere();
        e.outil = 0;
        majOutilsLumiere();
    }
}

// Brings buttons, status text and cursor in line with the tool number. It does nothing until the
// mask page is built. Without a photo or a depth map in the pad no tool can stay armed.
void DevelopView::majOutilsLumiere() {
    EtatLumiere& e = etatLumiere();
    if (!e.ajouter) return;
    const bool pret = session_.photo().has_value() && e.pave && e.pave->carte() != nullptr;
    if (!pret) {
        // A stroke cannot outlive its tool: it ends with its commit.
        if (e.traitEnCours) terminerTraitLumiere();
        e.outil = 0;
    }
    for (auto [b, outil] : {std::pair{e.placer, 3}, std::pair{e.ajouter, 1}, std::pair{e.retirer, 2}}) {
        if (!b) continue;
        // setChecked would emit toggled, and the handlers would change the tool that is being
        // shown.
        const QSignalBlocker bl(b);
        b->setChecked(e.outil == outil);
    }
    if (e.placer) e.placer->setEnabled(pret);
    e.ajouter->setEnabled(pret);
    if (e.retirer) e.retirer->setEnabled(pret);
    if (e.pinceau) e.pinceau->setEnabled(pret);
    const bool zones = zonesNonVides(session_.params().lumiereProfondeur);
    if (e.effacer) e.effacer->setEnabled(pret && zones);
    if (e.etatMasque) {
        const QString nb = theme::kNbsp;
        e.etatMasque->setText(!pret ? tr("Estimez d'abord la profondeur de la photo (onglet Réglages).")
                              : zones ? tr("Masque peint%1: la lumière n'agit que là où il le permet.").arg(nb)
                                      : tr("Aucun masque%1: la lumière agit sur toute la photo.").arg(nb));
    }
    // The view's cursor is touched only when this tool takes it or gives it back,
    // so that another tool's cursor is left alone.
    if (e.outil != 0) {
        setCursor(Qt::CrossCursor);
        e.curseurPose = true;
    } else if (e.curseurPose) {
        e.curseurPose = false;
        // If the lens blur tool or the pipette is now in use, the cursor belongs to it and stays.
        const bool autre = etatProfondeur().outil != 0 || (e.pipette && e.pipette->isChecked());
        if (!autre) unsetCursor();
    }
}

// Returning true keeps the event from the view, and false lets it through. With no tool armed
// everything passes, so the light costs other tools nothing.
bool DevelopView::filtrerEvenementLumiere(QEvent* event) {
    EtatLumiere& e = etatLumiere();
    if (e.outil == 0 || !session_.photo()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        const QPointF uv = pointNormaliseFlou(m->position());
        // A negative x marks a point outside the picture; the click is left to the view.
        if (uv.x() < 0) return false;
        if (e.outil == 3) {
            const QString attendu = cheminCarteFlouAttendu();
            const std::shared_ptr<const engine::ops::CarteFlou> carte =
                attendu.isEmpty() ? nullptr : chargerCarteProfondeurUi(attendu.toStdString());
            // Placing needs a depth at the clicked point and a picture that is not being cropped.
            // Otherwise the click is still consumed, nothing changes and the tool stays armed.
            if (carteUtilisable(carte.get()) && rendus_->base() && !recadrage_->actif()) {
                Lumiere& l = session_.params().lumiereProfondeur;
                l.sourceX = uv.x();
                l.sourceY = uv.y();
                l.sourceProfondeur = PaveLumiere::profondeurEn(*carte, uv);
                normaliserLumiere();
                onParamsEdited();
                onParamsCommitted(tr("Lumière en profondeur · position de la lumière"));
                // One click places the light once. The tool is cleared before the refresh so that
                // the refresh finds it disarmed.
                e.outil = 0;
                majEtatProfondeurCreative();
            }
        } else {
            peindreMasqueLumiere(uv, true);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!e.traitEnCours) return false;
        terminerTraitLumiere();
        return true;
    case QEvent::MouseMove: {
        if (!e.traitEnCours) return false;
        const QPointF uv = pointNormaliseFlou(static_cast<QMouseEvent*>(event)->position());
        // Points outside the picture are skipped but the stroke stays open, so coming back inside
        // carries on painting.
        if (uv.x() >= 0) peindreMasqueLumiere(uv, false);
        return true;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Escape leaves the tool but keeps the paint: the open stroke is committed, not undone.
        if (e.traitEnCours) terminerTraitLumiere();
        e.outil = 0;
        majOutilsLumiere();
        return true;
    default:
        return false;
    }
}

// Commits the whole stroke at once, since each dab only announced an edit. Calling it with no
// stroke open does nothing.
void DevelopView::terminerTraitLumiere() {
    EtatLumiere& e = etatLumiere();
    if (!e.traitEnCours) return;
    // Cleared before the calls below because majOutilsLumiere can call this method again when the
    // map is gone; with the flag still set the two would call each other without end.
    e.traitEnCours = false;
    onParamsCommitted(tr("Lumière en profondeur · masque au pinceau"));
    majOutilsLumiere();
}

// Stamps one round dab at uv, in 0..1 picture coordinates. With debut it first opens a stroke: it
// picks a grid size and loads the painted zones into two float grids, which then last until the
// stroke ends. Without an open stroke a later point is ignored. The grids are the working copy,
// and the session's zones are rebuilt from them after each dab.
void DevelopView::peindreMasqueLumiere(const QPointF& uv, bool debut) {
    EtatLumiere& e = etatLumiere();
    Lumiere& l = session_.params().lumiereProfondeur;
    if (debut) {
        const QString attendu = cheminCarteFlouAttendu();
        const std::shared_ptr<const engine::ops::CarteFlou> carte =
            attendu.isEmpty() ? nullptr : chargerCarteProfondeurUi(attendu.toStdString());
        // The grid takes the depth map's size when there is one. Otherwise the longer side is 512:
        // a picture of 4000 by 3000 gives 512 by 384, and no picture at all is taken as 3 by 2.
        if (carteUtilisable(carte.get())) {
            e.largeurTrait = carte->largeur;
            e.hauteurTrait = carte->hauteur;
        } else {
            const QImage& img = imageAffichee();
            const double w = img.isNull() ? 3 : img.width(), h = img.isNull() ? 2 : img.height();
            const double s = 512.0 / std::max(w, h);
            e.largeurTrait = std::max(2, int(std::round(s * w)));
            e.hauteurTrait = std::max(2, int(std::round(s * h)));
        }
        const int W = e.largeurTrait, H = e.hauteurTrait;
        const std::size_t n = std::size_t(W) * std::size_t(H);
        e.poidsInclus.assign(n, 0.f);
        e.poidsExclus.assign(n, 0.f);
        const std::pair<const engine::ops::RasterMaskData*, std::vector<float>*> zones[] = {
            {&l.zoneIncluse, &e.poidsInclus}, {&l.zoneExclue, &e.poidsExclus}};
        // Earlier paint is resampled to the new grid, so a stroke adds to it even if it was stored
        // at another size. Rows are sampled at their centres, hence the half.
        for (const auto& [zone, grille] : zones) {
            if (!zoneNonVide(*zone)) continue;
            const engine::ops::RasterEchantillonneur echantillon(*zone);
            for (int i = 0; i < H; ++i)
                echantillon.ligne(0, W, W, (float(i) + 0.5f) / float(H), grille->data() + std::size_t(i) * std::size_t(W));
        }
        e.traitEnCours = true;
    }
    if (!e.traitEnCours || e.largeurTrait <= 0) return;
    const int W = e.largeurTrait, H = e.hauteurTrait;
    const double b = e.pinceau ? e.pinceau->value() : 20.0;
    // The slider's 100 means 15% of the longer side: 20 on a 512 grid gives a radius of 15.36. The
    // floor of one cell keeps the smallest brush from missing every cell centre.
    const double r = std::max(b / 100.0 * 0.15 * std::max(W, H), 1.0);
    // The half shifts to coordinates in which whole numbers are cell centres, matching the
    // distances measured in the loop.
    const double cx = uv.x() * W - 0.5, cy = uv.y() * H - 0.5;
    const int i0 = std::max(0, int(cy - r)), i1 = std::min(H - 1, int(cy + r));
    const int j0 = std::max(0, int(cx - r)), j1 = std::min(W - 1, int(cx + r));
    std::vector<float>& plus = e.outil == 2 ? e.poidsExclus : e.poidsInclus;
    std::vector<float>& moins = e.outil == 2 ? e.poidsInclus : e.poidsExclus;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double d = std::hypot(j - cx, i - cy) / r;
            if (d >= 1) continue;
            // Full strength out to 0.6 of the radius, then a straight fall to 0 at the edge: 0.8
            // gives 0.5.
            const float m = d <= 0.6 ? 1.f : float(1.0 - (d - 0.6) / 0.4);
            const std::size_t k = std::size_t(i) * std::size_t(W) + std::size_t(j);
            // Taking the maximum means that going over the same place again does not build up,
            // while the opposite zone is worn down by the same amount: where m is 0.5 its weight
            // is halved, and in the core it drops to 0.
            plus[k] = std::max(plus[k], m);
            moins[k] *= 1.f - m;
        }
    // Both zones are rebuilt, since one dab can change both grids.
    l.zoneIncluse = zoneDepuisGrille(e.poidsInclus, W, H);
    l.zoneExclue = zoneDepuisGrille(e.poidsExclus, W, H);
    normaliserLumiere();
    onParamsEdited();
}

}  // namespace vantorel
