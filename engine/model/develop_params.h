#pragma once
// The develop settings of one photo: every editing setting with its default.
// A plain value: copy it to hand it to another thread; nothing shares a
// mutable record. The JSON text form is in develop_json.h.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/ai_groups.h"
#include "engine/model/detail_groups.h"
#include "engine/model/geometry_groups.h"
#include "engine/model/local_mask.h"
#include "engine/model/look_groups.h"
#include "engine/model/retouch_groups.h"
#include "engine/model/tone_groups.h"

namespace vantorel::resources {
class CatalogResources;
}

namespace vantorel::engine {

struct DevelopParams {
    using Geometry = GeometrySettings;
    using Detail = DetailSettings;
    using GenFill = GenFillSettings;
    using FlouObjectif = FlouObjectifSettings;
    using Portrait = PortraitSettings;
    using LumiereProfondeur = LumiereProfondeurSettings;
    using Atmosphere = AtmosphereSettings;
    using Detourage = DetourageSettings;
    using Paysage = PaysageSettings;
    using Relief = ReliefSettings;
    using Accent = AccentSettings;

    // Generation of the rendering the engine applies (1 for a new record).
    int renderVersion = 1;

    // "wb": shift from the photo's reference white, slider units (0 = none).
    double temperature = 0;
    double tint = 0;

    // "tone"
    double exposure = 0;  // EV
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;

    // "presence"
    double texture = 0;
    double clarity = 0;
    double dehaze = 0;
    double vibrance = 0;
    double saturation = 0;

    ParametricCurve parametricCurve;

    // "curves": point lists on a 0..255 scale, in stored order.
    std::vector<CurvePoint> master;
    std::vector<CurvePoint> red;
    std::vector<CurvePoint> green;
    std::vector<CurvePoint> blue;

    std::array<HslBand, 8> hsl{};
    ColorGrading colorGrading;
    SplitToning splitToning;

    // "calibration"
    double shadowTint = 0;
    double redHue = 0;
    double redSaturation = 0;
    double greenHue = 0;
    double greenSaturation = 0;
    double blueHue = 0;
    double blueSaturation = 0;

    CameraProfile cameraProfile;

    // "profilLook": look id (empty = none) and its strength in percent.
    std::string profilLookId;
    double profilLookIntensite = 100;

    std::vector<TargetedColor> targetedColors;
    // Display state, never written: entry shown isolated, -1 = none.
    int targetedIsolation = -1;
    MatchLook matchLook;
    LccCorrection lcc;
    NegativeConversion negative;

    // "bw"
    bool bwEnabled = false;
    std::array<double, 8> bwMix{};

    Geometry geometry;
    Grain grain;
    PostCropVignette vignette;
    FilmSimulation filmSim;
    Halation halation;
    Diffusion diffusion;

    Detail detail;
    Defringe defringe;
    CaptureSharpen captureSharpen;
    double captureSharpenRadius = 1;
    // "renderCurve": 0 standard, 1 sigmoid.
    int renderCurveMode = 0;
    double sigmoidContrast = 1.5;
    double sigmoidSkew = 0;
    std::string demosaic = "menon";
    LensCorrection lens;

    std::vector<LocalMask> masks;
    std::vector<HealSpot> heals;
    std::vector<GenFill> genFills;

    FlouObjectif flouObjectif;
    Portrait portrait;
    LumiereProfondeur lumiereProfondeur;
    Atmosphere atmosphere;
    Detourage detourage;
    Paysage paysage;
    Relief relief;
    Accent accent;

    // Binding to the restored resources of the catalogue the record came
    // from; never written to the text. Set together by lierRessourcesCatalogue.
    std::shared_ptr<const resources::CatalogResources> catalogResources;
    bool hasCatalogResources = false;
    int64_t resourcesPhotoId = -1;
    std::string resourcesOriginalPath;

    bool operator==(const DevelopParams&) const = default;
};

// Binds a record to a catalogue's restored resources (null: unbinds).
// Touches only the four binding members; a null record does nothing.
void lierRessourcesCatalogue(DevelopParams* params,
                             std::shared_ptr<const resources::CatalogResources> resources,
                             int64_t photoId, const std::string& originalPath);

}  // namespace vantorel::engine
