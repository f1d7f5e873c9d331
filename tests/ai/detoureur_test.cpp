/*
 * Checks the choice of cut-out model, the guided refinement of a mask's edges, the subject-share
 * measure and the tool that answers when no model is there. Model presence comes from a test
 * factory, so no model files are needed. The refinement is compared with a slow, direct version of
 * the same filter, run on the same noise guide and disc mask. Factory and preference are global
 * state, which the test that sets them must put back.
 */
#include "ai/detoureur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "ai/reserve_modeles.h"

namespace vantorel::ai {
namespace {

// Answers presence from a plain set and ignores the store, which is why the store's path need not
// exist.
class FabriquePresence : public FabriqueOutilsIA {
public:
    std::set<ModelId> presents;
    bool present(const ModelStore&, ModelId id) const override { return presents.count(id) > 0; }
};

TEST(DetoureurIA, ModelChoiceFollowsPreferenceAndPresence) {
    FabriquePresence f;
    installerFabriqueOutilsIA(&f);
    const ModelStore store("/inexistant/modeles");
    struct Case {
        std::set<ModelId> presents;
        bool fin;
        ModelId choisi;
        bool disponible;
    };
    // The order is 17 when the fine preference is on, then 15, then 18. When none of the permitted
    // models is present the choice still names 15, so callers must ask detoureurDisponible before
    // relying on it.
    const Case cases[] = {
        {{}, false, 15, false},
        {{17}, true, 17, true},
        {{17}, false, 15, false},  // the fine model is never chosen with the preference off
        {{17, 15}, true, 17, true},
        {{18}, false, 18, true},
        {{15, 18}, true, 15, true},
    };
    for (const Case& c : cases) {
        // The trace packs the case into one number: 21 means two models present with the
        // preference on.
        SCOPED_TRACE(int(c.presents.size()) * 10 + c.fin);
        f.presents = c.presents;
        reglerDetourageFinPrefere(c.fin);
        EXPECT_EQ(modeleDetourageAUtiliser(store), c.choisi);
        EXPECT_EQ(detoureurDisponible(store), c.disponible);
    }
    // `f` is a local passed by address, so the factory must be uninstalled before the test
    // returns. The loop uses EXPECT rather than ASSERT, so a mismatch cannot skip this.
    reglerDetourageFinPrefere(false);
    installerFabriqueOutilsIA(nullptr);
}

PlanF32 imageBruitee(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    // The fixed seed and wrapping unsigned arithmetic give the same noise on every run; 16 bits of
    // the state are scaled to 0 to 1.
    unsigned s = 12345;
    for (float& v : p.data) {
        s = s * 1103515245u + 12345u;
        v = float((s >> 8) & 0xffff) / 65535.0f;
    }
    return p;
}

// A disc of 1 on 0, with the guide brighter inside.
PlanF32 disque(int w, int h, double r) {
    PlanF32 m{w, h, 1, std::vector<float>(std::size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.data[std::size_t(y) * w + x] = std::hypot(x - w / 2.0, y - h / 2.0) < r ? 1.f : 0.f;
    return m;
}

// Direct guided filter with windows summed cell by cell.
std::vector<float> reference(const PlanF32& g, const PlanF32& m, int r, float eps) {
    const int w = m.width, h = m.height;
    // Mean over a window clipped to the image and divided by the cells really visited: with r = 3
    // a corner averages 16 cells, not 49.
    auto moyenne = [&](const std::vector<double>& v, int x, int y) {
        double s = 0;
        int n = 0;
        for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
            for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i, ++n) s += v[std::size_t(j) * w + i];
        return s / n;
    };
    const std::size_t n = m.data.size();
    std::vector<double> I(n), p(n), II(n), Ip(n), nf(n), ns(n), a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The colour guide is reduced to one luminance value, with weights that add up to 1.
        I[i] = 0.2126 * g.data[3 * i] + 0.7152 * g.data[3 * i + 1] + 0.0722 * g.data[3 * i + 2];
        p[i] = m.data[i], II[i] = I[i] * I[i], Ip[i] = I[i] * p[i];
        // `nf` marks pixels that are not plainly 0 and `ns` those not plainly 1, with a margin of
        // 1/255. A half-covered pixel is in both.
        nf[i] = p[i] > 1 / 255.0, ns[i] = p[i] < 254 / 255.0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            const double mI = moyenne(I, x, y), mp = moyenne(p, x, y);
            // Slope of the local linear fit: covariance over variance plus eps. Where the guide is
            // flat the slope tends to 0 and `b` to the mask's mean.
            a[i] = (moyenne(Ip, x, y) - mI * mp) / (eps + moyenne(II, x, y) - mI * mI);
            b[i] = mp - a[i] * mI;
        }
    std::vector<float> out(m.data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            // A pixel is filtered only if its window holds both kinds; elsewhere `out` keeps the
            // input value exactly, which the test's strict inequality relies on.
            if (moyenne(nf, x, y) > 0 && moyenne(ns, x, y) > 0)
                out[i] = float(std::clamp(moyenne(a, x, y) * I[i] + moyenne(b, x, y), 0.0, 1.0));
        }
    return out;
}

TEST(DetoureurIA, GuidedRefinementMatchesDirectFilterOnlyNearTheEdge) {
    const int w = 70, h = 90, r = 3;  // more than 64 rows: the stop check runs twice per pass
    const PlanF32 guide = imageBruitee(w, h);
    const PlanF32 m0 = disque(w, h, 25);
    // The refinement writes in place, so `m0` keeps the untouched mask for the reference and for
    // spotting changes.
    PlanF32 m = m0;
    ASSERT_TRUE(affinerBordsGuide(guide, &m, r, 0.001f, nullptr));
    const std::vector<float> ref = reference(guide, m0, r, 0.001f);
    int changes = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            ASSERT_NEAR(m.data[i], ref[i], 2e-4) << x << "," << y;
            if (m.data[i] != m0.data[i]) {
                ++changes;
                // Only within r of a pixel of the other value, along each axis.
                bool bord = false;
                for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r) && !bord; ++j)
                    for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k)
                        if (m0.data[std::size_t(j) * w + k] != m0.data[i]) bord = true;
                EXPECT_TRUE(bord) << x << "," << y;
            }
        }
    // Without this count the edge check above would pass vacuously if no pixel had changed.
    EXPECT_GT(changes, 100);
}

