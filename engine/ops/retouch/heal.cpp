#include "engine/ops/retouch/heal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "engine/compute/engine_options.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/retouch/patch_match.h"

namespace vantorel::engine::ops {

namespace heal_detail {

constexpr float kPlancherLog = 0.0001f;

// Segments of a long stroke by the cells of a grid over the stroke: each
// segment is listed, by its packet of kSegmentsParPaquet consecutive
// segments, in every cell whose points may lie within kPorteeForme radii of
// it, so that a pixel measures only the packets of its own cell, and within
// a packet whose box could hold a nearer segment only those segments. Point
// 0 of the stroke counts as segment 0.
struct GrilleTrait {
    double x0 = 0, y0 = 0, cote = 1;
    int nx = 0, ny = 0;
    std::vector<uint32_t> debut;    // per cell, into `paquets`; one more at the end
    std::vector<uint32_t> paquets;  // packet indices, cell after cell
    std::vector<std::array<float, 4>> boites;  // per packet: x min, x max, y min, y max of its points
};

// Distances are exact up to this many radii; beyond, only known to be larger.
constexpr float kPorteeForme = 2.f;
// Strokes of fewer points are measured whole.
constexpr std::size_t kPointsSansGrille = 16;
constexpr std::size_t kSegmentsParPaquet = 16;

struct HealShape {
    float cx = 0, cy = 0, r = 0.5f;
    std::vector<std::pair<float, float>> pts;
    std::shared_ptr<const GrilleTrait> grille;
};

struct Bornes {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool vide() const { return x1 < x0 || y1 < y0; }
};

std::shared_ptr<const GrilleTrait> grilleDe(const std::vector<std::pair<float, float>>& pts, float r) {
    auto g = std::make_shared<GrilleTrait>();
    // The reach, with room for the rounding of the float distances.
    const double R = double(kPorteeForme) * double(r) * 1.001 + 1.0;
    double mnx = pts[0].first, mxx = mnx, mny = pts[0].second, mxy = mny;
    for (const auto& p : pts) {
        mnx = std::min(mnx, double(p.first));
        mxx = std::max(mxx, double(p.first));
        mny = std::min(mny, double(p.second));
        mxy = std::max(mxy, double(p.second));
    }
    g->x0 = mnx - R;
    g->y0 = mny - R;
    const double ex = mxx - mnx + 2 * R, ey = mxy - mny + 2 * R;
    // Cells of a reach at least; no more cells than a few per segment.
    const double cellulesMax = double(std::min<std::size_t>(8 * pts.size() + 1024, std::size_t(1) << 22));
    g->cote = std::max({R, std::sqrt(ex * ey / cellulesMax), 1.0});
    while (std::ceil(ex / g->cote) * std::ceil(ey / g->cote) > cellulesMax) g->cote *= 1.25;
    g->nx = std::max(1, int(std::ceil(ex / g->cote)));
    g->ny = std::max(1, int(std::ceil(ey / g->cote)));
    const std::size_t nPaquets = (pts.size() + kSegmentsParPaquet - 1) / kSegmentsParPaquet;
    g->boites.assign(nPaquets, {INFINITY, -INFINITY, INFINITY, -INFINITY});
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::size_t j : {i == 0 ? std::size_t(0) : i - 1, i}) {
            auto& b = g->boites[i / kSegmentsParPaquet];
            b[0] = std::min(b[0], pts[j].first);
            b[1] = std::max(b[1], pts[j].first);
            b[2] = std::min(b[2], pts[j].second);
            b[3] = std::max(b[3], pts[j].second);
        }
    auto colonne = [&](double x) { return std::clamp(int(std::floor((x - g->x0) / g->cote)), 0, g->nx - 1); };
    auto rangee = [&](double y) { return std::clamp(int(std::floor((y - g->y0) / g->cote)), 0, g->ny - 1); };
    // Calls f(cell) for every cell of segment i (point 0 for i = 0): row by
    // row, the columns of the part of the segment within R of the row, +- R.
    auto parcourir = [&](std::size_t i, auto&& f) {
        const double ax = pts[i == 0 ? 0 : i - 1].first, ay = pts[i == 0 ? 0 : i - 1].second;
        const double bx = pts[i].first, by = pts[i].second;
        const int j0 = rangee(std::min(ay, by) - R), j1 = rangee(std::max(ay, by) + R);
        for (int j = j0; j <= j1; ++j) {
            const double bas = g->y0 + j * g->cote - R, haut = g->y0 + (j + 1) * g->cote + R;
            double t0 = 0, t1 = 1;
            if (by != ay) {
                double ta = (bas - ay) / (by - ay), tb = (haut - ay) / (by - ay);
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(0.0, ta);
                t1 = std::min(1.0, tb);
                if (t0 > t1) continue;
            } else if (ay < bas || ay > haut) {
                continue;
            }
            const double xa = ax + t0 * (bx - ax), xb = ax + t1 * (bx - ax);
            const int c0 = colonne(std::min(xa, xb) - R), c1 = colonne(std::max(xa, xb) + R);
            for (int c = c0; c <= c1; ++c) f(std::size_t(j) * g->nx + c);
        }
    };
    // A packet is listed once per cell: its segments come one after another.
    const std::size_t cellules = std::size_t(g->nx) * g->ny;
    std::vector<uint32_t> dernier(cellules, UINT32_MAX);
    g->debut.assign(cellules + 1, 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto m = uint32_t(i / kSegmentsParPaquet);
        parcourir(i, [&](std::size_t k) {
            if (dernier[k] != m) ++g->debut[k + 1], dernier[k] = m;
        });
    }
    for (std::size_t k = 1; k < g->debut.size(); ++k) g->debut[k] += g->debut[k - 1];
    g->paquets.resize(g->debut.back());
    std::vector<uint32_t> rempli(g->debut.begin(), g->debut.end() - 1);
    std::fill(dernier.begin(), dernier.end(), UINT32_MAX);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto m = uint32_t(i / kSegmentsParPaquet);
        parcourir(i, [&](std::size_t k) {
            if (dernier[k] != m) g->paquets[rempli[k]++] = m, dernier[k] = m;
        });
    }
    return g;
}

