#include "auto/image_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

#include "engine/compute/echantillons_octets.h"
#include "engine/compute/partage_distance.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::autoedit {

namespace {

constexpr int kBinsHistogramme = 2048;
constexpr int kBinsLumaCellules = 128;
constexpr int kSecteurs = 7;
constexpr std::size_t kPointsMinimum = 200;
constexpr double kRayonDensite = 0.08;
// A cut keeps the points within r + 4 D of the centre: room for the next
// moves, so that the whole set rarely has to come back.
constexpr double kMargeCoupe = 4;

// log2(linear a / linear b) of two bytes, in single precision as the chroma
// points take it, at b * 256 + a: a sample's two ratios over its green are
// read from one row. 0 where either is 0 (never used there).
const std::vector<float>& tableRapports() {
    static const std::vector<float> table = [] {
        const std::array<float, 256>& lin = tableLineaire();
        std::vector<float> t(256 * 256, 0.0f);
        for (int a = 1; a < 256; ++a)
            for (int b = 1; b < 256; ++b) t[std::size_t(b) * 256 + std::size_t(a)] = std::log2(lin[a] / lin[b]);
        return t;
    }();
    return table;
}

// byte / 255, the same values as the division.
const std::array<double, 256>& tableUnites() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = i / 255.0;
        return t;
    }();
    return table;
}

double log2Rapport(double a, double b) { return std::log2((a + 1e-6) / (b + 1e-6)); }

using Point = std::array<float, 2>;

}  // namespace

