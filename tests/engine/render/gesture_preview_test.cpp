// Gesture previews: halving, exact resampling, the settings of a preview,
// the ceiling, the ladder walked down by slow frames and the caches of its
// rungs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/color/output_primaries.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

ImageBuffer gesteImage(int w, int h, int channels = 3) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    b.channels = channels;
    b.colorState = ImageBuffer::LinearRec2020;
    b.pixels.resize(std::size_t(w) * h * channels);
    // (i * 7919 + (i / 13) * 31) % 65536, carried from one sample to the next.
    std::size_t somme = 0;
    int reste = 0;
    for (std::size_t i = 0; i < b.pixels.size(); ++i) {
        b.pixels[i] = uint16_t(somme % 65536);
        somme += 7919;
        if (++reste == 13) {
            reste = 0;
            somme += 31;
        }
    }
    return b;
}

TEST(GesturePreview, HalvingAveragesTwoByTwoBlocks) {
    ImageBuffer un = gesteImage(1, 1);
    EXPECT_EQ(downscaleHalf(un), un);

    ImageBuffer trois = gesteImage(3, 3, 1);
    trois.pixels = {1, 2, 100, 3, 5, 100, 100, 100, 100};
    const ImageBuffer d = downscaleHalf(trois);
    ASSERT_EQ(d.width, 1);
    ASSERT_EQ(d.height, 1);
    EXPECT_EQ(d.pixels[0], (1 + 2 + 3 + 5) >> 2);
    EXPECT_EQ(d.colorState, ImageBuffer::LinearRec2020);

    // A one-column image clamps the second column onto the first.
    ImageBuffer colonne = gesteImage(1, 2, 1);
    colonne.pixels = {65535, 65533};
    EXPECT_EQ(downscaleHalf(colonne).pixels[0], uint16_t((2 * 65535 + 2 * 65533) >> 2));

    // Three halvings, each the block mean of the one before.
    const ImageBuffer grand = gesteImage(600, 400);
    const ImageBuffer base = makeDragPreviewBase(grand, 100);
    EXPECT_EQ(base, downscaleHalf(downscaleHalf(downscaleHalf(grand))));
    EXPECT_EQ(base.width, 75);
    EXPECT_EQ(makeDragPreviewBase(gesteImage(601, 3), 100), downscaleHalf(gesteImage(601, 3)));  // one row left
    EXPECT_EQ(makeDragPreviewBase(gesteImage(600, 400), 0).width, 600);
}

// Outputs of 8 MiB and more take the road of fresh, pre-populated storage;
// every sample is still the block mean, whatever the participant count, on
// odd and even sizes and for one, three and four channels.
TEST(GesturePreview, LargeHalvingIsTheBlockMeanOnAnyPool) {
    struct Case {
        int w, h, channels;
    };
    const Case cases[] = {{3007, 2003, 3}, {2800, 2000, 4}, {4500, 4001, 1}};  // 1503 pixels: blocks of four and three more
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.channels);
        ImageBuffer src = gesteImage(c.w, c.h, c.channels);
        src.pixels[0] = src.pixels[1] = 65535;  // the largest sums
        ImageBuffer attendu;
        for (int participants : {1, 2, 8}) {
            RowPool pool(participants - 1);
            ScopedRowPool scope(pool);
            const ImageBuffer d = downscaleHalf(src);
            ASSERT_EQ(d.width, c.w / 2);
            ASSERT_EQ(d.height, c.h / 2);
            ASSERT_EQ(d.pixels.size(), std::size_t(d.width) * d.height * c.channels);
            if (attendu.pixels.empty()) {
                attendu = d;
                const auto at = [&](int x, int y, int k) -> uint32_t {
                    return src.pixels[(std::size_t(y) * c.w + x) * c.channels + k];
                };
                for (int y = 0; y < d.height; ++y)
                    for (int x = 0; x < d.width; ++x)
                        for (int k = 0; k < c.channels; ++k)
                            ASSERT_EQ(d.pixels[(std::size_t(y) * d.width + x) * c.channels + k],
                                      (at(2 * x, 2 * y, k) + at(2 * x + 1, 2 * y, k) + at(2 * x, 2 * y + 1, k) +
                                       at(2 * x + 1, 2 * y + 1, k)) >> 2)
                                << x << "," << y << "," << k;
            } else {
                EXPECT_TRUE(d == attendu) << participants << " participants";
            }
        }
    }
}

