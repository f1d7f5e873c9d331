#include "merge/hdr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/compute/row_pool.h"

namespace vantorel::merge {

namespace {

inline float luminance(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

struct Grey {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> v;
};

Grey toGrey(const MergeImage& image) {
    Grey g{image.width, image.height, std::vector<uint8_t>(std::size_t(image.width) * image.height)};
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* src = image.pixels.data() + std::size_t(y) * image.width * 3;
            uint8_t* dst = g.v.data() + std::size_t(y) * image.width;
            for (int x = 0; x < image.width; ++x) {
                const float f = 255.0f * luminance(src + 3 * x) + 0.5f;
                // Compared in float first: a NaN or huge value never reaches the conversion.
                const int q = f >= 255.0f ? 255 : (f > 0.0f ? static_cast<int>(f) : 0);
                dst[x] = static_cast<uint8_t>(q);
            }
        }
    });
    return g;
}

Grey reduce(const Grey& s) {
    Grey r{std::max(1, s.w / 2), std::max(1, s.h / 2), {}};
    r.v.resize(std::size_t(r.w) * r.h);
    for (int y = 0; y < r.h; ++y) {
        const int y0 = std::min(2 * y, s.h - 1);
        const int y1 = std::min(2 * y + 1, s.h - 1);
        for (int x = 0; x < r.w; ++x) {
            const int x0 = std::min(2 * x, s.w - 1);
            const int x1 = std::min(2 * x + 1, s.w - 1);
            const int somme = s.v[std::size_t(y0) * s.w + x0] + s.v[std::size_t(y0) * s.w + x1] +
                              s.v[std::size_t(y1) * s.w + x0] + s.v[std::size_t(y1) * s.w + x1];
            r.v[std::size_t(y) * r.w + x] = static_cast<uint8_t>(somme / 4);
        }
    }
    return r;
}

int medianGrey(const Grey& g) {
    const std::size_t n = g.v.size();
    if (n == 0) return 128;
    std::size_t histo[256] = {};
    for (uint8_t v : g.v) ++histo[v];
    std::size_t cumul = 0;
    for (int v = 0; v < 256; ++v) {
        cumul += histo[v];
        if (cumul > n / 2) return v;
    }
    return 128;
}

// Per pixel: bit 0 the threshold bitmap, bit 1 the exclusion bitmap (1 = kept).
std::vector<uint8_t> bitmaps(const Grey& g) {
    const int med = medianGrey(g);
    std::vector<uint8_t> b(g.v.size());
    for (std::size_t i = 0; i < g.v.size(); ++i) {
        const int v = g.v[i];
        b[i] = static_cast<uint8_t>((v > med ? 1 : 0) | ((v < med - 4 || v > med + 4) ? 2 : 0));
    }
    return b;
}

int64_t shiftError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int dx, int dy) {
    const int ya = std::max(0, dy), yb = std::min(h, h + dy);
    const int xa = std::max(0, dx), xb = std::min(w, w + dx);
    if (ya >= yb || xa >= xb) return 0;
    std::atomic<int64_t> total{0};
    engine::parallelForRows(yb - ya, [&](int r0, int r1) {
        int64_t n = 0;
        for (int y = ya + r0; y < ya + r1; ++y) {
            const uint8_t* pa = a.data() + std::size_t(y) * w;
            const uint8_t* pb = b.data() + std::size_t(y - dy) * w;
            int compte = 0;
            for (int x = xa; x < xb; ++x) {
                const int va = pa[x], vb = pb[x - dx];
                compte += ((va & vb) >> 1) & ((va ^ vb) & 1);
            }
            n += compte;
        }
        total.fetch_add(n, std::memory_order_relaxed);
    }, engine::ParallelOptions{0, 1 << 16, w, 1});
    return total.load();
}

void searchLevel(const Grey& a, const Grey& b, int k, int levels, int& outDx, int& outDy) {
    int cx = 0, cy = 0;
    if (k < levels) {
        int dx = 0, dy = 0;
        searchLevel(reduce(a), reduce(b), k + 1, levels, dx, dy);
        cx = 2 * dx;
        cy = 2 * dy;
    }
    const std::vector<uint8_t> ba = bitmaps(a);
    const std::vector<uint8_t> bb = bitmaps(b);
    int64_t meilleure = std::numeric_limits<int64_t>::max();
    int bestX = cx, bestY = cy;
    for (int dy = cy - 1; dy <= cy + 1; ++dy) {
        for (int dx = cx - 1; dx <= cx + 1; ++dx) {
            const int64_t e = shiftError(ba, bb, a.w, a.h, dx, dy);
            if (e < meilleure) {
                meilleure = e;
                bestX = dx;
                bestY = dy;
            }
        }
    }
    outDx = bestX;
    outDy = bestY;
}

