/*
 * Prepares the camera rendering of one RAW file as JSON text inside a CameraProfile. The file is
 * opened and unpacked, its white balance gives a matrix W, and the sensor cells are averaged in
 * W-space; a fit to the embedded JPEG then competes with a fall-back built from the file's colour
 * matrix or spectral data. Model matrices are multiplied by the inverse of W before the fit and
 * the chosen one by W after it, so both steps must use the same balance. Failures inside travel as
 * exceptions and become false plus a message at the entry points.
 */
#include "engine/ops/camera/camera_preparation.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_guard.h"
#include "engine/decode/raw/sensor_read.h"
#include "engine/ops/camera/camera_fit.h"
#include "engine/ops/camera/camera_model.h"
#include "engine/ops/camera/camera_model_files.h"
#include "engine/ops/camera/camera_profile_fit.h"
#include "engine/ops/camera/camera_proxy.h"
#include "engine/ops/camera/camera_recipes.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/ops/camera/camera_spectral.h"
#include "engine/ops/camera/camera_tone_eval.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/decode/dng_jxl.h"

namespace vantorel::engine::ops {

namespace preparation {

namespace {


// Linear sRGB to Rec. 2020.
constexpr Matrice3 kSrgbVersRec2020{0.6274039149284363,   0.3292830288410187,  0.04331306740641594,
                                    0.06909728795289993,  0.9195404052734375,  0.011362316086888313,
                                    0.016391439363360405, 0.08801330626010895, 0.8955952525138855};
// Linear sRGB to XYZ.
constexpr Matrice3 kSrgbVersXyz{0.4123907992659595,  0.35758433938387796, 0.1804807884018343,
                                0.21263900587151036, 0.7151686787677559,  0.07219231536073371,
                                0.01933081871559185, 0.11919477979462599, 0.9505321522496607};
// XYZ to Rec. 2020.
constexpr Matrice3 kXyzVersRec2020{1.7166512588685727,   -0.3556708312185293,  -0.2533662894235137,
                                   -0.6666843662424942,  1.6164812578203633,   0.015768547488639765,
                                   0.017639860554147516, -0.04277061689236752, 0.942103120149307};
// XYZ to cone responses, row by row. The adaptation scales colours in this space, then returns
// through the inverse.
constexpr Matrice3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
// Cone responses of the D65 white M · (1, 1, 1).
constexpr std::array<double, 3> kConesD65{0.9413791793313069, 1.0404363829787235, 1.089766595744681};

// Memory LibRaw may take for one file, as the decoder allows.
constexpr unsigned kPreparationMemoireBrutMo = 4096;

// Camera whose calibration gains are looked up under another camera's name.
struct ReferenceModele {
    const char* modele;
    const char* reference;
};
// One lookup is enough: no name on the right also appears on the left. An added row must keep
// this, as the result is not looked up again.
constexpr ReferenceModele kReferences[] = {
    {"ILCE-7M4", "ILCE-7CM2"},  {"ILCE-7M3", "ILCE-7C"},    {"ILCE-7RM5", "ILCE-7RM4"}, {"ILCE-7RM4A", "ILCE-7RM4"},
    {"ILCE-5100", "ILCE-6000"}, {"ILCE-6100", "ILCE-6600"}, {"ILCE-6400", "ILCE-6600"}, {"ZV-E10", "ILCE-6600"},
    {"ILCE-6300", "ILCE-6600"}, {"ILCE-6500", "ILCE-6600"}, {"X-E1", "X-Pro1"},         {"X-M1", "X-Pro1"},
    {"X-T3", "X-S10"},          {"X-T4", "X-S10"},          {"X-Pro3", "X-S10"},        {"X100V", "X-S10"},
    {"X-S20", "X-S10"},         {"X-T30", "X-S10"},         {"Q-P", "Q (Typ 116)"},     {"SL2", "Q2"},
};

// Gains keyed by reference name, so a camera listed in kReferences is found here under its
// reference and not its own name.
struct GainsModele {
    const char* reference;
    std::array<double, 3> gains;
};
// X-E1, for example, maps to X-Pro1 and takes 0.9, 0.96, 0.9. References without a row, such as
// X-S10 or Q2, get unit gains.
constexpr GainsModele kGains[] = {
    {"EOS 5D Mark III", {1.035, 1.0, 1.034}}, {"ILCE-6000", {1.02, 1.02, 1.0171}}, {"ILCE-6600", {1.02, 0.98, 1.0}},
    {"ILCE-7RM4", {0.98, 0.96, 0.96}},        {"GR IIIx", {1.0003, 0.96, 0.96}},   {"Q (Typ 116)", {0.92, 0.96, 0.96}},
    {"X-E3", {0.934, 1.0, 1.066}},            {"X-E4", {0.9398, 0.96, 1.055}},     {"X-Pro1", {0.9, 0.96, 0.9}},
    {"X100S", {0.9212, 0.9216, 0.882}},
};

}  // namespace

// Exact, case-sensitive match. A model without a row is its own reference, which is how X100S
// reaches its gains directly. mappe may be null; otherwise it is written on both paths, so the
// caller need not preset it.
std::string modeleDeReference(const std::string& modele, bool* mappe) {
    for (const auto& r : kReferences) {
        if (modele == r.modele) {
            if (mappe) *mappe = true;
            return r.reference;
        }
    }
    if (mappe) *mappe = false;
    return modele;
}

// W: undoes the multipliers, reads the result as linear sRGB, adapts the resulting white to D65
// and converts to Rec. 2020. The arguments must be finite and above 0, which the caller checks,
// since they are used as divisors. With r = g = b = 1 the adaptation is nearly the identity and W
// is close to the plain sRGB to Rec. 2020 matrix.
Matrice3 matriceContexteBalance(double r, double g, double b) {
    const std::array<double, 3> c{1.0 / r, 1.0 / g, 1.0 / b};
    // XYZ of a balanced neutral (1, 1, 1) once the multipliers are undone: the white to adapt
    // from. It is scaled to Y = 1 so that the adaptation changes its colour and not its luminance.
    std::array<double, 3> blanc = mat3::apply(kSrgbVersXyz, c);
    const double y = blanc[1];
    for (double& v : blanc) v /= y;
    const std::array<double, 3> cones = mat3::apply(kBradford, blanc);
    const Matrice3 bradfordInverse = *mat3::inverse(kBradford, kDeterminantMinBoitier);
    const Matrice3 adaptation =
        mat3::product(bradfordInverse, mat3::product(mat3::diagonal(kConesD65[0] / cones[0], kConesD65[1] / cones[1],
                                                                    kConesD65[2] / cones[2]),
                                                     kBradford));
    const Matrice3 w = mat3::product(kXyzVersRec2020,
                                     mat3::product(adaptation, mat3::product(kSrgbVersXyz, mat3::diagonal(c[0], c[1], c[2]))));
    // Neutral maps to grey, so the three row sums are nearly equal and a third of the total is the
    // level of that grey. Dividing by it makes W carry (1, 1, 1) to about (1, 1, 1), keeping
    // exposure independent of the balance.
    double somme = 0;
    for (double v : w) somme += v;
    Matrice3 resultat{};
    for (int k = 0; k < 9; ++k) resultat[k] = w[k] / (somme / 3.0);
    return resultat;
}

// Unit gains for an unknown reference, so the caller needs no special case.
std::array<double, 3> gainsParModele(const std::string& reference) {
    for (const auto& g : kGains)
        if (reference == g.reference) return g.gains;
    return {1, 1, 1};
}

// The frame is left, top, right, bottom as fractions of the image. A mirror also swaps the two
// edges, which keeps left below right and top below bottom. The transposition must come after the
// mirrors: with flip 6, {0.1, 0, 0.9, 0.8} becomes {0.1, 0.2, 0.9, 1}, then {0.2, 0.1, 1, 0.9}.
std::array<double, 4> orienterCadre(std::array<double, 4> c, int flip) {
    if (flip & 1) c = {1 - c[2], c[1], 1 - c[0], c[3]};
    if (flip & 2) c = {c[0], 1 - c[3], c[2], 1 - c[1]};
    if (flip & 4) c = {c[1], c[0], c[3], c[2]};
    return c;
}

}  // namespace preparation

namespace {

using Json = nlohmann::json;
using namespace preparation;

// Releases the buffers of the open file before the object itself; a null pointer is accepted.
struct PrepLibRawLibere {
    void operator()(LibRaw* r) const {
        if (r) r->recycle();
        delete r;
    }
};

std::string prepErreurLibRaw(int code) { return libraw_strerror(code); }

// Nine row-major entries as three nested rows.
Json prepMatriceJson(const Matrice3& m) {
    return Json::array({Json::array({m[0], m[1], m[2]}), Json::array({m[3], m[4], m[5]}),
                        Json::array({m[6], m[7], m[8]})});
}

// The whole preparation; throws std::runtime_error with the French reason.
CameraProfile prepPreparer(const std::string& chemin, std::string& resume, bool lectureDirecte) {
    // Declared before the LibRaw object, which reads through it, so that it is destroyed after
    // that object.
    garde::FluxSurveille flux(chemin);
    std::unique_ptr<LibRaw, PrepLibRawLibere> raw(new LibRaw(0));
    raw->imgdata.params.max_raw_memory_mb = kPreparationMemoireBrutMo;
    const libraw_data_t& d = raw->imgdata;

    // 1. Open, with the EXIF callback that catches the Sony DRO mode.
    int dro = -1;
    // Must be set before the open, during which the metadata is parsed. dro stays -1 when the
    // callback finds nothing.
    raw->set_exifparser_handler(&rappelDroSony, &dro);
    TamponDng tamponJxl;
    // Turns a refusal into an exception. The buffer lives outside the lambda, so it outlasts the
    // call and serves both places that may need it.
    auto ouvrirJxl = [&]() {
        std::string message;
        if (!ouvrirDngJxlBoitier(*raw, chemin, tamponJxl, &message)) throw std::runtime_error(message);
    };
    if (!flux.valid()) throw std::runtime_error("Ouverture capteur : " + prepErreurLibRaw(LIBRAW_IO_ERROR));
    int rc = raw->open_datastream(&flux);
    bool avecJxl = false;
    // LibRaw may refuse a file at the open or only at the unpack. avecJxl records that the JPEG XL
    // route was taken, so it is not tried a second time.
    if (rc == LIBRAW_FILE_UNSUPPORTED) {
        ouvrirJxl();
        avecJxl = true;
    } else if (rc != LIBRAW_SUCCESS) {
        throw std::runtime_error("Ouverture capteur : " + prepErreurLibRaw(rc));
    }
    // 2. Unpack: uncompressed 16-bit DNG data read by the row pool (left for
    // the decode that follows), anything else by LibRaw. The read runs whole,
    // as a preparation is kept once made.
    std::shared_ptr<const LectureCapteurDirecte> directe;
    if (!avecJxl && lectureDirecte) {
        const ScopedRowCancel sansAnnulation(nullptr);
        directe = lireCapteurDirect(*raw, chemin, false);
    }
    if (directe == nullptr) {
        // Counting runs during the unpack alone, so header reads at the open do not pass for
        // sensor data in the check below. The JPEG XL route is exempt from that check, its second
        // unpack being uncounted.
        flux.remettreAZero();
        flux.compter(true);
        rc = raw->unpack();
        flux.compter(false);
        if (rc == LIBRAW_FILE_UNSUPPORTED && !avecJxl) {
            ouvrirJxl();
            avecJxl = true;
            rc = raw->unpack();
        }
        if (rc != LIBRAW_SUCCESS) throw std::runtime_error("Lecture capteur : " + prepErreurLibRaw(rc));
        // A file with the headers of a RAW but no sensor data would leave LibRaw's
        // buffer uninitialised.
        if (!avecJxl && garde::donneesCapteurAbsentes(*raw, flux.octetsLus()))
            throw std::runtime_error("Lecture capteur : " + prepErreurLibRaw(LIBRAW_DATA_ERROR));
    }
    // Borrowed pointer: directe or LibRaw owns the samples, so it must not be used once directe
    // has been moved away at the end.
    const unsigned short* echantillons = directe != nullptr ? directe->image() : d.rawdata.raw_image;

    // 3, 4. Make, model and reference model.
    const std::string marque = d.idata.make;
    const std::string modele = d.idata.model;
    bool mappe = false;
    const std::string reference = modeleDeReference(modele, &mappe);
    // 5. DRO mode from the file itself.
    if (dro < 0 && (marque == "Sony" || marque == "SONY")) dro = lireDroSony(chemin);

    // 6. Usable sensor data.
    const bool mosaique = echantillons != nullptr &&
                          (d.idata.filters > 999 || (d.idata.filters == 9 && d.idata.colors == 3));
    // Images that already hold three or four components per pixel, with no mosaic to interpolate.
    const bool couleur = d.rawdata.color3_image != nullptr || d.rawdata.color4_image != nullptr;
    if ((!mosaique && !couleur) || d.sizes.width < 20 || d.sizes.height < 20 ||
        !(d.color.black < d.color.maximum))
        throw std::runtime_error("Données capteur non prises en charge par la préparation v13");

    // 7. White balance.
    double r = d.color.cam_mul[0];
    // Averages the two greens when the fourth multiplier is given: 1.0 and 1.02 yield 1.01. At
    // zero it means absent, and averaging it in would halve the green.
    double g = d.color.cam_mul[3] > 0 ? (d.color.cam_mul[1] + d.color.cam_mul[3]) / 2.0 : d.color.cam_mul[1];
    double b = d.color.cam_mul[2];
    // Without as-shot multipliers, the daylight ones, as the decoders take
    // them: the fit to the embedded JPEG then finds the camera's balance.
    if (!(std::min({r, g, b}) > 0)) {
        r = d.color.pre_mul[0];
        g = d.color.pre_mul[1];
        b = d.color.pre_mul[2];
    }
    const double plusPetit = std::min({r, g, b});
    // std::min can pass over a NaN that is not its first element, so the smallest value being
    // positive proves nothing about the others; hence the separate finite tests, which also stop
    // infinities.
    if (!(plusPetit > 0) || !std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
        throw std::runtime_error("Balance boîtier absente");
    // Only ratios matter from here on: 2048, 1024, 1536 become 2, 1, 1.5, with the smallest
    // multiplier at exactly 1.
    r /= plusPetit;
    g /= plusPetit;
    b /= plusPetit;

    // 8. Camera to sRGB.
    Matrice3 camVersSrgb{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) camVersSrgb[i * 3 + j] = d.color.rgb_cam[i][j];
        // With four colours the second green's column is folded into the first, because the
        // balance above holds a single green.
        if (d.idata.colors == 4) camVersSrgb[i * 3 + 1] += d.color.rgb_cam[i][3];
    }

    // 9, 10. Colour context and input matrix.
    const Matrice3 w = matriceContexteBalance(r, g, b);
    // A matrix M meant for balanced camera values becomes M · W⁻¹ to act on the W-space cells, and
    // the product with W in step 18 restores M. A singular W would leave no way between the two.
    const std::optional<Matrice3> wInverseCalcule = mat3::inverse(w, kDeterminantMinBoitier);
    const std::optional<Matrice3> entreeCalculee =
        mat3::inverse(mat3::product(kSrgbVersRec2020, camVersSrgb), kDeterminantMinBoitier);
    if (!wInverseCalcule || !entreeCalculee) throw std::runtime_error("Contexte couleur singulier");
    const Matrice3 wInverse = *wInverseCalcule;
    // Linear Rec. 2020 back to balanced camera values, the inverse of the file's own colour
    // conversion.
    Matrice3 entree = *entreeCalculee;

    // 11. Crop, in the oriented image.
    const int largeur = d.sizes.width;
    const int hauteur = d.sizes.height;
    // The whole visible image is the default; an inset crop replaces it only if it lies fully
    // inside. Inset positions count from the raw frame's corner, so the margins come off first:
    // left 44 with a margin of 32 gives x0 = 12, and a width of 5988 then just fits 6000.
    int x0 = 0, y0 = 0, lc = largeur, hc = hauteur;
    const libraw_raw_inset_crop_t& encart = d.sizes.raw_inset_crop;
    if (encart.cwidth != 0 && encart.cheight != 0 && encart.cleft >= d.sizes.left_margin &&
        encart.ctop >= d.sizes.top_margin) {
        const int ex = encart.cleft - d.sizes.left_margin;
        const int ey = encart.ctop - d.sizes.top_margin;
        if (ex + encart.cwidth <= largeur && ey + encart.cheight <= hauteur) {
            x0 = ex;
            y0 = ey;
            lc = encart.cwidth;
            hc = encart.cheight;
        }
    }
    // Only these stored fractions are turned; x0, y0, lc and hc stay in sensor orientation for the
    // proxy passes.
    const std::array<double, 4> cadre =
        orienterCadre({double(x0) / largeur, double(y0) / hauteur, double(x0 + lc) / largeur,
                       double(y0 + hc) / hauteur},
                      d.sizes.flip);

    // 12. Sensor proxy; the input matrix follows the white-level fraction.
    ProxyBoitier proxy;
    // Must precede the JPEG pass, which completes the same proxy. The direct samples are passed
    // along because LibRaw has not unpacked in that case.
    const double fractionBlanc = passeCapteurBoitier(*raw, CadreCapteur{x0, y0, lc, hc}, Rvb{r, g, b}, w, proxy,
                                                   directe != nullptr ? echantillons : nullptr);
    for (double& v : entree) v *= fractionBlanc;

    // 13. Fall-back: the file's own colour matrix, in the balance context
    // (an identity there would read camera values as sRGB).
    ModeleBoitier repli;
    // The file's camera to Rec. 2020 conversion, moved to W-space like the other candidates.
    repli.matrix = mat3::product(mat3::product(kSrgbVersRec2020, camVersSrgb), wInverse);
    repli.tone = tonBoitierParDefaut();
    repli.origin = "repli-neutre";
    repli.model = modele;
    repli.valid = true;

    // 14. Spectral fall-back: the sRGB primaries through the spectral profile.
    if (const MatricesBoitier* ligne = trouverMatricesSpectrales(marque, modele);
        ligne != nullptr && matricesSpectralesMesurees(*ligne)) {
        // Replaces only the matrix and origin of the fall-back; its default tone, model and
        // validity stay.
        const dcp::DcpProfile spectral = profilDcpSpectral(*ligne);
        // Pixel k is column k of the sRGB to Rec. 2020 matrix, in other words primary k. The three
        // rendered pixels are therefore read back below as the columns of a matrix.
        ImageF32 primaires(3, 1);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) primaires.data[k * 3 + i] = static_cast<float>(kSrgbVersRec2020[i * 3 + k]);
        CameraProfile temporaire;
        temporaire.dcp = "spectral";
        // With the identity here, the sRGB primaries stand for the pure camera channels.
        temporaire.camToSrgb = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        temporaire.wbMul = {r, g, b};
        applyCameraProfileDcp(primaires, temporaire, spectral, true);
        Matrice3 p{};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[i * 3 + k] = primaires.data[k * 3 + i];
        repli.matrix = mat3::product(p, wInverse);
        repli.origin = "repli-spectral";
    }