// A slow, obvious area average in double precision.
double gesteReference(const ImageBuffer& s, int dw, int dh, int x, int y, int c) {
    const double cx = double(s.width) / dw, cy = double(s.height) / dh;
    double somme = 0, aire = 0;
    for (int sy = 0; sy < s.height; ++sy)
        for (int sx = 0; sx < s.width; ++sx) {
            const double ox = std::max(std::min(cx * (x + 1), double(sx + 1)) - std::max(cx * x, double(sx)), 0.0);
            const double oy = std::max(std::min(cy * (y + 1), double(sy + 1)) - std::max(cy * y, double(sy)), 0.0);
            somme += ox * oy * s.pixels[(std::size_t(sy) * s.width + sx) * s.channels + c];
            aire += ox * oy;
        }
    return somme / aire;
}

TEST(GesturePreview, ResamplingToALongSide) {
    struct Case {
        int w, h, longSide, ew, eh;
    };
    const Case cases[] = {
        {60, 40, 10, 10, 7},       // halves twice to 15x10, then resamples
        {37, 53, 20, 14, 20},      // portrait: one halving to 18x26, then resamples
        {45, 31, 17, 17, 12},
        {40, 40, 40, 40, 40},      // not smaller: a copy
        {80, 60, 40, 40, 30},      // one halving lands on the long side
        {81, 3, 20, 20, 1},        // halves twice to 20x1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.longSide);
        const ImageBuffer src = gesteImage(c.w, c.h);
        const ImageBuffer out = reduireAuGrandCote(src, c.longSide);
        ASSERT_EQ(out.width, c.ew);
        ASSERT_EQ(out.height, c.eh);
        if (c.longSide >= std::max(c.w, c.h)) continue;
        ImageBuffer base = src;
        while (base.width >= 2 && base.height >= 2 && std::max(base.width, base.height) / 2 >= c.longSide)
            base = downscaleHalf(base);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(out.pixels[(std::size_t(y) * out.width + x) * 3 + ch],
                                gesteReference(base, out.width, out.height, x, y, ch), 1.0)
                        << x << "," << y;
    }
    // 600x400 to 100: halves to 150x100, then 100x67.
    const ImageBuffer grand = reduireAuGrandCote(gesteImage(600, 400), 100);
    EXPECT_EQ(grand.width, 100);
    EXPECT_EQ(grand.height, 67);
}

// The reduction in whole passes: the halvings, every row resampled across
// into a float image, then down with fused multiply-adds; the same sums in
// the same order as the reduction, which must give these bits exactly.
ImageBuffer reductionEnPassesEntieres(const ImageBuffer& source, int longSide) {
    // The source itself until a halving is needed: no copy of a large picture.
    ImageBuffer moitie;
    const ImageBuffer* courante = &source;
    while (courante->width >= 2 && courante->height >= 2 &&
           std::max(courante->width, courante->height) / 2 >= longSide) {
        moitie = downscaleHalf(*courante);
        courante = &moitie;
    }
    const ImageBuffer& base = *courante;
    const int sw = base.width, sh = base.height, ch = base.channels;
    const int dw = sw >= sh ? longSide : std::max(1, int(std::lround(double(longSide) * sw / sh)));
    const int dh = sw >= sh ? std::max(1, int(std::lround(double(longSide) * sh / sw))) : longSide;
    struct Poids {
        int premier;
        std::vector<float> w;
    };
    const auto poids = [](int s, int d) {
        std::vector<Poids> p(static_cast<std::size_t>(d));
        const double c = double(s) / double(d);
        const int pas = int(std::ceil(c)) + 1;
        for (int i = 0; i < d; ++i) {
            const double debut = c * i, fin = std::min(c * (i + 1), double(s));
            const int t0 = std::min(int(std::floor(debut)), s - 1);
            std::vector<double> v;
            double somme = 0;
            for (int t = t0; t < s && int(v.size()) < pas; ++t) {
                if (t > t0 && double(t) >= fin) break;
                v.push_back(std::max(std::min(fin, double(t + 1)) - std::max(debut, double(t)), 0.0));
                somme += v.back();
            }
            p[std::size_t(i)].premier = t0;
            for (const double o : v) p[std::size_t(i)].w.push_back(float(somme > 0 ? o / somme : 0.0));
        }
        return p;
    };
    const std::vector<Poids> px = poids(sw, dw), py = poids(sh, dh);
    std::vector<float> travers(std::size_t(dw) * sh * ch);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < ch; ++c) {
                float acc = 0;
                for (std::size_t k = 0; k < px[std::size_t(x)].w.size(); ++k)
                    acc += px[std::size_t(x)].w[k] *
                           float(base.pixels[(std::size_t(y) * sw + px[std::size_t(x)].premier + k) * ch + c]);
                travers[(std::size_t(y) * dw + x) * ch + c] = acc;
            }
    ImageBuffer out;
    out.width = dw;
    out.height = dh;
    out.channels = base.channels;
    out.colorState = base.colorState;
    out.pixels.assign(std::size_t(dw) * dh * ch, 0);
    for (int y = 0; y < dh; ++y)
        for (std::size_t i = 0; i < std::size_t(dw) * ch; ++i) {
            float acc = 0;
            for (std::size_t k = 0; k < py[std::size_t(y)].w.size(); ++k)
                acc = std::fma(py[std::size_t(y)].w[k], travers[(py[std::size_t(y)].premier + k) * std::size_t(dw) * ch + i], acc);
            out.pixels[std::size_t(y) * dw * ch + i] = uint16_t(std::clamp(acc + 0.5f, 0.0f, 65535.0f));
        }
    return out;
}

