#include "ai/runtime/outil_visage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ai/empreintes.h"
#include "ai/par_bandes.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "engine/compute/simd.h"

namespace vantorel::ai {

namespace {

namespace simd = engine::simd;
using simd::F4;
using simd::F8;
using simd::I8;

constexpr float kPi = 3.14159265f;
constexpr float kDeuxPi = 6.28318531f;
constexpr int kValeursRegresseurs = kAncresBlazeFace * 16;
constexpr int kValeursMaillage = 3 * kPointsMaillage;

bool echecVisage(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Output pixel i of an axis of n source pixels averages [i s - b, (i + 1) s - b):
// weights of source pixels premier .. premier + nombre - 1 from `poids`.
struct AxeAire {
    std::vector<int> premier, nombre, debut;
    std::vector<float> poids;
};

AxeAire axeAire(int n, float s, float b, int sortie) {
    AxeAire a;
    a.premier.resize(sortie);
    a.nombre.resize(sortie);
    a.debut.resize(sortie);
    for (int i = 0; i < sortie; ++i) {
        const double d = double(i) * s - b;
        const double e = d + s;
        const int j0 = std::max(int(std::floor(d)), 0);
        const int j1 = std::min(int(std::ceil(e)), n);
        a.premier[i] = j0;
        a.debut[i] = int(a.poids.size());
        int k = 0;
        for (int j = j0; j < j1; ++j) {
            const double recouvrement = std::min(e, double(j + 1)) - std::max(d, double(j));
            // Zero weights inside the run keep it contiguous; none lead it.
            if (recouvrement <= 0 && k == 0) {
                ++a.premier[i];
                continue;
            }
            a.poids.push_back(recouvrement > 0 ? float(recouvrement / s) : 0.0f);
            ++k;
        }
        a.nombre[i] = k;
        if (k == 0) a.premier[i] = 0;  // wholly in the letterbox border
    }
    return a;
}

bool planRgbCoherent(const PlanF32& p) {
    return p.width > 0 && p.height > 0 && p.channels == 3 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * 3u;
}

// The output `nom`, else the first of `valeurs` values (and `dims`
// dimensions when above 0); null when neither exists or it has another size.
const TensorF32* sortieAttendue(const std::vector<TensorF32>& sorties, const std::vector<std::string>& noms,
                                const char* nom, std::size_t valeurs, std::size_t dims) {
    const TensorF32* t = nullptr;
    for (std::size_t k = 0; k < sorties.size() && k < noms.size(); ++k)
        if (noms[k] == nom) {
            t = &sorties[k];
            break;
        }
    if (t == nullptr)
        for (const TensorF32& s : sorties)
            if (s.valeurs.size() == valeurs && (dims == 0 || s.forme.size() == dims)) {
                t = &s;
                break;
            }
    if (t == nullptr || t->valeurs.size() != valeurs) return nullptr;
    return t;
}

// The bilinear RGB value (fourth lane unused) between pixels p, p + 1 and
// the two below them; vx and vy hold the fractions in every lane.
inline F4 bilineaireRgb(const float* p, std::size_t pasLigne, F4 vx, F4 vy) {
    const float* pb = p + pasLigne;
    const F4 a0 = simd::load(p), b0 = simd::load(p + 3);
    const F4 a1 = simd::load(pb), b1 = simd::load(pb + 3);
    const F4 h0 = a0 + vx * (b0 - a0);
    const F4 h1 = a1 + vx * (b1 - a1);
    return h0 + vy * (h1 - h0);
}

// The plain sum of `quatres` groups of four RGB pixels from q in twelve
// running sums (three vectors on the vector levels, the same additions in
// the same order on the plain one), then the sums of each channel.
inline void sommeRgbParQuatre(const float* q, int quatres, bool voies, float* sr, float* sg, float* sb) {
    alignas(16) float v[12] = {};
    if (voies) {
        F4 a0{}, a1{}, a2{};
        for (int j = 0; j < quatres; ++j, q += 12) {
            a0 += simd::load(q);
            a1 += simd::load(q + 4);
            a2 += simd::load(q + 8);
        }
        simd::store(v, a0);
        simd::store(v + 4, a1);
        simd::store(v + 8, a2);
    } else {
        for (int j = 0; j < quatres; ++j, q += 12)
            for (int k = 0; k < 12; ++k) v[k] += q[k];
    }
    *sr = v[0] + v[3] + v[6] + v[9];
    *sg = v[1] + v[4] + v[7] + v[10];
    *sb = v[2] + v[5] + v[8] + v[11];
}

}  // namespace

const std::vector<std::pair<float, float>>& ancresBlazeFaceCourtePortee() {
    static const std::vector<std::pair<float, float>> ancres = [] {
        std::vector<std::pair<float, float>> a;
        a.reserve(kAncresBlazeFace);
        const int pas[] = {8, 16, 16, 16};
        const int n = int(std::size(pas));
        for (int k = 0; k < n;) {
            int fin = k;
            while (fin < n && pas[fin] == pas[k]) ++fin;
            const int parCellule = 2 * (fin - k);
            const int g = (pas[k] + kCoteDetecteurVisage - 1) / pas[k];
            for (int r = 0; r < g; ++r)
                for (int c = 0; c < g; ++c)
                    for (int m = 0; m < parCellule; ++m)
                        a.emplace_back((float(c) + 0.5f) / float(g), (float(r) + 0.5f) / float(g));
            k = fin;
        }
        return a;
    }();
    return ancres;
}

float normaliserRadians(float a) { return a - kDeuxPi * std::floor((a + kPi) / kDeuxPi); }

float logistiqueBornee(float x) {
    if (x > 60.0f) return 1.0f;
    if (x < -60.0f) return 8.756511e-27f;
    return 1.0f / (1.0f + std::exp(-x));
}

std::vector<CandidatVisage> decoderCandidatsVisage(const float* regresseurs, const float* logits) {
    const auto& ancres = ancresBlazeFaceCourtePortee();
    constexpr float cote = float(kCoteDetecteurVisage);
    std::vector<CandidatVisage> c;
    for (int j = 0; j < kAncresBlazeFace; ++j) {
        const float score = logistiqueBornee(logits[j]);
        if (!(score >= 0.5f)) continue;
        const float* r = regresseurs + std::size_t(j) * 16;
        const auto [ax, ay] = ancres[std::size_t(j)];
        CandidatVisage v;
        v.score = score;
        const float cx = ax + r[0] / cote, cy = ay + r[1] / cote;
        const float w = r[2] / cote, h = r[3] / cote;
        v.boite = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        for (int k = 0; k < 6; ++k) {
            v.points[2 * k] = ax + r[4 + 2 * k] / cote;
            v.points[2 * k + 1] = ay + r[5 + 2 * k] / cote;
        }
        c.push_back(v);
    }
    return c;
}

std::vector<CandidatVisage> fusionnerCandidatsVisage(std::vector<CandidatVisage> candidats, int maxVisages) {
    std::stable_sort(candidats.begin(), candidats.end(),
                     [](const CandidatVisage& a, const CandidatVisage& b) { return a.score > b.score; });
    std::vector<CandidatVisage> sortie;
    const auto aire = [](const std::array<float, 4>& b) { return (b[2] - b[0]) * (b[3] - b[1]); };
    std::vector<CandidatVisage> reste;
    while (!candidats.empty() && int(sortie.size()) < maxVisages) {
        const CandidatVisage f = candidats.front();
        const float aireF = aire(f.boite);
        reste.clear();
        CandidatVisage fusion = f;
        double total = 0;
        std::array<double, 4> boite{};
        std::array<double, 12> points{};
        for (const CandidatVisage& c : candidats) {
            const float ix = std::max(0.0f, std::min(f.boite[2], c.boite[2]) - std::max(f.boite[0], c.boite[0]));
            const float iy = std::max(0.0f, std::min(f.boite[3], c.boite[3]) - std::max(f.boite[1], c.boite[1]));
            const float inter = ix * iy;
            const float reunion = aireF + aire(c.boite) - inter;
            if (reunion > 0 && inter / reunion > 0.3f) {
                total += c.score;
                for (int k = 0; k < 4; ++k) boite[k] += double(c.score) * c.boite[k];
                for (int k = 0; k < 12; ++k) points[k] += double(c.score) * c.points[k];
            } else {
                reste.push_back(c);
            }
        }
        if (total > 0) {
            for (int k = 0; k < 4; ++k) fusion.boite[k] = float(boite[k] / total);
            for (int k = 0; k < 12; ++k) fusion.points[k] = float(points[k] / total);
        }
        sortie.push_back(fusion);
        if (reste.size() == candidats.size()) break;  // F had no area
        candidats.swap(reste);
    }
    return sortie;
}

void entreeDetecteurVisage(const PlanF32& rgb, TensorF32* entree) {
    constexpr int n = kCoteDetecteurVisage;
    const bool voies = simd::niveau() >= simd::Niveau::sse;
    const int w = rgb.width, h = rgb.height;
    const float cote = float(std::max(w, h));
    const float s = cote / float(n);
    const AxeAire ax = axeAire(w, s, (cote - float(w)) / 2, n);
    const AxeAire ay = axeAire(h, s, (cote - float(h)) / 2, n);

    // Rows first: every source row the columns read, to 128 RGB columns.
    int y0 = h, y1 = 0;
    for (int i = 0; i < n; ++i)
        if (ay.nombre[i] > 0) {
            y0 = std::min(y0, ay.premier[i]);
            y1 = std::max(y1, ay.premier[i] + ay.nombre[i]);
        }
    y1 = std::max(y0, y1);
    std::vector<float> lignes(std::size_t(y1 - y0) * n * 3);
    for (int y = y0; y < y1; ++y) {
        const float* src = rgb.data.data() + std::size_t(y) * w * 3;
        float* dst = lignes.data() + std::size_t(y - y0) * n * 3;
        for (int i = 0; i < n; ++i) {
            const float* p = src + std::size_t(ax.premier[i]) * 3;
            const float* wt = ax.poids.data() + ax.debut[i];
            const int nombre = ax.nombre[i];
            float r = 0, g = 0, b = 0;
            // Pixels wholly inside the footprint share the weight 1 / s:
            // their plain sum, four RGB pixels at a time.
            if (nombre > 6) {
                const int interieur = nombre - 2;
                const float* q = p + 3;
                float sr, sg, sb;
                sommeRgbParQuatre(q, interieur / 4, voies, &sr, &sg, &sb);
                q += 12 * (interieur / 4);
                for (int j = interieur / 4 * 4; j < interieur; ++j, q += 3) {
                    sr += q[0];
                    sg += q[1];
                    sb += q[2];
                }
                const float wi = wt[1];
                const float* fin = p + 3 * std::size_t(nombre - 1);
                r = wt[0] * p[0] + wi * sr + wt[nombre - 1] * fin[0];
                g = wt[0] * p[1] + wi * sg + wt[nombre - 1] * fin[1];
                b = wt[0] * p[2] + wi * sb + wt[nombre - 1] * fin[2];
            } else
                for (int k = 0; k < nombre; ++k, p += 3) {
                    r += wt[k] * p[0];
                    g += wt[k] * p[1];
                    b += wt[k] * p[2];
                }
            dst[3 * i] = r;
            dst[3 * i + 1] = g;
            dst[3 * i + 2] = b;
        }
    }
    entree->forme = {1, n, n, 3};
    entree->valeurs.assign(std::size_t(n) * n * 3, 0.0f);
    for (int i = 0; i < n; ++i) {
        float* dst = entree->valeurs.data() + std::size_t(i) * n * 3;
        const float* wt = ay.poids.data() + ay.debut[i];
        for (int k = 0; k < ay.nombre[i]; ++k) {
            const float* src = lignes.data() + std::size_t(ay.premier[i] + k - y0) * n * 3;
            for (int x = 0; x < n * 3; ++x) dst[x] += wt[k] * src[x];
        }
        for (int x = 0; x < n * 3; ++x) dst[x] = 2.0f * dst[x] - 1.0f;
    }
}

namespace {

// One mesh crop as the row kernels read it.
struct CropMaillage {
    const float* img;
    std::size_t pasLigne;
    int w, h;
    // The fast path reads pixels x0 .. x0 + 2 of rows y0 and y0 + 1 (the
    // third one as the fourth lane of a vector load, unused).
    float xRapide, yRapide;
    // Image offsets of the four sub-samples of each column (colX, colY) and
    // of the four sub-rows of the current row (ox, oy, pixel centres at -0.5).
    const float* colX;
    const float* colY;
};

// One sub-sample by bilinear weights, neighbours outside counting 0.
void echantillonBord(const CropMaillage& c, float X, float Y, float* somme) {
    if (!(X > -1 && Y > -1 && X < float(c.w) && Y < float(c.h))) return;  // all four outside, or NaN
    const float fx0 = std::floor(X), fy0 = std::floor(Y);
    const int x0 = int(fx0), y0 = int(fy0);
    const float fx = X - fx0, fy = Y - fy0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int xx = x0 + dx, yy = y0 + dy;
            if (xx < 0 || yy < 0 || xx >= c.w || yy >= c.h) continue;
            const float wt = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const float* p = c.img + std::size_t(yy) * c.pasLigne + std::size_t(xx) * 3;
            for (int ch = 0; ch < 3; ++ch) somme[ch] += wt * p[ch];
        }
}

void pixelBord(const CropMaillage& c, const float* ox, const float* oy, int l, float* somme) {
    const float* cX = c.colX + std::size_t(l) * 4;
    const float* cY = c.colY + std::size_t(l) * 4;
    for (int m = 0; m < 4; ++m)
        for (int q = 0; q < 4; ++q) echantillonBord(c, ox[m] + cX[q], oy[m] + cY[q], somme);
}

// The sweep crosses source rows at the crop's angle, which the hardware does
// not foresee. While one output row is built, the cache lines of the next
// one are fetched, row by row of the image: `lignes` holds their addresses
// and each output pixel fetches its share.
struct Prefetch {
    const char* const* suivante;
    const char* const* fin;
    int parPixel;

