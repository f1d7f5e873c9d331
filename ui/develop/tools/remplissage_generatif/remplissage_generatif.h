#pragma once
// The generative fill's runs: the run's result, the engines it runs on, and
// the pieces of a run that work on planes (the zone's mask, the patch cut
// from the filled image).

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ai/generatif.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"

namespace vantorel {

class Catalog;
struct TraitGenFill;
namespace taches {
class EcrivainCatalogue;
}

// What a run hands back.
struct GenFillResultat {
    bool ok = false;
    QString erreur;
    engine::DevelopParams::GenFill remplissage;
    int pas = 0;
    double duree = 0;  // seconds
    bool annule = false;
};

// The fill engine: image plane, mask plane, output plane, error text,
// cancel token, progress counter; true on success.
using MoteurGenFill = std::function<bool(const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie,
                                         std::string* erreur, const CancelToken* annulation,
                                         std::atomic<int>* avancement)>;
using PreparateurGenFill = std::function<bool(const CancelToken* annulation)>;

// The fill on the installed models: the engine's arguments, then the run's
// seed and the report it fills (window, steps run).
using MoteurModelesGenFill =
    std::function<bool(const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
                       const CancelToken* annulation, std::atomic<int>* avancement, uint32_t graine,
                       ai::RelevePhasesGeneratif* releve)>;

// The program installs its model runtime's fill and preparation once at
// start-up, before any view runs one; a view whose own seams are set uses
// those instead. Without an installation a run fails as a missing model does
// and a preparation loads nothing.
void installerRemplissageGeneratif(MoteurModelesGenFill moteur, PreparateurGenFill preparateur);
PreparateurGenFill preparateurGenFillInstalle();

namespace remplissage {

// The zone as a W x H single-channel plane: each point of a stroke paints an
// antialiased disc of radius rayon x W (the maximum kept).
ai::PlanF32 rasteriserZone(const QList<TraitGenFill>& traits, int largeur, int hauteur);

// The fill entry of a filled image: the window's patch at most 512 px on a
// side, its blending mask and its place as fractions of the image.
engine::DevelopParams::GenFill decouperPatch(const ai::PlanF32& sortie, const ai::PlanF32& masque,
                                              const ai::FenetreGeneratif& fenetre);

}  // namespace remplissage
}  // namespace vantorel
