#include "engine/ops/camera/base_rendering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/compute/table_fonction.h"

namespace vantorel::engine::ops {

namespace {

constexpr int kBaseCourbePoints = 35;
constexpr float kBaseCourbeX[kBaseCourbePoints] = {
    0.0f,      0.000062f, 0.000117f, 0.000156f, 0.000208f, 0.000272f, 0.000373f, 0.0005f,   0.000663f,
    0.000876f, 0.001167f, 0.001561f, 0.002083f, 0.002783f, 0.003702f, 0.004898f, 0.006526f, 0.008668f,
    0.01168f,  0.015594f, 0.020736f, 0.027667f, 0.037115f, 0.048436f, 0.06387f,  0.087318f, 0.116667f,
    0.150726f, 0.204899f, 0.272793f, 0.354174f, 0.488193f, 0.660912f, 0.923057f, 1.0f};
constexpr float kBaseCourbeY[kBaseCourbePoints] = {
    0.0f,      0.000021f, 0.000023f, 0.000023f, 0.000034f, 0.000065f, 0.000205f, 0.00025f,  0.000415f,
    0.00058f,  0.000744f, 0.000944f, 0.001198f, 0.001463f, 0.001807f, 0.002456f, 0.003506f, 0.004596f,
    0.006193f, 0.009627f, 0.015374f, 0.025229f, 0.043683f, 0.079113f, 0.101259f, 0.153808f, 0.250666f,
    0.34401f,  0.433816f, 0.433816f, 0.51972f,  0.625819f, 0.761108f, 0.999592f, 1.0f};

// Hue shift (degrees) and saturation factor of 24 hue divisions of 15
// degrees by 6 saturation columns (0, 0.2 ... 1).
struct BaseCellule {
    float decalage, facteur;
};
constexpr BaseCellule kBaseTable[24][6] = {
    {{0, 1}, {7.73f, 1.164f}, {14.86f, 1.179f}, {13.02f, 1.151f}, {4.94f, 1.001f}, {2.55f, 0.943f}},
    {{0, 1}, {2.06f, 1.074f}, {2.57f, 1.136f}, {1.23f, 1.184f}, {-3.24f, 1.011f}, {-3.19f, 0.969f}},
    {{0, 1}, {1.24f, 0.987f}, {-2.29f, 1.006f}, {-3.52f, 0.993f}, {-7.19f, 0.92f}, {-6.36f, 0.92f}},
    {{0, 1}, {-3.78f, 1.019f}, {0.69f, 0.92f}, {-1.48f, 0.92f}, {-3.28f, 0.92f}, {-3.28f, 0.92f}},
    {{0, 1}, {-5.42f, 1.013f}, {3.9f, 0.92f}, {2.14f, 0.92f}, {-1.76f, 0.92f}, {-1.76f, 0.92f}},
    {{0, 1}, {-1.53f, 0.92f}, {3.72f, 1.012f}, {4.35f, 0.92f}, {4.41f, 0.92f}, {4.41f, 0.92f}},
    {{0, 1}, {0.63f, 0.92f}, {-0.8f, 0.979f}, {1.44f, 0.92f}, {4.9f, 0.92f}, {4.9f, 0.92f}},
    {{0, 1}, {2.08f, 1.016f}, {-2.45f, 1.008f}, {-1.28f, 0.992f}, {-0.29f, 0.92f}, {-0.29f, 0.92f}},
    {{0, 1}, {10.08f, 1.24f}, {7.75f, 1.238f}, {7.75f, 1.238f}, {7.75f, 1.238f}, {7.75f, 1.238f}},
    {{0, 1}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}},
    {{0, 1}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}, {15, 1.25f}},
    {{0, 1}, {13.72f, 1.25f}, {13.72f, 1.25f}, {13.72f, 1.25f}, {13.72f, 1.25f}, {13.72f, 1.25f}},
    {{0, 1}, {6.59f, 1.25f}, {6.59f, 1.25f}, {6.59f, 1.25f}, {6.59f, 1.25f}, {6.59f, 1.25f}},
    {{0, 1}, {0.09f, 1.16f}, {0.09f, 1.16f}, {0.09f, 1.16f}, {0.09f, 1.16f}, {0.09f, 1.16f}},
    {{0, 1}, {-3.05f, 1.055f}, {0.03f, 1.029f}, {-2.65f, 0.938f}, {-2.65f, 0.938f}, {-2.65f, 0.938f}},
    {{0, 1}, {-4.71f, 1.142f}, {-3.99f, 0.999f}, {-8.11f, 0.92f}, {-4.96f, 0.92f}, {-4.96f, 0.92f}},
    {{0, 1}, {-8.32f, 0.981f}, {-9.6f, 0.92f}, {-9.32f, 0.92f}, {-3.03f, 0.92f}, {-3.03f, 0.92f}},
    {{0, 1}, {-8.69f, 0.92f}, {-1.48f, 0.92f}, {0.75f, 0.92f}, {3.9f, 0.92f}, {3.9f, 0.92f}},
    {{0, 1}, {-1.72f, 0.92f}, {12.8f, 0.92f}, {13.34f, 0.92f}, {13.34f, 0.92f}, {13.34f, 0.92f}},
    {{0, 1}, {5.76f, 0.933f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}},
    {{0, 1}, {7.96f, 0.982f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}},
    {{0, 1}, {8.05f, 1.043f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}},
    {{0, 1}, {15, 1.058f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}, {15, 0.92f}},
    {{0, 1}, {15, 1.104f}, {15, 1.061f}, {15, 0.929f}, {15, 0.92f}, {15, 0.92f}},
};

