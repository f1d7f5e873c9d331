/*
 * Chooses an automatic exposure, with small shadow and highlight corrections, by rendering a photo
 * and measuring the display luma of the result. The automatic pass measures a neutral render,
 * meters an exposure from its median and clipped share, measures a trial render with that exposure
 * to derive the tone corrections, and renders once more if the settings then differ from the
 * trial. Percentiles come from a 1024-bin histogram filled through threshold tables, which are
 * built on first use and only read afterwards. A reference photo or a preset shifts the metered
 * value, and the reference wins when both are given. Failures travel as invalid measures or an
 * empty render.
 */
#include "auto/posemetre.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <optional>

#include "auto/image_stats.h"
#include "engine/model/setting_groups.h"
#include "engine/render/render.h"

namespace vantorel::autoedit {

namespace {

// ((0.30 + 0.055) / 1.055)^2.4: the linear value of the target median.
constexpr double kCibleLineaire = 0.07323895587840543;
// Under this display median, posemetre answers 0 instead of brightening.
constexpr double kMedianeMinimale = 0.12;
constexpr unsigned kGroupesReferenceAuto = 382;  // tone to detail, no white balance or geometry
constexpr unsigned kGroupesPresetAuto = 126;     // tone to effects

// Halves round away from zero, so -0.387 becomes -0.39.
double arrondiCentieme(double ev) { return std::round(ev * 100.0) / 100.0; }

// The sign tests come first because the casts to size_t would turn a negative size into a huge
// one; multiplying in size_t also avoids int overflow.
bool imageCoherente(const ImageBuffer& image) {
    return image.width >= 1 && image.height >= 1 && image.channels >= 1 &&
           std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.channels) == image.pixels.size();
}

// A render with the caller's ISO, sRGB output, no look context: empty on an
// error text or a picture of another size.
std::optional<engine::RenderOutput> rendre(const ImageBuffer& image, const engine::DevelopParams& reglages, float iso) {
    engine::RenderOutput r =
        engine::render(image, reglages, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    if (!r.error.empty() || r.width <= 0 || r.height <= 0 ||
        r.rgb.size() != std::size_t(r.width) * std::size_t(r.height) * 3)
        return std::nullopt;
    return r;
}

// mesurerAffichage gets no buffer length, so this relies on rendre having checked that rgb holds 3
// bytes per pixel.
PercentilesAffichage mesurerRendu(const engine::RenderOutput& r) {
    return mesurerAffichage(r.rgb.data(), r.width, r.height);
}

// The meter without the clipping weight when partEcretee is null.
double posemetre(double mediane, const double* partEcretee) {
    // Written as a negated comparison so that a NaN median also ends here.
    if (!(mediane >= kMedianeMinimale)) return 0;
    const double lineaire = lineaireDepuisAffichage(std::min(mediane, 1.0));
    if (!(lineaire > 0)) return 0;
    double ev = std::log2(kCibleLineaire / lineaire);
    // Only part of the distance to the target is corrected, less when darkening. A median of 0.20
    // is 1.15 stops under the target and gives +0.46; a median of 0.50 is 1.55 stops over and
    // gives -0.39.
    ev *= ev > 0 ? 0.4 : 0.25;
    if (ev > 0 && partEcretee != nullptr) {
        const double c = *partEcretee;
        // Brightening fades linearly as clipping grows: full at 0, half at a share of 0.01, none
        // from 0.02 on. A negative or non-finite share counts as no clipping.
        const double poids = std::isfinite(c) && c >= 0 ? std::clamp(1.0 - std::min(c, 1.0) / 0.02, 0.0, 1.0) : 1.0;
        ev *= poids;
    }
    if (ev < -1.5) return -1.5;
    return arrondiCentieme(std::min(ev, 1.5));
}

}  // namespace

double lineaireDepuisAffichage(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of lineaireDepuisAffichage. The threshold tables below depend on it never decreasing as
// v grows.
double affichageDepuisLineaire(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

namespace {

// Rounds to the nearest of 1024 levels: a display value of 0.30 gives 306.9 + 0.5, hence bin 307.
int binDepuisLineaire(double luma) { return std::clamp(int(affichageDepuisLineaire(luma) * 1023.0 + 0.5), 0, 1023); }

// The smallest double of [0, 1] where `vrai` holds, `vrai` false below it
// and true at 1; bisection on the bits, which order positive doubles.
template <typename Predicat>
double premierVrai(Predicat vrai) {
    uint64_t bas = 0, haut = std::bit_cast<uint64_t>(1.0);
    // Settled first because the loop needs the predicate false at `bas`, which starts as the bits
    // of 0.0.
    if (vrai(0.0)) return 0.0;
    // The predicate stays false at `bas` and true at `haut`, so once they are neighbours `haut` is
    // the exact threshold. The bits of 1.0 are just under 2^62, hence about 62 steps.
    while (haut - bas > 1) {
        const uint64_t milieu = bas + (haut - bas) / 2;
        (vrai(std::bit_cast<double>(milieu)) ? haut : bas) = milieu;
    }
    return std::bit_cast<double>(haut);
}

// The display bins as thresholds on the linear luma, the encoding being
// monotonic: seuil[k] is the smallest luma of bin k or above, depart[j] the
// bin of luma j / 4096, from which a luma's bin is a few steps up.
struct SeuilsAffichage {
    static constexpr int kPas = 1 << 16;  // fine enough that a bin is rarely a step up
    std::array<double, 1025> seuil{};
    std::array<uint16_t, kPas + 1> depart{};
    double ecrete = 0;  // the smallest luma displayed at 0.99 or above
    // Each channel's weighted linear value, the products the luma sums.
    std::array<double, 256> poidsR{}, poidsV{}, poidsB{};
};

const SeuilsAffichage& seuilsAffichage() {
    // A function-local static: the first call pays for the bisections, and the language makes
    // concurrent first calls wait for it.
    static const SeuilsAffichage s = [] {
        SeuilsAffichage t;
        t.seuil[0] = 0;
        for (int k = 1; k <= 1023; ++k)
            t.seuil[std::size_t(k)] = premierVrai([k](double l) { return binDepuisLineaire(l) >= k; });
        // Sentinel that no luma reaches: it stops the climb in binDe at bin 1023.
        t.seuil[1024] = std::numeric_limits<double>::infinity();
        for (int j = 0; j <= SeuilsAffichage::kPas; ++j)
            t.depart[std::size_t(j)] = uint16_t(binDepuisLineaire(double(j) / SeuilsAffichage::kPas));
        t.ecrete = premierVrai([](double l) { return affichageDepuisLineaire(l) >= 0.99; });
        const std::array<float, 256>& lin = tableLineaire();
        for (std::size_t i = 0; i < 256; ++i) {
            t.poidsR[i] = 0.2126 * lin[i];
            t.poidsV[i] = 0.7152 * lin[i];
            t.poidsB[i] = 0.0722 * lin[i];
        }
        return t;
    }();
    return s;
}

// The same sums as 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b], left
// to right, each product read from its table.
inline int binDe(const SeuilsAffichage& s, const uint8_t* p, bool* ecrete) {
    const double luma = s.poidsR[p[0]] + s.poidsV[p[1]] + s.poidsB[p[2]];
    // Truncation puts j / kPas at or below the luma, so the starting bin is never too high and the
    // search only has to climb. Rounding up here could overshoot with no way back down.
    const int j = std::min(int(luma * SeuilsAffichage::kPas), SeuilsAffichage::kPas);
    int bin = s.depart[std::size_t(j)];
    while (luma >= s.seuil[std::size_t(bin) + 1]) ++bin;
    *ecrete = luma >= s.ecrete;
    return bin;
}

}  // namespace

int binAffichage(uint8_t r, uint8_t g, uint8_t b, bool* ecrete) {
    const uint8_t p[3] = {r, g, b};
    bool e = false;
    const int bin = binDe(seuilsAffichage(), p, &e);
    if (ecrete != nullptr) *ecrete = e;
    return bin;
}

PercentilesAffichage mesurerAffichage(const uint8_t* rgb, int width, int height) {
    PercentilesAffichage m;
    if (rgb == nullptr || width < 1 || height < 1) return m;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    std::size_t ecretes = 0;
    const SeuilsAffichage& seuils = seuilsAffichage();
    // Four interleaved counts: neighbours often share a bin.
    std::array<std::array<uint32_t, 1024>, 4> partiels{};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            bool e = false;
            ++partiels[k][std::size_t(binDe(seuils, rgb + 3 * (i + k), &e))];
            ecretes += e ? 1 : 0;
        }
    // The up to three pixels left over by the groups of four.
    for (; i < n; ++i) {
        bool e = false;
        ++partiels[0][std::size_t(binDe(seuils, rgb + 3 * i, &e))];
        ecretes += e ? 1 : 0;
    }
    std::array<uint32_t, 1024> bins{};
    for (std::size_t b = 0; b < 1024; ++b) bins[b] = partiels[0][b] + partiels[1][b] + partiels[2][b] + partiels[3][b];
    // The first bin whose running count reaches the requested share, as a display value: for 1000
    // pixels, p5 is the bin where the count reaches 50. The last bin is the answer when no earlier
    // one gets there.
    const auto percentile = [&](double part) {
        const double cible = double(n) * part / 100.0;
        std::size_t cumul = 0;
        int bin = 0;
        for (; bin < 1023; ++bin) {
            cumul += bins[std::size_t(bin)];
            if (double(cumul) >= cible) break;
        }
        return double(std::min(bin, 1023)) / 1023.0;
    };
    m.p1 = percentile(1);
    m.p5 = percentile(5);
    m.p25 = percentile(25);
    m.p50 = percentile(50);
    m.p75 = percentile(75);
    m.p95 = percentile(95);
    m.p99 = percentile(99);
    m.partEcretee = double(ecretes) / double(n);
    m.valide = true;
    return m;
}

// Default settings make this measure independent of the photo's current edits. An inconsistent
// image or a failed render gives valide false.
PercentilesAffichage mesurerNeutre(const ImageBuffer& image, float iso) {
    if (!imageCoherente(image)) return {};
    const std::optional<engine::RenderOutput> r = rendre(image, engine::DevelopParams{}, iso);
    return r ? mesurerRendu(*r) : PercentilesAffichage{};
}

double expositionPosemetre(double mediane, double partEcretee) { return posemetre(mediane, &partEcretee); }

// Carries over how far the reference's exposure departs from what the meter says for its median,
// limited to half a stop. A reference at 0.80 with median 0.20 (metered 0.46) departs by 0.34; a
// photo of median 0.50 without clipping then gets -0.39 + 0.34 = -0.05.
double expositionCalee(double expositionReference, double medianeReference, double mediane, double partEcretee) {
    double ecart = expositionReference - posemetre(medianeReference, nullptr);
    // std::clamp would let a NaN through to the result.
    if (!std::isfinite(ecart)) ecart = 0;
    const double ev = expositionPosemetre(mediane, partEcretee) + std::clamp(ecart, -0.5, 0.5);
    return arrondiCentieme(std::clamp(ev, -1.5, 1.5));
}

// Compares the neutral render `n` with the trial `f`. Highlights are lowered by 300 times the
// trial's clipped share, 18 at most: a share of 0.02 gives -6, and the limit is met at 0.06.
CorrectionsMesurees correctionsDepuisMesures(const PercentilesAffichage& n, const PercentilesAffichage& f,
                                             bool sansCorrection) {
    CorrectionsMesurees c;
    if (sansCorrection || !n.valide || !f.valide) return c;
    // Lifts dark shadows in proportion to how far p25 lies under 0.16: a p25 of 0.10 gives 4.5.
    // The lower bounds on p25 leave out pictures whose darkest quarter is practically black.
    if (f.p5 < 0.045 && f.p25 > 0.005 && f.p25 < 0.16 && n.p25 > 0.015) c.ombres = std::min((0.16 - f.p25) * 75.0, 12.0);
    // Highlights already clipped in the neutral render are left alone.
    if (n.partEcretee < 0.002 && f.p95 > 0.92 && f.p99 > 0.985 && f.partEcretee > 0.005)
        c.hautesLumieres = -std::min(f.partEcretee * 300.0, 18.0);
    return c;
}

engine::DevelopParams reglagesDeReference(const engine::DevelopParams& reglages) {
    engine::DevelopParams r;
    engine::mergeDevelopParams(&r, reglages, kGroupesReferenceAuto);
    // Copied by hand because the group mask leaves white balance out.
    r.temperature = reglages.temperature;
    r.tint = reglages.tint;
    return r;
}

// Steps of 50 K within 1500 either way: 130 becomes 150.
int chaleurBornee(int kelvins) { return int(std::clamp(std::round(kelvins / 50.0) * 50.0, -1500.0, 1500.0)); }

// Each notch is worth 150 K, so 3 gives 450; clamping before the product also rules out overflow.
int chaleurDepuisAncienCran(int cran) { return chaleurBornee(std::clamp(cran, -5, 5) * 150); }

double temperaturePourChaleur(int chaleurKelvins, double kelvinsBoitier) {
    if (chaleurKelvins == 0 || !std::isfinite(kelvinsBoitier) || kelvinsBoitier < 2000 || kelvinsBoitier > 25000)
        return 0;
    // The shift is applied in kelvins but converted through mireds (1e6 / K). From 5000 K, +500
    // goes from 200 to 181.8 mireds, and 18.2 / 0.9 gives a slider of about 20.2.
    const double k2 = kelvinsBoitier + std::clamp(chaleurKelvins, -1500, 1500);
    const double mired2 = k2 < 1500 ? 1e6 / 1500.0 : 1e6 / std::min(k2, 50000.0);
    return std::clamp((1e6 / kelvinsBoitier - mired2) / 0.9, -250.0, 250.0);
}

// `out` is written only at the end and on success, so it may be the same object as `courants`. If
// the trial render fails, the result is still ok: the exposure is kept, no tone correction is made
// and mesureFinale stays invalid.
ResultatAuto appliquerAuto(const ImageBuffer& image, const engine::DevelopParams& courants,
                           const engine::DevelopParams* preset, const ReferenceTons* reference, float iso,
                           engine::DevelopParams* out) {
    ResultatAuto r;
    if (out == nullptr || !imageCoherente(image)) return r;
    const bool avecReference = reference != nullptr && reference->valide;
    const bool avecPreset = !avecReference && preset != nullptr;
    r.mesureNeutre = mesurerNeutre(image, iso);
    if (!r.mesureNeutre.valide) return r;

    engine::DevelopParams w = courants;
    double base = 0;
    if (avecReference) {
        engine::mergeDevelopParams(&w, reference->reglages, kGroupesReferenceAuto);
        w.temperature = reference->temperature;
        w.tint = reference->tint;
        r.referenceUtilisee = true;
    } else if (avecPreset) {
        engine::mergeDevelopParams(&w, *preset, kGroupesPresetAuto);
        // The preset's exposure is added to the metered value: 0.30 with a metered 0.46 gives
        // 0.76.
        base = preset->exposure;
        r.presetApplique = true;
    }
    // Undoes any profile the merges brought in: the photo keeps its own.
    w.cameraProfile = courants.cameraProfile;

    // When the reference is this very photo, its exposure is taken over without metering or
    // limits, and the tone corrections are skipped.
    const bool seLuiMeme = avecReference && reference->memePhoto;
    if (seLuiMeme)
        r.exposition = arrondiCentieme(reference->exposition);
    else if (avecReference)
        r.exposition = expositionCalee(reference->exposition, reference->medianeNeutre, r.mesureNeutre.p50,
                                       r.mesureNeutre.partEcretee);
    else
        r.exposition = arrondiCentieme(
            std::clamp(base + expositionPosemetre(r.mesureNeutre.p50, r.mesureNeutre.partEcretee), -1.5, 1.5));
    w.exposure = r.exposition;

    engine::DevelopParams essai = w;
    // Grain would disturb the measured percentiles; `w` keeps its own amount.
    essai.grain.amount = 0;
    // Without preset or reference, the trial ignores the current highlights and shadows, so the
    // corrections are absolute targets rather than additions.
    if (!avecPreset && !avecReference) essai.highlights = essai.shadows = 0;
    if (const std::optional<engine::RenderOutput> rendu = rendre(image, essai, iso)) {
        const PercentilesAffichage m = mesurerRendu(*rendu);
        if (m.valide && !seLuiMeme) {
            const CorrectionsMesurees c = correctionsDepuisMesures(r.mesureNeutre, m, false);
            const bool cumul = avecPreset || avecReference;
            // On top of a preset or reference the correction adds up: 20 and 4.5 give 24.5.
            // Otherwise it only raises a smaller non-negative value: 3 becomes 4.5, while 10 and
            // -5 stay.
            if (c.ombres > 0) {
                const double avant = w.shadows;
                if (cumul)
                    w.shadows = std::clamp(w.shadows + c.ombres, -100.0, 100.0);
                else if (w.shadows >= 0 && w.shadows < c.ombres)
                    w.shadows = c.ombres;
                // Reports the change really made, after limits, not the correction asked for.
                r.ombres = w.shadows - avant;
            }
            if (c.hautesLumieres < 0) {
                const double avant = w.highlights;
                if (cumul)
                    w.highlights = std::clamp(w.highlights + c.hautesLumieres, -100.0, 100.0);
                else if (w.highlights <= 0 && w.highlights > c.hautesLumieres)
                    w.highlights = c.hautesLumieres;
                r.hautesLumieres = w.highlights - avant;
            }
        }
        // The trial already shows the final tones, so its measure serves and a third render is
        // saved.
        if (w.shadows == essai.shadows && w.highlights == essai.highlights) {
            r.mesureFinale = m;
        } else {
            essai = w;
            essai.grain.amount = 0;
            if (const std::optional<engine::RenderOutput> final = rendre(image, essai, iso))
                r.mesureFinale = mesurerRendu(*final);
        }
    }
    r.ok = true;
    *out = w;
    return r;
}

}  // namespace vantorel::autoedit