// The rows made where they are read (the last halving, the pass across)
// give the bits of the whole passes: no, one and two halvings, odd sizes,
// portrait, one, three and four channels, one participant and several.
TEST(GesturePreview, ReductionRowByRowGivesTheBitsOfWholePasses) {
    struct Cas {
        int w, h, ch, longSide;
    };
    const Cas cas[] = {{3000, 2000, 3, 1961}, {3000, 2000, 3, 1440}, {3000, 2000, 3, 1080}, {3001, 1999, 3, 700},
                       {1333, 2001, 3, 1000}, {601, 403, 1, 250},    {602, 398, 4, 299},    {97, 5, 3, 31}};
    ImageBuffer src;  // made again only when the size changes
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.ch << " to " << c.longSide);
        if (src.width != c.w || src.height != c.h || src.channels != c.ch) src = gesteImage(c.w, c.h, c.ch);
        const ImageBuffer attendu = reductionEnPassesEntieres(src, c.longSide);
        for (int participants : {1, 3}) {
            RowPool pool(participants - 1);
            ScopedRowPool scope(pool);
            const ImageBuffer r = reduireAuGrandCote(src, c.longSide);
            ASSERT_EQ(r.width, attendu.width);
            ASSERT_EQ(r.height, attendu.height);
            EXPECT_TRUE(r.pixels == attendu.pixels) << participants << " participants";
        }
    }
}

TEST(GesturePreview, ThreadedResamplingMatchesOneRowAtATime) {
    const ImageBuffer src = gesteImage(301, 173);
    const ImageBuffer threaded = reduireAuGrandCote(src, 97);
    RowPool one(1);
    ScopedRowPool scope(one);
    EXPECT_EQ(reduireAuGrandCote(src, 97), threaded);
}

TEST(GesturePreview, PreviewSettingsDropTheDetailWork) {
    DevelopParams p;
    p.detail.sharpenAmount = 40;
    p.detail.neuralNoise = true;
    p.detail.profiledMaker = "Canon";
    p.captureSharpen.amount = 30;
    p.captureSharpenRadius = 2;
    p.exposure = 1;
    const DevelopParams d = dragPreviewParams(p);
    EXPECT_EQ(d.detail, DetailSettings{});
    EXPECT_EQ(d.captureSharpen.amount, 0);
    EXPECT_EQ(d.captureSharpenRadius, 1);
    EXPECT_EQ(d.exposure, 1);
}

