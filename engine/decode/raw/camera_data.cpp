/*
 * Reads facts about a RAW sensor through LibRaw, each entry point with a LibRaw object of its own
 * and no shared state. The colour reader stops at the metadata, the white compensation unpacks to
 * find the largest visible sample, and the sensor reader copies the Bayer samples once a chain of
 * refusals has passed. Both readers take their multipliers from one balance helper, so they choose
 * between camera and daylight values alike. A failure comes back as an empty optional, with a
 * French message when the caller gave an error pointer.
 */
#include "engine/decode/raw/camera_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include "engine/decode/raw/raw_guard.h"

namespace vantorel {

namespace {

// French texts of the mosaic-DNG export: a no-break space before ":".
#define CAMERA_DATA_NBSP "\u00a0"

bool cameraDataFail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// The multipliers of the shared white-balance rule, red, green, blue, not
// normalised; *duFichier tells whether the camera's own ones were used.
void cameraDataBalance(const libraw_colordata_t& c, bool vertParDefaut, double out[3], bool* duFichier) {
    // One missing multiplier rejects the whole camera set, since mixing camera and daylight values
    // would give a balance that belongs to neither.
    const bool boitier = c.cam_mul[0] > 0 && c.cam_mul[1] > 0 && c.cam_mul[2] > 0;
    const float* m = boitier ? c.cam_mul : c.pre_mul;
    double vert = m[1];
    if (vertParDefaut && !(vert > 0)) vert = 1;
    // A fourth entry of 0 means no separate second green. With greens 1.00 and 1.04 the result is
    // 1.02.
    if (m[3] > 0 && std::fabs(double(m[3]) - vert) > 1e-6) vert = (vert + m[3]) / 2;
    out[0] = m[0];
    out[1] = vert;
    out[2] = m[2];
    if (duFichier != nullptr) *duFichier = boitier;
}

// Scales the smallest multiplier to 1: {2.0, 0.8, 1.6} becomes {2.5, 1, 2}. A smallest value of 0
// or below returns false and leaves m untouched, which also keeps the division defined.
bool cameraDataNormaliser(double m[3]) {
    const double plusPetit = std::min({m[0], m[1], m[2]});
    if (!(plusPetit > 0)) return false;
    for (int i = 0; i < 3; ++i) m[i] /= plusPetit;
    return true;
}

}  // namespace

std::optional<CouleurBoitier> lireCouleurBoitier(const std::string& path, std::string* error) {
    auto raw = std::make_unique<LibRaw>(0);
    const int rc = garde::fichierOrdinaire(path) ? raw->open_file(path.c_str()) : LIBRAW_IO_ERROR;
    if (rc != LIBRAW_SUCCESS) {
        cameraDataFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    const auto& d = raw->imgdata;
    CouleurBoitier out;
    double somme = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = d.color.rgb_cam[i][j];
            // With four colours the second green has its own column. Folding it into the first
            // gives the matrix a single green input: 0.6 and 0.5 become 1.1, the response when
            // both greens hold the same value.
            if (j == 1 && d.idata.colors == 4) v += d.color.rgb_cam[i][3];
            out.matrice[i][j] = v;
            somme += std::fabs(v);
        }
    // Absolute values are summed so that positive and negative coefficients cannot cancel; a sum
    // near 0 then means an empty matrix.
    if (somme < 1e-9) {
        cameraDataFail(error, "matrice couleur du boîtier inconnue (LibRaw sans profil pour ce fichier)");
        return std::nullopt;
    }
    cameraDataBalance(d.color, true, out.balanceBoitier, nullptr);
    if (!cameraDataNormaliser(out.balanceBoitier)) {
        cameraDataFail(error, "balance des blancs du fichier illisible");
        return std::nullopt;
    }
    // Daylight multipliers are optional: when one of the three is not above 0, balanceJour keeps
    // its {1, 1, 1} and the call still succeeds.
    const float* jour = d.color.pre_mul;
    if (std::min({jour[0], jour[1], jour[2]}) > 0) {
        double j[3] = {jour[0], jour[1], jour[2]};
        if (jour[3] > 0 && std::fabs(double(jour[3]) - j[1]) > 1e-6) j[1] = (j[1] + jour[3]) / 2;
        if (cameraDataNormaliser(j)) std::copy(j, j + 3, out.balanceJour);
    }
    // LibRaw 0.20 reads the tag without setting its parsed-field flag; it
    // marks an absent tag with -999.
    const float base = d.color.dng_levels.baseline_exposure;
    const bool lue = (d.color.dng_levels.parsedfields & LIBRAW_DNGFM_BASELINEEXPOSURE) != 0 || base > -998.0f;
    // The finite test is still needed after the -998 threshold, because positive infinity passes
    // it.
    if (d.idata.dng_version != 0 && lue && std::isfinite(base)) {
        out.aExpositionBase = true;
        out.expositionBase = base;
    }
    out.marque = d.idata.make;
    out.modele = d.idata.model;
    return out;
}

std::optional<double> compensationBlancDecodeur(const std::string& path) {
    auto raw = std::make_unique<LibRaw>(0);
    if (!garde::fichierOrdinaire(path) || raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return std::nullopt;
    if (raw->unpack() != LIBRAW_SUCCESS) return std::nullopt;
    const auto& d = raw->imgdata;
    const unsigned short* image = d.rawdata.raw_image;
    const auto& s = d.sizes;
    const size_t stride = s.raw_pitch != 0 ? s.raw_pitch / 2 : s.raw_width;
    if (image == nullptr || stride == 0) return 0.0;
    // The visible area is cut to what the raw buffer holds past its margins. A negative count
    // makes the loops run zero times and dMax stays 0, which ends in 0 EV.
    const int rows = std::min<int>(s.height, int(s.raw_height) - int(s.top_margin));
    const int cols = std::min<int>(s.width, int(stride) - int(s.left_margin));
    unsigned dMax = 0;
    for (int y = 0; y < rows; ++y) {
        const unsigned short* row = image + size_t(y + s.top_margin) * stride + s.left_margin;
        for (int x = 0; x < cols; ++x) dMax = std::max<unsigned>(dMax, row[x]);
    }
    const double dm = dMax, m = d.color.maximum, b = d.color.black;
    // With black 512, maximum 15872 and largest sample 14336 the ratio is 13824 / 15360 = 0.9, so
    // about -0.15 EV; the result is never positive because dm is below m. The comparisons with
    // black keep the logarithm's argument above 0.
    if (dm < m && dm > 0.75 * m && dm > b && m > b) return std::log2((dm - b) / (m - b));
    return 0.0;
}

// LibRaw's XYZ-to-camera matrix. LibRaw leaves cam_xyz empty for a DNG and
// keeps the file's own ColorMatrix tags in dng_color: take the D65 one when
// there is one, else the second (usually daylight), else the first.
static void cameraDataMatriceXyz(const libraw_colordata_t& c, float out[3][3]) {
    const auto nonNulle = [](const float m[4][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (m[i][j] != 0.0f && std::isfinite(m[i][j])) return true;
        return false;
    };
    const float(*m)[3] = c.cam_xyz;
    if (!nonNulle(c.cam_xyz)) {
        const int d65 = c.dng_color[0].illuminant == 21 ? 0 : c.dng_color[1].illuminant == 21 ? 1 : -1;
        if (d65 >= 0 && nonNulle(c.dng_color[d65].colormatrix)) m = c.dng_color[d65].colormatrix;
        else if (nonNulle(c.dng_color[1].colormatrix)) m = c.dng_color[1].colormatrix;
        else if (nonNulle(c.dng_color[0].colormatrix)) m = c.dng_color[0].colormatrix;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = m[i][j];
}

std::optional<DonneesCapteur> lireDonneesCapteur(const std::string& path, std::string* error) {
    // The stream is declared before the LibRaw object that reads from it, so it is destroyed after
    // it; the reverse order would leave LibRaw with a dangling stream.
    garde::FluxSurveille flux(path);
    auto raw = std::make_unique<LibRaw>(0);
    bool erreurDonnees = false;
    detail::installerRappelDonnees(*raw, &erreurDonnees);
    const int ouvert = flux.valid() ? raw->open_datastream(&flux) : LIBRAW_IO_ERROR;
    if (ouvert != LIBRAW_SUCCESS) {
        cameraDataFail(error, "ouverture impossible" CAMERA_DATA_NBSP ": " + detail::messageLibRaw(ouvert));
        return std::nullopt;
    }
    const auto& d = raw->imgdata;
    const std::string nom = std::string(d.idata.make) + " " + d.idata.model;
    const unsigned filtres = d.idata.filters;
    // The pattern is judged from the metadata first, so an unsuitable sensor is refused before the
    // costly unpack. LibRaw uses 0 for no mosaic, 9 for X-Trans and other small values for special
    // layouts; a Bayer pattern is a large bit mask.
    if (filtres == 0) {
        cameraDataFail(error, "Ce fichier (" + nom +
                                  ") ne porte pas de mosaïque Bayer (capteur Foveon, monochrome ou données "
                                  "déjà dématricées)" CAMERA_DATA_NBSP ": le DNG mosaïque ne s'applique pas.");
        return std::nullopt;
    }
    if (filtres == 9) {
        cameraDataFail(error, "Le capteur de ce boîtier (" + nom +
                                  ") est un X-Trans, de motif 6 × 6" CAMERA_DATA_NBSP
                                  ": le DNG mosaïque ne décrit que les capteurs Bayer 2 × 2.");
        return std::nullopt;
    }
    if (filtres < 1000) {
        cameraDataFail(error, "La mosaïque de ce boîtier (" + nom +
                                  ") n'est pas un motif Bayer 2 × 2" CAMERA_DATA_NBSP
                                  ": le DNG mosaïque ne s'applique pas.");
        return std::nullopt;
    }
    for (int i = 0; i < 4 && d.idata.cdesc[i] != 0; ++i) {
        const char l = d.idata.cdesc[i];
        if (l != 'R' && l != 'G' && l != 'B') {
            cameraDataFail(error, "Les filtres de ce capteur (" + nom +
                                      ") ne sont pas rouge, vert et bleu" CAMERA_DATA_NBSP
                                      ": le DNG mosaïque ne s'applique pas.");
            return std::nullopt;
        }
    }
    if (d.idata.colors != 3 && d.idata.colors != 4) {
        cameraDataFail(error, "Nombre de canaux inattendu pour ce capteur (" + nom + ").");
        return std::nullopt;
    }
    flux.remettreAZero();
    // Counting is on only around unpack, after a reset, so octetsLus() excludes the header bytes
    // read while opening. donneesCapteurAbsentes below receives that number.
    flux.compter(true);
    const int rc = raw->unpack();
    flux.compter(false);
    if (rc != LIBRAW_SUCCESS) {
        cameraDataFail(error, "lecture des données RAW impossible" CAMERA_DATA_NBSP ": " +
                                  detail::messageLibRaw(rc));
        return std::nullopt;
    }
    // A success code from unpack does not prove the data complete, so the flag handed to the data
    // callback and the byte count are checked too.
    if (erreurDonnees || garde::donneesCapteurAbsentes(*raw, flux.octetsLus())) {
        cameraDataFail(error, detail::kMessageDonneesIncompletes);
        return std::nullopt;
    }
    const unsigned short* image = d.rawdata.raw_image;
    if (image == nullptr) {
        cameraDataFail(error, "Les données de ce capteur (" + nom +
                                  ") ne sont pas une mosaïque Bayer 16 bits" CAMERA_DATA_NBSP
                                  ": le DNG mosaïque ne s'applique pas.");
        return std::nullopt;
    }
    const auto& s = d.sizes;
    if (s.width < 2 || s.height < 2) {
        cameraDataFail(error, "zone visible du capteur trop petite");
        return std::nullopt;
    }
    if (garde::finCapteurConstante(*raw)) {
        cameraDataFail(error, detail::kMessageFinConstante);
        return std::nullopt;
    }

    DonneesCapteur out;
    int comptes[3] = {0, 0, 0};
    // The scan goes row by row, so the reference site in the top-left 2 x 2 block is stored before
    // a later site is compared with it: (0, 2) is checked against (0, 0). Sixteen rows and columns
    // expose patterns with a longer period than two.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            int couleur = raw->fcol(r, c);
            if (couleur == 3) couleur = 1;
            if (couleur < 0 || couleur > 2) {
                cameraDataFail(error, "motif CFA illisible pour ce capteur (" + nom + ")");
                return std::nullopt;
            }
            if (r < 2 && c < 2) {
                out.cfa[r][c] = uint32_t(couleur);
                ++comptes[couleur];
            } else if (uint32_t(couleur) != out.cfa[r & 1][c & 1]) {
                cameraDataFail(error, "La mosaïque de ce boîtier (" + nom +
                                          ") ne se répète pas tous les 2 × 2 pixels" CAMERA_DATA_NBSP
                                          ": le DNG mosaïque ne s'applique pas.");
                return std::nullopt;
            }
        }
    if (comptes[0] != 1 || comptes[1] != 2 || comptes[2] != 1) {
        cameraDataFail(error, "La mosaïque de ce boîtier (" + nom +
                                  ") n'est pas un motif Bayer RVVB" CAMERA_DATA_NBSP
                                  ": le DNG mosaïque ne s'applique pas.");
        return std::nullopt;
    }

    const unsigned* cblack = d.color.cblack;
    const int motifLignes = int(cblack[4]);
    const int motifColonnes = int(cblack[5]);
    const bool motif = motifLignes > 0 && motifColonnes > 0;
    // The table must repeat with both the 2 x 2 colours and the file's black pattern, hence the
    // least common multiple: a pattern of 3 rows needs 6, one of 4 needs 4.
    out.lignesMotifNoir = motif ? std::lcm(2, motifLignes) : 2;
    out.colonnesMotifNoir = motif ? std::lcm(2, motifColonnes) : 2;
    if (out.lignesMotifNoir > 16 || out.colonnesMotifNoir > 16) {
        cameraDataFail(error, "motif de niveaux de noir trop grand pour ce capteur (" + nom + ")");
        return std::nullopt;
    }
    out.niveauxNoir.resize(size_t(out.lignesMotifNoir) * out.colonnesMotifNoir);
    for (int r = 0; r < out.lignesMotifNoir; ++r)
        for (int c = 0; c < out.colonnesMotifNoir; ++c) {
            // Per-colour blacks are indexed by LibRaw's own colour (second green 3).
            double v = double(d.color.black) + cblack[raw->fcol(r, c) & 3];
            // The pattern values start at entry 6, row by row. For a 2 x 2 pattern, site (3, 2)
            // reads entry 6 + 1 * 2 + 0 = 8.
            if (motif) v += cblack[6 + (r % motifLignes) * motifColonnes + (c % motifColonnes)];
            out.niveauxNoir[size_t(r) * out.colonnesMotifNoir + c] = float(v);
        }

    out.largeur = s.width;
    out.hauteur = s.height;
    out.niveauBlanc = d.color.maximum;
    cameraDataMatriceXyz(d.color, out.camXyz);
    double balance[3];
    cameraDataBalance(d.color, false, balance, &out.balanceDuFichier);
    for (int i = 0; i < 3; ++i) out.balanceTelleQuelle[i] = float(balance[i]);
    out.flip = s.flip;
    out.marque = d.idata.make;
    out.modele = d.idata.model;

    const size_t stride = s.raw_pitch != 0 ? s.raw_pitch / 2 : s.raw_width;
    // The copy below has no bounds check of its own, so the visible area plus its margins must fit
    // the raw buffer here. A top margin of 20 with 4000 visible rows needs at least 4020 raw rows.
    if (size_t(s.top_margin) + s.height > s.raw_height || size_t(s.left_margin) + s.width > stride) {
        cameraDataFail(error, detail::kMessageDonneesIncompletes);
        return std::nullopt;
    }
    out.echantillons.resize(size_t(s.width) * s.height);
    // Rows are copied one at a time because the raw stride includes margins that the packed output
    // leaves out; the 2 is the size of a sample in bytes.
    for (int y = 0; y < s.height; ++y)
        std::memcpy(out.echantillons.data() + size_t(y) * s.width,
                    image + size_t(y + s.top_margin) * stride + s.left_margin, size_t(s.width) * 2);
    return out;
}

#undef CAMERA_DATA_NBSP

}  // namespace vantorel