HealShape formeDe(const HealSpot& s, int W, int H) {
    HealShape f;
    f.cx = float(s.cx * W);
    f.cy = float(s.cy * H);
    f.r = std::max(float(s.radius * W), 0.5f);
    f.pts.reserve(s.stroke.size());
    for (const auto& p : s.stroke) f.pts.emplace_back(float(p.x * W), float(p.y * H));
    if (f.pts.size() >= kPointsSansGrille) f.grille = grilleDe(f.pts, f.r);
    return f;
}

// Distance of (px, py) to segment i (point 0 for i = 0), as the whole scan
// measures it.
inline float healSegmentDistance(const HealShape& f, std::size_t i, float px, float py) {
    if (i == 0) return std::hypot(px - f.pts[0].first, py - f.pts[0].second);
    const float ax = f.pts[i - 1].first, ay = f.pts[i - 1].second;
    const float bx = f.pts[i].first - ax, by = f.pts[i].second - ay;
    const float l2 = bx * bx + by * by;
    float t = 0.f;
    if (l2 > 0.f) t = std::clamp(((px - ax) * bx + (py - ay) * by) / l2, 0.f, 1.f);
    return std::hypot(px - (ax + t * bx), py - (ay + t * by));
}

// Distance to the shape in radii, every segment measured.
float healShapeDistanceEntiere(const HealShape& f, float px, float py) {
    if (f.pts.empty()) return std::hypot(px - f.cx, py - f.cy) / f.r;
    float best = healSegmentDistance(f, 0, px, py);
    for (std::size_t i = 1; i < f.pts.size(); ++i) best = std::min(best, healSegmentDistance(f, i, px, py));
    return best / f.r;
}

// Distance to the shape in radii: exact up to `portee` (at most
// kPorteeForme), larger (possibly infinite) beyond, whatever the number of
// far segments. A shorter reach spares the segments beyond it.
float healShapeDistance(const HealShape& f, float px, float py, float portee = kPorteeForme) {
    if (!f.grille) return healShapeDistanceEntiere(f, px, py);
    const GrilleTrait& g = *f.grille;
    const double cx = std::floor((double(px) - g.x0) / g.cote), cy = std::floor((double(py) - g.y0) / g.cote);
    if (!(cx >= 0 && cy >= 0 && cx < g.nx && cy < g.ny)) return INFINITY;
    const std::size_t k = std::size_t(cy) * g.nx + std::size_t(cx);
    // A box farther than the best distance so far holds no nearer segment:
    // no hypot for it (the margin covers the rounding of both sides). Within
    // a shorter reach the search starts just beyond it.
    float best = portee < kPorteeForme ? 1.01f * portee * f.r : INFINITY;
    auto horsDePortee = [&](float x0, float x1, float y0, float y1) {
        const float ex = std::max({x0 - px, px - x1, 0.f}), ey = std::max({y0 - py, py - y1, 0.f});
        return ex * ex + ey * ey > best * best * 1.001f;
    };
    auto mesurerPaquet = [&](uint32_t m) {
        const std::size_t fin = std::min(f.pts.size(), std::size_t(m + 1) * kSegmentsParPaquet);
        for (std::size_t i = std::size_t(m) * kSegmentsParPaquet; i < fin; ++i) {
            const auto& a = f.pts[i == 0 ? 0 : i - 1];
            const auto& c = f.pts[i];
            if (horsDePortee(std::min(a.first, c.first), std::max(a.first, c.first), std::min(a.second, c.second),
                             std::max(a.second, c.second)))
                continue;
            best = std::min(best, healSegmentDistance(f, i, px, py));
        }
    };
    // The packet whose box is nearest first: its distance then rules out
    // most of the others by their boxes alone.
    const uint32_t* const p0 = g.paquets.data() + g.debut[k];
    const uint32_t* const p1 = g.paquets.data() + g.debut[k + 1];
    const uint32_t* premier = nullptr;
    float plusProche = INFINITY;
    for (const uint32_t* p = p0; p != p1; ++p) {
        const auto& b = g.boites[*p];
        const float ex = std::max({b[0] - px, px - b[1], 0.f}), ey = std::max({b[2] - py, py - b[3], 0.f});
        const float d2 = ex * ex + ey * ey;
        if (d2 < plusProche) plusProche = d2, premier = p;
    }
    if (premier != nullptr) mesurerPaquet(*premier);
    for (const uint32_t* p = p0; p != p1; ++p) {
        if (p == premier) continue;
        const auto& b = g.boites[*p];
        if (!horsDePortee(b[0], b[1], b[2], b[3])) mesurerPaquet(*p);
    }
    return best / f.r;
}

Bornes healShapeBounds(const HealShape& f, float s, int W, int H) {
    float mnx = f.cx, mxx = f.cx, mny = f.cy, mxy = f.cy;
    for (const auto& p : f.pts) {
        mnx = std::min(mnx, p.first);
        mxx = std::max(mxx, p.first);
        mny = std::min(mny, p.second);
        mxy = std::max(mxy, p.second);
    }
    const float e = s * f.r;
    Bornes b;
    b.x0 = int(std::max(std::floor(double(mnx) - e), 0.0));
    b.x1 = int(std::min(std::ceil(double(mxx) + e), double(W - 1)));
    b.y0 = int(std::max(std::floor(double(mny) - e), 0.0));
    b.y1 = int(std::min(std::ceil(double(mxy) + e), double(H - 1)));
    return b;
}

float poidsBord(float d, float f) {
    const float inner = 1.f - f;
    if (inner >= 1.f) return 1.f;
    const float t = std::clamp((d - inner) / (1.f - inner), 0.f, 1.f);
    return 1.f - t * t * (3.f - 2.f * t);
}

inline const float* pixelBorne(const ImageF32& img, int x, int y) {
    x = std::clamp(x, 0, img.width - 1);
    y = std::clamp(y, 0, img.height - 1);
    return img.data.data() + (std::size_t(y) * img.width + x) * 3;
}