    // 15. Per-camera model, brought into the balance context.
    ModeleBoitier parBoitier = trouverModeleBoitier(modele);
    if (parBoitier.valid) parBoitier.matrix = mat3::product(parBoitier.matrix, wInverse);

    // 16. Fit to the embedded JPEG.
    ModeleBoitier resultat;
    // A missing, unreadable or non-JPEG preview is no error: resultat stays invalid and the
    // fall-back is used.
    if (raw->unpack_thumb() == LIBRAW_SUCCESS && d.thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG &&
        d.thumbnail.thumb != nullptr && d.thumbnail.tlength > 0) {
        if (passeJpegBoitier(d.thumbnail.thumb ? reinterpret_cast<const std::uint8_t*>(d.thumbnail.thumb) : nullptr,
                             d.thumbnail.tlength, lc, hc, proxy))
            resultat = ajusterSequenceJpeg(proxy, parBoitier.valid ? &parBoitier : nullptr, repli, dro);
    }
    // 17.
    diagnostiquerProxyBoitier(proxy, d.sizes.flip, modele, {r, g, b}, wInverse);

    // 18. Final model, applying to white-balanced camera values.
    ModeleBoitier final = resultat.valid ? resultat : repli;
    final.model = modele;
    // Cancels the W⁻¹ put in earlier. For the neutral fall-back this gives back the file's own
    // conversion, up to rounding.
    final.matrix = mat3::product(final.matrix, w);

