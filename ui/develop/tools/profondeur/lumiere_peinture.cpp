// The creative depth tool's canvas side: the mask page with its add, remove and
// erase buttons and brush size, the block's tool state and tabs, the view's
// event filter for placing the light by click and painting its two zones,
// and the strokes that paint them.

#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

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
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/segment_onglet.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Lumiere = engine::DevelopParams::LumiereProfondeur;

// The width, height and weights must all be there. The empty value that zoneDepuisGrille returns
// for a blank grid fails this test, so a zone brushed away entirely counts as no zone at all.
bool zoneNonVide(const engine::ops::RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); }

bool zonesNonVides(const Lumiere& l) { return zoneNonVide(l.zoneIncluse) || zoneNonVide(l.zoneExclue); }

// Accepts null, and multiplies in size_t so that large dimensions cannot overflow an int. A map
// that passes has exactly one depth for each cell, which sampling it at a click relies on.
bool carteUtilisable(const engine::ops::CarteFlou* c) {
    return c && c->largeur >= 1 && c->hauteur >= 1 &&
           c->profondeurs.size() == std::size_t(c->largeur) * std::size_t(c->hauteur);
}

// A grid with no weight above zero becomes an empty zone instead of a raster full of zeros, so
// zonesNonVides turns false again once everything is brushed out. The empty test must come first,
// as max_element on an empty vector gives an end iterator that cannot be read.
engine::ops::RasterMaskData zoneDepuisGrille(const std::vector<float>& grille, int largeur, int hauteur) {
    if (grille.empty() || *std::max_element(grille.begin(), grille.end()) <= 0.f) return {};
    return engine::ops::rasterMaskFromWeights(grille.data(), largeur, hauteur, 0);
}

}  // namespace

void OutilProfondeurCreative::construirePageMasqueLumiere(QWidget* page) {
    const QString nb = theme::kNbsp;
    auto* l = qobject_cast<QVBoxLayout*>(page->layout());
    etatMasque = hintLabel(QString(), page);
    etatMasque->setObjectName(QStringLiteral("lumiereMasqueEtat"));
    l->addWidget(etatMasque);

    auto* rangee = new QWidget(page);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    struct Outil {
        // Address of the member pointer that the loop below fills, so that majOutilsLumiere can
        // reach the button later.
        QPushButton** cible;
        QString texte;
        const char* nom;
        int outil;
        QString aide;
    } const outils[] = {
        {&ajouter, tr("Ajouter"), "lumiereMasqueAjouter", 1,
         tr("Ajouter au masque%1: peignez où la lumière agit. Échap pour sortir.").arg(nb)},
        {&retirer, tr("Retirer"), "lumiereMasqueRetirer", 2,
         tr("Retirer du masque%1: peignez ce que la lumière épargne. Échap pour sortir.").arg(nb)},
    };
    for (const Outil& o : outils) {
        auto* b = new QPushButton(o.texte, rangee);
        b->setObjectName(QLatin1String(o.nom));
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setToolTip(o.aide);
        b->setAccessibleName(o.aide);
        const int mode = o.outil;
        // Checking a button replaces the current mode, while unchecking one clears only its own.
        // With Ajouter on, a click on Retirer sets outil to 2, then majOutilsLumiere unchecks
        // Ajouter with its signals blocked, so this handler does not run a second time for it.
        connect(b, &QPushButton::toggled, this, [this, mode](bool on) {
            if (synchro()) return;
            if (on)
                outil = mode;
            else if (outil == mode)
                outil = 0;
            majOutilsLumiere();
        });
        lr->addWidget(b);
        *o.cible = b;
    }
    effacer = new QPushButton(tr("Effacer"), rangee);
    effacer->setObjectName(QStringLiteral("lumiereMasqueEffacer"));
    effacer->setMinimumHeight(22);
    effacer->setToolTip(tr("Efface le masque%1: la lumière agit sur toute la photo.").arg(nb));
    effacer->setAccessibleName(tr("Effacer le masque"));
    connect(effacer, &QPushButton::clicked, this, [this] {
        Lumiere& lp = session().params().lumiereProfondeur;
        // With no painted zone there is nothing to erase, and the click ends here before any edit
        // or commit is made.
        if (synchro() || !session().photo() || !zonesNonVides(lp)) return;
        lp.zoneIncluse = {};
        lp.zoneExclue = {};
        normaliserLumiere();
        editer();
        valider(tr("Lumière en profondeur · masque effacé"));
        majEtatProfondeurCreative();
    });
    lr->addWidget(effacer);
    l->addWidget(rangee);

    pinceau = new SliderRow(tr("Taille du pinceau"), 1, 100, 20, 1, page);
    pinceau->setObjectName(QStringLiteral("lumiereMasquePinceau"));
    pinceau->setToolTip(tr("Diamètre du pinceau du masque."));
    l->addWidget(pinceau);
}