float exposureMedian(const MergeImage& image) {
    const std::size_t n = std::size_t(image.width) * image.height;
    std::size_t histo[256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const float l = std::min(luminance(image.pixels.data() + 3 * i), 1.0f);
        const float f = 255.0f * l + 0.5f;
        const int bin = f > 0.0f ? std::min(255, static_cast<int>(f)) : 0;
        ++histo[bin];
    }
    std::size_t cumul = 0;
    for (int v = 0; v < 256; ++v) {
        cumul += histo[v];
        if (cumul > n / 2) return static_cast<float>(v) / 255.0f;
    }
    return 0.5f;
}

void report(const MergeProgress& progress, const char* label, int32_t current, int32_t total) {
    if (progress) progress(label, current, total);
}

HdrMergeResult failure(std::string text) {
    HdrMergeResult r;
    r.error = std::move(text);
    return r;
}

// Fuses one sample position across the exposures; w and t are scratch arrays of n.
inline float fuseSample(const std::vector<const float*>& src, std::size_t i, const std::vector<double>& scale,
                        float deghost, float* w, float* t, float* tri) {
    const std::size_t n = src.size();
    int k = 0;
    for (std::size_t e = 0; e < n; ++e) {
        const float m = src[e][i];
        const float d = m - 0.5f;
        w[e] = (m > 0.002f && m < 0.985f) ? std::exp(-(d * d) / 0.23f) : 0.0f;
        t[e] = static_cast<float>(double(m) / scale[e]);
        if (w[e] > 0.0001f) tri[k++] = t[e];
    }
    float a = 0.0f;
    if (deghost > 0.0f && k > 2) {
        std::nth_element(tri, tri + k / 2, tri + k);
        a = tri[k / 2];
    }
    float s = 0.0f, v = 0.0f;
    for (std::size_t e = 0; e < n; ++e) {
        if (!(w[e] > 0.0001f)) continue;
        float we = w[e];
        if (a > 0.000001f && t[e] > 0.000001f) {
            const float l = std::log(t[e] / a);
            we *= std::exp(-2.0f * deghost * l * l);
        }
        s += we;
        v += we * t[e];
    }
    if (s > 0.000001f) return v / s;
    std::size_t j = 0;
    float ecart = std::numeric_limits<float>::infinity();
    for (std::size_t e = 0; e < n; ++e) {
        const float d = std::fabs(src[e][i] - 0.5f);
        if (d < ecart) {
            ecart = d;
            j = e;
        }
    }
    return static_cast<float>(double(src[j][i]) / scale[j]);
}

}  // namespace

int64_t packShift(int32_t dx, int32_t dy) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(dy)) << 32) |
                                static_cast<uint64_t>(static_cast<uint32_t>(dx)));
}

int32_t shiftX(int64_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed))); }

int32_t shiftY(int64_t packed) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed) >> 32));
}

int64_t alignMTB(const MergeImage& reference, const MergeImage& moving, int32_t maxLevels) {
    if (!isValid(reference) || !isValid(moving) || reference.width != moving.width ||
        reference.height != moving.height)
        return 0;
    const Grey a = toGrey(reference);
    const Grey b = toGrey(moving);
    int levels = 0;
    int w = a.w, h = a.h;
    while (levels < maxLevels && w > 16 && h > 16) {
        w /= 2;
        h /= 2;
        ++levels;
    }
    int dx = 0, dy = 0;
    searchLevel(a, b, 0, levels, dx, dy);
    return packShift(dx, dy);
}

MergeImage shiftImage(const MergeImage& image, int32_t dx, int32_t dy) {
    MergeImage out;
    if (!isValid(image)) return out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(image.pixels.size());
    const int w = image.width, h = image.height;
    engine::parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int64_t sy64 = std::clamp<int64_t>(int64_t(y) - dy, 0, h - 1);
            const float* src = image.pixels.data() + std::size_t(sy64) * w * 3;
            float* dst = out.pixels.data() + std::size_t(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                const std::size_t sx = static_cast<std::size_t>(std::clamp<int64_t>(int64_t(x) - dx, 0, w - 1));
                dst[3 * x] = src[3 * sx];
                dst[3 * x + 1] = src[3 * sx + 1];
                dst[3 * x + 2] = src[3 * sx + 2];
            }
        }
    });
    return out;
}