    // The next output pixel's share.
    inline void avancer() {
        for (int i = 0; i < parPixel && suivante < fin; ++i, ++suivante) __builtin_prefetch(*suivante, 0, 2);
    }
};

// Lines debut .. fin - 1 of `lignes` shared by `pixels` pixels.
Prefetch partage(const char* const* debut, const char* const* fin, int pixels) {
    return Prefetch{debut, fin, int((fin - debut + pixels - 1) / pixels)};
}

// Pixels l0 .. l1 - 1 of one output row: the sixteen sub-samples of each
// pixel summed in row-major order, then scaled by 1/16. The bilinear steps
// of the three channels in one vector on the vector levels (`voies`), one
// by one on the plain one: the same operations, the same bits.
template <bool voies>
void ligneMaillage(const CropMaillage& c, const float* ox, const float* oy, int l0, int l1, Prefetch f,
                   float* dst) {
    for (int l = l0; l < l1; ++l) {
        f.avancer();
        const float* cX = c.colX + std::size_t(l) * 4;
        const float* cY = c.colY + std::size_t(l) * 4;
        // The map is affine: when the four corner sub-samples are inside,
        // so are the sixteen.
        float xMin = ox[0] + cX[0], xMax = xMin, yMin = oy[0] + cY[0], yMax = yMin;
        for (int m : {0, 3})
            for (int q : {0, 3}) {
                const float X = ox[m] + cX[q], Y = oy[m] + cY[q];
                xMin = std::min(xMin, X);
                xMax = std::max(xMax, X);
                yMin = std::min(yMin, Y);
                yMax = std::max(yMax, Y);
            }
        float somme[3] = {0, 0, 0};
        if (xMin >= 0 && yMin >= 0 && xMax < c.xRapide && yMax < c.yRapide) {
            F4 v{};
            for (int m = 0; m < 4; ++m)
                for (int q = 0; q < 4; ++q) {
                    // Inside: truncation is the floor.
                    const float X = ox[m] + cX[q], Y = oy[m] + cY[q];
                    const int x0 = int(X), y0 = int(Y);
                    const float fx = X - float(x0), fy = Y - float(y0);
                    const float* p = c.img + std::size_t(y0) * c.pasLigne + std::size_t(x0) * 3;
                    if constexpr (voies) {
                        v += bilineaireRgb(p, c.pasLigne, simd::splat(fx), simd::splat(fy));
                    } else {
                        const float* pb = p + c.pasLigne;
                        for (int ch = 0; ch < 3; ++ch) {
                            const float h0 = p[ch] + fx * (p[ch + 3] - p[ch]);
                            const float h1 = pb[ch] + fx * (pb[ch + 3] - pb[ch]);
                            somme[ch] += h0 + fy * (h1 - h0);
                        }
                    }
                }
            if constexpr (voies)
                for (int ch = 0; ch < 3; ++ch) somme[ch] = v[ch];
        } else {
            pixelBord(c, ox, oy, l, somme);
        }
        for (int ch = 0; ch < 3; ++ch) dst[3 * l + ch] = somme[ch] * (1.0f / 16.0f);
    }
}

// Two four-float loads as the low and high halves of eight lanes.
ARL_SIMD_AVX2_INLINE F8 deux(const float* bas, const float* haut) {
    F8 v;
    std::memcpy(&v, bas, 4 * sizeof(float));
    std::memcpy(reinterpret_cast<float*>(&v) + 4, haut, 4 * sizeof(float));
    return v;
}

// The same row with the sub-sample positions, pixel offsets and fractions
// computed eight at a time, and the bilinear steps of two sub-samples in one
// vector; the sixteen are still added one by one in the same order, so the
// values are those of the row above. Pixel offsets in 32 bits: planes of
// fewer than 2^31 values. On the avx2 level.
ARL_SIMD_AVX2 void ligneMaillageAvx2(const CropMaillage& c, const float* ox, const float* oy, int l0, int l1,
                                     Prefetch f, float* dst) {
    const F8 ox01 = {ox[0], ox[0], ox[0], ox[0], ox[1], ox[1], ox[1], ox[1]};
    const F8 ox23 = {ox[2], ox[2], ox[2], ox[2], ox[3], ox[3], ox[3], ox[3]};
    const F8 oy01 = {oy[0], oy[0], oy[0], oy[0], oy[1], oy[1], oy[1], oy[1]};
    const F8 oy23 = {oy[2], oy[2], oy[2], oy[2], oy[3], oy[3], oy[3], oy[3]};
    const F8 xr = F8{} + c.xRapide, yr = F8{} + c.yRapide;
    const int pas = int(c.pasLigne);
    const I8 paires[4] = {{0, 0, 0, 0, 1, 1, 1, 1}, {2, 2, 2, 2, 3, 3, 3, 3}, {4, 4, 4, 4, 5, 5, 5, 5},
                          {6, 6, 6, 6, 7, 7, 7, 7}};
    const std::size_t pasL = c.pasLigne;
    for (int l = l0; l < l1; ++l) {
        f.avancer();
        const F4 cx4 = simd::load(c.colX + std::size_t(l) * 4), cy4 = simd::load(c.colY + std::size_t(l) * 4);
        const F8 cx = {cx4[0], cx4[1], cx4[2], cx4[3], cx4[0], cx4[1], cx4[2], cx4[3]};
        const F8 cy = {cy4[0], cy4[1], cy4[2], cy4[3], cy4[0], cy4[1], cy4[2], cy4[3]};
        // Sub-samples (m, q) in row-major order: m = 0, 1 then m = 2, 3.
        const F8 X[2] = {ox01 + cx, ox23 + cx};
        const F8 Y[2] = {oy01 + cy, oy23 + cy};
        I8 dedans = I8{} - 1;
        for (int i = 0; i < 2; ++i) dedans &= (X[i] >= 0.0f) & (Y[i] >= 0.0f) & (X[i] < xr) & (Y[i] < yr);
        float somme[3] = {0, 0, 0};
        if (simd::bitsVoies(dedans) == 0xFF) {
            F4 v{};
            for (int i = 0; i < 2; ++i) {
                // Inside: truncation is the floor.
                const I8 xi = __builtin_convertvector(X[i], I8), yi = __builtin_convertvector(Y[i], I8);
                const F8 fx = X[i] - __builtin_convertvector(xi, F8);
                const F8 fy = Y[i] - __builtin_convertvector(yi, F8);
                const I8 o = yi * pas + ((xi << 1) + xi);
                for (int j = 0; j < 4; ++j) {
                    const float* p0 = c.img + o[2 * j];
                    const float* p1 = c.img + o[2 * j + 1];
                    const F8 vx = F8(simd::permuterHuit(I8(fx), paires[j]));
                    const F8 vy = F8(simd::permuterHuit(I8(fy), paires[j]));
                    const F8 a0 = deux(p0, p1), b0 = deux(p0 + 3, p1 + 3);
                    const F8 a1 = deux(p0 + pasL, p1 + pasL), b1 = deux(p0 + pasL + 3, p1 + pasL + 3);
                    const F8 h0 = a0 + vx * (b0 - a0);
                    const F8 h1 = a1 + vx * (b1 - a1);
                    const F8 b = h0 + vy * (h1 - h0);
                    v += F4{b[0], b[1], b[2], b[3]};
                    v += F4{b[4], b[5], b[6], b[7]};
                }
            }
            for (int ch = 0; ch < 3; ++ch) somme[ch] = v[ch];
        } else {
            pixelBord(c, ox, oy, l, somme);
        }
        for (int ch = 0; ch < 3; ++ch) dst[3 * l + ch] = somme[ch] * (1.0f / 16.0f);
    }
}

// The cache lines that pixels l0 .. l1 - 1 of the sub-rows (ox, oy) read,
// image row by image row: the parallelogram of their sub-samples, widened by
// the bilinear neighbours, cut by each row.
// A tile larger than this (a crop far larger than the image) is not fetched
// ahead: the hint would cost more than it saves.
constexpr std::size_t kLignesParTuileMax = std::size_t(1) << 15;

void lignesARamener(const CropMaillage& c, const float (*ox)[4], const float (*oy)[4], int k0, int k1, int l0, int l1,
                    std::vector<const char*>* lignes) {
    lignes->clear();
    const float* cX = c.colX + std::size_t(l0) * 4;
    const float* cY = c.colY + std::size_t(l0) * 4;
    const std::size_t der = std::size_t(l1 - l0) * 4 - 1;
    const float xa0 = ox[k0][0], ya0 = oy[k0][0], xa1 = ox[k1 - 1][3], ya1 = oy[k1 - 1][3];
    const float px[4] = {xa0 + cX[0], xa0 + cX[der], xa1 + cX[der], xa1 + cX[0]};
    const float py[4] = {ya0 + cY[0], ya0 + cY[der], ya1 + cY[der], ya1 + cY[0]};
    float yMin = py[0], yMax = py[0];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(px[i]) || !std::isfinite(py[i])) return;
        yMin = std::min(yMin, py[i]);
        yMax = std::max(yMax, py[i]);
    }
    // A sample at Y reads rows floor(Y) and floor(Y) + 1: row y serves
    // samples of [y - 1, y + 1).
    const int r0 = int(std::clamp(std::floor(yMin), 0.0f, float(c.h)));
    const int r1 = int(std::clamp(std::floor(yMax) + 1, -1.0f, float(c.h - 1)));
    for (int y = r0; y <= r1 && lignes->size() < kLignesParTuileMax; ++y) {
        const float a = float(y - 1), b = float(y + 1);
        float xa = INFINITY, xb = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if (py[i] >= a && py[i] <= b) {
                xa = std::min(xa, px[i]);
                xb = std::max(xb, px[i]);
            }
            for (const float yy : {a, b})
                if ((py[i] - yy) * (py[j] - yy) < 0) {
                    const float x = px[i] + (px[j] - px[i]) * (yy - py[i]) / (py[j] - py[i]);
                    xa = std::min(xa, x);
                    xb = std::max(xb, x);
                }
        }
        if (!(xa <= xb)) continue;
        const int x0 = int(std::clamp(std::floor(xa), 0.0f, float(c.w)));
        const int x1 = int(std::clamp(std::floor(xb) + 2, -1.0f, float(c.w - 1)));
        if (x0 > x1) continue;
        const char* ligne = reinterpret_cast<const char*>(c.img + std::size_t(y) * c.pasLigne);
        const std::uintptr_t premier = (reinterpret_cast<std::uintptr_t>(ligne) + std::size_t(x0) * 12) & ~std::uintptr_t(63);
        const std::uintptr_t dernier = reinterpret_cast<std::uintptr_t>(ligne) + std::size_t(x1) * 12 + 11;
        for (std::uintptr_t q = premier; q <= dernier; q += 64) lignes->push_back(reinterpret_cast<const char*>(q));
    }
}

}  // namespace