    // 19-21. The prepared object. The model already is the camera's own
    // rendering (fitted to its JPEG) or the file's colours: the finishing
    // adds no contrast, vibrance or saturation of its own; recipes and
    // overrides may still set them.
    const std::array<double, 3> gains = gainsParModele(reference);
    Json objet = Json::object();
    objet["version"] = 13;
    objet["model"] = modele;
    objet["origine"] = final.origin;
    objet["matrix"] = prepMatriceJson(final.matrix);
    objet["entree"] = prepMatriceJson(entree);
    objet["crop"] = Json::array({cadre[0], cadre[1], cadre[2], cadre[3]});
    objet["dro"] = dro;
    objet["tone"] = ecrireCourbeBoitier(final.tone);
    objet["contraste"] = 0.0;
    objet["vibrance"] = 0.0;
    objet["saturation"] = 0.0;
    objet["gainRouge"] = gains[0];
    objet["gainVert"] = gains[1];
    objet["gainBleu"] = gains[2];
    // The key is left out when the model has no table.
    if (!final.hueSat.data.empty()) objet["hue_sat"] = ecrireTableTeinte(final.hueSat);

    // 22, 23. Calibration recipes, then the file overrides.
    appliquerRecettesBoitier(objet, modele, reference, mappe);
    // Runs last on the same object, so a value it writes replaces one from the fit or the recipes.
    appliquerSurchargesBoitier(objet, modele);

