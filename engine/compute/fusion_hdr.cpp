/*
 * Merges bracketed exposures sample by sample, in a plain loop and in a lane form that replaces
 * each branch by a mask and a select. The public entry takes the plain loop at the scalar level or
 * when the exposure count does not fit the fixed lane arrays; otherwise it computes the inverse
 * scales once and runs the widest form the level allows. Both forms must change together: they
 * share thresholds, median rank and tie rules.
 */
#include "engine/compute/fusion_hdr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/compute/fast_math.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// The lane forms hold every exposure in registers or on the stack; longer
// brackets take the plain loop.
constexpr int kPosesVoies = 16;

// w, t and tri are scratch arrays of n floats each, overwritten for every sample.
float echantillonPlain(const PosesHdr& p, std::size_t i, float* w, float* t, float* tri) {
    const int n = p.n;
    int k = 0;
    for (int e = 0; e < n; ++e) {
        const float m = p.echantillons[e][i];
        const float d = m - 0.5f;
        w[e] = (m > 0.002f && m < 0.985f) ? std::exp(-(d * d) / 0.23f) : 0.0f;
        t[e] = static_cast<float>(double(m) / p.echelles[e]);
        // A weight inside the range is about 0.34 or more, so this threshold only separates kept
        // samples from those set to zero. A NaN fails both range comparisons and is dropped too.
        if (w[e] > 0.0001f) tri[k++] = t[e];
    }
    float a = 0.0f;
    if (p.deghost > 0.0f && k > 2) {
        // Only tri is reordered; t stays in exposure order for the loop below. For k = 4 this
        // picks index 2, the upper of the two middle radiances.
        std::nth_element(tri, tri + k / 2, tri + k);
        a = tri[k / 2];
    }
    float s = 0.0f, v = 0.0f;
    for (int e = 0; e < n; ++e) {
        if (!(w[e] > 0.0001f)) continue;
        float we = w[e];
        // Keeps the logarithm away from zero and negative values; a is also 0 when no median was
        // taken. With deghost 1, a radiance twice the median has its weight multiplied by exp(-2 x
        // 0.48), about 0.38.
        if (a > 0.000001f && t[e] > 0.000001f) {
            const float l = std::log(t[e] / a);
            we *= std::exp(-2.0f * p.deghost * l * l);
        }
        s += we;
        v += we * t[e];
    }
    if (s > 0.000001f) return v / s;
    int j = 0;
    float ecart = std::numeric_limits<float>::infinity();
    for (int e = 0; e < n; ++e) {
        const float d = std::fabs(p.echantillons[e][i] - 0.5f);
        // The strict comparison keeps the earliest exposure on a tie, and leaves j at 0 when every
        // sample is NaN.
        if (d < ecart) {
            ecart = d;
            j = e;
        }
    }
    return static_cast<float>(double(p.echantillons[j][i]) / p.echelles[j]);
}

template <class V>
ARL_SIMD_INLINE V absVoies(V v) {
    // Clears the sign bit of each float lane.
    return fastmath::bits<V>(fastmath::bitsOf(v) & 0x7fffffff);
}

// The samples [i, i + lanes) of the planes src (inv: the scales' inverses).
// Kept lanes hold all bits set in ok; the median is the kept radiance whose
// rank (ties by exposure order) is k / 2, as nth_element picks it.
template <class V>
ARL_SIMD_INLINE V fusionVoies(const float* const* src, std::size_t i, const float* inv, int n, float g2,
                              bool fantomes) {
    using I = fastmath::IntOf<V>;
    V t[kPosesVoies], q[kPosesVoies];
    I ok[kPosesVoies];
    I k = {};
    V ecart = fastmath::bc<V>(std::numeric_limits<float>::infinity());
    V repli = {};
    for (int e = 0; e < n; ++e) {
        const V m = simd::chargerVoies<V>(src[e] + i);
        ok[e] = (m > 0.002f) & (m < 0.985f);
        // A true comparison lane is -1 as an integer, so subtracting the mask counts one more kept
        // sample.
        k -= ok[e];
        const V d = m - 0.5f;
        // The exponent is stored, not the weight, so that the ghost term can be added to it before
        // the single exp.
        q[e] = (d * d) * (-1.0f / 0.23f);
        t[e] = m * inv[e];
        // Starting from exposure 0 gives lanes that hold only NaN the same fallback as j = 0 in
        // the plain loop.
        if (e == 0) repli = t[0];
        const V ad = absVoies(d);
        const I plusPres = ad < ecart;
        ecart = simd::select<V>(plusPres, ad, ecart);
        repli = simd::select<V>(plusPres, t[e], repli);
    }
    if (fantomes) {
        const I moitie = k >> 1;
        V a = {};
        for (int e = 0; e < n; ++e) {
            I rang = {};
            for (int j = 0; j < n; ++j) {
                // Equal radiances are ordered by exposure, so no two kept samples share a rank and
                // one at most matches moitie. For kept radiances 3, 1, 3 the ranks are 1, 0, 2 and
                // moitie is 1, so the first 3 is the median.
                const I avant = j < e ? (t[j] <= t[e]) : (t[j] < t[e]);
                rang -= ok[j] & avant;
            }
            a = simd::select<V>(ok[e] & (rang == moitie), t[e], a);
        }
        // Lanes with two kept samples or fewer get a median of 0, which turns the ghost weight off
        // for them.
        a = simd::select<V>(k > 2, a, fastmath::bc<V>(0.0f));
        const I avecMediane = a > 0.000001f;
        // Both sides of a select are computed, so lanes without a median divide by 1 instead of 0.
        const V ra = fastmath::bc<V>(1.0f) / simd::select<V>(avecMediane, a, fastmath::bc<V>(1.0f));
        for (int e = 0; e < n; ++e) {
            const I pondere = avecMediane & (t[e] > 0.000001f) & ok[e];
            // A ratio of 1 has a zero logarithm, which leaves the exponent of unweighted samples
            // as it was.
            const V x = simd::select<V>(pondere, t[e] * ra, fastmath::bc<V>(1.0f));
            // Multiplying by ln 2 turns the base-2 logarithm into the natural one.
            const V l = fastmath::log2Positif(x) * 0.6931471805599453f;
            q[e] = q[e] - g2 * (l * l);
        }
    }
    V s = {}, v = {};
    for (int e = 0; e < n; ++e) {
        // Dropped samples add nothing, even where their radiance is NaN or infinite.
        const V w = fastmath::exp(q[e]);
        s += simd::select<V>(ok[e], w, fastmath::bc<V>(0.0f));
        v += simd::select<V>(ok[e], w * t[e], fastmath::bc<V>(0.0f));
    }
    const I pese = s > 0.000001f;
    return simd::select<V>(pese, v / simd::select<V>(pese, s, fastmath::bc<V>(1.0f)), repli);
}

