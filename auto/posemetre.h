#pragma once
// The metered Auto: like a camera meter, a neutral render of a reduced
// preview is measured, the exposure set so that its median lands near 0.30,
// the look started from a preset or a reference photo, then crushed shadows
// lifted and clipped highlights pulled back after a test render. Also the
// warmth of the Auto settings (kelvin) as a temperature slider. Exposure
// decisions are rounded to 0.01 EV within -1.5..+1.5 EV. Reentrant: each
// call renders on the calling thread.

#include <QString>

#include <cstdint>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel::autoedit {

// Display-luma percentiles of a render, 0..1 in steps of 1/1023, and the
// share of pixels at 0.99 or above.
struct PercentilesAffichage {
    bool valide = false;
    double p1 = 0, p5 = 0, p25 = 0, p50 = 0, p75 = 0, p95 = 0, p99 = 0;
    double partEcretee = 0;
};

// The reference photo as the metering uses it (ReferenceAuto::versTons);
// the caller sets memePhoto when the photo processed is the reference.
struct ReferenceTons {
    bool valide = false;
    bool memePhoto = false;
    engine::DevelopParams reglages;
    double medianeNeutre = 0;
    double exposition = 0;
    double temperature = 0;
    double tint = 0;
};

// The report of one metered pass; the Auto preset's and the reference's
// names are filled by the caller that resolved them.
struct ResultatAuto {
    bool ok = false;
    bool presetApplique = false;
    bool referenceUtilisee = false;
    PercentilesAffichage mesureNeutre;
    double exposition = 0;      // the exposure written, EV
    double ombres = 0;          // the shadows change the correction made
    double hautesLumieres = 0;  // the highlights change
    PercentilesAffichage mesureFinale;
    QString preset;
    QString reference;
};

struct CorrectionsMesurees {
    double ombres = 0;
    double hautesLumieres = 0;
};

// The sRGB decoding and encoding, each of its input clamped to 0..1.
double lineaireDepuisAffichage(double affichage);
double affichageDepuisLineaire(double lineaire);

// The bin (0..1023, display level x 1023 rounded) of one pixel's display
// luma as mesurerAffichage counts it; *ecrete (may be null) is set when that
// luma is displayed at 0.99 or above.
int binAffichage(uint8_t r, uint8_t g, uint8_t b, bool* ecrete);

// The display luma (sRGB encoding of the linear Rec. 709 luma) of packed
// 8-bit RGB pixels, width x height x 3 bytes. Not valid for null data or a
// size below 1 x 1.
PercentilesAffichage mesurerAffichage(const uint8_t* rgb, int width, int height);
// mesurerAffichage of the image rendered with default settings; not valid
// for an inconsistent image or a failed render. iso goes to the render.
PercentilesAffichage mesurerNeutre(const ImageBuffer& image, float iso);

// The meter: the exposure (EV) that brings a neutral median towards 0.30,
// damped (0.4 brightening, 0.25 darkening), brightening fading out between 0
// and 2 % clipped pixels; 0 below a median of 0.12.
double expositionPosemetre(double mediane, double partEcretee);
// The meter of this photo plus the user's deviation from the meter on the
// reference (within -0.5..+0.5 EV).
double expositionCalee(double expositionReference, double medianeReference, double mediane, double partEcretee);
// The shadow lift (at most 12) and highlight pull (at most 18) a test
// render calls for; 0, 0 with sansCorrection or an invalid measurement.
CorrectionsMesurees correctionsDepuisMesures(const PercentilesAffichage& neutre, const PercentilesAffichage& finale,
                                             bool sansCorrection);
// What a reference passes on: default settings with its tone, presence,
// curves, colour, black-and-white, effects and detail groups and its white
// balance sliders.
engine::DevelopParams reglagesDeReference(const engine::DevelopParams& reglages);

// A warmth in kelvin to the nearest multiple of 50 (halves away from zero),
// within -1500..1500.
int chaleurBornee(int kelvins);
// The warmth of the former step setting (-5..5 steps of 150 K).
int chaleurDepuisAncienCran(int cran);
// The temperature slider (-250..250, 0.9 mired a unit) that shifts a camera
// white of kelvinsBoitier by the warmth; 0 for no warmth or a camera white
// outside 2000..25000 K.
double temperaturePourChaleur(int chaleurKelvins, double kelvinsBoitier);

// The metered Auto of `image` (the caller's reduced preview) from the
// current settings, a preset or a reference (either may be null); at most
// three renders, all given `iso`. On success *out receives the settings and
// ok is true; otherwise *out is untouched.
ResultatAuto appliquerAuto(const ImageBuffer& image, const engine::DevelopParams& courants,
                           const engine::DevelopParams* preset, const ReferenceTons* reference, float iso,
                           engine::DevelopParams* out);

}  // namespace vantorel::autoedit
