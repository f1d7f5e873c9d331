/*
 * Supplies the reading and fitting steps behind a camera profile. The TIFF helpers walk
 * directories with every read bounded by the file size, and the JSON readers turn a calibration
 * record into a ProfilModele, refusing values out of range. The fits work on colour or luminance
 * pairs: a 32-knot curve, a hue and saturation table, then chroma factors that are judged by
 * rendering through matrix, table and curve. Pairs at positions divisible by three are left out of
 * the colour fits, so erreurValidation measures on data the fits have not seen.
 */
#include "engine/ops/camera/camera_profile_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/compute/mat3.h"
#include "engine/model/json_bounds.h"

namespace vantorel::engine::ops {

namespace cpfit_detail {

using json = nlohmann::json;

// Bytes are assembled by shifts, so the result does not depend on the host's byte order. The
// caller provides two readable bytes.
std::uint16_t lire16(const ContexteTiff& ctx, const unsigned char* o) {
    return ctx.petitBout16 ? static_cast<std::uint16_t>(o[0] | (o[1] << 8)) : static_cast<std::uint16_t>((o[0] << 8) | o[1]);
}

std::uint32_t lire32(const ContexteTiff& ctx, const unsigned char* o) {
    const std::uint32_t a = o[0], b = o[1], c = o[2], d = o[3];
    return ctx.petitBout32 ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
}

[[noreturn]] void tableInvalide() { throw std::runtime_error("Table HSV Tramevoile invalide"); }

// Ranks from 0, ties sharing the mean of their positions.
std::vector<double> rangs(const std::vector<double>& v) {
    std::vector<std::size_t> ordre(v.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < ordre.size();) {
        std::size_t j = i;
        while (j + 1 < ordre.size() && v[ordre[j + 1]] == v[ordre[i]]) ++j;
        // Positions i to j hold equal values and all take the middle position. For 5, 7, 7, 9 the
        // ranks are 0, 1.5, 1.5, 3.
        const double moyen = 0.5 * static_cast<double>(i + j);
        for (std::size_t k = i; k <= j; ++k) r[ordre[k]] = moyen;
        i = j + 1;
    }
    return r;
}

// Each row sums to about 1, so a neutral triple stays nearly neutral and its hue and saturation
// are not distorted before the HSV conversion.
const double kVersProPhotoAjust[9] = {0.8351703f, 0.04878922f, 0.1159975f, 0.05401982f, 0.92893374f,
                                      0.01705777f, -0.00233884f, 0.03632824f, 0.96621823f};

Rvb multiplierAjust(const double* m, const Rvb& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Hue in degrees, saturation, value and chroma as the table lookup reads them.
struct Hsv {
    double h = 0, s = 0, v = 0, c = 0;
};

// A grey or black triple skips the block and keeps hue 0 and saturation 0, which also avoids
// dividing by a zero chroma or value.
Hsv versHsv(const Rvb& p) {
    Hsv r;
    r.v = std::max({p[0], p[1], p[2]});
    r.c = r.v - std::min({p[0], p[1], p[2]});
    if (r.c > 0 && r.v > 0) {
        if (r.v == p[0]) {
            const double w = (p[1] - p[2]) / r.c;
            // With red largest the quotient may be negative. The floor brings it into 0 to 6: -0.5
            // becomes 5.5, hence 330° rather than -30°.
            r.h = 60.0 * (w - 6.0 * std::floor(w / 6.0));
        } else if (r.v == p[1]) {
            r.h = 60.0 * ((p[2] - p[0]) / r.c + 2.0);
        } else {
            r.h = 60.0 * ((p[0] - p[1]) / r.c + 4.0);
        }
        r.s = r.c / r.v;
    }
    return r;
}

// Brings an angle into -180 to 180, the upper end excluded, so that hue differences take the short
// way round: 350 becomes -10.
double enroulerDegres(double d) { return d - 360.0 * std::floor((d + 180.0) / 360.0); }

double luminanceAjust(const Rvb& v) { return 0.2627 * v[0] + 0.678 * v[1] + 0.0593 * v[2]; }

// Distance of the triple from a grey of the same luminance. Dividing by the luminance makes it
// independent of exposure; a luminance that is zero, negative or NaN gives 0.
double coloration(const Rvb& v) {
    const double y = luminanceAjust(v);
    if (!(y > 0)) return 0.0;
    return std::sqrt((v[0] / y - 1) * (v[0] / y - 1) + (v[1] / y - 1) * (v[1] / y - 1) + (v[2] / y - 1) * (v[2] / y - 1));
}

// The order is fixed: the matrix gives linear Rec. 2020, the table corrects hue and saturation,
// and the curve comes last. Both erreurValidation and ajusterChromaCourbe judge a profile through
// this path.
Rvb rendre(const ProfilModele& p, const Rvb& camera) {
    return evaluerCourbeBoitier(p.courbe, boitier::teinte(multiplierAjust(p.matrice.data(), camera), p.table));
}

}  // namespace cpfit_detail

using namespace cpfit_detail;

bool lireOctetsTiff(ContexteTiff& ctx, std::uint64_t offset, void* destination, std::size_t longueur) {
    // The remaining length is found by subtraction after the offset is checked, so a huge offset
    // cannot wrap round and pass.
    if (ctx.flux == nullptr || offset > ctx.taille || ctx.taille - offset < longueur) return false;
    // A failed or end-of-file state left by an earlier read would make the next seek or read fail,
    // so it is cleared first.
    ctx.flux->clear();
    ctx.flux->seekg(static_cast<std::streamoff>(offset));
    ctx.flux->read(static_cast<char*>(destination), static_cast<std::streamsize>(longueur));
    return !ctx.flux->fail();
}

std::optional<EntreeRepertoireTiff> trouverEntreeIfd(ContexteTiff& ctx, std::uint64_t offset, std::uint16_t tag, std::uint64_t limite) {
    if (offset > limite || limite - offset < 2) return std::nullopt;
    unsigned char o[12];
    if (!lireOctetsTiff(ctx, offset, o, 2)) return std::nullopt;
    const std::uint32_t n = lire16(ctx, o);
    // An entry takes 12 bytes and the whole directory must end before limite. A count of 0 or
    // above 4096 is refused before the loop reads anything.
    if (n < 1 || n > 4096 || limite - offset - 2 < 12ull * n) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!lireOctetsTiff(ctx, offset + 2 + 12ull * i, o, 12)) break;
        if (lire16(ctx, o) != tag) continue;
        EntreeRepertoireTiff e;
        e.type = lire16(ctx, o + 2);
        e.nombre = lire32(ctx, o + 4);
        // A single 16-bit value sits in the first two bytes of the four-byte field. In big-endian
        // order the bytes 00 05 00 00 must read as 5; a 32-bit read would give 327680.
        e.valeur = (e.type == 3 && e.nombre == 1) ? lire16(ctx, o + 8) : lire32(ctx, o + 8);
        return e;
    }
    return std::nullopt;
}

