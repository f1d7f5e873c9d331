#pragma once
// Focus stacking: frames of one scene, each sharp on another plane, brought
// onto the grid of the first (a similarity per frame: scale, rotation,
// shift) and fused into one image sharp everywhere. Free functions and one
// accumulator, no state between calls, no Qt. Cancellation is a token that
// another thread raises; the row loops run on the engine's row pool.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/cancel_token.h"
#include "merge/dng_fusion.h"
#include "merge/merge_types.h"

namespace vantorel::stacking {

// One float plane, largeur × hauteur samples row by row.
struct Plan {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<float> valeurs;
};

// (x, y) → (tx + a x − b y, ty + b x + a y), in coordinates centred on
// ((w − 1) / 2, (h − 1) / 2) of the image each side belongs to; maps the
// reference onto the frame. The identity is {1, 0, 0, 0}.
struct Similitude {
    double a = 1;
    double b = 0;
    double tx = 0;
    double ty = 0;
    double echelle() const;      // hypot(a, b)
    double angleDegres() const;  // atan2(b, a) in degrees
    void appliquer(double x, double y, double* ox, double* oy) const;
};

struct OptionsAlignement {
    int32_t tailleAnalyse = 2048;  // longest side of the analysis planes, pixels
    int32_t iterations = 600;      // RANSAC draws
    double seuilPixels = 2.0;      // RANSAC inlier distance, analysis pixels
};

struct EstimationSimilitude {
    Similitude similitude;
    bool valide = false;       // the refined estimate is plausible
    int32_t appariements = 0;  // inliers behind the corner estimate; 0 without one
    double residu = 0;         // RMS intensity residual of the last refinement step
};

// sqrt(max(0, Rec.709 luminance)) per pixel. The image must be valid.
Plan luminance(const merge::MergeImage& image);
// Block means (factor × factor, double sums) of that plane, max(1, W div f)
// × max(1, H div f); the plane itself for factor ≤ 1.
Plan luminanceReduite(const merge::MergeImage& image, int facteur);
// luminanceReduite with f = max(1, ceil(max(W, H) / maximum)), written to *facteur.
Plan imageAnalyse(const merge::MergeImage& image, int maximum, int* facteur);
// Block means of a plane; a copy for factor ≤ 1.
Plan reduireBoite(const Plan& plan, int facteur);

// The similarity taking the reference plane onto the frame plane: Harris
// corners (1000 per plane) matched and fitted by a seeded RANSAC, then a
// coarse-to-fine Gauss-Newton with a photometric gain and offset. Two calls
// on the same planes give the same bits. Any thread.
EstimationSimilitude estimerSimilitude(const Plan& reference, const Plan& vue, const OptionsAlignement& options,
                                       const Similitude& depart, const CancelToken* annuler);

// The frame resampled onto a largeur × hauteur grid through s (Catmull-Rom,
// clamped to the four nearest pixels); *masque (may be null) gets 1 where
// the grid falls inside the frame. Zeros for an invalid frame or size.
merge::MergeImage recaler(const merge::MergeImage& vue, const Similitude& s, int largeur, int hauteur,
                          std::vector<uint8_t>* masque);

// ---- Fusion

struct OptionsFusion {
    int32_t niveaux = 5;          // blend pyramid levels
    int32_t rayon = 0;            // guided-filter radius; ≤ 0: from the image size
    float epsilon = 0.001f;       // guided-filter regularisation
    int32_t hauteurBande = 512;   // least band height, rows
    int32_t niveauxNettete = 3;   // scales of the sharpness map
};

// Multi-scale Laplacian energy of a plane; −1 where the mask byte is 0.
Plan carteNettete(const Plan& plan, int echelles, const std::vector<uint8_t>* masque);
// Edge-aware smoothing of `entree` steered by `guide` (same sizes).
Plan filtreGuide(const Plan& guide, const Plan& entree, int rayon, float epsilon);
// Mean squared Laplacian of the linear luminance over a rectangle, the
// one-pixel border left out; 0 when empty.
double netteteRegion(const merge::MergeImage& image, int x0, int y0, int x1, int y1);

// The blend geometry of one frame: depth n, margin u and band height v.
struct GeometrieBandes {
    int niveaux = 1;
    int marge = 0;
    int hauteur = 0;
    int bandes = 0;
};
GeometrieBandes geometrieBandes(int largeur, int hauteur, const OptionsFusion& options, int rayonEffectif);
// The automatic guided-filter radius for a frame of this size.
int rayonAutomatique(int largeur, int hauteur, const OptionsFusion& options);

// The fused image so far and its per-pixel best sharpness. One thread at a time.
struct Accumulateur {
    OptionsFusion options;
    merge::MergeImage image;
    Plan nettete;
    int32_t rayonEffectif = 2;