// Does nothing until the settings page exists. Going back to the settings releases whichever
// canvas tool is held, whereas opening the mask page leaves the tool as it is.
void OutilProfondeurCreative::choisirOngletLumiere(bool masque) {
    if (!pageReglages) return;
    if (ongletReglages) ongletReglages->setChecked(!masque);
    if (ongletMasque) ongletMasque->setChecked(masque);
    pageReglages->setVisible(!masque);
    if (pageMasque) pageMasque->setVisible(masque);
    if (!masque && outil != 0) {
        // The stroke is committed while its tool is still set. That call refreshes the buttons too
        // early to show the release, hence the second refresh once outil is 0.
        if (traitEnCours) terminerTraitLumiere();
        outil = 0;
        majOutilsLumiere();
    }
}

// Brings the buttons, the status text and the cursor in line with outil, the photo, the loaded map
// and the painted zones. It must follow each change of outil, or the view keeps a checked button
// or a cross cursor for a tool that is gone.
void OutilProfondeurCreative::majOutilsLumiere() {
    if (!ajouter) return;
    const bool pret = session().photo().has_value() && pave && pave->carte() != nullptr;
    if (!pret) {
        // A stroke cannot outlive its tool: it ends with its commit.
        if (traitEnCours) terminerTraitLumiere();
        outil = 0;
    }
    // The values of outil are 3 to place the light, 1 to add and 2 to remove; 0 leaves all three
    // buttons unchecked. Signals are blocked so that setChecked does not come back through the
    // toggled handlers.
    for (auto [b, mode] : {std::pair{placer, 3}, std::pair{ajouter, 1}, std::pair{retirer, 2}}) {
        if (!b) continue;
        const QSignalBlocker bl(b);
        b->setChecked(outil == mode);
    }
    if (placer) placer->setEnabled(pret);
    ajouter->setEnabled(pret);
    if (retirer) retirer->setEnabled(pret);
    if (pinceau) pinceau->setEnabled(pret);
    const bool zones = zonesNonVides(session().params().lumiereProfondeur);
    if (effacer) effacer->setEnabled(pret && zones);
    if (etatMasque) {
        const QString nb = theme::kNbsp;
        etatMasque->setText(!pret ? tr("Estimez d'abord la profondeur de la photo (onglet Réglages).")
                              : zones ? tr("Masque peint%1: la lumière n'agit que là où il le permet.").arg(nb)
                                      : tr("Aucun masque%1: la lumière agit sur toute la photo.").arg(nb));
    }
    // The view's cursor is touched only when this tool takes it or gives it back,
    // so that another tool's cursor is left alone.
    if (outil != 0) {
        liens_.hote->setCursor(Qt::CrossCursor);
        curseurPose = true;
    } else if (curseurPose) {
        curseurPose = false;
        // Another tool may have taken the canvas since the cross was set. The cursor is then left
        // to it, and only the note that this tool holds the cursor is dropped.
        const bool autre = profondeur_.outil != 0 || (pipette && pipette->isChecked());
        if (!autre) liens_.hote->unsetCursor();
    }
}