// Coarse-to-fine Gauss-Seidel solution of the Laplace equation over the
// label-1 cells, label-2 cells held fixed, for the three channels at once:
// each channel's arithmetic is its own, the three sweeps run side by side.
// values points to three planes.
void solveMembrane(const std::vector<uint8_t>& labels, int gw, int gh, std::vector<float>* values, bool deep) {
    struct Niveau {
        int w, h;
        std::vector<uint8_t> lab;
        std::vector<float> val[3];
    };
    std::vector<Niveau> nv;
    nv.push_back({gw, gh, labels, {std::move(values[0]), std::move(values[1]), std::move(values[2])}});
    while (nv.back().w >= 17 && nv.back().h >= 17 && (deep || nv.size() < 4)) {
        const Niveau& f = nv.back();
        Niveau c{(f.w + 1) / 2, (f.h + 1) / 2, {}, {}};
        c.lab.assign(std::size_t(c.w) * c.h, 0);
        for (auto& v : c.val) v.assign(std::size_t(c.w) * c.h, 0.f);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                float somme[3] = {0.f, 0.f, 0.f};
                int n2 = 0;
                bool un = false;
                for (int k = 0; k < 4; ++k) {
                    const int fx = 2 * x + (k & 1), fy = 2 * y + (k >> 1);
                    if (fx >= f.w || fy >= f.h) continue;
                    const std::size_t i = std::size_t(fy) * f.w + fx;
                    if (f.lab[i] == 2) {
                        for (int ch = 0; ch < 3; ++ch) somme[ch] += f.val[ch][i];
                        ++n2;
                    } else if (f.lab[i] == 1) {
                        un = true;
                    }
                }
                const std::size_t o = std::size_t(y) * c.w + x;
                if (n2) {
                    c.lab[o] = 2;
                    for (int ch = 0; ch < 3; ++ch) c.val[ch][o] = somme[ch] / float(n2);
                } else if (un) {
                    c.lab[o] = 1;
                }
            }
        nv.push_back(std::move(c));
    }
    for (int l = int(nv.size()) - 1; l >= 0; --l) {
        Niveau& n = nv[l];
        const bool plusGrossier = l == int(nv.size()) - 1;
        if (!plusGrossier) {
            const Niveau& c = nv[l + 1];
            for (int y = 0; y < n.h; ++y)
                for (int x = 0; x < n.w; ++x) {
                    const std::size_t i = std::size_t(y) * n.w + x;
                    if (n.lab[i] == 1) {
                        const std::size_t ci = std::size_t(std::min(y / 2, c.h - 1)) * c.w + std::min(x / 2, c.w - 1);
                        for (int ch = 0; ch < 3; ++ch) n.val[ch][i] = c.val[ch][ci];
                    }
                }
        }
        const int balayages = plusGrossier ? 64 : 32;
        float* const v0 = n.val[0].data();
        float* const v1 = n.val[1].data();
        float* const v2 = n.val[2].data();
        const int w = n.w, h = n.h;
        // The label-1 cells as runs along the rows, in sweep order; a run
        // away from the grid's sides has its four neighbours in the grid.
        struct Suite {
            int y, x0, x1;
            bool interieure;
        };
        std::vector<Suite> suites;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (n.lab[std::size_t(y) * w + x] != 1) continue;
                int x1 = x;
                while (x1 + 1 < w && n.lab[std::size_t(y) * w + x1 + 1] == 1) ++x1;
                suites.push_back({y, x, x1, y > 0 && y + 1 < h && x > 0 && x1 + 1 < w});
                x = x1;
            }
        // The mean of four, in the order of the general case below (a
        // quarter is exact).
        const auto moyenne4 = [&](std::size_t i) {
            v0[i] = (((v0[i - 1] + v0[i + 1]) + v0[i - w]) + v0[i + w]) * 0.25f;
            v1[i] = (((v1[i - 1] + v1[i + 1]) + v1[i - w]) + v1[i + w]) * 0.25f;
            v2[i] = (((v2[i - 1] + v2[i + 1]) + v2[i - w]) + v2[i + w]) * 0.25f;
        };
        // Up to kLignesEnsemble consecutive rows that are one inner run each
        // go side by side, each one cell behind the row above: every cell
        // still sees its left and upper neighbours of this sweep and the
        // others of the last one. groupe[k]: rows in the group starting at
        // run k (0 inside a group, 1 alone).
        constexpr int kLignesEnsemble = 4;
        std::vector<uint8_t> groupe(suites.size(), 1);
        const auto seule = [&](std::size_t k) {
            return suites[k].interieure && (k == 0 || suites[k - 1].y != suites[k].y) &&
                   (k + 1 == suites.size() || suites[k + 1].y != suites[k].y);
        };
        for (std::size_t k = 0; k < suites.size();) {
            std::size_t n = 1;
            while (seule(k) && n < kLignesEnsemble && k + n < suites.size() && seule(k + n) &&
                   suites[k + n].y == suites[k].y + int(n))
                ++n;
            if (!seule(k)) n = 1;
            groupe[k] = uint8_t(n);
            for (std::size_t j = 1; j < n; ++j) groupe[k + j] = 0;
            k += n;
        }
        for (int s = 0; s < balayages; ++s)
            for (std::size_t k = 0; k < suites.size(); ++k) {
                const Suite& u = suites[k];
                const std::size_t ligne = std::size_t(u.y) * w;
                if (groupe[k] > 1) {
                    const int n = groupe[k];
                    int debut = u.x0, fin = u.x1;
                    for (int j = 1; j < n; ++j) {
                        debut = std::min(debut, suites[k + j].x0 + j);
                        fin = std::max(fin, suites[k + j].x1 + j);
                    }
                    for (int t = debut; t <= fin; ++t)
                        for (int j = 0; j < n; ++j) {
                            const Suite& r = suites[k + j];
                            if (t - j >= r.x0 && t - j <= r.x1) moyenne4(ligne + std::size_t(j) * w + (t - j));
                        }
                    k += n - 1;
                    continue;
                }
                if (u.interieure) {
                    for (std::size_t i = ligne + u.x0, fin = ligne + u.x1; i <= fin; ++i) moyenne4(i);
                    continue;
                }
                for (int x = u.x0; x <= u.x1; ++x) {
                    const std::size_t i = ligne + x;
                    float s0 = 0.f, s1 = 0.f, s2 = 0.f;
                    int k4 = 0;
                    if (x > 0) s0 += v0[i - 1], s1 += v1[i - 1], s2 += v2[i - 1], ++k4;
                    if (x + 1 < w) s0 += v0[i + 1], s1 += v1[i + 1], s2 += v2[i + 1], ++k4;
                    if (u.y > 0) s0 += v0[i - w], s1 += v1[i - w], s2 += v2[i - w], ++k4;
                    if (u.y + 1 < h) s0 += v0[i + w], s1 += v1[i + w], s2 += v2[i + w], ++k4;
                    if (k4) {
                        const float fk = float(k4);
                        v0[i] = s0 / fk, v1[i] = s1 / fk, v2[i] = s2 / fk;
                    }
                }
            }
    }
    for (int ch = 0; ch < 3; ++ch) values[ch] = std::move(nv[0].val[ch]);
}

