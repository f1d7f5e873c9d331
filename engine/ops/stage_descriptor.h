#pragma once
// What the render knows of one of its stages: its name, when it changes the
// image, which settings it reads, what it runs and what a GPU backend takes
// of it. Each family of operations declares the descriptors of its stages in
// its *_stages.h; engine/render/stages.h lists them in the render's order.

#include "engine/compute/image_f32.h"
#include "engine/compute/render_types.h"
#include "engine/compute/suite_lignes.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"

namespace vantorel::compute {
class Backend;
}

namespace vantorel::engine {

struct Clut3D;

namespace looks {
struct PreparationRessources;
}

namespace ops {

struct CarteFlou;
struct ToneV7Genoux;

// What a render version changes in the stages, decoded once from its number.
struct TraitsVersion {
    int version = 1;                // the lowest number that renders alike: above 13 as 11, below 1 as 1
    bool rec2020 = false;           // 2+: Rec.2020 working space, CAT16 white balance, DCP profile, looks,
                                    // scene accent, output primaries with soft clipping
    LumaCoeffs luma = kLumaRec709;  // the working space's weights
    bool margeHautes = false;       // 3+: values above 1 kept (exposure as a pure gain, capture sharpening and
                                    // dehaze keep the headroom, display shoulder of an unknown tone mapper)
    bool epauleStandard = false;    // 3 to 7: display shoulder with the standard tone mapper
    bool tonsModeleV4 = false;      // 4+: tone model (ToneSettings::modelV4)
    bool tonsEpauleV5 = false;      // 5+
    bool tonsEpauleV6 = false;      // 6+
    bool tonsModeleV7 = false;      // 7: the knees measured on the image
    bool voileSurReduction = false; // 4+: dehaze veil measured on a reduced copy
    bool grainRelatif = false;      // 4+: grain laid out relative to the picture, fixed seed
    bool courbeDeBase = false;      // 5: the base curve
    bool renduBase = false;         // 8+: a base rendering under the standard tone mapper (12 and 13 their own)
    bool voileDense = false;        // 9+: dense pixels get more of the added haze
    bool renduBaseDaVinci = false;  // 10+: the DaVinci curve in the base rendering
    bool dehazeLocal = false;       // 11, 13 and above: local dehaze
    bool adobeStandard = false;     // 12: Adobe Standard rendering
    bool boitier = false;           // 13: camera-matched rendering
};

constexpr TraitsVersion traitsVersion(int renderVersion) {
    const int v = renderVersion > 13 ? 11 : (renderVersion < 1 ? 1 : renderVersion);
    TraitsVersion t;
    t.version = v;
    t.rec2020 = v >= 2;
    t.luma = v >= 2 ? kLumaRec2020 : kLumaRec709;
    t.margeHautes = v >= 3;
    t.epauleStandard = v >= 3 && v <= 7;
    t.tonsModeleV4 = v >= 4;
    t.tonsEpauleV5 = v >= 5;
    t.tonsEpauleV6 = v >= 6;
    t.tonsModeleV7 = v == 7;
    t.voileSurReduction = v >= 4;
    t.grainRelatif = v >= 4;
    t.courbeDeBase = v == 5;
    t.renduBase = v >= 8;
    t.voileDense = v >= 9;
    t.renduBaseDaVinci = v >= 10;
    t.dehazeLocal = v == 11 || v == 13;
    t.adobeStandard = v == 12;
    t.boitier = v == 13;
    return t;
}

// The maps and tables a render prepared for its stages; all may be null.
struct RessourcesEtages {
    const CarteFlou* flou = nullptr;        // lens blur
    const CarteFlou* lumiere = nullptr;     // depth light
    const CarteFlou* atmosphere = nullptr;  // atmosphere
    bool liees = false;                     // the catalogue's resources are bound: clut is the film table
    const Clut3D* clut = nullptr;
    const looks::PreparationRessources* look = nullptr;  // read by the render frame's own stages

    // The map of the depth masks: the first usable of flou, lumiere, atmosphere.
    const CarteFlou* carteMasques() const;
    // The map of the masks' atmospheres: the first usable of atmosphere, lumiere, flou.
    const CarteFlou* carteAtmosphereMasques() const;
};

// One stage's run: the image in place and what it may read.
struct EntreeEtage {
    ImageF32& image;
    const DevelopParams& reglages;  // the effective settings
    const TraitsVersion& traits;    // of reglages.renderVersion
    const CancelToken* cancel;      // raised by another thread (null: never)
    float iso;                      // the photo's, 0 when unknown
    PrimairesSortie primaries;
    bool neural;                            // the AI detail tools are allowed
    const RessourcesEtages& ressources;
    const ToneV7Genoux* genouxImposes;      // a tile's tone knees at version 7, null for a whole picture
    // The row work of the stages after this one, for a stage whose prendSuite
    // holds: each row handed to it once, after its last write. Null: none.
    const SuiteLignes* suite = nullptr;

    bool annule() const { return cancelRequested(cancel); }
};

// What decides whether a GPU backend takes a stage of a resident image.
struct ContexteResidence {
    const DevelopParams& reglages;  // the effective settings
    const TraitsVersion& traits;
    bool neural;
    bool composition;  // an experimental look composition (its tone, curves and mixer run on the CPU)
    const compute::Backend& backend;
};

struct DescripteurEtage {
    const char* nom;  // as in the timing lines
    // False only when the stage leaves the image as it is for these
    // effective settings.
    bool (*actif)(const DevelopParams& effective, const TraitsVersion& traits);
    // True when a and b (the caller's settings) may give different output at
    // this stage, given that every earlier stage compared equal.
    bool (*differe)(const DevelopParams& a, const DevelopParams& b);
    // Runs the stage; false only on a refusal of the image.
    bool (*executer)(const EntreeEtage& entree);
    // True when a GPU backend takes all the work of the stage on a resident
    // image; null: the stage runs on the CPU.
    bool (*gpuPrend)(const ContexteResidence& contexte) = nullptr;
    bool litIso = false;  // reads the photo's ISO
    // True when the CPU run of executer hands every row of the image to
    // EntreeEtage::suite after its last write of the row (the later stages'
    // row forms then ride on its last pass); null: never.
    bool (*prendSuite)(const DevelopParams& effective, const TraitsVersion& traits) = nullptr;
};

// A visible mask of opacity above 0 whose effects satisfy `effet`.
bool unMasqueAvec(const DevelopParams& p, bool (*effet)(const LocalMask::Effets&));

// Common predicates of the descriptors.
inline bool etageToujoursActif(const DevelopParams&, const TraitsVersion&) { return true; }
inline bool etageNeLitRien(const DevelopParams&, const DevelopParams&) { return false; }
inline bool gpuPrendTout(const ContexteResidence&) { return true; }

}  // namespace ops
}  // namespace vantorel::engine
