#pragma once
// Weights of the local masks: one float in [0, 1] per pixel, from the
// mask's shape (linear, radial, brush, luminance, colour, raster, depth) or
// its components, then its luminance window, inversion, edge and feather.
// Pixel (j, i) of a W x H plane sits at x = (j + 0.5) / W, y = (i + 0.5) / H.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/model/depth_map.h"
#include "engine/model/local_mask.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// width x height weights of `mask`, rows from the top; empty for a size < 1
// or when `cancel` is set on entry or during the work. `rgb` holds
// width x height RGB triples the range rules read (null reads black). A
// depth mask uses `depthMap` when it is valid (not checked against its
// "mapHash"), else loads its own "map" file through the depth-map cache.
// Rows run on the row pool. Any thread.
std::vector<float> localMaskWeights(const LocalMask& mask, int width, int height, const float* rgb,
                                    const CancelToken* cancel, const CarteFlou* depthMap = nullptr);

// Grows or shrinks (edgeAmount) and then feathers (featherRadius) a weight
// plane in place. False for a size < 1, a plane of the wrong length, or
// when cancelled (the plane may then be partly processed).
bool refineLocalMaskWeights(std::vector<float>& weights, int width, int height, const LocalMask& mask,
                            const CancelToken* cancel);

namespace masque_detail {

// The dabs of a brush shape by the cells of a g x g grid over [0, 1]^2:
// each cell lists, in painting order, the dabs whose disc may reach it, so
// that a pixel takes only those (the others add exactly nothing there).
struct GrilleTouches {
    int g = 1;
    std::vector<uint32_t> debut;   // per cell, into `touches`; one more at the end
    std::vector<uint32_t> touches;
};

// One shape (the mask's own fields or a component's) with its constants
// converted and clamped once.
struct FormePrete {
    LocalMask::Type type = LocalMask::Type::Linear;
    bool peint = false;  // the dab list uses the painted rule
    float x1 = 0, y1 = 0, u = 0, v = 0, l = 0;              // linear
    float cx = 0, cy = 0, rx = 1, ry = 1, interieur = 1;    // radial
    float lumBas = 0, lumHaut = 1, lumMarge = 0;            // luminance
    float teinte = 0, plage = 1, satMin = 0.001f;           // colour
    const std::vector<LocalMask::BrushDab>* dabs = nullptr;
    std::shared_ptr<const GrilleTouches> grilleTouches;  // long dab lists only
    const RasterMaskData* raster = nullptr;
    std::shared_ptr<const RasterEchantillonneur> echantillonneur;  // raster shapes
};

// What one mask needs at every pixel, decided once per mask. Points into
// the mask, which must outlive it.
struct PreparationMasque {
    FormePrete forme;                     // the mask's own shape
    std::vector<FormePrete> composants;   // one per component
    bool fenetre = false;                 // luminance window in force
    float fenetreBas = 0, fenetreHaut = 1;
    std::shared_ptr<const CarteFlou> carte;  // depth masks only; null without a usable map
    float bas = 0, haut = 0, marge = 0;      // depth band
    float volX = 0.5f, volY = 0.5f, volR = 0;
    float aspect = 1, diagonale = 1;
    float hauteurSurLargeur = 1;  // H / W, for dab distances
};

// Decides the painted flags and the depth context of `mask` for a W x H
// plane: `passee` when valid, else the mask's "map" (kept only when its
// fingerprint equals a non-empty "mapHash").
PreparationMasque preparerMasque(const LocalMask& mask, int width, int height, const CarteFlou* passee);

// The weight at normalised (x, y) for a pixel of colour rgb (3 floats; null
// reads black), luminance window and inversion included.
float poidsMasque(const LocalMask& mask, const PreparationMasque& prep, float x, float y, const float* rgb);

// Fills out (width x height floats) with the weights of localMaskWeights,
// edge and feather included. False when cancelled.
bool localMaskWeightsDans(const LocalMask& mask, int width, int height, const float* rgb,
                          const CancelToken* cancel, const CarteFlou* depthMap, float* out);

// The weights of row y of a W x H plane into out (W floats); rgbRow holds
// the row's W RGB triples (null reads black). Same values as poidsMasque.
void poidsLigne(const LocalMask& mask, const PreparationMasque& prep, int y, int width, int height,
                const float* rgbRow, float* out);

// Edge and feather radii in pixels for a W x H plane (rounded, halves away
// from zero; 0 for non-finite settings).
int rayonBord(const LocalMask& mask, int width, int height);
int rayonFlou(const LocalMask& mask, int width, int height);

// Separable square maximum (grow) or minimum filter of half-width r, the
// window cut at the ends of each line. Stops taking lines once `cancel` is
// set.
void extremumPlane(float* plane, int width, int height, int r, bool grow, const CancelToken* cancel);
// Edge then feather of a plane in place; false when cancelled.
bool affinerPlan(float* plane, int width, int height, const LocalMask& mask, const CancelToken* cancel);

// A float plane in page-aligned memory, zero pages mapped on first touch,
// so that row workers fault its pages in parallel.
class PlanPoids {
public:
    PlanPoids() = default;
    explicit PlanPoids(std::size_t n);
    ~PlanPoids();
    PlanPoids(const PlanPoids&) = delete;
    PlanPoids& operator=(const PlanPoids&) = delete;
    friend void swap(PlanPoids& a, PlanPoids& b) noexcept {
        std::swap(a.p_, b.p_);
        std::swap(a.n_, b.n_);
    }
    float* data() { return p_; }
    const float* data() const { return p_; }
    std::size_t size() const { return n_; }

private:
    float* p_ = nullptr;
    std::size_t n_ = 0;
};
// Separable box mean of half-width r, edge values repeated.
void boxBlurPlane(float* plane, int width, int height, int r);

}  // namespace masque_detail

}  // namespace vantorel::engine::ops
