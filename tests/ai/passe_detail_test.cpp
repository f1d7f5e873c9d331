/*
 * Checks the closer pass over a small selection: a zone is framed around it, rendered, matted,
 * merged with the selection and returned as a patch. The first three tests take these steps apart
 * on small images with results worked out by hand. The last runs the chain through
 * executerPasseDetail, with fakes for matting and click selection that draw discs and count their
 * calls, which shows how far a run got. A success with an empty patch means there was nothing to
 * refine, and is kept apart from an error and from a cancel.
 */
#include "ai/passe_detail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace vantorel::ai {
namespace {

using engine::ops::RasterMaskData;
using engine::ops::RasterRect;

RasterMaskData masque(int w, int h, int x0, int y0, int x1, int y1, uint8_t v = 255) {
    RasterMaskData m;
    m.width = w, m.height = h;
    m.weights.assign(std::size_t(w) * h, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m.weights[std::size_t(y) * w + x] = v;
    return m;
}

PlanF32 rgb(int w, int h, float v = 0.5f) { return PlanF32{w, h, 3, std::vector<float>(std::size_t(w) * h * 3, v)}; }

// Mattes the disc of the given share around the centre.
class DetoureurDisque : public Detoureur {
public:
    double part = 0.1;
    int appels = 0;
    bool echoue = false;
    bool detourer(const PlanF32& image, MasqueDetourage* m, const ArretDetourage*, std::atomic<int>*,
                  std::string* erreur) override {
        // Counted before the failure switch, so 0 proves that matting was never reached.
        ++appels;
        *m = MasqueDetourage{};
        // Fails without filling erreur, which leaves the pass to supply its own message.
        if (echoue) return false;
        m->plan = PlanF32{image.width, image.height, 1, std::vector<float>(std::size_t(image.width) * image.height)};
        // Radius of a disc covering that share: 0.1 of 1000 × 1000 gives 178.4. With a share of 0
        // the radius is 0, no distance is below it, and the matte is empty.
        const double r = std::sqrt(part * image.width * image.height / M_PI);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                m->plan.data[std::size_t(y) * image.width + x] =
                    std::hypot(x + 0.5 - image.width / 2.0, y + 0.5 - image.height / 2.0) < r ? 1.f : 0.f;
        m->partSujet = partAuDessusDeMoitie(m->plan);
        (void)erreur;
        return true;
    }
};

// Selects a disc around the first inclusion point.
class SegmenteurDisque : public Segmenteur {
public:
    int encodages = 0;
    std::unique_ptr<ImageEncodee> encoder(const PlanF32& image, std::string*) override {
        ++encodages;
        return std::make_unique<ImageEncodee>(image.width, image.height);
    }
    // Reads p[0] without looking at the list's size or the click's flag, so the pass must hand
    // over at least one click, an inclusion first.
    bool segmenter(const ImageEncodee& e, const std::vector<PointDeSelection>& p, MasqueSelection* s,
                   std::string*) override {
        const int w = e.largeurOrigine(), h = e.hauteurOrigine();
        s->masque = PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s->masque.data[std::size_t(y) * w + x] = std::hypot(x - p[0].x, y - p[0].y) < 100 ? 1.f : 0.f;
        return true;
    }
};

TEST(PasseDetail, ZoneAroundASmallSelection) {
    // One pixel in a 3:2 landscape image: a square zone of 12 % of the width.
    const auto z = zoneDeDetail(masque(300, 200, 150, 100, 151, 101), 1.5);
    // 0.12 of the width is 36 pixels, and 1.5 times that share of the height, 0.18, is 36 as well.
    // The centre is the middle of the pixel, 150.5, not its corner.
    ASSERT_TRUE(z);
    EXPECT_NEAR((z->x1 - z->x0) * 1.5, (z->y1 - z->y0), 1e-12);
    EXPECT_NEAR(z->x1 - z->x0, 0.12, 1e-12);
    EXPECT_NEAR((z->x0 + z->x1) / 2, 150.5 / 300, 1e-12);
    EXPECT_NEAR((z->y0 + z->y1) / 2, 100.5 / 200, 1e-12);
    // Near the corner, pushed inside.
    const auto c = zoneDeDetail(masque(300, 200, 0, 199, 1, 200), 1.5);
    // Centred on this pixel the zone would start left of 0 and end past the bottom; it is moved,
    // not cut, and keeps its width of 0.12.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->x0, 0);
    EXPECT_NEAR(c->y1, 1, 1e-12);
    EXPECT_NEAR(c->x1, 0.12, 1e-12);
    // No zone: nothing selected (127 is not selected), a box over 40 %, an invalid mask.
    EXPECT_FALSE(zoneDeDetail(masque(300, 200, 10, 10, 20, 20, 127), 1.5));
    EXPECT_FALSE(zoneDeDetail(masque(100, 100, 0, 0, 70, 60), 1));
    RasterMaskData mauvais = masque(10, 10, 1, 1, 2, 2);
    mauvais.weights.pop_back();
    EXPECT_FALSE(zoneDeDetail(mauvais, 1));
    // A box of 38 % whose zone would reach 80 % of the image.
    EXPECT_FALSE(zoneDeDetail(masque(100, 100, 20, 20, 82, 82), 1));

    int w = 0, h = 0;
    // Both sides span 0.4, but the image is twice as wide as high, so the zone is 2:1 and its
    // longer side takes the 1024. The second zone has no width, and both sizes are overwritten
    // with 0.
    dimensionsZone({0.1, 0.2, 0.5, 0.6}, 2.0, 1024, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    dimensionsZone({0.5, 0.2, 0.5, 0.6}, 2.0, 1024, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(PasseDetail, ResamplingClicksAndSelection) {
    // 4 x 2 ramp cut in half: the left half reduced to 1 x 1 is its mean.
    PlanF32 rampe{4, 2, 1, {0, 1, 2, 3, 4, 5, 6, 7}};
    const PlanF32 d = decouperZone(rampe, {0, 0, 0.5, 1}, 1, 1);
    ASSERT_EQ(d.data.size(), 1u);
    EXPECT_FLOAT_EQ(d.data[0], (0 + 1 + 4 + 5) / 4.0f);
    // Pixel centres are aligned: output 1 sits at 1.5 / 2 - 0.5 = 0.25, output 0 at -0.25 and
    // output 7 at 3.25, the last two held to the edge values 0 and 3.
    const PlanF32 e = decouperZone(rampe, {0, 0, 1, 1}, 8, 4);  // enlarged
    EXPECT_FLOAT_EQ(e.data[0], 0.0f);
    EXPECT_FLOAT_EQ(e.data[1], 0.25f);
    EXPECT_FLOAT_EQ(e.data[7], 3.0f);
    EXPECT_TRUE(decouperZone(PlanF32{1, 1, 5, std::vector<float>(5)}, {0, 0, 1, 1}, 1, 1).data.empty());

    const RasterRect z{0.5, 0.5, 1, 1};
    // In the lower right quarter, (0.75, 0.75) is the middle, (50, 25). The second click is
    // outside, the third is not a number, and the fourth lies on the right edge, which is
    // excluded. Without an inclusion click the list comes back empty, as the next call shows.
    auto p = clicsDansLaZone({{0.75, 0.75, true}, {0.2, 0.2, true}, {NAN, 0.6, true}, {1.0, 0.6, true},
                              {0.6, 0.9, false}},
                             z, 100, 50);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].x, 50);
    EXPECT_FLOAT_EQ(p[0].y, 25);
    EXPECT_FALSE(p[1].inclus);
    EXPECT_TRUE(clicsDansLaZone({{0.6, 0.9, false}}, z, 100, 50).empty());

    const PlanF32 s = selectionDansLaZone(masque(4, 4, 2, 2, 4, 4), z, 2, 2);
    ASSERT_EQ(s.data.size(), 4u);
    for (float v : s.data) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(PasseDetail, MergeOfFineEdgesAndPatch) {
    const int n = 50;
    PlanF32 sel{n, n, 1, std::vector<float>(std::size_t(n) * n, 0.0f)};
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x) sel.data[std::size_t(y) * n + x] = 1.0f;
    PlanF32 matte{n, n, 1, std::vector<float>(std::size_t(n) * n, 1.0f)};
    const PlanF32 f = fusionnerBordsFins(matte, sel);
    // Twice the 5 x 5 window mean (r = round(0.6) is raised to 2) outside the selection.
    EXPECT_FLOAT_EQ(f.data[25 * n + 10], 1.0f);
    // The window at x = 9 covers columns 7 to 11, two of them selected: 2 × 2/5 = 0.8. At 8 one
    // column counts, giving 0.4; at 7 none does.
    EXPECT_NEAR(f.data[25 * n + 9], 0.8f, 1e-6);
    EXPECT_NEAR(f.data[25 * n + 8], 0.4f, 1e-6);
    EXPECT_FLOAT_EQ(f.data[25 * n + 7], 0.0f);
    EXPECT_FLOAT_EQ(f.data[5 * n + 5], 0.0f);
    // A matte that covers less than half of the selection is ignored.
    PlanF32 petit{n, n, 1, std::vector<float>(std::size_t(n) * n, 0.0f)};
    petit.data[25 * n + 25] = 1.0f;
    EXPECT_EQ(fusionnerBordsFins(petit, sel).data, sel.data);
    EXPECT_EQ(fusionnerBordsFins(PlanF32{}, sel).data, sel.data);
    EXPECT_TRUE(fusionnerBordsFins(matte, PlanF32{}).data.empty());

    const auto r = rustineDepuisMatte(PlanF32{3, 1, 1, {-1.0f, 0.5f, NAN}}, {0.1, 0.1, 0.2, 0.2});
    EXPECT_EQ(r.weights, (std::vector<uint8_t>{0, 128, 0}));
    // The long side is capped at 1024 and the other follows in proportion, 10 to 5. The value 2
    // saturates at 255.
    const auto grand = rustineDepuisMatte(PlanF32{2048, 10, 1, std::vector<float>(20480, 2.0f)}, {0, 0, 1, 1});
    EXPECT_EQ(grand.width, 1024);
    EXPECT_EQ(grand.height, 5);
    EXPECT_EQ(grand.weights[0], 255);
    EXPECT_EQ(rustineDepuisMatte(PlanF32{1, 1, 1, {1}}, {0, 0, 0, 1}).width, 0);
}

// e holds the addresses of det and annulation, and its render captures this, so a Passe must not
// be copied or moved; each case builds its own.
struct Passe {
    EntreePasseDetail e;
    DetoureurDisque det;
    SegmenteurDisque seg;
    std::atomic<bool> annulation{false};
    int rendus = 0;
    int decalage = 0;  // the render's width is off by this much
    Passe() {
        e.selection = masque(300, 200, 140, 90, 160, 110);
        e.rapport = 1.5;
        e.detoureur = &det;
        e.annulation = &annulation;
        e.rendu = [this](const RasterRect&, int w, int h) {
            ++rendus;
            return rgb(w + decalage, h);
        };
    }
};

TEST(PasseDetail, WholePassPaths) {
    // One result serves the blocks in turn, so a run must clear what the one before left: the
    // cancel follows an error and still expects an empty text.
    SortiePasseDetail s;
    {
        Passe p;
        ASSERT_TRUE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(p.rendus, 1);
        EXPECT_GT(s.rustine.width, 0);
        EXPECT_EQ(s.rustine.rect, s.zone);
        EXPECT_TRUE(engine::ops::rasterRustineValide(s.rustine));
        EXPECT_TRUE(s.erreur.empty());
    }
    {
        Passe p;  // no matting tool: nothing rendered
        p.e.detoureur = nullptr;
        ASSERT_TRUE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(p.rendus, 0);
        EXPECT_EQ(s.rustine.width, 0);
    }
    {
        Passe p;
        p.e.rendu = nullptr;
        EXPECT_FALSE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(s.erreur, "aucun rendu de zone fourni");
    }
    {
        Passe p;
        p.decalage = -1;
        EXPECT_FALSE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(s.erreur, "le rendu de la zone n'a pas pu être lu");
    }
    {
        Passe p;  // cancelled while rendering
        p.e.rendu = [&p](const RasterRect&, int w, int h) {
            p.annulation = true;
            return rgb(w, h);
        };
        EXPECT_FALSE(executerPasseDetail(p.e, &s));
        EXPECT_TRUE(s.annule);
        EXPECT_TRUE(s.erreur.empty());
        EXPECT_EQ(p.det.appels, 0);
    }
    {
        Passe p;
        p.det.echoue = true;
        EXPECT_FALSE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(s.erreur, "détourage de la zone interrompu");
    }
    {
        Passe p;  // a matte without subject and no clicks: no patch
        p.det.part = 0;
        ASSERT_TRUE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(s.rustine.width, 0);
    }
    {
        Passe p;  // clicks in the zone: the selector's disc, kept without a matte
        // The matte is empty, covers less than half of the selector's disc and is therefore
        // ignored; the patch centre comes from the click.
        p.det.part = 0;
        p.e.segmenteur = &p.seg;
        p.e.clics = {{0.5, 0.5, true}};
        ASSERT_TRUE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(p.seg.encodages, 1);
        ASSERT_GT(s.rustine.width, 0);
        EXPECT_EQ(s.rustine.weights[std::size_t(s.rustine.height / 2) * s.rustine.width + s.rustine.width / 2], 255);
    }
    {
        Passe p;  // only an exclusion click in the zone: the resampled selection
        p.e.segmenteur = &p.seg;
        p.e.clics = {{0.5, 0.5, false}};
        ASSERT_TRUE(executerPasseDetail(p.e, &s));
        EXPECT_EQ(p.seg.encodages, 0);
        EXPECT_GT(s.rustine.width, 0);
    }
    EXPECT_FALSE(executerPasseDetail(Passe().e, nullptr));
}

}  // namespace
}  // namespace vantorel::ai
