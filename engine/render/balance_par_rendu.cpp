#include "engine/render/balance_par_rendu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/color/output_primaries.h"
#include "engine/ops/stage_descriptor.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

constexpr int kCote = 4;  // the patch's side in pixels
constexpr double kTemperatureMax = 250.0;
constexpr double kTintMax = 100.0;
// Far below a visible cast: 1e-3 in log ratio is a tenth of a level at 255.
constexpr double kTolerance = 1e-3;

// The runs of stages a uniform patch goes through: every per-pixel stage.
// The flat field, lens, retouches, sharpening, dehaze, detail, defringe,
// texture, masks, fill, geometry, glow, grain and vignette read a pixel's
// place or its neighbours, which a patch does not have.
constexpr std::array<std::array<int, 2>, 5> kTroncons{{
    {static_cast<int>(Etage::ProfilAppareil), static_cast<int>(Etage::LccFlatfield)},
    {static_cast<int>(Etage::Negatif), static_cast<int>(Etage::Optique)},
    {static_cast<int>(Etage::Exposition), static_cast<int>(Etage::Dehaze)},
    {static_cast<int>(Etage::CourbeRendu), static_cast<int>(Etage::Detail)},
    {static_cast<int>(Etage::Tons), static_cast<int>(Etage::TextureClarte)},
}};

struct Mesure {
    bool valide = false;
    double e[2] = {0, 0};  // log ratios of red and blue to green
    double max = 0;        // the largest rendered channel
    double norme() const { return valide ? std::max(std::fabs(e[0]), std::fabs(e[1])) : kInfini; }
    static constexpr double kInfini = std::numeric_limits<double>::infinity();
};

class Sonde {
public:
    Sonde(const double rgb[3], ImageBuffer::ColorState etat, const DevelopParams& params, PrimairesSortie primaries)
        : params_(params), primaries_(primaries) {
        for (int k = 0; k < 3; ++k) couleur_[k] = static_cast<float>(rgb[k]);
        srgb_ = etat != ImageBuffer::LinearRec2020;
    }

    int rendus() const { return rendus_; }
    bool refus() const { return refus_; }
    void echelle(double e) { echelle_ = e; }

    // The rendered patch at the sliders (t, n).
    Mesure mesurer(double t, double n) {
        Mesure m;
        if (refus_) return m;
        params_.temperature = t;
        params_.tint = n;
        ++rendus_;
        ImageF32 image = ImageF32::sansZeros(kCote, kCote);
        for (std::size_t i = 0; i < image.data.size(); i += 3)
            for (int k = 0; k < 3; ++k) image.data[i + k] = static_cast<float>(couleur_[k] * echelle_);
        if (srgb_) srgbVersRec2020(image);
        ContexteRendu contexte;
        std::string message;
        if (!contexteLookRendu(params_, primaries_, nullptr, nullptr, contexte, message)) {
            refus_ = true;
            return m;
        }
        const SectionGpu cpu{.ouvrir = false, .essai = {}};
        try {
            for (const auto& [debut, fin] : kTroncons) {
                if (!runStages(image,
                               {.contexte = contexte, .firstStage = debut, .endStage = fin,
                                .primaries = primaries_, .section = &cpu},
                               &message)) {
                    refus_ = true;
                    return m;
                }
            }
        } catch (const std::runtime_error&) {
            refus_ = true;
            return m;
        }
        if (image.empty()) return m;
        double s[3] = {0, 0, 0};
        const std::size_t n3 = image.data.size();
        for (std::size_t i = 0; i < n3; i += 3)
            for (int k = 0; k < 3; ++k) s[k] += image.data[i + k];
        const double px = static_cast<double>(n3 / 3);
        for (double& v : s) v /= px;
        m.max = std::max({s[0], s[1], s[2]});
        if (!(s[0] > 1e-5) || !(s[1] > 1e-5) || !(s[2] > 1e-5) || !std::isfinite(m.max)) return m;
        m.e[0] = std::log(s[0] / s[1]);
        m.e[1] = std::log(s[2] / s[1]);
        m.valide = true;
        return m;
    }

private:
    DevelopParams params_;
    PrimairesSortie primaries_;
    float couleur_[3] = {0, 0, 0};
    double echelle_ = 1.0;
    bool srgb_ = true;
    bool refus_ = false;
    int rendus_ = 0;
};

double borneT(double t) { return std::clamp(t, -kTemperatureMax, kTemperatureMax); }
double borneN(double n) { return std::clamp(n, -kTintMax, kTintMax); }

}  // namespace