const std::array<float, 256>& tableLineaire() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[std::size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

int secteurChromatique(double cx, double cy) {
    const auto parLaFormule = [](double x, double y) {
        if (std::hypot(x, y) < 0.1) return 0;
        constexpr double deuxPi = 2.0 * std::numbers::pi;
        return 1 + std::clamp(int((std::atan2(y, x) + std::numbers::pi) / deuxPi * 6.0), 0, 5);
    };
    // Away from the circle of 0.1 and from the three lines through the
    // origin at 0, 60 and 120 degrees, signs decide as the angle would; on
    // them (within far more than the formula's rounding) the formula does.
    const double r2 = cx * cx + cy * cy;
    if (!(std::fabs(r2 - 0.01) > 1e-9)) return parLaFormule(cx, cy);
    if (r2 < 0.01) return 0;
    constexpr double racine3 = 1.7320508075688772;
    const double a = racine3 * cx - cy, b = racine3 * cx + cy;
    const double marge = 1e-9 * (std::fabs(cx) + std::fabs(cy));
    if (!(std::fabs(cy) > marge && std::fabs(a) > marge && std::fabs(b) > marge)) return parLaFormule(cx, cy);
    // Above the axis a > 0 implies b > 0, below a < 0 implies b < 0.
    const int dessus = 4 + (a <= 0 ? 1 : 0) + (b <= 0 ? 1 : 0);
    const int dessous = 1 + (a >= 0 ? 1 : 0) + (b >= 0 ? 1 : 0);
    return cy > 0 ? dessus : dessous;
}


std::array<double, 12> enTableau(const Features& f) {
    return {f.p5,         f.p25,        f.p50,      f.p75,           f.p95,           f.dynamicRange,
            f.saturation, f.logRedBlue, f.logGreenMagenta, f.whiteFraction, f.isoStops, f.focalStops};
}

std::array<double, 12> enTableau(const GlobalAdjustments& g) {
    return {g.exposure,    g.contrast, g.highlights, g.shadows,    g.whites,  g.blacks,
            g.temperature, g.tint,     g.vibrance,   g.saturation, g.clarity, g.texture};
}

CentreDominante centreDeDominante(const std::vector<std::array<float, 2>>& points,
                                  const std::vector<uint32_t>& indices, std::array<double, 2> depart) {
    CentreDominante r;
    if (indices.empty()) return r;
    // Visited in ascending point index: ties at the k-th distance go to the
    // lower indices, and the means do not depend on the selection's order.
    std::vector<uint32_t> triees;
    const std::vector<uint32_t>* ordre = &indices;
    if (!std::is_sorted(indices.begin(), indices.end())) {
        triees = indices;
        std::sort(triees.begin(), triees.end());
        ordre = &triees;
    }
    const std::vector<uint32_t>& ix = *ordre;
    const std::size_t n = ix.size();
    const std::size_t k = std::max<std::size_t>(1, std::size_t(0.15 * double(n)));
    constexpr double infini = std::numeric_limits<double>::infinity();

    // The working set keeps ascending point index, so positions break ties
    // as indices do. Each pass brackets the k-th distance between two order
    // statistics of a sample (every 64th point), sums the points below the
    // bracket in one walk and selects among those inside it.
    thread_local std::vector<Point> ensemble;
    thread_local std::vector<double> echantillon;
    thread_local std::vector<std::pair<double, uint32_t>> candidats;
    thread_local std::vector<double> distances;
    // The indices are most often every point in order: one copy.
    bool tous = n <= points.size();
    for (std::size_t i = 0; i < n && tous; ++i) tous = ix[i] == uint32_t(i);
    double cx = depart[0], cy = depart[1];
    double basAnneau = 0, hautAnneau = infini;
    // Each cut of the working set: its centre c, the k-th distance r there
    // and the radius R kept. A later centre q needs the points within
    // r + 2 |q - c| of c (its k-th distance is at most r + |q - c|): when a
    // cut no longer holds them, the whole set comes back.
    struct Coupe {
        double cx, cy, r, rayon;
    };
    std::array<Coupe, 6> coupes{};
    std::size_t nCoupes = 0;
    const auto toutReprendre = [&] {
        if (tous) {
            ensemble.assign(points.begin(), points.begin() + std::ptrdiff_t(n));
        } else {
            ensemble.resize(n);
            for (std::size_t i = 0; i < n; ++i) ensemble[i] = points[ix[i]];
        }
        nCoupes = 0;
    };
    toutReprendre();
    for (int passe = 0; passe < 6; ++passe) {
        for (std::size_t c = 0; c < nCoupes; ++c)
            if (!((coupes[c].r + 2 * std::hypot(cx - coupes[c].cx, cy - coupes[c].cy)) * (1 + 1e-6) + 1e-12 <=
                  coupes[c].rayon)) {
                toutReprendre();
                break;
            }
        const Point* const w = ensemble.data();
        const std::size_t m = ensemble.size();
        constexpr std::size_t kPasEchantillon = 64;
        echantillon.clear();
        for (std::size_t i = 0; i < m; i += kPasEchantillon) echantillon.push_back(engine::distanceCarree(w[i], cx, cy));
        double bas = 0, haut = infini;
        const std::size_t ne = echantillon.size();
        if (ne >= 64) {
            const double attendu = double(k) * double(ne) / double(m);
            const double marge = 5 * std::sqrt(attendu * (1 - attendu / double(ne))) + 2;
            const double rangBas = std::floor(attendu - marge), rangHaut = std::ceil(attendu + marge);
            if (rangHaut < double(ne)) {
                const auto h = echantillon.begin() + std::ptrdiff_t(rangHaut);
                std::nth_element(echantillon.begin(), h, echantillon.end());
                haut = *h;
            }
            if (rangBas >= 0) {
                const auto b = echantillon.begin() + std::ptrdiff_t(rangBas);
                std::nth_element(echantillon.begin(), b, echantillon.begin() + std::ptrdiff_t(std::min(rangHaut, double(ne))));
                bas = *b;
            }
        }
        // Moving the centre by D moves the k-th distance by at most D: after
        // the first pass it lies in the ring between r - D and r + D.
        if (passe > 0) {
            bas = std::max(bas, basAnneau);
            haut = std::min(haut, hautAnneau);
        }
        engine::PartageDistance part = engine::partagerParDistance(w, m, cx, cy, bas, haut, candidats);
        if (!(part.dessous < k && k <= part.dessous + candidats.size()))
            part = engine::partagerParDistance(w, m, cx, cy, 0.0, infini, candidats);  // the sample misled: every point
        // The rest of the k from the candidates, nearest first, ties by
        // index: those below the rest's last distance, then the first ones
        // at it (the candidates come in ascending index).
        const std::size_t reste = k - part.dessous;
        distances.resize(candidats.size());
        for (std::size_t i = 0; i < candidats.size(); ++i) distances[i] = candidats[i].first;
        std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(reste - 1), distances.end());
        const double seuil = distances[reste - 1];
        std::size_t sousSeuil = 0;
        for (const double d : distances) sousSeuil += d < seuil ? 1 : 0;
        std::size_t auSeuil = reste - sousSeuil;
        double sx = part.sx, sy = part.sy;
        for (const auto& [d, i] : candidats) {
            const bool pris = d < seuil || (d == seuil && auSeuil > 0);
            auSeuil -= d == seuil && auSeuil > 0 ? 1 : 0;
            if (pris) {
                sx += w[i][0];
                sy += w[i][1];
            }
        }
        const double nx = sx / double(k), ny = sy / double(k);
        const double rayon = std::sqrt(seuil), pas = std::hypot(nx - cx, ny - cy);
        const double dedans = std::max(0.0, (rayon - pas) * (1 - 1e-6) - 1e-12);
        const double dehors = (rayon + pas) * (1 + 1e-6) + 1e-12;
        basAnneau = dedans * dedans;
        hautAnneau = std::isfinite(dehors) ? dehors * dehors : infini;
        if (passe < 5) {
            // Moving the centre by D moves every distance, and so the k-th,
            // by at most D: the k-th nearest of the next centre lies within
            // r + 2 D of this one (r: this pass's k-th distance), but those
            // of the centres after it may lie further, which the checks at
            // the start of each pass catch. The rest is dropped when the
            // sample says a quarter or more would go.
            const double garde = (std::sqrt(seuil) + kMargeCoupe * std::hypot(nx - cx, ny - cy)) * (1 + 1e-6) + 1e-12;
            const double garde2 = std::isfinite(garde) ? garde * garde : infini;
            const std::size_t dansEchantillon =
                std::size_t(std::count_if(echantillon.begin(), echantillon.end(), [garde2](double d) { return d <= garde2; }));
            if (ne > 0 && 4 * dansEchantillon < 3 * ne) {
                ensemble.resize(engine::garderDansRayon(ensemble.data(), m, cx, cy, garde2));
                coupes[nCoupes++] = {cx, cy, std::sqrt(seuil), garde};
            }
        }
        cx = nx;
        cy = ny;
    }
    // The squared distance as the walks take it: NaN is never within reach.
    std::size_t proches = 0;
    if (tous) {
        proches = engine::compterDansRayon(points.data(), n, cx, cy, kRayonDensite * kRayonDensite);
    } else {
        toutReprendre();
        proches = engine::compterDansRayon(ensemble.data(), n, cx, cy, kRayonDensite * kRayonDensite);
    }
    r.x = cx;
    r.y = cy;
    r.densite = double(proches) / double(n);
    r.ok = true;
    return r;
}