// Largest half-width of the window of the local means of the soft edge.
constexpr int kRayonMoyenneBord = 8;
// Side of the squares of the bounds that say what their pixels hold.
constexpr int kCoteCarre = 64;
// What a square holds: painted pixels, some of them on the soft edge (weight
// below 1), some inside it (weight 1).
constexpr uint8_t kCarrePeint = 1, kCarreBord = 2, kCarreCoeur = 4;

struct Echantillons {
    Bornes b;
    std::vector<float> poids;  // per bounds pixel
    std::vector<float> src;    // per bounds pixel, RGB
    double somme[3] = {0, 0, 0};
    std::size_t n = 0;
    int carresX = 0;               // squares across the bounds
    std::vector<uint8_t> carres;   // per square, kCarre* bits
    void marquer(int x, int y, float w) {
        uint8_t& c = carres[std::size_t((y - b.y0) / kCoteCarre) * carresX + (x - b.x0) / kCoteCarre];
        c |= kCarrePeint | (w < 1.f ? kCarreBord : kCarreCoeur);
    }
    uint8_t carre(int x, int y) const {
        return carres[std::size_t((y - b.y0) / kCoteCarre) * carresX + (x - b.x0) / kCoteCarre];
    }
};

// Mean offset between the ring around the target and the source sample.
void decalageMoyen(const ImageF32& img, const HealShape& f, const Echantillons& e, float off[3]) {
    off[0] = off[1] = off[2] = 0.f;
    const Bornes b = healShapeBounds(f, 1.6f, img.width, img.height);
    if (b.vide()) return;
    double s[3] = {0, 0, 0};
    std::size_t n = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const float d = healShapeDistance(f, x + 0.5f, y + 0.5f, 1.6f);
            if (!(d > 1.f && d <= 1.6f)) continue;
            const float* p = img.row(y) + std::size_t(x) * 3;
            for (int c = 0; c < 3; ++c) s[c] += p[c];
            ++n;
        }
    if (n == 0 || e.n == 0) return;
    for (int c = 0; c < 3; ++c) off[c] = float(s[c] / double(n) - e.somme[c] / double(e.n));
}

// The membrane over the spot, one grid per channel; false when the grid has
// no border cell.
bool membrane(const ImageF32& img, const HealShape& f, const Bornes& b, int ix, int iy, int generation,
              bool lineaire, int& gx0, int& gy0, int& gw, std::vector<float> m[3]) {
    const int W = img.width, H = img.height;
    gx0 = std::max(b.x0 - 1, 0);
    gy0 = std::max(b.y0 - 1, 0);
    const int gx1 = std::min(b.x1 + 1, W - 1), gy1 = std::min(b.y1 + 1, H - 1);
    gw = gx1 - gx0 + 1;
    const int gh = gy1 - gy0 + 1;
    std::vector<uint8_t> lab(std::size_t(gw) * gh, 0);
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            if (healShapeDistance(f, gx0 + x + 0.5f, gy0 + y + 0.5f, 1.f) < 1.f) lab[std::size_t(y) * gw + x] = 1;
    std::vector<int> bord;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const std::size_t i = std::size_t(y) * gw + x;
            if (lab[i] != 0) continue;
            if ((x > 0 && lab[i - 1] == 1) || (x + 1 < gw && lab[i + 1] == 1) || (y > 0 && lab[i - gw] == 1) ||
                (y + 1 < gh && lab[i + gw] == 1)) {
                lab[i] = 2;
                bord.push_back(int(i));
            }
        }
    if (bord.empty()) return false;
    const int k = generation >= 2 ? std::max(1, std::max(gw, gh) / 24) : 0;
    const int pas = std::max(1, k / 6);
    auto valeur = [&](float T, float S) {
        return lineaire ? T - S : std::log(std::max(T, kPlancherLog)) - std::log(std::max(S, kPlancherLog));
    };
    for (int c = 0; c < 3; ++c) m[c].assign(std::size_t(gw) * gh, 0.f);
    for (int i : bord) {
        const int tx = gx0 + i % gw, ty = gy0 + i / gw;
        float T[3], S[3];
        const float* pt = img.row(ty) + std::size_t(tx) * 3;
        const float* ps = pixelBorne(img, tx + ix, ty + iy);
        for (int c = 0; c < 3; ++c) T[c] = pt[c], S[c] = ps[c];
        if (k > 0) {
            double sT[3] = {0, 0, 0}, sS[3] = {0, 0, 0};
            std::size_t n = 0;
            for (int v = ty - k; v <= ty + k; v += pas) {
                if (v < 0 || v >= H) continue;
                for (int u = tx - k; u <= tx + k; u += pas) {
                    if (u < 0 || u >= W) continue;
                    if (healShapeDistance(f, u + 0.5f, v + 0.5f, 1.f) < 1.f) continue;
                    const float* a = img.row(v) + std::size_t(u) * 3;
                    const float* s = pixelBorne(img, u + ix, v + iy);
                    for (int c = 0; c < 3; ++c) sT[c] += a[c], sS[c] += s[c];
                    ++n;
                }
            }
            if (n)
                for (int c = 0; c < 3; ++c) T[c] = float(sT[c] / double(n)), S[c] = float(sS[c] / double(n));
        }
        for (int c = 0; c < 3; ++c) m[c][std::size_t(i)] = valeur(T[c], S[c]);
    }
    solveMembrane(lab, gw, gh, m, generation >= 2);
    return true;
}