// Each block is fully loaded before it is stored, so out may be one of the planes. With eight
// lanes, 10 samples make one full block and a rest of r = 2.
template <class V>
ARL_SIMD_INLINE void fusionPlage(const PosesHdr& p, const float* inv, std::size_t debut, std::size_t fin,
                                 float* out) {
    constexpr std::size_t L = sizeof(V) / sizeof(float);
    const float g2 = 2.0f * p.deghost;
    const bool fantomes = p.deghost > 0.0f;
    std::size_t i = debut;
    for (; i + L <= fin; i += L)
        simd::rangerVoies(out + i, fusionVoies<V>(p.echantillons, i, inv, p.n, g2, fantomes));
    if (i == fin) return;
    // The last samples in lanes padded with mid-grey.
    float reste[kPosesVoies][L];
    const float* plans[kPosesVoies];
    const std::size_t r = fin - i;
    for (int e = 0; e < p.n; ++e) {
        // The padding keeps loads from running past fin. Its lanes are blended like the others,
        // but only the first r results are copied out.
        std::fill_n(reste[e], L, 0.5f);
        std::memcpy(reste[e], p.echantillons[e] + i, r * sizeof(float));
        plans[e] = reste[e];
    }
    float sortie[L];
    simd::rangerVoies(sortie, fusionVoies<V>(plans, 0, inv, p.n, g2, fantomes));
    std::memcpy(out + i, sortie, r * sizeof(float));
}

void fusionQuatre(const PosesHdr& p, const float* inv, std::size_t debut, std::size_t fin, float* out) {
    fusionPlage<simd::F4>(p, inv, debut, fin, out);
}

#if ARL_SIMD_X86
ARL_SIMD_AVX2 void fusionHuit(const PosesHdr& p, const float* inv, std::size_t debut, std::size_t fin, float* out) {
    fusionPlage<simd::F8>(p, inv, debut, fin, out);
}
#endif

}  // namespace

void fusionnerHdrPlain(const PosesHdr& poses, std::size_t debut, std::size_t fin, float* out) {
    // One allocation holds the three scratch arrays of n floats, reused for the whole range.
    std::vector<float> w(std::size_t(std::max(poses.n, 1)) * 3);
    for (std::size_t i = debut; i < fin; ++i)
        out[i] = echantillonPlain(poses, i, w.data(), w.data() + poses.n, w.data() + 2 * poses.n);
}

void fusionnerHdr(const PosesHdr& poses, std::size_t debut, std::size_t fin, float* out) {
    const simd::Niveau niveau = simd::niveau();
    if (niveau == simd::Niveau::scalaire || poses.n < 1 || poses.n > kPosesVoies) {
        fusionnerHdrPlain(poses, debut, fin, out);
        return;
    }
    float inv[kPosesVoies];
    // The division is done in double and rounded to float once, so the lanes only need a
    // multiplication.
    for (int e = 0; e < poses.n; ++e) inv[e] = static_cast<float>(1.0 / poses.echelles[e]);
#if ARL_SIMD_X86
    if (niveau >= simd::Niveau::avx2) {
        fusionHuit(poses, inv, debut, fin, out);
        return;
    }
#endif
    fusionQuatre(poses, inv, debut, fin, out);
}

}  // namespace vantorel::engine
