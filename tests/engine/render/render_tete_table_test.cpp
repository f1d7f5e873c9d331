// A large source's conversion through a table of its 65536 sample values,
// the head stages that work on each sample alone and dehaze's stretch after
// them folded in: the bytes of the stages run one by one on the whole
// image, whether the veil is measured (first render) or cached (the next),
// at the versions that change the stretch or the veil's measure, and where
// no table is taken (haze added, no dehaze, local dehaze).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/dehaze.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/stages.h"
#include "tests/engine/render/etage_par_etage.h"

namespace vantorel::engine {
namespace {

// 640 x 560 pixels (past the table's threshold) of random samples, black
// and white among them.
ImageBuffer teteSource(ImageBuffer::ColorState etat, unsigned graine) {
    ImageBuffer src;
    src.width = 640;
    src.height = 560;
    src.colorState = etat;
    src.pixels.resize(std::size_t(src.width) * src.height * 3);
    std::mt19937 gen(graine);
    for (std::size_t i = 0; i < src.pixels.size(); ++i) {
        const unsigned u = gen() % 16;
        src.pixels[i] = u == 0 ? 0 : u == 1 ? 65535 : uint16_t(gen() % 65536);
    }
    return src;
}

TEST(RenduTeteParTable, TheBytesOfTheStagesOneByOne) {
    DevelopParams v1;
    v1.exposure = 0.35;
    v1.dehaze = 10;
    v1.contrast = 18;
    v1.detail.colorNoise = 25;
    DevelopParams ajoutVoile = v1;  // the haze added: no table for the dehaze stage
    ajoutVoile.dehaze = -20;
    DevelopParams sansDehaze = v1;
    sansDehaze.dehaze = 0;
    DevelopParams v3 = v1;  // exposure as a pure gain, the headroom kept
    v3.renderVersion = 3;
    v3.exposure = 1.2;
    v3.dehaze = 40;
    DevelopParams v4 = v1;  // the veil measured on a reduced copy, no exposure
    v4.renderVersion = 4;
    v4.exposure = 0;
    v4.dehaze = 30;
    DevelopParams v11 = v1;  // local dehaze
    v11.renderVersion = 11;
    struct Cas {
        const char* nom;
        ImageBuffer::ColorState etat;
        DevelopParams p;
        bool voile;  // the stage measures a veil
    } cas[] = {{"version 1", ImageBuffer::LinearSRGB, v1, true},
               {"version 1, haze added", ImageBuffer::LinearSRGB, ajoutVoile, false},
               {"version 1, exposure alone", ImageBuffer::LinearSRGB, sansDehaze, false},
               {"version 3", ImageBuffer::LinearRec2020, v3, true},
               {"version 4", ImageBuffer::LinearRec2020, v4, true},
               {"version 11", ImageBuffer::LinearRec2020, v11, false}};
    unsigned graine = 164;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const ImageBuffer src = teteSource(c.etat, ++graine);
        const uint64_t veils = ops::dehazeVeilComputeCount();
        const RenderOutput attendu = essais::etageParEtage(src, c.p);
        ASSERT_FALSE(attendu.rgb.empty());
        for (int participants : {1, 2, 1}) {
            SCOPED_TRACE(participants);
            RowPool pool(participants - 1);
            const ScopedRowPool portee(pool);
            const RenderOutput o = render(src, c.p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
            ASSERT_TRUE(o.error.empty()) << o.error;
            EXPECT_TRUE(o.rgb == attendu.rgb);
        }
        // The renders found the veil the stage loop measured.
        EXPECT_EQ(ops::dehazeVeilComputeCount(), veils + (c.voile ? 1 : 0));
    }
}

}  // namespace
}  // namespace vantorel::engine