void entreeMaillageVisage(const PlanF32& rgb, float cx, float cy, float cote, float angle, TensorF32* entree) {
    constexpr int n = kCoteMaillageVisage;
    constexpr int sous = 4;
    const int w = rgb.width, h = rgb.height;
    const float c = std::cos(angle), s = std::sin(angle);
    // Sub-sample t of output pixel k sits at ((t + 0.5) / 4 + k) / 256 - 0.5
    // of the crop side; its image offsets split into a part from the column
    // and a part from the row.
    alignas(16) float colX[n * sous], colY[n * sous];
    float rangX[n * sous], rangY[n * sous];
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < sous; ++t) {
            const float p = ((float(t) + 0.5f) / float(sous) + float(k)) / float(n) - 0.5f;
            const std::size_t i = std::size_t(k) * sous + t;
            colX[i] = cote * p * c;
            colY[i] = cote * p * s;
            rangX[i] = -cote * p * s;
            rangY[i] = cote * p * c;
        }
    entree->forme = {1, n, n, 3};
    entree->valeurs.resize(std::size_t(n) * n * 3);
    const CropMaillage crop{rgb.data.data(), std::size_t(w) * 3, w, h, float(w - 2), float(h - 1), colX, colY};
    auto ligne = simd::niveau() >= simd::Niveau::sse ? &ligneMaillage<true> : &ligneMaillage<false>;
    if (simd::niveau() >= simd::Niveau::avx2 && rgb.data.size() < (std::size_t(1) << 31)) ligne = &ligneMaillageAvx2;
    float ox[n][sous], oy[n][sous];
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < sous; ++m) {
            ox[k][m] = cx + rangX[std::size_t(k) * sous + m] - 0.5f;
            oy[k][m] = cy + rangY[std::size_t(k) * sous + m] - 0.5f;
        }
    // Tiles of output pixels, each fetching the next one's image lines while
    // it is built: image row by image row, in runs long enough for the memory
    // to stream. Bands of tile rows go to the processors this thread may use;
    // each output pixel is computed alone, so the values do not depend on
    // the cut.
    constexpr int tk = 16, tl = 16;
    static_assert(n % tk == 0);
    float* sortie = entree->valeurs.data();
    parBandes(n / tk, 4, [&](int bandeDebut, int bandeFin) {
        const int kDebut = bandeDebut * tk, kFin = bandeFin * tk;
        std::vector<const char*> suivantes;
        lignesARamener(crop, ox, oy, kDebut, std::min(kDebut + tk, kFin), 0, std::min(tl, n), &suivantes);
        partage(suivantes.data(), suivantes.data() + suivantes.size(), 1).avancer();  // all of the first tile
        for (int k0 = kDebut; k0 < kFin; k0 += tk) {
            const int k1 = std::min(k0 + tk, kFin);
            for (int l0 = 0; l0 < n; l0 += tl) {
                const int l1 = std::min(l0 + tl, n);
                if (l1 < n)
                    lignesARamener(crop, ox, oy, k0, k1, l1, std::min(l1 + tl, n), &suivantes);
                else if (k1 < kFin)
                    lignesARamener(crop, ox, oy, k1, std::min(k1 + tk, kFin), 0, std::min(tl, n), &suivantes);
                else
                    suivantes.clear();
                const std::size_t total = suivantes.size();
                for (int k = k0; k < k1; ++k) {
                    const std::size_t debut = total * std::size_t(k - k0) / std::size_t(k1 - k0);
                    const std::size_t fin = total * std::size_t(k + 1 - k0) / std::size_t(k1 - k0);
                    ligne(crop, ox[k], oy[k], l0, l1,
                          partage(suivantes.data() + debut, suivantes.data() + fin, l1 - l0),
                          sortie + std::size_t(k) * n * 3);
                }
            }
        }
    });
}