BalanceParRendu whiteBalanceThroughRender(const double rgb[3], ImageBuffer::ColorState etat,
                                          const DevelopParams& params, PrimairesSortie primaries) {
    BalanceParRendu out;
    const ops::TraitsVersion traits = ops::traitsVersion(params.renderVersion);
    if (!traits.rec2020) {
        // The multipliers of version 1 are exact: nothing after them moves a neutral.
        out.sliders = ops::whiteBalanceForNeutral(rgb[0], rgb[1], rgb[2]);
        return out;
    }
    out.sliders = ops::whiteBalanceForNeutralCat16(rgb[0], rgb[1], rgb[2], etat != ImageBuffer::LinearRec2020);
    if (!out.sliders.found) return out;

    Sonde sonde(rgb, etat, params, primaries);
    double t = borneT(out.sliders.temperature);
    double n = borneN(out.sliders.tint);
    Mesure m = sonde.mesurer(t, n);
    // A colour rendered clipped or near black says nothing of its hue: it is
    // measured at a level where the rendering still separates the channels.
    for (int essai = 0; essai < 8 && m.valide && m.max > 0.9; ++essai) {
        sonde.echelle(std::pow(0.5, essai + 1));
        m = sonde.mesurer(t, n);
    }
    if (!m.valide) {
        out.rendus = sonde.rendus();
        out.ecart = Mesure::kInfini;
        return out;  // refused or unmeasurable: the model's inverse
    }

    double meilleurT = t, meilleurN = n;
    Mesure meilleure = m;
    // The Jacobian by forward differences, then secant (Broyden) updates; a
    // step that does not reduce the residual measures the Jacobian again.
    double j[2][2] = {{0, 0}, {0, 0}};
    const auto jacobien = [&](double t0, double n0, const Mesure& m0) {
        const double ht = t0 + 1.0 > kTemperatureMax ? -1.0 : 1.0;
        const double hn = n0 + 1.0 > kTintMax ? -1.0 : 1.0;
        const Mesure mt = sonde.mesurer(t0 + ht, n0);
        const Mesure mn = sonde.mesurer(t0, n0 + hn);
        if (!mt.valide || !mn.valide) return false;
        for (int i = 0; i < 2; ++i) {
            j[i][0] = (mt.e[i] - m0.e[i]) / ht;
            j[i][1] = (mn.e[i] - m0.e[i]) / hn;
        }
        return true;
    };
    bool jacobienFrais = true;
    bool ok = meilleure.norme() < kTolerance || jacobien(t, n, m);
    for (int tour = 0; ok && tour < 12 && meilleure.norme() >= kTolerance; ++tour) {
        const double det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) break;
        double dt = (-m.e[0] * j[1][1] + m.e[1] * j[0][1]) / det;
        double dn = (-m.e[1] * j[0][0] + m.e[0] * j[1][0]) / det;
        // A step no longer than a third of a range keeps the secant local.
        const double reduction = std::max({1.0, std::fabs(dt) / 160.0, std::fabs(dn) / 66.0});
        dt /= reduction;
        dn /= reduction;
        const double tn = borneT(t + dt), nn = borneN(n + dn);
        const double st = tn - t, sn = nn - n;
        if (std::fabs(st) < 1e-9 && std::fabs(sn) < 1e-9) break;  // pinned at an edge
        const Mesure mn = sonde.mesurer(tn, nn);
        if (!mn.valide) break;
        if (mn.norme() < meilleure.norme()) {
            meilleure = mn;
            meilleurT = tn;
            meilleurN = nn;
        }
        if (mn.norme() >= m.norme()) {
            if (jacobienFrais) break;  // no better along a measured Jacobian: the edge, or the floor
            // The secant went astray: measure afresh from the best point.
            t = meilleurT;
            n = meilleurN;
            m = meilleure;
            ok = jacobien(t, n, m);
            jacobienFrais = true;
            continue;
        }
        const double s2 = st * st + sn * sn;
        for (int i = 0; i < 2; ++i) {
            const double y = mn.e[i] - m.e[i] - (j[i][0] * st + j[i][1] * sn);
            j[i][0] += y * st / s2;
            j[i][1] += y * sn / s2;
        }
        jacobienFrais = false;
        t = tn;
        n = nn;
        m = mn;
    }
    out.sliders.temperature = meilleurT;
    out.sliders.tint = meilleurN;
    out.ecart = meilleure.norme();
    out.rendus = sonde.rendus();
    out.parRendu = true;
    return out;
}

}  // namespace vantorel::engine
