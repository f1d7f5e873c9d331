/*
 * Renders crops of a picture for zoomed viewing so that they agree with the full render. A tile
 * alone would give the tone stage different knees, so contexteTuile measures them on the whole
 * source and renderTuile imposes them on each tile through the cached render. tuileFidele tells
 * whether the settings allow a tile to match at all, and zoomTilePreviewParams gives reduced
 * settings for a preview. The tile pixels come from cropBuffer, and the caller keeps one context
 * cache and passes it back on each call.
 */
#include "engine/render/zoom_tiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/render/gesture_preview.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

// Stricter than tuileMasqueNonVide: a 4 x 3 mask needs exactly 12 weights here, while 5 weights
// would satisfy the other test.
bool tuileMasqueValide(const ops::RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * std::size_t(m.height);
}

bool tuileMasqueNonVide(const ops::RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && !m.weights.empty();
}

}  // namespace

// The rectangle is cut to the source, not shifted: x = -10 with width 50 gives columns 0 to 39, so
// the result can be smaller than asked. Without overlap the buffer has no pixels but still carries
// the channel count and colour state.
ImageBuffer cropBuffer(const ImageBuffer& source, int x, int y, int width, int height) {
    ImageBuffer out;
    out.channels = source.channels;
    out.colorState = source.colorState;
    const long long W = source.width, H = source.height;
    // The sum is made in 64 bits because x + width could overflow an int.
    const long long x0 = std::clamp<long long>(x, 0, W), x1 = std::min<long long>((long long)x + width, W);
    const long long y0 = std::clamp<long long>(y, 0, H), y1 = std::min<long long>((long long)y + height, H);
    const long long tw = x1 < x0 ? 0 : x1 - x0, th = y1 < y0 ? 0 : y1 - y0;
    if (tw < 1 || th < 1 || source.channels <= 0) return out;
    out.width = int(tw);
    out.height = int(th);
    const std::size_t ch = std::size_t(source.channels);
    out.pixels.resize(std::size_t(tw) * std::size_t(th) * ch);
    for (long long r = 0; r < th; ++r)
        std::memcpy(out.pixels.data() + std::size_t(r) * std::size_t(tw) * ch,
                    source.pixels.data() + (std::size_t(y0 + r) * std::size_t(W) + std::size_t(x0)) * ch,
                    std::size_t(tw) * ch * sizeof(uint16_t));
    return out;
}

// True only when nothing active depends on pixels outside the tile or on its place in the frame.
// The tests follow each tool's effective condition, so a setting that has no effect does not
// refuse the tile. A new tool of either kind needs a test here.
bool tuileFidele(const DevelopParams& p, float iso) {
    const DetailSettings& d = p.detail;
    if (d.sharpenAmount != 0 || d.luminanceNoise != 0 || d.colorNoise != 0 || d.profiledNoise ||
        (iso > 0 && d.autoNoise))
        return false;
    // Neighbourhood operations: capture sharpening, defringe, halation and
    // diffusion read across the tile's edges (their per-mask forms go with
    // the masks below).
    if (p.captureSharpen.amount != 0 || p.defringe.amount != 0 || p.halation.amount != 0 ||
        p.diffusion.amount != 0)
        return false;
    if (p.texture != 0 || p.clarity != 0 || p.dehaze != 0) return false;
    if (p.lens.enabled || p.lcc.enabled || !p.heals.empty() || !p.masks.empty() || !p.genFills.empty() ||
        p.flouObjectif.actif)
        return false;
    const PortraitSettings& po = p.portrait;
    // The retouch amounts count only with at least one face; without one they are ignored.
    if (po.visages >= 1 && (po.lissage != 0 || po.brillance != 0 || po.imperfections != 0 || po.eclairer != 0 ||
                            po.blancYeux != 0 || po.iris != 0 || po.dents != 0 || po.cernes != 0 || po.yeuxRouges != 0))
        return false;
    const LumiereProfondeurSettings& lp = p.lumiereProfondeur;
    if (lp.intensite > 0 || lp.avant != 0 || lp.arriere != 0 || lp.chaleurAvant != 0 || p.atmosphere.densite > 0)
        return false;
    // Refuses only with a well-formed subject mask: fond 2 is enough by itself, fond 1 also needs
    // flou above 0.
    if (tuileMasqueValide(p.detourage.sujet) &&
        (p.detourage.fond == 2 || (p.detourage.fond == 1 && p.detourage.flou > 0)))
        return false;
    const PaysageSettings& pa = p.paysage;
    if ((pa.ciel > 0 && tuileMasqueNonVide(pa.masqueCiel)) ||
        (pa.vegetation > 0 && tuileMasqueNonVide(pa.masqueVegetation)) || pa.heureDoree > 0)
        return false;
    if (p.relief.force != 0 || p.accent.intensite > 0) return false;
    const GeometrySettings& g = p.geometry;
    const GeometrySettings neutre;
    // The neutral scale is 100, not 0, and uprightH is compared with its default value.
    if (g.angleDeg != 0 || g.flipH || g.flipV || g.quarterTurns != 0 || g.perspVert != 0 || g.perspHorz != 0 ||
        g.uprightH != neutre.uprightH || g.rotation != 0 || g.aspect != 0 || g.echelle != 100 ||
        g.decalageX != 0 || g.decalageY != 0)
        return false;
    return p.grain.amount == 0 && p.vignette.amount == 0;
}

