/*
 * Reads, writes and applies a set of colour adjustments: a shadow tint, shifts of three primaries
 * and shifts of six hue ranges. Checked JSON becomes an EtalonnageFinBoitier, from which
 * EtalonnageFinPrepare derives a matrix and float copies once, to be read by all rows. Pixels go
 * through two stages in order, a matrix in linear light and then the hue ranges on encoded values.
 * Both stages exist twice, in double precision in appliquer and in lanes for appliquerRapide and
 * appliquerLigne, so a change to one has to be carried to the other. Two mutex-guarded stores keep
 * prepared adjustments and text comparisons between calls.
 */
#include "engine/ops/camera/fine_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/fast_math.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"
#include "engine/model/json_bounds.h"

namespace vantorel::engine::ops {

namespace finecal_detail {

using json = nlohmann::json;

[[noreturn]] void echouer(const std::string& m) { throw std::runtime_error(m); }

void exigerObjet(const json& v, const std::string& niveau) {
    if (!v.is_object()) echouer("Étalonnage fin : objet attendu pour " + niveau);
}

// Refuses unknown keys, so that a misspelt name raises an error instead of being silently ignored.
template <std::size_t N>
void clesPermises(const json& v, const std::string& niveau, const std::array<const char*, N>& permises) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (std::none_of(permises.begin(), permises.end(), [&](const char* p) { return it.key() == p; }))
            echouer("Étalonnage fin : clé inconnue « " + it.key() + " » dans " + niveau);
    }
}

// A missing key leaves sortie as it was, which is how defaults survive. The bounds are inclusive:
// 100 is accepted, 100.5 throws.
void lireNombre(const json& objet, const char* cle, double& sortie) {
    const auto it = objet.find(cle);
    if (it == objet.end()) return;
    if (!it->is_number()) echouer(std::string("Étalonnage fin : « ") + cle + " » n'est pas un nombre");
    const double v = it->get<double>();
    // The finiteness test is needed because NaN > 100 is false and would let NaN through.
    if (!std::isfinite(v) || std::fabs(v) > 100.0)
        echouer(std::string("Étalonnage fin : « ") + cle + " » hors de [-100, 100]");
    sortie = v;
}

// sRGB to linear, 0.5 giving about 0.214. The clamp keeps the base of the power positive; the
// power itself runs in single precision, which limits the accuracy of the double result.
double decoder(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : static_cast<double>(std::pow(static_cast<float>((v + 0.055) / 1.055), 2.4f));
}

