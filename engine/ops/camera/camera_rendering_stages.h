#pragma once
// The camera-matched rendering on the working image, in pipeline order:
// camera colour (crop, matrices, hue/saturation table) and camera tone, both
// in linear Rec. 2020; then linear sRGB with gamut compression; then, on
// sRGB-encoded values, the residual finishing and the conversion to other
// output primaries. Every operation reads a pixel's floats, computes in
// double precision and stores floats; rows run on the engine's pool (a
// one-row image on the calling thread). Any thread, several images at once.

#include <array>
#include <cstddef>
#include <memory>

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/compute/render_types.h"

namespace vantorel::engine::ops {

// Crops to the state's frame (rounded half away from zero; an empty or
// whole-image frame keeps the image), then applies matrix × entree and,
// without an exports table, the hue/saturation table. Linear Rec. 2020 out.
// The profile form prepares the state first and throws its message, with
// the image untouched, when the text does not prepare.
void appliquerCouleurBoitier(ImageF32& image, const CameraProfile& profil);
void appliquerCouleurBoitier(ImageF32& image, const Etat& etat);

// The camera curve, or the exports table with its highlight shoulder and
// desaturation (ev: the photo's exposure in EV; they fade in over 0..1 EV and
// out over 3..5 EV), then the red/green balance. Linear Rec. 2020 in and out.
void appliquerTonBoitier(ImageF32& image, const CameraProfile& profil, double ev);
void appliquerTonBoitier(ImageF32& image, const Etat& etat, double ev);

// A caller's pass on one row of `largeur` pixels, given its data; called
// from any threads at once.
using SuiteLigne = void (*)(const void* donnees, float* ligne, std::size_t largeur);
// appliquerTonBoitier, then `suite` on each row as soon as its tone is done,
// while the row sits in the cache (null: the tone alone).
void appliquerTonBoitier(ImageF32& image, const CameraProfile& profil, double ev, SuiteLigne suite,
                         const void* donnees);
void appliquerTonBoitier(ImageF32& image, const Etat& etat, double ev, SuiteLigne suite, const void* donnees);

// appliquerTonBoitier without a row hook, prepared once for a picture, for
// a pass of the caller's own over the rows: the same bits. The constructor
// prepares the profile's state and throws its message. Rows may run on any
// threads at once.
class TonBoitierEnLignes {
public:
    TonBoitierEnLignes(const CameraProfile& profil, double ev);
    ~TonBoitierEnLignes();
    TonBoitierEnLignes(const TonBoitierEnLignes&) = delete;
    TonBoitierEnLignes& operator=(const TonBoitierEnLignes&) = delete;

    // w pixels of a row, linear Rec. 2020 in and out.
    void ligne(float* p, std::size_t w) const;

    struct Prepare;

private:
    std::shared_ptr<const Etat> etat_;
    std::unique_ptr<const Prepare> prepare_;
};

// Linear Rec. 2020 to linear sRGB; colours out of 0..1 are pulled toward
// their own BT.709 luminance just enough to fit. In-gamut colours pass.
void versAffichageBoitier(ImageF32& image);

// Residual finishing on sRGB-encoded values: channel gains (or the engine
// options' cameraRgbGains, ARL_GAINS_RVB_BOITIER), tone, vibrance and
// saturation, the residual table and the fine calibration of the profile's
// text. Throws
// "Correction résiduelle de banc réservée à la sortie sRGB" when srgb is
// false and the state has a residual table, before any pixel changes.
void appliquerSoupconBoitier(ImageF32& image, const CameraProfile& profil, bool srgb, double ev);
void appliquerSoupconBoitier(ImageF32& image, const Etat& etat, const CameraProfile& profil, bool srgb, double ev);

// Re-encodes sRGB-encoded values for other primaries, clipped to 0..1 and
// encoded with the sRGB transfer. sRGB does nothing; a value above ProPhoto
// throws "Primaires de sortie boîtier inconnues".
void convertirAffichageBoitier(ImageF32& image, PrimairesSortie primaires);

// The display end of the camera rendering prepared once for a picture, for
// a pass of the caller's own that takes each row through it while the row
// sits in the cache: versAffichageBoitier before the caller's display
// encoding, then appliquerSoupconBoitier (sRGB) and convertirAffichageBoitier
// after it, with the same bits as those passes on the CPU. The constructor
// prepares the profile's state and throws what they throw, before any pixel
// changes. The rows may run on any threads at once.
class FinitionBoitier {
public:
    FinitionBoitier(const CameraProfile& profil, double ev, PrimairesSortie primaires);
    ~FinitionBoitier();
    FinitionBoitier(const FinitionBoitier&) = delete;
    FinitionBoitier& operator=(const FinitionBoitier&) = delete;

    // w pixels of a row, linear Rec. 2020 to linear sRGB.
    void avantEncodage(float* ligne, std::size_t w) const;
    // w sRGB-encoded pixels of a row, finished for the primaries.
    void apresEncodage(float* ligne, std::size_t w) const;

    struct Etapes;

private:
    std::shared_ptr<const Etat> etat_;
    std::unique_ptr<const Etapes> etapes_;
};

namespace detail {
// Reads "r, g, b" (decimal point whatever the locale, white space before
// each number and comma and at the end); true with the gains when there are
// exactly three finite numbers in 0.5..2. Pure; any thread.
bool lireGainsBoitier(const char* texte, std::array<double, 3>& gains);
}  // namespace detail

}  // namespace vantorel::engine::ops