    void initialiser(merge::MergeImage reference, const OptionsFusion& o);
    // Merges one frame of the reference's size, band by band; false, with
    // nothing changed, for a wrong frame, and false on cancellation (the
    // bands done so far stay written). `bande` (may be empty) gets
    // (band from 1, bands).
    bool ajouter(const merge::MergeImage& vue, const std::vector<uint8_t>* masque, const CancelToken* annuler,
                 const std::function<void(int, int)>& bande);
};

// ---- Driver

struct OptionsEmpilement {
    bool aligner = true;
    OptionsAlignement alignement;
    OptionsFusion fusion;
};

struct ResultatEmpilement {
    bool ok = false;
    bool annule = false;
    std::string erreur;  // French; empty on success and on cancellation
    merge::MergeImage image;
    merge::DecodedExposure reference;  // the first frame's record, its image empty
    std::vector<Similitude> similitudes;  // full-resolution, one per frame processed
    int32_t picImagesEnMemoire = 0;       // most full-size frame images held at once
};

using DecodageVue = std::function<std::optional<merge::DecodedExposure>(int, std::string*)>;
using ProgressionEmpilement = std::function<void(const std::string&, int, int)>;

// Stacks 2 to 30 frames decoded one at a time, the first as the reference.
// Labels: "Lecture de la vue N", "Nettete de la vue 1", "Alignement de la
// vue N", "Fusion de la vue N", "Fusion terminee". Caller's thread.
ResultatEmpilement empiler(int nombre, const DecodageVue& decoder, const OptionsEmpilement& options,
                           const ProgressionEmpilement& progression, const CancelToken* annuler);
// empiler over RAW files decoded at full size, in the given order.
ResultatEmpilement empilerFichiers(const std::vector<std::string>& chemins, const OptionsEmpilement& options,
                                   const ProgressionEmpilement& progression, const CancelToken* annuler);
// The DNG options of a stack: "Ardelune Mise au point (model)", the
// reference's make and model.
merge::DngOptions optionsDng(const ResultatEmpilement& resultat);
// Writes a successful stack as a linear float DNG at `chemin` (through a
// temporary name; nothing left on failure).
bool ecrireDng(const std::string& chemin, const ResultatEmpilement& resultat, std::string* erreur);
// The same into a file the caller created exclusively; emptied on failure.
bool ecrireDng(int fd, const ResultatEmpilement& resultat, std::string* erreur);
// The whole focus merge of a dialog: reserves *sortie exclusively (the next
// free "-MiseAuPoint" name of the first source when it was taken meanwhile,
// written back to *sortie), stacks the files and writes the DNG into the
// reserved file. On failure or stop the reserved file is removed and
// nothing else is touched; *annule (may be null) tells a stop.
bool empilerVersDng(const std::vector<std::string>& chemins, std::string* sortie, const OptionsEmpilement& options,
                    const ProgressionEmpilement& progression, const CancelToken* annuler, std::string* erreur,
                    bool* annule);
// "<stem>-MiseAuPoint.dng" next to the source, or "-MiseAuPoint-k.dng"
// (k = 2, 3...) past every taken name; a path whose status cannot be read
// counts as taken. Creates nothing.
std::string cheminSortie(const std::string& source);

}  // namespace vantorel::stacking
