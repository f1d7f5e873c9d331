#pragma once
// Object selection by designation: what the user designated (clicks, a box,
// a stroke) in normalised coordinates with its undo stack, the prompt points
// it becomes, the checks and choices around the mask decoder, and the
// selector whose built-in form has no model. A runtime that runs the encoder
// and decoder derives from Segmenteur.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/image_tools.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

// Clicks a designation holds at most.
inline constexpr int kClicsDesignationMax = 64;

// One prompt point, in pixels of the encoded image. genre: 0 a click, 2 the
// box's top-left corner, 3 its bottom-right corner (corners are inclus).
struct PointDeSelection {
    float x = 0;
    float y = 0;
    bool inclus = true;
    int32_t genre = 0;
};

struct EtatDesignation {
    struct Clic {
        double x = 0;  // 0..1 across the width
        double y = 0;  // 0..1 down the height
        bool inclus = true;
    };
    std::vector<Clic> clics;
    double cadreX0 = 0, cadreY0 = 0, cadreX1 = 0, cadreY1 = 0;
    bool cadrePose = false;
};

// The designation state of one selection session, normalised coordinates.
// Every change that returns true first pushes the state it replaces. UI
// thread only (no synchronisation).
struct DesignationClics {
    using Clic = EtatDesignation::Clic;

    std::vector<Clic> clics;
    double cadreX0 = 0, cadreY0 = 0, cadreX1 = 0, cadreY1 = 0;  // ordered corners
    bool cadrePose = false;
    std::vector<EtatDesignation> pile;
    bool limiteAtteinte = false;  // the last click was refused at 64 clicks

    void empiler();
    // remplacer: the click starts the designation afresh. Else refused
    // (limiteAtteinte set) once 64 clicks are placed. x, y clamped to [0, 1].
    bool ajouterClic(const Clic& clic, bool remplacer);
    // False, nothing changed, when a side is below tailleMin (after clamping).
    bool poserCadre(double x0, double y0, double x1, double y1, bool remplacer, double tailleMin);
    // The stroke's bounding box widened by marge (kept when at least 0.005
    // on each side) and 3 to 5 included clicks along it; false when empty.
    bool poserTrait(const std::vector<std::pair<double, double>>& trait, double marge);
    bool annuler();
    void vider();
    int inclus() const;
    int exclus() const;
    // The prompt in pixels of a largeur x hauteur image: box corners first.
    std::vector<PointDeSelection> points(double largeur, double hauteur) const;
};

// The two corners of the box given by any two opposite corners.
std::vector<PointDeSelection> pointsDuCadre(float x0, float y0, float x1, float y1);
// A prompt the decoder accepts: not empty, known kinds, at most 64 clicks,
// at most one complete box. Plain-ASCII French message otherwise.
bool verifierPrompts(const std::vector<PointDeSelection>& points, std::string* erreur);
// Top-left corners, bottom-right corners, then clicks; other kinds dropped.
std::vector<PointDeSelection> ordonnerPourSam(const std::vector<PointDeSelection>& points);
// Logits above +ecart over logits above -ecart; 1 for no logit or an empty
// union.
float stabiliteMasque(const float* logits, std::size_t n, float ecart);
// The proposal to keep among nombreMasques masks of pixelsParMasque logits.
int choisirProposition(const std::vector<float>& masques, int nombreMasques, std::size_t pixelsParMasque,
                       const std::vector<float>& scores, int nombrePoints);
// 3, 4 or 5 points spread along a stroke by its length against reference.
std::vector<std::pair<double, double>> pointsDuTrait(const std::vector<std::pair<double, double>>& trait,
                                                     double reference);

// "Le modele de selection automatique n'est pas installe. ..."
std::string messageModeleSelectionAbsent();

// The encoder's answer for one image: its size and the encoder's outputs,
// kept in the order the decoder takes them. Movable only.
class ImageEncodee {
public:
    ImageEncodee();
    ImageEncodee(int largeur, int hauteur);
    ImageEncodee(int largeur, int hauteur, std::vector<TensorF32> tenseurs);
    ~ImageEncodee();
    ImageEncodee(ImageEncodee&&) noexcept;
    ImageEncodee& operator=(ImageEncodee&&) noexcept;
    ImageEncodee(const ImageEncodee&) = delete;
    ImageEncodee& operator=(const ImageEncodee&) = delete;

    int largeurOrigine() const;
    int hauteurOrigine() const;
    const std::vector<TensorF32>& tenseurs() const;

private:
    struct Donnees;
    std::unique_ptr<Donnees> d_;
};

// A decoded selection: one channel at the encoded size, values 0..1.
struct MasqueSelection {
    PlanF32 masque;
    float score = 0;  // the model's predicted quality, 0..1
};

// The point-and-box selector. Its built-in form has no model: both
// operations fail with messageModeleSelectionAbsent(). Calls on one
// instance may overlap; any thread.
class Segmenteur {
public:
    Segmenteur() = default;
    virtual ~Segmenteur() = default;
    Segmenteur(const Segmenteur&) = delete;
    Segmenteur& operator=(const Segmenteur&) = delete;

    // Encodes an RGB plane (values 0..1); null with a message on failure.
    // `erreur` may be null in both operations.
    virtual std::unique_ptr<ImageEncodee> encoder(const PlanF32& image, std::string* erreur);
    // Decodes the prompt against an encoding into *sortie (written only on
    // success).
    virtual bool segmenter(const ImageEncodee& image, const std::vector<PointDeSelection>& points,
                           MasqueSelection* sortie, std::string* erreur);
};

}  // namespace vantorel::ai
