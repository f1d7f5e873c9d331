/*
 * Says what each Camera Raw setting name means to the develop parameters: a direct numeric
 * setting, a colour of a mixer, a tone curve, a module switch, or a name that belongs to one of
 * several lists. The lookups scan the constant tables and give back a row, null, or a yes or no;
 * they change no settings themselves. Numeric rows carry a member, while colours, curves and
 * switches carry small functions that act on the DevelopParams the caller passes in. Keys come
 * without the "crs:" prefix and are compared with their case.
 */
#include "presets/camera_raw_tables.h"

#include "engine/model/setting_fields.h"

#include <algorithm>

namespace vantorel::presets {

namespace {

// Third column of kReglagesScalaires, choosing the report list of each setting. The last eight
// rows, from Texture to ColorNoiseReduction, take kApprox and the 45 before them kMap.
constexpr ListeRapport kMap = ListeRapport::Mapped;
constexpr ListeRapport kApprox = ListeRapport::Approximated;

// Returns the first row whose cle equals the key exactly, or null. The pointer leads into the
// table itself, so it stays valid as long as the table does. Exact comparison matters because many
// names begin alike: ColorNoiseReduction is a numeric setting, ColorNoiseReductionDetail a row of
// kClesSansEquivalent.
template <class Ligne, std::size_t N>
const Ligne* tablesCrTrouver(const std::array<Ligne, N>& table, std::string_view cle) {
    for (const Ligne& l : table)
        if (l.cle == cle) return &l;
    return nullptr;
}

// The same exact search for tables that hold names alone. N must match the number of names listed:
// a larger N would leave empty views at the end, and an empty key would then be found.
template <std::size_t N>
bool tablesCrContient(const std::array<std::string_view, N>& table, std::string_view cle) {
    return std::find(table.begin(), table.end(), cle) != table.end();
}

}  // namespace

// Each row names its develop setting by the setting's id (setting_fields.h).
const std::array<ReglageScalaire, 53> kReglagesScalaires{{
    {"Exposure2012", engine::champReglage("exposure").member, kMap},
    {"Contrast2012", engine::champReglage("contrast").member, kMap},
    {"Highlights2012", engine::champReglage("highlights").member, kMap},
    {"Shadows2012", engine::champReglage("shadows").member, kMap},
    {"Whites2012", engine::champReglage("whites").member, kMap},
    {"Blacks2012", engine::champReglage("blacks").member, kMap},
    {"Vibrance", engine::champReglage("vibrance").member, kMap},
    {"Saturation", engine::champReglage("saturation").member, kMap},
    {"IncrementalTemperature", engine::champReglage("temperature").member, kMap},
    {"IncrementalTint", engine::champReglage("tint").member, kMap},
    {"ParametricShadows", engine::champReglage("parametricCurve.shadows").member, kMap},
    {"ParametricDarks", engine::champReglage("parametricCurve.darks").member, kMap},
    {"ParametricLights", engine::champReglage("parametricCurve.lights").member, kMap},
    {"ParametricHighlights", engine::champReglage("parametricCurve.highlights").member, kMap},
    {"ParametricShadowSplit", engine::champReglage("parametricCurve.shadowSplit").member, kMap},
    {"ParametricMidtoneSplit", engine::champReglage("parametricCurve.midtoneSplit").member, kMap},
    {"ParametricHighlightSplit", engine::champReglage("parametricCurve.highlightSplit").member, kMap},
    {"GrainAmount", engine::champReglage("grain.amount").member, kMap},
    {"GrainSize", engine::champReglage("grain.size").member, kMap},
    {"GrainFrequency", engine::champReglage("grain.frequency").member, kMap},
    {"PostCropVignetteAmount", engine::champReglage("vignette.amount").member, kMap},
    {"PostCropVignetteMidpoint", engine::champReglage("vignette.midpoint").member, kMap},
    {"PostCropVignetteFeather", engine::champReglage("vignette.feather").member, kMap},
    {"PostCropVignetteRoundness", engine::champReglage("vignette.roundness").member, kMap},
    {"ShadowTint", engine::champReglage("shadowTint").member, kMap},
    {"RedHue", engine::champReglage("redHue").member, kMap},
    {"RedSaturation", engine::champReglage("redSaturation").member, kMap},
    {"GreenHue", engine::champReglage("greenHue").member, kMap},
    {"GreenSaturation", engine::champReglage("greenSaturation").member, kMap},
    {"BlueHue", engine::champReglage("blueHue").member, kMap},
    {"BlueSaturation", engine::champReglage("blueSaturation").member, kMap},
    {"SplitToningShadowHue", engine::champReglage("colorGrading.shadows.hue").member, kMap},
    {"SplitToningShadowSaturation", engine::champReglage("colorGrading.shadows.sat").member, kMap},
    {"SplitToningHighlightHue", engine::champReglage("colorGrading.highlights.hue").member, kMap},
    {"SplitToningHighlightSaturation", engine::champReglage("colorGrading.highlights.sat").member, kMap},
    {"ColorGradeMidtoneHue", engine::champReglage("colorGrading.midtones.hue").member, kMap},
    {"ColorGradeMidtoneSat", engine::champReglage("colorGrading.midtones.sat").member, kMap},
    {"ColorGradeMidtoneLum", engine::champReglage("colorGrading.midtones.lum").member, kMap},
    {"ColorGradeShadowLum", engine::champReglage("colorGrading.shadows.lum").member, kMap},
    {"ColorGradeHighlightLum", engine::champReglage("colorGrading.highlights.lum").member, kMap},
    {"ColorGradeGlobalHue", engine::champReglage("colorGrading.global.hue").member, kMap},
    {"ColorGradeGlobalSat", engine::champReglage("colorGrading.global.sat").member, kMap},
    {"ColorGradeGlobalLum", engine::champReglage("colorGrading.global.lum").member, kMap},
    {"ColorGradeBlending", engine::champReglage("colorGrading.blending").member, kMap},
    {"SplitToningBalance", engine::champReglage("colorGrading.balance").member, kMap},
    {"Texture", engine::champReglage("texture").member, kApprox},
    {"Clarity2012", engine::champReglage("clarity").member, kApprox},
    {"Dehaze", engine::champReglage("dehaze").member, kApprox},
    {"PostCropVignetteHighlightContrast", engine::champReglage("vignette.highlightContrast").member, kApprox},
    {"Sharpness", engine::champReglage("detail.sharpenAmount").member, kApprox},
    {"SharpenRadius", engine::champReglage("detail.sharpenRadius").member, kApprox},
    {"LuminanceSmoothing", engine::champReglage("detail.luminanceNoise").member, kApprox},
    {"ColorNoiseReduction", engine::champReglage("detail.colorNoise").member, kApprox},
}};

// Families of keys made of a prefix and a colour name. Each function returns a reference into the
// parameters, so the caller can read or assign the value in place: HueAdjustment with index 1
// reaches p.hsl[1].hue. The index is not checked here; it must come from trouverPrefixeCouleur,
// which gives 0 to 7.
const std::array<PrefixeCouleur, 4> kPrefixesCouleur{{
    {"HueAdjustment", [](engine::DevelopParams& p, int i) -> double& { return p.hsl[std::size_t(i)].hue; }},
    {"SaturationAdjustment", [](engine::DevelopParams& p, int i) -> double& { return p.hsl[std::size_t(i)].sat; }},
    {"LuminanceAdjustment", [](engine::DevelopParams& p, int i) -> double& { return p.hsl[std::size_t(i)].lum; }},
    {"GrayMixer", [](engine::DevelopParams& p, int i) -> double& { return p.bwMix[std::size_t(i)]; }},
}};

// The position of a name is its index in both hsl and bwMix, so the order must follow those
// arrays: Red is 0, Magenta 7. Swapping two names would send values to the wrong colour without
// any error.
const std::array<std::string_view, 8> kNomsCouleurs{"Red",  "Orange", "Yellow", "Green",
                                                    "Aqua", "Blue",   "Purple", "Magenta"};

// Names that have no row in kReglagesScalaires and are reported by estCleSpeciale. The eleven
// Enable names at the end are the keys of kInterrupteursModules; a switch added there but not here
// would not be recognised as special.
const std::array<std::string_view, 29> kClesSpeciales{
    "WhiteBalance",          "Temperature",           "Tint",
    "ProcessVersion",        "SharpenDetail",         "SharpenEdgeMasking",
    "LensProfileEnable",     "LensProfileDistortionScale", "LensProfileVignettingScale",
    "AutoLateralCA",         "HasCrop",               "CropLeft",
    "CropTop",               "CropRight",             "CropBottom",
    "CropAngle",             "DefringePurpleAmount",  "DefringeGreenAmount",
    "EnableToneCurve",       "EnableColorAdjustments", "EnableSplitToning",
    "EnableGrayscaleMix",    "EnableDetail",          "EnableEffects",
    "EnableCalibration",     "EnableLensCorrections", "EnableTransform",
    "EnableRetouch",         "EnableRedEye"};

// These names lack the 2012 suffix of their counterparts in kReglagesScalaires. Since keys are
// compared whole, "Exposure" is found here and "Exposure2012" there, never the other way round.
const std::array<std::string_view, 7> kClesAncienProcessus{
    "Exposure", "Contrast", "Brightness", "Shadows", "Clarity", "FillLight", "HighlightRecovery"};

// Each row ends with the French reason that goes with its key, and several rows share one text. No
// key here has a row in kReglagesScalaires: VignetteAmount, for the lens, is distinct from
// PostCropVignetteAmount.
const std::array<CleSansEquivalent, 28> kClesSansEquivalent{{
    {"LensManualDistortionAmount", 0, "distorsion manuelle sans équivalent"},
    {"VignetteAmount", 0, "vignetage manuel d'objectif sans équivalent"},
    {"VignetteMidpoint", 50, "vignetage manuel d'objectif sans équivalent"},
    {"PerspectiveVertical", 0, "sens et échelle de la perspective de Lightroom non mesurés"},
    {"PerspectiveHorizontal", 0, "sens et échelle de la perspective de Lightroom non mesurés"},
    {"PerspectiveRotate", 0, "rotation de transformation non reprise"},
    {"PerspectiveScale", 100, "échelle de transformation sans équivalent"},
    {"PerspectiveAspect", 0, "aspect de transformation sans équivalent"},
    {"PerspectiveX", 0, "décalage de transformation sans équivalent"},
    {"PerspectiveY", 0, "décalage de transformation sans équivalent"},
    {"PerspectiveUpright", 0, "redressement automatique Upright non repris"},
    {"LuminanceNoiseReductionDetail", 50, "détail du débruitage sans équivalent"},
    {"LuminanceNoiseReductionContrast", 0, "contraste du débruitage sans équivalent"},
    {"ColorNoiseReductionDetail", 50, "détail du débruitage chroma sans équivalent"},
    {"ColorNoiseReductionSmoothness", 50, "lissage du débruitage chroma sans équivalent"},
    {"CurveRefineSaturation", 100, "saturation de la courbe sans équivalent"},
    {"DefringePurpleHueLo", 30, "plage de teinte des franges non reprise"},
    {"DefringePurpleHueHi", 70, "plage de teinte des franges non reprise"},
    {"DefringeGreenHueLo", 40, "plage de teinte des franges non reprise"},
    {"DefringeGreenHueHi", 60, "plage de teinte des franges non reprise"},
    {"HDREditMode", 0, "édition HDR de Lightroom non reprise"},
    {"SDRBlend", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRBrightness", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRClarity", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRContrast", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRHighlights", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRShadows", 0, "réglages de l'aperçu SDR non repris"},
    {"SDRWhites", 0, "réglages de l'aperçu SDR non repris"},
}};

// Only whole names belong here; names that start with "Upright" are caught by the prefix test in
// estCleSansEffet. PerspectiveUpright does not start that way and has its own row in
// kClesSansEquivalent.
const std::array<std::string_view, 16> kClesSansEffet{
    "CameraProfileDigest", "LensProfileDigest", "LensProfileName", "LensProfileFilename",
    "LensProfileIsEmbedded", "LensProfileSetup", "CustomTemperature", "CustomTint",
    "HDRMaxValue", "EnableDistractionRemoval", "GrainSeed", "CropConstrainToWarp",
    "AlreadyApplied", "ToneCurveName", "RawFileName", "CropConstrainToUnitSquare"};

// ToneCurveName2012 belongs here, while ToneCurveName without the suffix is in kClesSansEffet.
// Names starting with "Supports" need no entry, as estCleDescriptive tests that prefix.
const std::array<std::string_view, 17> kClesDescriptives{
    "Version", "PresetType", "UUID", "ShortName", "SortName", "Description",
    "Copyright", "ContactInfo", "Cluster", "Group", "Name", "HasSettings",
    "Stubbed", "CameraModelRestriction", "ToneCurveName2012", "OverrideLookVignette", "Amount"};

const std::array<std::string_view, 4> kConteneursMasques{
    "MaskGroupBasedCorrections", "GradientBasedCorrections", "CircularGradientBasedCorrections",
    "PaintBasedCorrections"};

// These three names are also in kClesDescriptives, so a change to one list may concern the other.
const std::array<std::string_view, 3> kElementsDescriptifs{"ShortName", "SortName", "Description"};

// Each function returns the point list itself, not a copy, so whatever the caller writes lands
// directly in the parameters. The key without a colour is the master curve.
const std::array<CourbeTonale, 4> kCourbesTonales{{
    {"ToneCurvePV2012", [](engine::DevelopParams& p) -> std::vector<engine::CurvePoint>& { return p.master; }},
    {"ToneCurvePV2012Red", [](engine::DevelopParams& p) -> std::vector<engine::CurvePoint>& { return p.red; }},
    {"ToneCurvePV2012Green", [](engine::DevelopParams& p) -> std::vector<engine::CurvePoint>& { return p.green; }},
    {"ToneCurvePV2012Blue", [](engine::DevelopParams& p) -> std::vector<engine::CurvePoint>& { return p.blue; }},
}};

// Rows are found by nom through trouverPreReglageBalance. Two rows may share a number, as Daylight
// and Flash do with 5500, so only the name identifies a row.
const std::array<PreReglageBalance, 6> kPreReglagesBalance{{
    {"Daylight", 5500, 10},
    {"Cloudy", 6500, 10},
    {"Shade", 7500, 10},
    {"Tungsten", 2850, 0},
    {"Fluorescent", 3800, 21},
    {"Flash", 5500, 0},
}};

// Each function puts the settings of one module back to their defaults in p. It erases what p
// holds at the time of the call, and values written afterwards survive, so it has to run once the
// module's settings have been read. The last three rows have a null function: test the pointer
// before calling it.
const std::array<InterrupteurModule, 11> kInterrupteursModules{{
    {"EnableToneCurve",
     [](engine::DevelopParams& p) {
         // Both forms of the tone curve go together, the parametric one and the four point lists,
         // which are left empty.
         p.parametricCurve = engine::ParametricCurve();
         p.master.clear();
         p.red.clear();
         p.green.clear();
         p.blue.clear();
     }},
    {"EnableColorAdjustments", [](engine::DevelopParams& p) { p.hsl = {}; }},
    {"EnableSplitToning", [](engine::DevelopParams& p) { p.colorGrading = engine::ColorGrading(); }},
    {"EnableGrayscaleMix", [](engine::DevelopParams& p) { p.bwMix = {}; }},
    {"EnableDetail",
     [](engine::DevelopParams& p) {
         // A default Detail supplies the values, so they follow any change of the structure's
         // defaults. Only these five fields are reset; assigning the whole structure would also
         // overwrite any other member it has.
         const engine::DevelopParams::Detail d;
         p.detail.sharpenAmount = d.sharpenAmount;
         p.detail.sharpenRadius = d.sharpenRadius;
         p.detail.sharpenDetail = d.sharpenDetail;
         p.detail.luminanceNoise = d.luminanceNoise;
         p.detail.colorNoise = d.colorNoise;
     }},
    {"EnableEffects",
     [](engine::DevelopParams& p) {
         // Grain and vignette share this one switch, so turning it off drops both.
         p.grain = engine::Grain();
         p.vignette = engine::PostCropVignette();
     }},
    {"EnableCalibration",
     [](engine::DevelopParams& p) {
         // Neutral here is a literal 0 for the seven calibration fields, those of the ShadowTint
         // row and of the six hue and saturation rows of the primaries.
         p.shadowTint = 0;
         p.redHue = p.redSaturation = 0;
         p.greenHue = p.greenSaturation = 0;
         p.blueHue = p.blueSaturation = 0;
     }},
    {"EnableLensCorrections",
     [](engine::DevelopParams& p) {
         // Defringe goes with the lens corrections, so defringe amounts applied earlier are lost
         // as well.
         p.lens = engine::LensCorrection();
         p.defringe = engine::Defringe();
     }},
    {"EnableTransform", nullptr},
    {"EnableRetouch", nullptr},
    {"EnableRedEye", nullptr},
}};

// Null means only that the key is not a direct numeric setting; it may still be known to another
// lookup.
const ReglageScalaire* trouverReglageScalaire(std::string_view cle) { return tablesCrTrouver(kReglagesScalaires, cle); }
const CleSansEquivalent* trouverCleSansEquivalent(std::string_view cle) {
    return tablesCrTrouver(kClesSansEquivalent, cle);
}
const CourbeTonale* trouverCourbeTonale(std::string_view cle) { return tablesCrTrouver(kCourbesTonales, cle); }
// A row can be found and still hold a null function, so callers have two things to test.
const InterrupteurModule* trouverInterrupteurModule(std::string_view cle) {
    return tablesCrTrouver(kInterrupteursModules, cle);
}
// Has its own loop because these rows are keyed by nom, where tablesCrTrouver expects cle. A name
// outside the six, "Auto" for instance, gives null.
const PreReglageBalance* trouverPreReglageBalance(std::string_view nom) {
    for (const PreReglageBalance& l : kPreReglagesBalance)
        if (l.nom == nom) return &l;
    return nullptr;
}

// Splits a key into prefix and colour: "SaturationAdjustmentAqua" matches the second row, leaves
// "Aqua" and sets *indice to 4. On failure the result is null and *indice keeps its value. indice
// may be null when only the family matters.
const PrefixeCouleur* trouverPrefixeCouleur(std::string_view cle, int* indice) {
    for (const PrefixeCouleur& p : kPrefixesCouleur) {
        if (!cle.starts_with(p.prefixe)) continue;
        // What follows the prefix must be a colour name and nothing else: "HueAdjustment" alone
        // leaves an empty name and is not found. No prefix in the table starts another, so at most
        // one row can fit a key.
        const std::string_view nom = cle.substr(p.prefixe.size());
        for (std::size_t i = 0; i < kNomsCouleurs.size(); ++i)
            if (kNomsCouleurs[i] == nom) {
                if (indice) *indice = int(i);
                return &p;
            }
    }
    return nullptr;
}

bool estCleSpeciale(std::string_view cle) { return tablesCrContient(kClesSpeciales, cle); }
bool estCleAncienProcessus(std::string_view cle) { return tablesCrContient(kClesAncienProcessus, cle); }
bool estCleSansEffet(std::string_view cle) {
    // The prefix covers the whole family, for example "UprightVersion", without listing its
    // members.
    return cle.starts_with("Upright") || tablesCrContient(kClesSansEffet, cle);
}
bool estCleDescriptive(std::string_view cle) {
    // Any key starting with "Supports" counts as descriptive, among them SupportsAmount, which the
    // look conversion reads for itself.
    return cle.starts_with("Supports") || tablesCrContient(kClesDescriptives, cle);
}

}  // namespace vantorel::presets