    // 24, 25. Compact text, keys in byte order.
    std::string texte = objet.dump();
    diagnostiquerJsonBoitier(texte);

    // 26, 27. Checked, then written.
    CameraProfile profil;
    // Moves the text out, so the diagnostic above has to come first.
    profil.boitierTramevoile = std::move(texte);
    chargerEtatBoitier(profil);
    profil.dcp.clear();
    profil.camToSrgb = camVersSrgb;
    profil.wbMul = {r, g, b};
    profil.baselineExposure = 0;
    profil.compensationBlanc = 0;
    resume = modele + " : " + objet.value("origine", std::string());
    // Left until nothing more can fail in the steps above, so a preparation that throws earlier
    // hands over no samples. directe is null here when LibRaw did the unpacking.
    if (lectureDirecte) laisserLectureCapteur(std::move(directe));
    return profil;
}

// Common body of both entry points. *profile is written only after complete success and otherwise
// keeps its content. message, which may be null, receives the summary or the reason for failure; a
// null profile returns false without touching it.
bool prepPreparerVers(const std::string& rawPath, CameraProfile* profile, std::string* message, bool lectureDirecte) {
    if (profile == nullptr) return false;
    try {
        std::string resume;
        CameraProfile prepare = prepPreparer(rawPath, resume, lectureDirecte);
        *profile = std::move(prepare);
        if (message) *message = std::move(resume);
        return true;
    } catch (const std::exception& e) {
        if (message) *message = e.what();
    }
    return false;
}

}  // namespace

// Tries the direct sensor read and leaves its samples for the decode that follows.
bool preparerRenduBoitier(const std::string& rawPath, CameraProfile* profile, std::string* message) {
    return prepPreparerVers(rawPath, profile, message, true);
}

// Same preparation with LibRaw doing the unpacking: no direct read is tried and nothing is left
// for a later decode.
bool preparation::preparerParLibRaw(const std::string& rawPath, CameraProfile* profile, std::string* message) {
    return prepPreparerVers(rawPath, profile, message, false);
}

// Prepares into a local profile so that a failure leaves params untouched. The profile and the
// render version change together, 13 being the version written in the prepared object.
bool poserRenduBoitier(DevelopParams* params, const std::string& rawPath, std::string* message) {
    if (params == nullptr) return false;
    CameraProfile profil;
    if (!preparerRenduBoitier(rawPath, &profil, message)) return false;
    params->cameraProfile = std::move(profil);
    params->renderVersion = 13;
    return true;
}

}  // namespace vantorel::engine::ops
