#pragma once
// The faces of one photo file as the people index stores them: the photo
// loaded upright as an RGB float plane of at most 2048 pixels on its longer
// side (RAW files through their embedded JPEG preview only), its faces
// detected, each with a quality, five landmark points and an identity
// vector, the geometry as fractions of the plane. Everything runs on the
// caller's thread, on this machine.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"

namespace vantorel::ai {
class DetecteurVisage;
class EncodeurIdentite;
}  // namespace vantorel::ai

namespace vantorel::people {

inline constexpr int kCoteMaxAnalyse = 2048;
inline constexpr int kMaxVisagesParPhoto = 8;

// One analysed face.
struct VisageAnalyse {
    float x0 = 0;  // box divided by the plane's width, height, width, height
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    // The iris centres, nose tip and mouth corners, x then y, divided by the
    // plane's width and height (ai::cinqPointsDuVisage's order).
    std::array<float, 10> points{};
    std::vector<float> vecteur;  // unit identity vector (128 floats)
    float qualite = 0;           // min(detection score, mesh presence), 0.5..1
};

// Analyses one file: (path, faces out, message) -> success.
using FonctionAnalyse = std::function<bool(const std::string&, std::vector<VisageAnalyse>*, std::string*)>;

// Fills *plan with the upright photo, 3 channels R, G, B (byte / 255),
// scaled down with smooth filtering to fit 2048 x 2048 when larger. A RAW
// file gives its embedded JPEG preview, turned by the camera's orientation
// when the preview records none ("aperçu intégré absent : " path without
// one); an image Qt cannot read, or of more than 2^28 pixels, gives "image
// illisible : " path. Any thread.
bool chargerImagePourVisages(const std::string& chemin, ai::PlanF32* plan, std::string* erreur);

// The face detector and identity encoder of one indexing run, from the
// model pool. Used by one thread at a time.
class AnalyseurPhoto {
public:
    // Both models through the installed tool factory; null with the
    // failing creation's message when either is missing.
    static std::unique_ptr<AnalyseurPhoto> creer(const ai::ModelStore& magasin, std::string* erreur);
    ~AnalyseurPhoto();
    AnalyseurPhoto(const AnalyseurPhoto&) = delete;
    AnalyseurPhoto& operator=(const AnalyseurPhoto&) = delete;

    // The faces of a plane, in the detector's order; success with none too.
    // A failing detection or encoding (of any face) fails the whole plane
    // with the model's message.
    bool analyserImage(const ai::PlanF32& plan, std::vector<VisageAnalyse>* visages, std::string* erreur);
    // chargerImagePourVisages, then analyserImage.
    bool analyser(const std::string& chemin, std::vector<VisageAnalyse>* visages, std::string* erreur);
    // analyser as a function object; the analyser must outlive it.
    FonctionAnalyse fonction();

    const int32_t maxVisages = kMaxVisagesParPhoto;

private:
    AnalyseurPhoto(std::shared_ptr<ai::DetecteurVisage> detecteur, std::shared_ptr<ai::EncodeurIdentite> encodeur);

    std::shared_ptr<ai::DetecteurVisage> detecteur_;
    std::shared_ptr<ai::EncodeurIdentite> encodeur_;
};

}  // namespace vantorel::people