struct DetecteurVisageOnnx::Sessions {
    // Declared in this order so that the mesh goes first.
    std::unique_ptr<Session> detecteur;
    std::unique_ptr<Session> maillage;
};

DetecteurVisageOnnx::DetecteurVisageOnnx() : s_(std::make_unique<Sessions>()) {}
DetecteurVisageOnnx::~DetecteurVisageOnnx() = default;

std::unique_ptr<DetecteurVisageOnnx> DetecteurVisageOnnx::creer(const ModelStore& store, std::string* erreur) {
    if (!store.present(kModeleDetecteurVisage) || !store.present(kModeleMaillageVisage)) {
        const FichierFourni f = paquetEmbarque(kModeleDetecteurVisage);
        if (erreur != nullptr) *erreur = !f.message.empty() ? f.message : messageModelesVisageAbsents();
        return nullptr;
    }
    // chemin may extract a package provided with the program; the detector
    // first, as the sessions open.
    const std::string detecteur = store.chemin(kModeleDetecteurVisage);
    auto d = std::make_unique<DetecteurVisageOnnx>();
    d->s_->detecteur = Session::charger(detecteur, Backend::Cpu, erreur, 1, false, false, "ALL", {});
    if (!d->s_->detecteur) return nullptr;
    d->s_->maillage =
        Session::charger(store.chemin(kModeleMaillageVisage), Backend::Cpu, erreur, 1, false, false, "ALL", {});
    if (!d->s_->maillage) return nullptr;
    return d;
}