TEST(GesturePreview, CeilingStaysBetweenTheMinimumAndTheImage) {
    struct Case {
        int vw, vh;
        double ratio;
        int iw, ih;
        double fw, fh, zoom;
        int expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {1200, 800, 2, 6000, 4000, 1, 1, 0, 2400},     // fitted: 2400 px wide shown
        {3000, 2000, 2, 6000, 4000, 1, 1, 0, 6000},    // more than the image: the image
        {400, 300, 1, 6000, 4000, 1, 1, 0, 1920},      // small view: the minimum
        {400, 300, 1, 1000, 800, 1, 1, 0, 1000},       // small image: the image
        {1200, 800, 1, 6000, 4000, 1, 1, 1, 1920},     // zoomed: the view, raised to the minimum
        {2400, 1600, 1.5, 6000, 4000, 1, 1, 0.3, 2700}, // zoomed out: 2700 below the view's 3600
        {1200, 800, 1, 6000, 4000, 0.5, 0.5, nan, 2400}, // half the image shown
        {0, 0, nan, 6000, 4000, nan, -1, nan, 1920},
        {1200, 800, 1, 0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plafondApercuGeste(c.vw, c.vh, c.ratio, c.iw, c.ih, c.fw, c.fh, c.zoom), c.expected)
            << c.vw << "x" << c.vh << " zoom " << c.zoom;
}

TEST(GesturePreview, LadderWalksDownAndBackAfterAPause) {
    EXPECT_EQ(niveauxApercuGeste(1920), (std::vector<int>{1920, 1440, 1080}));
    EXPECT_EQ(niveauxApercuGeste(1000), (std::vector<int>{1000}));
    EXPECT_EQ(niveauxApercuGeste(4000), (std::vector<int>{4000, 3000, 2250, 1920, 1440, 1080}));
    EXPECT_TRUE(niveauxApercuGeste(0).empty());

    EchelleApercuGeste e;
    EXPECT_EQ(e.grandCote(), 0);
    e.viser(4000);
    std::vector<int> vus;
    for (int i = 0; i < 8; ++i) {
        vus.push_back(e.grandCote());
        e.apresTic(50, 33);
    }
    EXPECT_EQ(vus, (std::vector<int>{4000, 3000, 2250, 1920, 1440, 1080, 1080, 1080}));
    EXPECT_FALSE(e.apresTic(50, 33));
    e.demande(120);
    e.demande(std::nan(""));
    EXPECT_EQ(e.grandCote(), 1080);
    e.viser(4000);  // same ceiling keeps the rung
    EXPECT_EQ(e.grandCote(), 1080);
    e.demande(300);
    EXPECT_EQ(e.grandCote(), 4000);
    EXPECT_FALSE(e.apresTic(20, 33));
    e.apresTic(50, 33);
    e.viser(1920);
    EXPECT_EQ(e.grandCote(), 1920);

    // Just above the minimum: 1920 is no smaller a preview, 1440 is next.
    e.viser(1944);
    EXPECT_EQ(e.niveaux, (std::vector<int>{1944, 1920, 1440, 1080}));
    EXPECT_TRUE(e.apresTic(50, 33));
    EXPECT_EQ(e.grandCote(), 1440);
}

// A linear sRGB source the render accepts, with structure in every channel.
ImageBuffer gesteSourceRendu(int w, int h) {
    ImageBuffer b = gesteImage(w, h);
    b.colorState = ImageBuffer::LinearSRGB;
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = uint16_t(800 + b.pixels[i] % 59000);
    return b;
}

DevelopParams gesteReglages() {
    DevelopParams p;
    p.renderVersion = 11;
    return dragPreviewParams(p);
}

RenderOutput gesteRenduComplet(const ImageBuffer& b, const DevelopParams& p) {
    return render(b, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
}

uint64_t octetsNoeudsDe(const CachesApercuGeste& caches, std::initializer_list<int> cles) {
    uint64_t total = 0;
    for (const int c : cles)
        if (const RenderCache* r = caches.cache(c)) total += r->octetsNoeuds();
    return total;
}

// Frames walking down from one rung to another and back: each rung resumes
// from its own snapshots, the rung in between notwithstanding, and every
// frame has the bytes of a render from nothing.
TEST(GesturePreviewCaches, ARungResumesFromItsOwnSnapshotsWithTheBytesOfAFullRender) {
    const ImageBuffer demi = gesteSourceRendu(96, 64);
    const ImageBuffer haut = reduireAuGrandCote(demi, 72), bas = reduireAuGrandCote(demi, 48);
    struct Trame {
        const ImageBuffer* base;
        int cle;
        unsigned long long signature;
        std::function<void(DevelopParams&)> changement;
    };
    const Trame trames[] = {
        {&haut, 72, 1, [](DevelopParams& p) { p.exposure = 0.1; }},
        {&haut, 72, 1, [](DevelopParams& p) { p.exposure = 0.2; }},
        {&bas, 48, 2, [](DevelopParams& p) { p.exposure = 0.3; }},
        {&bas, 48, 2, [](DevelopParams& p) { p.exposure = 0.4; }},
        {&haut, 72, 1, [](DevelopParams& p) { p.exposure = 0.5; }},  // back at the top: resumed
        {&haut, 72, 1, [](DevelopParams& p) { p.grain.amount = 30; }},
        {&bas, 48, 2, [](DevelopParams& p) { p.vignette.amount = -20; }},
        {&haut, 72, 1, [](DevelopParams& p) { p.exposure = -0.4; }},
    };
    CachesApercuGeste caches;
    DevelopParams p = gesteReglages();
    int i = 0;
    for (const Trame& t : trames) {
        SCOPED_TRACE(testing::Message() << "frame " << i++);
        t.changement(p);
        RenderCache& cache = caches.preparer(t.cle, t.base->width, t.base->height);
        const RenderOutput o = renderCached(*t.base, p, cache, t.signature, nullptr, 0, nullptr, nullptr);
        ASSERT_FALSE(o.rgb.empty());
        EXPECT_EQ(o.rgb, gesteRenduComplet(*t.base, p).rgb);
    }
    // One start from the source per rung: every other frame resumed.
    ASSERT_NE(caches.cache(72), nullptr);
    ASSERT_NE(caches.cache(48), nullptr);
    EXPECT_EQ(caches.cache(72)->rates, 1u);
    EXPECT_EQ(caches.cache(72)->succes, 4u);
    EXPECT_EQ(caches.cache(48)->rates, 1u);
    EXPECT_EQ(caches.cache(48)->succes, 2u);

    // The rungs kept are those asked for.
    caches.garder({72, kCleCacheTuiles});
    EXPECT_NE(caches.cache(72), nullptr);
    EXPECT_EQ(caches.cache(48), nullptr);
}

// Under a budget of five working images: after every frame the snapshots
// and working images of all the rungs fit it; the rung in use takes its
// room from the rungs used longest ago first, and the second frame of each
// run at a rung resumes from the snapshots the first one left.
TEST(GesturePreviewCaches, AllTheRungsStayWithinOneBudget) {
    const ImageBuffer a = gesteSourceRendu(40, 28), b = gesteSourceRendu(28, 40);
    const uint64_t image = 40 * 28 * 3 * sizeof(float);
    CachesApercuGeste caches(5 * image);
    DevelopParams p = gesteReglages();
    const int cles[] = {1, 1, 2, 2, 1, 1, 3, 3, 2};
    int precedente = 0;
    for (int i = 0; i < int(std::size(cles)); ++i) {
        const int cle = cles[i];
        SCOPED_TRACE(testing::Message() << "frame " << i);
        p.exposure = 0.1 * (i + 1);
        const ImageBuffer& base = cle == 2 ? b : a;
        RenderCache& cache = caches.preparer(cle, base.width, base.height);
        const uint64_t succesAvant = cache.succes;
        const RenderOutput o = renderCached(base, p, cache, 10 + cle, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(o.rgb, gesteRenduComplet(base, p).rgb);
        EXPECT_LE(caches.octets(), caches.budget());
        if (cle == precedente) {
            EXPECT_EQ(cache.succes, succesAvant + 1) << "resumed from its own snapshots";
        }
        precedente = cle;
        if (i == 6) {
            // Rung 3 took its room from rung 2 (used longest ago) first.
            EXPECT_EQ(caches.cache(2)->octetsNoeuds(), 0u);
            EXPECT_GT(caches.cache(1)->octetsNoeuds(), 0u);
        }
    }

    // A budget below one working image keeps no snapshot, and the frames
    // still have the bytes of a full render.
    CachesApercuGeste petit(1000);
    for (const int cle : {1, 1, 2, 1}) {
        p.exposure += 0.1;
        const RenderOutput o =
            renderCached(a, p, petit.preparer(cle, a.width, a.height), 20 + cle, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(o.rgb, gesteRenduComplet(a, p).rgb);
        EXPECT_EQ(octetsNoeudsDe(petit, {1, 2}), 0u);
    }
}

}  // namespace
}  // namespace vantorel::engine
