/*
 * Renders a flat grey frame, then a checkerboard, against a two-pixel depth map and checks that
 * each depth-driven setting changes one side of the picture and leaves the sampled point on the
 * other side exact. The map is written to a temporary PNG whose path goes into the settings, so
 * the file must stay on disk until the last render. Results are compared with a render of the same
 * source under default settings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/compute/row_pool.h"
#include "engine/render/render.h"
#include "tests/catalog/resources/test_png.h"

namespace vantorel::engine {
namespace {

TEST(RenderDepth, DepthLightAndAtmosphereActInTheDehazeStage) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    namespace fs = std::filesystem;
    // The process id keeps parallel test processes from sharing the file.
    const fs::path chemin = fs::temp_directory_path() / ("arl-render-depth-" + std::to_string(::getpid()) + ".png");
    // Left half near, right half far.
    std::ofstream(chemin, std::ios::binary) << testpng::png(2, 1, 8, 0, {51, 204});

    ImageBuffer src;
    src.width = 60;
    src.height = 40;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.assign(std::size_t(60) * 40 * 3, 8000);
    // Green alone is enough, since the source is grey.
    auto octet = [](const RenderOutput& o, int x, int y) { return int(o.rgb[(std::size_t(y) * o.width + x) * 3 + 1]); };
    auto rendu = [&](const DevelopParams& p) {
        return render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    };
    const RenderOutput plain = rendu(DevelopParams{});

    DevelopParams l;
    l.lumiereProfondeur.avant = 1;
    l.lumiereProfondeur.carte = chemin.string();
    const RenderOutput lumiere = rendu(l);
    EXPECT_GT(octet(lumiere, 5, 20), octet(plain, 5, 20) + 10);
    EXPECT_EQ(octet(lumiere, 55, 20), octet(plain, 55, 20));
    // A map replaced since the settings were made turns the light off.
    l.lumiereProfondeur.empreinteCarte = "0000000000000000";
    EXPECT_EQ(rendu(l).rgb, plain.rgb);

    DevelopParams a;
    a.atmosphere.densite = 100;
    a.atmosphere.carte = chemin.string();
    const RenderOutput voile = rendu(a);
    EXPECT_GT(octet(voile, 55, 20), octet(plain, 55, 20) + 10);
    EXPECT_EQ(octet(voile, 5, 20), octet(plain, 5, 20));

    // Lens blur in the geometry stage: a checkerboard on the far side is smoothed.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c) src.pixels[(std::size_t(y) * 60 + x) * 3 + c] = ((x + y) % 2) ? 40000 : 2000;
    // The lambda holds src by reference, so this render sees the checkerboard, and plain no longer
    // serves as the reference.
    const RenderOutput damier = rendu(DevelopParams{});
    DevelopParams b;
    b.flouObjectif.actif = true;
    b.flouObjectif.intensite = 100;
    // The plane matches the near half, 51 / 255 = 0.2, which stays sharp; the far half is at 204 /
    // 255 = 0.8.
    b.flouObjectif.plan = 0.2;
    b.flouObjectif.carte = chemin.string();
    const RenderOutput flou = rendu(b);
    EXPECT_EQ(octet(flou, 5, 20), octet(damier, 5, 20));
    EXPECT_LT(std::abs(octet(flou, 55, 20) - octet(flou, 56, 20)),
              std::abs(octet(damier, 55, 20) - octet(damier, 56, 20)) / 3);
    fs::remove(chemin);
}

}  // namespace
}  // namespace vantorel::engine