// The table is written only after every check has passed, so an exception leaves it as it was. A
// missing key or a wrong type throws from the JSON library, bad limits throw through
// tableInvalide.
void lireTableTeinte(const nlohmann::json& hueSat, boitier::Table& table) {
    // A number is range-checked as such before any conversion (a division of
    // 1e300 must not become an integer); out of range it reads as 0, refused
    // below with the other limits.
    const auto division = [&](const char* cle) {
        const json& d = hueSat.at(cle);
        if (!d.is_number()) return d.get<long long>();  // a boolean, or the library's type error
        return static_cast<long long>(jsonEntierDans(d, 1, 4096).value_or(0));
    };
    const long long h = division("hue_divisions");
    const long long s = division("sat_divisions");
    const long long v = division("val_divisions");
    const bool srgb = hueSat.value("srgb_value", false);
    const json& donnees = hueSat.at("data");
    std::vector<std::array<double, 3>> triples;
    triples.reserve(std::min<std::size_t>(donnees.size(), 1000000));
    for (const json& t : donnees) {
        if (triples.size() >= 1000000) tableInvalide();
        triples.push_back({t.at(0).get<double>(), t.at(1).get<double>(), t.at(2).get<double>()});
    }
    if (h < 1 || h > 4096 || s < 2 || s > 4096 || v < 1 || v > 4096) tableInvalide();
    // The divisions are at most 4096 each, so their product fits in 64 bits. The triple count must
    // match it exactly, as lookups index the data by the three divisions.
    if (static_cast<long long>(triples.size()) != h * s * v) tableInvalide();
    // The first number, a hue shift, may be negative; the two factors after it may not.
    for (const auto& t : triples)
        if (!std::isfinite(t[0]) || !std::isfinite(t[1]) || !std::isfinite(t[2]) || t[1] < 0 || t[2] < 0) tableInvalide();
    table.hue_divisions = static_cast<std::int32_t>(h);
    table.sat_divisions = static_cast<std::int32_t>(s);
    table.val_divisions = static_cast<std::int32_t>(v);
    table.srgb_value = srgb;
    table.data = std::move(triples);
}

