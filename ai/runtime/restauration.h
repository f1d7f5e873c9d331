#pragma once
// Restoration graphs run tile by tile through the inference session, the
// runner the program installs for the catalogue's restoration models, and
// the program's own tool factory.

#include <string>

#include "ai/image_tools.h"
#include "ai/reserve_modeles.h"
#include "ai/tuilage.h"

namespace vantorel::ai {

// Loads the graph and restores the source tile by tile: fixed cote x cote
// tiles, planar [1, channels, cote, cote] inputs, outputs checked against
// (cote x facteur)^2 x canauxSortie values. `annulation` and `releve` may be
// null. False with a French message (destination untouched) on failure or
// cancel. The caller's thread.
bool restaurerAvecModele(const std::string& cheminGraphe, const ParametresRestauration& parametres,
                         const PlanF32& source, PlanF32* destination, std::string* erreur,
                         const CancelToken* annulation, RelevePhasesRestauration* releve);

// Runs the denoise, upscale and deblur models of the catalogue from the
// store with restaurerAvecModele. A model is present when the runtime is
// available and its graph is a non-empty regular file. Stateless; any thread.
class ExecuteurOnnx final : public ExecuteurModeles {
public:
    bool present(const ModelStore& store, ModelId id) const override;
    bool executer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output, std::string* error,
                  const CancelToken* cancel) override;
};

// The program's factory: the tools declared below, each in its own block
// (the other accessors say the model is absent); it prepares the restoration tools by opening their
// graphs into the session cache; the store alone says which models are
// present.
class FabriqueOutilsOnnx final : public FabriqueOutilsIA {
public:
    bool preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule, std::string* erreur,
                  bool ignorerPlafond) override;
    // The pool's preparation: graphs checked present, the ceiling, the load
    // through the tool's accessor or its raw sessions, the warm-up of the
    // graphs asked on the accelerator.
    bool preparerDans(ReserveModeles& reserve, OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                      std::string* erreur, bool ignorerPlafond) override;
    std::shared_ptr<void> ouvrirGraphe(const std::string& chemin, const GrapheOutil& graphe,
                                       std::string* erreur) override;
    // The point-and-box selector (outil_selection.cpp).
    std::shared_ptr<Segmenteur> segmenteur(const ModelStore& store, std::string* erreur,
                                           const std::atomic<bool>* annule) override;
    // Depth and landscape: the runtime's estimator and segmenter (outil_profondeur.cpp, outil_paysage.cpp).
    std::shared_ptr<EstimateurProfondeur> profondeur(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule) override;
    std::shared_ptr<SegmenteurSemantique> paysage(const ModelStore& store, std::string* erreur,
                                                  const std::atomic<bool>* annule) override;
    // Faces: the detector with its mesh, and the identity encoder (outil_visage*.cpp).
    std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule) override;
    std::shared_ptr<EncodeurIdentite> identite(const ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>* annule) override;
    // The visual search's CLIP encoder, verified (outil_clip.cpp).
    std::unique_ptr<EncodeurClip> encodeurClip(const ModelStore& store, std::string* erreur) override;
    // Hair matting over the pool's selector (outil_cheveux.cpp).
    std::shared_ptr<SegmenteurCheveux> cheveux(const ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>* annule) override;
    // The runtime's session cache.
    std::size_t sessionsEnCache() const override;
    void viderSessions() override;

    // Subject matting (outil_detourage.cpp).
    std::shared_ptr<Detoureur> detoureur(const ModelStore& store, std::string* erreur, const std::atomic<bool>* annule,
                                         std::atomic<bool>* chargementEnCours) override;
};

}  // namespace vantorel::ai