// Inverse of decoder, with the exponent 1 / 2.4; values outside [0, 1] are cut first.
double encoder(double c) {
    if (c < 0) c = 0;
    c = std::min(c, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * static_cast<double>(std::pow(static_cast<float>(c), 0.41666666f)) - 0.055;
}

// Smooth ramp for q in [0, 1], flat at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5.
double lisserFin(double q) { return q * q * (3.0 - 2.0 * q); }

std::mutex& mutexCache() {
    static std::mutex m;
    return m;
}
// Keyed by the whole profile text. A null value is a valid entry: it records that the text holds
// no adjustment, which saves parsing it again. Access needs mutexCache.
std::map<std::string, std::shared_ptr<const EtalonnageFinPrepare>>& cache() {
    static std::map<std::string, std::shared_ptr<const EtalonnageFinPrepare>> c;
    return c;
}

// One remembered answer for an ordered pair of texts; the swapped pair is a separate entry.
struct Comparaison {
    std::string a, b;
    bool reponse;
};
std::mutex& mutexComparaisons() {
    static std::mutex m;
    return m;
}
// Oldest answer at the front; access needs mutexComparaisons.
std::deque<Comparaison>& comparaisons() {
    static std::deque<Comparaison> d;
    return d;
}

// Tells whether two JSON texts are equal once the keys in kAval are set aside. A parse error, a
// non-object or excessive depth answers false, the cautious result.
bool comparerTextes(const std::string& ta, const std::string& tb) {
    try {
        json a = json::parse(ta), b = json::parse(tb);
        // Comparing recurses: too deep counts as different.
        if (!a.is_object() || !b.is_object() || !jsonProfondeurAuPlus(a) || !jsonProfondeurAuPlus(b)) return false;
        // Erased from the top level alone: a key of the same name inside a nested object still
        // takes part in the comparison.
        static const char* const kAval[] = {"gainRouge", "gainVert", "gainBleu", "contraste", "vibrance",
                                            "saturation", "hautesLumieres", "blancs", "colorMatch",
                                            "equilibreRouges", "equilibreVerts", "equilibreRougeVert",
                                            "correctionResiduelleExports", "etalonnageFin", "surcharge",
                                            "champLocal", "boucle", "renduValide", "origine"};
        for (const char* cle : kAval) {
            a.erase(cle);
            b.erase(cle);
        }
        // Here the content is ignored but the presence counts: two texts with different
        // calibrationExports can match, while one with and one without cannot.
        const bool dansA = a.erase("calibrationExports") > 0;
        const bool dansB = b.erase("calibrationExports") > 0;
        if (dansA != dansB) return false;
        return a == b;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace finecal_detail

using namespace finecal_detail;

// Strict reader: a wrong type, an unknown key or an out-of-range number throws, and no partial
// result is returned. Sections and fields may be left out, in which case they keep the struct's
// initial values.
EtalonnageFinBoitier lireEtalonnageFin(const nlohmann::json& objet) {
    exigerObjet(objet, "etalonnageFin");
    clesPermises(objet, "etalonnageFin", std::array<const char*, 4>{"format", "ombresTeinte", "primaires", "teintes"});
    const auto format = objet.find("format");
    // The type is tested before get, so a format that is not a string gives this message and not a
    // library type error.
    if (format == objet.end() || !format->is_string() || format->get<std::string>() != kFormatEtalonnageFin)
        echouer(std::string("Étalonnage fin : format attendu ") + kFormatEtalonnageFin);
    EtalonnageFinBoitier e;
    lireNombre(objet, "ombresTeinte", e.ombresTeinte);
    if (const auto p = objet.find("primaires"); p != objet.end()) {
        exigerObjet(*p, "primaires");
        clesPermises(*p, "primaires", kNomsPrimaires);
        // Slot i follows the order of kNomsPrimaires and later becomes column i of the matrix, so
        // reordering the names would move the settings to another channel.
        for (std::size_t i = 0; i < kNomsPrimaires.size(); ++i) {
            const auto q = p->find(kNomsPrimaires[i]);
            if (q == p->end()) continue;
            exigerObjet(*q, kNomsPrimaires[i]);
            clesPermises(*q, kNomsPrimaires[i], std::array<const char*, 2>{"teinte", "saturation"});
            lireNombre(*q, "teinte", e.primaires[i][0]);
            lireNombre(*q, "saturation", e.primaires[i][1]);
        }
    }
    if (const auto t = objet.find("teintes"); t != objet.end()) {
        exigerObjet(*t, "teintes");
        clesPermises(*t, "teintes", kNomsPlages);
        // Slot i is also the index into kCentres, so the names have to stay in the order of those
        // hue centres.
        for (std::size_t i = 0; i < kNomsPlages.size(); ++i) {
            const auto q = t->find(kNomsPlages[i]);
            if (q == t->end()) continue;
            exigerObjet(*q, kNomsPlages[i]);
            clesPermises(*q, kNomsPlages[i], std::array<const char*, 3>{"teinte", "saturation", "luminance"});
            // Inner slots are 0 for hue, 1 for saturation and 2 for luminance; both pixel forms
            // rely on these positions.
            lireNombre(*q, "teinte", e.plages[i][0]);
            lireNombre(*q, "saturation", e.plages[i][1]);
            lireNombre(*q, "luminance", e.plages[i][2]);
        }
    }
    return e;
}

// Leaves out zero fields and the sections they would empty, so a neutral adjustment is written as
// its format key alone.
nlohmann::json ecrireEtalonnageFin(const EtalonnageFinBoitier& e) {
    json o{{"format", kFormatEtalonnageFin}};
    if (e.ombresTeinte != 0) o["ombresTeinte"] = e.ombresTeinte;
    json primaires = json::object();
    for (std::size_t i = 0; i < 3; ++i) {
        json p = json::object();
        if (e.primaires[i][0] != 0) p["teinte"] = e.primaires[i][0];
        if (e.primaires[i][1] != 0) p["saturation"] = e.primaires[i][1];
        if (!p.empty()) primaires[kNomsPrimaires[i]] = p;
    }
    if (!primaires.empty()) o["primaires"] = primaires;
    json plages = json::object();
    for (std::size_t i = 0; i < 6; ++i) {
        json p = json::object();
        if (e.plages[i][0] != 0) p["teinte"] = e.plages[i][0];
        if (e.plages[i][1] != 0) p["saturation"] = e.plages[i][1];
        if (e.plages[i][2] != 0) p["luminance"] = e.plages[i][2];
        if (!p.empty()) plages[kNomsPlages[i]] = p;
    }
    if (!plages.empty()) o["teintes"] = plages;
    return o;
}

// Derives everything the pixel loops need, so that they read constant data. The matrix is built
// one column per primary, then normalised by rows.
EtalonnageFinPrepare::EtalonnageFinPrepare(const EtalonnageFinBoitier& e) : valeurs(e) {
    // The shadow tint belongs to the matrix stage because it works on the same linear values; a
    // tint alone therefore runs that stage with an identity matrix, up to rounding.
    primairesActives = e.ombresTeinte != 0;
    for (const auto& p : e.primaires)
        for (double v : p) primairesActives = primairesActives || v != 0;
    for (const auto& p : e.plages)
        for (double v : p) teintesActives = teintesActives || v != 0;
    neutre = !primairesActives && !teintesActives;
    constexpr double w[3] = {couleur::kLumaRd, couleur::kLumaGd, couleur::kLumaBd};
    const double racine3 = std::sqrt(3.0);
    for (int i = 0; i < 3; ++i) {
        // A setting of 100 turns the primary by 30 degrees, -50 by -15.
        const double theta = e.primaires[i][0] / 100.0 * 30.0 * M_PI / 180.0;
        const double s = 1.0 + e.primaires[i][1] / 100.0;
        const double co = std::cos(theta), si = std::sin(theta);
        double v[3];
        // The pure primary minus its grey part w[i], scaled by the saturation. At -100, s is 0 and
        // the column is left as plain grey.
        for (int c = 0; c < 3; ++c) v[c] = ((c == i ? 1.0 : 0.0) - w[i]) * s;
        for (int r = 0; r < 3; ++r) {
            double somme = 0;
            for (int c = 0; c < 3; ++c) {
                double m;
                // Rotation about the grey axis (1, 1, 1). The three cases are the diagonal, the
                // next channel and the previous one; a positive angle turns red towards green. At
                // theta = 0 it is the identity.
                if (r == c) m = co + (1.0 - co) / 3.0;
                else if (c == (r + 1) % 3) m = (1.0 - co) / 3.0 - si / racine3;
                else m = (1.0 - co) / 3.0 + si / racine3;
                somme += m * v[c];
            }
            // Puts back the grey part, which neither the rotation nor the saturation has touched.
            matricePrimaires[r * 3 + i] = somme + w[i];
        }
    }
    for (int r = 0; r < 3; ++r) {
        // Dividing each row by its sum makes (1, 1, 1) map to itself, so whites and greys keep no
        // cast whatever the settings. A sum near zero is left alone because the division would
        // blow up.
        const double somme = matricePrimaires[r * 3] + matricePrimaires[r * 3 + 1] + matricePrimaires[r * 3 + 2];
        if (std::fabs(somme) > 1e-9)
            for (int c = 0; c < 3; ++c) matricePrimaires[r * 3 + c] /= somme;
    }
    // The lanes work in float; appliquer keeps using the double matrix.
    for (int i = 0; i < 9; ++i) matriceF_[i] = static_cast<float>(matricePrimaires[i]);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) plagesF_[i][c] = static_cast<float>(e.plages[i][c]);
    // All constant factors of the tint's exponent in one: a setting of 100 gives 0.075.
    ombresF_ = static_cast<float>(e.ombresTeinte * 0.15 / 100.0 * 0.5);
}

namespace finecal_detail {

// 2^(-k p) for the octaves k = 0..15 of the sRGB transfers' powers.
struct Octaves {
    float decodage[16];
    float encodage[16];
};
// Filled once during static initialisation. Entry 1 is about 0.189 to decode and 0.749 to encode.
const Octaves kOctaves = [] {
    Octaves o{};
    for (int k = 0; k < 16; ++k) {
        o.decodage[k] = static_cast<float>(std::exp2(-2.4 * k));
        o.encodage[k] = static_cast<float>(std::exp2(-k / 2.4));
    }
    return o;
}();

// The single-precision form on several pixels at a time (4 lanes, or 8 with
// AVX2), one pixel per lane, selects standing for branches: every lane does
// the same IEEE operations whatever the lane count, so the one-pixel form
// (one lane of four) gives the same bits. No division where a product or a
// polynomial does: the transfers' powers are an octave table and a polynomial,
// the hue angle takes one division. Always inlined into the AVX2 function:
// no 32-byte vector crosses a call.
template <class V>
struct Lanes {
    using I = fastmath::IntOf<V>;
    static ARL_SIMD_INLINE V bc(float v) { return V{} + v; }
    static ARL_SIMD_INLINE V sel(I m, V a, V b) { return simd::select<V>(m, a, b); }
    // v < lo ? lo : (v > hi ? hi : v): NaN passes.
    static ARL_SIMD_INLINE V borner(V v, float lo, float hi) { return sel(v < lo, bc(lo), sel(v > hi, bc(hi), v)); }
    // std::clamp(v, lo, hi): v < lo ? lo : (hi < v ? hi : v).
    static ARL_SIMD_INLINE V serrer(V v, float lo, float hi) { return sel(v < lo, bc(lo), sel(hi < v, bc(hi), v)); }

    // Correctly rounded square root (the instruction, four lanes at a time).
    static ARL_SIMD_INLINE V racine(V v) { return simd::racine(v); }
    // t[k & 15] in each lane.
    static ARL_SIMD_INLINE V lireOctave(const float* t, I k) {
        if constexpr (sizeof(V) == 32) {
            // Eight lanes: one permute per half of the table (the index is
            // taken modulo 8).
            V bas, haut;
            std::memcpy(&bas, t, sizeof bas);
            std::memcpy(&haut, t + 8, sizeof haut);
            // Bit 3 of k picks the half and the low three bits the entry: k = 10 reads haut[2].
            return sel((k & 8) != 0, __builtin_shuffle(haut, k), __builtin_shuffle(bas, k));
        }
        V r;
        // The mask keeps the index inside the table even for a NaN lane, whose k comes out as -128
        // and reads entry 0.
        for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i) r[i] = t[k[i] & 15];
        return r;
    }
    // x^p for x in [2^-15, 1] (NaN passing), p one of the transfers' powers:
    // x = 2^-k m with m in [1, 2), 2^(-k p) from the octaves' table and m^p
    // a polynomial in m - 1.5 (Chebyshev nodes). Relative error below 3e-7.
    static ARL_SIMD_INLINE V puissance24(V x) {
        // Takes the float apart. For x = 0.25 the exponent field is 125, so k = 2, m = 1 and t =
        // -0.5; the result is 2^-4.8, about 0.036.
        const I b = fastmath::bitsOf(x);
        // Forcing the exponent field to that of 1.0 leaves m in [1, 2), so t lies in [-0.5, 0.5),
        // the interval the polynomial was fitted on.
        const V t = fastmath::bits<V>((b & 0x007fffff) | 0x3f800000) - 1.5f;
        V p = bc(-1.148404437e-03f);
        p = p * t + 3.917631228e-03f;
        p = p * t - 1.755438186e-02f;
        p = p * t + 1.756061018e-01f;
        p = p * t + 1.975812435e+00f;
        p = p * t + 4.233885288e+00f;
        p = p * t + 2.646177769e+00f;
        const V r = p * lireOctave(kOctaves.decodage, 127 - ((b >> 23) & 0xff));
        // x == x fails for NaN alone, whose bits would otherwise have given an ordinary number.
        return sel(x == x, r, x);
    }
    // Same split as puissance24 with the power 1 / 2.4; x = 0.25 gives 2^(-2 / 2.4), about 0.561.
    // The coefficients and the octave table belong to one power and have to change together.
    static ARL_SIMD_INLINE V puissanceInverse24(V x) {
        const I b = fastmath::bitsOf(x);
        const V t = fastmath::bits<V>((b & 0x007fffff) | 0x3f800000) - 1.5f;
        V p = bc(1.471232390e-03f);
        p = p * t - 2.743397141e-03f;
        p = p * t + 4.593648948e-03f;
        p = p * t - 9.625967592e-03f;
        p = p * t + 2.250394970e-02f;
        p = p * t - 6.395667791e-02f;
        p = p * t + 3.289037645e-01f;
        p = p * t + 1.184053659e+00f;
        const V r = p * lireOctave(kOctaves.encodage, 127 - ((b >> 23) & 0xff));
        return sel(x == x, r, x);
    }
    // sRGB transfers on [0, 1] (NaN passing), the powers above and products
    // for the constant divisions. Their arguments stay in the powers' range:
    // at least 0.055 / 1.055 to decode, above 0.0031308 to encode.
    static ARL_SIMD_INLINE V decoder(V e) {
        // Both formulas are evaluated in every lane. Linear lanes hand 1.0 to the power to stay
        // within its range, and the final select drops that result. A NaN fails the comparison and
        // goes through the power.
        const I lineaire = e <= 0.04045f;
        const V p = puissance24(sel(lineaire, bc(1.0f), (e + 0.055f) * (1.0f / 1.055f)));
        return sel(lineaire, e * (1.0f / 12.92f), p);
    }
    static ARL_SIMD_INLINE V encoder(V c) {
        const I lineaire = c <= 0.0031308f;
        const V p = 1.055f * puissanceInverse24(sel(lineaire, bc(1.0f), c)) - 0.055f;
        return sel(lineaire, c * 12.92f, p);
    }
    // atan(n / d) for 0 <= n <= d: reduction by tan(pi/8) folded into one
    // division, odd polynomial (relative error below 2e-7).
    static ARL_SIMD_INLINE V atanRapport(V n, V d) {
        // Above tan(pi/8), atan(n / d) = pi/4 + atan((n - d) / (n + d)), which keeps the
        // polynomial's argument small. With n = d, x is 0 and the result is pi/4. With both at 0
        // the quotient is NaN, which the caller has to discard.
        const I moyen = n > 0.4142135623730950f * d;
        const V base = sel(moyen, bc(0.7853981633974483f), bc(0.0f));
        const V x = sel(moyen, n - d, n) / sel(moyen, n + d, d);
        const V z = x * x;
        return base + (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) *
                          z * x +
               x;
    }
    // Hue angle of (x, y) in degrees, in [0, 360). The point is folded into the first octant for
    // atanRapport, then unfolded in reverse order. For (-1, -1): 45 degrees, then 135 for the
    // negative x, then 225 for the negative y.
    static ARL_SIMD_INLINE V angleDegres(V y, V x) {
        const V ax = fastmath::bits<V>(fastmath::bitsOf(x) & 0x7fffffff);  // std::fabs
        const V ay = fastmath::bits<V>(fastmath::bitsOf(y) & 0x7fffffff);
        const I proche = ay <= ax;
        const V t = atanRapport(sel(proche, ay, ax), sel(proche, ax, ay));
        // When y is the larger one the quotient was inverted, and the angle is the complement to a
        // right angle.
        V a = sel(proche, t, 1.5707963267948966f - t);
        a = sel(x < 0.0f, 3.141592653589793f - a, a);
        a *= 57.29577951308232f;
        a = sel(y < 0.0f, 360.0f - a, a);
        // A tiny negative y can round to exactly 360, which has to become 0 to stay within the
        // ranges.
        return sel(a >= 360.0f, a - 360.0f, a);
    }
    // Taylor series up to v^11 with no range reduction. Its callers stay within [0, pi/2] for the
    // blend and about pi/6 either way for the hue shift; larger angles would lose accuracy
    // quickly.
    static ARL_SIMD_INLINE V sinusCourt(V v) {
        const V z = v * v;
        V p = bc(-2.5052108e-8f);
        p = p * z + 2.7557319e-6f;
        p = p * z - 1.9841270e-4f;
        p = p * z + 8.3333333e-3f;
        p = p * z - 1.6666667e-1f;
        return v + v * z * p;
    }
    // Companion series up to v^12, used for the hue shift alone.
    static ARL_SIMD_INLINE V cosinusCourt(V v) {
        const V z = v * v;
        V p = bc(2.0876757e-9f);
        p = p * z - 2.7557319e-7f;
        p = p * z + 2.4801587e-5f;
        p = p * z - 1.3888889e-3f;
        p = p * z + 4.1666667e-2f;
        p = p * z - 0.5f;
        return 1.0f + z * p;
    }
    // t[i] in the lanes where i == lane's index (0..5).
    static ARL_SIMD_INLINE V choisir(I i, float t0, float t1, float t2, float t3, float t4, float t5) {
        if constexpr (sizeof(V) == 32) {
            // Eight lanes: one permute of the table.
            const V table{t0, t1, t2, t3, t4, t5, t5, t5};
            return __builtin_shuffle(table, i);
        }
        // Starts from t5, so a lane with index 5 matches none of the selects and keeps it.
        V r = bc(t5);
        r = sel(i == 4, bc(t4), r);
        r = sel(i == 3, bc(t3), r);
        r = sel(i == 2, bc(t2), r);
        r = sel(i == 1, bc(t1), r);
        return sel(i == 0, bc(t0), r);
    }

    // K groups of lanes side by side: each step is done for every group
    // before the next, so that the groups' chains of dependent steps overlap.
    // Each lane does the same operations whatever K.
    template <int K>
    static ARL_SIMD_INLINE void appliquer(const bool primaires, const bool teintes, const float* k, float ombres,
                                          const std::array<std::array<float, 3>, 6>& p, V* R, V* G, V* B) {
        // First stage: decode, matrix, shadow tint, encode. When it is skipped, the second stage
        // sees the input values as they came, not clamped.
        if (primaires) {
            V l0[K], l1[K], l2[K];
            for (int j = 0; j < K; ++j) {
                l0[j] = decoder(borner(R[j], 0.0f, 1.0f));
                l1[j] = decoder(borner(G[j], 0.0f, 1.0f));
                l2[j] = decoder(borner(B[j], 0.0f, 1.0f));
            }
            V m0[K], m1[K], m2[K];
            for (int j = 0; j < K; ++j) {
                m0[j] = k[0] * l0[j] + k[1] * l1[j] + k[2] * l2[j];
                m1[j] = k[3] * l0[j] + k[4] * l1[j] + k[5] * l2[j];
                m2[j] = k[6] * l0[j] + k[7] * l1[j] + k[8] * l2[j];
            }
            if (ombres != 0) {
                V t[K];
                for (int j = 0; j < K; ++j) {
                    V y = couleur::luma(m0[j], m1[j], m2[j]);
                    y = sel(y < 0.0f, bc(0.0f), y);  // std::max(y, 0)
                    // Strength of the tint: 1 at black, falling to 0 at a luma of 0.18 and above.
                    // A luma of 0.09 gives 0.5, which counts as 0.25 once squared.
                    const V o = serrer(1.0f - y * (1.0f / 0.18f), 0.0f, 1.0f);
                    t[j] = fastmath::exp(ombres * o * o);
                }
                for (int j = 0; j < K; ++j) {
                    m0[j] *= t[j];
                    // Green moves against red and blue by the square, so the three gains multiply
                    // to 1. A setting of 100 at black gives t of about 1.078 and a green gain of
                    // about 0.861.
                    m1[j] *= 1.0f / (t[j] * t[j]);
                    m2[j] *= t[j];
                }
            }
            for (int j = 0; j < K; ++j) {
                // The matrix can leave [0, 1]; the clamp brings the values back before the
                // transfer, and with them the input of the second stage.
                R[j] = encoder(borner(m0[j], 0.0f, 1.0f));
                G[j] = encoder(borner(m1[j], 0.0f, 1.0f));
                B[j] = encoder(borner(m2[j], 0.0f, 1.0f));
            }
        }
        if (teintes) {
            V x[K], y[K], chroma[K], h[K];
            for (int j = 0; j < K; ++j) {
                // Projects the colour onto a plane where greys sit at the origin and pure red,
                // green and blue lie at 0, 120 and 240 degrees. The length is the chroma, the
                // angle the hue.
                x[j] = R[j] - 0.5f * G[j] - 0.5f * B[j];
                y[j] = 0.8660254037844386f * (G[j] - B[j]);
                chroma[j] = racine(x[j] * x[j] + y[j] * y[j]);
            }
            for (int j = 0; j < K; ++j) h[j] = angleDegres(y[j], x[j]);
            // Centres of the six ranges, unevenly spaced. The seventh repeats the first one turn
            // later, so the last range can blend back into it.
            static constexpr float kCentres[7] = {0, 30, 60, 120, 240, 300, 360};
            I bas[K], haut[K];
            V f[K];
            for (int j = 0; j < K; ++j) {
                // The first of 0..4 whose upper centre h is below, else 5.
                bas[j] = fastmath::bci<V>(5);
                // Runs downwards so that the smallest matching i is written last and wins. For h =
                // 45 the values 4, 3, 2 and 1 match in turn, 0 does not, and bas ends at 1.
                for (int i = 4; i >= 0; --i)
                    bas[j] = simd::select<I>(h[j] < kCentres[i + 1], fastmath::bci<V>(i), bas[j]);
                const V cBas =
                    choisir(bas[j], kCentres[0], kCentres[1], kCentres[2], kCentres[3], kCentres[4], kCentres[5]);
                // Reciprocals of the gaps between neighbouring centres; they have to follow any
                // change to kCentres.
                const V largeur = choisir(bas[j], 1.0f / 30, 1.0f / 30, 1.0f / 60, 1.0f / 120, 1.0f / 60, 1.0f / 60);
                const V u = serrer((h[j] - cBas) * largeur, 0.0f, 1.0f);
                const V sn = sinusCourt(1.5707963267948966f * u);
                // sin^2(pi u / 2) equals 0.5 - 0.5 cos(pi u), the blend used in appliquer. It is
                // flat at each centre, so settings join without a kink: h = 45 lies halfway
                // between 30 and 60 and gives 0.5.
                f[j] = sn * sn;
                haut[j] = simd::select<I>(bas[j] == 5, fastmath::bci<V>(0), bas[j] + 1);
            }
            // Setting q for group j, blended from the two neighbouring ranges. The weights sum to
            // 1, so equal settings in both give that same value at each hue between them.
            const auto plage = [&](int j, int q) {
                const V vb = choisir(bas[j], p[0][q], p[1][q], p[2][q], p[3][q], p[4][q], p[5][q]);
                const V vh = choisir(haut[j], p[0][q], p[1][q], p[2][q], p[3][q], p[4][q], p[5][q]);
                return (1.0f - f[j]) * vb + f[j] * vh;
            };
            V dL[K], co[K], si[K], echelle[K];
            for (int j = 0; j < K; ++j) {
                const V dT = plage(j, 0), dS = plage(j, 1);
                dL[j] = plage(j, 2);
                const V theta = dT * (30.0f / 100.0f * 3.141592653589793f / 180.0f);
                echelle[j] = 1.0f + dS * 0.01f;
                // A negative scale would flip the colour to the opposite hue instead of removing
                // it.
                echelle[j] = sel(echelle[j] < 0.0f, bc(0.0f), echelle[j]);  // std::max(e, 0)
                co[j] = cosinusCourt(theta);
                si[j] = sinusCourt(theta);
            }
            for (int j = 0; j < K; ++j) {
                const V a = R[j], b = G[j], d = B[j];
                // Negating the comparison makes a NaN chroma count as grey too. Hue is meaningless
                // in these lanes and may be NaN, so the selects below return the input instead.
                const I gris = ~(chroma[j] > 1e-7f);
                const V x2 = (x[j] * co[j] - y[j] * si[j]) * echelle[j],
                        y2 = (x[j] * si[j] + y[j] * co[j]) * echelle[j];
                // Fades the luminance change in with chroma, in full from 0.15 up, so near-greys
                // do not jump. For dL = 100 the factor is 1.5 at full chroma and 1.25 at a chroma
                // of 0.075.
                V q = chroma[j] * (1.0f / 0.15f);
                q = sel(1.0f < q, bc(1.0f), q);  // std::min(q, 1)
                const V yc = couleur::luma(a, b, d) * (1.0f + dL[j] * 0.005f * (q * q * (3.0f - 2.0f * q)));
                // Inverse of the projection to x and y, built so that its result has luma yc. The
                // coefficients are tied to the luma weights and to the 0.866 factor above, and
                // have to change with them.
                const V n0 = yc + 0.7874f * x2 - 0.3712362230889294f * y2;
                const V n1 = yc - couleur::kLumaR * x2 + 0.2061140461006964f * y2;
                const V n2 = yc - couleur::kLumaR * x2 - 0.9485864922785552f * y2;
                R[j] = borner(sel(gris, a, n0), 0.0f, 1.0f);
                G[j] = borner(sel(gris, b, n1), 0.0f, 1.0f);
                B[j] = borner(sel(gris, d, n2), 0.0f, 1.0f);
            }
        }
    }

    // Pixels [0, n) of an interleaved row, K groups of N at a time; returns
    // how many were done.
    template <int N, int K>
    static ARL_SIMD_INLINE std::size_t ligne(const EtalonnageFinPrepare& e, const std::array<float, 9>& k, float ombres,
                                             const std::array<std::array<float, 3>, 6>& p, float* rgb,
                                             std::size_t n) {
        std::size_t fait = 0;
        // Takes whole groups alone; the rest is left to the caller. With N = 4, K = 2 and n = 21,
        // 16 pixels are done.
        for (; fait + N * K <= n; fait += N * K) {
            static_assert(sizeof(V) == N * sizeof(float));
            float* px = rgb + 3 * fait;
            V c[3][K];
            for (int j = 0; j < K; ++j) simd::chargerRvb(px + 3 * N * j, c[0][j], c[1][j], c[2][j]);
            appliquer<K>(e.primairesActives, e.teintesActives, k.data(), ombres, p, c[0], c[1], c[2]);
            for (int j = 0; j < K; ++j) simd::rangerRvb(px + 3 * N * j, c[0][j], c[1][j], c[2][j]);
        }
        return fait;
    }
};

std::size_t lignesSse(const EtalonnageFinPrepare& e, const std::array<float, 9>& k, float ombres,
                      const std::array<std::array<float, 3>, 6>& p, float* rgb, std::size_t n) {
    // Groups of eight pixels, then at most one of four. For n = 21 this returns 20, and
    // appliquerLigne finishes the last pixel.
    const std::size_t fait = Lanes<simd::F4>::ligne<4, 2>(e, k, ombres, p, rgb, n);
    return fait + Lanes<simd::F4>::ligne<4, 1>(e, k, ombres, p, rgb + 3 * fait, n - fait);
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
// K groups of eight pixels, their channels split and joined by blends and
// permutes.
template <int K>
__attribute__((target("avx2"), always_inline)) inline void groupesAvx2(const EtalonnageFinPrepare& e,
                                                                       const std::array<float, 9>& k, float ombres,
                                                                       const std::array<std::array<float, 3>, 6>& p,
                                                                       float* px) {
    // Eight pixels are 24 interleaved floats, hence the step of 24 per group.
    simd::F8 c[3][K];
    for (int j = 0; j < K; ++j) simd::chargerRvb<simd::F8>(px + 24 * j, c[0][j], c[1][j], c[2][j]);
    Lanes<simd::F8>::appliquer<K>(e.primairesActives, e.teintesActives, k.data(), ombres, p, c[0], c[1], c[2]);
    for (int j = 0; j < K; ++j) simd::rangerRvb<simd::F8>(px + 24 * j, c[0][j], c[1][j], c[2][j]);
}

__attribute__((target("avx2"))) std::size_t lignesAvx2(const EtalonnageFinPrepare& e, const std::array<float, 9>& k,
                                                       float ombres, const std::array<std::array<float, 3>, 6>& p,
                                                       float* rgb, std::size_t n) {
    // Thirty-two pixels at a time, then sixteen, then eight.
    std::size_t fait = 0;
    for (; fait + 32 <= n; fait += 32) groupesAvx2<4>(e, k, ombres, p, rgb + 3 * fait);
    for (; fait + 16 <= n; fait += 16) groupesAvx2<2>(e, k, ombres, p, rgb + 3 * fait);
    for (; fait + 8 <= n; fait += 8) groupesAvx2<1>(e, k, ombres, p, rgb + 3 * fait);
    // At most seven pixels remain here, so one group of four may still fit. For n = 63 the steps
    // are 32, 16, 8 and 4, with three pixels left to the caller.
    return fait + Lanes<simd::F4>::ligne<4, 1>(e, k, ombres, p, rgb + 3 * fait, n - fait);
}
#endif

}  // namespace finecal_detail

// Runs the pixel in lane 0 of the four-lane code; the other lanes hold zeros and their results are
// ignored. Sharing that code is what makes the tail of a row agree with its grouped pixels.
void EtalonnageFinPrepare::appliquerRapide(float* rgb) const {
    if (neutre) return;
    simd::F4 c[3] = {simd::F4{rgb[0], 0, 0, 0}, simd::F4{rgb[1], 0, 0, 0}, simd::F4{rgb[2], 0, 0, 0}};
    Lanes<simd::F4>::appliquer<1>(primairesActives, teintesActives, matriceF_.data(), ombresF_, plagesF_, &c[0], &c[1],
                                  &c[2]);
    for (int i = 0; i < 3; ++i) rgb[i] = c[i][0];
}

void EtalonnageFinPrepare::appliquerLigne(float* rgb, std::size_t n) const {
    if (neutre) return;
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
    // Both paths return how many pixels they did, counted from the start of the row.
    std::size_t fait = simd::niveau() >= simd::Niveau::avx2 ? lignesAvx2(*this, matriceF_, ombresF_, plagesF_, rgb, n)
                                    : lignesSse(*this, matriceF_, ombresF_, plagesF_, rgb, n);
#else
    std::size_t fait = lignesSse(*this, matriceF_, ombresF_, plagesF_, rgb, n);
#endif
    // Fewer than four pixels are left at this point.
    for (; fait < n; ++fait) appliquerRapide(rgb + 3 * fait);
}

// Double-precision form with library trigonometry and real branches. It follows the same steps as
// Lanes::appliquer but does not match it bit for bit.
std::array<double, 3> EtalonnageFinPrepare::appliquer(std::array<double, 3> c) const {
    if (neutre) return c;
    if (primairesActives) {
        const double l[3] = {decoder(c[0]), decoder(c[1]), decoder(c[2])};
        double m[3];
        for (int r = 0; r < 3; ++r)
            m[r] = matricePrimaires[r * 3] * l[0] + matricePrimaires[r * 3 + 1] * l[1] + matricePrimaires[r * 3 + 2] * l[2];
        if (valeurs.ombresTeinte != 0) {
            const double y = std::max(couleur::lumaD(m[0], m[1], m[2]), 0.0);
            const double o = std::clamp(1.0 - y / 0.18, 0.0, 1.0);
            // The same exponent as ombresF_ times o squared, written out in full.
            const double t = std::exp(valeurs.ombresTeinte * 0.15 / 100.0 * o * o * 0.5);
            m[0] *= t;
            m[2] *= t;
            m[1] /= t * t;
        }
        for (int i = 0; i < 3; ++i) c[i] = encoder(m[i]);
    }
    if (teintesActives) {
        const double a = c[0], b = c[1], d = c[2];
        double x = a - 0.5 * b - 0.5 * d;
        double y = 0.8660254037844386 * (b - d);
        const double chroma = std::hypot(x, y);
        // A grey has no usable hue, so it leaves early with the clamp alone. NaN chroma takes this
        // way out as well.
        if (!(chroma > 1e-7)) {
            for (double& v : c) v = std::clamp(v, 0.0, 1.0);
            return c;
        }
        double h = std::atan2(y, x) * 180.0 / M_PI;
        if (h < 0) h += 360.0;
        // Adding 360 to a tiny negative angle can round to exactly 360, which belongs to the first
        // range.
        if (h >= 360.0) h -= 360.0;
        double yc = couleur::lumaD(a, b, d);
        static constexpr double kCentres[7] = {0, 30, 60, 120, 240, 300, 360};
        int bas = 5;
        for (int i = 0; i < 6; ++i) {
            if (h < kCentres[i + 1]) {
                bas = i;
                break;
            }
        }
        // Raised cosine from 0 at the lower centre to 1 at the upper: h = 90 between 60 and 120
        // gives 0.5.
        const double f = 0.5 - 0.5 * std::cos(M_PI * (h - kCentres[bas]) / (kCentres[bas + 1] - kCentres[bas]));
        // Range 5 blends back into range 0, closing the hue circle.
        const int haut = (bas + 1) % 6;
        double dT = 0, dS = 0, dL = 0;
        const auto& p = valeurs.plages;
        dT = (1 - f) * p[bas][0] + f * p[haut][0];
        dS = (1 - f) * p[bas][1] + f * p[haut][1];
        dL = (1 - f) * p[bas][2] + f * p[haut][2];
        const double theta = dT / 100.0 * 30.0 * M_PI / 180.0;
        const double echelle = std::max(1.0 + dS / 100.0, 0.0);
        const double co = std::cos(theta), si = std::sin(theta);
        const double x2 = (x * co - y * si) * echelle, y2 = (x * si + y * co) * echelle;
        x = x2;
        y = y2;
        // Uses the chroma measured before the saturation change, as the lanes do.
        yc *= 1.0 + dL * 0.5 / 100.0 * lisserFin(std::min(chroma / 0.15, 1.0));
        c[0] = yc + 0.7874 * x - 0.3712362230889294 * y;
        c[1] = yc - couleur::kLumaRd * x + 0.2061140461006964 * y;
        c[2] = yc - couleur::kLumaRd * x - 0.9485864922785552 * y;
        for (double& v : c) v = std::clamp(v, 0.0, 1.0);
    }
    return c;
}

// Returns the prepared adjustment of a profile, or null when there is nothing to apply: key
// absent, value null, or all settings zero. Malformed text or settings throw, and since nothing is
// stored then, the next call throws again.
std::shared_ptr<const EtalonnageFinPrepare> etalonnageFinBoitier(const CameraProfile& profil) {
    const std::string& texte = profil.boitierTramevoile;
    // A plain text search spares most of the work for profiles without the key. A hit proves
    // little, as the name may sit deeper, so the parsed top level decides.
    if (texte.find("\"etalonnageFin\"") == std::string::npos) return nullptr;
    std::shared_ptr<const EtalonnageFinPrepare> prepare;
    {
        // Held during parsing as well, so two threads asking for the same new text do not both
        // prepare it.
        std::lock_guard<std::mutex> verrou(mutexCache());
        auto& c = cache();
        if (const auto it = c.find(texte); it != c.end()) {
            prepare = it->second;
        } else {
            const json doc = json::parse(texte);
            if (doc.is_object() && jsonProfondeurAuPlus(doc)) {
                const auto e = doc.find(kCleEtalonnageFin);
                if (e != doc.end() && !e->is_null())
                    prepare = std::make_shared<const EtalonnageFinPrepare>(lireEtalonnageFin(*e));
            }
            // Bounds the cache at 64 texts. begin() is the first text in sort order, not the
            // oldest; callers still holding the removed entry keep it through their shared_ptr.
            if (c.size() >= 64) c.erase(c.begin());
            c.emplace(texte, prepare);
        }
    }
    if (!prepare || prepare->neutre) return nullptr;
    return prepare;
}

void appliquerEtalonnageFinBoitier(ImageF32& image, const CameraProfile& profil) {
    const std::shared_ptr<const EtalonnageFinPrepare> prepare = etalonnageFinBoitier(profil);
    if (!prepare) return;
    if (image.width <= 0 || image.height <= 0) return;
    // Placed after the early returns, so an adjustment with no effect causes no flush, and before
    // the rows, which work on the image's memory directly.
    if (ComputeResidency* r = currentResidency(); r != nullptr && r->holds(image)) r->flush();
    const std::size_t w = static_cast<std::size_t>(image.width);
    auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            prepare->appliquerLigne(image.row(y), w);
        }
    };
    parallelForRows(image.height, lignes);
}