ImageStats computeStats(const uint8_t* rgb, int width, int height, unsigned long stride) {
    ImageStats s;
    if (rgb == nullptr || width < 1 || height < 1 || stride < 3ul * static_cast<unsigned long>(width)) return s;
    const std::array<float, 256>& lin = tableLineaire();
    const std::vector<float>& rapports = tableRapports();
    const std::array<double, 256>& unites = tableUnites();

    const double pixels = double(width) * double(height);
    const int pas = std::max(1, int(std::floor(std::sqrt(pixels / 120000.0))));
    const int demiL = std::max(1, width / 2), demiH = std::max(1, height / 2);

    struct Somme {
        double luma = 0, r = 0, g = 0, b = 0;
        uint32_t n = 0;
    };
    struct Tons {
        std::array<uint32_t, kBinsHistogramme> histogramme{};
        std::size_t echantillons = 0, noirs = 0, blancs = 0, satures = 0, moyens = 0;
        double sommeSaturation = 0, sommeR = 0, sommeG = 0, sommeB = 0;
        std::array<double, 4> quartR{}, quartB{};
        std::array<std::size_t, 4> quartN{};
    };
    struct Couleurs {
        std::array<Somme, std::size_t(kBinsLumaCellules) * kSecteurs> cellules{};
        std::size_t nPoints = 0;
    };
    alignas(64) Tons tons;
    alignas(64) Couleurs couleurs;
    // Kept per thread: the next preview measured there reuses their memory.
    // Every sample has its slot; the first `nPoints` are the chroma points.
    thread_local std::vector<std::array<float, 2>> pointsDuFil;
    thread_local std::vector<uint32_t> indices;
    const std::size_t colonnes = std::size_t((width + pas - 1) / pas), rangees = std::size_t((height + pas - 1) / pas);
    if (pointsDuFil.size() < colonnes * rangees) pointsDuFil.resize(colonnes * rangees);
    std::vector<std::array<float, 2>>& points = pointsDuFil;  // this thread's, for the walk on another

    thread_local std::vector<uint16_t> celluleDuFil;
    thread_local std::vector<uint8_t> gardeDuFil;
    if (celluleDuFil.size() < colonnes * rangees) {
        celluleDuFil.resize(colonnes * rangees);
        gardeDuFil.resize(colonnes * rangees);
    }
    uint16_t* const celluleDe = celluleDuFil.data();
    uint8_t* const garde = gardeDuFil.data();

    // First, by rows on the pool, each sample's chroma point, whether it is
    // kept and its cell, and the counts: integers, in any order.
    std::mutex verrouComptes;
    {
        std::array<float, 2>* const pts = points.data();
        const int colonneDroite = (demiL + pas - 1) / pas;  // the first sample column of the right half
        engine::parallelForRows(int(rangees), [&](int debut, int fin) {
            std::array<uint32_t, kBinsHistogramme> histogramme{};
            std::size_t noirs = 0, blancs = 0, satures = 0, moyens = 0;
            std::array<std::size_t, 4> quartN{};
            for (int j = debut; j < fin; ++j) {
                const uint8_t* ligne = rgb + std::size_t(j) * std::size_t(pas) * stride;
                const std::size_t base = std::size_t(j) * colonnes;
                const std::size_t quartY = j * pas >= demiH ? 2 : 0;
                engine::ComptesEchantillons c;
                const std::size_t reprises =
                    engine::echantillonnerLigne(ligne, std::size_t(pas) * 3, colonnes, std::size_t(colonneDroite),
                                                rapports.data(), pts + base, garde + base, celluleDe + base,
                                                histogramme.data(), c);
                // Near the circle or a line the formula decides.
                for (std::size_t i = 0, vus = 0; vus < reprises; ++i)
                    if (celluleDe[base + i] & engine::kSecteurAReprendre) {
                        celluleDe[base + i] = uint16_t((celluleDe[base + i] & ~engine::kSecteurAReprendre) +
                                                       secteurChromatique(pts[base + i][0], pts[base + i][1]));
                        ++vus;
                    }
                noirs += c.noirs;
                blancs += c.blancs;
                satures += c.satures;
                moyens += c.moyens[0] + c.moyens[1];
                quartN[quartY] += c.moyens[0];
                quartN[quartY + 1] += c.moyens[1];
            }
            const std::lock_guard<std::mutex> tenu(verrouComptes);
            for (std::size_t b = 0; b < histogramme.size(); ++b) tons.histogramme[b] += histogramme[b];
            tons.noirs += noirs;
            tons.blancs += blancs;
            tons.satures += satures;
            tons.moyens += moyens;
            for (std::size_t q = 0; q < 4; ++q) tons.quartN[q] += quartN[q];
        });
    }
    tons.echantillons = colonnes * rangees;

    // Then two walks side by side, the tones' sums and the cells, each
    // summing in sample order; no branch on the pixel: a sum left out adds
    // +0.0, which changes no sum of these non-negative terms. Each walk
    // keeps its sums in its own locals, written back at its end: no cache
    // line is shared while they run.
    const auto marcheTons = [&] {
        double sommeSaturation = 0, sommeR = 0, sommeG = 0, sommeB = 0;
        std::array<double, 4> quartR{}, quartB{};
        // The first column of the right half.
        const int xDroite = (demiL + pas - 1) / pas * pas;
        for (int y = 0; y < height; y += pas) {
            const uint8_t* ligne = rgb + std::size_t(y) * stride;
            const int quartY = y >= demiH ? 2 : 0;
            // Each half of the row sums its quadrant in locals, in order.
            for (int moitie = 0; moitie < 2; ++moitie) {
                const std::size_t q = std::size_t(quartY + moitie);
                double qR = quartR[q], qB = quartB[q];
                const int x0 = moitie == 0 ? 0 : xDroite, x1 = moitie == 0 ? std::min(xDroite, width) : width;
                for (int x = x0; x < x1; x += pas) {
                    const uint8_t* p = ligne + std::size_t(x) * 3;
                    const double r = unites[p[0]], g = unites[p[1]], b = unites[p[2]];
                    const uint8_t octetMax = std::max({p[0], p[1], p[2]});
                    const double mx = unites[octetMax], mn = unites[std::min({p[0], p[1], p[2]})];
                    sommeSaturation += (mx - mn) / std::max(mx, 0.04) * double(mx > 0.04);
                    const double pris = double(unsigned(octetMax) - 6u <= 243u);
                    sommeR += r * pris;
                    sommeG += g * pris;
                    sommeB += b * pris;
                    qR += r * pris;
                    qB += b * pris;
                }
                quartR[q] = qR;
                quartB[q] = qB;
            }
        }
        tons.sommeSaturation = sommeSaturation;
        tons.sommeR = sommeR;
        tons.sommeG = sommeG;
        tons.sommeB = sommeB;
        tons.quartR = quartR;
        tons.quartB = quartB;
    };
    const auto marcheCouleurs = [&] {
        std::array<Somme, std::size_t(kBinsLumaCellules) * kSecteurs> cellules{};
        std::array<float, 2>* const pts = points.data();
        std::size_t nPoints = 0;
        for (std::size_t j = 0; j < rangees; ++j) {
            const uint8_t* ligne = rgb + j * std::size_t(pas) * stride;
            const std::size_t base = j * colonnes;
            for (std::size_t i = 0; i < colonnes; ++i) {
                const uint8_t* p = ligne + i * std::size_t(pas) * 3;
                const double luma = 0.2126 * unites[p[0]] + 0.7152 * unites[p[1]] + 0.0722 * unites[p[2]];
                // The kept points move to the front, in order.
                pts[nPoints] = pts[base + i];
                nPoints += garde[base + i];
                Somme& c = cellules[celluleDe[base + i]];
                c.luma += luma;
                c.r += lin[p[0]];
                c.g += lin[p[1]];
                c.b += lin[p[2]];
                ++c.n;
            }
        }
        couleurs.cellules = cellules;
        couleurs.nPoints = nPoints;
    };
    engine::parallelForRows(2, [&](int debut, int fin) {
        for (int i = debut; i < fin; ++i) {
            if (i == 0)
                marcheTons();
            else
                marcheCouleurs();
        }
    });
    const std::array<uint32_t, kBinsHistogramme>& histogramme = tons.histogramme;
    const std::size_t echantillons = tons.echantillons, noirs = tons.noirs, blancs = tons.blancs,
                      satures = tons.satures, moyens = tons.moyens;
    const double sommeSaturation = tons.sommeSaturation, sommeR = tons.sommeR, sommeG = tons.sommeG,
                 sommeB = tons.sommeB;
    const std::array<double, 4>&quartR = tons.quartR, &quartB = tons.quartB;
    const std::array<std::size_t, 4>& quartN = tons.quartN;
    const std::array<Somme, std::size_t(kBinsLumaCellules) * kSecteurs>& cellules = couleurs.cellules;
    const std::size_t nPoints = couleurs.nPoints;

    const double n = double(echantillons);
    std::size_t cumul = 0, suivant = 0;
    for (int j = 0; j < kBinsHistogramme && suivant < kPercentiles.size(); ++j) {
        cumul += histogramme[std::size_t(j)];
        while (suivant < kPercentiles.size() && double(cumul) >= kPercentiles[suivant] / 100.0 * n) {
            const double centre = std::max((j + 0.5) / kBinsHistogramme, 1e-9);
            s.logLumaPercentiles[suivant] = std::max(std::log2(centre), -11.0);
            ++suivant;
        }
    }

    for (const Somme& c : cellules) {
        if (c.n == 0) continue;
        const double m = c.n;
        s.cells.push_back({float(c.luma / m), float(c.r / m), float(c.g / m), float(c.b / m), c.n});
    }

    if (satures >= 1) s.meanSaturation = sommeSaturation / double(satures);
    if (moyens > 0) {
        const double m = double(moyens);
        const double r = sommeR / m, g = sommeG / m, b = sommeB / m;
        s.logRedBlue = log2Rapport(r, b);
        s.logGreenMagenta = log2Rapport(g, std::sqrt(std::max(r * b, 0.0)));
    }
    s.blackFraction = double(noirs) / n;
    s.whiteFraction = double(blancs) / n;
    for (std::size_t q = 0; q < 4; ++q)
        if (quartN[q] > 0) s.quadrantLogRedBlue[q] = log2Rapport(quartR[q] / double(quartN[q]), quartB[q] / double(quartN[q]));

    if (nPoints >= kPointsMinimum) {
        indices.resize(nPoints);
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < nPoints; ++i) {
            mx += points[i][0];
            my += points[i][1];
        }
        mx /= double(nPoints);
        my /= double(nPoints);
        // The two searches are independent: side by side on the engine's pool.
        CentreDominante depuisOrigine, depuisMoyenne;
        const std::vector<std::array<float, 2>>& pts = points;
        const std::vector<uint32_t>& ids = indices;
        engine::parallelForRows(2, [&](int debut, int fin) {
            for (int i = debut; i < fin; ++i)
                (i == 0 ? depuisOrigine : depuisMoyenne) =
                    centreDeDominante(pts, ids, i == 0 ? std::array<double, 2>{0.0, 0.0} : std::array<double, 2>{mx, my});
        });
        const CentreDominante& c = depuisMoyenne.densite > depuisOrigine.densite ? depuisMoyenne : depuisOrigine;
        s.castLogRG = c.x;
        s.castLogBG = c.y;
        s.castDensity = c.densite;
        s.hasCast = true;
        if (std::hypot(c.x, c.y) > 1e-9) {
            std::size_t deCote = 0;
            for (std::size_t i = 0; i < nPoints; ++i) deCote += points[i][0] * c.x + points[i][1] * c.y > 0 ? 1 : 0;
            s.castCoherence = double(deCote) / double(nPoints);
        }
    }
    s.valid = true;
    return s;
}

