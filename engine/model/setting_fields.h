#pragma once
// One declaration per simple develop setting: every number of the develop
// record that is a plain slider value is one row of its group's table below.
// The JSON text, the group copy, the stages' comparisons, the foreign preset
// vocabularies and the slider rows all read their key, member, range and
// default from that row. Structured members (masks, curves, heal spots, the
// HSL bands, lists, texts, switches and recorded camera facts) stay written
// by hand beside their group. Constant data, any thread.

#include <span>
#include <string_view>

#include "engine/model/develop_params.h"
#include "engine/model/setting_groups.h"

namespace vantorel::engine {

// How the JSON text holds a field inside its group object.
enum class EcritureChamp : unsigned char {
    Toujours,   // always written (a non-finite value as its default)
    SiModifie,  // written only when it differs from its default
};

// How the reader takes a field.
enum class LectureChamp : unsigned char {
    Stricte,  // any JSON number as it stands; another kind refuses the whole text
    Bornee,   // a finite number clamped into [minimum, maximum]; anything else leaves the default
};

// Marks the French text of an edit-panel row for the translation catalogue,
// which gathers it as a QT_TRANSLATE_NOOP of that context.
#define VANTOREL_LIBELLE(contexte, texte) texte

// The member a row reaches, through a chain of member pointers from the
// record (&DevelopParams::grain, &Grain::amount).
template <auto... Membres>
struct CheminChamp {
    static double& acces(DevelopParams& p) { return (p .* ... .* Membres); }
};
template <auto... Membres>
inline constexpr auto kMembre = &CheminChamp<Membres...>::acces;

struct SettingField {
    const char* key;    // JSON key inside its group object ("exposure")
    const char* id;     // unique name of the setting ("exposure", "grain.amount")
    double& (*member)(DevelopParams&);
    double defaultValue;  // the default record's value
    double minimum;       // slider range; the clamp of a Bornee reader
    double maximum;
    double step;          // slider step
    const char* unit;     // "EV", "°", "%" or ""
    double neutral;       // the value at which the setting alone changes nothing
    GroupeReglages group; // its copy-and-paste group (kAucunGroupe for the AI effects)
    const char* label;    // English source text, translated by the interface
    // The French text of its edit-panel row, in the develop view's
    // translation context; null for a setting the panel shows no row of.
    const char* libelle = nullptr;
    EcritureChamp ecriture = EcritureChamp::Toujours;
    LectureChamp lecture = LectureChamp::Stricte;
    const char* sousObjet = nullptr;  // object inside the group that holds the key, or null

