#pragma once
// Masks drawn from a stored landscape analysis without running the graph
// again: a scene class, a set of object categories or some of their
// instances, the instance under a point and its centre, the re-fit of an
// instance with a point selection, and the edge-aware refinement on the
// photo. Masks come at the analysed size, values 0..1. Any thread; the
// analysis is only read.

#include <vector>

#include "ai/detoureur.h"
#include "ai/image_tools.h"
#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {

struct MasqueSemantique {
    bool present = false;   // a mask was made
    double couverture = 0;  // share of the analysed pixels inside, before smoothing
    float score = 0;        // confidence carried over from the analysis
    PlanF32 masque;         // 1 channel, the analysis's largeur x hauteur
};

// False for a null mask, an invalid analysis or a class outside 0..6;
// true with present false for a region under 0.5 % of the image.
bool masqueDeClasse(const AnalyseSemantique& analyse, ClasseSemantique classe, MasqueSemantique* masque);
// Instances of the categories, by decreasing score (ties in index order).
std::vector<int> instancesDeCategories(const AnalyseSemantique& analyse, const std::vector<int>& categories);
int nombreDInstances(const AnalyseSemantique& analyse, int categorie);
// The instances of the categories, limited to `selection` when not empty.
bool masqueDeCategories(const AnalyseSemantique& analyse, const std::vector<int>& categories,
                        MasqueSemantique* masque, const std::vector<int>& selection);
bool masqueDInstance(const AnalyseSemantique& analyse, int instance, MasqueSemantique* masque);
// Weighted centre of the grid pixels the instance wins, as fractions of
// the width and height; either pointer may be null.
bool centroideInstance(const AnalyseSemantique& analyse, int instance, double* x, double* y);
// The instance of the categories under (x, y) (fractions), or -1.
int instanceSousLePoint(const AnalyseSemantique& analyse, const std::vector<int>& categories, double x, double y);

// The selection inside the instance's area dilated by rayon, when it agrees
// with the instance (intersection over union at least 0.5); else the instance.
PlanF32 recalerInstanceParSam(const PlanF32& instance, const PlanF32& selection, int rayon);
// Guided refinement of the mask on the RGB image, blended by quantite
// percent (capped at 100). True and unchanged for quantite <= 0 or unusable
// planes (false when stopped).
bool affinerMasqueSemantique(const PlanF32& image, PlanF32* masque, int quantite, const ArretDetourage* arret);

float logitDeProbabilite(float p);  // clamped to [-16, 16]
float probabiliteDeLogit(float l);
// Per-value maximum; empty for no map or maps of different sizes.
std::vector<float> fusionnerInstances(const std::vector<std::vector<float>>& cartes);
// Lends the group logit to the map that leads at each position (when its
// value is above -4).
void partagerAvecMasqueSemantique(std::vector<std::vector<float>>* cartes, const std::vector<float>& semantique);

}  // namespace vantorel::ai
