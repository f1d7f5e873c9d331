#include "auto/image_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>

#include "engine/compute/echantillons_octets.h"
#include "engine/compute/etapes_pool.h"
#include "engine/compute/partage_distance.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/sommes_cellules.h"
#include "engine/compute/sommes_tons.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::autoedit {

namespace {

constexpr int kBinsHistogramme = 2048;
constexpr int kBinsLumaCellules = 128;
constexpr int kSecteurs = 7;
constexpr std::size_t kCellules = std::size_t(kBinsLumaCellules) * kSecteurs;
constexpr std::size_t kPointsMinimum = 200;
constexpr double kRayonDensite = 0.08;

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

// The first slot of a max byte's row in the saturation table: the rows of
// min 0..max laid end to end.
inline std::size_t ligneSaturation(unsigned haut) { return std::size_t(haut) * (haut + 1) / 2; }

// Each sample's saturation term at ligneSaturation(max) + min of its bytes,
// the same double as the walk's formula on byte / 255.
const std::vector<double>& tableSaturation() {
    static const std::vector<double> table = [] {
        const std::array<double, 256>& unites = tableUnites();
        std::vector<double> t(ligneSaturation(256), 0.0);
        for (int haut = 0; haut < 256; ++haut)
            for (int bas = 0; bas <= haut; ++bas) {
                const double mx = unites[std::size_t(haut)], mn = unites[std::size_t(bas)];
                t[ligneSaturation(unsigned(haut)) + std::size_t(bas)] = (mx - mn) / std::max(mx, 0.04) * double(mx > 0.04);
            }
        return t;
    }();
    return table;
}

// A sample's cell terms by byte: the luma's products as the walk takes
// them, (0.2126 u_r + 0.7152 u_g) + 0.0722 u_b, and the linear values.
const engine::TermesCellules& termesCellules() {
    static const engine::TermesCellules table = [] {
        engine::TermesCellules t;
        const double poids[3] = {0.2126, 0.7152, 0.0722};
        engine::remplirTermesCellules(poids, tableLineaire().data(), t);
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

namespace {

// A run of input points: positions debut .. debut + longueur - 1.
struct RunPoints {
    uint32_t debut, longueur;
};

// The points sorted by the cells of a grid, with each cell's exact bounds,
// count and sums: a pass walks only the cells its bracket cuts through. Made
// once, read by both searches. Points with a non-finite coordinate sit
// apart, walked by every pass.
struct Grille {
    struct Cellule {
        float x0, x1, y0, y1;  // the bounds of its points
        uint32_t debut, fin;   // its run in `pts`
        double sx, sy;
    };
    std::vector<Point> pts;            // by cell, then by position
    std::vector<Point> tous64;         // pts[0], pts[64]...: the searches' sample, read without a miss a point
    std::vector<Cellule> cellules;     // the non-empty ones, in cell order
    std::size_t debutHors = 0;         // pts[debutHors..] are the non-finite points
    // Each input point's cell, the input's runs and each cell's first slot
    // in `pts`: the rare cut among tied points finds their positions from
    // them.
    const uint16_t* celluleDe = nullptr;
    const RunPoints* runs = nullptr;
    std::size_t nRuns = 0;
    std::vector<uint16_t> cellulesPropres;  // celluleDe's storage, when the grid counted them
    std::vector<RunPoints> runsPropres;
    std::vector<uint32_t> debutCellule;
};

constexpr int kCotesGrille = engine::kCotesGrilleChroma;
// Every 64th point of the grid brackets a search's k-th distance.
constexpr std::size_t kPasEchantillon = 64;
constexpr std::size_t kBinsSeuil = 1024;

inline int colonneGrille(float v) { return engine::colonneGrilleChroma(v); }

constexpr uint32_t kHors = uint32_t(kCotesGrille) * kCotesGrille;  // the cell of non-finite points
constexpr std::size_t kComptesGrille = kHors + 1;                  // one count a cell

inline uint16_t celluleGrille(const Point& p) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return uint16_t(kHors);
    return uint16_t(colonneGrille(p[1]) * kCotesGrille + colonneGrille(p[0]));
}

// Sorts n points into the grid by their cells (any cell gives the same
// searches: the bounds are those of the points). The input is a list of
// runs of q (and of their cells in `cellule`), taken in order; the runs are
// shared out in `parties` consecutive groups, each counted apart in its own
// kComptesGrille counts. The groups are placed side by side: first the
// cells' runs (commencerGrille), then each group's placing (placerGrille),
// then the cut of the cells in two runs of about as many points
// (couperGrille), then each run's bounds and sums (bornesGrille, parts 0
// and 1).
struct PlacementGrille {
    const Point* q = nullptr;
    const uint16_t* cellule = nullptr;
    std::size_t n = 0, coupe = 0;
    int parties = 0;
    const RunPoints* runs = nullptr;
    std::size_t nRuns = 0;
    const uint32_t* runsDePartie = nullptr;  // parties + 1 bounds in `runs`
    const uint32_t* comptes = nullptr;       // parties x kComptesGrille
    uint32_t* debuts = nullptr;              // parties x kComptesGrille
};

// Adds one part's counts to `somme`: the grid's cells as one run of a
// multiple of eight, which the compiler takes several at a time, then the cell
// of the non-finite points.
inline void ajouterComptes(uint32_t* __restrict somme, const uint32_t* __restrict comptes) {
    static_assert(kHors % 8 == 0);
    for (std::size_t c = 0; c < kHors; ++c) somme[c] += comptes[c];
    somme[kHors] += comptes[kHors];
}

void commencerGrille(PlacementGrille& pl, Grille& g) {
    g.pts.resize(pl.n);
    g.tous64.resize((pl.n + kPasEchantillon - 1) / kPasEchantillon);
    g.cellules.clear();
    g.celluleDe = pl.cellule;
    g.runs = pl.runs;
    g.nRuns = pl.nRuns;
    g.debutCellule.resize(kComptesGrille);
    // The cells' counts, the parts' added, then their runs.
    thread_local std::vector<uint32_t> totalDuFil;
    totalDuFil.assign(kComptesGrille, 0);
    uint32_t* const total = totalDuFil.data();
    for (int p = 0; p < pl.parties; ++p) ajouterComptes(total, pl.comptes + std::size_t(p) * kComptesGrille);
    uint32_t cumul = 0;
    for (uint32_t c = 0; c <= kHors; ++c) {
        g.debutCellule[c] = cumul;
        const uint32_t fin = cumul + total[c];
        if (fin > cumul && c < kHors)
            g.cellules.push_back({std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  cumul, fin, 0.0, 0.0});
        cumul = fin;
    }
    g.debutHors = g.debutCellule[kHors];
}

// Adds each of n cells to its count, four a step as placerGrille places
// them.
void compterCellules(const uint16_t* cellules, std::size_t n, uint32_t* comptes) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint16_t* const c = cellules + i;
        const uint32_t n0 = comptes[c[0]];
        const uint32_t n1 = comptes[c[1]] + uint32_t(c[1] == c[0]);
        const uint32_t n2 = comptes[c[2]] + uint32_t(c[2] == c[0]) + uint32_t(c[2] == c[1]);
        const uint32_t n3 = comptes[c[3]] + uint32_t(c[3] == c[0]) + uint32_t(c[3] == c[1]) + uint32_t(c[3] == c[2]);
        comptes[c[0]] = n0 + 1;
        comptes[c[1]] = n1 + 1;
        comptes[c[2]] = n2 + 1;
        comptes[c[3]] = n3 + 1;
    }
    for (; i < n; ++i) ++comptes[cellules[i]];
}

// Places one part's points; its first slot in each cell comes after the
// earlier parts' points of that cell.
void placerGrille(int partie, const PlacementGrille& pl, Grille& g) {
    Point* const pts = g.pts.data();
    uint32_t* const debut = pl.debuts + std::size_t(partie) * kComptesGrille;
    std::copy(g.debutCellule.begin(), g.debutCellule.end(), debut);
    for (int p = 0; p < partie; ++p) ajouterComptes(debut, pl.comptes + std::size_t(p) * kComptesGrille);
    // Four points a step: their slots are read before any is written back
    // and moved on by the earlier ones of the same cell, so neighbours that
    // share a cell wait on one store a step instead of one each.
    for (uint32_t r = pl.runsDePartie[partie]; r < pl.runsDePartie[partie + 1]; ++r) {
        const std::size_t i0 = pl.runs[r].debut, i1 = i0 + pl.runs[r].longueur;
        std::size_t i = i0;
        for (; i + 4 <= i1; i += 4) {
            const uint16_t* const c = pl.cellule + i;
            const uint32_t j0 = debut[c[0]];
            const uint32_t j1 = debut[c[1]] + uint32_t(c[1] == c[0]);
            const uint32_t j2 = debut[c[2]] + uint32_t(c[2] == c[0]) + uint32_t(c[2] == c[1]);
            const uint32_t j3 = debut[c[3]] + uint32_t(c[3] == c[0]) + uint32_t(c[3] == c[1]) + uint32_t(c[3] == c[2]);
            pts[j0] = pl.q[i];
            pts[j1] = pl.q[i + 1];
            pts[j2] = pl.q[i + 2];
            pts[j3] = pl.q[i + 3];
            // In order: the last of a cell writes its greatest slot.
            debut[c[0]] = j0 + 1;
            debut[c[1]] = j1 + 1;
            debut[c[2]] = j2 + 1;
            debut[c[3]] = j3 + 1;
        }
        for (; i < i1; ++i) pts[debut[pl.cellule[i]]++] = pl.q[i];
    }
}

void couperGrille(PlacementGrille& pl, const Grille& g) {
    const std::size_t n = pl.n;
    pl.coupe = std::size_t(std::partition_point(g.cellules.begin(), g.cellules.end(),
                                                [n](const Grille::Cellule& c) { return c.debut < n / 2; }) -
                           g.cellules.begin());
}

void bornesGrille(int part, const PlacementGrille& pl, Grille& g) {
    const Point* const pts = g.pts.data();
    const std::size_t c0 = part == 0 ? 0 : pl.coupe, c1 = part == 0 ? pl.coupe : g.cellules.size();
    for (std::size_t ci = c0; ci < c1; ++ci) {
        Grille::Cellule& c = g.cellules[ci];
        float x0 = c.x0, x1 = c.x1, y0 = c.y0, y1 = c.y1;
        double sx = 0, sy = 0;
        for (uint32_t j = c.debut; j < c.fin; ++j) {
            const Point& p = pts[j];
            x0 = std::min(x0, p[0]);
            x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]);
            y1 = std::max(y1, p[1]);
            sx += p[0];
            sy += p[1];
        }
        c = {x0, x1, y0, y1, c.debut, c.fin, sx, sy};
    }
    // The sample's points of the part's slots, the non-finite ones with the
    // second part.
    const std::size_t coupe = pl.coupe < g.cellules.size() ? g.cellules[pl.coupe].debut : g.debutHors;
    const std::size_t s0 = part == 0 ? 0 : coupe, s1 = part == 0 ? coupe : g.pts.size();
    for (std::size_t j = (s0 + kPasEchantillon - 1) / kPasEchantillon; j * kPasEchantillon < s1; ++j)
        g.tous64[j] = pts[j * kPasEchantillon];
}