HdrMergeResult mergeHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                        const MergeProgress& progress, const CancelToken* cancel) {
    const std::size_t n = exposures.size();
    if (n < 2) return failure("la fusion HDR demande au moins deux poses");
    const MergeImage& premiere = exposures.front().image;
    for (const DecodedExposure& e : exposures) {
        if (!isValid(e.image) || e.image.width != premiere.width || e.image.height != premiere.height)
            return failure("les poses n'ont pas toutes les memes dimensions (bracketing incoherent)");
    }
    const int w = premiere.width, h = premiere.height;

    std::vector<float> medians(n);
    bool toutesConnues = true;
    for (std::size_t i = 0; i < n; ++i) {
        medians[i] = exposureMedian(exposures[i].image);
        toutesConnues = toutesConnues && exposures[i].exposureKnown;
    }
    std::vector<double> scale(n);
    for (std::size_t i = 0; i < n; ++i)
        scale[i] = toutesConnues ? exposures[i].exposure : std::max(double(medians[i]), 0.0001);
    std::size_t r = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (std::fabs(medians[i] - 0.45f) < std::fabs(medians[r] - 0.45f)) r = i;
    const double er = scale[r];
    for (double& e : scale) e /= er;

    HdrMergeResult result;
    result.offsets.assign(n, 0);
    const int32_t total = static_cast<int32_t>(n);
    report(progress, "Alignement des poses", 0, total);
    if (options.align) {
        for (std::size_t i = 0; i < n; ++i) {
            if (cancelRequested(cancel)) return failure(kAnnule);
            if (i == r) continue;
            const int64_t s = alignMTB(exposures[r].image, exposures[i].image, options.alignLevels);
            result.offsets[i] = s;
            if (s != 0) exposures[i].image = shiftImage(exposures[i].image, shiftX(s), shiftY(s));
            report(progress, "Alignement des poses", static_cast<int32_t>(i + 1), total);
        }
    }

    MergeImage out;
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * h * 3, 0.0f);
    report(progress, "Fusion des expositions", 0, h);
    std::vector<const float*> src(n);
    for (std::size_t i = 0; i < n; ++i) src[i] = exposures[i].image.pixels.data();
    const float deghost = options.deghost;
    try {
        engine::ScopedRowCancel arret(cancel);
        engine::parallelForRows(h, [&](int y0, int y1) {
            std::vector<float> poids(n), radiance(n), tri(n);
            for (int y = y0; y < y1; ++y) {
                const std::size_t debut = std::size_t(y) * w * 3;
                const std::size_t fin = debut + std::size_t(w) * 3;
                for (std::size_t i = debut; i < fin; ++i)
                    out.pixels[i] = fuseSample(src, i, scale, deghost, poids.data(), radiance.data(), tri.data());
            }
        });
    } catch (const engine::RowsCancelled&) {
        return failure(kAnnule);
    }
    if (cancelRequested(cancel)) return failure(kAnnule);

    report(progress, "Normalisation", 0, 0);
    const std::size_t count = std::size_t(w) * h;
    std::vector<float> lum(count);
    engine::parallelForRows(h, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * w; i < std::size_t(y1) * w; ++i)
            lum[i] = luminance(out.pixels.data() + 3 * i);
    });
    const auto position = [&](float q) {
        return static_cast<std::size_t>(std::floor(static_cast<float>(count - 1) * q));
    };
    const std::size_t iHi = std::min(position(0.995f), count - 1);
    const std::size_t iLo = std::min(position(0.001f), iHi);
    std::nth_element(lum.begin(), lum.begin() + static_cast<std::ptrdiff_t>(iHi), lum.end());
    const float pHi = lum[iHi];
    std::nth_element(lum.begin(), lum.begin() + static_cast<std::ptrdiff_t>(iLo),
                     lum.begin() + static_cast<std::ptrdiff_t>(iHi));
    const float pLo = lum[iLo];
    lum = {};
    const float s = (options.normalise && pHi > 0.000001f) ? 1.0f / pHi : 1.0f;
    if (s != 1.0f) {
        engine::parallelForRows(h, [&](int y0, int y1) {
            for (std::size_t i = std::size_t(y0) * w * 3; i < std::size_t(y1) * w * 3; ++i) out.pixels[i] *= s;
        });
    }
    result.dynamicRangeEv = (pLo > 0.000000001f && pHi > pLo) ? std::log2(pHi / pLo) : 0.0f;
    result.ok = true;
    result.image = std::move(out);
    result.referenceIndex = static_cast<int32_t>(r);
    report(progress, "Fusion HDR terminee", 1, 1);
    return result;
}

MergeOutput fuseHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                    const MergeProgress& progress, const CancelToken* cancel) {
    MergeOutput out;
    if (!exposures.empty()) {
        out.reference = metadataCopy(exposures.front());
    }
    HdrMergeResult r = mergeHdr(std::move(exposures), options, progress, cancel);
    if (!r.ok) {
        out.error = std::move(r.error);
        return out;
    }
    out.ok = true;
    out.image = std::move(r.image);
    out.referenceIndex = r.referenceIndex;
    out.dynamicRangeEv = r.dynamicRangeEv;
    return out;
}

}  // namespace vantorel::merge
