// The display predictors against the engine itself: a grey patch rendered
// whole by the engine and the same grey through the predictors' one pixel
// (or their 1024-pixel strip at version 7).
#include "auto/predicteurs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/pipeline.h"

namespace vantorel::autoedit {
namespace {

struct Reglages {
    double ev, highlights, shadows, whites, blacks;
};

// The engine's display value (green, before quantisation) of a uniform
// patch of 16-bit linear value q at the version and sliders.
bool rendreGris(int version, uint16_t q, const Reglages& r, double* vert) {
    ImageBuffer source;
    source.width = 6;
    source.height = 4;
    source.pixels.assign(std::size_t(6 * 4 * 3), q);
    source.colorState = version >= 2 ? ImageBuffer::LinearRec2020 : ImageBuffer::LinearSRGB;
    engine::DevelopParams p;
    p.renderVersion = version;
    p.exposure = r.ev;
    p.highlights = r.highlights;
    p.shadows = r.shadows;
    p.whites = r.whites;
    p.blacks = r.blacks;
    engine::ContexteRendu contexte;
    std::string message;
    if (!engine::contexteLookRendu(p, engine::PrimairesSortie::Srgb, nullptr, nullptr, contexte, message)) return false;
    engine::ImageF32 sortie;
    if (!engine::renderFloat(source, contexte, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false,
                             engine::SectionGpu{}, sortie, &message))
        return false;
    *vert = sortie.data[3 * 9 + 1];
    return true;
}

TEST(Predicteurs, OneGreyPixelFollowsTheEnginesRender) {
    const uint16_t gris[] = {0, 40, 500, 3000, 9000, 20000, 40000, 65535};
    const Reglages reglages[] = {{0, 0, 0, 0, 0},       {0.7, -30, 20, 10, -5}, {-1.2, 40, -20, -15, 12},
                                 {2.5, 0, 0, 0, 0},     {-4, 100, 100, 0, 0},   {1, -100, -100, 100, -100},
                                 {0.3, 0, 0, 40, 40}};
    for (int version = 0; version <= 14; ++version) {
        if (version == 12 || version == 13) continue;
        for (uint16_t q : gris)
            for (const Reglages& r : reglages) {
                SCOPED_TRACE(testing::Message() << "version " << version << " q " << q << " ev " << r.ev << " h "
                                                << r.highlights);
                double attendu = 0;
                ASSERT_TRUE(rendreGris(version, q, r, &attendu));
                float lineaire;
                engine::toFloatRow(&q, &lineaire, 1);
                EXPECT_NEAR(affichageMoteur(version, lineaire, r.ev, r.highlights, r.shadows, r.whites, r.blacks),
                            attendu, 1e-6);
            }
    }
}

}  // namespace
}  // namespace vantorel::autoedit
