// Built-in calibration texts of the camera-matched rendering, set by set, in
// the order each set is searched. Every text is a compact JSON object whose
// "model" names the reference model it belongs to:
//   exports calibrations   an exports calibration object
//                          ("ardelune-exports-polynome-v1": "format", "model",
//                          "powers", "weights", optional
//                          "continuationHautesLumieresSaturees")
//   validated recipes      "model", "calibrationExports", "correctionResiduelleExports"
//   transposed recipes     "model", "calibrationExports" (optional), "correctionResiduelleExports"
//   residual corrections   a residual correction object
//                          ("ardelune-exports-residuel-lab-v1": "format", "model",
//                          "shape" [9,13,13], "origin" [0,-96,-96], "step" [12.5,16,16],
//                          "delta" 1521 triples)
//   loop recipes           {"model":"<model>", then any of the loop keys
//   colour-match recipes   {"model":"<model>", then any of the colour-match keys
// The texts are measured calibration data. A model whose text has not been
// supplied keeps an empty one: the search skips it, so that camera is
// rendered without that recipe.

#include "engine/ops/camera/camera_recipes.h"

namespace vantorel::engine::ops {

namespace camrecettes_donnees {

struct Texte {
    const char* modele;
    const char* json;
};

constexpr Texte kCalibrationsExports[] = {
    {"EOS 5D Mark III", ""}, {"ILCE-6600", ""}, {"ILCE-7CM2", ""}, {"ILCE-7CR", ""}, {"ILCE-7RM3", ""}, {"ILCE-7RM4", ""},
};

constexpr Texte kRecettesValidees[] = {
    {"EOS 5D Mark III", ""}, {"ILCE-6600", ""}, {"ILCE-7CM2", ""}, {"ILCE-7CR", ""}, {"ILCE-7RM3", ""}, {"ILCE-7RM4", ""},
};

constexpr Texte kRecettesTransposees[] = {
    {"ILCE-7C", ""}, {"ILCE-7CR", ""}, {"ILCE-7M2", ""}, {"ILCE-7RM3", ""}, {"ILCE-7RM4", ""}, {"Q2", ""}, {"Q (Typ 116)", ""},
};

constexpr Texte kCorrectionsResiduelles[] = {
    {"EOS 5D Mark III", ""}, {"DC-S5M2X", ""}, {"ILCE-6000", ""}, {"ILCE-6600", ""},
    {"GR IIIx", ""},         {"X-E3", ""},     {"X-E4", ""},      {"X-S10", ""},
};

constexpr Texte kRecettesBoucle[] = {
    {"ILCE-7C", ""},   {"X100S", ""},    {"X-S10", ""},     {"X-E4", ""},     {"X-E3", ""},     {"Q (Typ 116)", ""},
    {"Q2", ""},        {"ILCE-7RM3", ""}, {"ILCE-7RM4", ""}, {"ILCE-7M2", ""}, {"DC-S5M2X", ""}, {"ILCE-6000", ""},
    {"ILCE-6600", ""}, {"GR IIIx", ""},  {"ILCE-7CR", ""},  {"X-Pro1", ""},
};

constexpr Texte kRecettesColorMatch[] = {
    {"ILCE-7M2", ""},  {"DC-S5M2X", ""},    {"X-E3", ""},      {"X-E4", ""},  {"ILCE-7RM3", ""}, {"X100S", ""},
    {"ILCE-7CR", ""},  {"GR IIIx", ""},     {"ILCE-6600", ""}, {"Q (Typ 116)", ""}, {"ILCE-6000", ""}, {"X-S10", ""},
    {"Q2", ""},        {"X-Pro1", ""},      {"ILCE-7C", ""},   {"ILCE-7RM4", ""}, {"EOS 5D Mark III", ""}, {"M8", ""},
};

template <std::size_t N>
std::vector<std::string_view> fournis(const Texte (&textes)[N]) {
    std::vector<std::string_view> r;
    for (const Texte& t : textes)
        if (*t.json != '\0') r.emplace_back(t.json);
    return r;
}

}  // namespace camrecettes_donnees

const RecettesBoitier& recettesBoitierIntegrees() {
    using namespace camrecettes_donnees;
    static const RecettesBoitier recettes{fournis(kCalibrationsExports),    fournis(kRecettesValidees),
                                          fournis(kRecettesTransposees),    fournis(kCorrectionsResiduelles),
                                          fournis(kRecettesBoucle),         fournis(kRecettesColorMatch)};
    return recettes;
}

}  // namespace vantorel::engine::ops
