// The white balance's temperature anchor.

#include "ui/develop/tools/outil_balance_blancs.h"

#include "engine/decode/raw/camera_data.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/echantillonnage.h"
#include "ui/tasks/taches.h"

namespace vantorel {

// Computes the temperature anchor in the background and keeps it only if it still belongs to the
// open photo. Each launch notes the photo generation, and the result comes back with that number
// to be checked before it is stored and announced.
OutilBalanceBlancs::OutilBalanceBlancs(DevelopSession& session, QObject* parent)
    : QObject(parent), session_(session), tache_(std::make_unique<taches::DerniereTache>(this)) {}

OutilBalanceBlancs::~OutilBalanceBlancs() = default;

// Touches no member, so it can run off the UI thread. The image estimate serves both when the
// camera colours cannot be read and when they give an invalid anchor.
engine::wb::TemperatureAnchor OutilBalanceBlancs::calculer(const std::string& chemin, const ImageBuffer& base) {
    std::string erreur;
    if (const std::optional<CouleurBoitier> c = lireCouleurBoitier(chemin, &erreur)) {
        const engine::wb::TemperatureAnchor a =
            engine::wb::anchorFromCameraWhite(c->matrice, c->balanceBoitier, c->balanceJour, c->marque, c->modele);
        if (a.valid) return a;
    }
    return ancreDepuisImage(base);
}

void OutilBalanceBlancs::lancer(const std::string& chemin, std::shared_ptr<const ImageBuffer> base) {
    if (!session_.photo() || !base) return;
    serie_ = session_.photoGen();
    enCours_ = true;
    const quint64 serie = serie_;
    // The job shares ownership of the base, which keeps the pixels alive if the photo closes
    // meanwhile.
    tache_->lancer([chemin, base](const CancelToken&) { return calculer(chemin, *base); },
                   [this, serie](const engine::wb::TemperatureAnchor& a) { recevoir(a, serie); });
}

void OutilBalanceBlancs::recevoir(const engine::wb::TemperatureAnchor& ancre, quint64 photoGen) {
    // A result launched at generation 7 is dropped once generation 8 is open, or after
    // oublierEstimation has reset the series.
    if (!session_.photo() || photoGen != session_.photoGen() || photoGen != serie_) return;
    enCours_ = false;
    ancre_ = ancre;
    emit ancrePrete();
}

void OutilBalanceBlancs::oublierEstimation() {
    ancre_ = {};
    enCours_ = false;
    serie_ = 0;
}

}  // namespace vantorel