// The soft edge of a spot that keeps the grain. Across the edge the local
// means of the painted pixels and of the picture mix by the edge weight w,
// as a plain mix would; their details (each pixel less its local mean) mix
// by w too and are then brought back to full strength, w^2 + (1 - w)^2 being
// the part of the strength two unrelated details keep in a plain mix. Where
// w is 1 the result is the painted pixel. The opacity then mixes plainly.
// The window of the means is a quarter of the edge's width `largeurBord`
// (pixels) across, within 1 to kRayonMoyenneBord; its sums are taken square
// by square, only in the squares the edge passes.
void composerAvecGrain(ImageF32& img, const Echantillons& e, float largeurBord, float a) {
    const int W = img.width, H = img.height;
    const Bornes& b = e.b;
    const int bw = b.x1 - b.x0 + 1;
    const int rho = std::clamp(int(std::lround(0.25f * largeurBord)), 1, kRayonMoyenneBord);
    auto dansBord = [](float w) { return w > 0.f && w < 1.f; };
    struct Resultat {
        std::size_t i;
        float v[3];
    };
    std::vector<Resultat> bord;
    std::vector<double> sp, sv;
    for (int ty = b.y0; ty <= b.y1; ty += kCoteCarre)
        for (int tx = b.x0; tx <= b.x1; tx += kCoteCarre) {
            if (!(e.carre(tx, ty) & kCarreBord)) continue;
            const int tx1 = std::min(tx + kCoteCarre - 1, b.x1), ty1 = std::min(ty + kCoteCarre - 1, b.y1);
            // Summed areas of the picture over the square grown by the
            // window, and of the painted pixels with their count over its
            // part within the bounds.
            const int px0 = std::max(tx - rho, 0), py0 = std::max(ty - rho, 0);
            const int pw = std::min(tx1 + rho, W - 1) - px0 + 1, ph = std::min(ty1 + rho, H - 1) - py0 + 1;
            // Each table's first row and column are zeros, the rest is
            // written below.
            sp.resize(std::size_t(pw + 1) * (ph + 1) * 3);
            std::fill_n(sp.begin(), std::size_t(pw + 1) * 3, 0.0);
            for (int y = 0; y < ph; ++y) {
                const float* ligne = img.row(py0 + y) + std::size_t(px0) * 3;
                double cumul[3] = {0, 0, 0};
                std::fill_n(sp.begin() + std::ptrdiff_t(std::size_t(y + 1) * (pw + 1) * 3), 3, 0.0);
                for (int x = 0; x < pw; ++x) {
                    const std::size_t o = (std::size_t(y + 1) * (pw + 1) + x + 1) * 3, h = o - std::size_t(pw + 1) * 3;
                    for (int c = 0; c < 3; ++c) sp[o + c] = sp[h + c] + (cumul[c] += ligne[x * 3 + c]);
                }
            }
            const int vx0 = std::max(tx - rho, b.x0), vy0 = std::max(ty - rho, b.y0);
            const int vw = std::min(tx1 + rho, b.x1) - vx0 + 1, vh = std::min(ty1 + rho, b.y1) - vy0 + 1;
            sv.resize(std::size_t(vw + 1) * (vh + 1) * 4);
            std::fill_n(sv.begin(), std::size_t(vw + 1) * 4, 0.0);
            for (int y = 0; y < vh; ++y) {
                double cumul[4] = {0, 0, 0, 0};
                std::fill_n(sv.begin() + std::ptrdiff_t(std::size_t(y + 1) * (vw + 1) * 4), 4, 0.0);
                for (int x = 0; x < vw; ++x) {
                    const std::size_t i = std::size_t(vy0 + y - b.y0) * bw + (vx0 + x - b.x0);
                    if (e.poids[i] > 0.f) {
                        for (int c = 0; c < 3; ++c) cumul[c] += e.src[i * 3 + c];
                        cumul[3] += 1.0;
                    }
                    const std::size_t o = (std::size_t(y + 1) * (vw + 1) + x + 1) * 4, h = o - std::size_t(vw + 1) * 4;
                    for (int c = 0; c < 4; ++c) sv[o + c] = sv[h + c] + cumul[c];
                }
            }
            // Sum of channel c over the cells [x0, x1] x [y0, y1] of a table.
            auto somme = [](const std::vector<double>& t, int largeur, int n, int x0, int y0, int x1, int y1, int c) {
                const auto at = [&](int x, int y) { return t[(std::size_t(y) * (largeur + 1) + x) * n + c]; };
                return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
            };
            for (int y = ty; y <= ty1; ++y)
                for (int x = tx; x <= tx1; ++x) {
                    const std::size_t i = std::size_t(y - b.y0) * bw + (x - b.x0);
                    const float w = e.poids[i];
                    if (!dansBord(w)) continue;
                    const float* p = img.row(y) + std::size_t(x) * 3;
                    const int qx0 = std::max(x - rho, px0) - px0, qx1 = std::min(x + rho, px0 + pw - 1) - px0;
                    const int qy0 = std::max(y - rho, py0) - py0, qy1 = std::min(y + rho, py0 + ph - 1) - py0;
                    const double nP = double(qx1 - qx0 + 1) * (qy1 - qy0 + 1);
                    const int rx0 = std::max(x - rho, vx0) - vx0, rx1 = std::min(x + rho, vx0 + vw - 1) - vx0;
                    const int ry0 = std::max(y - rho, vy0) - vy0, ry1 = std::min(y + rho, vy0 + vh - 1) - vy0;
                    const double nV = somme(sv, vw, 4, rx0, ry0, rx1, ry1, 3);
                    const float force = 1.f / std::sqrt(w * w + (1.f - w) * (1.f - w));
                    Resultat r{i, {}};
                    for (int c = 0; c < 3; ++c) {
                        const float S = e.src[i * 3 + c];
                        const float moyP = float(somme(sp, pw, 3, qx0, qy0, qx1, qy1, c) / nP);
                        const float moyS = float(somme(sv, vw, 4, rx0, ry0, rx1, ry1, c) / nV);
                        const float detail = (1.f - w) * (p[c] - moyP) + w * (S - moyS);
                        float v = moyP + w * (moyS - moyP) + force * detail;
                        // No sign appears that neither side had.
                        v = std::max(v, std::min({0.f, p[c], S}));
                        r.v[c] = p[c] + a * (v - p[c]);
                    }
                    bord.push_back(r);
                }
        }
    // Every mean is taken: the pixels may change.
    for (int ty = b.y0; ty <= b.y1; ty += kCoteCarre)
        for (int tx = b.x0; tx <= b.x1; tx += kCoteCarre) {
            if (!(e.carre(tx, ty) & kCarreCoeur)) continue;
            for (int y = ty, ty1 = std::min(ty + kCoteCarre - 1, b.y1); y <= ty1; ++y) {
                float* ligne = img.row(y);
                for (int x = tx, tx1 = std::min(tx + kCoteCarre - 1, b.x1); x <= tx1; ++x) {
                    const std::size_t i = std::size_t(y - b.y0) * bw + (x - b.x0);
                    if (!(e.poids[i] >= 1.f)) continue;
                    float* p = ligne + std::size_t(x) * 3;
                    for (int c = 0; c < 3; ++c) p[c] += a * (e.src[i * 3 + c] - p[c]);
                }
            }
        }
    for (const Resultat& r : bord) {
        const int x = b.x0 + int(r.i % std::size_t(bw)), y = b.y0 + int(r.i / std::size_t(bw));
        std::copy_n(r.v, 3, img.row(y) + std::size_t(x) * 3);
    }
}