// True when the two profiles agree in everything except the keys comparerTextes sets aside. An
// empty text on either side answers false, even if both are empty.
bool renduBoitierDiffereSeulementEnAval(const CameraProfile& a, const CameraProfile& b) {
    if (a.dcp != b.dcp || a.camToSrgb != b.camToSrgb || a.wbMul != b.wbMul || a.baselineExposure != b.baselineExposure ||
        a.compensationBlanc != b.compensationBlanc)
        return false;
    if (a.boitierTramevoile.empty() || b.boitierTramevoile.empty()) return false;
    {
        // The lock ends before the texts are parsed, so a long comparison does not block others.
        // Two threads may then compute the same pair and store it twice, with the same answer.
        std::lock_guard<std::mutex> verrou(mutexComparaisons());
        for (const Comparaison& c : comparaisons())
            if (c.a == a.boitierTramevoile && c.b == b.boitierTramevoile) return c.reponse;
    }
    const bool reponse = comparerTextes(a.boitierTramevoile, b.boitierTramevoile);
    std::lock_guard<std::mutex> verrou(mutexComparaisons());
    auto& d = comparaisons();
    while (d.size() >= 8) d.pop_front();
    // Added after the oldest answers have made room, which keeps at most eight pairs of full texts
    // in memory.
    d.push_back({a.boitierTramevoile, b.boitierTramevoile, reponse});
    return reponse;
}

}  // namespace vantorel::engine::ops
