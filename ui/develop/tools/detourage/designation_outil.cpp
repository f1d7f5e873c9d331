// The subject cut-out's result placed as a mask, and the designation of
// what to cut out.

#include <QCoreApplication>

#include "ai/detoureur.h"
#include "ai/model_store.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

// The store is built anew on each call and nothing is remembered here, so a refresh asks again
// whether the model is there instead of trusting an earlier answer.
bool OutilDetourage::modeleDetourageInstalle() const {
    return ai::detoureurDisponible(ai::ModelStore(racineMagasinDetourage()));
}

// Last step of a successful run. Once the photo check has passed, both ways out end in
// majEtatDetourage, so onDetouragePret returns right after this call without refreshing again.
void OutilDetourage::poserSujetDetoure(const engine::ops::RasterMaskData& masque, double part, double dureeMs) {
    if (!session().photo()) return;
    poserMessageDetourage(QString());
    if (masque.width < 1 || masque.height < 1 || masque.weights.empty()) {
        poserMessageDetourage(tr("Le masque n'a pas pu être enregistré ici."));
        majEtatDetourage();
        return;
    }
    EtatMasquesIA& e = liens_.selections->masquesIA();
    const bool arrierePlan = e.detourageInverse;
    const bool personne = e.detouragePersonne;
    // Background wins over object: with both flags set, this is false, so the layer is named
    // "Arrière-plan" and the mask is still recorded as the photo's subject.
    const bool objet = e.detourageObjet && !arrierePlan;
    // The three requests hold for one result. They are copied to locals above because clearing
    // them here would otherwise lose the name and the inversion used below.
    e.detourageInverse = e.detouragePersonne = e.detourageObjet = false;
    if (designation_) designation_->oublierObjet();
    const QString nom = arrierePlan ? tr("Arrière-plan")
                        : personne  ? tr("Personne")
                        : objet     ? tr("Objet")
                                    : tr("Sujet détouré");
    // An object mask becomes a layer and nothing more; the subject that the background settings
    // depend on keeps its previous value.
    if (!objet) session().params().detourage.sujet = masque;
    // The raster passed on is that of the subject even for a background request; the inversion
    // travels beside it as a flag.
    liens_.ajouterMasque(nom, masque, arrierePlan);
    poserMessageDetourage(texteSujetDetoure(part, dureeMs, objet));
    majEtatDetourage();
}

// Builds the object on first use. The links read session, render and model state when they are
// called, so they follow a change of photo or a model loaded later. Code that must not create it
// tests designation_ instead.
DesignationDetourage& OutilDetourage::designation() {
    if (!designation_) {
        DesignationDetourage::Liens l;
        l.photoOuverte = [this] { return session().photo().has_value(); };
        l.generationPhoto = [this] { return session().photoGen(); };
        l.base = [this] { return rendus()->base(); };
        l.reglages = [this] { return session().params(); };
        l.iso = [this] { return session().photo() ? session().photo()->iso : 0.f; };
        l.normaliser = [this](const QPointF& p) { return liens_.normaliser(p); };
        l.versVue = [this](const QPointF& n) {
            // QRect::right() is left + width - 1, hence the + 1. With left 100 and width 400,
            // right() is 499 and n.x() 0.5 gives 0.5 * 400 + 100 = 300, which is then converted
            // from the masks' frame.
            const QRect r = liens_.cible();
            return liens_.depuisRepereMasques(QPointF(n.x() * (r.right() - r.left() + 1) + r.left(),
                                                      n.y() * (r.bottom() - r.top() + 1) + r.top()));
        };
        l.cible = [this] { return liens_.cible(); };
        l.affiche = [this] { return liens_.affiche(); };
        l.detoureur = [this] { return liens_.selections->modelesIA().detoureur; };
        l.racineDetourage = [] { return racineMagasinDetourage(); };
        l.majPointage = [this] { liens_.majPointage(); };
        l.majDesignation = [this] { majDesignationDetourage(); };
        l.sortir = [this] { sortirDesignationDetourage(); };
        l.actionDetourer = [this] { actionDetourer(); };
        l.detourerZone = [this](const engine::ops::RasterMaskData& zone) { lancerDetourageZone(zone); };
        l.detourerTout = [this] { lancerDetourage(); };
        // A failed object search drops the object request, so that a later result is not named as
        // an object.
        l.echecObjet = [this](const QString& t) {
            liens_.selections->masquesIA().detourageObjet = false;
            poserMessageDetourage(t);
        };
        designation_ = new DesignationDetourage(liens_.vue, std::move(l));
    }
    return *designation_;
}

void OutilDetourage::entrerDesignationDetourage() {
    if (!session().photo()) return;
    // Without a matting model or before the first render, the cut-out of
    // the whole photo says what is missing.
    if (!modeleDetourageInstalle() || !rendus()->base()) {
        lancerDetourage();
        return;
    }
    designation().entrer();
    majEtatDetourage();
}

// Like the forwards below, this goes through designation(), which creates the object if needed, so
// none of them has a null case to handle.
void OutilDetourage::clicDesignationDetourage(const QPointF& normalise, Qt::KeyboardModifiers mods) {
    designation().clic(normalise, mods);
}

void OutilDetourage::poserCadreDetourage(const QRectF& normalise, Qt::KeyboardModifiers mods) {
    designation().poserCadre(normalise, mods);
}

void OutilDetourage::poserTraitObjet(const QList<QPointF>& points) { designation().poserTrait(points); }

bool OutilDetourage::annulerGesteDetourage() { return designation().annulerGeste(); }

void OutilDetourage::relancerDesignationDetourage() { designation().relancer(); }

bool OutilDetourage::filtrerEvenementDetourage(QEvent* event) { return designation().filtrerEvenement(event); }

}  // namespace vantorel