// Returns true to keep an event from the view and false to let it through. With no tool held or no
// photo open, everything goes through.
bool OutilProfondeurCreative::filtrerEvenementLumiere(QEvent* event) {
    if (outil == 0 || !session().photo()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        const QPointF uv = pointNormalise(m->position());
        // A negative x means the point has no place on the photo, so the press is left to the
        // view.
        if (uv.x() < 0) return false;
        if (outil == 3) {
            const QString attendu = profondeur_.cheminCarteFlouAttendu();
            const std::shared_ptr<const engine::ops::CarteFlou> carte =
                attendu.isEmpty() ? nullptr : profondeur_.chargerCarteProfondeurUi(attendu.toStdString());
            // When one of these conditions fails the light stays where it was and the tool stays
            // held, but the press is still consumed.
            if (carteUtilisable(carte.get()) && rendus() != nullptr && rendus()->base() &&
                !(liens_.recadrageActif && liens_.recadrageActif())) {
                Lumiere& l = session().params().lumiereProfondeur;
                l.sourceX = uv.x();
                l.sourceY = uv.y();
                // The depth is read from the map under the click, so the light lands on the
                // surface shown there; the three source values are set together before the edit is
                // announced.
                l.sourceProfondeur = PaveLumiere::profondeurEn(*carte, uv);
                normaliserLumiere();
                editer();
                valider(tr("Lumière en profondeur · position de la lumière"));
                // Placing is a single act: the mode is released after one successful click, while
                // the two brush modes last until they are switched off.
                outil = 0;
                majEtatProfondeurCreative();
            }
        } else {
            peindreMasqueLumiere(uv, true);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!traitEnCours) return false;
        terminerTraitLumiere();
        return true;
    case QEvent::MouseMove: {
        if (!traitEnCours) return false;
        const QPointF uv = pointNormalise(static_cast<QMouseEvent*>(event)->position());
        // A move off the photo paints nothing but leaves the stroke open, so painting resumes when
        // the pointer comes back.
        if (uv.x() >= 0) peindreMasqueLumiere(uv, false);
        return true;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Escape keeps what has been painted: the open stroke is committed, not undone, before the
        // tool is released.
        if (traitEnCours) terminerTraitLumiere();
        outil = 0;
        majOutilsLumiere();
        return true;
    default:
        return false;
    }
}

void OutilProfondeurCreative::terminerTraitLumiere() {
    if (!traitEnCours) return;
    // Cleared before the calls below because majOutilsLumiere ends an open stroke itself when the
    // map is gone; with the flag still set, the two would call each other without end.
    traitEnCours = false;
    valider(tr("Lumière en profondeur · masque au pinceau"));
    majOutilsLumiere();
}

// Lays one dab of the brush. With debut it first fixes the working grid for the whole stroke and
// loads the existing zones into it; later moves reuse that grid and its float weights. Each dab
// updates the settings, but the commit waits for terminerTraitLumiere.
void OutilProfondeurCreative::peindreMasqueLumiere(const QPointF& uv, bool debut) {
    Lumiere& l = session().params().lumiereProfondeur;
    if (debut) {
        const QString attendu = profondeur_.cheminCarteFlouAttendu();
        const std::shared_ptr<const engine::ops::CarteFlou> carte =
            attendu.isEmpty() ? nullptr : profondeur_.chargerCarteProfondeurUi(attendu.toStdString());
        // The grid takes the map's size when there is one. Otherwise its long side is 512 in the
        // shown image's proportions, or 3 to 2 without an image: 600 by 400 gives 512 by 341.
        if (carteUtilisable(carte.get())) {
            largeurTrait = carte->largeur;
            hauteurTrait = carte->hauteur;
        } else {
            const QImage img = liens_.imageAffichee ? liens_.imageAffichee() : QImage();
            const double w = img.isNull() ? 3 : img.width(), h = img.isNull() ? 2 : img.height();
            const double s = 512.0 / std::max(w, h);
            largeurTrait = std::max(2, int(std::round(s * w)));
            hauteurTrait = std::max(2, int(std::round(s * h)));
        }
        const int W = largeurTrait, H = hauteurTrait;
        const std::size_t n = std::size_t(W) * std::size_t(H);
        poidsInclus.assign(n, 0.f);
        poidsExclus.assign(n, 0.f);
        const std::pair<const engine::ops::RasterMaskData*, std::vector<float>*> zones[] = {
            {&l.zoneIncluse, &poidsInclus}, {&l.zoneExclue, &poidsExclus}};
        // Earlier zones are resampled into the grid so that the stroke adds to them instead of
        // replacing them. Each row is read at its centre: with H = 4, at 0.125, 0.375, 0.625 and
        // 0.875.
        for (const auto& [zone, grille] : zones) {
            if (!zoneNonVide(*zone)) continue;
            const engine::ops::RasterEchantillonneur echantillon(*zone);
            for (int i = 0; i < H; ++i)
                echantillon.ligne(0, W, W, (float(i) + 0.5f) / float(H), grille->data() + std::size_t(i) * std::size_t(W));
        }
        traitEnCours = true;
    }
    if (!traitEnCours || largeurTrait <= 0) return;
    const int W = largeurTrait, H = hauteurTrait;
    const double b = pinceau ? pinceau->value() : 20.0;
    // The radius follows the long side, so the brush covers the same share of the photo on any
    // grid. At 20 it is 3 percent, or 30.72 cells out of 1024; at 100 it is 15 percent. It never
    // drops below one cell.
    const double r = std::max(b / 100.0 * 0.15 * std::max(W, H), 1.0);
    // The half cell moves the point to a scale where whole numbers are cell centres: u = 0.5 with
    // W = 4 gives 1.5, midway between cells 1 and 2.
    const double cx = uv.x() * W - 0.5, cy = uv.y() * H - 0.5;
    const int i0 = std::max(0, int(cy - r)), i1 = std::min(H - 1, int(cy + r));
    const int j0 = std::max(0, int(cx - r)), j1 = std::min(W - 1, int(cx + r));
    std::vector<float>& plus = outil == 2 ? poidsExclus : poidsInclus;
    std::vector<float>& moins = outil == 2 ? poidsInclus : poidsExclus;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double d = std::hypot(j - cx, i - cy) / r;
            if (d >= 1) continue;
            // Full strength up to 0.6 of the radius, then a straight fall to zero at the rim: at
            // 0.8 of the radius the weight is 0.5.
            const float m = d <= 0.6 ? 1.f : float(1.0 - (d - 0.6) / 0.4);
            const std::size_t k = std::size_t(i) * std::size_t(W) + std::size_t(j);
            // The maximum keeps overlapping dabs from piling up at the soft edge, while the
            // opposite zone is worn down by each pass. At weight 0.5, two passes leave the painted
            // zone at 0.5 and bring the other from 1 to 0.25. Both stay between 0 and 1.
            plus[k] = std::max(plus[k], m);
            moins[k] *= 1.f - m;
        }
    // Both zones are rebuilt because a dab changes both grids, and either one may have just become
    // empty.
    l.zoneIncluse = zoneDepuisGrille(poidsInclus, W, H);
    l.zoneExclue = zoneDepuisGrille(poidsExclus, W, H);
    normaliserLumiere();
    editer();
}

}  // namespace vantorel