// The grid of any n points, counted here in two halves placed on the pool.
void preparerGrille(const Point* q, std::size_t n, Grille& g) {
    std::vector<uint16_t>& cellules = g.cellulesPropres;
    cellules.resize(n);
    const std::size_t moitie = n / 2;
    std::vector<uint32_t> comptes(2 * kComptesGrille, 0), debuts(2 * kComptesGrille, 0);
    for (std::size_t i = 0; i < n; ++i) {
        cellules[i] = celluleGrille(q[i]);
        ++comptes[(i < moitie ? 0 : kComptesGrille) + cellules[i]];
    }
    g.runsPropres = {{0, uint32_t(moitie)}, {uint32_t(moitie), uint32_t(n - moitie)}};
    const uint32_t runsDePartie[3] = {0, 1, 2};
    PlacementGrille pl;
    pl.q = q;
    pl.cellule = cellules.data();
    pl.n = n;
    pl.parties = 2;
    pl.runs = g.runsPropres.data();
    pl.nRuns = g.runsPropres.size();
    pl.runsDePartie = runsDePartie;
    pl.comptes = comptes.data();
    pl.debuts = debuts.data();
    commencerGrille(pl, g);
    engine::parallelForRows(2, [&](int premier, int dernier) {
        for (int m = premier; m < dernier; ++m) placerGrille(m, pl, g);
    });
    couperGrille(pl, g);
    engine::parallelForRows(2, [&](int premier, int dernier) {
        for (int part = premier; part < dernier; ++part) bornesGrille(part, pl, g);
    });
}

