#pragma once
// Depth light and atmosphere: weights computed from a depth map on a reduced
// work grid, smoothed by a guided filter that follows the photo's own
// brightness, then applied at full size on scene-linear values.

#include <memory>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/local_mask.h"
#include "engine/decode/carte_flou.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// The work grid: factor f (one cell covers f x f pixels), ceil(W/f) x
// ceil(H/f) cells, long side at most 1024, guide = mean sqrt(min(Y, 4)).
struct PlanTravail {
    int32_t facteur = 1;
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<float> guide;
};

PlanTravail preparerTravail(const ImageF32& image);
// Box mean of radius r, the window cut at the borders; result resized.
void moyenneBoite(const std::vector<float>& source, std::vector<float>& result, int width, int height, int radius);
// Guided filter of the weight plane by the grid's guide into the
// coefficient planes A and B. False when cancelled.
bool filtreGuide(const PlanTravail& travail, const std::vector<float>& weights, std::vector<float>& A,
                 std::vector<float>& B, const CancelToken* cancel);
// The smoothed weight in [0, 1] at pixel (column, row) of current colour rgb.
float valeurGuidee(const PlanTravail& travail, const std::vector<float>& A, const std::vector<float>& B,
                   const float* rgb, int column, int row);

// The map at path when usable and, with a non-empty expected fingerprint,
// carrying it; null otherwise.
std::shared_ptr<const CarteFlou> chargerCarteVerifiee(const std::string& path, const std::string& expected);

float poidsArrierePlan(float depth, const DevelopParams::LumiereProfondeur& lumiere);
float poidsSource(float x, float y, float depth, const DevelopParams::LumiereProfondeur& lumiere, float aspect);
// poidsSource with its setting-only terms computed once, for loops over many
// pixels of one setting; the very same values.
class PoidsSourcePrepare {
public:
    PoidsSourcePrepare(const DevelopParams::LumiereProfondeur& lumiere, float aspect);
    float operator()(float x, float y, float depth) const;

private:
    float A_ = 1, sx_ = 0.5f, sy_ = 0.5f, sz_ = 0.5f, ri_ = 0.45f, rz_ = 0.3f, s_ = 0.5f, norme_ = 1;
};
float expositionSource(float weight, const DevelopParams::LumiereProfondeur& lumiere);
void teinteSource(float weight, const DevelopParams::LumiereProfondeur& lumiere, float* gains);
void appliquerLumiereProfondeur(ImageF32& image, const DevelopParams::LumiereProfondeur& lumiere,
                                const CancelToken* cancel);
void appliquerLumiereProfondeurAvecCarte(ImageF32& image, const DevelopParams::LumiereProfondeur& lumiere,
                                         const CarteFlou& carte, const CancelToken* cancel);

void couleurVoile(double teinte, double saturation, float* rgb);
float voileAtmosphere(float depth, float y, const DevelopParams::Atmosphere& atmosphere);
// voileAtmosphere with its setting-only terms computed once, for loops over
// many pixels of one setting; the very same values.
class VoileAtmospherePrepare {
public:
    explicit VoileAtmospherePrepare(const DevelopParams::Atmosphere& atmosphere);
    float operator()(float depth, float y) const;

private:
    double force_ = 0;
    double hauteur_ = 0;
    bool brume_ = false;
};
void appliquerAtmosphere(ImageF32& image, const DevelopParams::Atmosphere& atmosphere, const CancelToken* cancel);
void appliquerAtmosphereAvecCarte(ImageF32& image, const DevelopParams::Atmosphere& atmosphere, const CarteFlou& carte,
                                  const CancelToken* cancel);
DevelopParams::Atmosphere reglageAtmosphereMasque(const LocalMask::Effets::AtmosphereMasque& masque,
                                                  const DevelopParams& params);
// The per-mask atmosphere: with utiliserCarte, only the given map (nothing
// when null or unusable); otherwise the map the settings name.
void appliquerAtmosphereMasque(ImageF32& image, const LocalMask::Effets::AtmosphereMasque& masque,
                               const DevelopParams& params, const CarteFlou* carte, bool utiliserCarte,
                               const CancelToken* cancel);

}  // namespace vantorel::engine::ops
