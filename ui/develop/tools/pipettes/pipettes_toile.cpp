// The pickers and the target tool on the canvas: which press, drag, release
// and key they take, and the overlay they paint.

#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"

namespace vantorel {

bool OutilPipettes::appuyerToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton || (liens_.toileOccupee && liens_.toileOccupee())) return false;
    const auto choisir = [&](Sorte sorte) {
        if (liens_.choisir) liens_.choisir(sorte, g.position);
        return true;
    };
    if (ciblee_) return choisir(Sorte::Ciblee);
    if (harmonisation_) return choisir(Sorte::Harmonisation);
    if (negatif_) return choisir(Sorte::Negatif);
    if (blancs_) return choisir(Sorte::Blancs);
    return outilCible_ != 0 && appuyerCibleA(g.position);
}

bool OutilPipettes::deplacerToile(const GesteToile& g) {
    survolerToile(g.position);
    if (!outilCibleGlisse_) return false;
    glisserCibleVers(g.position);
    return true;
}

bool OutilPipettes::relacherToile(const GesteToile& g) {
    if (!outilCibleGlisse_ || g.bouton != Qt::LeftButton) return false;
    relacherCible();
    return true;
}

bool OutilPipettes::toucheToile(int touche, Qt::KeyboardModifiers) {
    if (touche != Qt::Key_Escape) return false;
    if (outilCible_ != 0) {
        if (liens_.rearmerCible) liens_.rearmerCible(outilCible_);
        return true;
    }
    const auto basculer = [&](Sorte sorte) {
        if (liens_.basculer) liens_.basculer(sorte);
        return true;
    };
    if (ciblee_) return basculer(Sorte::Ciblee);
    if (harmonisation_) return basculer(Sorte::Harmonisation);
    if (negatif_) return basculer(Sorte::Negatif);
    if (blancs_) return basculer(Sorte::Blancs);
    return false;
}

void OutilPipettes::survolerToile(const QPointF& p) {
    const bool armee = uneArmee() && !(liens_.toileOccupee && liens_.toileOccupee());
    const QImage* image = rendus() != nullptr ? &rendus()->image() : nullptr;
    if (!armee || !session().photo() || image == nullptr || image->isNull() || !liens_.zoneImage ||
        !liens_.zoneImage().contains(p.toPoint()) || !liens_.pointImage) {
        masquerLoupe();
        return;
    }
    const std::array<double, 4> a = liens_.pointImage(p);
    const auto* vue = qobject_cast<const QWidget*>(parent());
    majLoupe(*image, a[0], a[1], vue != nullptr ? std::optional<QPoint>(vue->mapToGlobal(p.toPoint())) : std::nullopt);
}

int OutilPipettes::ajouterCouleurCibleeA(const QPointF& p) {
    if (rendus() == nullptr || !liens_.pointImage) return -1;
    const QImage& affichee = rendus()->image();
    if (!session().photo() || affichee.isNull()) return -1;
    const std::array<double, 4> a = liens_.pointImage(p);
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return -1;
    double r = 0, g = 0, b = 0;
    if (!echantillonnerImageAffichee(affichee, a[0], a[1], &r, &g, &b)) return -1;
    engine::TargetedColor t;
    t.refR = r / 255.0;
    t.refG = g / 255.0;
    t.refB = b / 255.0;
    t.hueRange = t.satRange = t.lumRange = 30;
    t.softness = 50;
    t.variance = 50;
    auto& liste = session().params().targetedColors;
    liste.push_back(t);
    return int(liste.size()) - 1;
}

void OutilPipettes::peindreSurcouche(QPainter& peintre) const {
    if (liens_.zoneImage) peindreEtatTsl(peintre, liens_.zoneImage());
}

}  // namespace vantorel