// DaVinci spline knots: stops u, value, slope per stop.
constexpr int kBaseNoeuds = 22;
constexpr float kBaseNoeudU[kBaseNoeuds] = {
    -12.003796f, -11.003796f, -10.003796f, -8.997797f, -8.000793f, -6.9992943f, -5.9999027f, -5.0000124f,
    -3.9998736f, -2.9998796f, -2.0001144f, -1.0000353f, 8.764597e-05f, 1.0000378f, 2.000006f, 2.99992f,
    4.0000772f,  5.000032f,   6.000091f,   7.0000978f, 8.000078f,  8.999941f};
constexpr float kBaseNoeudV[kBaseNoeuds] = {
    0.0002136263f, 0.0004272526f, 0.00086976425f, 0.0017395285f, 0.003463798f, 0.0069428547f,
    0.013855192f,  0.02761883f,   0.05491722f,    0.106599525f,  0.17886625f,  0.2728771f,
    0.38986802f,   0.5247425f,    0.6630808f,     0.7846952f,    0.8752117f,   0.93340963f,
    0.96707106f,   0.98527503f,   0.9947662f,     0.99961853f};
constexpr float kBaseNoeudM[kBaseNoeuds] = {
    0.0002136263f, 0.0002881471f, 0.000585401f,  0.0011528361f, 0.0023092472f, 0.004624856f,
    0.009206913f,  0.018300852f,  0.035723116f,  0.06027139f,   0.08172509f,   0.10423922f,
    0.12529245f,   0.13659003f,   0.12944624f,   0.10378047f,   0.07084307f,   0.042651795f,
    0.023628742f,  0.012477155f,  0.006422272f,  0.004853035f};

// For each 1/1024 cell of [0, 1), the first point whose input exceeds the
// cell's start: the search for x then starts there.
struct BaseIndexCourbe {
    uint8_t premier[1024];
    BaseIndexCourbe() {
        for (int k = 0; k < 1024; ++k) {
            const float debut = float(k) / 1024.0f;
            int i = 1;
            while (i < kBaseCourbePoints - 1 && !(kBaseCourbeX[i] > debut)) ++i;
            premier[k] = uint8_t(i);
        }
    }
};
const BaseIndexCourbe kBaseIndexCourbe;