void curseursNeutralisants(double logRG, double logBG, int renderVersion, double* temperature, double* tint) {
    double t = 0, n = 0;
    if (std::isfinite(logRG) && std::isfinite(logBG)) {
        if (renderVersion <= 1) {
            t = (logBG - logRG) / 0.9 * 100.0;
            n = -(logRG + logBG) * 0.5 / 0.45 * 100.0;
        } else {
            const double r = std::exp2(logRG), g = 1.0, b = std::exp2(logBG);
            const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
            const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
            const double cx = X / (X + Y + Z), cy = Y / (X + Y + Z);
            const auto blanc = [](double temp, double* x, double* y) { engine::ops::cat16SceneWhiteXy(temp, 0, x, y); };
            double xw = 0, yw = 0;
            blanc(-250, &xw, &yw);
            if (cx >= xw) {
                t = -250;
            } else {
                blanc(250, &xw, &yw);
                if (cx < xw) {
                    t = 250;
                } else {
                    double lo = -250, hi = 250;
                    for (int i = 0; i < 48; ++i) {
                        const double mi = (lo + hi) / 2;
                        blanc(mi, &xw, &yw);
                        if (cx < xw)
                            lo = mi;
                        else
                            hi = mi;
                    }
                    t = (lo + hi) / 2;
                }
            }
            blanc(t, &xw, &yw);
            n = (cy - yw) / 0.00045;
        }
    }
    if (temperature != nullptr) *temperature = std::clamp(t, -250.0, 250.0);
    if (tint != nullptr) *tint = std::clamp(n, -100.0, 100.0);
}

