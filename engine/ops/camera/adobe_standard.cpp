/*
 * Renders Rec. 2020 pixels in place through an exposure ramp, an optional look table and callback,
 * then a tone curve, working in ProPhoto between two matrices. The ramp and darkening coefficients
 * are computed once per image and only read afterwards, so the row workers share them without
 * locking. The other functions prepare a render: they find the profile file, derive settings from
 * it, and decide between version 12 and a copy lowered to version 9. The pixel pass does not check
 * the version, so that decision has to come first.
 */
#include "engine/ops/camera/adobe_standard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/compute/engine_options.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/camera/dcp_pixel.h"

namespace vantorel::engine::ops {

namespace {

// Prepared exposure ramp and darkening curve.
struct AdobeRampe {
    // Black level, slope above it, half-width of the toe centred on the black level, and the toe's
    // quadratic coefficient.
    double noir = 0, pente = 1, rayon = 0, facteur = 0;
    bool negative = false;
    // The darkening curve: slope s of its straight part, then the parabola a x^2 + b x + c.
    double s = 1, a = 0, b = 0, c = 0;
};

AdobeRampe adobePreparer(double e, double noir) {
    if (!std::isfinite(e)) e = 0;
    if (!std::isfinite(noir)) noir = 0;
    AdobeRampe r;
    // Positive exposure lowers the input that reaches white: e = 1 gives 0.5. Negative exposure
    // leaves it at 1, since the darkening curve handles that side.
    const double blanc = 1.0 / std::exp2(std::max(e, 0.0));
    // Stopping at 0.99 of white keeps the divisor of the slope above zero.
    r.noir = std::clamp(noir, 0.0, 0.99 * blanc);
    r.pente = 1.0 / (blanc - r.noir);
    // The half-noir limit keeps the toe's start at or above noir / 2, so an input of 0 stays 0.
    // With e = 0 and noir = 0.0015 the radius is 0.00075 and the toe runs from 0.00075 to 0.00225.
    r.rayon = std::min(0.0625 / r.pente, 0.5 * r.noir);
    // With this factor the toe meets the line at noir + rayon in both value (pente * rayon) and
    // slope (pente). A zero radius has no toe, hence the guard on the division.
    r.facteur = r.rayon > 0 ? r.pente / (4.0 * r.rayon) : 0.0;
    if (e < 0) {
        r.negative = true;
        r.s = std::exp2(e);
        // These coefficients make the parabola pass through (1, 1) and join the line at 0.25 with
        // equal value and slope. For e = -1: s = 0.5, a = 0.889, b = c = 0.056, and both pieces
        // give 0.125 at 0.25.
        r.a = (1.0 - r.s) * 16.0 / 9.0;
        r.b = r.s - 0.5 * r.a;
        r.c = 1.0 - r.a - r.b;
    }
    return r;
}

inline float adobeRampe(const AdobeRampe& r, float x) {
    const double c = x;
    if (c <= r.noir - r.rayon) return 0.0f;
    if (c >= r.noir + r.rayon) return float(std::min((c - r.noir) * r.pente, 1.0));
    const double d = c - (r.noir - r.rayon);
    return float(r.facteur * d * d);
}

inline float adobeAssombrir(const AdobeRampe& r, float x) {
    const double v = x;
    return float(v <= 0.25 ? r.s * v : (r.a * v + r.b) * v + r.c);
}

inline float adobeTon(const AdobeRampe& r, float x) {
    return courbeAdobeParDefaut(r.negative ? adobeAssombrir(r, x) : x);
}

// Curves only the largest and smallest channels, then puts the middle one back at the same
// fraction between them: in (0.8, 0.5, 0.2) it stays halfway.
void adobeTonTeinteGardee(const AdobeRampe& r, float* rgb) {
    const float R = rgb[0], G = rgb[1], B = rgb[2];
    // The tie rules give ih and il different indices whenever hi > lo, even with two equal
    // channels, so 3 - ih - il is the remaining one.
    const int ih = (B > R && B > G) ? 2 : (R < G ? 1 : 0);
    const int il = (B < R && B < G) ? 2 : (G < R ? 1 : 0);
    const float hi = rgb[ih], lo = rgb[il];
    if (hi > lo) {
        const int im = 3 - ih - il;
        const float mid = rgb[im];
        const float th = adobeTon(r, hi), tl = adobeTon(r, lo);
        rgb[ih] = th;
        rgb[il] = tl;
        rgb[im] = tl + (th - tl) * (mid - lo) / (hi - lo);
    } else {
        rgb[0] = rgb[1] = rgb[2] = adobeTon(r, lo);
    }
}

inline void adobeMatrice(const std::array<float, 9>& m, const float* in, float* out) {
    out[0] = m[0] * in[0] + m[1] * in[1] + m[2] * in[2];
    out[1] = m[3] * in[0] + m[4] * in[1] + m[5] * in[2];
    out[2] = m[6] * in[0] + m[7] * in[1] + m[8] * in[2];
}

std::string adobeMinuscules(std::string s) {
    // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
    // be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool adobeFinitPar(const std::string& s, const std::string& fin) {
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

}  // namespace

float courbeAdobeParDefaut(float x) {
    // Written as a negation so that NaN also gives 0 and never reaches the index conversion.
    if (!(x > 0.0f)) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    const float p = 1024.0f * x;
    // At most 1023, so the sample at i + 1 stays within the 1025 entries.
    const int i = std::min(int(p), 1023);
    const float f = p - float(i);
    return kCourbeAdobeParDefaut[std::size_t(i)] * (1.0f - f) + kCourbeAdobeParDefaut[std::size_t(i) + 1] * f;
}

// Repeats the ramp arithmetic of adobePreparer; change both together, or single values will no
// longer agree with the rendered image.
float rampeExpositionAdobe(float x, double exposition, double noir) {
    const double blanc = 1.0 / std::exp2(std::max(exposition, 0.0));
    AdobeRampe r;
    r.noir = std::clamp(noir, 0.0, 0.99 * blanc);
    r.pente = 1.0 / (blanc - r.noir);
    r.rayon = std::min(0.0625 / r.pente, 0.5 * r.noir);
    r.facteur = r.rayon > 0 ? r.pente / (4.0 * r.rayon) : 0.0;
    return adobeRampe(r, x);
}

float expositionNegativeCourbe(float x, double exposition) {
    if (!(exposition < 0)) return x;
    AdobeRampe r;
    r.s = std::exp2(exposition);
    r.a = (1.0 - r.s) * 16.0 / 9.0;
    r.b = r.s - 0.5 * r.a;
    r.c = 1.0 - r.a - r.b;
    return adobeAssombrir(r, x);
}

void applyRenduAdobeStandard(ImageF32& image, const ReglagesRenduAdobe& reglages) {
    if (image.width <= 0 || image.height <= 0) return;
    const AdobeRampe rampe = adobePreparer(reglages.exposition, reglages.noir);
    const dcp::TableHsv* t = reglages.tableLook;
    const bool avecLook = t != nullptr && t->valide();
    const dcp::pixel::TablePrete look = avecLook ? dcp::pixel::preparer(*t) : dcp::pixel::TablePrete{};
    const std::size_t w = std::size_t(image.width);
    const simd::Niveau niveau = simd::niveau();
    auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.row(y);
            // Eight pixels at a time: the look table in lanes, the rest per pixel.
            for (std::size_t x = 0; x < w; x += 8) {
                // The last group may be short: a width of 20 gives 8, 8 and 4, and the unused
                // lanes stay inactive.
                const int n = int(std::min<std::size_t>(8, w - x));
                simd::F8 R{}, G{}, B{};
                simd::I8 actif{};
                for (int l = 0; l < n; ++l) {
                    const float* q = px + 3 * l;
                    // Skipping here leaves actif at 0 for the lane, so the second loop neither
                    // calls the callback nor writes the pixel.
                    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) continue;
                    float pp[3];
                    adobeMatrice(kRec2020VersProPhoto, q, pp);
                    for (float& c : pp) c = adobeRampe(rampe, std::max(c, 0.0f));
                    R[l] = pp[0], G[l] = pp[1], B[l] = pp[2];
                    actif[l] = -1;
                }
                if (avecLook) dcp::pixel::appliquer8(look, 1.0f, R, G, B, actif, niveau);
                for (int l = 0; l < n; ++l) {
                    if (!actif[l]) continue;
                    float pp[3] = {R[l], G[l], B[l]};
                    // The callback sees exposed ProPhoto values after the look table, before
                    // darkening and the tone curve.
                    if (reglages.rappelLook != nullptr) reglages.rappelLook(reglages.donneesLook, pp);
                    for (float& c : pp) c = dcp::pixel::unite(c);
                    adobeTonTeinteGardee(rampe, pp);
                    adobeMatrice(kProPhotoVersRec2020, pp, px + 3 * l);
                }
                px += 3 * n;
            }
        }
    };
    parallelForRows(image.height, lignes);
}