// First index in [1, n) whose value exceeds x (x inside the table's range).
int basePremierSuperieur(const float* t, int n, float x) {
    int lo = 1, hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (t[mid] > x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

inline void baseMatrice(const std::array<float, 9>& m, const float* in, float* out) {
    out[0] = m[0] * in[0] + m[1] * in[1] + m[2] * in[2];
    out[1] = m[3] * in[0] + m[4] * in[1] + m[5] * in[2];
    out[2] = m[6] * in[0] + m[7] * in[1] + m[8] * in[2];
}

// The hexcone rule back to RGB for a hue in [0, 6) sextants.
inline void baseHexcone(float h, float s, float v, float* rgb) {
    const float fl = float(int32_t(h));  // h in [0, 6): truncation is the floor
    const int n = ((int(fl) % 6) + 6) % 6;
    const float f = h - fl;
    // (V, P, Q, T) picked by table rather than by branches on the sector.
    const float vals[4] = {v, v * (1.0f - s), v * (1.0f - s * f), v * (1.0f - s * (1.0f - f))};
    static constexpr uint8_t kSecteurs[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    rgb[0] = vals[kSecteurs[n][0]];
    rgb[1] = vals[kSecteurs[n][1]];
    rgb[2] = vals[kSecteurs[n][2]];
}

inline void baseTableTeinteSaturation(float* rgb) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float v = std::max(std::max(r, g), b), mn = std::min(std::min(r, g), b);
    if (!(v > 0.0f) || v == mn) return;
    const float c = v - mn, s = c / v;
    // The numerator and offset of the maximum's case are selected: no branch
    // on the colour.
    const bool rMax = r == v, gMax = !rMax && g == v;
    float h = (rMax ? g - b : (gMax ? b - r : r - g)) / c + (rMax ? 6.0f : (gMax ? 2.0f : 4.0f));
    if (rMax && h >= 6.0f) h -= 6.0f;  // h in [5, 7]: fmod(h, 6) is exact
    const float p = 4.0f * h, pf = float(int32_t(p));  // p in [0, 24]: truncation is the floor
    const int i0 = ((int(pf) % 24) + 24) % 24, i1 = (i0 + 1) % 24;
    const float fh = p - pf;
    const float q = 5.0f * std::min(std::max(s, 0.0f), 1.0f);
    const int j0 = std::min(int(q), 4), j1 = j0 + 1;
    const float fs = q - float(j0);
    const float w00 = (1.0f - fs) * (1.0f - fh), w01 = fs * (1.0f - fh), w10 = (1.0f - fs) * fh, w11 = fs * fh;
    const BaseCellule &a = kBaseTable[i0][j0], &bb = kBaseTable[i0][j1], &cc = kBaseTable[i1][j0],
                      &d = kBaseTable[i1][j1];
    const float delta = w00 * a.decalage + w01 * bb.decalage + w10 * cc.decalage + w11 * d.decalage;
    const float k = w00 * a.facteur + w01 * bb.facteur + w10 * cc.facteur + w11 * d.facteur;
    // Shifts stay within 15 degrees: the sum lies in (-6, 12), where fmod is
    // exact; the library call covers any other value.
    float hp = h + delta / 60.0f;
    if (hp >= 6.0f && hp < 12.0f)
        hp -= 6.0f;
    else if (!(hp > -6.0f && hp < 6.0f))
        hp = std::fmod(hp, 6.0f);
    if (hp < 0.0f) hp += 6.0f;
    baseHexcone(hp, std::min(s * k, 1.0f), v, rgb);
}

// baseTableTeinteSaturation on four pixels, one per lane, with the same IEEE
// operations in the same order: the same bits. Lanes that the scalar form
// leaves alone (v <= 0, a grey, any lane outside `actif`) keep their values.
void baseTableTeinteSaturation4(simd::F4& R, simd::F4& G, simd::F4& B, simd::I4 actif) {
    using simd::F4;
    using simd::I4;
    using simd::select;
    const auto maxi = [](F4 a, F4 b) { return select<F4>(a < b, b, a); };  // std::max
    const auto mini = [](F4 a, F4 b) { return select<F4>(b < a, b, a); };  // std::min
    const F4 zero = simd::splat(0.0f), un = simd::splat(1.0f);
    const F4 v0 = maxi(maxi(R, G), B), mn0 = mini(mini(R, G), B);
    actif &= (v0 > 0.0f) & (v0 != mn0);
    if (!(actif[0] | actif[1] | actif[2] | actif[3])) return;
    // Idle lanes compute a plain red, which keeps every index in range.
    const F4 r = select<F4>(actif, R, un), g = select<F4>(actif, G, zero), b = select<F4>(actif, B, zero);
    const F4 v = select<F4>(actif, v0, un), mn = select<F4>(actif, mn0, zero);
    const F4 c = v - mn, s = c / v;
    const I4 rMax = r == v, gMax = ~rMax & (g == v);
    F4 h = select<F4>(rMax, g - b, select<F4>(gMax, b - r, r - g)) / c +
           select<F4>(rMax, simd::splat(6.0f), select<F4>(gMax, simd::splat(2.0f), simd::splat(4.0f)));
    h = select<F4>(rMax & (h >= 6.0f), h - 6.0f, h);
    const F4 p = 4.0f * h;
    const I4 ip = __builtin_convertvector(p, I4);  // p in [0, 24]
    const F4 pf = __builtin_convertvector(ip, F4);
    const I4 i0 = select<I4>(ip >= 24, ip - 24, ip);
    const I4 i1 = select<I4>(i0 + 1 >= 24, i0 + 1 - 24, i0 + 1);
    const F4 fh = p - pf;
    const F4 q = 5.0f * mini(maxi(s, zero), un);
    const I4 iq = __builtin_convertvector(q, I4);
    const I4 j0 = select<I4>(iq > 4, I4{4, 4, 4, 4}, iq), j1 = j0 + 1;
    const F4 fs = q - __builtin_convertvector(j0, F4);
    const F4 w00 = (1.0f - fs) * (1.0f - fh), w01 = fs * (1.0f - fh), w10 = (1.0f - fs) * fh, w11 = fs * fh;
    F4 ad, bd, cd, dd, af, bf, cf, df;
    for (int l = 0; l < 4; ++l) {
        const BaseCellule &a = kBaseTable[i0[l]][j0[l]], &bb = kBaseTable[i0[l]][j1[l]],
                          &cc = kBaseTable[i1[l]][j0[l]], &d = kBaseTable[i1[l]][j1[l]];
        ad[l] = a.decalage, bd[l] = bb.decalage, cd[l] = cc.decalage, dd[l] = d.decalage;
        af[l] = a.facteur, bf[l] = bb.facteur, cf[l] = cc.facteur, df[l] = d.facteur;
    }
    const F4 delta = w00 * ad + w01 * bd + w10 * cd + w11 * dd;
    const F4 k = w00 * af + w01 * bf + w10 * cf + w11 * df;
    F4 hp = h + delta / 60.0f;
    const I4 haut = (hp >= 6.0f) & (hp < 12.0f), dedans = (hp > -6.0f) & (hp < 6.0f);
    hp = select<F4>(haut, hp - 6.0f, hp);
    const I4 autre = ~haut & ~dedans;
    if (autre[0] | autre[1] | autre[2] | autre[3])
        for (int l = 0; l < 4; ++l)
            if (autre[l]) hp[l] = std::fmod(hp[l], 6.0f);
    hp = select<F4>(hp < 0.0f, hp + 6.0f, hp);
    // The hexcone rule; hp in [0, 6], so the sector is n or n - 6.
    const F4 sp = mini(s * k, un);
    const I4 ih = __builtin_convertvector(hp, I4);
    const F4 fl = __builtin_convertvector(ih, F4);
    const I4 n = select<I4>(ih >= 6, ih - 6, ih);
    const F4 f = hp - fl;
    const F4 vals[4] = {v, v * (1.0f - sp), v * (1.0f - sp * f), v * (1.0f - sp * (1.0f - f))};
    static constexpr uint8_t kSecteurs4[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    F4 out[3];
    for (int ch = 0; ch < 3; ++ch) {
        F4 o = vals[kSecteurs4[0][ch]];
        for (int sec = 1; sec < 6; ++sec) o = select<F4>(n == sec, vals[kSecteurs4[sec][ch]], o);
        out[ch] = o;
    }
    R = select<F4>(actif, out[0], R);
    G = select<F4>(actif, out[1], G);
    B = select<F4>(actif, out[2], B);
}

// Tone applied to the largest and smallest channel, the middle one following.
template <class Ton>
inline void baseTonTeinteGardee(float* rgb, const Ton& ton) {
    const float hi = std::max(std::max(rgb[0], rgb[1]), rgb[2]);
    const float lo = std::min(std::min(rgb[0], rgb[1]), rgb[2]);
    const float flo = ton(lo);
    if (hi > lo) {
        const float fhi = ton(hi);
        for (int c = 0; c < 3; ++c) rgb[c] = flo + (fhi - flo) * (rgb[c] - lo) / (hi - lo);
    } else {
        rgb[0] = rgb[1] = rgb[2] = flo;
    }
}

// The table's cells as two flat arrays, for gathers: cell (i, j) at 6 i + j.
struct BaseTablePlate {
    float decalage[24 * 6], facteur[24 * 6];
    BaseTablePlate() {
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 6; ++j) decalage[6 * i + j] = kBaseTable[i][j].decalage, facteur[6 * i + j] = kBaseTable[i][j].facteur;
    }
};
const BaseTablePlate kBaseTablePlate;

#define ARL_BASE_AVX2 ARL_SIMD_AVX2_INLINE

ARL_BASE_AVX2 simd::F8 baseLire8(const float* t, simd::I8 i) {
    return simd::rassembler(t, i);
}

// m ? a : b by one blend, which reads the sign bit of each lane of m (all
// ones or zeros from a comparison).
ARL_BASE_AVX2 simd::F8 baseChoix8(simd::I8 m, simd::F8 a, simd::F8 b) {
    return simd::choixSigne(m, a, b);
}
ARL_BASE_AVX2 simd::I8 baseChoix8(simd::I8 m, simd::I8 a, simd::I8 b) {
    return reinterpret_cast<simd::I8>(baseChoix8(m, reinterpret_cast<simd::F8>(a), reinterpret_cast<simd::F8>(b)));
}

ARL_BASE_AVX2 simd::F8 baseMax8(simd::F8 a, simd::F8 b) { return baseChoix8(a < b, b, a); }  // std::max
ARL_BASE_AVX2 simd::F8 baseMin8(simd::F8 a, simd::F8 b) { return baseChoix8(b < a, b, a); }  // std::min

// baseMatrice on eight pixels.
ARL_BASE_AVX2 void baseMatrice8(const std::array<float, 9>& m, const simd::F8* in, simd::F8* out) {
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
}

// baseTableTeinteSaturation4 on eight lanes: the same operations, the same bits.
ARL_BASE_AVX2 void baseTableTeinteSaturation8(simd::F8& R, simd::F8& G, simd::F8& B, simd::I8 actif) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    const F8 v0 = baseMax8(baseMax8(R, G), B), mn0 = baseMin8(baseMin8(R, G), B);
    actif &= (v0 > 0.0f) & (v0 != mn0);
    if (simd::bitsVoies(actif) == 0) return;
    // Idle lanes compute a plain red, which keeps every index in range.
    const F8 r = baseChoix8(actif, R, un), g = baseChoix8(actif, G, zero), b = baseChoix8(actif, B, zero);
    const F8 v = baseChoix8(actif, v0, un), mn = baseChoix8(actif, mn0, zero);
    const F8 c = v - mn, s = c / v;
    const I8 rMax = r == v, gMax = ~rMax & (g == v);
    F8 h = baseChoix8(rMax, g - b, baseChoix8(gMax, b - r, r - g)) / c +
           baseChoix8(rMax, F8{} + 6.0f, baseChoix8(gMax, F8{} + 2.0f, F8{} + 4.0f));
    h = baseChoix8(rMax & (h >= 6.0f), h - 6.0f, h);
    const F8 p = 4.0f * h;
    const I8 ip = __builtin_convertvector(p, I8);  // p in [0, 24]
    const F8 pf = __builtin_convertvector(ip, F8);
    const I8 i0 = baseChoix8(ip >= 24, ip - 24, ip);
    const I8 i1 = baseChoix8(i0 + 1 >= 24, i0 + 1 - 24, i0 + 1);
    const F8 fh = p - pf;
    const F8 q = 5.0f * baseMin8(baseMax8(s, zero), un);
    const I8 iq = __builtin_convertvector(q, I8);
    const I8 j0 = baseChoix8(iq > 4, I8{} + 4, iq);
    const F8 fs = q - __builtin_convertvector(j0, F8);
    const F8 w00 = (1.0f - fs) * (1.0f - fh), w01 = fs * (1.0f - fh), w10 = (1.0f - fs) * fh, w11 = fs * fh;
    const I8 ca = 6 * i0 + j0, cc = 6 * i1 + j0;
    const BaseTablePlate& t = kBaseTablePlate;
    const F8 delta = w00 * baseLire8(t.decalage, ca) + w01 * baseLire8(t.decalage, ca + 1) +
                     w10 * baseLire8(t.decalage, cc) + w11 * baseLire8(t.decalage, cc + 1);
    const F8 k = w00 * baseLire8(t.facteur, ca) + w01 * baseLire8(t.facteur, ca + 1) +
                 w10 * baseLire8(t.facteur, cc) + w11 * baseLire8(t.facteur, cc + 1);
    F8 hp = h + delta / 60.0f;
    const I8 haut = (hp >= 6.0f) & (hp < 12.0f), dedans = (hp > -6.0f) & (hp < 6.0f);
    hp = baseChoix8(haut, hp - 6.0f, hp);
    const I8 autre = ~haut & ~dedans;
    if (simd::bitsVoies(autre) != 0)
        for (int l = 0; l < 8; ++l)
            if (autre[l]) hp[l] = std::fmod(hp[l], 6.0f);
    hp = baseChoix8(hp < 0.0f, hp + 6.0f, hp);
    // The hexcone rule; hp in [0, 6], so the sector is n or n - 6.
    const F8 sp = baseMin8(s * k, un);
    const I8 ih = __builtin_convertvector(hp, I8);
    const F8 fl = __builtin_convertvector(ih, F8);
    const I8 n = baseChoix8(ih >= 6, ih - 6, ih);
    const F8 f = hp - fl;
    const F8 vals[4] = {v, v * (1.0f - sp), v * (1.0f - sp * f), v * (1.0f - sp * (1.0f - f))};
    // Which of vals each channel takes in sectors 0 to 5 (the hexcone
    // table's columns), picked by one permute, then by the index's two bits.
    const I8 kChoix[3] = {I8{0, 2, 1, 1, 3, 0, 0, 0}, I8{3, 0, 0, 2, 1, 1, 0, 0}, I8{1, 1, 3, 0, 0, 2, 0, 0}};
    F8 out[3];
    for (int ch = 0; ch < 3; ++ch) {
        const I8 quel = simd::permuterHuit(kChoix[ch], n);
        const I8 bit0 = quel << 31, bit1 = quel << 30;  // sign bits, as the blends read them
        out[ch] = baseChoix8(bit1, baseChoix8(bit0, vals[3], vals[2]), baseChoix8(bit0, vals[1], vals[0]));
    }
    R = baseChoix8(actif, out[0], R);
    G = baseChoix8(actif, out[1], G);
    B = baseChoix8(actif, out[2], B);
}

// The tone table on eight lanes, as two sets of four.
ARL_BASE_AVX2 simd::F8 baseTon8(const TableFonction& ton, simd::F8 x) {
    const simd::F4 a = ton(simd::F4(__builtin_shufflevector(x, x, 0, 1, 2, 3)));
    const simd::F4 b = ton(simd::F4(__builtin_shufflevector(x, x, 4, 5, 6, 7)));
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Eight whole pixels of a row from px on: the conversions, the table and the
// tone in lanes, the look per pixel; the same operations as the four-pixel
// path, so the same bits.
ARL_SIMD_AVX2 void baseRenduHuitAvx2(float* px, std::size_t huitaines, const TableFonction& ton, RappelLook rappel,
                                     const void* donnees) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{} + 0.0f;
    for (std::size_t k = 0; k < huitaines; ++k, px += 24) {
        F8 in[3], pp[3];
        simd::chargerRvb(px, in[0], in[1], in[2]);
        // (v - v) == 0 holds for finite lanes only.
        I8 actif = ((in[0] - in[0]) == zero) & ((in[1] - in[1]) == zero) & ((in[2] - in[2]) == zero);
        baseMatrice8(kRec2020VersProPhoto, in, pp);
        for (F8& c : pp) c = baseMax8(c, zero);
        // Huge finite values can overflow the conversion: leave them.
        actif &= ((pp[0] - pp[0]) == zero) & ((pp[1] - pp[1]) == zero) & ((pp[2] - pp[2]) == zero);
        if (simd::bitsVoies(actif) == 0) continue;
        // Idle lanes carry zeros, as in the four-pixel path.
        for (F8& c : pp) c = baseChoix8(actif, c, zero);
        baseTableTeinteSaturation8(pp[0], pp[1], pp[2], actif);
        if (rappel != nullptr) {
            float t[3][8];
            for (int c = 0; c < 3; ++c) std::memcpy(t[c], &pp[c], sizeof pp[c]);
            for (int l = 0; l < 8; ++l) {
                if (!actif[l]) continue;
                float q[3] = {t[0][l], t[1][l], t[2][l]};
                rappel(donnees, q);
                t[0][l] = q[0], t[1][l] = q[1], t[2][l] = q[2];
            }
            for (int c = 0; c < 3; ++c) std::memcpy(&pp[c], t[c], sizeof pp[c]);
        }
        // baseTonTeinteGardee in lanes.
        const F8 hi = baseMax8(baseMax8(pp[0], pp[1]), pp[2]);
        const F8 lo = baseMin8(baseMin8(pp[0], pp[1]), pp[2]);
        const F8 flo = baseTon8(ton, lo), fhi = baseTon8(ton, hi);
        const I8 ecart = hi > lo;
        for (F8& c : pp) c = baseChoix8(ecart, flo + (fhi - flo) * (c - lo) / (hi - lo), flo);
        F8 out[3];
        baseMatrice8(kProPhotoVersRec2020, pp, out);
        for (int c = 0; c < 3; ++c) out[c] = baseChoix8(actif, out[c], in[c]);
        simd::rangerRvb(px, out[0], out[1], out[2]);
    }
}

template <class Ton>
void baseRendu(ImageF32& image, const Ton& ton, RappelLook rappel, const void* donnees) {
    const std::size_t w = std::size_t(image.width);
    const bool huit = simd::niveau() >= simd::Niveau::avx2;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.row(y);
            std::size_t x = 0;
            if (huit) {
                baseRenduHuitAvx2(px, w / 8, ton, rappel, donnees);
                x = w / 8 * 8;
                px += 3 * x;
            }
            // Four pixels at a time: conversion per pixel, the table in lanes,
            // then the look and tone per pixel.
            for (; x < w; x += 4) {
                const int n = int(std::min<std::size_t>(4, w - x));
                simd::F4 R{}, G{}, B{};
                simd::I4 actif{};
                for (int l = 0; l < n; ++l) {
                    const float* q = px + 3 * l;
                    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) continue;
                    float pp[3];
                    baseMatrice(kRec2020VersProPhoto, q, pp);
                    for (float& c : pp) c = std::max(c, 0.0f);
                    // Huge finite values can overflow the conversion: leave them.
                    if (!std::isfinite(pp[0]) || !std::isfinite(pp[1]) || !std::isfinite(pp[2])) continue;
                    R[l] = pp[0], G[l] = pp[1], B[l] = pp[2];
                    actif[l] = -1;
                }
                baseTableTeinteSaturation4(R, G, B, actif);
                for (int l = 0; l < n; ++l) {
                    if (!actif[l]) continue;
                    float pp[3] = {R[l], G[l], B[l]};
                    if (rappel != nullptr) rappel(donnees, pp);
                    baseTonTeinteGardee(pp, ton);
                    baseMatrice(kProPhotoVersRec2020, pp, px + 3 * l);
                }
                px += 3 * n;
            }
        }
    });
}

}  // namespace

