/*
 * Adds up the work that the masks and spot corrections of a develop record ask for, and refuses
 * the record at the first total found over its bound. Totals run over the whole record, so effects
 * or dabs spread over many masks weigh as much as the same ones on a single mask. The number of
 * masks, and later of spots, is checked before that list is walked. Comparisons are strict: a
 * total equal to its bound passes.
 */
#include "engine/model/develop_limits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantorel::engine {

namespace {

// Each a bound of one record. Areas are in pictures (a width squared; a
// spot's box is clipped to one picture a side), so that the pixel work they
// stand for grows with the photo only.
constexpr std::size_t kLimiteMasques = 100;
constexpr std::size_t kLimiteComposants = 256;
constexpr std::size_t kLimiteEffetsMasque = 16;
constexpr std::size_t kLimiteTouches = 20000;
// Thirty-two dabs of radius 0.5 or more, each counted as one whole picture, reach this bound
// exactly; one more goes over.
constexpr double kLimiteAireTouches = 32;
constexpr std::size_t kLimiteTaches = 1000;
constexpr std::size_t kLimiteResyntheses = 16;
constexpr double kLimiteAireTaches = 4;
constexpr std::size_t kLimitePointsTrait = 10000;
// Stroke points weighed by the share of the picture within reach of each
// (three radii): what a pixel measures, summed over the picture.
constexpr double kLimiteDensiteTraits = 1000;

bool limitesRefus(std::string* message, const std::string& raison) {
    if (message != nullptr) *message = "parametres de developpement illisibles : " + raison;
    return false;
}

// A length in picture widths, clipped to [0, 1]; 0 when not a number.
double limitesPart(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Counts the effects in use, so one mask adds 0 to 5. An effect at zero strength costs nothing,
// and deflou needs its switch on as well as a positive strength.
std::size_t limitesEffets(const LocalMask::Effets& e) {
    return std::size_t(e.grain.amount > 0) + std::size_t(e.halation.amount > 0) +
           std::size_t(e.diffusion.amount > 0) + std::size_t(e.atmosphere.densite > 0) +
           std::size_t(e.deflou.actif && e.deflou.force > 0);
}

double limitesAireTouches(const std::vector<LocalMask::BrushDab>& dabs) {
    double a = 0;
    for (const LocalMask::BrushDab& d : dabs) {
        // A radius of 0.1 gives a side of 0.2 and an area of 0.04, so about 800 such dabs fill the
        // allowance of 32. Overlapping dabs are each counted in full.
        const double cote = limitesPart(2 * std::fabs(d.radius));
        a += cote * cote;
    }
    return a;
}

}  // namespace

bool travailDeveloppementBorne(const DevelopParams& p, std::string* message) {
    if (p.masks.size() > kLimiteMasques)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteMasques) + " masques");
    std::size_t composants = 0, effets = 0, touches = 0;
    double aireTouches = 0;
    for (const LocalMask& m : p.masks) {
        composants += m.components.size();
        effets += limitesEffets(m.effets);
        // Dabs held by the mask itself and dabs held by its components go into the same two
        // totals.
        touches += m.dabs.size();
        aireTouches += limitesAireTouches(m.dabs);
        for (const LocalMask::Component& c : m.components) {
            touches += c.dabs.size();
            aireTouches += limitesAireTouches(c.dabs);
        }
    }
    if (composants > kLimiteComposants)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteComposants) + " composants de masque");
    if (effets > kLimiteEffetsMasque)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteEffetsMasque) + " effets de masque");
    if (touches > kLimiteTouches)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteTouches) + " touches de pinceau");
    if (aireTouches > kLimiteAireTouches)
        return limitesRefus(message, "touches de pinceau couvrant plus de " +
                                         std::to_string(int(kLimiteAireTouches)) + " fois l'image");

    if (p.heals.size() > kLimiteTaches)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteTaches) + " corrections de taches");
    std::size_t resyntheses = 0, points = 0;
    double aireTaches = 0, densite = 0;
    for (const HealSpot& h : p.heals) {
        resyntheses += h.mode == 2;
        points += h.stroke.size();
        // The box starts as the centre alone, so a spot without a stroke keeps a box of 2r by 2r.
        double x0 = h.cx, x1 = h.cx, y0 = h.cy, y1 = h.cy;
        for (const HealStrokePoint& q : h.stroke) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        const double r = std::fabs(h.radius);
        // With radius 0.1, centre x 0.5 and a level stroke reaching x 0.8, the box is 0.2 + 0.3 =
        // 0.5 wide and 0.2 high, which adds 0.1.
        aireTaches += limitesPart(2 * r + (x1 - x0)) * limitesPart(2 * r + (y1 - y0));
        // Three radii on each side make 6r. At radius 0.05 the share is 0.3 squared, 0.09, so
        // 10000 points weigh 900 and pass; at radius 0.1 it is 0.36, and the bound is met near
        // 2777 points.
        const double portee = limitesPart(6 * r);
        densite += double(h.stroke.size()) * portee * portee;
    }
    if (resyntheses > kLimiteResyntheses)
        return limitesRefus(message, "plus de " + std::to_string(kLimiteResyntheses) + " taches resynthetisees");
    if (points > kLimitePointsTrait)
        return limitesRefus(message, "plus de " + std::to_string(kLimitePointsTrait) + " points de trait de correction");
    if (aireTaches > kLimiteAireTaches)
        return limitesRefus(message, "corrections de taches couvrant plus de " +
                                         std::to_string(int(kLimiteAireTaches)) + " fois l'image");
    if (densite > kLimiteDensiteTraits)
        return limitesRefus(message, "traits de correction trop denses pour leur rayon");
    return true;
}

}  // namespace vantorel::engine