// The cell holding slot s of the grid's n points.
uint32_t celluleDuCreneau(const Grille& g, uint32_t s) {
    return uint32_t(std::upper_bound(g.debutCellule.begin(), g.debutCellule.end(), s) - g.debutCellule.begin()) - 1;
}

// The input positions of the slots of the cells marked 1 in `etat`, which
// become 2: within a cell the slots keep the input's order. Other slots'
// positions are left as they were.
void positionsDansGrille(const Grille& g, std::size_t n, std::vector<uint8_t>& etat,
                         std::vector<uint32_t>& positions) {
    positions.resize(n);
    thread_local std::vector<uint32_t> suivant;
    suivant = g.debutCellule;
    for (std::size_t r = 0; r < g.nRuns; ++r) {
        const std::size_t i0 = g.runs[r].debut, i1 = i0 + g.runs[r].longueur;
        for (std::size_t i = i0; i < i1; ++i) {
            const uint16_t c = g.celluleDe[i];
            if (etat[c] == 1) positions[suivant[c]++] = uint32_t(i);
        }
    }
    for (uint8_t& e : etat)
        if (e == 1) e = 2;
}

// The least and the greatest squared distance, as distanceCarree takes it,
// of any point within [a, b] on one axis: rounding is monotonic, so the
// bounds' own distances bound every point's.
inline void bornesAxe(float a, float b, double c, double& bas, double& haut) {
    const double da = double(a) - c, db = double(b) - c;
    bas = c < double(a) ? da * da : c > double(b) ? db * db : 0.0;
    haut = std::max(da * da, db * db);
}

