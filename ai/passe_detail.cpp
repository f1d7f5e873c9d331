/*
 * Refines a selection by working on a close-up of its subject. The main pass picks a padded zone
 * around the selected pixels, has it rendered at up to 1024 pixels, rebuilds the selection in that
 * zone from clicks or from the coarse mask, runs the matting model, and blends both into an 8-bit
 * patch placed by its zone. Zones are fractions of the image from 0 to 1, while `rapport` (width
 * over height) brings x and y to one scale wherever shapes matter. The helpers keep no state and
 * answer unusable input with an empty result.
 */
#include "ai/passe_detail.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {
namespace {

using engine::ops::RasterMaskData;
using engine::ops::RasterRect;
using engine::ops::RasterRustine;

// Requires a non-empty rectangle inside the unit square. The strict x0 < x1 and y0 < y1 let
// callers divide by the zone's width and height without a zero check.
bool zoneValide(const RasterRect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) && 0 <= r.x0 &&
           r.x0 < r.x1 && r.x1 <= 1 && 0 <= r.y0 && r.y0 < r.y1 && r.y1 <= 1;
}

bool masqueValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * std::size_t(m.height);
}

bool planValideDetail(const PlanF32& p, int canaux) {
    return p.width >= 1 && p.height >= 1 && p.channels == canaux &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(canaux);
}

// A ratio that is NaN or infinite counts as square; zero and negative ones become 0.1, so later
// divisions by the ratio hold.
double rapportBorne(double r) { return std::isfinite(r) ? std::clamp(r, 0.1, 10.0) : 1.0; }

RasterRustine rustineVide() { return RasterRustine{{0, 0, 1, 1}, 0, 0, {}}; }

}  // namespace

// Bounds the weights of 128 and more, maps that box into `cadre`, then pads it. Example with a
// ratio of 1.5 and a box from 0.4 to 0.6 on both axes: in units of image height it is 0.3 by 0.2,
// the margin is 0.075, so the window is 0.45 by 0.35, and the zone comes out as x 0.35 to 0.65, y
// 0.325 to 0.675.
std::optional<RasterRect> zoneDeDetail(const unsigned char* poids, int largeur, int hauteur, const RasterRect& cadre,
                                       double rapport) {
    if (!poids || largeur < 1 || hauteur < 1 || !zoneValide(cadre)) return std::nullopt;
    int c0 = largeur, c1 = -1, l0 = hauteur, l1 = -1;
    for (int y = 0; y < hauteur; ++y) {
        const unsigned char* ligne = poids + std::size_t(y) * largeur;
        for (int x = 0; x < largeur; ++x)
            if (ligne[x] >= 128) c0 = std::min(c0, x), c1 = std::max(c1, x), l0 = std::min(l0, y), l1 = std::max(l1, y);
    }
    // c1 still at -1 means that no weight reached 128.
    if (c1 < 0) return std::nullopt;
    const double cw = cadre.x1 - cadre.x0, ch = cadre.y1 - cadre.y0;
    // The +1 takes the far edge of the last selected cell, so a single selected pixel still has a
    // width.
    const double bx0 = cadre.x0 + double(c0) / largeur * cw, bx1 = cadre.x0 + double(c1 + 1) / largeur * cw;
    const double by0 = cadre.y0 + double(l0) / hauteur * ch, by1 = cadre.y0 + double(l1 + 1) / hauteur * ch;
    const double bw = bx1 - bx0, bh = by1 - by0;
    // A subject whose box covers over 40% of the image gets no zone.
    if (bw * bh > 0.4) return std::nullopt;
    const double r = rapportBorne(rapport);
    // From here x is multiplied by the ratio, so widths and heights share one unit, the image
    // height; the image itself is then r wide and 1 high.
    const double cx = r * (bx0 + bx1) / 2, cy = (by0 + by1) / 2;
    const double m = 0.25 * std::max(r * bw, bh);
    const double s = 0.12 * std::max(r, 1.0);
    double w = std::max(r * bw + 2 * m, s), h = std::max(bh + 2 * m, s);
    // Widens or heightens the window towards a shape of at most 2 to 1. The caps at the image size
    // come after each step and win, so a very narrow or very flat image can still give a longer
    // shape.
    w = std::max(w, h / 2);
    w = std::min(w, r);
    h = std::max(h, w / 2);
    h = std::min(h, 1.0);
    double gauche = cx - w / 2, haut = cy - h / 2;
    // Slides the window back inside the image instead of cutting it, so a subject near an edge
    // keeps the full window size.
    gauche = gauche < 0 ? 0 : std::min(gauche, std::max(r - w, 0.0));
    haut = haut < 0 ? 0 : std::min(haut, std::max(1 - h, 0.0));
    RasterRect z{std::clamp(gauche / r, 0.0, 1.0), std::clamp(haut, 0.0, 1.0), std::clamp((gauche + w) / r, 0.0, 1.0),
                 std::clamp(haut + h, 0.0, 1.0)};
    // A zone of 80% of the image or more is refused too: padding and minimum sizes can bring a box
    // that passed the earlier test up to that.
    if (!zoneValide(z) || (z.x1 - z.x0) * (z.y1 - z.y0) >= 0.8) return std::nullopt;
    return z;
}

