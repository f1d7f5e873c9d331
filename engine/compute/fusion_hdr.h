#pragma once
// The per-sample blend of an HDR merge: for each sample position, across the
// exposures, the mid-tone weight exp(−(m − 0.5)² / 0.23) of the samples in
// (0.002, 0.985), times exp(−2 g ln²(t / a)) against the median a of the
// kept radiances t = m / scale when more than two are kept (ghosts), then
// the weighted mean of t; where nothing is kept, the radiance of the sample
// nearest 0.5. Any thread.
//
// Forms: at the scalaire level the plain loop (std::exp, std::log, the
// radiance divided in double); at sse and avx2 four or eight samples in the
// lanes with the engine's fast exp and log2 (engine/compute/fast_math.h),
// both weights in one exp (the mid-tone exponent times 1 / 0.23), log2 of
// t / a, the radiance multiplied by the scale's float inverse, the median
// by ranks. The lane forms give the same bits at both levels and stay
// within 1e-5 relative of the plain loop (a weighted mean of weights each
// within 1e-6; below 5e-7 measured on brackets and on unrelated samples);
// the merged image is neither stored byte for byte nor hashed.

#include <cstddef>

namespace vantorel::engine {

struct PosesHdr {
    const float* const* echantillons = nullptr;  // one plane per exposure, the same layout
    const double* echelles = nullptr;           // each exposure's scale, the reference's 1
    int n = 0;
    float deghost = 0;  // 0: no ghost weight
};

// out[i] for i in [debut, fin), at the process's vector level. out may be
// one of the planes: each sample is read before it is written.
void fusionnerHdr(const PosesHdr& poses, std::size_t debut, std::size_t fin, float* out);

// The plain loop alone, whatever the level (the reference of the lane forms).
void fusionnerHdrPlain(const PosesHdr& poses, std::size_t debut, std::size_t fin, float* out);

}  // namespace vantorel::engine
