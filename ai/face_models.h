#pragma once
// Detected faces and the face models as the tools call them: a detector that
// returns faces with their 478-point mesh, and a hair segmenter that returns
// a hair plane around one face. The program's own detector runs the tool
// factory's detector (through the model pool) when the store holds the face
// models. Callers pass the models in, so nothing here runs at render time.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/image_tools.h"

namespace vantorel::ai {

inline constexpr int kPointsMaillage = 478;

// One detected face. Mesh point n is (points[3n], points[3n + 1]) in pixels
// of the analysed image (pixel k covers [k, k + 1)), points[3n + 2] its
// depth. 0..467 are the face mesh, 468..472 the right iris (468 its
// centre), 473..477 the left iris (473 its centre); right and left are the
// person's own sides. Useful points: 10 top of the forehead, 152 chin, 13
// and 14 inner lips, 78 and 308 inner mouth corners.
struct Visage {
    std::array<float, 3 * kPointsMaillage> points{};
    float score = 0;          // detection score, 0.5..1
    float scoreMaillage = 0;  // face presence of the mesh, 0.5..1
    float gauche = 0;         // detection box in pixels
    float haut = 0;
    float droite = 0;
    float bas = 0;
    float centreX = 0;  // centre and side of the mesh crop, pixels
    float centreY = 0;
    float cote = 0;
    float angle = 0;  // rotation of the mesh crop, radians in [-pi, pi)
};

// Finds faces and their mesh.
class DetecteurVisage {
public:
    virtual ~DetecteurVisage() = default;
    // Clears *visages and appends at most maxVisages faces of the RGB plane
    // (values 0..1). True when the analysis ran to its end, also with no
    // face; false with a French message in *erreur (when not null) when the
    // models cannot run. The caller's thread.
    virtual bool detecter(const PlanF32& rgb, std::vector<Visage>* visages, std::string* erreur, int maxVisages) = 0;
};

// The hair request around one face.
struct OptionsCheveux {
    bool cheveuxLongs = false;       // add the two long-hair prompts on the whole image
    bool recadrerTete = true;        // also segment a square crop around the head
    float tailleRecadrage = 1.9f;    // side of the head crop, in face heights
    float decalageRecadrage = 0.2f;  // crop centre shift towards the forehead, in face heights
    float scoreMinimal = 0.5f;       // least score for the crop's mask to be used
};

// The hair result: masque is one channel of the image's size, values 0..1.
struct MasqueCheveux {
    PlanF32 masque;
    float scoreImage = 0;
    float scoreRecadrage = 0;
    double msEncodage = 0;
    double msSegmentation = 0;
};

// Segments the hair around a face.
class SegmenteurCheveux {
public:
    virtual ~SegmenteurCheveux() = default;
    // Resets *sortie, then fills it with the hair plane of the RGB image
    // around the face. False with a French message in *erreur (when not
    // null) on failure. The caller's thread.
    virtual bool masqueCheveux(const PlanF32& rgb, const Visage& visage, const OptionsCheveux& options,
                               MasqueCheveux* sortie, std::string* erreur) = 0;
};

// The message of the face models when they are not installed.
std::string messageModelesVisageAbsents();

// The program's own detector: over the default model store, the pool's face
// detector when the store holds both face models; without them every call
// empties the list and fails with the damaged-package warning of the face
// package, else messageModelesVisageAbsents(); a factory that gives no
// detector fails with its message. Stateless; any thread.
DetecteurVisage& detecteurVisageProgramme();

}  // namespace vantorel::ai