void baseTableHsvUnPixel(float* rgb) { baseTableTeinteSaturation(rgb); }

void baseTableHsvQuatre(float* r, float* g, float* b) {
    simd::F4 R = simd::load(r), G = simd::load(g), B = simd::load(b);
    baseTableTeinteSaturation4(R, G, B, simd::I4{-1, -1, -1, -1});
    simd::store(r, R), simd::store(g, G), simd::store(b, B);
}

float baseCurve(float x) {
    if (!(x > 0.0f) || !std::isfinite(x)) return x;
    if (x >= 1.0f) return 1.0f + (x - 1.0f) * 0.0053025475f;
    // x in (0, 1): the first point whose input exceeds x, from its cell on.
    int i = kBaseIndexCourbe.premier[std::min(int(x * 1024.0f), 1023)];
    while (i < kBaseCourbePoints - 1 && !(kBaseCourbeX[i] > x)) ++i;
    const float x0 = kBaseCourbeX[i - 1], x1 = kBaseCourbeX[i];
    const float y0 = kBaseCourbeY[i - 1], y1 = kBaseCourbeY[i];
    if (x1 == x0) return y1;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void applyBaseCurve(ImageF32& image) {
    const std::size_t n = std::size_t(image.width) * 3;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* p = image.row(y);
            for (std::size_t i = 0; i < n; ++i) p[i] = baseCurve(p[i]);
        }
    });
}

