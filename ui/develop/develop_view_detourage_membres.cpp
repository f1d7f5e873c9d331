// The develop view's side of the subject cut-out: placing a result and the
// designation of what to cut out.

#include <QCoreApplication>

#include "ai/detoureur.h"
#include "ai/model_store.h"
#include "ai/vue/reglages_analyse.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_designation.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/develop_view_detourage.h"
#include "ui/develop/develop_view_detourage_section.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"

namespace vantorel {
// Links the view to the subject cut-out at both ends: it places a finished matte as a mask, and it
// builds and feeds the object that records what to cut out. designationDetourage() creates that
// object at first use with a set of callbacks into the view, and the short methods below pass
// clicks, boxes, strokes and events on to it. A result comes back through poserSujetDetoure(),
// which reads the request flags in masquesIA() to name the mask.
engine::DevelopParams DevelopView::reglagesPourAnalyse(const engine::DevelopParams& reglages) {
    return ai::vue::reglagesPourAnalyse(reglages);
}

// Builds the store anew at each call and keeps no answer, so an installation or a removal shows at
// the next question.
bool DevelopView::modeleDetourageInstalle() const {
    return ai::detoureurDisponible(ai::ModelStore(racineMagasinDetourage()));
}

void DevelopView::poserSujetDetoure(const engine::ops::RasterMaskData& masque, double part, double dureeMs) {
    if (!session_.photo()) return;
    poserMessageDetourage(QString());
    // A matte without size or weights adds no mask and leaves only a message.
    if (masque.width < 1 || masque.height < 1 || masque.weights.empty()) {
        poserMessageDetourage(tr("Le masque n'a pas pu être enregistré ici."));
        majEtatDetourage();
        return;
    }
    EtatMasquesIA& e = masquesIA();
    const bool arrierePlan = e.detourageInverse;
    const bool personne = e.detouragePersonne;
    // A background request takes precedence over an object one.
    const bool objet = e.detourageObjet && !arrierePlan;
    // The flags are copied, then cleared, so they serve for this result alone and the next cut-out
    // starts as a plain subject.
    e.detourageInverse = e.detouragePersonne = e.detourageObjet = false;
    if (designationDetourage_) designationDetourage_->oublierObjet();
    const QString nom = arrierePlan ? tr("Arrière-plan")
                        : personne  ? tr("Personne")
                        : objet     ? tr("Objet")
                                    : tr("Sujet détouré");
    // An object is kept out of the stored subject, so brushing one does not replace the subject
    // already found.
    if (!objet) session_.params().detourage.sujet = masque;
    ajouterMasqueRaster(nom, masque, arrierePlan);
    // Written last, over the message cleared at the start, once the mask is in place.
    poserMessageDetourage(texteSujetDetoure(part, dureeMs, objet));
    majEtatDetourage();
}

DesignationDetourage& DevelopView::designationDetourage() {
    if (!designationDetourage_) {
        DesignationDetourage::Liens l;
        l.photoOuverte = [this] { return session_.photo().has_value(); };
        l.generationPhoto = [this] { return session_.photoGen(); };
        l.base = [this] { return rendus_->base(); };
        l.reglages = [this] { return session_.params(); };
        // An ISO of 0 stands for no open photo.
        l.iso = [this] { return session_.photo() ? session_.photo()->iso : 0.f; };
        l.normaliser = [this](const QPointF& p) { return pointNormaliseFlou(p); };
        l.versVue = [this](const QPointF& n) {
            const QRect r = maskTargetRect();
            // QRect's right edge is the last pixel, hence the + 1 to get the width. With left 100
            // and right 499, 0.5 gives 0.5 * 400 + 100 = 300. The point then goes from the mask
            // frame to the view.
            return depuisRepereMasques(QPointF(n.x() * (r.right() - r.left() + 1) + r.left(),
                                               n.y() * (r.bottom() - r.top() + 1) + r.top()));
        };
        l.cible = [this] { return maskTargetRect(); };
        l.affiche = [this] { return afficheMasques(); };
        // Fetched at each call rather than stored, so a detector set later is picked up.
        l.detoureur = [this] { return modelesIA().detoureur; };
        l.racineDetourage = [] { return racineMagasinDetourage(); };
        l.majPointage = [this] { majPointageMasque(); };
        l.majDesignation = [this] { majDesignationDetourage(); };
        l.sortir = [this] { sortirDesignationDetourage(); };
        l.actionDetourer = [this] { actionDetourer(); };
        l.detourerZone = [this](const engine::ops::RasterMaskData& zone) { lancerDetourageZone(zone); };
        l.detourerTout = [this] { lancerDetourage(); };
        l.echecObjet = [this](const QString& t) {
            // The object request is dropped with its failure; otherwise the next result would be
            // named as an object.
            masquesIA().detourageObjet = false;
            poserMessageDetourage(t);
        };
        designationDetourage_ = new DesignationDetourage(this, std::move(l));
    }
    return *designationDetourage_;
}

void DevelopView::entrerDesignationDetourage() {
    if (!session_.photo()) return;
    // Without a matting model or before the first render, the cut-out of
    // the whole photo says what is missing.
    if (!modeleDetourageInstalle() || !rendus_->base()) {
        lancerDetourage();
        return;
    }
    // Reached only with a photo, a model and a base render, so the designation can count on all
    // three when it is entered.
    designationDetourage().entrer();
    majEtatDetourage();
}

void DevelopView::clicDesignationDetourage(const QPointF& normalise, Qt::KeyboardModifiers mods) {
    designationDetourage().clic(normalise, mods);
}

void DevelopView::poserCadreDetourage(const QRectF& normalise, Qt::KeyboardModifiers mods) {
    designationDetourage().poserCadre(normalise, mods);
}

void DevelopView::poserTraitObjet(const QList<QPointF>& points) { designationDetourage().poserTrait(points); }

// Like the other forwarding methods, this creates the designation if there is none yet.
bool DevelopView::annulerGesteDetourage() { return designationDetourage().annulerGeste(); }

void DevelopView::relancerDesignationDetourage() { designationDetourage().relancer(); }

bool DevelopView::filtrerEvenementDetourage(QEvent* event) { return designationDetourage().filtrerEvenement(event); }

// Tests the pointer first, so asking does not create the designation.
bool DevelopView::designationActivePourTest() const { return designationDetourage_ && designationDetourage_->active(); }

}  // namespace vantorel
