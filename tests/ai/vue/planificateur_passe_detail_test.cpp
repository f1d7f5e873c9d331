/*
 * Checks the planner of detail passes at two levels. The static helpers are called directly with
 * tables of inputs, and executer runs a whole pass and hands back its result. The timing tests go
 * through planifier instead, with a parent object that owns the planner and an event loop pumped
 * by hand on the test thread. The pass runs on another thread there, so the double it calls talks
 * to the test through atomics: they count the calls, date the first one and can hold a pass open.
 * An application object must exist before those tests start.
 */
#include "ai/vue/planificateur_passe_detail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

#include "ai/vue/reglages_analyse.h"
#include "engine/render/gesture_preview.h"

namespace vantorel::ai::vue {
namespace {

using engine::ops::RasterRect;
using engine::ops::RasterRustine;

// QCoreApplication keeps using argc and argv for as long as it lives, so both are static. The
// object is created once, shared by the tests that need it, and left alive until the process ends.
void assurerApplication() {
    static int argc = 1;
    static char nom[] = "vt_ai_vue_tests";
    static char* argv[] = {nom, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until `fini` holds or 20 s pass.
template <class F>
bool attendre(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 20000) {
        // This call returns as soon as nothing is pending, so the 1 ms sleep after it keeps the
        // loop from spinning while the pass works on its thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so a condition that comes true during the last turn still counts.
    return fini();
}

// The events handled as they come for `ms`, the timer ending the wait.
void tourner(int ms) {
    // The wait blocks inside processEvents. The timer's own event wakes it, and a single-shot
    // timer that has fired is no longer active, which ends the loop.
    QTimer fin;
    fin.setSingleShot(true);
    fin.start(ms);
    while (fin.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Mattes a centred disc; can hold the pass until released.
class DetoureurDouble : public Detoureur {
public:
    std::atomic<int> appels{0};
    // While true, detourer stays in its wait loop; a test that sets it must clear it again or the
    // pass never ends.
    std::atomic<bool> retenir{false};
    std::atomic<bool> entre{false};
    // Stays at -1 until the first call, then holds the milliseconds read on horloge, which starts
    // with the double.
    std::atomic<qint64> premierAppelMs{-1};
    QElapsedTimer horloge;
    DetoureurDouble() { horloge.start(); }
    bool detourer(const PlanF32& image, MasqueDetourage* m, const ArretDetourage*, std::atomic<int>*,
                  std::string*) override {
        if (appels++ == 0) premierAppelMs = horloge.elapsed();
        // Set before the wait, so a test can tell that a pass is inside and held.
        entre = true;
        while (retenir) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        *m = MasqueDetourage{};
        m->plan = PlanF32{image.width, image.height, 1, std::vector<float>(std::size_t(image.width) * image.height)};
        // The disc has a radius of a third of the height: in a 600 x 400 image, 133 pixels around
        // (300, 200).
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                m->plan.data[std::size_t(y) * image.width + x] =
                    std::hypot(x - image.width / 2.0, y - image.height / 2.0) < image.height / 3.0 ? 1.f : 0.f;
        m->partSujet = partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// A horizontal grey ramp, the same on every row. At a width of 600 the last column holds 599 *
// 65535 / 600 = 65425, and the product still fits in an int.
std::shared_ptr<ImageBuffer> baseGrise(int w, int h) {
    auto b = std::make_shared<ImageBuffer>();
    b->width = w, b->height = h, b->channels = 3;
    b->pixels.assign(std::size_t(w) * h * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b->pixels[(std::size_t(y) * w + x) * 3 + c] = uint16_t(x * 65535 / w);
    return b;
}

// The zone is a 60 x 40 grid with a 4 x 4 block of full weight in its middle. Scaled to a 600 x
// 400 base, the block covers 280 to 320 by 180 to 220, inside the disc that the double mattes.
// Base and detoureur may be null, for the failure cases.
DemandePasseDetail demande(const std::shared_ptr<Detoureur>& d, std::shared_ptr<ImageBuffer> base) {
    DemandePasseDetail r;
    r.zone.width = 60, r.zone.height = 40;
    r.zone.weights.assign(60 * 40, 0);
    for (int y = 18; y < 22; ++y)
        for (int x = 28; x < 32; ++x) r.zone.weights[std::size_t(y) * 60 + x] = 255;
    r.base = std::move(base);
    r.detoureur = d;
    return r;
}

TEST(PlanificateurPasseDetail, RenderSideAndDeliverablePatches) {
    struct Cote {
        RasterRect zone;
        int w, h, cote;
    };
    // The side is 1024 divided by the larger extent of the zone, then capped by 4096 and by the
    // image. A zone 0.4 wide and 0.1 high gives 1024 / 0.4 = 2560; its height alone would have hit
    // the cap.
    const Cote cotes[] = {
        {{0, 0, 1, 1}, 6000, 4000, 1024},
        {{0.2, 0.2, 0.3, 0.3}, 6000, 4000, 4096},  // ceil(10240) capped
        {{0.2, 0.2, 0.45, 0.3}, 6000, 4000, 4096},
        {{0.2, 0.2, 0.6, 0.3}, 6000, 4000, 2560},
        {{0, 0, 1, 1}, 800, 600, 800},            // never above the image
        {{0.1, 0.1, 0.1, 0.1}, 3000, 2000, 3000}, // an empty zone counts as 0.001
    };
    for (const Cote& c : cotes) {
        SCOPED_TRACE(c.cote);
        EXPECT_EQ(PlanificateurPasseDetail::coteDeRendu(c.zone, c.w, c.h), c.cote);
    }
    // The base is halved until it fits the side: 3000 x 2000 for 2560 gives 1500 x 1000,
    // not 2560 (the render side is a ceiling, reached by halvings).
    ImageBuffer b;
    b.width = 3000, b.height = 20, b.pixels.assign(3000 * 20 * 3, 0);
    EXPECT_EQ(engine::makeDragPreviewBase(b, 2560).width, 1500);

    struct Rustine {
        const char* nom;
        RasterRustine r;
        bool livrable;
    };
    // Each refused row breaks one rule and keeps the others: the 1025 wide patch has exactly 1025
    // bytes, so its width is what refuses it. In the last row size and bytes agree at zero, and it
    // is still refused.
    const Rustine rustines[] = {
        {"good", {{0.1, 0.2, 0.3, 0.4}, 2, 2, std::vector<uint8_t>(4)}, true},
        {"1025 wide", {{0.1, 0.2, 0.3, 0.4}, 1025, 1, std::vector<uint8_t>(1025)}, false},
        {"x0 = x1", {{0.3, 0.2, 0.3, 0.4}, 2, 2, std::vector<uint8_t>(4)}, false},
        {"not finite", {{NAN, 0.2, 0.3, 0.4}, 2, 2, std::vector<uint8_t>(4)}, false},
        {"beyond 1", {{0.1, 0.2, 1.1, 0.4}, 2, 2, std::vector<uint8_t>(4)}, false},
        {"bytes short", {{0.1, 0.2, 0.3, 0.4}, 2, 2, std::vector<uint8_t>(3)}, false},
        {"empty", {{0, 0, 1, 1}, 0, 0, {}}, false},
    };
    for (const Rustine& r : rustines) {
        SCOPED_TRACE(r.nom);
        EXPECT_EQ(PlanificateurPasseDetail::rustineLivrable(r.r), r.livrable);
    }
}

TEST(PlanificateurPasseDetail, AnalysisSettingsResetTheAiAndGeometryGroups) {
    engine::DevelopParams p;
    // Every group that must be reset is first moved off its default, otherwise the comparisons
    // with d would hold without any reset. Exposure shows that the other settings pass through.
    p.exposure = 1.5;
    p.geometry.angleDeg = 12;
    p.masks.emplace_back();
    p.genFills.emplace_back();
    p.detourage.flou = 80;
    const engine::DevelopParams a = reglagesPourAnalyse(p);
    const engine::DevelopParams d;
    EXPECT_EQ(a.exposure, 1.5);
    EXPECT_EQ(a.geometry, d.geometry);
    EXPECT_EQ(a.detourage, d.detourage);
    EXPECT_TRUE(a.masks.empty());
    EXPECT_TRUE(a.genFills.empty());
}

TEST(PlanificateurPasseDetail, FailuresGiveNoPatch) {
    auto d = std::make_shared<DetoureurDouble>();
    auto a = std::make_shared<PlanificateurPasseDetail::Annulation>();
    DemandePasseDetail sansBase = demande(d, nullptr);
    const ResultatPasseDetail r = PlanificateurPasseDetail::executer(sansBase, a);
    EXPECT_EQ(r.sortie.erreur, "aucune trame à rendre");
    // The base is checked before the detoureur is called.
    EXPECT_EQ(d->appels, 0);
    DemandePasseDetail sansModele = demande(nullptr, baseGrise(60, 40));
    sansModele.racineMagasin = "/inexistant";
    EXPECT_FALSE(PlanificateurPasseDetail::executer(sansModele, a).sortie.erreur.empty());
    // A pass run to its end on a real render gives a patch over the zone.
    const ResultatPasseDetail ok = PlanificateurPasseDetail::executer(demande(d, baseGrise(600, 400)), a);
    EXPECT_TRUE(ok.sortie.erreur.empty()) << ok.sortie.erreur;
    EXPECT_TRUE(PlanificateurPasseDetail::rustineLivrable(ok.sortie.rustine));
    // Still one call in all: neither failed run reached the double.
    EXPECT_EQ(d->appels, 1);
}

TEST(PlanificateurPasseDetail, ABurstOfRequestsGivesOnePassForTheLast) {
    assurerApplication();
    QObject parent;
    auto d = std::make_shared<DetoureurDouble>();
    int livrees[3] = {0, 0, 0};
    QElapsedTimer t;
    t.start();
    qint64 troisieme = 0, ecartMax = 0, dernier = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) tourner(100);
        const qint64 maintenant = t.elapsed();
        // The longest gap between two requests, the first counted from the start of t. A gap of
        // kDelaiMs or more lets a pass start between them, so the counts below prove nothing and
        // the test skips itself.
        ecartMax = std::max(ecartMax, maintenant - dernier);
        dernier = maintenant;
        // Overwritten on each turn, so it ends as the time of the third request. It is read on the
        // double's clock, which makes it comparable with premierAppelMs.
        troisieme = d->horloge.elapsed();
        PlanificateurPasseDetail::planifier(&parent, demande(d, baseGrise(600, 400)),
                                            [&livrees, i](const RasterRustine&) { ++livrees[i]; });
    }
    auto* p = parent.findChild<PlanificateurPasseDetail*>("planificateurPasseDetail");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(parent.findChildren<PlanificateurPasseDetail*>().size(), 1);
    ASSERT_TRUE(attendre([&] { return livrees[2] > 0; }));
    // Leaves time for a second, unwanted delivery to show up before the counts are read.
    tourner(50);
    if (ecartMax >= PlanificateurPasseDetail::kDelaiMs) GTEST_SKIP() << "the machine held a request " << ecartMax << " ms";
    EXPECT_EQ(d->appels, 1);  // one pass
    EXPECT_EQ(livrees[0] + livrees[1], 0);
    EXPECT_EQ(livrees[2], 1);
    EXPECT_GE(d->premierAppelMs - troisieme, PlanificateurPasseDetail::kDelaiMs);
}

TEST(PlanificateurPasseDetail, ARequestDuringAPassCancelsItAndRunsAfter) {
    assurerApplication();
    QObject parent;
    auto d = std::make_shared<DetoureurDouble>();
    d->retenir = true;
    int premier = 0, second = 0;
    PlanificateurPasseDetail::planifier(&parent, demande(d, baseGrise(600, 400)), [&](const RasterRustine&) { ++premier; });
    // The second request must arrive while the pass is held inside the double, not while the first
    // is still waiting for its delay.
    ASSERT_TRUE(attendre([&] { return d->entre.load(); }));
    PlanificateurPasseDetail::planifier(&parent, demande(d, baseGrise(600, 400)), [&](const RasterRustine&) { ++second; });
    auto* p = parent.findChild<PlanificateurPasseDetail*>("planificateurPasseDetail");
    tourner(400);  // the timer fires while the pass runs: nothing starts
    EXPECT_EQ(d->appels, 1);
    d->retenir = false;
    ASSERT_TRUE(attendre([&] { return second > 0; }));
    // The double ignores its stop argument and finishes with a valid mask, yet the patch of the
    // cancelled pass is not delivered.
    EXPECT_EQ(premier, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(d->appels, 2);
    EXPECT_TRUE(attendre([&] { return !p->occupe(); }));
}

}  // namespace
}  // namespace vantorel::ai::vue
