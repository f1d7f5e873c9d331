#pragma once
// Suggestion and application of a style profile: the twelve global sliders
// for one photo from its preview's statistics (the display targets reached
// through the engine's own tone rendering, the regression and the typical
// values blended in, the learned ranges kept, the fidelity applied), written
// into develop settings whole, without the preset, or as the Auto base; and a
// background result carried onto settings changed meanwhile. Pure: any
// thread, several at once.

#include "auto/image_stats.h"
#include "auto/style_profile.h"
#include "engine/model/develop_params.h"

namespace vantorel::autoedit {

// The values are meaningful only when valid; ranges are those before the
// final fidelity factor (0..1).
struct Suggestion {
    bool valid = false;
    double exposure = 0;                  // EV, -2..2
    double contrast = 0;                  // -50..50
    double highlights = 0;                // -60..60
    double shadows = 0;                   // -60..60
    double whites = 0;                    // -40..40
    double blacks = 0;                    // -40..40
    double temperature = 0, tint = 0;     // -30..30
    double vibrance = 0, saturation = 0;  // -40..40
    double clarity = 0, texture = 0;      // -30..30
    double requestedExposure = 0;  // what the luminance target alone asked for
    bool highOrLowKey = false;     // a bright or dark scene without whites: fidelity halved
    bool mixedLight = false;       // the image quarters disagree on the red/blue balance
    bool extremeExposure = false;  // |requestedExposure| >= 1.5
    bool hasPreset = false;
    engine::DevelopParams preset;  // the profile's base preset when hasPreset
};

// Not valid for invalid statistics or a profile of palier 0.
Suggestion suggest(const ImageStats& stats, double iso, double focalLengthMm, const StyleProfile& profile,
                   int renderVersion);
// The sliders, grain and film look of the suggestion into *settings; nothing
// for a null pointer or an invalid suggestion.
void applySuggestion(const Suggestion& suggestion, const StyleProfile& profile, engine::DevelopParams* settings);
// The base preset merged (every group but geometry, masks and heal spots; the
// demosaicing kept), then applySuggestion.
void applyStyle(const Suggestion& suggestion, const StyleProfile& profile, engine::DevelopParams* settings);
// The preset merge of applyStyle, then only white balance, exposure and the
// four tone sliders.
void applyBase(const Suggestion& suggestion, engine::DevelopParams* settings);
// The profile of the Auto base: the profile marked base only, or the factory
// values with the given base settings and fidelity when nothing is learned;
// hand-set targets win.
StyleProfile baseProfile(const StyleProfile& profile);

// A result computed from `depart` in the background carried onto `courants`:
// computed as it is when nothing changed meanwhile; otherwise every setting
// the user did not touch takes the computed value, and a setting the user
// changed, added or removed keeps the user's choice. courants when the merge
// cannot be made.
engine::DevelopParams baseSurReglagesCourants(const engine::DevelopParams& depart,
                                              const engine::DevelopParams& resultat,
                                              const engine::DevelopParams& courants);

}  // namespace vantorel::autoedit