CentreDominante chercherCentre(const Grille& g, std::size_t n, std::array<double, 2> depart) {
    CentreDominante r;
    if (n == 0) return r;
    const std::size_t k = std::max<std::size_t>(1, std::size_t(0.15 * double(n)));
    constexpr double infini = std::numeric_limits<double>::infinity();
    const Point* const w = g.pts.data();
    thread_local std::vector<double> echantillon;
    thread_local std::vector<std::pair<double, uint32_t>> candidats;
    thread_local std::vector<double> distances;
    thread_local std::vector<std::pair<double, uint32_t>> dansBin;
    thread_local std::vector<uint16_t> binDe;
    thread_local std::vector<uint32_t> egaux;
    // Each slot's input position, found for a cell when first needed (etat 2).
    thread_local std::vector<uint32_t> positions;
    thread_local std::vector<uint8_t> etat;
    etat.assign(kHors + 1, 0);
    double cx = depart[0], cy = depart[1];
    double basAnneau = 0, hautAnneau = infini;
    // Sums the cells wholly below `bas`, walks those the bracket cuts through
    // (runs of neighbours at once) and the non-finite points; the candidates
    // keep their place in `pts`.
    const auto partager = [&](double bas, double haut) {
        engine::PartageDistance total;
        candidats.clear();
        std::size_t debutRun = 0, finRun = 0;
        const auto vider = [&] {
            if (finRun == debutRun) return;
            const engine::PartageDistance p = engine::partagerParDistance(w + debutRun, finRun - debutRun, cx, cy, bas,
                                                                          haut, candidats, uint32_t(debutRun));
            total.dessous += p.dessous;
            total.sx += p.sx;
            total.sy += p.sy;
            debutRun = finRun;
        };
        for (const Grille::Cellule& c : g.cellules) {
            double bx, hx, by, hy;
            bornesAxe(c.x0, c.x1, cx, bx, hx);
            bornesAxe(c.y0, c.y1, cy, by, hy);
            const double lo = bx + by, hi = hx + hy;
            const bool dessous = hi < bas, dehors = lo > haut;
            if (dessous || dehors) {
                vider();
                debutRun = finRun = c.fin;
                if (dessous) {
                    total.dessous += c.fin - c.debut;
                    total.sx += c.sx;
                    total.sy += c.sy;
                }
            } else {
                finRun = c.fin;
            }
        }
        finRun = g.pts.size();
        vider();
        return total;
    };
    for (int passe = 0; passe < 6; ++passe) {
        // Every 64th point brackets the k-th distance by two of its order
        // statistics, four standard deviations of its rank and two apart: a
        // bracket that misses only costs a walk of every point.
        echantillon.resize(g.tous64.size());
        double bas = 0, haut = infini;
        const std::size_t ne = echantillon.size();
        const double attendu = double(k) * double(ne) / double(n);
        const double marge = 4 * std::sqrt(attendu * (1 - attendu / double(ne))) + 2;
        const double rangBas = std::floor(attendu - marge), rangHaut = std::ceil(attendu + marge);
        if (passe == 0) {
            for (std::size_t j = 0; j < ne; ++j) echantillon[j] = engine::distanceCarree(g.tous64[j], cx, cy);
            if (ne >= 64) {
                if (rangHaut < double(ne)) {
                    const auto h = echantillon.begin() + std::ptrdiff_t(rangHaut);
                    std::nth_element(echantillon.begin(), h, echantillon.end());
                    haut = *h;
                }
                if (rangBas >= 0) {
                    const auto b = echantillon.begin() + std::ptrdiff_t(rangBas);
                    std::nth_element(echantillon.begin(), b,
                                     echantillon.begin() + std::ptrdiff_t(std::min(rangHaut, double(ne))));
                    bas = *b;
                }
            }
        } else {
            // Moving the centre by D moves the k-th distance by at most D:
            // after the first pass it lies in the ring between r - D and
            // r + D. Only the sample's distances within the ring are ordered;
            // a rank that falls outside it leaves the ring's bound.
            std::size_t sousAnneau = 0, m = 0;
            for (std::size_t j = 0; j < ne; ++j) {
                const double d = engine::distanceCarree(g.tous64[j], cx, cy);
                sousAnneau += d < basAnneau ? 1 : 0;
                echantillon[m] = d;
                m += d >= basAnneau && d <= hautAnneau ? 1 : 0;
            }
            bas = basAnneau;
            haut = hautAnneau;
            if (ne >= 64) {
                const double rh = rangHaut - double(sousAnneau), rb = rangBas - double(sousAnneau);
                if (rangHaut < double(ne) && rh >= 0 && rh < double(m)) {
                    const auto h = echantillon.begin() + std::ptrdiff_t(rh);
                    std::nth_element(echantillon.begin(), h, echantillon.begin() + std::ptrdiff_t(m));
                    haut = *h;
                }
                if (rangBas >= 0 && rb >= 0 && rb < std::min(rh, double(m))) {
                    const auto b = echantillon.begin() + std::ptrdiff_t(rb);
                    std::nth_element(echantillon.begin(), b,
                                     echantillon.begin() + std::ptrdiff_t(std::min(rh, double(m))));
                    bas = *b;
                }
            }
        }
        engine::PartageDistance part = partager(bas, haut);
        if (!(part.dessous < k && k <= part.dessous + candidats.size()))
            part = partager(0.0, infini);  // the sample misled: every point
        // The rest of the k from the candidates, nearest first, ties by
        // position: those below the rest's last distance, then the first
        // ones at it.
        const std::size_t reste = k - part.dessous;
        // The rest's last distance: binned between the bounds (the bin
        // never decreases with the distance), then chosen in its bin.
        std::size_t rang = reste - 1;
        distances.clear();
        // The candidates that may lie at the rest's last distance, with the
        // count and sums of those known below it. No branch on the
        // distances: a point left out adds +0.0 (the sums start at +0.0, so
        // never turn -0.0), a slot left out is overwritten. The points of a
        // preview come from the byte table, and their double sums are exact
        // in any order.
        const std::pair<double, uint32_t>* restants = candidats.data();
        std::size_t nRestants = candidats.size();
        double sx = part.sx, sy = part.sy;
        std::size_t sousSeuil = 0;
        if (candidats.size() > 4 * kBinsSeuil && std::isfinite(haut) && bas < haut) {
            // Four counts a bin, by the candidate's parity: neighbours fall in
            // the same bin, and fewer increments wait on the one before. The
            // bins' sums too, two a bin (x, y of even candidates, then of odd
            // ones): the bins below the rest's last one are taken whole. Each
            // candidate's bin is kept for the walk of the rest's last one.
            std::array<std::array<uint32_t, kBinsSeuil + 1>, 4> bins4{};
            std::array<std::array<double, 4>, kBinsSeuil + 1> sommesBins{};
            const double echelle = double(kBinsSeuil) / (haut - bas);
            // Candidates lie within [bas, haut]: the product is in [0, kBinsSeuil].
            const auto bin = [&](double d) { return std::min(int(kBinsSeuil), int((d - bas) * echelle)); };
            const std::size_t nc = candidats.size();
            binDe.resize(nc);
            for (std::size_t j = 0; j < nc; ++j) {
                const auto& [d, i] = candidats[j];
                const std::size_t b = std::size_t(bin(d));
                binDe[j] = uint16_t(b);
                ++bins4[j & 3][b];
                double* const somme = sommesBins[b].data() + 2 * (j & 1);
                somme[0] += w[i][0];
                somme[1] += w[i][1];
            }
            std::array<uint32_t, kBinsSeuil + 1> bins;
            for (std::size_t b = 0; b <= kBinsSeuil; ++b) bins[b] = bins4[0][b] + bins4[1][b] + bins4[2][b] + bins4[3][b];
            int b = 0;
            for (; rang >= bins[std::size_t(b)]; ++b) {
                rang -= bins[std::size_t(b)];
                sousSeuil += bins[std::size_t(b)];
                sx += sommesBins[std::size_t(b)][0] + sommesBins[std::size_t(b)][2];
                sy += sommesBins[std::size_t(b)][1] + sommesBins[std::size_t(b)][3];
            }
            dansBin.clear();
            for (std::size_t j = 0; j < nc; ++j)
                if (binDe[j] == b) dansBin.push_back(candidats[j]);
            for (const auto& c : dansBin) distances.push_back(c.first);
            restants = dansBin.data();
            nRestants = dansBin.size();
        } else {
            for (const auto& c : candidats) distances.push_back(c.first);
        }
        std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(rang), distances.end());
        const double seuil = distances[rang];
        std::size_t nEgaux = 0;
        egaux.resize(nRestants);
        for (std::size_t j = 0; j < nRestants; ++j) {
            const auto& [d, i] = restants[j];
            const bool dessous = d < seuil;
            sx += dessous ? double(w[i][0]) : 0.0;
            sy += dessous ? double(w[i][1]) : 0.0;
            sousSeuil += dessous ? 1 : 0;
            egaux[nEgaux] = i;
            nEgaux += d == seuil ? 1 : 0;
        }
        egaux.resize(nEgaux);
        const std::size_t auSeuil = reste - sousSeuil;
        if (auSeuil < egaux.size()) {
            // Equal points give the same sums whichever are taken.
            const Point premier = w[egaux[0]];
            const bool tousEgaux = std::all_of(egaux.begin(), egaux.end(), [&](uint32_t i) {
                return std::memcmp(&w[i], &premier, sizeof(Point)) == 0;
            });
            if (!tousEgaux) {
                bool manque = false;
                for (const uint32_t i : egaux) {
                    uint8_t& e = etat[celluleDuCreneau(g, i)];
                    manque |= e == 0;
                    if (e == 0) e = 1;
                }
                if (manque) positionsDansGrille(g, n, etat, positions);
                const auto parPosition = [](uint32_t a, uint32_t b) { return positions[a] < positions[b]; };
                std::nth_element(egaux.begin(), egaux.begin() + std::ptrdiff_t(auSeuil), egaux.end(), parPosition);
            }
            egaux.resize(auSeuil);
        }
        for (const uint32_t i : egaux) {
            sx += w[i][0];
            sy += w[i][1];
        }
        const double nx = sx / double(k), ny = sy / double(k);
        const double rayon = std::sqrt(seuil), pas = std::hypot(nx - cx, ny - cy);
        const double dedans = std::max(0.0, (rayon - pas) * (1 - 1e-6) - 1e-12);
        const double dehors = (rayon + pas) * (1 + 1e-6) + 1e-12;
        basAnneau = dedans * dedans;
        hautAnneau = std::isfinite(dehors) ? dehors * dehors : infini;
        cx = nx;
        cy = ny;
    }
    // The squared distance as the walks take it: NaN is never within reach.
    constexpr double rayon2 = kRayonDensite * kRayonDensite;
    std::size_t proches = 0, debutRun = 0, finRun = 0;
    for (const Grille::Cellule& c : g.cellules) {
        double bx, hx, by, hy;
        bornesAxe(c.x0, c.x1, cx, bx, hx);
        bornesAxe(c.y0, c.y1, cy, by, hy);
        const bool dedans = hx + hy <= rayon2, dehors = bx + by > rayon2;
        if (dedans || dehors) {
            proches += engine::compterDansRayon(w + debutRun, finRun - debutRun, cx, cy, rayon2);
            debutRun = finRun = c.fin;
            if (dedans) proches += c.fin - c.debut;
        } else {
            finRun = c.fin;
        }
    }
    proches += engine::compterDansRayon(w + debutRun, g.pts.size() - debutRun, cx, cy, rayon2);
    r.x = cx;
    r.y = cy;
    r.densite = double(proches) / double(n);
    r.ok = true;
    return r;
}

