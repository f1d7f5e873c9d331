#pragma once
// Landscape segmentation as the tools see it: the seven scene classes and
// their categories, one stored analysis of a photo, the stop request shared
// with a running analysis, the area-averaging reduction to a long side, and
// the segmenter, whose built-in form has no model. A runtime that runs the
// panoptic graph derives from SegmenteurSemantique.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ai/image_tools.h"

namespace vantorel::ai {

inline constexpr ModelId kModelePaysage = 11;

enum class ClasseSemantique : int {
    Ciel = 0,
    Vegetation = 1,
    Eau = 2,
    Montagne = 3,
    Neige = 4,
    Sable = 5,
    Batiment = 6,
};
inline constexpr int kNombreClassesSemantiques = 7;

// "ciel", "vegetation", ...; empty outside 0..6.
const char* cleClasse(ClasseSemantique classe);
// "Ciel", "Végétation", ...; empty outside 0..6.
std::string libelleClasse(ClasseSemantique classe);
// "Aucun ciel détecté dans cette photo", ...; empty outside 0..6.
std::string messageClasseAbsente(ClasseSemantique classe);
// The COCO panoptic ids of the class; the sky's for any value outside 1..6.
const std::vector<int>& categoriesDeClasse(ClasseSemantique classe);
// True when the category belongs to a class, written to *classe.
bool classeDeCategorie(int categorie, ClasseSemantique* classe);
// The classes offered to the user: sky, vegetation.
const std::vector<ClasseSemantique>& classesExposees();
// "Le modèle de sélection des éléments du paysage n'est pas installé. ..."
std::string messageModelePaysageAbsent();

struct InstanceSemantique {
    int32_t categorie = 0;  // COCO panoptic id, 0..249
    float score = 0;        // class probability of the detection
};

// One analysis of a photo, kept by the caller; masks are drawn from it
// (masques_semantiques.h) without running the graph again.
struct AnalyseSemantique {
    int32_t largeur = 0;          // the analysed image (long side at most 1024)
    int32_t hauteur = 0;
    int32_t largeurMasques = 0;   // the mask grid
    int32_t hauteurMasques = 0;
    std::array<std::vector<float>, kNombreClassesSemantiques> probabilites;  // per grid pixel, row-major
    std::array<float, kNombreClassesSemantiques> scores{};                   // best detection per class
    int32_t nombreDetections = 0;
    std::vector<int16_t> segments;  // winning category per grid pixel, -1 for background
    std::vector<InstanceSemantique> instances;
    std::vector<std::vector<float>> logitsInstances;  // per instance, its mask logits on the grid
    double dureeMs = 0;

    bool valide() const;
    bool instancesValides() const;
};

// A stop request shared by the caller and a running analysis; the caller
// keeps it alive while the analysis runs. Any thread.
class ArretSemantique {
public:
    // Sets the flag, then ends the run in progress when one is registered.
    void demander();
    bool demande() const { return demande_.load(); }
    // Registers how to end the run in progress; false, nothing registered,
    // when a stop was already requested. Used by analysers.
    bool enregistrerExecution(std::function<void()> terminer);
    void retirerExecution();

private:
    std::atomic<bool> demande_{false};
    std::mutex verrou_;
    std::function<void()> execution_;
};

// Area-averaging reduction to a long side of at most `cote` (a copy when it
// already fits); the first four channels averaged, any further one 0. An
// empty plane for an invalid image or cote below 1.
PlanF32 reduireAuGrandCote(const PlanF32& image, int cote);

// The landscape segmenter. The built-in form has no model: analyser fails
// with messageModelePaysageAbsent(). Calls on one instance may overlap.
class SegmenteurSemantique {
public:
    SegmenteurSemantique() = default;
    virtual ~SegmenteurSemantique() = default;
    SegmenteurSemantique(const SegmenteurSemantique&) = delete;
    SegmenteurSemantique& operator=(const SegmenteurSemantique&) = delete;

    // The segmenter over the panoptic graph, defined by the AI runtime
    // library (only what links it may call these). creer opens the store's
    // graph; creerDepuisFichier checks the file's digest against the
    // catalogue's reference, then opens it on the CPU. Null with a message
    // on failure.
    static std::unique_ptr<SegmenteurSemantique> creer(const ModelStore& magasin, std::string* erreur);
    static std::unique_ptr<SegmenteurSemantique> creerDepuisFichier(const std::string& cheminGraphe,
                                                                    std::string* erreur);

    // Analyses an RGB plane (0..1) into *analyse, reset first. Phases 1, 2,
    // 3 go to `progression`. False with a message on failure, without one
    // when stopped. `arret` and `progression` may be null. Any thread.
    virtual bool analyser(const PlanF32& image, AnalyseSemantique* analyse, ArretSemantique* arret,
                          std::atomic<int>* progression, std::string* erreur);
};

}  // namespace vantorel::ai
