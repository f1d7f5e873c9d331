/*
 * Fuses a stack of frames one at a time into an accumulated image, taking each area from the frame
 * where it is sharper. Each new frame gets a multi-scale sharpness map; comparing it with the map
 * kept so far gives a binary weight, which a guided filter smooths along image edges. Frame and
 * accumulator are then blended level by level through Gaussian and Laplacian pyramids, in
 * horizontal bands to bound memory. The accumulator must be initialised before frames are added,
 * since its image, sharpness map and radius are the state each addition reads and updates.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine/compute/box_filter.h"
#include "engine/compute/row_pool.h"
#include "merge/stacking.h"

namespace vantorel::stacking {

namespace {

// A float buffer with channels, interleaved, row by row.
struct Tampon {
    int largeur = 0;
    int hauteur = 0;
    int canaux = 1;
    std::vector<float> valeurs;
};

// Sizes a buffer whose every value the caller writes: no zeroing, and its
// memory kept from one band to the next.
void dimensionner(Tampon& t, int w, int h, int c) {
    // The product is taken in size_t from its first factor on, so large planes do not overflow
    // int. What the buffer held before is meaningless afterwards if the shape changed.
    t.largeur = w;
    t.hauteur = h;
    t.canaux = c;
    t.valeurs.resize(std::size_t(w) * h * c);
}

void dimensionner(Plan& p, int w, int h) {
    p.largeur = w;
    p.hauteur = h;
    p.valeurs.resize(std::size_t(w) * h);
}

// Ranges [a, b) may run at the same time, so f must write only to rows of its own range. A single
// row runs directly on the calling thread, and zero rows call nothing.
void lignesParalleles(int n, const std::function<void(int, int)>& f) {
    if (n > 1) engine::parallelForRows(n, [&](int a, int b) { f(a, b); });
    else if (n == 1) f(0, 1);
}

// Mean over the (2r + 1)² window clipped to the plane: the engine's running
// box with zeros past the ends, each pass scaled back to the count of values
// inside (n / inside along that line). Sums in double, or with `rapide` in
// float: rows then run in segments of kSegment outputs, each from a fresh
// sum over a copy padded with r zeros each side (repeated zeros are zeros),
// so that no sum drifts over more than a segment; columns run over a band.
constexpr int kSegment = 512;

// Rows go from p into tmp, then columns from tmp into o. After the row pass p is not read again,
// so o may be p itself: dimensionner then leaves size and contents as they are.
template <bool rapide>
void boiteDans(const Plan& p, int r, Plan& o, std::vector<float>& tmp) {
    using Regle = engine::boite::Regle<rapide ? engine::boite::Cumul::Float : engine::boite::Cumul::Double,
                                       engine::boite::Arrondi::Produit, engine::boite::Bord::Zero>;
    using Segment = engine::boite::Regle<engine::boite::Cumul::Float>;
    const int w = p.largeur, h = p.hauteur;
    dimensionner(o, w, h);
    if (w < 1 || h < 1) return;
    const engine::boite::Fenetre f(r);
    const float n = float(2 * r + 1);
    const auto facteurs = [&](int longueur) {
        std::vector<float> k(static_cast<std::size_t>(longueur));
        // The engine divides by n even where zeros fill part of the window; this factor undoes it.
        // With r = 2 and a line of 10, position 0 sees samples 0 to 2, so the factor is 5 / 3;
        // position 5 sees all five and gets 1.
        for (int i = 0; i < longueur; ++i) k[std::size_t(i)] = n / float(std::min(longueur - 1, i + r) - std::max(0, i - r) + 1);
        return k;
    };
    const std::vector<float> kx = facteurs(w), ky = facteurs(h);
    tmp.resize(p.valeurs.size());
    // The row pass eight rows at a time, each group scaled while in cache.
    engine::parallelForRows(h, [&](int y0, int y1) {
        constexpr int G = 8;
        const float* src[G];
        float* dst[G];
        std::vector<float> bourre, sortie;
        const std::size_t large = std::size_t(w) + 2 * std::size_t(r);
        if constexpr (rapide) {
            // Zeroed once for each range of rows: later groups overwrite only the w samples in the
            // middle, so the r zeros on either side of each padded row stay in place.
            bourre.assign(large * G, 0.0f);
            sortie.resize(std::size_t(kSegment + 2 * r) * G);
        }
        for (int y = y0; y < y1; y += G) {
            // The last group of a range may hold fewer than eight rows; only the first g pointers
            // are then set and used.
            const int g = std::min(G, y1 - y);
            if constexpr (rapide) {
                for (int j = 0; j < g; ++j)
                    std::copy_n(p.valeurs.data() + std::size_t(y + j) * w, w, bourre.data() + large * j + r);
                // The first segment is the longest, so its length gives a spacing between output
                // rows that fits the later ones too.
                const int L0 = std::min(kSegment, w);
                for (int c = 0; c < w; c += kSegment) {
                    const int m = std::min(kSegment, w - c), L = m + 2 * r;
                    for (int j = 0; j < g; ++j) {
                        // Padded index c + r holds sample c, so starting at c gives this segment
                        // the r samples before its first output, and m + 2r samples also cover the
                        // r after its last.
                        src[j] = bourre.data() + large * j + c;
                        dst[j] = sortie.data() + std::size_t(L0 + 2 * r) * j;
                    }
                    engine::boite::lignes<Segment>(src, dst, g, L, f);
                    // The first r outputs and the last r are dropped, as their windows stick out
                    // of the segment. Output r is centred on sample c: with r = 2 and c = 512 it
                    // averages samples 510 to 514, just as one unbroken run would.
                    for (int j = 0; j < g; ++j)
                        engine::boite::produit(tmp.data() + std::size_t(y + j) * w + c, dst[j] + r, kx.data() + c, m);
                }
            } else {
                for (int j = 0; j < g; ++j) {
                    src[j] = p.valeurs.data() + std::size_t(y + j) * w;
                    dst[j] = tmp.data() + std::size_t(y + j) * w;
                }
                engine::boite::lignes<Regle>(src, dst, g, w, f);
                // Scaled in place: source and destination are the same row of tmp.
                for (int j = 0; j < g; ++j) engine::boite::produit(dst[j], dst[j], kx.data(), w);
            }
        }
    });
    // The vertical factor depends only on the row, so one value of ky scales the whole run of m
    // means starting at column x0.
    engine::boite::passeColonnes<Regle>(tmp.data(), w, h, f, [&](int y, int x0, int m, const float* moy) {
        engine::boite::produit(o.valeurs.data() + std::size_t(y) * w + x0, moy, ky[std::size_t(y)], m);
    });
}

// [1 4 6 4 1] / 16 then every second sample, horizontally then vertically,
// of the W × H samples of C channels at src.
void reduireDans(const float* src, int W, int H, int C, Tampon& hz, Tampon& o) {
    // Sizes round up, so an odd last sample keeps a place: 5 columns give 3, centred on source
    // columns 0, 2 and 4.
    const int w = (W + 1) / 2, h = (H + 1) / 2;
    dimensionner(hz, w, H, C);
    // The channel count comes in as a type so that the inner loop has a length fixed at compile
    // time. The branch for other counts must keep the same weights and clamping, or results would
    // depend on the channel count.
    const auto ligneH = [&](auto canaux, const float* s, float* d) {
        constexpr int K = decltype(canaux)::value;
        const auto point = [&](int j, int i0, int i1, int i2, int i3, int i4) {
            for (int c = 0; c < K; ++c)
                d[j * K + c] = 0.0625f * s[i0 * K + c] + 0.25f * s[i1 * K + c] + 0.375f * s[i2 * K + c] +
                               0.25f * s[i3 * K + c] + 0.0625f * s[i4 * K + c];
        };
        // Indexes past an end repeat the end sample. The weights sum to 1, so a flat image stays
        // flat right up to its borders.
        const auto bord = [&](int j) {
            point(j, std::clamp(2 * j - 2, 0, W - 1), std::clamp(2 * j - 1, 0, W - 1), std::min(2 * j, W - 1),
                  std::min(2 * j + 1, W - 1), std::min(2 * j + 2, W - 1));
        };
        // Only j = 0 reaches before the row; the middle loop runs while all five taps fit. With W
        // = 5, j = 0 clamps, j = 1 reads columns 0 to 4 directly, and j = 2 clamps again.
        int j = 0;
        for (; j < w && 2 * j - 2 < 0; ++j) bord(j);
        for (; j < w && 2 * j + 2 <= W - 1; ++j) point(j, 2 * j - 2, 2 * j - 1, 2 * j, 2 * j + 1, 2 * j + 2);
        for (; j < w; ++j) bord(j);
    };
    lignesParalleles(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* s = src + std::size_t(y) * W * C;
            float* d = hz.valeurs.data() + std::size_t(y) * w * C;
            if (C == 3) ligneH(std::integral_constant<int, 3>{}, s, d);
            else if (C == 1) ligneH(std::integral_constant<int, 1>{}, s, d);
            else
                for (int j = 0; j < w; ++j) {
                    const int i0 = std::clamp(2 * j - 2, 0, W - 1), i1 = std::clamp(2 * j - 1, 0, W - 1),
                              i2 = std::min(2 * j, W - 1), i3 = std::min(2 * j + 1, W - 1), i4 = std::min(2 * j + 2, W - 1);
                    for (int c = 0; c < C; ++c)
                        d[j * C + c] = 0.0625f * s[i0 * C + c] + 0.25f * s[i1 * C + c] + 0.375f * s[i2 * C + c] +
                                       0.25f * s[i3 * C + c] + 0.0625f * s[i4 * C + c];
                }
        }
    });
    dimensionner(o, w, h, C);
    // The vertical pass never mixes channels, so a row is treated as one flat run of w × C floats.
    const std::size_t ligne = std::size_t(w) * C;
    lignesParalleles(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* r0 = hz.valeurs.data() + std::size_t(std::clamp(2 * y - 2, 0, H - 1)) * ligne;
            const float* r1 = hz.valeurs.data() + std::size_t(std::clamp(2 * y - 1, 0, H - 1)) * ligne;
            const float* r2 = hz.valeurs.data() + std::size_t(std::min(2 * y, H - 1)) * ligne;
            const float* r3 = hz.valeurs.data() + std::size_t(std::min(2 * y + 1, H - 1)) * ligne;
            const float* r4 = hz.valeurs.data() + std::size_t(std::min(2 * y + 2, H - 1)) * ligne;
            float* d = o.valeurs.data() + std::size_t(y) * ligne;
            for (std::size_t i = 0; i < ligne; ++i)
                d[i] = 0.0625f * r0[i] + 0.25f * r1[i] + 0.375f * r2[i] + 0.25f * r3[i] + 0.0625f * r4[i];
        }
    });
}

void reduireDans(const Tampon& t, Tampon& hz, Tampon& o) {
    reduireDans(t.valeurs.data(), t.largeur, t.hauteur, t.canaux, hz, o);
}

Tampon reduire(const Tampon& t) {
    Tampon hz, o;
    reduireDans(t, hz, o);
    return o;
}

// Back to W' × H': odd positions halfway between two samples, even ones
// [1 6 1] / 8 around their sample. The horizontal half into hz (W' × H),
// then the rows one by one (etendreLigne), folded by their caller.
void etendreLignes(const Tampon& t, int W2, Tampon& hz) {
    // The target width is given by the caller because halving loses its parity: 5 and 6 columns
    // both reduce to 3.
    const int W = t.largeur, H = t.hauteur, C = t.canaux;
    dimensionner(hz, W2, H, C);
    // Columns 0 and 1 and those past the source's last pair clamp their
    // indexes; the pairs between read their three samples directly.
    const auto ligneH = [&](auto canaux, const float* s, float* d) {
        constexpr int K = decltype(canaux)::value;
        // Writes columns i and i + 1, with i even and hh = i / 2. From samples 2, 4, 6 around hh,
        // the even column gets 0.75 × 4 + 0.125 × 2 + 0.125 × 6 = 4 and the odd one 0.5 × 4 + 0.5
        // × 6 = 5.
        const auto pair = [&](int i, int hh) {
            for (int c = 0; c < K; ++c)
                d[i * K + c] = 0.75f * s[hh * K + c] + 0.125f * s[(hh - 1) * K + c] + 0.125f * s[(hh + 1) * K + c];
            for (int c = 0; c < K; ++c) d[(i + 1) * K + c] = 0.5f * s[hh * K + c] + 0.5f * s[(hh + 1) * K + c];
        };
        const auto bord = [&](int i) {
            const int hh = i / 2;
            const int a = std::min(hh, W - 1), b = std::min(hh + 1, W - 1), m = std::clamp(hh - 1, 0, W - 1);
            for (int c = 0; c < K; ++c)
                d[i * K + c] = (i & 1) ? 0.5f * s[a * K + c] + 0.5f * s[b * K + c]
                                       : 0.75f * s[a * K + c] + 0.125f * s[m * K + c] + 0.125f * s[b * K + c];
        };
        int i = 0;
        // i must leave this loop even for pair to be right. With W = 3 and W2 = 5, columns 0 and 1
        // clamp, the pair 2, 3 reads samples 0 to 2, and column 4 clamps because sample 3 does not
        // exist.
        for (; i < W2 && i < 2; ++i) bord(i);
        for (; i + 1 < W2 && i / 2 + 1 <= W - 1; i += 2) pair(i, i / 2);
        for (; i < W2; ++i) bord(i);
    };
    lignesParalleles(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* s = t.valeurs.data() + std::size_t(y) * W * C;
            float* d = hz.valeurs.data() + std::size_t(y) * W2 * C;
            if (C == 3) ligneH(std::integral_constant<int, 3>{}, s, d);
            else if (C == 1) ligneH(std::integral_constant<int, 1>{}, s, d);
            else
                for (int i = 0; i < W2; ++i) {
                    const int hh = i / 2;
                    const int a = std::min(hh, W - 1), b = std::min(hh + 1, W - 1), m = std::clamp(hh - 1, 0, W - 1);
                    for (int c = 0; c < C; ++c)
                        d[i * C + c] = (i & 1) ? 0.5f * s[a * C + c] + 0.5f * s[b * C + c]
                                               : 0.75f * s[a * C + c] + 0.125f * s[m * C + c] + 0.125f * s[b * C + c];
                }
        }
    });
}

// Row y of the vertical half: from the H rows of hz (each `ligne` floats).
inline void etendreLigne(const Tampon& hz, int H, int y, float* d) {
    const std::size_t ligne = std::size_t(hz.largeur) * hz.canaux;
    const int hh = y / 2;
    const float* a = hz.valeurs.data() + std::size_t(std::min(hh, H - 1)) * ligne;
    const float* b = hz.valeurs.data() + std::size_t(std::min(hh + 1, H - 1)) * ligne;
    const float* m = hz.valeurs.data() + std::size_t(std::clamp(hh - 1, 0, H - 1)) * ligne;
    if (y & 1)
        for (std::size_t i = 0; i < ligne; ++i) d[i] = 0.5f * a[i] + 0.5f * b[i];
    else
        for (std::size_t i = 0; i < ligne; ++i) d[i] = 0.75f * a[i] + 0.125f * m[i] + 0.125f * b[i];
}

// The weights sum to 1, so a grey pixel (v, v, v) gives v. Nothing is clamped: negative channels
// can give a negative result, which callers taking a square root must handle.
inline float lumLineaire(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

}  // namespace

namespace {

// The sharpness map of a plane the caller hands over: its samples become
// the first scale, never copied (a full-size plane less at the peak).
Plan carteNetteteDe(Plan P, int echelles, const std::vector<uint8_t>* masque) {
    const int W = P.largeur, H = P.hauteur;
    Plan out;
    out.largeur = W;
    out.hauteur = H;
    if (W < 1 || H < 1) return out;
    Tampon T;
    T.largeur = W;
    T.hauteur = H;
    // The size was read into W and H beforehand; from here on P no longer holds its samples.
    T.valeurs = std::move(P.valeurs);
    std::vector<float> tmp;
    for (int i = 0; i < std::max(1, echelles); ++i) {
        if (i > 0) {
            // A side of at least 4 halves to at least 2, which the bilinear step needs for its two
            // neighbours. A side of 20 goes through 10, 5 and 3, then stops, however many scales
            // were asked for.
            if (T.largeur < 4 || T.hauteur < 4) break;
            T = reduire(T);
        }
        const int w = T.largeur, h = T.hauteur;
        Plan lap;
        lap.largeur = w;
        lap.hauteur = h;
        lap.valeurs.resize(std::size_t(w) * h);
        lignesParalleles(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* c = T.valeurs.data() + std::size_t(y) * w;
                const float* u = T.valeurs.data() + std::size_t(std::max(y - 1, 0)) * w;
                const float* d = T.valeurs.data() + std::size_t(std::min(y + 1, h - 1)) * w;
                float* o = lap.valeurs.data() + std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    // Neighbours past an edge repeat the edge pixel, so a flat area gives 0 there
                    // too. Squaring makes bright and dark details count alike: a lone 1 on 0 gives
                    // 16 at its centre and 1 at each of its four neighbours.
                    const float l = c[std::max(x - 1, 0)] + c[std::min(x + 1, w - 1)] + u[x] + d[x] - 4.0f * c[x];
                    o[x] = l * l;
                }
            }
        });
        // The mean goes into the Laplacian's own plane: the horizontal pass
        // has read it whole before the vertical one writes.
        Plan& E = lap;
        // A 5 × 5 mean turns isolated responses into a measure of the area. The lone pixel above,
        // away from borders, gives (16 + 4) / 25 = 0.8 at its centre.
        boiteDans<false>(lap, 2, E, tmp);
        // Scale i has been halved i times, so one full-size pixel spans 1 / 2^i of its samples.
        const float k = 1.0f / float(1 << i);
        if (i == 0) {
            // 0 + e is e: the first scale's means are the sums so far.
            if (w < 2 || h < 2) out.valeurs.assign(std::size_t(W) * H, E.valeurs[0]);
            else out.valeurs = std::move(E.valeurs);
            continue;
        }
        if (w < 2 || h < 2) {
            for (float& v : out.valeurs) v += E.valeurs[0];
            continue;
        }
        // The bilinear sampling positions, once per column and per row.
        const auto positions = [k](int n, int taille, std::vector<int>& i0, std::vector<float>& f) {
            i0.resize(std::size_t(n));
            f.resize(std::size_t(n));
            for (int x = 0; x < n; ++x) {
                // Pixel centres are aligned, hence the two halves. At scale 1, k = 0.5 and x = 3
                // gives 3.5 × 0.5 − 0.5 = 1.25: sample 1 with a fraction of 0.25. At x = 0 the
                // result −0.25 is clamped to 0.
                const float sx = std::clamp((x + 0.5f) * k - 0.5f, 0.0f, float(taille - 1));
                // Capped at taille - 2 so that the next sample exists: at the far end the fraction
                // becomes 1 and the last sample is taken whole. This needs taille to be at least
                // 2.
                i0[std::size_t(x)] = std::min(taille - 2, int(sx));
                f[std::size_t(x)] = sx - float(i0[std::size_t(x)]);
            }
        };
        std::vector<int> xs, ys;
        std::vector<float> fxs, fys;
        positions(W, w, xs, fxs);
        positions(H, h, ys, fys);
        lignesParalleles(H, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* o = out.valeurs.data() + std::size_t(y) * W;
                const float fy = fys[std::size_t(y)];
                const float* r0 = E.valeurs.data() + std::size_t(ys[std::size_t(y)]) * w;
                const float* r1 = r0 + w;
                for (int x = 0; x < W; ++x) {
                    const int x0 = xs[std::size_t(x)];
                    const float fx = fxs[std::size_t(x)];
                    // Adds to what the finer scales left in out, so scale 0 must have filled it
                    // first.
                    o[x] += (1 - fy) * ((1 - fx) * r0[x0] + fx * r0[x0 + 1]) + fy * ((1 - fx) * r1[x0] + fx * r1[x0 + 1]);
                }
            }
        });
    }
    // A mean of squares cannot go below 0, so −1 makes an excluded pixel lose against a real
    // sharpness value and leaves the running maximum as it was. The mask must hold one entry per
    // pixel.
    if (masque)
        for (std::size_t i = 0; i < out.valeurs.size(); ++i)
            if ((*masque)[i] == 0) out.valeurs[i] = -1.0f;
    return out;
}

}  // namespace

// The argument is copied, because the working function takes over the samples of the plane it
// receives.
Plan carteNettete(const Plan& P, int echelles, const std::vector<uint8_t>* masque) {
    return carteNetteteDe(P, echelles, masque);
}

namespace {

// The planes of one guided filter, kept from band to band.
struct EspaceGuide {
    // In order of use: products guide × input and guide × guide, the means of guide and input,
    // then the means of the two products. Several are reused for other quantities midway, so the
    // names hold only for the first half.
    Plan ip, ii, mI, mp, cIp, cII;
    std::vector<float> tmp;
};

// The output into o (w × h floats); with `borner`, clamped to [0, 1], and 0
// where `valides` (when given) holds 0.
void filtreGuideDans(const Plan& I, const Plan& p, int r, float eps, EspaceGuide& e, float* o, bool borner,
                     const uint8_t* valides) {
    const int w = I.largeur, h = I.hauteur;
    const auto pixels = [&](auto&& f) {
        lignesParalleles(h, [&](int y0, int y1) {
            for (std::size_t k = std::size_t(y0) * w; k < std::size_t(y1) * w; ++k) f(k);
        });
    };
    dimensionner(e.ip, w, h);
    dimensionner(e.ii, w, h);
    pixels([&](std::size_t k) {
        e.ip.valeurs[k] = I.valeurs[k] * p.valeurs[k];
        e.ii.valeurs[k] = I.valeurs[k] * I.valeurs[k];
    });
    // All four means share e.tmp, so they must run one after the other.
    boiteDans<true>(I, r, e.mI, e.tmp);
    boiteDans<true>(p, r, e.mp, e.tmp);
    boiteDans<true>(e.ip, r, e.cIp, e.tmp);
    boiteDans<true>(e.ii, r, e.cII, e.tmp);
    // a into cIp, b into cII.
    pixels([&](std::size_t k) {
        // Covariance of guide and input over variance of the guide plus eps. On a flat guide both
        // differences are about 0, so a is about 0 and b the mean of p; eps must be positive, or
        // this would divide 0 by 0.
        const float a = (e.cIp.valeurs[k] - e.mI.valeurs[k] * e.mp.valeurs[k]) /
                        (eps + e.cII.valeurs[k] - e.mI.valeurs[k] * e.mI.valeurs[k]);
        // Both means at k are read into a, and b uses only a, mp and mI, so overwriting cIp and
        // cII pixel by pixel loses nothing still needed.
        e.cIp.valeurs[k] = a;
        e.cII.valeurs[k] = e.mp.valeurs[k] - a * e.mI.valeurs[k];
    });
    // The products are no longer read: their planes take the last means.
    boiteDans<true>(e.cIp, r, e.ip, e.tmp);
    boiteDans<true>(e.cII, r, e.ii, e.tmp);
    pixels([&](std::size_t k) {
        const float v = e.ip.valeurs[k] * I.valeurs[k] + e.ii.valeurs[k];
        // The fit can overshoot its input near strong edges, hence the clamp for weights. Pixels
        // not valid are forced back to 0 since the box means spread weight into them. Without
        // borner, valides is ignored.
        o[k] = !borner ? v : valides && !valides[k] ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    });
}

}  // namespace

Plan filtreGuide(const Plan& I, const Plan& p, int r, float eps) {
    EspaceGuide e;
    Plan o;
    dimensionner(o, I.largeur, I.hauteur);
    filtreGuideDans(I, p, r, eps, e, o.valeurs.data(), false, nullptr);
    return o;
}

// Mean squared Laplacian of the luminance over columns x0 to x1 − 1 and rows y0 to y1 − 1. The
// outermost pixels of the image are left out, as they lack a neighbour; a region with nothing left
// gives 0.
double netteteRegion(const merge::MergeImage& image, int x0, int y0, int x1, int y1) {
    const int W = image.width, H = image.height;
    double s = 0;
    long n = 0;
    const auto L = [&](int x, int y) { return double(lumLineaire(image.pixels.data() + (std::size_t(y) * W + x) * 3)); };
    for (int y = std::max(1, y0); y < std::min(H - 1, y1); ++y)
        for (int x = std::max(1, x0); x < std::min(W - 1, x1); ++x) {
            const double l = L(x - 1, y) + L(x + 1, y) + L(x, y - 1) + L(x, y + 1) - 4 * L(x, y);
            s += l * l;
            ++n;
        }
    return n > 0 ? s / double(n) : 0.0;
}

// A positive option wins. Otherwise the radius follows the shorter side: 4000 pixels give 10, and
// anything under 1200 gives 2.
int rayonAutomatique(int largeur, int hauteur, const OptionsFusion& options) {
    if (options.rayon > 0) return options.rayon;
    const int m = std::min(largeur, hauteur);
    return m >= 1200 ? m / 400 : 2;
}

GeometrieBandes geometrieBandes(int W, int H, const OptionsFusion& options, int rayonEffectif) {
    GeometrieBandes g;
    int n = std::max(1, options.niveaux);
    // One level is always possible: the depth stops there, whatever the size.
    if (options.niveaux > 1)
        while (n > 1 && (std::min(W, H) >> n) <= 3) --n;
    // Margin and band height are multiples of 2^n so that each band starts on a row that every
    // level samples. An unaligned start would make the pyramids keep other rows than those of the
    // neighbouring band.
    const int t = 1 << n;
    g.niveaux = n;
    g.marge = t * ((5 * t + 2 * rayonEffectif + 3) / t);
    // Rounded up to a multiple of t and never below the margin: 500 with t = 16 gives 512. The
    // delayed writing in ajouter relies on this, as a band may then reach back into the previous
    // band only.
    g.hauteur = t * ((std::max(options.hauteurBande, g.marge) + t - 1) / t);
    // The last band may be shorter: 1000 rows in bands of 512 give 2 bands.
    g.bandes = H > 0 ? (H + g.hauteur - 1) / g.hauteur : 0;
    return g;
}

void Accumulateur::initialiser(merge::MergeImage reference, const OptionsFusion& o) {
    options = o;
    image = std::move(reference);
    // Needs options and image already in place. The radius is settled here once, from the
    // reference's size, and serves every later frame.
    rayonEffectif = rayonAutomatique(image.width, image.height, options);
    nettete = carteNetteteDe(luminance(image), options.niveauxNettete, nullptr);
}

// Merges one frame into image and nettete. Returns false for an invalid frame, another size, a
// mask of the wrong length or a stop; a null mask means that the whole frame counts.
bool Accumulateur::ajouter(const merge::MergeImage& vue, const std::vector<uint8_t>* masque,
                           const CancelToken* annuler, const std::function<void(int, int)>& bande) {
    const int W = image.width, H = image.height;
    if (!merge::isValid(vue) || vue.width != W || vue.height != H || cancelRequested(annuler)) return false;
    if (masque && masque->size() != std::size_t(W) * H) return false;
    try {
        const engine::ScopedRowCancel arret(annuler);
        // Computed for the whole frame before the bands, so sharpness has no seams at their
        // limits.
        Plan N = carteNetteteDe(luminance(vue), options.niveauxNettete, masque);
        if (cancelRequested(annuler)) return false;
        const GeometrieBandes g = geometrieBandes(W, H, options, rayonEffectif);
        const int n = g.niveaux;
        const std::size_t ligne = std::size_t(W) * 3;
        // The previous band's result: its whole buffer, kept by a swap, with
        // the span of its band's own rows.
        Tampon enAttente;
        // Results wait here because the next band must still read the old rows of this one for its
        // upper margin. Writing them at once would feed fused pixels into the fusion again.
        std::size_t attenteSource = 0, attenteTaille = 0;
        int attenteDebut = 0;
        const auto ecrireAttente = [&] {
            const auto s0 = enAttente.valeurs.begin() + std::ptrdiff_t(attenteSource);
            std::copy(s0, s0 + std::ptrdiff_t(attenteTaille), image.pixels.begin() + std::ptrdiff_t(attenteDebut * ligne));
            // Marks the result as written, so neither the next band nor the end of the loop copies
            // it twice.
            attenteTaille = 0;
        };
        // The band's buffers, sized by the first band and reused by the next.
        std::vector<Tampon> pa(std::size_t(n) + 1), pb(std::size_t(n) + 1), pw(std::size_t(n) + 1);
        Tampon hz, hzR, hzA, hzB, er, R;
        std::vector<uint8_t> V;
        Plan poids, guide;
        EspaceGuide espace;
        for (int F = 0; F < g.bandes; ++F) {
            if (cancelRequested(annuler)) return false;
            const int debut = F * g.hauteur, fin = std::min(H, debut + g.hauteur);
            // Margin rows on either side go through the whole computation and are then dropped; at
            // the top and bottom of the image they are cut short.
            const int e0 = std::max(0, debut - g.marge), e1 = std::min(H, fin + g.marge);
            const int h = e1 - e0;
            const std::size_t np = std::size_t(W) * h;
            Tampon& A = pa[0];
            Tampon& B = pb[0];
            dimensionner(A, W, h, 3);
            // Without a mask the frame's rows are read in place: only a mask
            // changes B.
            if (masque) dimensionner(B, W, h, 3);
            // Without a mask pb[0] stays empty, so level 0 of the frame must be reached through Bl
            // and never through pb[0].
            float* const Bd = masque ? B.valeurs.data() : nullptr;
            const float* const Bl = masque ? Bd : vue.pixels.data() + std::size_t(e0) * ligne;
            // Row copies on the pool, so that a stop is seen within them too.
            lignesParalleles(h, [&](int y0, int y1) {
                const std::ptrdiff_t a = std::ptrdiff_t((e0 + y0) * ligne), b = std::ptrdiff_t((e0 + y1) * ligne);
                std::copy(image.pixels.begin() + a, image.pixels.begin() + b, A.valeurs.begin() + std::ptrdiff_t(y0 * ligne));
                if (masque)
                    std::copy(vue.pixels.begin() + a, vue.pixels.begin() + b, B.valeurs.begin() + std::ptrdiff_t(y0 * ligne));
            });
            // Must come after the copy into A, which holds the old rows of the previous band, and
            // before the pending buffer is replaced below.
            if (attenteTaille > 0) ecrireAttente();
            if (cancelRequested(annuler)) return false;
            if (masque) V.assign(np, 1);  // without a mask every pixel is valid
            dimensionner(poids, W, h);
            dimensionner(guide, W, h);
            lignesParalleles(h, [&](int y0, int y1) {
                for (std::size_t k = std::size_t(y0) * W; k < std::size_t(y1) * W; ++k) {
                    const std::size_t gk = std::size_t(e0) * W + k;
                    const float* b = Bl + 3 * k;
                    const float* a = A.valeurs.data() + 3 * k;
                    if (masque && (*masque)[gk] == 0) {
                        // An excluded pixel takes the accumulator's colour, so that the pyramid's
                        // blurs cannot carry the frame's rejected content into its neighbours.
                        Bd[3 * k] = a[0];
                        Bd[3 * k + 1] = a[1];
                        Bd[3 * k + 2] = a[2];
                        V[k] = 0;
                        poids.valeurs[k] = 0;
                    } else {
                        // Strict comparison: on a tie the accumulated image is kept. gk indexes
                        // the full image, k the band.
                        poids.valeurs[k] = N.valeurs[gk] > nettete.valeurs[gk] ? 1.0f : 0.0f;
                    }
                    // One guide for both images, so the weights follow edges of either. The square
                    // root lifts dark tones: luminances 0.25 and 0.81 give (0.5 + 0.9) / 2 = 0.7.
                    // The max keeps negative values from giving NaN.
                    guide.valeurs[k] = 0.5f * (std::sqrt(std::max(0.0f, lumLineaire(a))) + std::sqrt(std::max(0.0f, lumLineaire(b))));
                }
            });
            dimensionner(pw[0], W, h, 1);
            filtreGuideDans(guide, poids, rayonEffectif, options.epsilon, espace, pw[0].valeurs.data(), true,
                            masque ? V.data() : nullptr);
            if (cancelRequested(annuler)) return false;
            // The weights shrink with the same kernel as the images, so transitions widen at
            // coarse levels and stay narrow at fine ones.
            for (int j = 1; j <= n; ++j) {
                reduireDans(pa[std::size_t(j - 1)], hz, pa[std::size_t(j)]);
                if (j == 1) reduireDans(Bl, W, h, 3, hz, pb[1]);
                else reduireDans(pb[std::size_t(j - 1)], hz, pb[std::size_t(j)]);
                reduireDans(pw[std::size_t(j - 1)], hz, pw[std::size_t(j)]);
            }
            if (cancelRequested(annuler)) return false;
            {
                const Tampon& a = pa[std::size_t(n)];
                const Tampon& b = pb[std::size_t(n)];
                const Tampon& w = pw[std::size_t(n)];
                dimensionner(R, a.largeur, a.hauteur, 3);
                // The coarsest level is blended as plain colour, with no detail split off; it is
                // the base on which the loop below rebuilds.
                for (std::size_t k = 0; k < w.valeurs.size(); ++k) {
                    const float p = w.valeurs[k];
                    for (int c = 0; c < 3; ++c) R.valeurs[3 * k + c] = (1 - p) * a.valeurs[3 * k + c] + p * b.valeurs[3 * k + c];
                }
            }
            for (int j = n; j >= 1; --j) {
                const Tampon& a0 = pa[std::size_t(j - 1)];
                const Tampon& b0 = pb[std::size_t(j - 1)];
                const Tampon& w0 = pw[std::size_t(j - 1)];
                const int W0 = a0.largeur, H0 = a0.hauteur, Hj = pa[std::size_t(j)].hauteur;
                // er = E(R_j) + (1 − w)(A − E(A_j)) + w (B − E(B_j)), row by
                // row from the three horizontal halves; at level 0 clamped to
                // the range of A and B.
                etendreLignes(R, W0, hzR);
                etendreLignes(pa[std::size_t(j)], W0, hzA);
                etendreLignes(pb[std::size_t(j)], W0, hzB);
                dimensionner(er, W0, H0, 3);
                const std::size_t l0 = std::size_t(W0) * 3;
                lignesParalleles(H0, [&](int y0, int y1) {
                    // Row buffers belong to each range, so ranges running at the same time do not
                    // share them.
                    std::vector<float> lr(l0), la(l0), lb(l0);
                    for (int y = y0; y < y1; ++y) {
                        etendreLigne(hzR, Hj, y, lr.data());
                        etendreLigne(hzA, Hj, y, la.data());
                        etendreLigne(hzB, Hj, y, lb.data());
                        const std::size_t base = std::size_t(y) * l0;
                        const float* wl = w0.valeurs.data() + std::size_t(y) * W0;
                        const float* av = a0.valeurs.data() + base;
                        const float* bv = (j == 1 ? Bl : b0.valeurs.data()) + base;
                        float* d = er.valeurs.data() + base;
                        for (int x = 0; x < W0; ++x) {
                            const float pB = wl[x], pA = 1 - pB;
                            for (int c = 0; c < 3; ++c) {
                                const std::size_t q = 3 * std::size_t(x) + c;
                                const float v = lr[q] + pA * (av[q] - la[q]) + pB * (bv[q] - lb[q]);
                                // Adding details back can overshoot and leave halos. With a = 0.2
                                // and b = 0.6, a result of 0.65 becomes 0.6. Coarser levels stay
                                // unclamped, as they are only intermediate.
                                d[q] = j == 1 ? std::clamp(v, std::min(av[q], bv[q]), std::max(av[q], bv[q])) : v;
                            }
                        }
                    }
                });
                // R now holds the finer result for the next turn, and er takes the old buffer, to
                // be resized and fully rewritten.
                std::swap(R, er);
            }
            // Skips the upper margin: with bands of 512 and a margin of 80, band 1 starts at row
            // 432 and its own rows begin 80 rows into R. Band 0 skips none.
            attenteSource = std::size_t(debut - e0) * ligne;
            attenteTaille = std::size_t(fin - debut) * ligne;
            std::swap(enAttente, R);
            attenteDebut = debut;
            // Called once the band is computed, while its rows still wait in enAttente and are not
            // yet in image.
            if (bande) bande(F + 1, g.bandes);
        }
        // The last band has no successor to trigger its writing.
        if (attenteTaille > 0) ecrireAttente();
        lignesParalleles(H, [&](int y0, int y1) {
            // Only done after all bands, since each of them compares N with the sharpness from
            // before this frame. The maximum lets the next frame compete with the best seen so far
            // at each pixel.
            for (std::size_t k = std::size_t(y0) * W; k < std::size_t(y1) * W; ++k)
                nettete.valeurs[k] = std::max(nettete.valeurs[k], N.valeurs[k]);
        });
        return true;
    } catch (const engine::RowsCancelled&) {
        // A stop raised inside a row loop ends in the same result as the direct checks between
        // steps.
        return false;
    }
}

}  // namespace vantorel::stacking