void clonerOuSoigner(ImageF32& img, const HealSpot& spot, const HealShape& f, float a, float fe) {
    const int W = img.width, H = img.height;
    const double maxDim = std::max(W, H);
    const double ox = std::clamp(spot.dx * W, -maxDim, maxDim);
    const double oy = std::clamp(spot.dy * W, -maxDim, maxDim);
    const int ix = int(std::lround(ox)), iy = int(std::lround(oy));
    Echantillons e;
    e.b = healShapeBounds(f, 1.f, W, H);
    if (e.b.vide()) return;
    const Bornes& b = e.b;
    const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
    e.poids.assign(std::size_t(bw) * bh, 0.f);
    e.src.assign(std::size_t(bw) * bh * 3, 0.f);
    e.carresX = (bw + kCoteCarre - 1) / kCoteCarre;
    e.carres.assign(std::size_t(e.carresX) * ((bh + kCoteCarre - 1) / kCoteCarre), 0);
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const float d = healShapeDistance(f, x + 0.5f, y + 0.5f, 1.f);
            if (!(d < 1.f)) continue;
            const std::size_t i = std::size_t(y - b.y0) * bw + (x - b.x0);
            const float w = poidsBord(d, fe);
            e.poids[i] = w;
            if (w > 0.f) e.marquer(x, y, w);
            const float* s = pixelBorne(img, x + ix, y + iy);
            for (int c = 0; c < 3; ++c) e.src[i * 3 + c] = s[c];
            if (w > 0.f) {
                for (int c = 0; c < 3; ++c) e.somme[c] += s[c];
                ++e.n;
            }
        }
    float off[3] = {0, 0, 0};
    bool avecMembrane = false;
    bool lineaire = false;
    int gx0 = 0, gy0 = 0, gw = 0;
    std::vector<float> m[3];
    if (spot.mode == 1) {
        if (spot.render >= 1) {
            lineaire = engineOptions().membraneLinear;
            avecMembrane = membrane(img, f, b, ix, iy, spot.render, lineaire, gx0, gy0, gw, m);
        }
        if (!avecMembrane) decalageMoyen(img, f, e, off);
    }
    // The painted value of every pixel of the spot, in place of its source
    // (a clone paints its source as it is).
    for (int ty = b.y0; ty <= b.y1 && spot.mode == 1; ty += kCoteCarre)
        for (int tx = b.x0; tx <= b.x1; tx += kCoteCarre) {
            if (!(e.carre(tx, ty) & kCarrePeint)) continue;
            for (int y = ty, ty1 = std::min(ty + kCoteCarre - 1, b.y1); y <= ty1; ++y)
                for (int x = tx, tx1 = std::min(tx + kCoteCarre - 1, b.x1); x <= tx1; ++x) {
                    const std::size_t i = std::size_t(y - b.y0) * bw + (x - b.x0);
                    if (!(e.poids[i] > 0.f)) continue;
                    const std::size_t gi = avecMembrane ? std::size_t(y - gy0) * gw + (x - gx0) : 0;
                    for (int c = 0; c < 3; ++c) {
                        float& S = e.src[i * 3 + c];
                        if (avecMembrane)
                            S = lineaire ? m[c][gi] + S : std::exp(m[c][gi] + std::log(std::max(S, kPlancherLog)));
                        else
                            S += off[c];
                    }
                }
        }
    if (spot.render >= 2 && fe > 0.f) {
        composerAvecGrain(img, e, f.r * fe, a);
        return;
    }
    for (int y = b.y0; y <= b.y1; ++y) {
        float* ligne = img.row(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            const std::size_t i = std::size_t(y - b.y0) * bw + (x - b.x0);
            const float w0 = e.poids[i];
            if (!(w0 > 0.f)) continue;
            const float w = std::min(a * w0, 1.f);
            float* p = ligne + std::size_t(x) * 3;
            for (int c = 0; c < 3; ++c) p[c] = (1.f - w) * p[c] + w * e.src[i * 3 + c];
        }
    }
}

void ecrireTrace(int index, const HealSpot& spot, int W, int H, int wx0, int wy0,
                 const std::vector<SynthProvenance>& prov, const std::vector<SynthVote>& votes) {
    const int fd = openTraceFileNoFollow(healTracePath(index));
    if (fd < 0) return;
    FILE* out = fdopen(fd, "w");
    if (!out) {
        ::close(fd);
        return;
    }
    if (spot.render < 1) {
        std::fprintf(out, "# resynthese W=%d H=%d seed=%u pixels=%zu\n", W, H, unsigned(spot.seed), prov.size());
        std::fprintf(out, "# dx dy sx sy (reperes pleine image)\n");
        for (const auto& p : prov)
            std::fprintf(out, "%d %d %d %d\n", p.dx + wx0, p.dy + wy0, p.sx + wx0, p.sy + wy0);
    } else {
        std::fprintf(out, "# resynthese vote W=%d H=%d seed=%u pixels=%zu\n", W, H, unsigned(spot.seed),
                     votes.size());
        std::fprintf(out, "# dx dy n [sx sy poids]*n (reperes pleine image, poids normalises)\n");
        for (const auto& v : votes) {
            std::fprintf(out, "%d %d %zu", v.dx + wx0, v.dy + wy0, v.contributions.size());
            for (const auto& c : v.contributions)
                std::fprintf(out, " %d %d %.6f", c.sx + wx0, c.sy + wy0, double(c.poids));
            std::fputc('\n', out);
        }
    }
    std::fclose(out);
}

