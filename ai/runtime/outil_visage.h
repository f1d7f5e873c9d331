#pragma once
// The program's face detector: the short-range BlazeFace detector finds the
// faces of an RGB plane, the 478-point face mesh measures each of them. Both
// graphs run through the inference session on the CPU.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/face_models.h"
#include "ai/model_store.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

class Session;

inline constexpr ModelId kModeleDetecteurVisage = 8;
inline constexpr ModelId kModeleMaillageVisage = 9;
inline constexpr int kCoteDetecteurVisage = 128;
inline constexpr int kCoteMaillageVisage = 256;
inline constexpr int kAncresBlazeFace = 896;

// The 896 anchor centres (x, y) in [0, 1] of the detector's square input:
// 16 x 16 cells of 2 anchors, then 8 x 8 cells of 6. Built once; any thread.
const std::vector<std::pair<float, float>>& ancresBlazeFaceCourtePortee();

// The same angle in [-pi, pi): a - 2 pi floor((a + pi) / 2 pi), in float.
float normaliserRadians(float a);

// The detector's logistic: 1 above 60, 8.756511e-27 below -60.
float logistiqueBornee(float x);

// One candidate of the detector in [0, 1] coordinates of the letterboxed
// square: box x0, y0, x1, y1 and six key points (right eye, left eye, nose
// tip, mouth centre, right ear, left ear).
struct CandidatVisage {
    float score = 0;
    std::array<float, 4> boite{};
    std::array<float, 12> points{};
};

// The anchors scoring at least 0.5, decoded from the 896 x 16 regressors
// and 896 logits, in anchor order.
std::vector<CandidatVisage> decoderCandidatsVisage(const float* regresseurs, const float* logits);

// Weighted suppression: sorted by score (stable), each leading candidate
// merged with those whose IoU with it is above 0.3 (score-weighted mean of
// box and points, its own score), at most maxVisages results.
std::vector<CandidatVisage> fusionnerCandidatsVisage(std::vector<CandidatVisage> candidats, int maxVisages);

// The letterbox of the detector: side S = max(width, height) centred, area
// resampled to 128 x 128 and mapped to 2v - 1 (borders -1), into *entree of
// shape {1, 128, 128, 3}. The plane must be a consistent RGB plane.
void entreeDetecteurVisage(const PlanF32& rgb, TensorF32* entree);

// The mesh crop: the square of side `cote` centred on (cx, cy), turned by
// `angle`, sampled 4 x 4 per output pixel into *entree of shape
// {1, 256, 256, 3} in the plane's range (outside the image counts 0).
void entreeMaillageVisage(const PlanF32& rgb, float cx, float cy, float cote, float angle, TensorF32* entree);

// Both graphs loaded; detecter reads no other state, so one detector may be
// shared by threads that call it at once.
class DetecteurVisageOnnx final : public DetecteurVisage {
public:
    DetecteurVisageOnnx();
    ~DetecteurVisageOnnx() override;
    DetecteurVisageOnnx(const DetecteurVisageOnnx&) = delete;
    DetecteurVisageOnnx& operator=(const DetecteurVisageOnnx&) = delete;

    // Both models from the store: null with the package's warning or
    // messageModelesVisageAbsents() when one is missing, or with the
    // session's message when a graph does not load.
    static std::unique_ptr<DetecteurVisageOnnx> creer(const ModelStore& store, std::string* erreur);
    // The same from two graph files.
    static std::unique_ptr<DetecteurVisageOnnx> depuisGraphes(const std::string& detecteur,
                                                              const std::string& maillage, std::string* erreur);

    bool detecter(const PlanF32& rgb, std::vector<Visage>* visages, std::string* erreur, int maxVisages) override;

private:
    struct Sessions;
    std::unique_ptr<Sessions> s_;
};

}  // namespace vantorel::ai