    double& ref(DevelopParams& p) const { return member(p); }
    double value(const DevelopParams& p) const { return member(const_cast<DevelopParams&>(p)); }
};

// A group of the JSON text made of table rows.
struct SettingFieldGroup {
    const char* key;  // top-level JSON key ("tone")
    std::span<const SettingField> fields;
};

// "wb"
inline constexpr SettingField kChampsBalanceBlancs[] = {
    {"temperature", "temperature", kMembre<&DevelopParams::temperature>, 0, -250, 250, 1, "", 0,
     GroupeBalanceBlancs, "Temperature", VANTOREL_LIBELLE("vantorel::DevelopView", "Température")},
    {"tint", "tint", kMembre<&DevelopParams::tint>, 0, -100, 100, 1, "", 0, GroupeBalanceBlancs, "Tint",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Teinte")},
};

// "tone"
inline constexpr SettingField kChampsTons[] = {
    {"exposure", "exposure", kMembre<&DevelopParams::exposure>, 0, -5, 5, 0.05, "EV", 0, GroupeTons, "Exposure",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Exposition")},
    {"contrast", "contrast", kMembre<&DevelopParams::contrast>, 0, -100, 100, 1, "", 0, GroupeTons, "Contrast",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Contraste")},
    {"highlights", "highlights", kMembre<&DevelopParams::highlights>, 0, -100, 100, 1, "", 0, GroupeTons,
     "Highlights", VANTOREL_LIBELLE("vantorel::DevelopView", "Hautes lumières")},
    {"shadows", "shadows", kMembre<&DevelopParams::shadows>, 0, -100, 100, 1, "", 0, GroupeTons, "Shadows",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Ombres")},
    {"whites", "whites", kMembre<&DevelopParams::whites>, 0, -100, 100, 1, "", 0, GroupeTons, "Whites",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Blancs")},
    {"blacks", "blacks", kMembre<&DevelopParams::blacks>, 0, -100, 100, 1, "", 0, GroupeTons, "Blacks",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Noirs")},
};

// "presence"
inline constexpr SettingField kChampsPresence[] = {
    {"texture", "texture", kMembre<&DevelopParams::texture>, 0, -100, 100, 1, "", 0, GroupePresence, "Texture",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Texture")},
    {"clarity", "clarity", kMembre<&DevelopParams::clarity>, 0, -100, 100, 1, "", 0, GroupePresence, "Clarity",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Clarté")},
    {"dehaze", "dehaze", kMembre<&DevelopParams::dehaze>, 0, -100, 100, 1, "", 0, GroupePresence, "Dehaze",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Corr. du voile")},
    {"vibrance", "vibrance", kMembre<&DevelopParams::vibrance>, 0, -100, 100, 1, "", 0, GroupePresence,
     "Vibrance", VANTOREL_LIBELLE("vantorel::DevelopView", "Vibrance")},
    {"saturation", "saturation", kMembre<&DevelopParams::saturation>, 0, -100, 100, 1, "", 0, GroupePresence,
     "Saturation", VANTOREL_LIBELLE("vantorel::DevelopView", "Saturation")},
};

// "parametricCurve": the four zone amounts, then the three zone boundaries.
inline constexpr SettingField kChampsCourbeParametrique[] = {
    {"shadows", "parametricCurve.shadows", kMembre<&DevelopParams::parametricCurve, &ParametricCurve::shadows>, 0,
     -100, 100, 1, "", 0, GroupeCourbes, "Curve shadows"},
    {"darks", "parametricCurve.darks", kMembre<&DevelopParams::parametricCurve, &ParametricCurve::darks>, 0, -100,
     100, 1, "", 0, GroupeCourbes, "Curve darks"},
    {"lights", "parametricCurve.lights", kMembre<&DevelopParams::parametricCurve, &ParametricCurve::lights>, 0,
     -100, 100, 1, "", 0, GroupeCourbes, "Curve lights"},
    {"highlights", "parametricCurve.highlights",
     kMembre<&DevelopParams::parametricCurve, &ParametricCurve::highlights>, 0, -100, 100, 1, "", 0, GroupeCourbes,
     "Curve highlights"},
    {"shadowSplit", "parametricCurve.shadowSplit",
     kMembre<&DevelopParams::parametricCurve, &ParametricCurve::shadowSplit>, 25, 0, 100, 1, "", 25, GroupeCourbes,
     "Shadows split"},
    {"midtoneSplit", "parametricCurve.midtoneSplit",
     kMembre<&DevelopParams::parametricCurve, &ParametricCurve::midtoneSplit>, 50, 0, 100, 1, "", 50, GroupeCourbes,
     "Midtones split"},
    {"highlightSplit", "parametricCurve.highlightSplit",
     kMembre<&DevelopParams::parametricCurve, &ParametricCurve::highlightSplit>, 75, 0, 100, 1, "", 75,
     GroupeCourbes, "Highlights split"},
};

// "colorGrading": the four wheels (each an object of "hue", "sat", "lum"),
// then "blending" and "balance".
#define VANTOREL_ROUE(cle, membre, nom)                                                                        \
    {"hue", "colorGrading." cle ".hue",                                                                         \
     kMembre<&DevelopParams::colorGrading, &ColorGrading::membre, &ColorGradeWheel::hue>, 0, 0, 360, 1, "°", 0, \
     GroupeCouleur, nom " hue", nullptr, EcritureChamp::Toujours, LectureChamp::Stricte, cle},                   \
        {"sat", "colorGrading." cle ".sat",                                                                     \
         kMembre<&DevelopParams::colorGrading, &ColorGrading::membre, &ColorGradeWheel::sat>, 0, 0, 100, 1, "", \
         0, GroupeCouleur, nom " saturation", nullptr, EcritureChamp::Toujours, LectureChamp::Stricte, cle},    \
        {"lum", "colorGrading." cle ".lum",                                                                     \
         kMembre<&DevelopParams::colorGrading, &ColorGrading::membre, &ColorGradeWheel::lum>, 0, -100, 100, 1, \
         "", 0, GroupeCouleur, nom " luminance", nullptr, EcritureChamp::Toujours, LectureChamp::Stricte, cle }
inline constexpr SettingField kChampsEtalonnageCouleur[] = {
    VANTOREL_ROUE("shadows", shadows, "Shadows"),
    VANTOREL_ROUE("midtones", midtones, "Midtones"),
    VANTOREL_ROUE("highlights", highlights, "Highlights"),
    VANTOREL_ROUE("global", global, "Global"),
    {"blending", "colorGrading.blending", kMembre<&DevelopParams::colorGrading, &ColorGrading::blending>, 50, 0,
     100, 1, "", 50, GroupeCouleur, "Blending"},
    {"balance", "colorGrading.balance", kMembre<&DevelopParams::colorGrading, &ColorGrading::balance>, 0, -100, 100,
     1, "", 0, GroupeCouleur, "Balance"},
};
#undef VANTOREL_ROUE

// "splitToning"
inline constexpr SettingField kChampsVirage[] = {
    {"highlightHue", "splitToning.highlightHue", kMembre<&DevelopParams::splitToning, &SplitToning::highlightHue>,
     0, 0, 360, 1, "°", 0, GroupeCouleur, "Highlights hue"},
    {"highlightSaturation", "splitToning.highlightSaturation",
     kMembre<&DevelopParams::splitToning, &SplitToning::highlightSaturation>, 0, 0, 100, 1, "", 0, GroupeCouleur,
     "Highlights saturation"},
    {"shadowHue", "splitToning.shadowHue", kMembre<&DevelopParams::splitToning, &SplitToning::shadowHue>, 0, 0, 360,
     1, "°", 0, GroupeCouleur, "Shadows hue"},
    {"shadowSaturation", "splitToning.shadowSaturation",
     kMembre<&DevelopParams::splitToning, &SplitToning::shadowSaturation>, 0, 0, 100, 1, "", 0, GroupeCouleur,
     "Shadows saturation"},
    {"balance", "splitToning.balance", kMembre<&DevelopParams::splitToning, &SplitToning::balance>, 0, -100, 100, 1,
     "", 0, GroupeCouleur, "Split toning balance"},
};

// "calibration"
inline constexpr SettingField kChampsCalibration[] = {
    {"shadowTint", "shadowTint", kMembre<&DevelopParams::shadowTint>, 0, -100, 100, 1, "", 0, GroupeCouleur,
     "Shadows tint"},
    {"redHue", "redHue", kMembre<&DevelopParams::redHue>, 0, -100, 100, 1, "", 0, GroupeCouleur, "Red primary hue"},
    {"redSaturation", "redSaturation", kMembre<&DevelopParams::redSaturation>, 0, -100, 100, 1, "", 0,
     GroupeCouleur, "Red primary saturation"},
    {"greenHue", "greenHue", kMembre<&DevelopParams::greenHue>, 0, -100, 100, 1, "", 0, GroupeCouleur,
     "Green primary hue"},
    {"greenSaturation", "greenSaturation", kMembre<&DevelopParams::greenSaturation>, 0, -100, 100, 1, "", 0,
     GroupeCouleur, "Green primary saturation"},
    {"blueHue", "blueHue", kMembre<&DevelopParams::blueHue>, 0, -100, 100, 1, "", 0, GroupeCouleur,
     "Blue primary hue"},
    {"blueSaturation", "blueSaturation", kMembre<&DevelopParams::blueSaturation>, 0, -100, 100, 1, "", 0,
     GroupeCouleur, "Blue primary saturation"},
};

// "cameraProfile": the numbers the decoder recorded, clamped on reading; the
// texts and matrices of the group are written by hand.
inline constexpr SettingField kChampsProfilAppareil[] = {
    {"baselineExposure", "cameraProfile.baselineExposure",
     kMembre<&DevelopParams::cameraProfile, &CameraProfile::baselineExposure>, 0, -4, 4, 0.05, "EV", 0,
     GroupeCouleur, "Baseline exposure", nullptr, EcritureChamp::SiModifie, LectureChamp::Bornee},
    {"compensationBlanc", "cameraProfile.compensationBlanc",
     kMembre<&DevelopParams::cameraProfile, &CameraProfile::compensationBlanc>, 0, -2, 0, 0.05, "EV", 0,
     GroupeCouleur, "White compensation", nullptr, EcritureChamp::SiModifie, LectureChamp::Bornee},
};

// "profilLook", beside its look id (written by hand, and the group only
// with a look).
inline constexpr SettingField kChampsProfilLook[] = {
    {"intensite", "profilLook.intensite", kMembre<&DevelopParams::profilLookIntensite>, 100, 0, 200, 1, "%", 100,
     GroupeCouleur, "Look amount",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Intensité"), EcritureChamp::Toujours, LectureChamp::Bornee},
};

// "grain": tonal and chroma are written only when set.
inline constexpr SettingField kChampsGrain[] = {
    {"amount", "grain.amount", kMembre<&DevelopParams::grain, &Grain::amount>, 0, 0, 100, 1, "", 0, GroupeEffets,
     "Grain amount", VANTOREL_LIBELLE("vantorel::DevelopView", "Intensité")},
    {"size", "grain.size", kMembre<&DevelopParams::grain, &Grain::size>, 25, 0, 100, 1, "", 25, GroupeEffets,
     "Grain size", VANTOREL_LIBELLE("vantorel::DevelopView", "Taille")},
    {"frequency", "grain.frequency", kMembre<&DevelopParams::grain, &Grain::frequency>, 50, 0, 100, 1, "", 50,
     GroupeEffets, "Grain roughness", VANTOREL_LIBELLE("vantorel::DevelopView", "Rugosité")},
    {"tonal", "grain.tonal", kMembre<&DevelopParams::grain, &Grain::tonal>, 0, 0, 100, 1, "", 0, GroupeEffets,
     "Grain midtones", VANTOREL_LIBELLE("vantorel::DevelopView", "Tons moyens"), EcritureChamp::SiModifie},
    {"chroma", "grain.chroma", kMembre<&DevelopParams::grain, &Grain::chroma>, 0, 0, 100, 1, "", 0, GroupeEffets,
     "Grain colour", VANTOREL_LIBELLE("vantorel::DevelopView", "Couleur"), EcritureChamp::SiModifie},
};

// "vignette"
inline constexpr SettingField kChampsVignette[] = {
    {"amount", "vignette.amount", kMembre<&DevelopParams::vignette, &PostCropVignette::amount>, 0, -100, 100, 1, "",
     0, GroupeEffets, "Vignette amount", VANTOREL_LIBELLE("vantorel::DevelopView", "Intensité")},
    {"midpoint", "vignette.midpoint", kMembre<&DevelopParams::vignette, &PostCropVignette::midpoint>, 50, 0, 100, 1,
     "", 50, GroupeEffets, "Vignette midpoint", VANTOREL_LIBELLE("vantorel::DevelopView", "Milieu")},
    {"feather", "vignette.feather", kMembre<&DevelopParams::vignette, &PostCropVignette::feather>, 50, 0, 100, 1, "",
     50, GroupeEffets, "Vignette feather", VANTOREL_LIBELLE("vantorel::DevelopView", "Fondu")},
    {"roundness", "vignette.roundness", kMembre<&DevelopParams::vignette, &PostCropVignette::roundness>, 0, -100,
     100, 1, "", 0, GroupeEffets, "Vignette roundness", VANTOREL_LIBELLE("vantorel::DevelopView", "Rondeur")},
    {"highlightContrast", "vignette.highlightContrast",
     kMembre<&DevelopParams::vignette, &PostCropVignette::highlightContrast>, 0, 0, 100, 1, "", 0, GroupeEffets,
     "Vignette highlights", VANTOREL_LIBELLE("vantorel::DevelopView", "Hautes lumières")},
};

// "filmSim", beside its table id (written by hand, and the group only when
// it differs from its defaults).
inline constexpr SettingField kChampsSimulationFilm[] = {
    {"strength", "filmSim.strength", kMembre<&DevelopParams::filmSim, &FilmSimulation::strength>, 100, 0, 100, 1,
     "%", 100, GroupeEffets, "Film strength", VANTOREL_LIBELLE("vantorel::DevelopView", "Intensité")},
};

// "halation" and "diffusion": each group written only when it differs from
// its defaults.
inline constexpr SettingField kChampsHalation[] = {
    {"amount", "halation.amount", kMembre<&DevelopParams::halation, &Halation::amount>, 0, 0, 100, 1, "", 0,
     GroupeEffets, "Halation amount"},
    {"threshold", "halation.threshold", kMembre<&DevelopParams::halation, &Halation::threshold>, 20, 0, 100, 1, "",
     20, GroupeEffets, "Halation threshold"},
};
inline constexpr SettingField kChampsDiffusion[] = {
    {"amount", "diffusion.amount", kMembre<&DevelopParams::diffusion, &Diffusion::amount>, 0, 0, 100, 1, "", 0,
     GroupeEffets, "Diffusion amount"},
    {"threshold", "diffusion.threshold", kMembre<&DevelopParams::diffusion, &Diffusion::threshold>, 30, 0, 100, 1,
     "", 30, GroupeEffets, "Diffusion threshold"},
};

// "detail": the sliders; its switches, noise-profile names and the recorded
// ISO and image edge are written by hand.
inline constexpr SettingField kChampsDetail[] = {
    {"sharpenAmount", "detail.sharpenAmount", kMembre<&DevelopParams::detail, &DetailSettings::sharpenAmount>, 0, 0,
     150, 1, "", 0, GroupeDetail, "Sharpening", VANTOREL_LIBELLE("vantorel::DevelopView", "Netteté")},
    {"sharpenRadius", "detail.sharpenRadius", kMembre<&DevelopParams::detail, &DetailSettings::sharpenRadius>, 1,
     0.5, 3, 0.1, "", 1, GroupeDetail, "Sharpening radius", VANTOREL_LIBELLE("vantorel::DevelopView", "Rayon")},
    {"sharpenDetail", "detail.sharpenDetail", kMembre<&DevelopParams::detail, &DetailSettings::sharpenDetail>, 25, 0,
     100, 1, "", 25, GroupeDetail, "Sharpening detail", VANTOREL_LIBELLE("vantorel::DevelopView", "Détail")},
    {"luminanceNoise", "detail.luminanceNoise", kMembre<&DevelopParams::detail, &DetailSettings::luminanceNoise>, 0,
     0, 100, 1, "", 0, GroupeDetail, "Luminance noise", VANTOREL_LIBELLE("vantorel::DevelopView", "Bruit luminance")},
    {"colorNoise", "detail.colorNoise", kMembre<&DevelopParams::detail, &DetailSettings::colorNoise>, 0, 0, 100, 1,
     "", 0, GroupeDetail, "Colour noise", VANTOREL_LIBELLE("vantorel::DevelopView", "Bruit couleur")},
    {"neuralStrength", "detail.neuralStrength", kMembre<&DevelopParams::detail, &DetailSettings::neuralStrength>,
     100, 0, 100, 1, "%", 100, GroupeDetail, "Denoise strength",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Force du débruitage"), EcritureChamp::SiModifie},
    {"neuralDeblurStrength", "detail.neuralDeblurStrength",
     kMembre<&DevelopParams::detail, &DetailSettings::neuralDeblurStrength>, 100, 0, 100, 1, "%", 100, GroupeDetail,
     "Deblur strength", VANTOREL_LIBELLE("vantorel::DevelopView", "Force du défloutage"), EcritureChamp::SiModifie},
    {"profiledStrength", "detail.profiledStrength",
     kMembre<&DevelopParams::detail, &DetailSettings::profiledStrength>, 50, 0, 100, 1, "", 50, GroupeDetail,
     "Profiled noise strength", nullptr, EcritureChamp::SiModifie},
};

// "defringe": written only when it differs from its defaults.
inline constexpr SettingField kChampsDefringe[] = {
    {"amount", "defringe.amount", kMembre<&DevelopParams::defringe, &Defringe::amount>, 0, 0, 100, 1, "", 0,
     GroupeOptique, "Defringe amount", VANTOREL_LIBELLE("vantorel::DevelopView", "Force")},
    {"hueDeg", "defringe.hueDeg", kMembre<&DevelopParams::defringe, &Defringe::hueDeg>, 300, 0, 360, 1, "°", 300,
     GroupeOptique, "Defringe hue", VANTOREL_LIBELLE("vantorel::DevelopView", "Teinte cible")},
};

// "captureSharpen": the amount and the record's captureSharpenRadius;
// written only when one differs from its default.
inline constexpr SettingField kChampsNetteteCapture[] = {
    {"amount", "captureSharpen.amount", kMembre<&DevelopParams::captureSharpen, &CaptureSharpen::amount>, 0, 0, 100,
     1, "", 0, GroupeDetail, "Capture sharpening", VANTOREL_LIBELLE("vantorel::DevelopView", "Netteté de capture")},
    {"radius", "captureSharpen.radius", kMembre<&DevelopParams::captureSharpenRadius>, 1, 0.5, 1.5, 0.05, "", 1,
     GroupeDetail, "Capture sharpening radius", VANTOREL_LIBELLE("vantorel::DevelopView", "Rayon de capture")},
};

// "renderCurve", beside its mode (written by hand, and the group only when
// the mode or a number differs from its default).
inline constexpr SettingField kChampsCourbeRendu[] = {
    {"sigmoidContrast", "renderCurve.sigmoidContrast", kMembre<&DevelopParams::sigmoidContrast>, 1.5, 0.5, 2.5, 0.05,
     "", 1.5, GroupeTons, "Sigmoid contrast", VANTOREL_LIBELLE("vantorel::DevelopView", "Contraste sigmoïde")},
    {"sigmoidSkew", "renderCurve.sigmoidSkew", kMembre<&DevelopParams::sigmoidSkew>, 0, -1, 1, 0.05, "", 0,
     GroupeTons, "Sigmoid skew", VANTOREL_LIBELLE("vantorel::DevelopView", "Asymétrie")},
};

// "geometry": the crop and the transform; its flips, quarter turns, upright
// mode and matrix, guides and frame switch are written by hand.
inline constexpr SettingField kChampsGeometrie[] = {
    {"cropLeft", "geometry.cropLeft", kMembre<&DevelopParams::geometry, &GeometrySettings::cropLeft>, 0, 0, 1, 0.001,
     "", 0, GroupeGeometrie, "Crop left"},
    {"cropTop", "geometry.cropTop", kMembre<&DevelopParams::geometry, &GeometrySettings::cropTop>, 0, 0, 1, 0.001, "",
     0, GroupeGeometrie, "Crop top"},
    {"cropRight", "geometry.cropRight", kMembre<&DevelopParams::geometry, &GeometrySettings::cropRight>, 1, 0, 1,
     0.001, "", 1, GroupeGeometrie, "Crop right"},
    {"cropBottom", "geometry.cropBottom", kMembre<&DevelopParams::geometry, &GeometrySettings::cropBottom>, 1, 0, 1,
     0.001, "", 1, GroupeGeometrie, "Crop bottom"},
    {"angleDeg", "geometry.angleDeg", kMembre<&DevelopParams::geometry, &GeometrySettings::angleDeg>, 0, -45, 45, 0.1,
     "°", 0, GroupeGeometrie, "Straighten"},
    {"perspVert", "geometry.perspVert", kMembre<&DevelopParams::geometry, &GeometrySettings::perspVert>, 0, -100, 100,
     1, "", 0, GroupeGeometrie, "Vertical", nullptr, EcritureChamp::SiModifie},
    {"perspHorz", "geometry.perspHorz", kMembre<&DevelopParams::geometry, &GeometrySettings::perspHorz>, 0, -100, 100,
     1, "", 0, GroupeGeometrie, "Horizontal", nullptr, EcritureChamp::SiModifie},
    {"rotation", "geometry.rotation", kMembre<&DevelopParams::geometry, &GeometrySettings::rotation>, 0, -10, 10, 0.1,
     "°", 0, GroupeGeometrie, "Rotation", nullptr, EcritureChamp::SiModifie},
    {"aspect", "geometry.aspect", kMembre<&DevelopParams::geometry, &GeometrySettings::aspect>, 0, -100, 100, 1, "", 0,
     GroupeGeometrie, "Aspect", nullptr, EcritureChamp::SiModifie},
    {"echelle", "geometry.echelle", kMembre<&DevelopParams::geometry, &GeometrySettings::echelle>, 100, 50, 150, 1,
     "%", 100, GroupeGeometrie, "Scale", nullptr, EcritureChamp::SiModifie},
    {"decalageX", "geometry.decalageX", kMembre<&DevelopParams::geometry, &GeometrySettings::decalageX>, 0, -100, 100,
     1, "", 0, GroupeGeometrie, "Offset X", nullptr, EcritureChamp::SiModifie},
    {"decalageY", "geometry.decalageY", kMembre<&DevelopParams::geometry, &GeometrySettings::decalageY>, 0, -100, 100,
     1, "", 0, GroupeGeometrie, "Offset Y", nullptr, EcritureChamp::SiModifie},
};

// "negative": the three trims; the mode, film type and measured film base
// are written by hand, and the group only when it differs from its defaults.
inline constexpr SettingField kChampsNegatif[] = {
    {"trimCyan", "negative.trimCyan", kMembre<&DevelopParams::negative, &NegativeConversion::trimCyan>, 0, -100, 100,
     1, "", 0, GroupeTons, "Cyan", VANTOREL_LIBELLE("vantorel::DevelopView", "Cyan")},
    {"trimMagenta", "negative.trimMagenta", kMembre<&DevelopParams::negative, &NegativeConversion::trimMagenta>, 0,
     -100, 100, 1, "", 0, GroupeTons, "Magenta", VANTOREL_LIBELLE("vantorel::DevelopView", "Magenta")},
    {"trimYellow", "negative.trimYellow", kMembre<&DevelopParams::negative, &NegativeConversion::trimYellow>, 0, -100,
     100, 1, "", 0, GroupeTons, "Yellow", VANTOREL_LIBELLE("vantorel::DevelopView", "Jaune")},
};

// "matchLook": its strength; the switch, the model's statistics and name
// are written by hand, and the group only when it differs from its defaults.
inline constexpr SettingField kChampsAccordModele[] = {
    {"strength", "matchLook.strength", kMembre<&DevelopParams::matchLook, &MatchLook::strength>, 100, 0, 100, 1, "%",
     0, GroupeCouleur, "Match strength", VANTOREL_LIBELLE("vantorel::DevelopView", "Intensité")},
};

// The AI effects belong to no copy-and-paste group.
inline constexpr GroupeReglages kAucunGroupe = GroupeReglages(0);

// "portrait": the nine amounts; the analysis results, masks and blemishes
// are written by hand, and the group only when it differs from its defaults.
inline constexpr SettingField kChampsPortrait[] = {
    {"lissage", "portrait.lissage", kMembre<&DevelopParams::portrait, &PortraitSettings::lissage>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Skin smoothing", nullptr, EcritureChamp::SiModifie},
    {"brillance", "portrait.brillance", kMembre<&DevelopParams::portrait, &PortraitSettings::brillance>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Shine reduction", nullptr, EcritureChamp::SiModifie},
    {"imperfections", "portrait.imperfections", kMembre<&DevelopParams::portrait, &PortraitSettings::imperfections>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Blemish removal", nullptr, EcritureChamp::SiModifie},
    {"eclairer", "portrait.eclairer", kMembre<&DevelopParams::portrait, &PortraitSettings::eclairer>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Face brightening", nullptr, EcritureChamp::SiModifie},
    {"blancYeux", "portrait.blancYeux", kMembre<&DevelopParams::portrait, &PortraitSettings::blancYeux>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Eye whitening", nullptr, EcritureChamp::SiModifie},
    {"iris", "portrait.iris", kMembre<&DevelopParams::portrait, &PortraitSettings::iris>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Iris enhancement", nullptr, EcritureChamp::SiModifie},
    {"dents", "portrait.dents", kMembre<&DevelopParams::portrait, &PortraitSettings::dents>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Teeth whitening", nullptr, EcritureChamp::SiModifie},
    {"cernes", "portrait.cernes", kMembre<&DevelopParams::portrait, &PortraitSettings::cernes>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Under-eye lightening", nullptr, EcritureChamp::SiModifie},
    {"yeuxRouges", "portrait.yeuxRouges", kMembre<&DevelopParams::portrait, &PortraitSettings::yeuxRouges>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Red-eye correction", nullptr, EcritureChamp::SiModifie},
};

// "paysage": its three amounts; the analysis switch and masks are written
// by hand, and the group only with an amount, the switch or a mask.
inline constexpr SettingField kChampsPaysage[] = {
    {"ciel", "paysage.ciel", kMembre<&DevelopParams::paysage, &PaysageSettings::ciel>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Sky density", nullptr, EcritureChamp::SiModifie},
    {"vegetation", "paysage.vegetation", kMembre<&DevelopParams::paysage, &PaysageSettings::vegetation>, 0, 0, 100, 1,
     "", 0, kAucunGroupe, "Foliage vibrance", nullptr, EcritureChamp::SiModifie},
    {"heureDoree", "paysage.heureDoree", kMembre<&DevelopParams::paysage, &PaysageSettings::heureDoree>, 0, 0, 100, 1,
     "", 0, kAucunGroupe, "Golden hour", nullptr, EcritureChamp::SiModifie},
};

// "relief": its strength, beside the face switch (written by hand, and the
// group only with a strength or the switch).
inline constexpr SettingField kChampsRelief[] = {
    {"force", "relief.force", kMembre<&DevelopParams::relief, &ReliefSettings::force>, 0, -100, 100, 1, "", 0,
     kAucunGroupe, "Micro-contrast",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Micro-contraste"), EcritureChamp::SiModifie},
};

// "lumiereProfondeur": the foreground and background planes (always
// written), then the placed light (each written when set); its masks, map
// and fingerprint are written by hand, the older keys "douceur" and
// "chaleur" read by hand, and the group only when it differs from its
// defaults.
inline constexpr SettingField kChampsLumiereProfondeur[] = {
    {"avant", "lumiereProfondeur.avant", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::avant>, 0, -4, 4, 0.05, "EV", 0,
     kAucunGroupe, "Foreground exposure"},
    {"arriere", "lumiereProfondeur.arriere", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::arriere>, 0, -4, 4, 0.05, "EV", 0,
     kAucunGroupe, "Background exposure"},
    {"transition", "lumiereProfondeur.transition", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::transition>, 50, 0, 100, 1, "%", 50,
     kAucunGroupe, "Plane transition"},
    {"fondu", "lumiereProfondeur.fondu", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::fondu>, 30, 0, 100, 1, "%", 30,
     kAucunGroupe, "Plane blend"},
    {"chaleurAvant", "lumiereProfondeur.chaleurAvant", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::chaleurAvant>, 0, -100, 100, 1, "", 0,
     kAucunGroupe, "Foreground warmth"},
    {"intensite", "lumiereProfondeur.intensite", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::intensite>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Light strength", nullptr, EcritureChamp::SiModifie},
    {"sourceX", "lumiereProfondeur.sourceX", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::sourceX>, 0.5, 0, 1, 0.01, "", 0.5,
     kAucunGroupe, "Light position X", nullptr, EcritureChamp::SiModifie},
    {"sourceY", "lumiereProfondeur.sourceY", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::sourceY>, 0.5, 0, 1, 0.01, "", 0.5,
     kAucunGroupe, "Light position Y", nullptr, EcritureChamp::SiModifie},
    {"sourceProfondeur", "lumiereProfondeur.sourceProfondeur", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::sourceProfondeur>, 0.5, 0, 1, 0.01, "", 0.5,
     kAucunGroupe, "Light depth", nullptr, EcritureChamp::SiModifie},
    {"douceurSource", "lumiereProfondeur.douceurSource", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::douceurSource>, 50, 0, 100, 1, "", 50,
     kAucunGroupe, "Light softness", nullptr, EcritureChamp::SiModifie},
    {"chaleurSource", "lumiereProfondeur.chaleurSource", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::chaleurSource>, 0, -100, 100, 1, "", 0,
     kAucunGroupe, "Light warmth", nullptr, EcritureChamp::SiModifie},
    {"porteeImage", "lumiereProfondeur.porteeImage", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::porteeImage>, 45, 0, 100, 1, "%", 45,
     kAucunGroupe, "Light reach", nullptr, EcritureChamp::SiModifie},
    {"porteeProfondeur", "lumiereProfondeur.porteeProfondeur", kMembre<&DevelopParams::lumiereProfondeur, &LumiereProfondeurSettings::porteeProfondeur>, 30, 0, 100, 1, "%", 30,
     kAucunGroupe, "Light depth reach", nullptr, EcritureChamp::SiModifie},
};

// "atmosphere": its numbers, always written; the mist switch, map and
// fingerprint are written by hand, the older keys "portee" and "couleur"
// read by hand, and the group only when it differs from its defaults.
inline constexpr SettingField kChampsAtmosphere[] = {
    {"densite", "atmosphere.densite", kMembre<&DevelopParams::atmosphere, &AtmosphereSettings::densite>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Haze density"},
    {"etendue", "atmosphere.etendue", kMembre<&DevelopParams::atmosphere, &AtmosphereSettings::etendue>, 86, 0, 100, 1, "", 86,
     kAucunGroupe, "Haze reach"},
    {"teinte", "atmosphere.teinte", kMembre<&DevelopParams::atmosphere, &AtmosphereSettings::teinte>, 210, 0, 360, 1, "°", 210,
     kAucunGroupe, "Haze hue"},
    {"saturation", "atmosphere.saturation", kMembre<&DevelopParams::atmosphere, &AtmosphereSettings::saturation>, 16, 0, 100, 1, "", 16,
     kAucunGroupe, "Haze saturation"},
};

// "detourage": the background blur, beside the subject mask, background
// mode and colour (written by hand, with the group's condition).
inline constexpr SettingField kChampsDetourage[] = {
    {"flou", "detourage.flou", kMembre<&DevelopParams::detourage, &DetourageSettings::flou>, 50, 0, 100, 1, "", 50,
     kAucunGroupe, "Background blur", nullptr, EcritureChamp::SiModifie},
};

// "accent": its dose, beside the analysis and the corrections it found
// (written by hand, with the group's condition).
inline constexpr SettingField kChampsAccent[] = {
    {"intensite", "accent.intensite", kMembre<&DevelopParams::accent, &AccentSettings::intensite>, 0, 0, 100, 1, "", 0,
     kAucunGroupe, "Global enhancement",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Amélioration globale"), EcritureChamp::SiModifie},
};

// Every table with its JSON group, in the order the record declares them.
inline constexpr SettingFieldGroup kGroupesChamps[] = {
    {"wb", kChampsBalanceBlancs},
    {"tone", kChampsTons},
    {"presence", kChampsPresence},
    {"parametricCurve", kChampsCourbeParametrique},
    {"colorGrading", kChampsEtalonnageCouleur},
    {"splitToning", kChampsVirage},
    {"calibration", kChampsCalibration},
    {"cameraProfile", kChampsProfilAppareil},
    {"profilLook", kChampsProfilLook},
    {"grain", kChampsGrain},
    {"vignette", kChampsVignette},
    {"filmSim", kChampsSimulationFilm},
    {"halation", kChampsHalation},
    {"diffusion", kChampsDiffusion},
    {"detail", kChampsDetail},
    {"defringe", kChampsDefringe},
    {"captureSharpen", kChampsNetteteCapture},
    {"renderCurve", kChampsCourbeRendu},
    {"geometry", kChampsGeometrie},
    {"negative", kChampsNegatif},
    {"matchLook", kChampsAccordModele},
    {"portrait", kChampsPortrait},
    {"paysage", kChampsPaysage},
    {"relief", kChampsRelief},
    {"lumiereProfondeur", kChampsLumiereProfondeur},
    {"atmosphere", kChampsAtmosphere},
    {"detourage", kChampsDetourage},
    {"accent", kChampsAccent},
};

// The numbers of one targeted colour, an element of the list
// "targetedColors" (written by hand with its group): rows of the edit panel
// only. Their owner reaches them through the selected element, so they have
// no member (never call ref or value on them) and belong to no table above.
inline constexpr SettingField kChampsCouleurCiblee[] = {
    {"hueShift", "targetedColor.hueShift", nullptr, 0, -100, 100, 1, "", 0, GroupeCouleur, "Hue shift",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Teinte")},
    {"satShift", "targetedColor.satShift", nullptr, 0, -100, 100, 1, "", 0, GroupeCouleur, "Saturation shift",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Saturation")},
    {"lumShift", "targetedColor.lumShift", nullptr, 0, -100, 100, 1, "", 0, GroupeCouleur, "Luminance shift",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Luminosité")},
    {"uniHue", "targetedColor.uniHue", nullptr, 0, 0, 100, 1, "", 0, GroupeCouleur, "Hue uniformity",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Uniformité teinte")},
    {"uniChroma", "targetedColor.uniChroma", nullptr, 0, 0, 100, 1, "", 0, GroupeCouleur, "Chroma uniformity",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Uniformité chroma")},
    {"uniLum", "targetedColor.uniLum", nullptr, 0, 0, 100, 1, "", 0, GroupeCouleur, "Luminance uniformity",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Uniformité luminosité")},
    {"hueRange", "targetedColor.hueRange", nullptr, 30, 1, 180, 1, "", 30, GroupeCouleur, "Hue range",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Étendue teinte")},
    {"satRange", "targetedColor.satRange", nullptr, 30, 0, 100, 1, "", 30, GroupeCouleur, "Saturation range",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Étendue saturation")},
    {"lumRange", "targetedColor.lumRange", nullptr, 30, 0, 100, 1, "", 30, GroupeCouleur, "Luminance range",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Étendue luminosité")},
    {"softness", "targetedColor.softness", nullptr, 50, 0, 100, 1, "", 50, GroupeCouleur, "Softness",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Adoucissement")},
    {"variance", "targetedColor.variance", nullptr, 50, 0, 100, 1, "", 50, GroupeCouleur, "Variance",
     VANTOREL_LIBELLE("vantorel::DevelopView", "Variance")},
};

// The row of a setting by its id, at compile time: a name no row holds does
// not compile. Mappings and stages name their fields through it.
consteval const SettingField& champReglage(std::string_view id) {
    for (const SettingFieldGroup& g : kGroupesChamps)
        for (const SettingField& f : g.fields)
            if (std::string_view(f.id) == id) return f;
    throw "no develop setting of that name";
}

// The row of a setting by its id, among the tables above and the targeted
// colour's, or null.
const SettingField* trouverChampReglage(std::string_view id);

// The row an edit-panel slider reads its label, range, step and default
// from. Throws std::invalid_argument for an id no row holds, or whose row has
// no panel label: a slider named wrongly is a fault of the program.
const SettingField& champLignePanneau(std::string_view id);

// Whether any of the fields differs between a and b (a NaN always differs).
bool champsDifferent(std::span<const SettingField> fields, const DevelopParams& a, const DevelopParams& b);
bool champsDifferent(std::span<const SettingField* const> fields, const DevelopParams& a, const DevelopParams& b);

// Whether any of the fields is away from its neutral value.
bool champsActifs(std::span<const SettingField* const> fields, const DevelopParams& p);
bool champsActifs(std::span<const SettingField> fields, const DevelopParams& p);

// Whether any of the fields is away from its default value.
bool champsModifies(std::span<const SettingField> fields, const DevelopParams& p);

// Copies from source into target every field of every table whose group bit
// is in mask.
void copierChamps(DevelopParams& target, const DevelopParams& source, unsigned mask);

}  // namespace vantorel::engine
