#pragma once
// Lens blur from a depth map: each pixel blurred by a radius that grows with
// its depth's distance from the focus plane, done in linear light by depth
// layers of growing radius, each reduced, box-blurred and blended back.

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/decode/carte_flou.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

struct FlouResolu {
    float plan = 0;        // focus depth 0..1
    float pdc = 0;         // half-width of the sharp zone
    float transition = 0;  // width of the ramp, at least 0.02
    float rayonMax = 0;    // largest radius, pixels
};

FlouResolu resoudreFlou(const DevelopParams::FlouObjectif& f, const CarteFlou& carte, int largeur, int hauteur);
// Blur factor 0..1 of one depth (smoothstep ramp beyond the sharp zone).
float facteurFlou(float profondeur, const FlouResolu& r);
// Radius per pixel of a largeur x hauteur image; zeros for an unusable map,
// empty for a zero size.
std::vector<float> champDesRayons(const DevelopParams::FlouObjectif& f, const CarteFlou& carte, int largeur,
                                  int hauteur);
// In place, display-encoded values; a cancelled call leaves the image as it
// was; sharp pixels keep their exact values.
void appliquerFlouObjectifAvecCarte(ImageF32& image, const DevelopParams::FlouObjectif& f, const CarteFlou& carte,
                                    const CancelToken* annuler);
// Loads the map the settings name (checking its fingerprint) first.
void appliquerFlouObjectif(ImageF32& image, const DevelopParams::FlouObjectif& f, const CancelToken* annuler);

// The background behind the cut-out subject ("sujet"): fond 1 blurs it with
// the lens blur (subject at depth 0, background at 1), fond 2 paints it in
// the solid colour; anything else, or an invalid mask, does nothing.
void appliquerFond(ImageF32& image, const DevelopParams::Detourage& d, const CancelToken* annuler);
// True when the lens blur (either form) and the background leave every
// image as they are with these settings.
bool flouEtFondNeutres(const DevelopParams::FlouObjectif& f, const DevelopParams::Detourage& d);

}  // namespace vantorel::engine::ops