// The returned tableLook points into profil, so the profile must outlive every use of these
// settings.
ReglagesRenduAdobe reglagesRenduAdobe(const CameraProfile& camera, const dcp::DcpProfile& profil) {
    ReglagesRenduAdobe r;
    r.exposition = profil.baselineExposureOffset + camera.baselineExposure + camera.compensationBlanc;
    r.noir = profil.defaultBlackRender == 1 ? 0.0 : 0.0015;
    r.tableLook = profil.lookTable.valide() ? &profil.lookTable : nullptr;
    return r;
}

bool renduAdobeStandardUtilisable(const DevelopParams& params) {
    if (params.renderVersion != 12 || params.renderCurveMode != 0 || params.cameraProfile.dcp.empty()) return false;
    double somme = 0;
    for (double c : params.cameraProfile.camToSrgb) somme += std::abs(c);
    // A matrix of zeros counts as absent, and the negated test rejects a NaN sum too. The profile
    // is loaded only after these cheaper checks.
    if (!(somme > 1e-9)) return false;
    const auto profil = dcp::acquire(params.cameraProfile.dcp);
    return profil != nullptr && (profil->hasColorMatrix1 || profil->hasColorMatrix2);
}

// The result refers to one of the two arguments, so both must outlive it; copie is written only
// when the version is lowered.
const DevelopParams& paramsRenduEffectifs(const DevelopParams& source, DevelopParams& copie) {
    if (source.renderVersion != 12) return source;
    if (source.renderCurveMode != 1) {
        if (renduAdobeStandardUtilisable(source)) return source;
        static std::mutex mutex;
        static std::set<std::string> signales;
        const std::string& chemin = source.cameraProfile.dcp;
        bool nouveau;
        {
            std::lock_guard lock(mutex);
            // True only the first time a path is inserted. The empty path is one entry, so all
            // photos without a profile share a single message. The lock covers just the set, not
            // the printing.
            nouveau = signales.insert(chemin).second;
        }
        if (nouveau) {
            const std::string message =
                chemin.empty()
                    ? std::string("Rendu fidèle à Adobe Standard indisponible : aucun profil DCP Adobe Standard "
                                  "n'est posé sur la photo. Rendu en version 9.")
                    : "Rendu fidèle à Adobe Standard indisponible : profil DCP introuvable ou illisible (" + chemin +
                          "). Rendu en version 9.";
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
    copie = source;
    copie.renderVersion = 9;
    return copie;
}

std::string cheminAdobeStandardPour(const std::string& marque, const std::string& modele) {
    namespace fs = std::filesystem;
    if (modele.empty()) return {};
    std::vector<fs::path> dossiers;
    const std::string& home = engineOptions().home;
    const bool avecHome = !home.empty();
    if (avecHome)
        dossiers.push_back(fs::path(home) / "Library/Application Support/Adobe/CameraRaw/CameraProfiles/Adobe Standard");
    dossiers.emplace_back("/Library/Application Support/Adobe/CameraRaw/CameraProfiles/Adobe Standard");
    dossiers.emplace_back(
        "/Applications/Adobe Lightroom Classic/Adobe Lightroom Classic.app/Contents/Resources/CameraProfiles/Adobe "
        "Standard");
    // The program's own data folder on Linux, after the Camera Raw ones.
    const std::string& xdg = engineOptions().xdgDataHome;
    fs::path donnees;
    // A relative XDG path is ignored in favour of the home folder.
    if (!xdg.empty() && xdg[0] == '/')
        donnees = xdg;
    else if (avecHome)
        donnees = fs::path(home) / ".local/share";
    if (!donnees.empty()) dossiers.push_back(donnees / "Ardelune/Ardelune Studio/CameraProfiles/Adobe Standard");

    std::string fabricant = adobeMinuscules(marque);
    if (!fabricant.empty()) fabricant[0] = char(std::toupper(static_cast<unsigned char>(fabricant[0])));
    // "SONY" with "ILCE-7M3" gives "Sony ILCE-7M3 Adobe Standard.dcp". This exact name is tried in
    // all folders, in order, before any folder is listed.
    const std::string nom = (fabricant.empty() ? modele : fabricant + " " + modele) + " Adobe Standard.dcp";
    std::error_code ec;
    for (const fs::path& d : dossiers)
        if (fs::is_regular_file(d / nom, ec)) return (d / nom).string();
    // The fallback ignores case and make. The leading space stops a model from matching the tail
    // of a longer word.
    const std::string suffixe = adobeMinuscules(" " + modele + " adobe standard.dcp");
    for (const fs::path& d : dossiers) {
        if (!fs::is_directory(d, ec)) continue;
        fs::directory_iterator it(d, ec), fin;
        // Passing ec makes a listing error end this folder's scan without throwing; the search
        // then moves to the next folder.
        for (; !ec && it != fin; it.increment(ec))
            if (adobeFinitPar(adobeMinuscules(it->path().filename().string()), suffixe)) return it->path().string();
    }
    return {};
}

double expositionDeBaseAdobe(const std::string& marque, const std::string& modele, bool connue, double valeur) {
    if (connue && std::isfinite(valeur)) return valeur;
    const std::string m = adobeMinuscules(marque);
    // rfind(text, 0) == 0 tests the beginning only, so "Sony Corporation" matches, and a model
    // such as "ILCE-7RM3A" also gets 0.1.
    if (m.rfind("sony", 0) == 0) return adobeMinuscules(modele).rfind("ilce-7rm3", 0) == 0 ? 0.1 : 0.35;
    if (m.rfind("canon", 0) == 0) return 0.25;
    return 0;
}

}  // namespace vantorel::engine::ops