double dosageBalance(double ecart, double coherence) {
    if (!(ecart > 10) || !std::isfinite(ecart)) return 1.0;
    const double c = std::isfinite(coherence) && coherence > 0 ? std::min(coherence, 1.0) : 0.0;
    return (10.0 + (ecart - 10.0) * 0.25 * (1.0 - c)) / ecart;
}

BalanceAuto balanceAuto(const ImageStats& stats, int renderVersion) {
    BalanceAuto b;
    if (!stats.valid || !stats.hasCast) return b;
    curseursNeutralisants(stats.castLogRG, stats.castLogBG, renderVersion, &b.temperature, &b.teinte);
    b.ecart = std::hypot(b.temperature, b.teinte);
    b.coherence = std::clamp((stats.castCoherence - 0.5) / 0.4, 0.0, 1.0);
    b.dosage = dosageBalance(b.ecart, b.coherence);
    b.temperatureDosee = b.temperature * b.dosage;
    b.teinteDosee = b.teinte * b.dosage;
    b.valide = true;
    return b;
}

GlobalAdjustments globalAdjustments(const engine::DevelopParams& p) {
    return {p.exposure,    p.contrast, p.highlights, p.shadows,    p.whites,  p.blacks,
            p.temperature, p.tint,     p.vibrance,   p.saturation, p.clarity, p.texture};
}

bool hasGlobalEdits(const engine::DevelopParams& p) {
    for (double v : {p.temperature, p.tint, p.exposure, p.contrast, p.highlights, p.shadows, p.whites, p.blacks,
                     p.texture, p.clarity, p.vibrance, p.saturation, p.grain.amount})
        if (v != 0) return true;
    return !p.filmSim.clut.empty();
}

Features featuresOf(const ImageStats& s, double iso, double focalLengthMm) {
    const std::array<double, 9>& p = s.logLumaPercentiles;
    Features f;
    f.p5 = p[1];
    f.p25 = p[3];
    f.p50 = p[4];
    f.p75 = p[5];
    f.p95 = p[7];
    f.dynamicRange = p[8] - p[0];
    f.saturation = s.meanSaturation;
    f.logRedBlue = s.logRedBlue;
    f.logGreenMagenta = s.logGreenMagenta;
    f.whiteFraction = s.whiteFraction;
    f.isoStops = iso > 0 ? std::log2(std::max(iso, 25.0) / 100.0) : 0.0;
    f.focalStops = focalLengthMm > 0 ? std::log2(std::max(focalLengthMm, 8.0) / 35.0) : 0.0;
    return f;
}

}  // namespace vantorel::autoedit