// A record for another model, another version or an unusable matrix gives nullopt, while missing
// keys and a malformed hue_sat throw. Callers have to handle both outcomes.
std::optional<ProfilModele> lireProfilModele(const std::string& modele, const nlohmann::json& objet) {
    const json& version = objet.at("version");
    if (!version.is_number() || version.get<double>() != 1.0) return std::nullopt;
    if (objet.at("model") != json(modele)) return std::nullopt;
    ProfilModele p;
    p.modele = modele;
    // The record brings no curve: the knots are cleared and the chroma factors neutral, so a curve
    // must be set before this profile is rendered.
    p.courbe.noeuds = {};
    p.courbe.chroma.fill(1.0);
    const json& m = objet.at("matrix");
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) p.matrice[r * 3 + c] = m.at(r).at(c).get<double>();
    const auto& a = p.matrice;
    const double det = mat3::determinant(a);
    // A NaN or near-zero determinant means the matrix cannot separate the three channels.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    for (double v : a)
        if (!std::isfinite(v) || !(std::fabs(v) < 8.0)) return std::nullopt;
    if (const auto hs = objet.find("hue_sat"); hs != objet.end() && !hs->is_null()) lireTableTeinte(*hs, p.table);
    return p;
}

nlohmann::json ecrireCourbeBoitier(const CourbeBoitier& courbe) {
    json noeuds = json::array();
    for (const auto& k : courbe.noeuds) noeuds.push_back({k[0], k[1]});
    return json{{"knots", noeuds}, {"chroma", courbe.chroma}};
}

nlohmann::json ecrireTableTeinte(const boitier::Table& table) {
    json donnees = json::array();
    for (const auto& t : table.data) donnees.push_back({t[0], t[1], t[2]});
    return json{{"hue_divisions", table.hue_divisions},
                {"sat_divisions", table.sat_divisions},
                {"val_divisions", table.val_divisions},
                {"srgb_value", table.srgb_value},
                {"data", donnees}};
}

