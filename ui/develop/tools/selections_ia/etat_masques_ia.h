#pragma once
// State of the develop view's AI masks that the waiting row, the pointing
// mode, the depth masks and the model preload and release share, and the
// pure helpers they are built on. UI thread, except where stated.

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ai/image_tools.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"
#include "ui/tasks/fil_nomme.h"

class QTimer;

namespace vantorel {

class ModelInstaller;

namespace ai {
struct AnalyseSemantique;
class ArretSemantique;
class Segmenteur;
class DetecteurVisage;
class SegmenteurSemantique;
class Detoureur;
struct MasqueSemantique;
}  // namespace ai

// The stored raster of a class mask: the smallest side from 256 to 1024
// whose soft edge widens at most 1.5 times. Empty unless the class is
// present in a valid one-channel plane. Any thread.
engine::ops::RasterMaskData delimitationMasqueSemantique(const ai::MasqueSemantique& masque);

// Preload, held models and idle release of one view.
struct EtatModelesIA {
    // The preload, on a thread of its own that its lowered priority ends
    // with; stopped, then waited for, when the state goes.
    std::unique_ptr<taches::FilNomme> prechargement;
    std::shared_ptr<std::atomic<bool>> arretPrechargement;  // the current preload's cancel flag
    QTimer* minuteurPrechargement = nullptr;               // 1.5 s after a show
    QTimer* minuteurInactivite = nullptr;                  // every 30 s from the first show
    int liberationsInactivite = 0;
    // Models the view's AI results handed back, kept alive past a release of
    // the pool until the view lets them go (the depth estimator is kept by
    // the depth tools).
    std::shared_ptr<ai::Segmenteur> segmenteur;
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage;
    std::shared_ptr<ai::SegmenteurSemantique> paysage;
    std::shared_ptr<ai::Detoureur> detoureur;

    ~EtatModelesIA() {
        if (arretPrechargement) arretPrechargement->store(true);
    }
    bool prechargementEnCours() const { return prechargement && prechargement->enCours(); }
};

// What the AI masks are doing: the kind of the mask being made, the
// waiting row's automatic-selection wait, the pointing mode and what the
// cut-out, landscape and face tasks report of themselves.
struct EtatMasquesIA {
    int pointage = 0;  // the pointing kind (OutilPointage::Genre)
    bool detourageInverse = false;
    bool detouragePersonne = false;
    bool detourageObjet = false;
    bool attentePointageModele = false;
    bool reperageEnCours = false;
    bool attenteSeg = false;  // the row shows the automatic-selection wait
    // Running states of the tasks (set and cleared by their launches and ends).
    bool detourageEnCours = false;
    bool installationDetourage = false;
    bool analysePaysageEnCours = false;
    bool calculVisageEnCours = false;
    // Landscape elements (the model is held with the view's models): the
    // last analysis kept with the photo serial it belongs to, the running
    // task's stop, phase, serial and seconds, the installer of the model.
    std::shared_ptr<ai::AnalyseSemantique> paysageAnalyse;
    quint64 paysageAnalyseGeneration = 0;
    std::shared_ptr<ai::ArretSemantique> paysageArret;
    std::shared_ptr<std::atomic<int>> paysageProgression;
    quint64 paysageGeneration = 0;
    int paysageSecondes = 0;
    QTimer* paysageMinuterie = nullptr;
    ModelInstaller* paysageInstallateur = nullptr;
};

// Model store roots of the cut-out and of the landscape model:
// ARL_DETOURAGE_MAGASIN and ARL_PAYSAGE_MAGASIN when set and not empty,
// else the default store.
std::string racineMagasinDetourage();
std::string racineMagasinPaysage();

// The photo as the AI masks analyse it: developed without its geometry
// (so in the mask frame), without finishing effects or earlier masks, as an
// RGB plane 0..1 whose long side is `cote` (only reduced to it unless
// `agrandir`). Empty when the render fails. Any thread.
ai::PlanF32 planAnalyseMasques(const ImageBuffer& base, const engine::DevelopParams& reglages, float iso, int cote,
                               bool agrandir);

// The inactivity before the models are released: ARL_IA_INACTIVITE_S when it
// is a base-10 integer above 0, else 180 s.
int seuilInactiviteIA();

// The journal line of an idle release (no newline).
std::string ligneJournalLiberation(int numero, double secondes, unsigned long long octets, std::size_t sessions,
                                   bool copies);

// The raster of one depth plane (0 foreground, 1 middle, 2 background; other
// values clamped) of a map of `largeur` x `hauteur` values: the values are
// normalised to their range and each plane fades over 0.08 at its edges.
// Empty when the value count does not match the size. Any thread.
engine::ops::RasterMaskData rasterPlanProfondeur(const float* valeurs, int largeur, int hauteur, int plan);

}  // namespace vantorel
