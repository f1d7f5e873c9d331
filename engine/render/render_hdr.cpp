#include "engine/render/render_hdr.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/render/look_context.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

// The gain of one row: the luminance above 1, capped at the limit; 1 below
// and for NaN. Compiled twice for the fused multiply-adds (same bits).
ARL_KERNEL_CLONES
void hdrGainLigne(const float* p, float* g, int w, LumaCoeffs k, float limite) {
    for (int x = 0; x < w; ++x) {
        const float yl = std::fma(k.b, p[3 * x + 2], std::fma(k.r, p[3 * x], k.g * p[3 * x + 1]));
        g[x] = yl >= 1.0f ? std::min(yl, limite) : 1.0f;  // a NaN luminance gives 1
    }
}

}  // namespace

RenderOutputHdr renderHdr(const ImageBuffer& source, const DevelopParams& params, float headroom,
                          const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                          bool garderFlottante) {
    RenderOutputHdr out;
    if (!sourceRenduValide(source, params)) return out;
    const looks::LookPrepare record =
        looks::preparerLook(params, looks::ProfilLookStore(looks::ProfilLookStore::racineParDefaut()), nullptr, {});
    const std::string erreur = record.erreurCourante();
    if (!erreur.empty() || (record.identiteImmuable && record.profil == nullptr) ||
        (record.profil != nullptr && record.profil->typeTable == 1)) {
        out.error = !erreur.empty() ? erreur : "RGBTable HDR non qualifiée";
        return out;
    }
    // The RGB table, refused above, is the only look whose checks depend on
    // the primaries: the context serves both runs.
    ContexteRendu contexte;
    if (!contexteEtages(params, primaries, &record, contexte, nullptr)) return out;
    ImageF32 image = toFloat(source, params);
    const auto annule = [&] { return cancelRequested(cancel); };
    constexpr int kApresDehaze = static_cast<int>(Etage::CourbeRendu);
    if (annule() || !runStages(image, {.contexte = contexte, .endStage = kApresDehaze, .cancel = cancel, .iso = iso,
                                       .primaries = PrimairesSortie::Srgb, .neural = neural}))
        return out;

    const float limite = headroom < 0 ? 1.0f : std::exp2(std::min(headroom, 8.0f));
    const LumaCoeffs k = ops::traitsVersion(params.renderVersion).luma;
    const int w = image.width, h = image.height;
    std::vector<float> plan(std::size_t(w) * std::size_t(h));
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* p = image.row(y);
            float* g = plan.data() + std::size_t(y) * w;
            hdrGainLigne(p, g, w, k, limite);
        }
    });
    if (annule() || !runStages(image, {.contexte = contexte, .firstStage = kApresDehaze, .cancel = cancel,
                                       .iso = iso, .primaries = primaries, .neural = neural}))
        return out;
    // The geometry stage crops, turns and resizes the picture: the gain plane
    // follows it through the same transform, as a grey image.
    int gw = w, gh = h;
    if (!(params.geometry == GeometrySettings{})) {
        ImageF32 gris(w, h);
        parallelForRows(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* g = plan.data() + std::size_t(y) * w;
                float* q = gris.row(y);
                for (int x = 0; x < w; ++x) q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = g[x];
            }
        });
        std::vector<float>().swap(plan);
        ops::applyGeometry(gris, params.geometry);
        gw = gris.width;
        gh = gris.height;
        plan.resize(std::size_t(gw) * std::size_t(gh));
        parallelForRows(gh, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* q = gris.row(y);
                float* g = plan.data() + std::size_t(y) * gw;
                for (int x = 0; x < gw; ++x) g[x] = std::clamp(q[3 * x], 1.0f, limite);
            }
        });
    }
    // A plane that does not line up with the picture is never handed out.
    if (image.width != gw || image.height != gh) return out;
    if (garderFlottante) {
        out.width = image.width;
        out.height = image.height;
        out.flottante = std::move(image);
    } else {
        RenderOutput rgb = quantize(image);
        out.width = rgb.width;
        out.height = rgb.height;
        out.rgb = std::move(rgb.rgb);
    }
    out.gainMax = 1.0f;
    for (float g : plan) out.gainMax = std::max(out.gainMax, g);
    out.gain = std::move(plan);
    return out;
}

}  // namespace vantorel::engine
