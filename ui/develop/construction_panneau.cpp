// The deferred build's slices: one builder step per event-loop slice, in
// the builders' order, each builder followed up by the view once finished.

#include "ui/develop/construction_panneau.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace vantorel {

namespace {

bool gDifferee = true;

constexpr ConstructionPanneau::Etape kOrdre[] = {
    ConstructionPanneau::Etape::Couleurs, ConstructionPanneau::Etape::Courbe, ConstructionPanneau::Etape::Lignes,
    ConstructionPanneau::Etape::Pages, ConstructionPanneau::Etape::Masques};

}  // namespace

ConstructionPanneau::ConstructionPanneau(QObject* contexte) : contexte_(contexte) {}

bool ConstructionPanneau::differee() { return gDifferee; }

void ConstructionPanneau::poserDiffereePourTest(bool differee) { gDifferee = differee; }

void ConstructionPanneau::poserLiens(Liens liens) { liens_ = std::move(liens); }

void ConstructionPanneau::poser(Etape etape, EtapesConstruction etapes) {
    etapes_[int(etape)] = std::move(etapes);
}

bool ConstructionPanneau::finie(Etape etape) const { return etapes_[int(etape)].finie(); }

bool ConstructionPanneau::terminee() const {
    for (const EtapesConstruction& e : etapes_)
        if (!e.finie()) return false;
    return true;
}

void ConstructionPanneau::avancer(Etape etape, bool jusquAuBout) {
    EtapesConstruction& etapes = etapes_[int(etape)];
    if (enCours_ || etapes.finie()) return;
    enCours_ = true;
    if (jusquAuBout)
        etapes.terminer();
    else
        etapes.avancer();
    enCours_ = false;
    if (etapes.finie() && liens_.apres) liens_.apres(etape);
}

void ConstructionPanneau::avancerTout(bool jusquAuBout) {
    for (Etape etape : kOrdre) {
        if (finie(etape)) continue;
        avancer(etape, jusquAuBout);
        if (!jusquAuBout) return;
    }
}

void ConstructionPanneau::programmerTranche() {
    if (trancheProgrammee_ || terminee()) return;
    trancheProgrammee_ = true;
    QTimer::singleShot(0, contexte_, [this] { tranche(); });
}

void ConstructionPanneau::observerTranches(std::function<void(bool avant)> observateur) {
    observateur_ = std::move(observateur);
}

void ConstructionPanneau::tranche() {
    trancheProgrammee_ = false;
    if (terminee()) return;
    if (observateur_) observateur_(true);
    avancerTout(false);
    if (observateur_) observateur_(false);
    programmerTranche();
}

}  // namespace vantorel