std::optional<RasterRect> zoneDeDetail(const RasterMaskData& masque, double rapport) {
    if (!masqueValide(masque)) return std::nullopt;
    return zoneDeDetail(masque.weights.data(), masque.width, masque.height, RasterRect{0, 0, 1, 1}, rapport);
}

// Gives the longer side `cote` pixels and the other its share, never below 1. A zone 0.45 wide and
// 0.35 high in image heights, with a side of 1024, gives 1024 by 796. Both outputs are zeroed
// first, so refused input reads as 0 by 0.
void dimensionsZone(const RasterRect& zone, double rapport, int cote, int* largeur, int* hauteur) {
    if (largeur) *largeur = 0;
    if (hauteur) *hauteur = 0;
    if (!zoneValide(zone) || cote < 1) return;
    const double zw = (zone.x1 - zone.x0) * rapportBorne(rapport), zh = zone.y1 - zone.y0;
    const double k = cote / std::max(zw, zh);
    if (largeur) *largeur = std::clamp(int(std::round(zw * k)), 1, cote);
    if (hauteur) *hauteur = std::clamp(int(std::round(zh * k)), 1, cote);
}

PlanF32 decouperZone(const PlanF32& image, const RasterRect& zone, int largeur, int hauteur) {
    // At most 4 channels, the size of the `somme` accumulator below.
    if (image.channels < 1 || image.channels > 4 || !planValideDetail(image, image.channels) || !zoneValide(zone) ||
        largeur < 1 || hauteur < 1)
        return {};
    const int W = image.width, H = image.height, C = image.channels;
    // Source pixels per output pixel on each axis: 1 or more shrinks, less than 1 enlarges.
    const double o = (zone.x1 - zone.x0) * W / largeur, t = (zone.y1 - zone.y0) * H / hauteur;
    const double gx = zone.x0 * W, gy = zone.y0 * H;
    PlanF32 s{largeur, hauteur, C, std::vector<float>(std::size_t(largeur) * hauteur * C, 0.0f)};
    // Shrinking on either axis uses an area average, so no source pixel in the zone is skipped;
    // interpolating between two neighbours would miss some at larger steps.
    if (std::max(o, t) >= 1) {
        for (int i = 0; i < hauteur; ++i) {
            const double ya = gy + i * t, yb = gy + (i + 1) * t;
            for (int j = 0; j < largeur; ++j) {
                const double xa = gx + j * o, xb = gx + (j + 1) * o;
                double somme[4] = {0, 0, 0, 0}, poids = 0;
                for (int y = std::max(0, int(std::floor(ya))); y < H && y < yb; ++y) {
                    const double py = std::min(yb, y + 1.0) - std::max(ya, double(y));
                    if (py <= 0) continue;
                    for (int x = std::max(0, int(std::floor(xa))); x < W && x < xb; ++x) {
                        // Length of the overlap between the source pixel and the output cell. With
                        // a step of 2.5 from 0, output column 1 spans 2.5 to 5: source pixel 2
                        // weighs 0.5, pixels 3 and 4 weigh 1 each.
                        const double px = std::min(xb, x + 1.0) - std::max(xa, double(x));
                        if (px <= 0) continue;
                        const float* v = image.data.data() + (std::size_t(y) * W + x) * C;
                        for (int c = 0; c < C; ++c) somme[c] += px * py * v[c];
                        poids += px * py;
                    }
                }
                float* d = s.data.data() + (std::size_t(i) * largeur + j) * C;
                if (poids > 0)
                    for (int c = 0; c < C; ++c) d[c] = float(somme[c] / poids);
            }
        }
        return s;
    }
    for (int i = 0; i < hauteur; ++i) {
        // Pixel centres sit at half units, hence +0.5 in the output and -0.5 in the source. With a
        // step of 0.5 from 0, column 1 reads position 0.25, a quarter of the way from pixel 0 to
        // pixel 1. The clamp repeats the border pixels.
        const double sy = std::clamp(gy + (i + 0.5) * t - 0.5, 0.0, double(H - 1));
        const int y0 = int(sy), y1 = std::min(y0 + 1, H - 1);
        const double fy = sy - y0;
        for (int j = 0; j < largeur; ++j) {
            const double sx = std::clamp(gx + (j + 0.5) * o - 0.5, 0.0, double(W - 1));
            const int x0 = int(sx), x1 = std::min(x0 + 1, W - 1);
            const double fx = sx - x0;
            float* d = s.data.data() + (std::size_t(i) * largeur + j) * C;
            for (int c = 0; c < C; ++c) {
                auto v = [&](int x, int y) { return double(image.data[(std::size_t(y) * W + x) * C + c]); };
                const double haut = v(x0, y0) + (v(x1, y0) - v(x0, y0)) * fx;
                const double bas = v(x0, y1) + (v(x1, y1) - v(x0, y1)) * fx;
                d[c] = float(haut + (bas - haut) * fy);
            }
        }
    }
    return s;
}