TEST(DetoureurIA, RefinementRefusalsAndStop) {
    const PlanF32 guide = imageBruitee(8, 8);
    PlanF32 m = disque(8, 8, 3);
    const PlanF32 m0 = m;
    ArretDetourage arret;
    EXPECT_TRUE(affinerBordsGuide(imageBruitee(8, 7), &m, 2, 0.001f, nullptr));  // size differs: unchanged
    EXPECT_TRUE(affinerBordsGuide(guide, &m, 0, 0.001f, nullptr));
    // Nothing to refine counts as success, be it a radius of 0 or a null mask; false is kept for a
    // stop.
    EXPECT_TRUE(affinerBordsGuide(guide, nullptr, 2, 0.001f, nullptr));
    EXPECT_EQ(m.data, m0.data);
    arret.demande = true;
    EXPECT_FALSE(affinerBordsGuide(guide, &m, 2, 0.001f, &arret));
    // The stop is honoured even where there is no work: radius 0 returned true above and returns
    // false here.
    EXPECT_FALSE(affinerBordsGuide(guide, &m, 0, 0.001f, &arret));
    EXPECT_EQ(m.data, m0.data);
}

TEST(DetoureurIA, SubjectShareAndBuiltInTool) {
    // The threshold is strict, so 0.5 does not count and two values of four give 0.5. The next
    // case divides by all values of both channels, and data shorter than the declared size gives
    // 0.
    EXPECT_DOUBLE_EQ(partAuDessusDeMoitie(PlanF32{2, 2, 1, {0.5f, 0.51f, 1.f, 0.f}}), 0.5);
    EXPECT_DOUBLE_EQ(partAuDessusDeMoitie(PlanF32{2, 1, 2, {0.9f, 0.f, 0.f, 0.f}}), 0.25);
    EXPECT_DOUBLE_EQ(partAuDessusDeMoitie(PlanF32{2, 2, 1, {1.f}}), 0.0);
    EXPECT_DOUBLE_EQ(partAuDessusDeMoitie(PlanF32{}), 0.0);
    // The base class refuses with the missing-model message and resets the output, so the 0.7 left
    // from before cannot pass for a result.
    Detoureur d;
    MasqueDetourage m;
    m.partSujet = 0.7;
    std::string e;
    EXPECT_FALSE(d.detourer(imageBruitee(4, 4), &m, nullptr, nullptr, &e));
    EXPECT_EQ(e, messageModeleDetourageAbsent());
    EXPECT_EQ(m.partSujet, 0);
    EXPECT_EQ(messageAucunSujet(), "Aucun sujet détecté dans cette photo.");
}

}  // namespace
}  // namespace vantorel::ai
