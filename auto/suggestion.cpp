/*
 * Computes slider values for one photo from its statistics and a style profile, then writes them
 * into develop settings. suggest evaluates the regression, settles the white balance, solves the
 * tone sliders with that balance, and finally passes each value through range limits and the
 * fidelity factor. The tone solver is a closed form or an iterative search, depending on the
 * render version. The apply functions do nothing without a valid suggestion; where a preset is
 * merged, it goes in first so that the computed sliders overwrite it. baseProfile prepares a
 * profile for suggest, and baseSurReglagesCourants merges a finished result into settings edited
 * in the meantime.
 */
#include "auto/suggestion.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "auto/predicteurs.h"
#include "auto/style_learning.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

namespace vantorel::autoedit {

namespace {

using Json = nlohmann::json;

constexpr unsigned kGroupesStylePreset = 1407;     // all but geometry, masks and heal spots

double finiOuZero(double v) { return std::isfinite(v) ? v : 0.0; }

struct Tons {
    double e = 0, h = 0, s = 0, w = 0, b = 0;
};

// The tone of versions below 1: a closed form on the stored percentiles.
Tons tonsFormeFermee(const ImageStats& st, const StyleProfile& p, double wR, const Tableau12& reg, Suggestion& s) {
    const std::array<double, 9>& lp = st.logLumaPercentiles;
    Tons t;
    // Luma is in log2, so the gap to the target becomes EV once divided by the display exponent: a
    // gap of exactly kInverseGamma22 asks for 1 EV.
    const double demande = (p.cibleP50Log - lp[4]) / kInverseGamma22;
    s.requestedExposure = finiOuZero(demande);
    s.extremeExposure = std::abs(demande) >= 1.5;
    // Testing wR first matters because 0 times a non-finite prediction is NaN, which would
    // otherwise spoil the exposure of a profile without regression.
    t.e = std::clamp(wR > 0 ? (1 - wR) * demande + wR * reg[0] : demande, -2.0, 2.0);
    const double g = std::exp2(t.e * kInverseGamma22);
    // The upper percentile as it stands after the exposure gain. The tone sliders below correct
    // what exposure leaves, so t.e must be final here.
    const double q = std::clamp(g * std::exp2(lp[7]), 0.0001, 0.999);
    double u = std::clamp((q - 0.5) * 2, 0.0, 1.0);
    // The shift a highlights setting of 100 would give at level q, weighted by a smooth step that
    // is 0 up to mid-grey. With q = 0.75, u is 0.5 and the shift is 0.25 * 0.5 * 0.35 = 0.04375.
    // Against a target of 0.85, highlights would need about 229 and stop at 60.
    const double pente = (q - 0.5) * u * u * (3 - 2 * u) * 0.35;
    t.h = std::abs(pente) > 0.0001 ? std::clamp((p.cibleV95 - q) / pente * 100, -60.0, 60.0) : 0.0;
    // What whites must reach before highlights add their part. Continuing the example, 0.85 - 0.6
    // * 0.04375 = 0.82375, which asks for about 60 and is held at 40. When highlights reach the
    // target alone, this equals q and whites come out at 0.
    const double reste = p.cibleV95 - (t.h / 100) * pente;
    t.w = reste > 0.02 ? std::clamp((1 - q / reste) / 0.15 * 100, -40.0, 40.0) : 0.0;
    const double r = std::clamp(g * std::exp2(lp[1]), 0.0001, 0.999);
    u = std::clamp((0.5 - r) * 2, 0.0, 1.0);
    // The mirror of the highlights step, with a weight that grows towards black and is 0 from
    // mid-grey up. For r = 0.03 and a target of 0.05, the full shift is about 0.163, so shadows
    // are about 12.
    const double penteOmbres = (0.5 - r) * u * u * (3 - 2 * u) * 0.35;
    t.s = std::abs(penteOmbres) > 0.0001 ? std::clamp((p.cibleV5 - r) / penteOmbres * 100, -60.0, 60.0) : 0.0;
    // The level left for blacks to produce, found by solving z = r + (1 - z) * 0.15 * b / 100 for
    // b. In the example z falls back to 0.03, equal to r, so blacks stay at 0. The test on z keeps
    // the divisor away from 0.
    const double z = p.cibleV5 - (t.s / 100) * penteOmbres;
    t.b = z < 0.98 ? std::clamp((z - r) / ((1 - z) * 0.15) * 100, -40.0, 40.0) : 0.0;
    return t;
}

// The tone from version 1: eight passes of searches through the engine's
// own rendering.
Tons tonsParLeMoteur(const ImageStats& st, const StyleProfile& p, double wR, const Tableau12& reg, double temperature,
                     double tint, int version, Suggestion& s) {
    // The predictor is built with the final temperature and tint, which is why suggest settles
    // white balance before calling this.
    PredicteurPercentiles predicteur(st, temperature, tint, version);
    const auto pred = [&](int k, double e, double h, double sh, double w, double b) {
        return predicteur.predire(k, e, h, sh, w, b);
    };
    const double y50 = std::exp2(p.cibleP50Log);
    // Half a step of an 8-bit display scale: a closer match would not show, so whites and blacks
    // are left at 0.
    const double demiNiveau = 1.0 / 510.0;
    Tons t;
    double x = 0;
    // The sliders influence one another's percentiles, so each pass solves them again from the
    // values the previous ones left.
    for (int passe = 0; passe < 8; ++passe) {
        x = chercherCroissant([&](double v) { return pred(4, v, t.h, t.s, t.w, t.b); }, -8, 8, y50);
        // Blending the learned exposure inside the loop lets the other sliders compensate for the
        // exposure really applied, not for the one searched.
        t.e = std::clamp(wR > 0 ? (1 - wR) * x + wR * reg[0] : x, -2.0, 2.0);
        // Highlights are searched with whites at 0, so they do as much as they can and whites get
        // the remainder. Shadows and blacks share the work the same way.
        const auto hautes = [&](double v) { return pred(7, t.e, v, t.s, 0, t.b); };
        // When the two ends of the range give practically the same level, the slider has no hold
        // on this percentile and stays at 0 instead of taking an arbitrary position.
        t.h = hautes(60) - hautes(-60) <= 0.0001 ? 0.0 : chercherCroissant(hautes, -60, 60, p.cibleV95);
        if (p.cibleV95 <= 0.02 || std::abs(pred(7, t.e, t.h, t.s, 0, t.b) - p.cibleV95) <= demiNiveau)
            t.w = 0;
        else
            t.w = chercherCroissant([&](double v) { return pred(7, t.e, t.h, t.s, v, t.b); }, -40, 40, p.cibleV95);
        const auto ombres = [&](double v) { return pred(1, t.e, t.h, v, t.w, 0); };
        t.s = ombres(60) - ombres(-60) <= 0.0001 ? 0.0 : chercherCroissant(ombres, -60, 60, p.cibleV5);
        if (p.cibleV5 >= 0.98 || std::abs(pred(1, t.e, t.h, t.s, t.w, 0) - p.cibleV5) <= demiNiveau)
            t.b = 0;
        else
            t.b = chercherCroissant([&](double v) { return pred(1, t.e, t.h, t.s, t.w, v); }, -40, 40, p.cibleV5);
    }
    // Reports the last search result before blending and clamping: a request of 3 EV is reported
    // as 3 although the exposure slider stops at 2.
    s.requestedExposure = finiOuZero(x);
    s.extremeExposure = std::abs(x) >= 1.5;
    return t;
}

// The three-way merge of JSON objects: what the user did not touch since
// `a` takes `b`'s value; what the user changed, added or removed stays.
Json fusionnerTroisVoies(const Json& a, const Json& b, const Json& c) {
    Json r = Json::object();
    std::vector<std::string> cles;
    for (const Json* o : {&a, &b, &c})
        for (auto it = o->begin(); it != o->end(); ++it)
            if (std::find(cles.begin(), cles.end(), it.key()) == cles.end()) cles.push_back(it.key());
    for (const std::string& k : cles) {
        const auto ia = a.find(k), ib = b.find(k), ic = c.find(k);
        const bool enA = ia != a.end(), enB = ib != b.end(), enC = ic != c.end();
        // Recursion needs an object on all three sides. Arrays are compared and taken whole, so
        // one changed element keeps the user's entire array.
        if (enA && enB && enC && ia->is_object() && ib->is_object() && ic->is_object()) {
            r[k] = fusionnerTroisVoies(*ia, *ib, *ic);
        } else if (enA && enC) {
            // A key the user left alone follows `b` even in its absence: if `b` dropped it, it is
            // dropped here too.
            if (*ia != *ic)
                r[k] = *ic;
            else if (enB)
                r[k] = *ib;
        } else if (enC) {
            // Added by the user since the start; it wins even when `b` added the same key with
            // another value.
            r[k] = *ic;
        } else if (!enA && enB) {
            // Requiring absence from `a` separates a key newly added by `b` from one the user
            // removed, which must not come back.
            r[k] = *ib;
        }
    }
    return r;
}

void fusionnerPreset(const Suggestion& s, engine::DevelopParams* reglages) {
    if (!s.hasPreset) return;
    // Saved before the merge and restored after it, so the preset cannot change the photo's
    // demosaicing.
    const std::string demosaic = reglages->demosaic;
    engine::mergeDevelopParams(reglages, s.preset, kGroupesStylePreset);
    reglages->demosaic = demosaic;
}

double curseur(double v) { return std::clamp(v, -100.0, 100.0); }

}  // namespace

Suggestion suggest(const ImageStats& st, double iso, double focalLengthMm, const StyleProfile& p, int version) {
    Suggestion s;
    if (!st.valid || p.palier == 0) return s;
    // A non-finite weight counts as no regression, whereas a non-finite fidelity on the next line
    // counts as full.
    const double wR = std::isfinite(p.poidsRegression) ? std::clamp(p.poidsRegression, 0.0, 1.0) : 0.0;
    double fid = std::isfinite(p.fidelite) ? std::clamp(p.fidelite, 0.0, 100.0) / 100.0 : 1.0;

    const double m = std::exp2(st.logLumaPercentiles[4]);
    const double wf = st.whiteFraction;
    // A bright median with few whites, or a dark one with almost none, suggests an intended mood
    // that the targets would flatten. A profile fidelity of 80 then acts as 40 on the sliders;
    // applySuggestion reads the profile's own value for grain and film look.
    if ((wf < 0.01 && m > 0.62) || (m < 0.09 && wf < 0.002)) {
        fid *= 0.5;
        s.highOrLowKey = true;
    }

    const Tableau12 f = enTableau(featuresOf(st, iso, focalLengthMm));
    Tableau12 reg{};
    for (std::size_t i = 0; i < 12; ++i) {
        double r = p.sortiesMoyennes[i];
        for (std::size_t j = 0; j < 12; ++j) {
            // Features are standardised before weighting: with a coefficient of 4, a feature one
            // deviation above its mean adds 4 to the output. A feature that hardly varied in
            // training gets a divisor of 1, avoiding a division by nearly 0.
            const double d = p.featEcarts[j] > 1e-9 ? p.featEcarts[j] : 1.0;
            r += p.coefficients[i][j] * (f[j] - p.featMoyennes[j]) / d;
        }
        reg[i] = r;
    }

    double at, an;
    if (version < 1) {
        at = st.logRedBlue * -2.2 / 0.009;
        an = st.logGreenMagenta * 2.2 / 0.0045;
    } else {
        const BalanceAuto b = balanceAuto(st, version);
        at = b.temperatureDosee;
        an = b.teinteDosee;
    }
    // The measured correction passes through the learned line: 20 with a weight of 0.5 and a bias
    // of 3 gives 13.
    double t = at * p.wbTempPoids + p.wbTempBiais;
    double n = an * p.wbTeintePoids + p.wbTeinteBiais;
    if (wR > 0) {
        t = (1 - wR) * t + wR * reg[6];
        n = (1 - wR) * n + wR * reg[7];
    }
    // Made finite and bounded here, not just at the output, because the tone search renders with
    // these values.
    t = std::clamp(finiOuZero(t), -30.0, 30.0);
    n = std::clamp(finiOuZero(n), -30.0, 30.0);

    Tons tons = version < 1 ? tonsFormeFermee(st, p, wR, reg, s) : tonsParLeMoteur(st, p, wR, reg, t, n, version, s);
    // Exposure is missing from this list because both tone functions have already blended it;
    // doing it again would count the regression twice.
    if (wR > 0) {
        tons.h = (1 - wR) * tons.h + wR * reg[2];
        tons.s = (1 - wR) * tons.s + wR * reg[3];
        tons.w = (1 - wR) * tons.w + wR * reg[4];
        tons.b = (1 - wR) * tons.b + wR * reg[5];
    }

    const std::array<double, 4>& q = st.quadrantLogRedBlue;
    const double qMin = *std::min_element(q.begin(), q.end()), qMax = *std::max_element(q.begin(), q.end());
    // Quarters must lean clearly to both sides: -0.2 and 0.2 raise the flag, but 0.1 and 0.6 do
    // not, despite a wider spread.
    s.mixedLight = qMin < -0.15 && qMax > 0.15 && qMax - qMin > 0.35;

    // Finite or 0, the fixed range, the learned range of `sortie` (-1: none),
    // then the fidelity.
    const auto sortir = [&](double v, double borne, int sortie) {
        v = std::clamp(finiOuZero(v), -borne, borne);
        if (sortie >= 0) {
            const double bas = p.bornesBasses[std::size_t(sortie)], haut = p.bornesHautes[std::size_t(sortie)];
            // std::clamp requires ordered bounds, so an inverted or non-finite learned range is
            // skipped.
            if (std::isfinite(bas) && std::isfinite(haut) && haut >= bas) v = std::clamp(v, bas, haut);
        }
        // Fidelity comes after the learned range and may leave it: with a range of 10..20, a value
        // of 10 at half fidelity gives 5.
        v *= fid;
        // Turns negative zero into plain 0.
        return v == 0 ? 0.0 : v;
    };
    const auto appris = [&](std::size_t i) { return wR > 0 ? (1 - wR) * p.medianes[i] + wR * reg[i] : p.medianes[i]; };
    s.exposure = sortir(tons.e, 2, -1);
    s.contrast = sortir(appris(1), 50, 1);
    s.highlights = sortir(tons.h, 60, 2);
    s.shadows = sortir(tons.s, 60, 3);
    s.whites = sortir(tons.w, 40, 4);
    s.blacks = sortir(tons.b, 40, 5);
    s.temperature = sortir(t, 30, -1);
    s.tint = sortir(n, 30, -1);
    s.vibrance = sortir(appris(8), 40, 8);
    s.saturation = sortir(appris(9), 40, 9);
    s.clarity = sortir(appris(10), 30, 10);
    s.texture = sortir(appris(11), 30, 11);

    if (!p.reglagesBase.prereglageParams.empty()) {
        engine::DevelopParams preset;
        std::string erreur;
        // A preset that cannot be read is left out, and the suggestion remains valid with its
        // sliders.
        if (engine::fromJson(p.reglagesBase.prereglageParams, &preset, &erreur)) {
            s.preset = std::move(preset);
            s.hasPreset = true;
        }
    }
    s.valid = true;
    return s;
}

void applySuggestion(const Suggestion& s, const StyleProfile& p, engine::DevelopParams* r) {
    if (r == nullptr || !s.valid) return;
    r->exposure = std::clamp(s.exposure, -5.0, 5.0);
    r->contrast = curseur(s.contrast);
    r->highlights = curseur(s.highlights);
    r->shadows = curseur(s.shadows);
    r->whites = curseur(s.whites);
    r->blacks = curseur(s.blacks);
    r->temperature = curseur(s.temperature);
    r->tint = curseur(s.tint);
    r->vibrance = curseur(s.vibrance);
    r->saturation = curseur(s.saturation);
    r->clarity = curseur(s.clarity);
    r->texture = curseur(s.texture);
    const double a = std::isfinite(p.fidelite) ? std::clamp(p.fidelite, 0.0, 100.0) / 100.0 : 1.0;
    // The amount is written even when it is 0, so it replaces existing grain; size and frequency
    // change only if some grain remains.
    r->grain.amount = std::clamp(finiOuZero(a * p.grainQuantite), 0.0, 100.0);
    if (r->grain.amount > 0) {
        r->grain.size = std::clamp(finiOuZero(p.grainTaille), 0.0, 100.0);
        r->grain.frequency = std::clamp(finiOuZero(p.grainFrequence), 0.0, 100.0);
    }
    // Without a film look in the profile, or at zero fidelity, the settings keep the look they
    // have. Otherwise its strength follows fidelity: 80 at 50 percent gives 40.
    if (!p.simulationFilm.empty() && a > 0) {
        r->filmSim.clut = p.simulationFilm;
        r->filmSim.strength = std::clamp(finiOuZero(a * p.simulationForce), 0.0, 100.0);
    }
}

void applyStyle(const Suggestion& s, const StyleProfile& p, engine::DevelopParams* r) {
    if (r == nullptr || !s.valid) return;
    fusionnerPreset(s, r);
    applySuggestion(s, p, r);
}

// Contrast, vibrance, saturation, clarity, texture, grain and film look are not taken from the
// computed sliders or the learned profile; they remain as the preset merge leaves them.
void applyBase(const Suggestion& s, engine::DevelopParams* r) {
    if (r == nullptr || !s.valid) return;
    fusionnerPreset(s, r);
    r->temperature = curseur(s.temperature);
    r->tint = curseur(s.tint);
    r->exposure = std::clamp(s.exposure, -5.0, 5.0);
    r->highlights = curseur(s.highlights);
    r->shadows = curseur(s.shadows);
    r->whites = curseur(s.whites);
    r->blacks = curseur(s.blacks);
}

StyleProfile baseProfile(const StyleProfile& profile) {
    StyleProfile r;
    if (profile.palier != 0) {
        r = profile;
        r.baseSeule = true;
    } else {
        r = factoryProfile();
        // The factory profile replaces the whole record, so the user's base settings and fidelity
        // have to be carried over explicitly.
        r.reglagesBase = profile.reglagesBase;
        r.fidelite = std::isfinite(profile.fidelite) ? std::clamp(profile.fidelite, 0.0, 100.0) : 100.0;
    }
    if (r.reglagesBase.ciblesManuelles) {
        // The median target is stored as log2 while the hand-set one is a plain level: 0.33
        // becomes about -1.6. The other two targets are plain levels in both places.
        r.cibleP50Log = std::log2(std::max(r.reglagesBase.cibleV50, 0.005));
        r.cibleV5 = r.reglagesBase.cibleV5;
        r.cibleV95 = r.reglagesBase.cibleV95;
    }
    return r;
}

engine::DevelopParams baseSurReglagesCourants(const engine::DevelopParams& depart,
                                              const engine::DevelopParams& resultat,
                                              const engine::DevelopParams& courants) {
    // With no edit in the meantime, the result is returned directly, without the trip through JSON
    // text.
    if (courants == depart) return resultat;
    const Json a = Json::parse(engine::toJson(depart), nullptr, false);
    const Json b = Json::parse(engine::toJson(resultat), nullptr, false);
    const Json c = Json::parse(engine::toJson(courants), nullptr, false);
    if (!a.is_object() || !b.is_object() || !c.is_object()) return courants;
    engine::DevelopParams sortie;
    std::string erreur;
    if (!engine::fromJson(fusionnerTroisVoies(a, b, c).dump(-1, ' ', false, Json::error_handler_t::replace), &sortie,
                          &erreur))
        return courants;
    // What the text never holds stays the current record's: its catalogue
    // resources and the display state of the targeted colours.
    engine::lierRessourcesCatalogue(&sortie, courants.catalogResources, courants.resourcesPhotoId,
                                    courants.resourcesOriginalPath);
    sortie.hasCatalogResources = courants.hasCatalogResources;
    sortie.targetedIsolation = courants.targetedIsolation;
    return sortie;
}

}  // namespace vantorel::autoedit