float renduBaseTon(float x) {
    if (!std::isfinite(x)) return x;
    if (x > 0.4760439f) return 0.85f + 0.14999998f * (1.0f - std::exp(-(x - 0.4760439f) * 0.5833018f / 0.14999998f));
    if (x < 0.001f) return x * 0.5365781f;
    const float a = std::pow(x, 1.43495f);
    return a * 1.10055f / (a + 0.101605f);
}

float renduBaseTonDaVinciPur(float x) {
    if (!std::isfinite(x)) return x;
    if (x <= 0.0f) return 0.0f;
    const float s = 6.474932f * x;
    const float u = std::log2(s / 0.18f);
    float b;
    if (u <= kBaseNoeudU[0]) {
        b = (s / 4.382985e-5f) * 0.0002136263f;
    } else if (u >= kBaseNoeudU[kBaseNoeuds - 1]) {
        b = 1.0f - 0.00038146973f * std::exp(-(u - 8.999941f) * 0.004853035f / 0.00038146973f);
    } else {
        const int i = basePremierSuperieur(kBaseNoeudU, kBaseNoeuds, u), j = i - 1;
        const float h = kBaseNoeudU[i] - kBaseNoeudU[j];
        const float t = (u - kBaseNoeudU[j]) / h, t2 = t * t, t3 = t2 * t;
        b = (2 * t3 - 3 * t2 + 1) * kBaseNoeudV[j] + (t3 - 2 * t2 + t) * h * kBaseNoeudM[j] +
            (-2 * t3 + 3 * t2) * kBaseNoeudV[i] + (t3 - t2) * h * kBaseNoeudM[i];
    }
    return std::pow(std::min(b, 1.0f), 2.4f);
}

float renduBaseTonDaVinci(float x) {
    if (!std::isfinite(x)) return x;
    if (x <= 0.0f) return 0.0f;
    return 0.65f * renduBaseTon(x) + 0.35f * renduBaseTonDaVinciPur(0.833369f * x);
}

void applyRenduBase(ImageF32& image, RappelLook rappel, const void* donnees) {
    applyRenduBase(image, CourbeRenduStandard, rappel, donnees);
}

void applyRenduBase(ImageF32& image, CourbeRenduBase courbe, RappelLook rappel, const void* donnees) {
    // The tones tabulated over [2^-9, 2^7), above the small step where the
    // standard tone's toe meets its power segment; built on first use.
    if (courbe == CourbeRenduDaVinci) {
        static const TableFonction davinci(renduBaseTonDaVinci, -9, 7);
        baseRendu(image, davinci, rappel, donnees);
    } else {
        static const TableFonction standard(renduBaseTon, -9, 7);
        baseRendu(image, standard, rappel, donnees);
    }
}

}  // namespace vantorel::engine::ops