// Builds 32 knots from equal-count buckets of the sorted inputs; 128 pairs guarantee at least four
// per bucket. With mediane each knot takes the median output of its own bucket, otherwise the two
// distributions are matched rank by rank.
std::optional<CourbeBoitier> ajusterCourbeBoitier(const std::vector<std::pair<double, double>>& paires, bool mediane) {
    if (paires.size() < 128) return std::nullopt;
    for (const auto& [x, y] : paires)
        if (!(x > 0) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    std::vector<std::pair<double, double>> triees = paires;
    std::stable_sort(triees.begin(), triees.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> ys(triees.size());
    for (std::size_t i = 0; i < triees.size(); ++i) ys[i] = triees[i].second;
    // Sorting the outputs on their own breaks the pairing on purpose: the knot joins equal
    // quantiles of inputs and outputs, and is non-decreasing without further work.
    if (!mediane) std::sort(ys.begin(), ys.end());
    const std::size_t n = triees.size();
    CourbeBoitier c;
    c.chroma.fill(1.0);
    for (std::size_t i = 0; i < 32; ++i) {
        // Integer bounds leave no gap. With 130 pairs bucket 15 covers positions 60 to 64 and its
        // middle is 62.
        const std::size_t b = i * n / 32, e = (i + 1) * n / 32;
        const std::size_t m = b + (e - b) / 2;
        c.noeuds[i][0] = triees[m].first;
        if (!mediane) {
            c.noeuds[i][1] = ys[m];
        } else {
            std::vector<double> seau(ys.begin() + static_cast<std::ptrdiff_t>(b), ys.begin() + static_cast<std::ptrdiff_t>(e));
            std::sort(seau.begin(), seau.end());
            c.noeuds[i][1] = seau[(e - b) / 2];
        }
    }
    // Inputs spanning less than a factor of 1.2 say too little about the curve's shape.
    if (c.noeuds[31][0] < 1.2 * c.noeuds[0][0]) return std::nullopt;
    if (mediane) {
        // Pool adjacent violators.
        std::vector<double> moyennes;
        std::vector<int> comptes;
        for (const auto& k : c.noeuds) {
            moyennes.push_back(k[1]);
            comptes.push_back(1);
            // Bucket medians may fall, which the curve must not. A falling neighbour is merged
            // into a weighted mean, repeatedly: 0.2, 0.5, 0.3, 0.1 first pools to 0.2, 0.4, 0.4,
            // then ends as 0.2, 0.3, 0.3, 0.3.
            while (moyennes.size() >= 2 && moyennes[moyennes.size() - 2] > moyennes.back()) {
                const std::size_t j = moyennes.size() - 2;
                const double total = moyennes[j] * comptes[j] + moyennes[j + 1] * comptes[j + 1];
                comptes[j] += comptes[j + 1];
                moyennes[j] = total / comptes[j];
                moyennes.pop_back();
                comptes.pop_back();
            }
        }
        std::size_t k = 0;
        for (std::size_t b = 0; b < moyennes.size(); ++b)
            for (int i = 0; i < comptes[b]; ++i) c.noeuds[k++][1] = moyennes[b];
    }
    // The written form is read back so that the reader's own checks decide whether the curve is
    // acceptable. The copy is discarded; only an exception matters.
    try {
        CourbeBoitier verifiee = c;
        lireCourbeBoitier(ecrireCourbeBoitier(c), verifiee);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return c;
}

double correlationRangs(const std::vector<std::pair<double, double>>& paires) {
    const std::size_t n = paires.size();
    if (n < 2) return 0.0;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = paires[i].first;
        ys[i] = paires[i].second;
    }
    const std::vector<double> rx = rangs(xs), ry = rangs(ys);
    // Ranks 0 to n-1 average (n-1)/2, and sharing ranks among ties does not change that mean.
    const double c = (static_cast<double>(n) - 1.0) / 2.0;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (rx[i] - c) * (ry[i] - c);
        sxx += (rx[i] - c) * (rx[i] - c);
        syy += (ry[i] - c) * (ry[i] - c);
    }
    // When one side is constant its spread is 0; the floor on the divisor then yields 0 instead of
    // NaN.
    return sxy / std::max(std::sqrt(sxx * syy), 1e-12);
}

boitier::Table ajusterTableTeinte(const std::vector<PaireCouleur>& paires, const std::array<double, 9>& matrice) {
    struct Echantillon {
        double h, s, v, dh, lr;
    };
    std::vector<Echantillon> echantillons;
    for (std::size_t i = 0; i < paires.size(); ++i) {
        if (i % 3 == 0) continue;
        const Hsv a = versHsv(multiplierAjust(kVersProPhotoAjust, multiplierAjust(matrice.data(), paires[i].camera)));
        const Hsv r = versHsv(multiplierAjust(kVersProPhotoAjust, paires[i].reference));
        // Hue is unstable near grey, so weakly saturated samples are dropped. The conditions also
        // keep both saturations above zero for the logarithm of their ratio below.
        if (!(r.c > 0 && r.v > 0 && a.v > 0 && a.s >= 0.08 && r.s >= 0.02)) continue;
        echantillons.push_back({a.h, std::min(a.s, 1.0), encoderSrgbBoitier(std::min(a.v, 1.0)),
                                std::clamp(enroulerDegres(r.h - a.h), -30.0, 30.0),
                                std::clamp(std::log(r.s / a.s), -0.7, 0.7)});
    }
    boitier::Table t;
    t.srgb_value = true;
    if (echantillons.size() <= 63) return t;
    t.hue_divisions = 72;
    t.sat_divisions = 5;
    t.val_divisions = 5;
    t.data.assign(72 * 5 * 5, {0.0, 1.0, 1.0});
    // Samples within 10° of each hue node, in sample order, with their offset.
    std::vector<std::vector<std::pair<std::size_t, double>>> proches(72);
    // The wrapped difference lets hue 358° count for node 0, at -2°. Samples beyond 10°, four
    // times the hue width used below, are left out to shorten the sums.
    for (int j = 0; j < 72; ++j)
        for (std::size_t n = 0; n < echantillons.size(); ++n) {
            const double dh = enroulerDegres(echantillons[n].h - 5.0 * j);
            if (!(std::fabs(dh) > 10.0)) proches[static_cast<std::size_t>(j)].emplace_back(n, dh);
        }
    // Saturation index 0 is skipped and keeps its neutral entry, so greys receive no correction.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 72; ++j)
            for (int k = 1; k < 5; ++k) {
                double W = 0, A = 0, B = 0;
                for (const auto& [n, dh] : proches[static_cast<std::size_t>(j)]) {
                    const Echantillon& e = echantillons[n];
                    const double a = (e.v - 0.25 * i) / 0.12, b = (e.s - 0.25 * k) / 0.15, c = dh / 2.5;
                    const double w = e.s * std::exp(-0.5 * (a * a + b * b + c * c));
                    W += w;
                    A += w * e.dh;
                    B += w * e.lr;
                }
                // The added 5 pulls thinly supported nodes towards neutral: a weight of 5 with a
                // mean shift of 10° gives 5°. Value varies slowest and saturation fastest, so i=1,
                // j=2, k=3 is entry 373.
                if (W > 0) t.data[static_cast<std::size_t>((i * 72 + j) * 5 + k)] = {A / (W + 5.0), std::exp(B / (W + 5.0)), 1.0};
            }
    return t;
}

// Returns a sum, not a mean, so two results compare only over the same pairs and the same gamma
// setting.
double erreurValidation(const std::vector<PaireCouleur>& paires, const ProfilModele& profil, bool gamma) {
    double somme = 0;
    for (std::size_t i = 0; i < paires.size(); i += 3) {
        const Rvb r = rendre(profil, paires[i].camera);
        for (int c = 0; c < 3; ++c) {
            double a = r[c], b = paires[i].reference[c];
            if (gamma) {
                // Negative channels are cut to 0, since a fractional power of a negative number is
                // NaN.
                a = std::pow(std::max(a, 0.0), 0.45454545454545453);
                b = std::pow(std::max(b, 0.0), 0.45454545454545453);
            }
            somme += (a - b) * (a - b);
        }
    }
    return somme;
}

// Measures how far the rendered colourfulness is from the reference at eight luminance levels. The
// profile's current curve and table take part in the measure, so both must be set beforehand.
void ajusterChromaCourbe(const std::vector<PaireCouleur>& paires, ProfilModele& profil) {
    struct Echantillon {
        double y, l, lr;
    };
    std::vector<Echantillon> echantillons;
    for (std::size_t i = 0; i < paires.size(); ++i) {
        if (i % 3 == 0) continue;
        const Rvb r = rendre(profil, paires[i].camera);
        const double l = coloration(r);
        if (!(l > 0.05)) continue;
        const double v = coloration(paires[i].reference);
        // The logarithm is held between ln 0.05 and ln 2.5, and the floor of 0.001 keeps a grey
        // reference from giving minus infinity.
        echantillons.push_back({luminanceAjust(r), l,
                                std::clamp(std::log(std::max(v, 0.001) / l), -2.995732273553991, 0.9162907318741551)});
    }
    if (echantillons.size() <= 63) return;
    ProfilModele candidat = profil;
    for (int i = 0; i < 8; ++i) {
        double sw = 0, swl = 0;
        for (const Echantillon& e : echantillons) {
            const double d = (e.y - i / 7.0) / 0.08;
            const double w = e.l * std::exp(-0.5 * d * d);
            sw += w;
            swl += w * e.lr;
        }
        // The added 2 draws the factor towards 1; a level without nearby samples gets exactly
        // exp(0) = 1.
        candidat.courbe.chroma[static_cast<std::size_t>(i)] = std::exp(swl / (sw + 2.0));
    }
    // A tie or a NaN error keeps the existing curve, because the comparison is strict.
    if (erreurValidation(paires, candidat, false) < erreurValidation(paires, profil, false)) profil.courbe = candidat.courbe;
}

}  // namespace vantorel::engine::ops
