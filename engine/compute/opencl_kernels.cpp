// The OpenCL C library of the GPU backend, built when the backend is created.
// Every kernel repeats the single-precision operations of its CPU twin in the
// same order (contraction off, no fast-math), so results agree to rounding.

#include "engine/compute/opencl_params.h"

namespace vantorel::compute {

// The returned pointer refers to a string literal, so it stays valid for the whole run and the
// caller must not free it or write to it. The kernels in the text take KP, MixKP or TonalKP by
// value. Every field in these structs is four bytes wide and no padding falls between them, so the
// bytes bound as the argument must have the same field order and total size: 28 bytes for the
// seven fields of KP, 148 for MixKP with its four arrays of eight. Reordering fields on one side
// only still builds, but the kernels then read wrong values.
const char* openClKernelSource() {
    // The raw literal keeps line breaks and backslashes as written, which the directives and the
    // continued lines of BOX_V_EACH and TONAL_PIXEL need. Kernels skip ids past w or h, so a
    // global size rounded up to whole groups writes nothing outside the image. boxVSlideSeg cuts a
    // column into runs of ceil(h / seg) rows, each restarted from a direct sum: h = 10 and seg = 4
    // give starts 0, 3, 6 and 9, the last run holding one row. lutSample needs tables of at least
    // two entries: v = 1 gives j = n - 2 and f = 1, so it reads the last entry without passing the
    // end.
    return R"CLC(
#pragma OPENCL FP_CONTRACT OFF

typedef struct {
    uint w; uint h; int radius; float s; float t2; float g2; uint seg;
} KP;

typedef struct {
    uint w; uint h; uint flat;
    float vib; float satGain;
    float hue[8]; float sat[8]; float lum[8]; float adj[8];
} MixKP;

typedef struct {
    uint w; uint h; uint flags; uint lutSize;
    float gain; float contrast; float highlights; float shadows; float blackPoint; float whitePoint;
    float shadowSplit; float highlightSplit; float expo; float midGrey; float plage;
    float shoulderKnee; float shoulderMax;
    float v7GenouOmbres; float v7GenouHautes; float v7CHautes; float v7COmbres; float v7Pivot;
    float v7Cw; float v7Cb; float v7InvHaut; float v7InvBas; float v7PartLineaire;
} TonalKP;

// std::max, std::min and std::clamp of the CPU code, NaN included.
float mx2(float a, float b) { return a < b ? b : a; }
float mn2(float a, float b) { return b < a ? b : a; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float smooth01(float t) { t = clampf(t, 0.0f, 1.0f); return t * t * (3.0f - 2.0f * t); }
float luma709(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// ---- Blurs and the neighbourhood stages ----

__kernel void gaussH(__global const float* in, __global float* out, KP p, __global const float* wt) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    __global const float* s = in + (size_t)y * p.w;
    int last = (int)p.w - 1;
    float acc = wt[0] * s[x];
    for (int k = 1; k <= p.radius; ++k) acc = fma(wt[k], s[max(x - k, 0)] + s[min(x + k, last)], acc);
    out[(size_t)y * p.w + x] = acc;
}

__kernel void gaussV(__global const float* in, __global float* out, KP p, __global const float* wt) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    int last = (int)p.h - 1;
    float acc = wt[0] * in[(size_t)y * p.w + x];
    for (int k = 1; k <= p.radius; ++k)
        acc = fma(wt[k], in[(size_t)max(y - k, 0) * p.w + x] + in[(size_t)min(y + k, last) * p.w + x], acc);
    out[(size_t)y * p.w + x] = acc;
}

__kernel void boxH(__global const float* in, __global float* out, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    __global const float* s = in + (size_t)y * p.w;
    float sum = 0.0f;
    for (int k = -p.radius; k <= p.radius; ++k) sum += s[clampi(x + k, 0, (int)p.w - 1)];
    out[(size_t)y * p.w + x] = sum * (1.0f / (float)(2 * p.radius + 1));
}

__kernel void boxV(__global const float* in, __global float* out, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    float sum = 0.0f;
    for (int k = -p.radius; k <= p.radius; ++k) sum += in[(size_t)clampi(y + k, 0, (int)p.h - 1) * p.w + x];
    out[(size_t)y * p.w + x] = sum * (1.0f / (float)(2 * p.radius + 1));
}

__kernel void coring(__global const float* Y, __global const float* blur, __global float* out, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = (size_t)y * p.w + x;
    float v = Y[i];
    float d = v - blur[i];
    float d2 = d * d;
    out[i] = v - p.s * (1.0f - d2 / (d2 + p.t2)) * d;
}

__kernel void rgb2lum(__global const float* rgb, __global float* out, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = (size_t)y * p.w + x;
    out[i] = luma709(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

__kernel void decompose(__global const float* rgb, __global float* Y, __global float* cr, __global float* cg,
                        __global float* cb, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = (size_t)y * p.w + x;
    float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    float l = luma709(r, g, b);
    Y[i] = l;
    cr[i] = r - l;
    cg[i] = g - l;
    cb[i] = b - l;
}

__kernel void recompose(__global const float* Y, __global const float* cr, __global const float* cg,
                        __global const float* cb, __global float* rgb, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = (size_t)y * p.w + x;
    float l = Y[i];
    rgb[3 * i] = clampf(l + cr[i], 0.0f, 1.0f);
    rgb[3 * i + 1] = clampf(l + cg[i], 0.0f, 1.0f);
    rgb[3 * i + 2] = clampf(l + cb[i], 0.0f, 1.0f);
}

// One row, the sliding sum of the CPU horizontal pass.
__kernel void boxHSlide(__global const float* in, __global float* out, KP p) {
    int y = get_global_id(0);
    if (y >= (int)p.h) return;
    int w = (int)p.w, r = p.radius;
    __global const float* s = in + (size_t)y * p.w;
    __global float* o = out + (size_t)y * p.w;
    float inv = 1.0f / (float)(2 * r + 1);
    float sum = 0.0f;
    for (int k = -r; k <= r; ++k) sum += s[clampi(k, 0, w - 1)];
    for (int x = 0; x < w; ++x) {
        o[x] = sum * inv;
        sum += s[min(x + r + 1, w - 1)] - s[max(x - r, 0)];
    }
}

// Rows [y0, y1) of column x: starts from the direct clamped sum around y0,
// then slides as the CPU vertical pass.
void boxVSlideRange(__global const float* in, __global float* out, int x, int y0, int y1, KP p) {
    int w = (int)p.w, h = (int)p.h, r = p.radius;
    float inv = 1.0f / (float)(2 * r + 1);
    float sum = 0.0f;
    for (int k = -r; k <= r; ++k) sum += in[(size_t)clampi(y0 + k, 0, h - 1) * w + x];
    for (int y = y0; y < y1; ++y) {
        out[(size_t)y * w + x] = sum * inv;
        sum += in[(size_t)min(y + r + 1, h - 1) * w + x] - in[(size_t)max(y - r, 0) * w + x];
    }
}

__kernel void boxVSlide(__global const float* in, __global float* out, KP p) {
    int x = get_global_id(0);
    if (x >= (int)p.w) return;
    boxVSlideRange(in, out, x, 0, (int)p.h, p);
}

__kernel void boxVSlideSeg(__global const float* in, __global float* out, KP p) {
    int x = get_global_id(0), j = get_global_id(1);
    if (x >= (int)p.w) return;
    int S = max((int)p.seg, 1), h = (int)p.h;
    int L = (h + S - 1) / S;
    int y0 = j * L;
    if (j >= S || y0 >= h) return;
    boxVSlideRange(in, out, x, y0, min(y0 + L, h), p);
}

// Column x of hb slid down as the CPU vertical pass; BODY sees the mean box
// of row y at index i.
#define BOX_V_EACH(BODY)                                                               \
    int x = get_global_id(0);                                                          \
    if (x >= (int)p.w) return;                                                         \
    int w = (int)p.w, h = (int)p.h, r = p.radius;                                      \
    float inv = 1.0f / (float)(2 * r + 1);                                             \
    float sum = 0.0f;                                                                  \
    for (int k = -r; k <= r; ++k) sum += hb[(size_t)clampi(k, 0, h - 1) * w + x];      \
    for (int y = 0; y < h; ++y) {                                                      \
        size_t i = (size_t)y * w + x;                                                  \
        float box = sum * inv;                                                         \
        sum += hb[(size_t)min(y + r + 1, h - 1) * w + x] - hb[(size_t)max(y - r, 0) * w + x]; \
        BODY                                                                           \
    }

__kernel void boxVBlend(__global const float* hb, __global float* c, KP p) {
    BOX_V_EACH({ float v = c[i]; c[i] = v + p.s * (box - v); })
}

__kernel void boxVCoring(__global const float* hb, __global float* Y, KP p) {
    BOX_V_EACH({
        float v = Y[i];
        float d = v - box;
        float d2 = d * d;
        float den = d2 + p.t2;
        if (den > 0.0f) Y[i] = v - p.s * (1.0f - d2 / den) * d;
    })
}

__kernel void boxVSharpen(__global const float* hb, __global float* Y, KP p) {
    BOX_V_EACH({
        float v = Y[i];
        float d = v - box;
        float d2 = d * d;
        float mask = p.t2 > 0.0f ? d2 / (d2 + p.t2) : 1.0f;
        Y[i] = clampf(v + p.s * mask * d, 0.0f, 1.0f);
    })
}

__kernel void presenceApply(__global const float* Y, __global const float* bT, __global const float* bC,
                            __global const float* rgbIn, __global float* rgbOut, KP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = (size_t)y * p.w + x;
    float l = Y[i];
    float delta;
    if (p.s != 0.0f && p.g2 != 0.0f)
        delta = p.s * (l - bT[i]) + p.g2 * (l - bC[i]);
    else if (p.s != 0.0f)
        delta = p.s * (l - bT[i]);
    else
        delta = p.g2 * (l - bC[i]);
    delta = clampf(delta, -0.35f, 0.35f);
    float fade = smooth01(l / 0.15f) * (1.0f - smooth01((l - 0.85f) / 0.15f));
    float r = rgbIn[3 * i], g = rgbIn[3 * i + 1], b = rgbIn[3 * i + 2];
    rgbOut[3 * i] = clampf(r + delta * fade, 0.0f, 1.0f);
    rgbOut[3 * i + 1] = clampf(g + delta * fade, 0.0f, 1.0f);
    rgbOut[3 * i + 2] = clampf(b + delta * fade, 0.0f, 1.0f);
}

// ---- Transpositions: w x h plane to h x w through a padded tile ----

__kernel __attribute__((reqd_work_group_size(32, 8, 1)))
void transposePlane(__global const float* in, __global float* out, KP p) {
    __local float tile[32][33];
    int tx = get_local_id(0), ty = get_local_id(1);
    int bx = get_group_id(0) * 32, by = get_group_id(1) * 32;
    for (int j = 0; j < 32; j += 8) {
        int x = bx + tx, y = by + ty + j;
        if (x < (int)p.w && y < (int)p.h) tile[ty + j][tx] = in[(size_t)y * p.w + x];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int j = 0; j < 32; j += 8) {
        int x = by + tx, y = bx + ty + j;  // out is h wide, w high
        if (x < (int)p.h && y < (int)p.w) out[(size_t)y * p.h + x] = tile[tx][ty + j];
    }
}

// The same tile with the loop step taken from the group height; bit 0 of
// radius: the group grid comes with its axes swapped.
__kernel void transposePlaneV(__global const float* in, __global float* out, KP p) {
    __local float tile[32][33];
    int tx = get_local_id(0), ty = get_local_id(1);
    int step = get_local_size(1);
    int gx = get_group_id(0), gy = get_group_id(1);
    if (p.radius & 1) { int t = gx; gx = gy; gy = t; }
    int bx = gx * 32, by = gy * 32;
    for (int j = 0; j < 32; j += step) {
        int x = bx + tx, y = by + ty + j;
        if (x < (int)p.w && y < (int)p.h) tile[ty + j][tx] = in[(size_t)y * p.w + x];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int j = 0; j < 32; j += step) {
        int x = by + tx, y = bx + ty + j;
        if (x < (int)p.h && y < (int)p.w) out[(size_t)y * p.h + x] = tile[tx][ty + j];
    }
}

__kernel __attribute__((reqd_work_group_size(32, 8, 1)))
void transposePlane64(__global const float* in, __global float* out, KP p) {
    __local float tile[64][65];
    int tx = get_local_id(0), ty = get_local_id(1);
    int bx = get_group_id(0) * 64, by = get_group_id(1) * 64;
    for (int c = 0; c < 64; c += 32)
        for (int j = 0; j < 64; j += 8) {
            int x = bx + tx + c, y = by + ty + j;
            if (x < (int)p.w && y < (int)p.h) tile[ty + j][tx + c] = in[(size_t)y * p.w + x];
        }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int c = 0; c < 64; c += 32)
        for (int j = 0; j < 64; j += 8) {
            int x = by + tx + c, y = bx + ty + j;
            if (x < (int)p.h && y < (int)p.w) out[(size_t)y * p.h + x] = tile[tx + c][ty + j];
        }
}

// ---- Colour mixers ----

constant float kHslCentres[8] = {0.0f, 30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 285.0f, 315.0f};
constant float kHslNext[8] = {30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 285.0f, 315.0f, 360.0f};

void rgbToHsl(float r, float g, float b, float* h, float* s, float* l) {
    float hi = mx2(r, mx2(g, b));
    float lo = mn2(r, mn2(g, b));
    float d = hi - lo;
    float li = (hi + lo) * 0.5f;
    float hu = 0.0f, sa = 0.0f;
    if (d > 1e-6f) {
        sa = li > 0.5f ? d / mx2(1e-6f, 2.0f - hi - lo) : d / mx2(1e-6f, hi + lo);
        if (hi == r)
            hu = (g - b) / d + (g < b ? 6.0f : 0.0f);
        else if (hi == g)
            hu = (b - r) / d + 2.0f;
        else
            hu = (r - g) / d + 4.0f;
        hu *= 60.0f;
    }
    *h = hu;
    *s = clampf(sa, 0.0f, 1.0f);
    *l = clampf(li, 0.0f, 1.0f);
}

float hslHueChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

// fmod(fmod(h, 360) + 360, 360) / 360 as the CPU forms compute it.
float hslTurns(float h) {
    float a = (h > -360.0f && h < 360.0f) ? h : fmod(h, 360.0f);
    float b = a + 360.0f;
    float c = b >= 360.0f ? (b >= 720.0f ? b - 720.0f : b - 360.0f) : b;
    return c / 360.0f;
}

void hslToRgb(float hue, float sat, float lig, float* r, float* g, float* b) {
    float h = hslTurns(hue);
    float s = clampf(sat, 0.0f, 1.0f);
    float l = clampf(lig, 0.0f, 1.0f);
    if (s <= 1e-6f) { *r = *g = *b = l; return; }
    float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    float p = 2.0f * l - q;
    *r = hslHueChannel(p, q, h + 1.0f / 3.0f);
    *g = hslHueChannel(p, q, h);
    *b = hslHueChannel(p, q, h - 1.0f / 3.0f);
}

float hslWrap(float x) {
    float r;
    if (x >= 0.0f && x < 360.0f) r = x;
    else if (x >= 360.0f && x < 720.0f) r = x - 360.0f;
    else r = fmod(x, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

// Band pair (i, j) and smoothstep weight u of a wrapped hue.
int hslBand(float h, float* u) {
    int i = 0;
    for (int k = 1; k < 7; ++k)
        if (h >= kHslCentres[k]) i = k;
    if (h >= 315.0f) i = 7;
    float t = (h - kHslCentres[i]) / (kHslNext[i] - kHslCentres[i]);
    *u = t * t * (3.0f - 2.0f * t);
    return i;
}

__kernel void hslMix(__global const float* in, __global float* out, MixKP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = 3 * ((size_t)y * p.w + x);
    float r = in[i], g = in[i + 1], b = in[i + 2];
    float chroma = mx2(r, mx2(g, b)) - mn2(r, mn2(g, b));
    float h, s, l;
    rgbToHsl(r, g, b, &h, &s, &l);
    float g0 = mn2(chroma / 0.08f, 1.0f);
    float wgt = g0 * g0 * (3.0f - 2.0f * g0);
    float u;
    int band = hslBand(hslWrap(h), &u);
    float ru = 1.0f - u;
    int nb = (band + 1) & 7;
    float dh = wgt * (ru * p.hue[band] + u * p.hue[nb]);
    float ds = wgt * (ru * p.sat[band] + u * p.sat[nb]);
    float dl = wgt * (ru * p.lum[band] + u * p.lum[nb]);
    if (chroma < 1e-4f || (dh == 0.0f && ds == 0.0f && dl == 0.0f)) {
        out[i] = r; out[i + 1] = g; out[i + 2] = b;
        return;
    }
    float h2 = hslWrap(h + 30.0f * dh);
    float k = 0.9f * dl;
    float s2 = clamp01(s * (1.0f + ds));
    float l2 = clamp01((1.0f + k) * l / (1.0f + k * l));
    float nr, ng, nbl;
    hslToRgb(h2, s2, l2, &nr, &ng, &nbl);
    out[i] = clamp01(nr); out[i + 1] = clamp01(ng); out[i + 2] = clamp01(nbl);
}

__kernel void satVib(__global const float* in, __global float* out, MixKP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = 3 * ((size_t)y * p.w + x);
    float h, s, l;
    rgbToHsl(in[i], in[i + 1], in[i + 2], &h, &s, &l);
    if (p.vib != 0.0f) {
        float k = 0.0f;
        if (h > 15.0f && h < 25.0f) { float up = (h - 15.0f) / 10.0f; k = up * up * (3.0f - 2.0f * up); }
        if (h >= 25.0f && h <= 40.0f) k = 1.0f;
        if (h > 40.0f && h < 50.0f) { float dn = (50.0f - h) / 10.0f; k = dn * dn * (3.0f - 2.0f * dn); }
        float gk = 1.0f - 0.7f * k;
        if (s > 0.0f) s = s * (1.0f + p.vib * (1.0f - s) * gk);
    }
    s = clamp01(s * p.satGain);
    float r, g, b;
    hslToRgb(h, s, l, &r, &g, &b);
    out[i] = clamp01(r); out[i + 1] = clamp01(g); out[i + 2] = clamp01(b);
}

__kernel void bwMix(__global const float* in, __global float* out, MixKP p) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= (int)p.w || y >= (int)p.h) return;
    size_t i = 3 * ((size_t)y * p.w + x);
    float r = in[i], g = in[i + 1], b = in[i + 2];
    float gray = fma(b, 0.0722f, fma(r, 0.2126f, g * 0.7152f));
    if (p.flat == 0) {
        float chroma = mx2(r, mx2(g, b)) - mn2(r, mn2(g, b));
        if (chroma > 1e-4f) {
            float h, s, l;
            rgbToHsl(r, g, b, &h, &s, &l);
            float u;
            int band = hslBand(hslWrap(h), &u);
            float a = (1.0f - u) * p.adj[band] + u * p.adj[(band + 1) & 7];
            gray = gray + 0.6f * a * chroma;
        }
    }
    float v = clamp01(gray);
    out[i] = v; out[i + 1] = v; out[i + 2] = v;
}

// ---- Tonal stages, in place on interleaved RGB ----

#define TONAL_PIXEL                                        \
    int x = get_global_id(0), y = get_global_id(1);        \
    if (x >= (int)p.w || y >= (int)p.h) return;            \
    size_t i = 3 * ((size_t)y * p.w + x);

__kernel void toneExposure(__global float* rgb, TonalKP p) {
    TONAL_PIXEL
    for (int c = 0; c < 3; ++c) {
        float v = rgb[i + c] * p.gain;
        if ((p.flags & 1u) == 0) {
            if (v > 0.85f) v = 0.85f + 0.25f * (1.0f - exp(-4.0f * (v - 0.85f)));
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
        rgb[i + c] = v;
    }
}

// k (1 - (1 - min(t, 1))^(1 / k)) when compressing, else t + push t^2 (1 - t).
float toneShape(float t, int compress, float k, float push) {
    if (compress) return k * (1.0f - pow(1.0f - mn2(t, 1.0f), 1.0f / k));
    return t + push * (t * t) * (1.0f - t);
}

float tonePivot(float t, float c, float a) {
    if (t <= 1.0f) return t + c * (a * t + (1.0f - a) * (t * t));
    return (1.0f + c) + mx2(1.0f + c * (a + 2.0f * (1.0f - a)), 0.0f) * (t - 1.0f);
}

__kernel void toneBasic(__global float* rgb, TonalKP p) {
    TONAL_PIXEL
    float r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    float h = p.highlights, s = p.shadows;
    bool v4 = (p.flags & 1u) != 0;
    bool v7 = v4 && (p.flags & 8u) != 0;
    if (v7) {
        if (h != 0.0f) {
            float knee = p.v7GenouHautes;
            float lum = luma709(r, g, b);
            float t = (lum - knee) / (1.0f - knee);
            float curved = knee + (1.0f - knee) * (t + p.v7CHautes * (t * t) * (1.0f - t));
            float yv = (lum > knee && lum < 1.0f) ? curved : lum;
            float gain = yv / lum;
            if (lum > 0.0f && yv != lum) { r = r * gain; g = g * gain; b = b * gain; }
        }
        if (s != 0.0f) {
            float knee = p.v7GenouOmbres;
            float lum = luma709(r, g, b);
            float u = (knee - lum) / knee;
            float curved = knee - knee * (u + p.v7COmbres * (u * u) * (1.0f - u));
            float d = ((lum < knee && lum > 0.0f) ? curved : lum) - lum;
            if (isfinite(d)) { r = r + d; g = g + d; b = b + d; }
        }
    } else if (v4) {
        float hs = p.highlightSplit, ss = p.shadowSplit;
        float val;
        bool done = false;
        if (p.flags & 2u) {
            if (h != 0.0f) {
                float gain = 1.0f;
                float lum = luma709(r, g, b);
                if (isfinite(lum) && isfinite(h)) {
                    float t = (lum - p.shoulderKnee) / (1.0f - p.shoulderKnee);
                    if (t > 0.0f) {
                        float tc = mn2(t, 1.0f);
                        float dip = 4.0f * tc * (1.0f - tc);
                        float f = h < 0.0f ? p.shoulderMax * h : (0.5f * p.shoulderMax) * h;
                        gain = 1.0f + f * dip;
                    }
                }
                r *= gain; g *= gain; b *= gain;
            }
            val = mx2(r, mx2(g, b));
        } else {
            val = mx2(r, mx2(g, b));
            if (h != 0.0f && val > hs) {
                int compress = h < 0.0f;
                float k = mx2(1.0f + 0.7f * h, 0.05f);
                float t = (mn2(val, 1.0f) - hs) / (1.0f - hs);
                float curve = hs + (1.0f - hs) * toneShape(t, compress, k, 0.7f * h);
                float gain = curve / val;
                r = r * gain; g = g * gain; b = b * gain;
                done = true;
            }
        }
        if (!done && s != 0.0f) {
            if (p.flags & 4u) {
                float lum = luma709(r, g, b);
                float d = 0.0f;
                if (isfinite(lum) && isfinite(s)) {
                    float u = (p.shoulderKnee - lum) / p.shoulderKnee;
                    if (u > 0.0f) {
                        float uc = mn2(u, 1.0f);
                        float dip = 4.0f * uc * (1.0f - uc);
                        float f = s > 0.0f ? p.shoulderMax * s : (0.5f * p.shoulderMax) * s;
                        d = f * dip * (1.0f - clampf(lum, 0.0f, 1.0f));
                    }
                }
                r += d; g += d; b += d;
            } else if (val < ss) {
                int compress = s > 0.0f;
                float k = mx2(1.0f - 0.7f * s, 0.05f);
                float t = (ss - mx2(val, 0.0f)) / ss;
                float d = (ss - ss * toneShape(t, compress, k, -0.7f * s)) - val;
                r += d; g += d; b += d;
            }
        }
    } else {
        float lum = luma709(r, g, b);
        float tH = clampf((lum - p.highlightSplit) / (1.0f - p.highlightSplit), 0.0f, 1.0f);
        float wH = tH * tH * (3.0f - 2.0f * tH);
        float tS = clampf((p.shadowSplit - lum) / p.shadowSplit, 0.0f, 1.0f);
        float wS = tS * tS * (3.0f - 2.0f * tS);
        float hw = 0.35f * h, sw = 0.35f * s;
        float px[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            float v = px[c];
            v = v + hw * wH * (v - 0.5f);
            px[c] = v + sw * wS * (0.5f - v);
        }
        r = px[0]; g = px[1]; b = px[2];
    }
    float k = 1.0f + 1.5f * p.contrast;
    float k2 = 2.0f * (k - 1.0f);
    float soften = 0.6f * (-p.contrast);
    float span = mx2(p.whitePoint - p.blackPoint, 0.05f);
    float a = p.v7PartLineaire;
    float P = p.v7Pivot;
    float px[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        float v = px[c];
        if (!v7) {
            v = (v - p.blackPoint) / span;
        } else {
            if (p.v7Cw != 0.0f && v > P)
                v = P + (1.0f - P) * tonePivot((v - P) * p.v7InvHaut, p.v7Cw, a);
            else if (p.v7Cb != 0.0f && v < P)
                v = P - P * tonePivot((P - v) * p.v7InvBas, p.v7Cb, a);
        }
        if (p.contrast > 0.0f) {
            float d = v - 0.5f;
            v = d * k / (1.0f + k2 * fabs(d)) + 0.5f;
        } else if (p.contrast < 0.0f) {
            v = v + soften * (0.5f - v);
        }
        rgb[i + c] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
}

__kernel void toneSigmoid(__global float* rgb, TonalKP p) {
    TONAL_PIXEL
    for (int c = 0; c < 3; ++c) {
        float lg = log2(mx2(rgb[i + c], 1e-6f) / p.midGrey);
        float v = pow(1.0f / (1.0f + exp(-p.contrast * lg)), p.expo);
        rgb[i + c] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
}

__kernel void toneEpaule(__global float* rgb, TonalKP p) {
    TONAL_PIXEL
    for (int c = 0; c < 3; ++c) {
        float v = rgb[i + c];
        if (v > p.midGrey) rgb[i + c] = p.midGrey + p.plage * (1.0f - exp((v - p.midGrey) / -p.plage));
    }
}

// Linear interpolation in a table over [0, 1]; NaN passes through.
float lutSample(__global const float* table, int n, float v) {
    float c = isnan(v) ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
    float pos = c * (float)(n - 1);
    int j = min((int)pos, n - 2);
    float f = pos - (float)j;
    float r = table[j] * (1.0f - f) + table[j + 1] * f;
    return isnan(v) ? v : r;
}

__kernel void toneCurves(__global float* rgb, __global const float* luts, TonalKP p) {
    TONAL_PIXEL
    int n = (int)p.lutSize;
    for (int c = 0; c < 3; ++c) {
        float v = rgb[i + c];
        if (p.flags & 1u) v = lutSample(luts, n, v);
        if (p.flags & 2u) v = lutSample(luts + n, n, v);
        if (p.flags & 4u) v = lutSample(luts + (2 + c) * n, n, v);
        rgb[i + c] = v;
    }
}

__kernel void toneDisplay(__global float* rgb, __global const float* lut, TonalKP p) {
    TONAL_PIXEL
    for (int c = 0; c < 3; ++c) rgb[i + c] = lutSample(lut, (int)p.lutSize, rgb[i + c]);
}
)CLC";
}

}  // namespace vantorel::compute