// Converts clicks from image fractions to pixels of the zone's render. Clicks outside the zone or
// not finite are dropped; the right and bottom edges count as outside.
std::vector<PointDeSelection> clicsDansLaZone(const std::vector<ClicNormalise>& clics, const RasterRect& zone,
                                              int largeur, int hauteur) {
    if (!zoneValide(zone) || largeur < 1 || hauteur < 1) return {};
    std::vector<PointDeSelection> p;
    bool inclusion = false;
    for (const ClicNormalise& c : clics) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        if (c.x < zone.x0 || c.x >= zone.x1 || c.y < zone.y0 || c.y >= zone.y1) continue;
        p.push_back({float((c.x - zone.x0) / (zone.x1 - zone.x0) * largeur),
                     float((c.y - zone.y0) / (zone.y1 - zone.y0) * hauteur), c.inclus, 0});
        inclusion = inclusion || c.inclus;
    }
    // Exclusion clicks alone don't designate a subject, so the list is emptied and the caller
    // falls back to the coarse selection.
    if (!inclusion) p.clear();
    return p;
}

// Samples the whole-image mask at the centre of each zone pixel, with the same half-pixel
// convention as the enlarging path of `decouperZone`, and scales 0..255 to 0..1.
PlanF32 selectionDansLaZone(const RasterMaskData& selection, const RasterRect& zone, int largeur, int hauteur) {
    if (!masqueValide(selection) || !zoneValide(zone) || largeur < 1 || hauteur < 1) return {};
    const int W = selection.width, H = selection.height;
    PlanF32 s{largeur, hauteur, 1, std::vector<float>(std::size_t(largeur) * hauteur)};
    for (int i = 0; i < hauteur; ++i) {
        const double sy = std::clamp((zone.y0 + (i + 0.5) / hauteur * (zone.y1 - zone.y0)) * H - 0.5, 0.0, double(H - 1));
        const int y0 = int(sy), y1 = std::min(y0 + 1, H - 1);
        const double fy = sy - y0;
        for (int j = 0; j < largeur; ++j) {
            const double sx =
                std::clamp((zone.x0 + (j + 0.5) / largeur * (zone.x1 - zone.x0)) * W - 0.5, 0.0, double(W - 1));
            const int x0 = int(sx), x1 = std::min(x0 + 1, W - 1);
            const double fx = sx - x0;
            auto v = [&](int x, int y) { return double(selection.weights[std::size_t(y) * W + x]); };
            const double haut = v(x0, y0) + (v(x1, y0) - v(x0, y0)) * fx;
            const double bas = v(x0, y1) + (v(x1, y1) - v(x0, y1)) * fx;
            s.data[std::size_t(i) * largeur + j] = float((haut + (bas - haut) * fy) / 255.0);
        }
    }
    return s;
}

