/*
 * Finds the similarity that takes one analysis plane onto another, and resamples frames through
 * such a similarity. Matched Harris corners give a first estimate by RANSAC, then Gauss-Newton
 * steps refine it from the coarsest to the finest level of a pyramid, together with a gain and an
 * offset. Coordinates are centred on each image, so changing level scales the translation and
 * leaves a and b alone. The random draws start from a constant seed and the parallel sums are
 * added in a fixed order, which keeps the results repeatable.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/compute/row_pool.h"
#include "merge/features.h"
#include "merge/stacking.h"

namespace vantorel::stacking {

double Similitude::echelle() const { return std::hypot(a, b); }

double Similitude::angleDegres() const { return std::atan2(b, a) * 180.0 / M_PI; }

void Similitude::appliquer(double x, double y, double* ox, double* oy) const {
    // x and y are copies, so ox and oy may point at the caller's own x and y.
    if (ox) *ox = tx + a * x - b * y;
    if (oy) *oy = ty + b * x + a * y;
}

namespace {

// Rows [0, n) through the pool, or directly for one row.
template <class F>
void parLignes(int n, const F& f) {
    if (n > 1) engine::parallelForRows(n, f);
    else if (n == 1) f(0, 1);
}

Plan planVide(int w, int h) {
    Plan p;
    p.largeur = w;
    p.hauteur = h;
    p.valeurs.assign(std::size_t(w) * std::size_t(h), 0.0f);
    return p;
}

inline float racineLuminance(const float* p) {
    // The clamp comes before the root because slightly negative pixel values would otherwise give
    // NaN.
    return std::sqrt(std::max(0.0f, 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]));
}

// Accepts a scale strictly between 0.8 and 1.25 and a rotation under 10 degrees. Example: a = 1, b
// = 0.2 has scale 1.02 but an angle of 11.3 degrees, and is refused. NaN fails the comparisons
// too.
bool similitudePlausible(double a, double b) {
    const double s = std::hypot(a, b);
    return s > 0.8 && s < 1.25 && std::abs(std::atan2(b, a) * 180.0 / M_PI) < 10.0;
}

// Gaussian elimination with partial pivoting on an n × n system (row-major
// m, right-hand side r); the solution in r. False on a pivot below 1e-15.
bool resoudreLineaire(double* m, double* r, int n) {
    // Reduces m to an upper triangle in place, so the caller's matrix is lost. Taking the largest
    // remaining entry of the column as pivot keeps the factors at 1 or below in size and limits
    // rounding errors.
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int l = c + 1; l < n; ++l)
            if (std::abs(m[l * n + c]) > std::abs(m[pivot * n + c])) pivot = l;
        if (std::abs(m[pivot * n + c]) < 1e-15) return false;
        if (pivot != c) {
            for (int k = 0; k < n; ++k) std::swap(m[c * n + k], m[pivot * n + k]);
            std::swap(r[c], r[pivot]);
        }
        for (int l = c + 1; l < n; ++l) {
            const double f = m[l * n + c] / m[c * n + c];
            if (f == 0.0) continue;
            for (int k = c; k < n; ++k) m[l * n + k] -= f * m[c * n + k];
            r[l] -= f * r[c];
        }
    }
    // Back substitution from the last unknown up: r[k] for k > c already holds solved values when
    // row c reads them.
    for (int c = n - 1; c >= 0; --c) {
        double s = r[c];
        for (int k = c + 1; k < n; ++k) s -= m[c * n + k] * r[k];
        r[c] = s / m[c * n + c];
    }
    return true;
}

// Block means of f × f over a source whose sample (sx, sy) is `lire`.
template <class Lire>
Plan moyennesBlocs(int w, int h, int f, bool enParallele, const Lire& lire) {
    // Whole blocks only: 6001 samples at f = 3 give 2000 blocks, and the last column is left out.
    // A side shorter than f still gives one block, cut to the samples there are by the min()
    // bounds below.
    Plan p = planVide(std::max(1, w / f), std::max(1, h / f));
    const auto ligne = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < p.largeur; ++x) {
                double s = 0;
                int n = 0;
                for (int sy = y * f; sy < std::min(y * f + f, h); ++sy)
                    for (int sx = x * f; sx < std::min(x * f + f, w); ++sx) {
                        s += lire(sx, sy);
                        ++n;
                    }
                p.valeurs[std::size_t(y) * p.largeur + x] = n > 0 ? float(s / n) : 0.0f;
            }
        }
    };
    if (enParallele && p.hauteur > 1) engine::parallelForRows(p.hauteur, ligne);
    else ligne(0, p.hauteur);
    return p;
}

// Repeats the plane in three equal channels, the form the corner detector takes its input in.
merge::MergeImage commeImage(const Plan& p) {
    merge::MergeImage m;
    m.width = p.largeur;
    m.height = p.hauteur;
    m.pixels.resize(p.valeurs.size() * 3);
    const std::size_t w = std::size_t(p.largeur);
    parLignes(p.hauteur, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * w; i < std::size_t(y1) * w; ++i)
            m.pixels[3 * i] = m.pixels[3 * i + 1] = m.pixels[3 * i + 2] = p.valeurs[i];
    });
    return m;
}

// [¼ ½ ¼] horizontally then vertically, edges repeated.
Plan lisser121(const Plan& p) {
    const int w = p.largeur, h = p.hauteur;
    // Each pass writes to a plane other than the one it reads: rows run in parallel and the
    // vertical pass needs its neighbours unsmoothed. At an edge the sample stands in for its
    // missing neighbour and so weighs ¾.
    Plan t = planVide(w, h), o = planVide(w, h);
    parLignes(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* s = p.valeurs.data() + std::size_t(y) * w;
            float* d = t.valeurs.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x)
                d[x] = 0.25f * s[std::max(x - 1, 0)] + 0.5f * s[x] + 0.25f * s[std::min(x + 1, w - 1)];
        }
    });
    parLignes(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* u = t.valeurs.data() + std::size_t(std::max(y - 1, 0)) * w;
            const float* c = t.valeurs.data() + std::size_t(y) * w;
            const float* b = t.valeurs.data() + std::size_t(std::min(y + 1, h - 1)) * w;
            float* d = o.valeurs.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) d[x] = 0.25f * u[x] + 0.5f * c[x] + 0.25f * b[x];
        }
    });
    return o;
}

Plan moitie(const Plan& p) {
    const int w = p.largeur, h = p.hauteur;
    // An odd last row or column is dropped: 333 becomes 166. The bounds test below matters for a
    // side of one sample, where the mean is taken over the samples that exist.
    Plan o = planVide(std::max(1, w / 2), std::max(1, h / 2));
    parLignes(o.hauteur, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < o.largeur; ++x) {
                float s = 0;
                int n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int sx = 2 * x + dx, sy = 2 * y + dy;
                        if (sx < w && sy < h) {
                            s += p.valeurs[std::size_t(sy) * w + sx];
                            ++n;
                        }
                    }
                o.valeurs[std::size_t(y) * o.largeur + x] = s / float(n);
            }
    });
    return o;
}

// Marsaglia's 32-bit xorshift (13, 17, 5).
struct Xorshift {
    // A constant start makes each call draw the same pairs. The state must not be zero, since
    // xorshift would then stay at zero.
    uint32_t etat = 2463534242u;
    uint32_t suivant() {
        etat ^= etat << 13;
        etat ^= etat >> 17;
        etat ^= etat << 5;
        return etat;
    }
};

struct Point2 {
    double x = 0, y = 0;
};

// Corner estimate: RANSAC over pairs, then a least-squares fit of the best
// consensus. False when none is accepted.
bool estimationCoins(const std::vector<Point2>& P, const std::vector<Point2>& Q, const OptionsAlignement& o,
                     Similitude* s, int32_t* inliers) {
    // P[k] and Q[k] are the two ends of match k, in centred coordinates, so both lists have the
    // same length.
    const int n = int(P.size());
    if (n < 3 || o.iterations < 1) return false;
    const double seuil2 = o.seuilPixels * o.seuilPixels;
    Xorshift gen;
    std::vector<int> meilleur, courant;
    for (int it = 0; it < o.iterations; ++it) {
        const int i = int(gen.suivant() % uint32_t(n));
        const int j = int(gen.suivant() % uint32_t(n));
        if (i == j) continue;
        const double dpx = P[i].x - P[j].x, dpy = P[i].y - P[j].y;
        const double d2 = dpx * dpx + dpy * dpy;
        // Two reference points less than 5 pixels apart are passed over: the small position errors
        // of corners would weigh too much in the scale and angle.
        if (d2 < 25.0) continue;
        const double dqx = Q[i].x - Q[j].x, dqy = Q[i].y - Q[j].y;
        // The pair fixes a and b as the quotient of the two difference vectors taken as complex
        // numbers. Example: (10, 0) going to (10, 1) gives a = 100 / 100 = 1 and b = 10 / 100 =
        // 0.1, a turn of 5.7 degrees.
        const double a = (dpx * dqx + dpy * dqy) / d2;
        const double b = (dpx * dqy - dpy * dqx) / d2;
        if (!similitudePlausible(a, b)) continue;
        // The translation is chosen so that point i lands exactly on its match.
        const double tx = Q[i].x - (a * P[i].x - b * P[i].y);
        const double ty = Q[i].y - (b * P[i].x + a * P[i].y);
        courant.clear();
        for (int k = 0; k < n; ++k) {
            const double ex = tx + a * P[k].x - b * P[k].y - Q[k].x;
            const double ey = ty + b * P[k].x + a * P[k].y - Q[k].y;
            if (ex * ex + ey * ey < seuil2) courant.push_back(k);
        }
        // Strictly more inliers are needed, so the earliest of equal draws wins. The swap reuses
        // both buffers instead of copying.
        if (courant.size() > meilleur.size()) meilleur.swap(courant);
    }
    if (meilleur.size() < 6) return false;
    // Least squares over the whole consensus for the unknowns a, b, tx, ty. Each match adds two
    // equations, l1 for x (a·Px − b·Py + tx = Qx) and l2 for y, summed into the normal equations.
    double m[16] = {}, r[4] = {};
    for (const int k : meilleur) {
        const double l1[4] = {P[k].x, -P[k].y, 1, 0};
        const double l2[4] = {P[k].y, P[k].x, 0, 1};
        for (int u = 0; u < 4; ++u) {
            for (int v = 0; v < 4; ++v) m[u * 4 + v] += l1[u] * l1[v] + l2[u] * l2[v];
            r[u] += l1[u] * Q[k].x + l2[u] * Q[k].y;
        }
    }
    // The refit can differ from the pair that gathered the consensus, so its scale and angle are
    // checked again. *s and *inliers are written on success alone.
    if (!resoudreLineaire(m, r, 4) || !similitudePlausible(r[0], r[1])) return false;
    *s = Similitude{r[0], r[1], r[2], r[3]};
    *inliers = int32_t(meilleur.size());
    return true;
}

struct Gradients {
    Plan gx, gy;
};

Gradients gradients(const Plan& p) {
    const int w = p.largeur, h = p.hauteur;
    Gradients g{planVide(w, h), planVide(w, h)};
    parLignes(h, [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            const float* c = p.valeurs.data() + std::size_t(y) * w;
            const float* u = p.valeurs.data() + std::size_t(std::max(y - 1, 0)) * w;
            const float* d = p.valeurs.data() + std::size_t(std::min(y + 1, h - 1)) * w;
            float* ox = g.gx.valeurs.data() + std::size_t(y) * w;
            float* oy = g.gy.valeurs.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                // Central differences per pixel. On the border the sample replaces its missing
                // neighbour, which gives half the one-sided step.
                ox[x] = (c[std::min(x + 1, w - 1)] - c[std::max(x - 1, 0)]) * 0.5f;
                oy[x] = (d[x] - u[x]) * 0.5f;
            }
        }
    });
    return g;
}

// The normal equations of one Gauss-Newton step; 21 + 6 + 2 sums.
struct Sommes {
    // Row-major 6 × 6. The pieces fill the upper triangle, 6 · 7 / 2 = 21 terms, and the lower
    // half is mirrored once after the final sum.
    std::array<double, 36> H{};
    std::array<double, 6> c{};
    double r2 = 0;
    long k = 0;
    void ajouter(const Sommes& o) {
        for (int i = 0; i < 36; ++i) H[i] += o.H[i];
        for (int i = 0; i < 6; ++i) c[i] += o.c[i];
        r2 += o.r2;
        k += o.k;
    }
};

// a, b, tx and ty are the similarity in pixels of the current level; g and o are the gain and
// offset applied to the frame before it is compared with the reference.
struct Parametres {
    double a, b, tx, ty, g, o;
};

// The refinement sums over one reference level, cut into a fixed number of
// row pieces summed in order, so the bits do not depend on the thread count.
Sommes accumuler(const Plan& R, const Plan& F, const Gradients& G, const Parametres& p, int pas, double s,
                 double delta) {
    const int Wr = R.largeur, Hr = R.hauteur, Wf = F.largeur, Hf = F.hauteur;
    std::vector<int> lignes;
    for (int y = 1; y < Hr - 1; y += pas) lignes.push_back(y);
    const int morceaux = std::max(1, std::min(64, int(lignes.size())));
    std::vector<Sommes> partiels(static_cast<std::size_t>(morceaux));
    const double cxr = (Wr - 1) * 0.5, cyr = (Hr - 1) * 0.5, cxf = (Wf - 1) * 0.5, cyf = (Hf - 1) * 0.5;
    // Locals only in the sample loop: sums kept in registers, parameters
    // and planes never reloaded after a store.
    const double pa = p.a, pb = p.b, ptx = p.tx, pty = p.ty, pg = p.g, po = p.o;
    const float* const fv = F.valeurs.data();
    const float* const gxv = G.gx.valeurs.data();
    const float* const gyv = G.gy.valeurs.data();
    const float* const rv = R.valeurs.data();
    engine::parallelForRows(morceaux, [&](int m0, int m1) {
        for (int m = m0; m < m1; ++m) {
            double H[21] = {}, c[6] = {}, r2 = 0;
            long k = 0;
            // Integer bounds split the rows without gap or overlap, since each piece ends where
            // the next begins. With 100 rows in 64 pieces, piece 0 takes row 0 and piece 1 takes
            // rows 1 and 2.
            const std::size_t l0 = lignes.size() * std::size_t(m) / std::size_t(morceaux);
            const std::size_t l1 = lignes.size() * std::size_t(m + 1) / std::size_t(morceaux);
            for (std::size_t li = l0; li < l1; ++li) {
                const int y = lignes[li];
                const double Y = y - cyr;
                for (int x = 1; x < Wr - 1; x += pas) {
                    const double X = x - cxr;
                    // Position in the frame of the reference sample (x, y), moved from centred
                    // coordinates back to indices.
                    const double u = cxf + ptx + pa * X - pb * Y;
                    const double v = cyf + pty + pb * X + pa * Y;
                    // The 1.001 margin keeps the right and lower neighbours of the bilinear read
                    // inside the plane. Written as a negation so that NaN is skipped as well.
                    if (!(u >= 0 && u <= Wf - 1.001 && v >= 0 && v <= Hf - 1.001)) continue;
                    // u and v are not negative: truncation is the floor.
                    const int x0 = std::min(Wf - 2, int(u));
                    const int y0 = std::min(Hf - 2, int(v));
                    const double fx = u - x0, fy = v - y0;
                    const std::size_t i00 = std::size_t(y0) * Wf + x0;
                    // Bilinear read at (u, v); the three planes have the same size, so one index
                    // and one pair of fractions serve them all.
                    const auto bil = [&](const float* t) {
                        return (1 - fy) * ((1 - fx) * t[i00] + fx * t[i00 + 1]) +
                               fy * ((1 - fx) * t[i00 + Wf] + fx * t[i00 + Wf + 1]);
                    };
                    const double Fv = bil(fv), gx = bil(gxv), gy = bil(gyv);
                    const double r = pg * Fv + po - rv[std::size_t(y) * Wr + x];
                    // Huber weight: full up to delta, then falling as 1 / |r|, so that moving
                    // objects or differing blur pull less. With delta = 0.01, a residual of 0.04
                    // weighs 0.25.
                    const double w = std::abs(r) <= delta ? 1.0 : delta / std::abs(r);
                    // Derivatives of r by a, b, tx, ty, g and o in that order. The first two are
                    // divided by s, which brings them to the size of the translation terms; the
                    // caller divides the matching steps by s in turn.
                    const double J[6] = {pg * (gx * X + gy * Y) / s, pg * (gy * X - gx * Y) / s, pg * gx, pg * gy, Fv,
                                         1.0};
                    int q = 0;
                    for (int i = 0; i < 6; ++i) {
                        const double wj = w * J[i];
                        for (int j = i; j < 6; ++j) H[q++] += wj * J[j];
                        c[i] += wj * r;
                    }
                    // Unweighted, unlike H and c: the RMS derived from it reflects outliers too.
                    r2 += r * r;
                    ++k;
                }
            }
            Sommes& S = partiels[std::size_t(m)];
            int q = 0;
            for (int i = 0; i < 6; ++i)
                for (int j = i; j < 6; ++j) S.H[std::size_t(i * 6 + j)] = H[q++];
            for (int i = 0; i < 6; ++i) S.c[std::size_t(i)] = c[i];
            S.r2 = r2;
            S.k = k;
        }
    });
    Sommes total;
    for (const Sommes& S : partiels) total.ajouter(S);
    // The solver swaps and reads whole rows, so it needs the lower half as well.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j) total.H[i * 6 + j] = total.H[j * 6 + i];
    return total;
}

}  // namespace

Plan luminance(const merge::MergeImage& image) {
    const int w = image.width, h = image.height;
    Plan p;  // every sample written below
    p.largeur = w;
    p.hauteur = h;
    p.valeurs.resize(std::size_t(w) * std::size_t(h));
    const auto lignes = [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * w; i < std::size_t(y1) * w; ++i)
            p.valeurs[i] = racineLuminance(image.pixels.data() + 3 * i);
    };
    if (h > 1) engine::parallelForRows(h, lignes);
    else lignes(0, h);
    return p;
}

Plan luminanceReduite(const merge::MergeImage& image, int f) {
    if (f <= 1) return luminance(image);
    const int w = image.width;
    // The root is taken per pixel before averaging: luminances 0 and 1 in equal parts give 0.5,
    // not the 0.71 that the root of their mean would give.
    return moyennesBlocs(image.width, image.height, f, true, [&](int x, int y) {
        return double(racineLuminance(image.pixels.data() + 3 * (std::size_t(y) * w + x)));
    });
}

Plan imageAnalyse(const merge::MergeImage& image, int m, int* facteur) {
    // Rounded-up division: a longest side of 4000 with m = 2048 gives 6047 / 2048 = 2. facteur may
    // be null.
    const int f = std::max(1, (m + std::max(image.width, image.height) - 1) / std::max(1, m));
    if (facteur) *facteur = f;
    return luminanceReduite(image, f);
}

Plan reduireBoite(const Plan& plan, int f) {
    if (f <= 1) return plan;
    return moyennesBlocs(plan.largeur, plan.hauteur, f, false,
                         [&](int x, int y) { return double(plan.valeurs[std::size_t(y) * plan.largeur + x]); });
}

EstimationSimilitude estimerSimilitude(const Plan& reference, const Plan& vue, const OptionsAlignement& options,
                                       const Similitude& depart, const CancelToken* annuler) {
    // Until something better is accepted, the answer is the caller's start, marked not valid.
    // Planes under 16 pixels on a side, or an early stop, return it as it is.
    EstimationSimilitude res{depart, false, 0, 0};
    if (reference.largeur < 16 || reference.hauteur < 16 || vue.largeur < 16 || vue.hauteur < 16) return res;

    merge::FeatureOptions fo;
    fo.maxPoints = 1000;
    fo.nmsRadius = 6;
    fo.patchRadius = 5;
    fo.harrisK = 0.04f;
    fo.minResponse = 0.000001f;
    const std::vector<merge::FeaturePoint> coinsR = merge::detectHarris(commeImage(reference), fo);
    if (cancelRequested(annuler)) return res;
    const std::vector<merge::FeaturePoint> coinsV = merge::detectHarris(commeImage(vue), fo);
    if (cancelRequested(annuler)) return res;
    const std::vector<merge::FeatureMatch> paires = merge::matchFeatures(coinsR, coinsV, 0.9f);
    std::vector<Point2> P, Q;
    const double cxr = (reference.largeur - 1) * 0.5, cyr = (reference.hauteur - 1) * 0.5;
    const double cxv = (vue.largeur - 1) * 0.5, cyv = (vue.hauteur - 1) * 0.5;
    for (const merge::FeatureMatch& m : paires) {
        // Corner positions count from the top left pixel; they are shifted to the centre of their
        // own plane because a Similitude is defined there.
        P.push_back({double(coinsR[std::size_t(m.indexA)].x) - cxr, double(coinsR[std::size_t(m.indexA)].y) - cyr});
        Q.push_back({double(coinsV[std::size_t(m.indexB)].x) - cxv, double(coinsV[std::size_t(m.indexB)].y) - cyv});
    }
    Similitude coins;
    int32_t inliers = 0;
    // When the corners fail, the refinement below starts from depart instead.
    if (estimationCoins(P, Q, options, &coins, &inliers)) {
        res.similitude = coins;
        res.appariements = inliers;
    }
    if (cancelRequested(annuler)) return res;

    std::vector<Plan> pr{lisser121(reference)}, pv{lisser121(vue)};
    // The reference's shorter side decides the depth, and both pyramids get the same number of
    // levels. Example: 1333 goes to 666, 333, 166 and 83, where it stops with five levels.
    while (std::min(pr.back().largeur, pr.back().hauteur) >= 96 && pr.size() < 7) {
        pr.push_back(moitie(pr.back()));
        pv.push_back(moitie(pv.back()));
    }
    const int L = int(pr.size());
    // Each halving divides a shift by two. With five levels the factor is 1/16, so 32 pixels at
    // the finest level start as 2 at the coarsest.
    const double echelleDepart = std::ldexp(1.0, -(L - 1));
    Parametres p{res.similitude.a, res.similitude.b, res.similitude.tx * echelleDepart,
                 res.similitude.ty * echelleDepart, 1.0, 0.0};
    double e = 0;
    for (int niveau = L - 1; niveau >= 0; --niveau) {
        const Plan& R = pr[std::size_t(niveau)];
        const Plan& F = pv[std::size_t(niveau)];
        if (R.largeur >= 8 && R.hauteur >= 8 && F.largeur >= 8 && F.hauteur >= 8) {
            const int limite = niveau == 0 ? 20 : 40;
            const Gradients G = gradients(F);
            // Half the longest side, about the distance from centre to edge: a step d[0] of 1 then
            // moves a point there by about one pixel.
            const double s = std::max(R.largeur, R.hauteur) / 2.0;
            // Thins the samples of large levels in both directions. At 2000 × 1333 the ratio is
            // 13.3, its root 3.65, so each third row and column is read; 1000 × 666 is read in
            // full.
            const int pas = std::max(1, int(std::floor(std::sqrt(double(R.largeur) * R.hauteur / 200000.0))));
            double delta = 1.0;
            for (int it = 0; it < limite && !cancelRequested(annuler); ++it) {
                Sommes S = accumuler(R, F, G, p, pas, s, delta);
                // Too few samples fall inside the frame to settle six unknowns; the level keeps
                // the parameters reached so far.
                if (S.k < 32) break;
                // A tiny relative increase of the diagonal steadies a nearly singular system. A
                // zero diagonal stays zero, so a plane without any gradient still ends at the
                // solver's pivot test.
                for (int i = 0; i < 6; ++i) S.H[i * 6 + i] *= 1.000001;
                std::array<double, 6> d;
                // Minimising the weighted sum of (r + J·d)² gives H·d = −c.
                for (int i = 0; i < 6; ++i) d[i] = -S.c[i];
                if (!resoudreLineaire(S.H.data(), d.data(), 6)) break;
                p.a += d[0] / s;
                p.b += d[1] / s;
                p.tx += d[2];
                p.ty += d[3];
                p.g += d[4];
                p.o += d[5];
                // Comes from the sums taken before the step just added, so it describes the
                // previous parameters.
                e = std::sqrt(S.r2 / double(S.k));
                // Since d[0] and d[1] are scaled by s, all four limits mean about a thousandth of
                // a pixel. Gain and offset do not hold up the end.
                if (std::abs(d[0]) < 0.001 && std::abs(d[1]) < 0.001 && std::abs(d[2]) < 0.001 &&
                    std::abs(d[3]) < 0.001)
                    break;
                // The outlier threshold follows the fit as it tightens; the floor keeps it above
                // zero when the planes agree exactly.
                delta = std::max(1.5 * e, 0.001);
            }
        }
        // Every level but the finest halves the translation, visited or
        // skipped, so the next finer one doubles it.
        if (niveau > 0) {
            p.tx *= 2;
            p.ty *= 2;
        }
        // A stop during the refinement gives back the corner estimate or the start, still marked
        // not valid, and not the half-refined parameters.
        if (cancelRequested(annuler)) return res;
    }
    // A refinement that drifted out of range is dropped in the same way.
    if (similitudePlausible(p.a, p.b)) {
        res.similitude = Similitude{p.a, p.b, p.tx, p.ty};
        res.valide = true;
        res.residu = e;
    }
    return res;
}

merge::MergeImage recaler(const merge::MergeImage& vue, const Similitude& S, int W, int H,
                          std::vector<uint8_t>* masque) {
    merge::MergeImage out;
    if (masque) masque->clear();
    if (W < 1 || H < 1) return out;
    out.width = W;
    out.height = H;
    out.pixels.assign(std::size_t(W) * H * 3, 0.0f);
    if (masque) masque->assign(std::size_t(W) * H, 0);
    // Comes after the allocations, so an invalid frame still yields an image and a mask of the
    // requested size.
    if (!merge::isValid(vue)) return out;
    const int Ws = vue.width, Hs = vue.height;
    const double cx = (W - 1) * 0.5, cy = (H - 1) * 0.5, cxs = (Ws - 1) * 0.5, cys = (Hs - 1) * 0.5;
    const float* src = vue.pixels.data();
    // Catmull-Rom weights for the samples at −1, 0, 1 and 2; they add up to 1. f = 0 gives 0, 1,
    // 0, 0, so whole-pixel positions copy the source, and f = 0.5 gives −0.0625, 0.5625, 0.5625,
    // −0.0625.
    const auto poids = [](double f, float* w) {
        const double f2 = f * f, f3 = f2 * f;
        w[0] = float(-0.5 * f + f2 - 0.5 * f3);
        w[1] = float(1 - 2.5 * f2 + 1.5 * f3);
        w[2] = float(0.5 * f + 2 * f2 - 1.5 * f3);
        w[3] = float(-0.5 * f2 + 0.5 * f3);
    };
    const auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double Y = y - cy;
            float* o = out.pixels.data() + std::size_t(y) * W * 3;
            for (int x = 0; x < W; ++x) {
                const double X = x - cx;
                // Goes from the output grid to the frame, so each output pixel gets exactly one
                // value and no holes appear.
                double u = S.tx + S.a * X - S.b * Y + cxs;
                double v = S.ty + S.b * X + S.a * Y + cys;
                // Must run before the clamp below, which would bring each position inside. The
                // 0.001 tolerance keeps border pixels in the mask when rounding puts them just
                // outside.
                if (masque && u >= -0.001 && u <= Ws - 1 + 0.001 && v >= -0.001 && v <= Hs - 1 + 0.001)
                    (*masque)[std::size_t(y) * W + x] = 1;
                // Positions outside the frame take the nearest edge value; the mask is what tells
                // them apart.
                u = std::clamp(u, 0.0, double(Ws - 1));
                v = std::clamp(v, 0.0, double(Hs - 1));
                const int x0 = int(std::floor(u)), yy0 = int(std::floor(v));
                float wx[4], wy[4];
                poids(u - x0, wx);
                poids(v - yy0, wy);
                int cols[4], rows[4];
                for (int k = 0; k < 4; ++k) {
                    cols[k] = std::clamp(x0 - 1 + k, 0, Ws - 1);
                    rows[k] = std::clamp(yy0 - 1 + k, 0, Hs - 1);
                }
                // The 4 × 4 taps for the three channels at once.
                float acc[3] = {0, 0, 0};
                for (int j = 0; j < 4; ++j) {
                    const float* r = src + std::size_t(rows[j]) * Ws * 3;
                    float l[3] = {0, 0, 0};
                    for (int i = 0; i < 4; ++i) {
                        const float* q = r + std::size_t(cols[i]) * 3;
                        l[0] += wx[i] * q[0];
                        l[1] += wx[i] * q[1];
                        l[2] += wx[i] * q[2];
                    }
                    acc[0] += wy[j] * l[0];
                    acc[1] += wy[j] * l[1];
                    acc[2] += wy[j] * l[2];
                }
                // Entries 1 and 2 of cols and rows are the pixels around (u, v), at x0 and x0 + 1,
                // yy0 and yy0 + 1, already clamped to the frame.
                const float* p00 = src + (std::size_t(rows[1]) * Ws + cols[1]) * 3;
                const float* p10 = src + (std::size_t(rows[1]) * Ws + cols[2]) * 3;
                const float* p01 = src + (std::size_t(rows[2]) * Ws + cols[1]) * 3;
                const float* p11 = src + (std::size_t(rows[2]) * Ws + cols[2]) * 3;
                for (int c = 0; c < 3; ++c) {
                    const float lo = std::min(std::min(p00[c], p10[c]), std::min(p01[c], p11[c]));
                    const float hi = std::max(std::max(p00[c], p10[c]), std::max(p01[c], p11[c]));
                    // The negative weights overshoot beside sharp edges: a row of 0, 1, 1, 1 read
                    // at f = 0.5 gives 1.0625, brought back to 1. Without the limit such halos
                    // would enter the fused image and its sharpness map.
                    o[3 * x + c] = std::clamp(acc[c], lo, hi);
                }
            }
        }
    };
    if (H > 1) engine::parallelForRows(H, lignes);
    else lignes(0, H);
    return out;
}

}  // namespace vantorel::stacking