// Gives the tone knees of the whole picture, for render version 7 only. Any refusal, cancellation
// or failed stage returns the default context and leaves the cache as it was.
ContexteTuile contexteTuile(const ImageBuffer& source, const DevelopParams& params, float iso,
                            unsigned long long signature, CacheContexteTuile& cache, const CancelToken* cancel) {
    const ContexteTuile invalide;
    if (params.renderVersion != 7 || !sourceRenduValide(source, params)) return invalide;
    constexpr int kTons = static_cast<int>(Etage::Tons);
    // The knees depend only on the image entering the tone stage, number 15. A change first felt
    // at stage 15 or later, such as curves at 16, therefore reuses them; one at exposure, stage 7,
    // measures again.
    if (cache.valide && cache.signature == signature && cache.iso == iso && cache.reglages.renderVersion == 7 &&
        premierEtageAffecte(cache.reglages, params) >= kTons)
        return cache.contexte;
    ImageF32 image = toFloat(source, params);
    if (cancelRequested(cancel)) return invalide;
    ContexteRendu contexte;
    // endStage is exclusive, so the image stops just in front of the tone stage, where the knees
    // must be measured.
    if (!contexteEtages(params, PrimairesSortie::Srgb, nullptr, contexte, nullptr) ||
        !runStages(image, {.contexte = contexte, .endStage = kTons, .cancel = cancel, .iso = iso}))
        return invalide;
    ContexteTuile c;
    c.valide = true;
    c.genoux = ops::toneV7Genoux(image);
    cache.valide = true;
    cache.signature = signature;
    cache.iso = iso;
    cache.reglages = params;
    cache.contexte = c;
    ++cache.calculs;
    return c;
}

// With a valid context the knees are mixed into the signature, because snapshots made under other
// knees must not be resumed even when tile and settings are equal.
RenderOutput renderTuile(const ImageBuffer& tile, const DevelopParams& params, const ContexteTuile& context,
                         RenderCache& cache, unsigned long long signature, const CancelToken* cancel, float iso,
                         const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared) {
    uint64_t s = signature;
    if (context.valide) {
        constexpr uint64_t kFnvPremier = 0x100000001B3ull;
        // Hashes the exact bits of each float, so the smallest change in a knee alters the key.
        // Multiplying after each XOR makes the order count, and unsigned overflow simply wraps.
        s = (s ^ std::bit_cast<uint32_t>(context.genoux.genouOmbres)) * kFnvPremier;
        s = (s ^ std::bit_cast<uint32_t>(context.genoux.genouHautes)) * kFnvPremier;
        s = (s ^ std::bit_cast<uint32_t>(context.genoux.pivot)) * kFnvPremier;
    }
    return renderCachedImpose(tile, params, cache, s, cancel, iso, bench, prepared, &context);
}

// Works on a copy: starts from the drag preview settings, then resets the groups tied to the whole
// frame, such as geometry, masks and lens corrections, which a lone tile cannot reproduce.
DevelopParams zoomTilePreviewParams(const DevelopParams& params) {
    const DevelopParams neutre;
    DevelopParams p = dragPreviewParams(params);
    p.geometry = neutre.geometry;
    p.masks.clear();
    p.heals.clear();
    p.vignette = neutre.vignette;
    p.lens = neutre.lens;
    p.lcc = neutre.lcc;
    p.flouObjectif = neutre.flouObjectif;
    p.portrait = neutre.portrait;
    p.lumiereProfondeur = neutre.lumiereProfondeur;
    p.atmosphere = neutre.atmosphere;
    p.detourage = neutre.detourage;
    p.paysage = neutre.paysage;
    return p;
}

}  // namespace vantorel::engine
