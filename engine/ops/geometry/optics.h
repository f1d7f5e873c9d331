#pragma once
// Lens corrections: vignetting, distortion and lateral chromatic aberration
// from the lens database, or the correction tables the camera wrote into the
// file, followed by the largest valid frame scaled back to the full image.

#include <cstdint>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/detail_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

struct BilanCorrectionOptique {
    uint8_t base = 0;               // the lens database is loaded
    uint8_t boitierLensfun = 0;     // it knows the camera
    uint8_t objectifLensfun = 0;    // it knows the lens
    uint8_t vignetage = 0;          // vignetting corrected
    uint8_t geometrie = 0;          // distortion or chromatic aberration corrected
    uint8_t recadre = 0;            // the valid frame was scaled back to the full image
    uint8_t sansCadreValide = 0;    // the geometric correction left no valid pixel
    float facteurRecadrage = 0;     // crop factor handed to the database
    uint8_t facteurDeLObjectif = 0; // that crop factor is the lens's
    uint8_t embarqueeUtilisee = 0;  // the embedded tables were chosen
};

struct CadreOptique {
    int32_t x = 0, y = 0, largeur = 0, hauteur = 0;
    bool operator==(const CadreOptique&) const = default;
};

// Corrects the image in place; the output keeps the input's size. cancel
// may be null; a call cancelled once under way may leave the image partly
// corrected. Any thread; the database is loaded once per process.
BilanCorrectionOptique applyOpticalCorrection(ImageF32& image, const LensCorrection& lens,
                                              const CancelToken* cancel);

// The embedded-tables path alone.
BilanCorrectionOptique appliquerCorrectionEmbarquee(ImageF32& image, const LensCorrection& lens,
                                                    const CancelToken* cancel);

// 1 when b (database knows the lens), else 2 when a (settings hold tables),
// else 0.
int choisirSourceOptique(bool a, bool b);

// The largest rectangle of the image's aspect ratio holding only non-zero
// mask bytes, the one nearest the centre among equals; all zero when none,
// on a mask of the wrong size or when cancelled.
CadreOptique plusGrandCadreOptiqueValide(const std::vector<uint8_t>& mask, int W, int H,
                                         const CancelToken* cancel);

// Scales the frame up to the whole image, one scale for both axes. False
// (image untouched) when cancelled.
bool recadrerAuCadreValide(ImageF32& image, const CadreOptique& cadre, const CancelToken* cancel);

// Whether the process's lens database loaded and lists cameras.
bool baseObjectifsChargee();

}  // namespace vantorel::engine::ops