void resynthesizeSpot(ImageF32& img, const HealSpot& spot, const HealShape& f, int index,
                      const CancelToken* cancel, float a, float fe) {
    const int W = img.width, H = img.height;
    const Bornes b = healShapeBounds(f, 1.f, W, H);
    if (b.vide()) return;
    const int marge = std::clamp(2 * std::min(b.x1 - b.x0, b.y1 - b.y0) + 98, 96, 1024);
    const int wx0 = std::max(b.x0 - marge, 0), wy0 = std::max(b.y0 - marge, 0);
    const int wx1 = std::min(b.x1 + marge, W - 1), wy1 = std::min(b.y1 + marge, H - 1);
    if (wx1 - wx0 < 7 || wy1 - wy0 < 7) return;
    const int ww = wx1 - wx0 + 1, wh = wy1 - wy0 + 1;
    ImageF32 fen(ww, wh);
    std::vector<uint8_t> trou(std::size_t(ww) * wh, 0);
    for (int y = 0; y < wh; ++y) {
        const float* s = img.row(wy0 + y) + std::size_t(wx0) * 3;
        std::copy(s, s + std::size_t(ww) * 3, fen.row(y));
        for (int x = 0; x < ww; ++x)
            if (healShapeDistance(f, wx0 + x + 0.5f, wy0 + y + 0.5f, 1.f) < 1.f) trou[std::size_t(y) * ww + x] = 1;
    }
    const bool trace = engineOptions().healTrace;
    std::vector<SynthProvenance> prov;
    std::vector<SynthVote> votes;
    const bool ok = spot.render < 1
                        ? patchMatchFill(fen, trou, spot.seed, trace ? &prov : nullptr, cancel)
                        : patchMatchFillVote(fen, trou, spot.seed, trace ? &votes : nullptr, cancel);
    if (!ok) return;
    for (int y = 0; y < wh; ++y) {
        float* ligne = img.row(wy0 + y) + std::size_t(wx0) * 3;
        const float* rempli = fen.row(y);
        for (int x = 0; x < ww; ++x) {
            if (!trou[std::size_t(y) * ww + x]) continue;
            float I = a * poidsBord(healShapeDistance(f, wx0 + x + 0.5f, wy0 + y + 0.5f, 1.f), fe);
            if (!(I > 0.f)) continue;
            I = std::min(I, 1.f);
            for (int c = 0; c < 3; ++c) ligne[x * 3 + c] = I * rempli[x * 3 + c] + (1.f - I) * ligne[x * 3 + c];
        }
    }
    if (trace) ecrireTrace(index, spot, W, H, wx0, wy0, prov, votes);
}

// Spots whose position, radius and stroke stay within this many picture
// widths are measured; any other is skipped, before any conversion (the
// source offset is clamped where it is used).
constexpr double kHealEtendueMax = 1e6;

bool spotValide(const HealSpot& s) {
    auto borne = [](double v) { return std::isfinite(v) && std::fabs(v) <= kHealEtendueMax; };
    if (!(s.opacity > 0 && s.radius > 0 && borne(s.cx) && borne(s.cy) && borne(s.radius) && std::isfinite(s.dx) &&
          std::isfinite(s.dy) && std::isfinite(s.feather) && std::isfinite(s.opacity)))
        return false;
    for (const HealStrokePoint& p : s.stroke)
        if (!borne(p.x) || !borne(p.y)) return false;
    return true;
}

// Whether a valid spot writes into the W x H picture: the box of its centre
// and stroke, grown by its radius, meets the picture (in doubles, as the
// bounds would be in pixels).
bool spotDansImage(const HealSpot& s, int W, int H) {
    double mnx = s.cx * W, mxx = mnx, mny = s.cy * H, mxy = mny;
    for (const HealStrokePoint& p : s.stroke) {
        mnx = std::min(mnx, p.x * W);
        mxx = std::max(mxx, p.x * W);
        mny = std::min(mny, p.y * H);
        mxy = std::max(mxy, p.y * H);
    }
    const double r = std::max(s.radius * W, 0.5) + 1.0;
    return mnx - r <= W && mxx + r >= 0 && mny - r <= H && mxy + r >= 0;
}

}  // namespace heal_detail

std::string healTracePath(int index) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return (dir / ("arl_heal_trace_" + std::to_string(index) + ".txt")).string();
}

int openTraceFileNoFollow(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
    // Non-blocking so that a planted pipe cannot hang the render.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    const int drapeaux = ::fcntl(fd, F_GETFL);
    if (drapeaux >= 0) ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK);
    return fd;
}

