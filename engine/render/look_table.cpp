/*
 * Applies a look's colour table at a chosen intensity, to one triple or to rows of a picture.
 * appliquerTable and LignesTableLook both end in tableLigne, which converts Rec. 2020 to ProPhoto,
 * runs the prepared table and converts back; rappelTableLook gets ProPhoto already and skips the
 * matrices. The prepared table and the SIMD level are set once before the rows and only read
 * afterwards, so rows can share them across threads.
 */
#include "engine/render/look_table.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/dcp_pixel.h"

namespace vantorel::engine::looks {

void rappelTableLook(const void* context, float* rgb) {
    const auto* c = static_cast<const ContexteTableLook*>(context);
    if (c == nullptr || c->look == nullptr) return;
    dcp::appliquerTableHsv(c->look->table, c->intensite, rgb);
}

namespace {

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
// The whole groups of eight pixels of a row in AVX2: the operations of the
// loop below, lane for lane. Gives the pixels done.
ARL_SIMD_AVX2 std::size_t tableLigneAvx2(const dcp::pixel::TablePrete& t, float i, float* px, std::size_t w) {
    using simd::F8;
    using simd::I8;
    const auto& vers = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    std::size_t x = 0;
    for (; x + 8 <= w; x += 8, px += 24) {
        F8 c[3];
        simd::chargerRvb<F8>(px, c[0], c[1], c[2]);
        F8 p[3];
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) p[k] = vers[3 * k] * c[0] + vers[3 * k + 1] * c[1] + vers[3 * k + 2] * c[2];
        // Infinity minus itself and NaN both give NaN, which equals nothing, so only finite values
        // pass. Compiling with finite-math assumptions would fold this to true.
        const auto fini = [](F8 v) { return (v - v) == 0.0f; };
        const I8 actif = fini(p[0]) & fini(p[1]) & fini(p[2]);
        dcp::pixel::voies::appliquer<F8, I8>(t, i, p[0], p[1], p[2], actif);
        F8 o[3];
#pragma GCC unroll 3
        // The store below writes all eight pixels, so refused lanes must get their source values
        // back here.
        for (int k = 0; k < 3; ++k)
            o[k] = simd::select<F8>(actif, retour[3 * k] * p[0] + retour[3 * k + 1] * p[1] + retour[3 * k + 2] * p[2],
                                    c[k]);
        simd::rangerRvb<F8>(px, o[0], o[1], o[2]);
    }
    // The caller finishes the rest: for w = 21 this gives 16, leaving 5 pixels.
    return x;
}
#endif

}  // namespace

namespace {

// One row: eight pixels at a time in lanes, the same operations as one by one.
void tableLigne(const dcp::pixel::TablePrete& t, float i, float* px, std::size_t w, simd::Niveau niveau) {
    const auto& vers = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    std::size_t x = 0;
#if ARL_SIMD_X86 && !defined(__clang__)
    if (niveau >= simd::Niveau::avx2) {
        x = tableLigneAvx2(t, i, px, w);
        px += 3 * x;
    }
#endif
    for (; x < w; x += 8) {
        const int n = int(std::min<std::size_t>(8, w - x));
        // Zeroed because a short last group fills only n lanes and the arithmetic below reads all
        // eight.
        simd::F8 c[3] = {};
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < 3; ++k) c[k][l] = px[3 * l + k];
        simd::F8 p[3];
        for (int k = 0; k < 3; ++k) p[k] = vers[3 * k] * c[0] + vers[3 * k + 1] * c[1] + vers[3 * k + 2] * c[2];
        const auto fini = [](const simd::F8& v) { return (v - v) == 0.0f; };
        simd::I8 actif = fini(p[0]) & fini(p[1]) & fini(p[2]);
        // The zero padding counts as finite, so lanes past the end of the row have to be switched
        // off by hand.
        for (int l = n; l < 8; ++l) actif[l] = 0;
        dcp::pixel::appliquer8(t, i, p[0], p[1], p[2], actif, niveau);
        for (int k = 0; k < 3; ++k) c[k] = retour[3 * k] * p[0] + retour[3 * k + 1] * p[1] + retour[3 * k + 2] * p[2];
        // c now holds converted values in refused lanes too; writing only active ones leaves those
        // pixels as they were in px.
        for (int l = 0; l < n; ++l)
            if (actif[l])
                for (int k = 0; k < 3; ++k) px[3 * l + k] = c[k][l];
        px += 3 * n;
    }
}

}  // namespace

void appliquerTable(ImageF32& image, const ProfilLookDonnees& look, double intensity) {
    const float i = float(intensity);
    // Written as a negation so that a NaN intensity also returns without touching the image.
    if (!(i > 0.0f) || !look.table.valide() || image.width <= 0 || image.height <= 0) return;
    const dcp::pixel::TablePrete t = dcp::pixel::preparer(look.table);
    const std::size_t w = std::size_t(image.width);
    const simd::Niveau niveau = simd::niveau();
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) tableLigne(t, i, image.row(y), w, niveau);
    });
}

struct LignesTableLook::Prete {
    dcp::pixel::TablePrete table;
    simd::Niveau niveau;
};

// Unlike appliquerTable, nothing is tested here: formeEtage checks the table and intensity before
// building one.
LignesTableLook::LignesTableLook(const ProfilLookDonnees& look, double intensity)
    : prete_(std::make_unique<const Prete>(Prete{dcp::pixel::preparer(look.table), simd::niveau()})),
      intensite_(float(intensity)) {}

// Defined where Prete is complete, which unique_ptr needs to delete it.
LignesTableLook::~LignesTableLook() = default;

void LignesTableLook::ligne(float* px, std::size_t w) const {
    tableLigne(prete_->table, intensite_, px, w, prete_->niveau);
}

void LignesTableLook::suite(const void* donnees, float* px, std::size_t w) {
    static_cast<const LignesTableLook*>(donnees)->ligne(px, w);
}

}  // namespace vantorel::engine::looks