// The side of the line through the origin across (cx, cy) as the
// coherence takes it: the product's sign.
inline bool deCote(const Point& p, double cx, double cy) { return double(p[0]) * cx + double(p[1]) * cy > 0; }

// How many of the grid's finite points lie on the side of (cx, cy). Each
// rounding is monotonic, so a cell's corner nearest (farthest) along the
// direction gives the least (greatest) product of its points: whole cells
// are counted from it, only those the line cuts are walked.
std::size_t compterDeCote(const Grille& g, double cx, double cy) {
    std::size_t n = 0;
    for (const Grille::Cellule& c : g.cellules) {
        const float xBas = cx >= 0 ? c.x0 : c.x1, xHaut = cx >= 0 ? c.x1 : c.x0;
        const float yBas = cy >= 0 ? c.y0 : c.y1, yHaut = cy >= 0 ? c.y1 : c.y0;
        if (deCote({xBas, yBas}, cx, cy)) {
            n += c.fin - c.debut;
        } else if (deCote({xHaut, yHaut}, cx, cy)) {
            for (uint32_t j = c.debut; j < c.fin; ++j) n += deCote(g.pts[j], cx, cy) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

CentreDominante centreDeDominante(const std::vector<std::array<float, 2>>& points,
                                  const std::vector<uint32_t>& indices, std::array<double, 2> depart) {
    if (indices.empty()) return {};
    // Taken in ascending point index: ties at the k-th distance go to the
    // lower indices, and the means do not depend on the selection's order.
    std::vector<uint32_t> ix = indices;
    std::sort(ix.begin(), ix.end());
    std::vector<Point> choisis(ix.size());
    for (std::size_t i = 0; i < ix.size(); ++i) choisis[i] = points[ix[i]];
    Grille g;
    preparerGrille(choisis.data(), choisis.size(), g);
    return chercherCentre(g, choisis.size(), depart);
}

ImageStats computeStats(const uint8_t* rgb, int width, int height, unsigned long stride) {
    ImageStats s;
    if (rgb == nullptr || width < 1 || height < 1 || stride < 3ul * static_cast<unsigned long>(width)) return s;
    const std::vector<float>& rapports = tableRapports();
    const std::array<double, 256>& unites = tableUnites();

    const double pixels = double(width) * double(height);
    const int pas = std::max(1, int(std::floor(std::sqrt(pixels / 120000.0))));
    const int demiL = std::max(1, width / 2), demiH = std::max(1, height / 2);

    struct Tons {
        std::array<uint32_t, kBinsHistogramme> histogramme{};
        std::size_t echantillons = 0, noirs = 0, blancs = 0, satures = 0, moyens = 0;
        double sommeSaturation = 0, sommeR = 0, sommeG = 0, sommeB = 0;
        std::array<double, 4> quartR{}, quartB{};
        std::array<std::size_t, 4> quartN{};
    };
    struct Couleurs {
        std::array<engine::SommesCellule, kCellules> sommes{};
        std::array<uint32_t, kCellules> comptes{};
        std::size_t nPoints = 0;
    };
    alignas(64) Tons tons;
    alignas(64) Couleurs couleurs;
    // Kept per thread: the next preview measured there reuses their memory.
    // Every sample has its slot; each row's kept points are at its front.
    thread_local std::vector<std::array<float, 2>> pointsDuFil;
    const std::size_t colonnes = std::size_t((width + pas - 1) / pas), rangees = std::size_t((height + pas - 1) / pas);
    if (pointsDuFil.size() < colonnes * rangees) pointsDuFil.resize(colonnes * rangees);
    std::vector<std::array<float, 2>>& points = pointsDuFil;  // this thread's, for the walk on another

    thread_local std::vector<uint16_t> celluleDuFil;
    thread_local std::vector<uint32_t> octetsDuFil;
    if (celluleDuFil.size() < colonnes * rangees) {
        celluleDuFil.resize(colonnes * rangees);
        octetsDuFil.resize(colonnes * rangees);
    }
    uint16_t* const celluleDe = celluleDuFil.data();
    // Each sample's bytes, packed by the sampling for the walks after it.
    uint32_t* const octetsDe = octetsDuFil.data();  // this thread's, for the pool's

    // The rows are shared out in parts; each part compacts its rows' kept
    // points to the front of each row, in order, with their cell of the
    // search grid, and counts those cells in its own counts.
    const int partiesLignes = std::min(8, int(rangees));
    const auto premiereRangee = [&](int p) { return rangees * std::size_t(p) / std::size_t(partiesLignes); };
    thread_local std::vector<uint16_t> celluleGrilleDuFil;
    thread_local std::vector<uint32_t> comptesGrilleDuFil, debutsGrilleDuFil, runsDePartieDuFil;
    thread_local std::vector<RunPoints> runsDuFil;
    if (celluleGrilleDuFil.size() < colonnes * rangees) celluleGrilleDuFil.resize(colonnes * rangees);
    comptesGrilleDuFil.resize(std::size_t(partiesLignes) * kComptesGrille);
    debutsGrilleDuFil.resize(std::size_t(partiesLignes) * kComptesGrille);
    runsDuFil.resize(rangees);
    runsDePartieDuFil.resize(std::size_t(partiesLignes) + 1);
    // This thread's, for the pool's.
    uint16_t* const celluleGrilleDe = celluleGrilleDuFil.data();
    uint32_t* const comptesGrille = comptesGrilleDuFil.data();
    RunPoints* const runs = runsDuFil.data();
    uint32_t* const runsDePartie = runsDePartieDuFil.data();
    for (int p = 0; p <= partiesLignes; ++p) runsDePartie[p] = uint32_t(premiereRangee(p));

    // First, by those parts on the pool, each sample's chroma point, whether
    // it is kept and its cell, and the counts: integers, in any order.
    std::mutex verrouComptes;
    std::array<float, 2>* const ptsEchantillons = points.data();
    const int colonneDroite = (demiL + pas - 1) / pas;  // the first sample column of the right half
    const auto echantillonner = [&](int partie) {
        std::array<float, 2>* const pts = ptsEchantillons;
        const int debut = int(premiereRangee(partie)), fin = int(premiereRangee(partie + 1));
        uint32_t* const comptes = comptesGrille + std::size_t(partie) * kComptesGrille;
        std::fill(comptes, comptes + kComptesGrille, 0u);
        {
            // One histogram a lane of the kernel, added at the end.
            std::array<uint32_t, 4 * kBinsHistogramme> histogrammes{};
            std::size_t noirs = 0, blancs = 0, satures = 0, moyens = 0;
            std::array<std::size_t, 4> quartN{};
            for (int j = debut; j < fin; ++j) {
                const uint8_t* ligne = rgb + std::size_t(j) * std::size_t(pas) * stride;
                const std::size_t base = std::size_t(j) * colonnes;
                const std::size_t quartY = j * pas >= demiH ? 2 : 0;
                engine::ComptesEchantillons c;
                // The row's kept points to its front, with their cells of the
                // search grid.
                engine::SortiesEchantillons sorties;
                sorties.cellules = celluleDe + base;
                sorties.octets = octetsDe + base;
                sorties.histogrammes = histogrammes.data();
                sorties.pointsGardes = pts + base;
                sorties.grilleGardes = celluleGrilleDe + base;
                const engine::ResultatLigne r = engine::echantillonnerLigne(
                    ligne, std::size_t(pas) * 3, colonnes, std::size_t(colonneDroite), rapports.data(), sorties, c);
                // Near the circle or a line the formula decides.
                for (std::size_t i = 0, vus = 0; vus < r.reprises; ++i)
                    if (celluleDe[base + i] & engine::kSecteurAReprendre) {
                        const uint8_t* o = ligne + i * std::size_t(pas) * 3;
                        const float* const surVert = rapports.data() + std::size_t(o[1]) * 256;
                        celluleDe[base + i] = uint16_t((celluleDe[base + i] & ~engine::kSecteurAReprendre) +
                                                       secteurChromatique(surVert[o[0]], surVert[o[2]]));
                        ++vus;
                    }
                noirs += c.noirs;
                blancs += c.blancs;
                satures += c.satures;
                moyens += c.moyens[0] + c.moyens[1];
                quartN[quartY] += c.moyens[0];
                quartN[quartY + 1] += c.moyens[1];
                compterCellules(celluleGrilleDe + base, r.gardes, comptes);
                runs[j] = {uint32_t(base), uint32_t(r.gardes)};
            }
            const std::lock_guard<std::mutex> tenu(verrouComptes);
            for (std::size_t b = 0; b < std::size_t(kBinsHistogramme); ++b)
                tons.histogramme[b] += (histogrammes[b] + histogrammes[kBinsHistogramme + b]) +
                                       (histogrammes[2 * kBinsHistogramme + b] + histogrammes[3 * kBinsHistogramme + b]);
            tons.noirs += noirs;
            tons.blancs += blancs;
            tons.satures += satures;
            tons.moyens += moyens;
            for (std::size_t q = 0; q < 4; ++q) tons.quartN[q] += quartN[q];
        }
    };
    tons.echantillons = colonnes * rangees;

    // The tones' sums and the cells' sums, each summing in sample order; no
    // branch on the pixel: a sum left out adds +0.0, which changes no sum of
    // these non-negative terms. Each walk keeps its sums in its own locals,
    // written back at its end: no cache line is shared while they run.
    const double* const saturations = tableSaturation().data();
    const auto marcheTons = [&] {
        engine::SommesTons sommes;
        std::array<double, 4> quartR{}, quartB{};
        for (std::size_t j = 0; j < rangees; ++j) {
            const uint32_t* const ligne = octetsDe + j * colonnes;
            const int quartY = int(j) * pas >= demiH ? 2 : 0;
            // Each half of the row sums its quadrant, in order.
            for (int moitie = 0; moitie < 2; ++moitie) {
                const std::size_t q = std::size_t(quartY + moitie);
                const std::size_t i0 = moitie == 0 ? 0 : std::size_t(colonneDroite),
                                  i1 = moitie == 0 ? std::size_t(colonneDroite) : colonnes;
                sommes.quartR = quartR[q];
                sommes.quartB = quartB[q];
                engine::sommerTons(ligne + i0, i1 - i0, unites.data(), saturations, sommes);
                quartR[q] = sommes.quartR;
                quartB[q] = sommes.quartB;
            }
        }
        tons.sommeSaturation = sommes.saturation;
        tons.sommeR = sommes.r;
        tons.sommeG = sommes.g;
        tons.sommeB = sommes.b;
        tons.quartR = quartR;
        tons.quartB = quartB;
    };
    const auto marcheCellules = [&] {
        std::array<engine::SommesCellule, kCellules> sommes{};
        std::array<uint32_t, kCellules> comptes{};
        // The rows lie end to end: one run of every sample.
        engine::sommerCellules(octetsDe, celluleDe, rangees * colonnes, termesCellules(), sommes.data(),
                               comptes.data());
        couleurs.sommes = sommes;
        couleurs.comptes = comptes;
    };
    // Then the cast's grid, placed by the same parts, and its two searches
    // from the origin and from the points' mean. Every stage on the pool in
    // one call: its threads are woken once. The tones' and the cells' walks
    // read the samples' packed bytes and go after the searches, taken by
    // whichever thread ends its search first.
    thread_local Grille grilleDuFil;
    Grille& grille = grilleDuFil;  // this thread's, for the pool's
    PlacementGrille placement;
    placement.q = points.data();
    placement.cellule = celluleGrilleDe;
    placement.parties = partiesLignes;
    placement.runs = runs;
    placement.nRuns = rangees;
    placement.runsDePartie = runsDePartie;
    placement.comptes = comptesGrille;
    placement.debuts = debutsGrilleDuFil.data();
    CentreDominante depuisOrigine, depuisMoyenne;
    double mx = 0, my = 0;
    const auto dominante = [&] { return couleurs.nPoints >= kPointsMinimum; };
    engine::executerEtapes({
        {partiesLignes, [&](int p) { echantillonner(p); }},
        {1,
         [&](int) {
             std::size_t nPoints = 0;
             for (std::size_t j = 0; j < rangees; ++j) nPoints += runs[j].longueur;
             couleurs.nPoints = nPoints;
             if (!dominante()) return;
             placement.n = nPoints;
             commencerGrille(placement, grille);
             // The cut needs only the cells' runs.
             couperGrille(placement, grille);
         }},
        {partiesLignes, [&](int p) { if (dominante()) placerGrille(p, placement, grille); }},
        {2, [&](int part) { if (dominante()) bornesGrille(part, placement, grille); }},
        {4,
         [&](int i) {
             if (i == 2) {
                 marcheCellules();
             } else if (i == 3) {
                 marcheTons();
             } else if (dominante()) {
                 if (i == 1) {
                     // The points' mean from the cells' sums: the points come
                     // from the byte table, all finite, and their double sums
                     // are exact in any order.
                     for (const Grille::Cellule& c : grille.cellules) {
                         mx += c.sx;
                         my += c.sy;
                     }
                     for (std::size_t j = grille.debutHors; j < couleurs.nPoints; ++j) {
                         mx += grille.pts[j][0];
                         my += grille.pts[j][1];
                     }
                     mx /= double(couleurs.nPoints);
                     my /= double(couleurs.nPoints);
                 }
                 (i == 0 ? depuisOrigine : depuisMoyenne) =
                     chercherCentre(grille, couleurs.nPoints,
                                    i == 0 ? std::array<double, 2>{0.0, 0.0} : std::array<double, 2>{mx, my});
             }
         }},
    });
    const std::array<uint32_t, kBinsHistogramme>& histogramme = tons.histogramme;
    const std::size_t echantillons = tons.echantillons, noirs = tons.noirs, blancs = tons.blancs,
                      satures = tons.satures, moyens = tons.moyens;
    const double sommeSaturation = tons.sommeSaturation, sommeR = tons.sommeR, sommeG = tons.sommeG,
                 sommeB = tons.sommeB;
    const std::array<double, 4>&quartR = tons.quartR, &quartB = tons.quartB;
    const std::array<std::size_t, 4>& quartN = tons.quartN;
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

    for (std::size_t i = 0; i < kCellules; ++i) {
        const uint32_t nc = couleurs.comptes[i];
        if (nc == 0) continue;
        const engine::SommesCellule& c = couleurs.sommes[i];
        const double m = nc;
        s.cells.push_back({float(c.luma / m), float(c.r / m), float(c.g / m), float(c.b / m), nc});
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
        const CentreDominante& c = depuisMoyenne.densite > depuisOrigine.densite ? depuisMoyenne : depuisOrigine;
        s.castLogRG = c.x;
        s.castLogBG = c.y;
        s.castDensity = c.densite;
        s.hasCast = true;
        if (std::hypot(c.x, c.y) > 1e-9) {
            std::size_t nDeCote = compterDeCote(grille, c.x, c.y);
            for (std::size_t i = grille.debutHors; i < nPoints; ++i) nDeCote += deCote(grille.pts[i], c.x, c.y) ? 1 : 0;
            s.castCoherence = double(nDeCote) / double(nPoints);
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