// Keeps the matte's fine edges but only near the selection, so other objects that the matte found
// in the zone fade out. An unusable matte, or one of another size, gives the selection back
// unchanged.
PlanF32 fusionnerBordsFins(const PlanF32& matte, const PlanF32& selection) {
    if (!planValideDetail(selection, 1)) return {};
    if (!planValideDetail(matte, 1) || matte.width != selection.width || matte.height != selection.height) return selection;
    double S = 0, D = 0;
    for (std::size_t i = 0; i < selection.data.size(); ++i) {
        S += selection.data[i];
        D += double(selection.data[i]) * matte.data[i];
    }
    // D / S is the share of the selection that the matte confirms. Under half, the matte has
    // probably caught another subject and the selection is kept; an empty selection leaves here
    // before the division.
    if (S <= 0 || D / S < 0.5) return selection;
    const int w = selection.width, h = selection.height;
    // The reach of the blend is 1.2% of the longer side, at least 2 pixels: 12 for a side of 1024.
    int r = int(std::round(0.012 * std::max(w, h)));
    if (r <= 2) r = 2;
    // Summed-area table with a zero row and column in front.
    std::vector<double> sat(std::size_t(w + 1) * (h + 1), 0.0);
    for (int y = 0; y < h; ++y) {
        double ligne = 0;
        for (int x = 0; x < w; ++x) {
            ligne += selection.data[std::size_t(y) * w + x];
            sat[std::size_t(y + 1) * (w + 1) + x + 1] = sat[std::size_t(y) * (w + 1) + x + 1] + ligne;
        }
    }
    PlanF32 s{w, h, 1, std::vector<float>(selection.data.size())};
    for (int y = 0; y < h; ++y) {
        const int ya = std::max(y - r, 0), yb = std::min(y + r, h - 1) + 1;
        for (int x = 0; x < w; ++x) {
            const int xa = std::max(x - r, 0), xb = std::min(x + r, w - 1) + 1;
            // Sum over the window from four table corners, whatever the radius. The window is cut
            // at the image borders, and the mean below divides by its real area, so borders don't
            // darken.
            const double somme = sat[std::size_t(yb) * (w + 1) + xb] - sat[std::size_t(ya) * (w + 1) + xb] -
                                 sat[std::size_t(yb) * (w + 1) + xa] + sat[std::size_t(ya) * (w + 1) + xa];
            const float B = float(somme / (double(yb - ya) * (xb - xa)));
            const std::size_t i = std::size_t(y) * w + x;
            // Doubling the local mean opens the gate just past the selection's edge. Beside a
            // straight edge with r = 12, the first pixel outside has 12 of 25 columns selected, so
            // 0.96; the sixth has 7, so 0.56; the thirteenth has none, so 0. The matte is
            // multiplied by this gate and is never raised.
            s.data[i] = std::clamp(std::max(selection.data[i], 2 * B), 0.0f, 1.0f) * matte.data[i];
        }
    }
    return s;
}