void applyHeal(ImageF32& image, const std::vector<HealSpot>& spots, const CancelToken* cancel) {
    using namespace heal_detail;
    if (spots.empty() || image.width < 1 || image.height < 1) return;
    const int W = image.width, H = image.height;
    // Consecutive heal and clone spots whose written pixels none of the
    // others reads run side by side: each then sees the picture exactly as
    // in turn. Writes stay within the radius; reads within twice the radius
    // plus the membrane's averaging reach (a 24th of the grid side) and a
    // margin, around the target and around its source.
    struct Tache {
        const HealSpot* s;
        float a, fe;
        HealShape f;
        Bornes ecrit, lit[2];
    };
    auto etendre = [&](Bornes b, int marge, int dx, int dy) {
        if (b.vide()) return b;
        b.x0 = std::clamp(b.x0 - marge + dx, 0, W - 1), b.x1 = std::clamp(b.x1 + marge + dx, 0, W - 1);
        b.y0 = std::clamp(b.y0 - marge + dy, 0, H - 1), b.y1 = std::clamp(b.y1 + marge + dy, 0, H - 1);
        return b;
    };
    auto croise = [](const Bornes& p, const Bornes& q) {
        return !p.vide() && !q.vide() && p.x0 <= q.x1 && q.x0 <= p.x1 && p.y0 <= q.y1 && q.y0 <= p.y1;
    };
    std::vector<Tache> lot;
    auto executer = [&] {
        if (lot.size() == 1) {
            clonerOuSoigner(image, *lot[0].s, lot[0].f, lot[0].a, lot[0].fe);
        } else if (lot.size() > 1) {
            parallelForRows(int(lot.size()), [&](int i0, int i1) {
                for (int i = i0; i < i1; ++i) clonerOuSoigner(image, *lot[i].s, lot[i].f, lot[i].a, lot[i].fe);
            });
        }
        lot.clear();
    };
    int synthIndex = 0;
    for (const HealSpot& s : spots) {
        if (cancelRequested(cancel)) {
            executer();
            return;
        }
        if (!spotValide(s) || !spotDansImage(s, W, H)) continue;
        const float a = float(std::min(s.opacity, 100.0) / 100.0);
        const float fe = float(std::clamp(s.feather, 0.0, 1.0));
        const HealShape f = formeDe(s, image.width, image.height);
        if (s.mode == 2) {
            executer();
            resynthesizeSpot(image, s, f, synthIndex, cancel, a, fe);
            ++synthIndex;
            continue;
        }
        const double maxDim = std::max(W, H);
        const int ix = int(std::lround(std::clamp(s.dx * W, -maxDim, maxDim)));
        const int iy = int(std::lround(std::clamp(s.dy * W, -maxDim, maxDim)));
        const Bornes ecrit = healShapeBounds(f, 1.f, W, H);
        const Bornes large = healShapeBounds(f, 2.f, W, H);
        const int marge = 4 + (std::max(ecrit.x1 - ecrit.x0, ecrit.y1 - ecrit.y0) + 4) / 24;
        Tache t{&s, a, fe, f, ecrit, {etendre(large, marge, 0, 0), etendre(large, marge, ix, iy)}};
        for (const Tache& u : lot)
            if (croise(u.ecrit, t.lit[0]) || croise(u.ecrit, t.lit[1]) || croise(t.ecrit, u.lit[0]) ||
                croise(t.ecrit, u.lit[1])) {
                executer();
                break;
            }
        lot.push_back(std::move(t));
    }
    executer();
}

std::vector<std::pair<float, float>> healDistances(const HealSpot& spot, int W, int H,
                                                           const std::vector<std::pair<float, float>>& positions,
                                                           float portee) {
    const heal_detail::HealShape f = heal_detail::formeDe(spot, W, H);
    std::vector<std::pair<float, float>> d;
    d.reserve(positions.size());
    for (const auto& [x, y] : positions)
        d.emplace_back(heal_detail::healShapeDistance(f, x, y, std::min(portee, heal_detail::kPorteeForme)),
                       heal_detail::healShapeDistanceEntiere(f, x, y));
    return d;
}

bool autoPickHealSource(const ImageBuffer& source, const HealSpot& spot, int pick, double* dx, double* dy) {
    using namespace heal_detail;
    const int W = source.width, H = source.height, C = source.channels;
    if (W < 3 || H < 3 || C < 3 || !dx || !dy) return false;
    if (source.pixels.size() != std::size_t(W) * H * C) return false;
    if (!std::isfinite(spot.cx) || !std::isfinite(spot.cy) || !std::isfinite(spot.radius)) return false;
    // The source is only sought for a spot that could be applied; its offset
    // and opacity do not matter here.
    HealSpot mesure = spot;
    mesure.dx = mesure.dy = 0;
    mesure.opacity = 100;
    mesure.feather = 0.5;
    mesure.radius = std::max(spot.radius, 1e-9);
    if (!spotValide(mesure) || !spotDansImage(mesure, W, H)) return false;
    const HealShape f = formeDe(spot, W, H);
    const Bornes b = healShapeBounds(f, 1.6f, W, H);
    if (b.vide()) return false;
    const int pas = std::max(1, (std::max(b.x1 - b.x0, b.y1 - b.y0) + 1) / 24);
    std::vector<std::pair<int, int>> anneau;
    for (int y = b.y0; y <= b.y1; y += pas)
        for (int x = b.x0; x <= b.x1; x += pas) {
            const float d = healShapeDistance(f, x + 0.5f, y + 0.5f, 1.6f);
            if (d > 1.f && d <= 1.6f) anneau.emplace_back(x, y);
        }
    if (anneau.size() < 8) return false;
    const double B = f.r + 0.5 * std::hypot(double(b.x1 - b.x0), double(b.y1 - b.y0));
    struct Candidat {
        long ox, oy;
        double cout;
    };
    std::vector<Candidat> cands;
    const uint16_t* px = source.pixels.data();
    for (double F : {1.15, 1.7, 2.4})
        for (int j = 0; j < 16; ++j) {
            const double ang = j * 2.0 * M_PI / 16.0;
            const long ox = std::lround(F * B * std::cos(ang)), oy = std::lround(F * B * std::sin(ang));
            double somme = 0;
            bool dedans = true;
            for (const auto& [x, y] : anneau) {
                const long sx = x + ox, sy = y + oy;
                if (sx < 0 || sy < 0 || sx >= W || sy >= H) {
                    dedans = false;
                    break;
                }
                const uint16_t* p = px + (std::size_t(y) * W + x) * C;
                const uint16_t* q = px + (std::size_t(sy) * W + sx) * C;
                somme += std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) +
                         std::abs(int(p[2]) - int(q[2]));
            }
            if (dedans) cands.push_back({ox, oy, somme / double(anneau.size())});
        }
    if (cands.empty()) return false;
    std::stable_sort(cands.begin(), cands.end(), [](const Candidat& a, const Candidat& c) { return a.cout < c.cout; });
    const Candidat& c = cands[std::size_t(std::max(pick, 0)) % cands.size()];
    *dx = double(c.ox) / W;
    *dy = double(c.oy) / W;
    return true;
}

}  // namespace vantorel::engine::ops