std::unique_ptr<DetecteurVisageOnnx> DetecteurVisageOnnx::depuisGraphes(const std::string& detecteur,
                                                                       const std::string& maillage,
                                                                       std::string* erreur) {
    auto d = std::make_unique<DetecteurVisageOnnx>();
    d->s_->detecteur = Session::charger(detecteur, Backend::Cpu, erreur, 1, false, false, "ALL", {});
    if (!d->s_->detecteur) return nullptr;
    d->s_->maillage = Session::charger(maillage, Backend::Cpu, erreur, 1, false, false, "ALL", {});
    if (!d->s_->maillage) return nullptr;
    return d;
}

bool DetecteurVisageOnnx::detecter(const PlanF32& rgb, std::vector<Visage>* visages, std::string* erreur,
                                   int maxVisages) {
    if (visages == nullptr) return echecVisage(erreur, "sortie nulle");
    visages->clear();
    if (!planRgbCoherent(rgb)) return echecVisage(erreur, "image source incoherente (RGB attendu)");
    if (maxVisages < 1) return true;
    if (!s_->detecteur || !s_->maillage) return echecVisage(erreur, "session non chargee");

    const float S = float(std::max(rgb.width, rgb.height));
    const float bx = (S - float(rgb.width)) / 2, by = (S - float(rgb.height)) / 2;
    std::vector<TensorF32> entrees(1), sorties;
    entreeDetecteurVisage(rgb, &entrees[0]);
    if (!s_->detecteur->executerMulti(entrees, &sorties, erreur)) return false;
    const auto& noms = s_->detecteur->nomsSortie();
    const TensorF32* reg = sortieAttendue(sorties, noms, "regressors", kValeursRegresseurs, 0);
    const TensorF32* cls = sortieAttendue(sorties, noms, "classificators", kAncresBlazeFace, 0);
    if (reg == nullptr || cls == nullptr)
        return echecVisage(erreur,
                           "le detecteur de visage n'a pas rendu les tenseurs attendus (896 x 16 et 896 x 1)");
    const std::vector<CandidatVisage> detections =
        fusionnerCandidatsVisage(decoderCandidatsVisage(reg->valeurs.data(), cls->valeurs.data()), maxVisages);

    for (const CandidatVisage& d : detections) {
        const float gauche = d.boite[0] * S - bx, haut = d.boite[1] * S - by;
        const float droite = d.boite[2] * S - bx, bas = d.boite[3] * S - by;
        const float x0 = d.points[0] * S - bx, y0 = d.points[1] * S - by;
        const float x1 = d.points[2] * S - bx, y1 = d.points[3] * S - by;
        const float a = std::atan2(-(y1 - y0), x1 - x0);
        const float theta = normaliserRadians(-a);
        const float L = 1.5f * std::max(droite - gauche, bas - haut);
        if (!(L > 1.0f)) continue;
        const float cX = (gauche + droite) / 2, cY = (haut + bas) / 2;

        entreeMaillageVisage(rgb, cX, cY, L, theta, &entrees[0]);
        if (!s_->maillage->executerMulti(entrees, &sorties, erreur)) return false;
        const auto& nomsM = s_->maillage->nomsSortie();
        const TensorF32* mesh = sortieAttendue(sorties, nomsM, "Identity", kValeursMaillage, 0);
        const TensorF32* drapeau = sortieAttendue(sorties, nomsM, "Identity_1", 1, 4);
        if (mesh == nullptr || drapeau == nullptr)
            return echecVisage(erreur,
                               "le maillage du visage n'a pas rendu les tenseurs attendus (1434 valeurs et un drapeau)");
        const float p = logistiqueBornee(drapeau->valeurs[0]);
        if (p < 0.5f) continue;

        Visage v;
        const float c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < kPointsMaillage; ++k) {
            const float* m = mesh->valeurs.data() + 3 * k;
            const float xp = m[0] / float(kCoteMaillageVisage) - 0.5f;
            const float yp = m[1] / float(kCoteMaillageVisage) - 0.5f;
            v.points[3 * k] = cX + L * (xp * c - yp * s);
            v.points[3 * k + 1] = cY + L * (xp * s + yp * c);
            v.points[3 * k + 2] = L * m[2] / float(kCoteMaillageVisage);
        }
        v.score = d.score;
        v.scoreMaillage = p;
        v.gauche = gauche;
        v.haut = haut;
        v.droite = droite;
        v.bas = bas;
        v.centreX = cX;
        v.centreY = cY;
        v.cote = L;
        v.angle = theta;
        visages->push_back(v);
    }
    return true;
}

std::shared_ptr<DetecteurVisage> FabriqueOutilsOnnx::detecteurVisage(const ModelStore& store, std::string* erreur,
                                                                     const std::atomic<bool>*) {
    return DetecteurVisageOnnx::creer(store, erreur);
}

}  // namespace vantorel::ai