RasterRustine rustineDepuisMatte(const PlanF32& plan, const RasterRect& zone) {
    if (!planValideDetail(plan, 1) || !zoneValide(zone)) return rustineVide();
    const PlanF32 r = reduireAuGrandCote(plan, 1024);
    RasterRustine p{zone, r.width, r.height, std::vector<uint8_t>(r.data.size())};
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        const float v = r.data[i];
        // Written as !(v > 0) so that NaN becomes 0 as well, before the rounding that could not
        // handle it.
        p.weights[i] = !(v > 0) ? 0 : v >= 1 ? 255 : uint8_t(std::lround(v * 255.0f));
    }
    return p;
}

// Returns false on an error, with `erreur` set, or on cancellation, with `annule` set. Finding
// nothing to refine is a success: it returns true without filling the patch. `dureeMs` is written
// only on the successful exits.
bool executerPasseDetail(const EntreePasseDetail& e, SortiePasseDetail* sortie) {
    if (!sortie) return false;
    *sortie = SortiePasseDetail{};
    const auto debut = std::chrono::steady_clock::now();
    auto fini = [&] {
        sortie->dureeMs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                                      debut).count()) / 1e6;
        return true;
    };
    // Also records the cancellation in the output, so callers of this lambda just return false. It
    // is asked again around the slow steps, since a render or a model call may have taken long.
    auto annule = [&] {
        if (e.annulation && e.annulation->load(std::memory_order_acquire)) {
            sortie->annule = true;
            return true;
        }
        return false;
    };
    if (!e.rendu) {
        sortie->erreur = "aucun rendu de zone fourni";
        return false;
    }
    if (!e.detoureur || !masqueValide(e.selection)) return fini();
    const auto zone = zoneDeDetail(e.selection, e.rapport);
    if (!zone) return fini();
    sortie->zone = *zone;
    if (annule()) return false;
    int W = 0, H = 0;
    dimensionsZone(*zone, e.rapport, 1024, &W, &H);
    const PlanF32 rendu = e.rendu(*zone, W, H);
    if (annule()) return false;
    // Later steps pair pixels of the render, the selection and the matte by index, so a render of
    // any other size is refused.
    if (!planValideDetail(rendu, 3) || rendu.width != W || rendu.height != H) {
        sortie->erreur = "le rendu de la zone n'a pas pu être lu";
        return false;
    }
    PlanF32 selZone;
    bool parClics = false;
    // Clicks replayed on the close-up give a sharper selection than the enlarged coarse mask. A
    // failure here isn't an error: `parClics` stays false and the coarse mask is used.
    if (e.segmenteur) {
        const auto points = clicsDansLaZone(e.clics, *zone, W, H);
        if (!points.empty()) {
            std::unique_ptr<ImageEncodee> enc = e.segmenteur->encoder(rendu, nullptr);
            if (annule()) return false;
            MasqueSelection m;
            if (enc && e.segmenteur->segmenter(*enc, points, &m, nullptr) && planValideDetail(m.masque, 1) &&
                m.masque.width == W && m.masque.height == H) {
                selZone = std::move(m.masque);
                parClics = true;
            }
        }
    }
    if (!parClics) selZone = selectionDansLaZone(e.selection, *zone, W, H);
    if (!planValideDetail(selZone, 1) || partAuDessusDeMoitie(selZone) < 0.002) return fini();
    if (annule()) return false;
    MasqueDetourage matte;
    std::string erreur;
    if (!e.detoureur->detourer(rendu, &matte, nullptr, nullptr, &erreur)) {
        sortie->erreur = erreur.empty() ? "détourage de la zone interrompu" : erreur;
        return false;
    }
    if (annule()) return false;
    PlanF32 plan;
    // Without a usable matte, a mask made from clicks is still worth returning, being computed on
    // the close-up. The resampled coarse mask would add no detail, so that case ends without a
    // patch.
    if (planValideDetail(matte.plan, 1) && matte.partSujet >= 0.002) plan = fusionnerBordsFins(matte.plan, selZone);
    else if (parClics) plan = std::move(selZone);
    else return fini();
    sortie->rustine = rustineDepuisMatte(plan, *zone);
    return fini();
}

}  // namespace vantorel::ai
