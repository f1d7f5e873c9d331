#pragma once
// Which display value a pixel or a measured percentile takes after a white
// balance, an exposure and the four tone sliders, under a render version:
// one grey pixel through the engine's own stages (a 1024-pixel strip for
// version 7, whose tone stage depends on the whole picture). Sliders on
// their stored scale (-100..100), exposure in EV. Pure apart from per-thread
// scratch images: any thread, several at once.

#include <array>
#include <functional>
#include <vector>

#include "auto/image_stats.h"

namespace vantorel::autoedit {

// 1 / 2.2: the gamma of the closed-form models of render versions below 1.
inline constexpr double kInverseGamma22 = 0.45454545454545453;

// Highlight and shadow weights of a display value: the smoothstep of
// clamp(2 (v - 0.5), 0, 1), and of clamp(2 (0.5 - v), 0, 1).
double toneMaskHi(double v);
double toneMaskSh(double v);

// The search of both the inverse predictor and the suggestion: the x in
// lo..hi at which a rising p(x) reaches y; lo when p(lo) >= y, hi when
// p(hi) < y, else the midpoint after 48 halvings.
double chercherCroissant(const std::function<double(double)>& p, double lo, double hi, double y);

// A linear grey value through the engine's stages of the render version:
// exposure, base rendering, display encoding, tone. Versions below 1 render
// as 1; 13 (the camera rendering, which needs the photo's own preparation)
// and above as the DaVinci base of 10 and 11; 12 as the Adobe Standard
// rendering of a 0.35 EV baseline and a 0.0015 black. The green display
// value.
double affichageMoteur(int renderVersion, double lineaire, double ev, double highlights, double shadows,
                       double whites, double blacks);
// The linear value that affichageMoteur takes to `affichage` at 0 EV and
// neutral tone: 48 halvings on 0..16 (0 or 16 when out of reach).
double lineairePourAffichage(int renderVersion, double affichage);

// The display value of a pixel of display value `affichage` after exposure
// and tone: the engine's stages from version 1, a closed-form model below.
// In 0..1.
double predireAffichage(double affichage, double ev, double highlights, double shadows, double whites,
                        double blacks, int renderVersion);

// The display luma of percentile `index` (0..8, clamped) after a white
// balance of these sliders, from the cells' linear means. The stored
// percentile itself, unclamped, when both sliders are 0 or either is not
// finite; otherwise within 1/2048..1.
double percentileApresBalance(const ImageStats& stats, int index, double temperature, double tint,
                              int renderVersion);

// The predicted display luma of a percentile after white balance, exposure
// and tone.
double predirePercentile(const ImageStats& stats, double temperature, double tint, int index, double ev,
                         double highlights, double shadows, double whites, double blacks, int renderVersion);

// predirePercentile for one photo and one white balance, with what depends on
// them alone (the percentiles after balance, their linear values, the
// version-7 strip) computed once, on first use; the same results. Not shared
// between threads; `stats` must outlive it.
class PredicteurPercentiles {
public:
    PredicteurPercentiles(const ImageStats& stats, double temperature, double tint, int renderVersion);
    double predire(int index, double ev, double highlights, double shadows, double whites, double blacks);
    // percentileApresBalance of this photo and balance.
    double apresBalance(int index);
    // Version 7 with valid statistics: the 1024 linear values, ascending,
    // that stand for the picture.
    const std::vector<float>& bande();

private:
    void preparerBande();

    const ImageStats& stats_;
    int version_;
    bool balance_ = false;                   // the sliders move the cells
    std::vector<double> ancien_, nouveau_;   // cell lumas before and after, sorted by value
    std::vector<uint32_t> poidsAncien_, poidsNouveau_;
    std::array<double, 9> apres_{};
    std::array<bool, 9> apresPret_{};
    std::array<double, 9> lineaire_{};
    std::array<bool, 9> lineairePret_{};
    std::vector<float> bande_;               // version 7: linear strip, ascending
};

}  // namespace vantorel::autoedit
