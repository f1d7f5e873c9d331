// Generative fill without a model: the catalogue's settings, the graphs'
// paths and presence, the mask's window, the diffusion's timesteps, schedule
// and noise, the resampling and the mask softening; and the deblur's tile
// counters around a run.

#include "ai/generatif.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "ai/avancement_deflou.h"
#include "ai/model_catalogue.h"

namespace vantorel::ai {
namespace {

// The cast comes first so that w x h is multiplied in `size_t` rather than `int`.
PlanF32 masqueVide(int w, int h) { return {w, h, 1, std::vector<float>(static_cast<size_t>(w) * h, 0.0f)}; }

// Both corners are included, so 100 to 199 paints 100 columns. Nothing is clipped: the rectangle
// must lie inside the plane.
void peindre(PlanF32* m, int x0, int y0, int x1, int y1, float v = 1.0f) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m->data[static_cast<size_t>(y) * m->width + x] = v;
}

TEST(Generatif, CatalogueCompletesTheParameters) {
    ParametresGeneratif p;
    // Set beforehand so that a call that left `unites` untouched would be caught by the comparison
    // with the catalogue entry.
    p.unites = "rien";
    p.mlProgram = false;
    p.cpuSeulement = true;
    ASSERT_TRUE(parametresGeneratifDuCatalogue(&p));
    const ModelInfo* info = infoDuModele(kModeleGeneratifDenoiseur);
    // Fatal, because `info` is dereferenced on the lines that follow.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(p.unites, info->unitesCoreML);
    EXPECT_EQ(p.mlProgram, info->mlProgram);
    EXPECT_EQ(p.cpuSeulement, info->cpuSeulement);
    EXPECT_EQ(p.pas, 20);  // the rest keeps its defaults
    EXPECT_FLOAT_EQ(p.guidage, 2.5f);
    EXPECT_FALSE(parametresGeneratifDuCatalogue(nullptr));
}

TEST(Generatif, PathsAndMissingModelsComeFromTheStore) {
    // The process id keeps concurrent test runs in separate directories. The folder is also
    // removed first, as ids are reused and a leftover graph would shorten the list of missing
    // models.
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("arl-generatif-" + std::to_string(::getpid()));
    std::filesystem::remove_all(racine);
    const ModelStore store(racine.string());
    EXPECT_EQ(modelesGeneratifManquants(store), (std::vector<ModelId>{5, 6, 7}));

    const std::filesystem::path denoiseur = store.cheminAmont(kModeleGeneratifDenoiseur);
    std::filesystem::create_directories(denoiseur.parent_path());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next check. Its content is no real graph, which shows that presence alone is tested.
    std::ofstream(denoiseur) << "graphe";
    EXPECT_EQ(modelesGeneratifManquants(store), (std::vector<ModelId>{5, 7}));

    // Paths are returned for all three graphs, including the two whose files do not exist.
    const CheminsGeneratif c = cheminsGeneratifDuMagasin(store);
    EXPECT_EQ(c.denoiseur, denoiseur.string());
    EXPECT_EQ(std::filesystem::path(c.encodeur).filename(), "vae_encoder.onnx");
    EXPECT_EQ(std::filesystem::path(c.decodeur).filename(), "vae_decoder.onnx");
    std::filesystem::remove_all(racine);
}

TEST(Generatif, TimestepsOfTheSchedule) {
    struct Cas {
        int pas;
        float force;
        int ecart;
        std::vector<int> attendu;
    };
    // Expected lists at a spacing of 50: 19 values from 900 and 20 values from 950, both ending at
    // 0.
    std::vector<int> de900, de950;
    for (int t = 900; t >= 0; t -= 50) de900.push_back(t);
    for (int t = 950; t >= 0; t -= 50) de950.push_back(t);
    // For 20 steps at 0.99, 19.8 is truncated to 19 kept steps, so the list starts at 18 x 50 =
    // 900. For 4 steps at 0.2, 0.8 truncates to none, yet the spacing is still 250. Zero or
    // negative steps give spacing 0 without dividing.
    const Cas cas[] = {
        {20, 0.99f, 50, de900},
        {20, 1.0f, 50, de950},
        {4, 0.2f, 250, {}},
        {4, 0.5f, 250, {250, 0}},
        {3, 1.0f, 333, {666, 333, 0}},
        {0, 1.0f, 0, {}},
        {-2, 1.0f, 0, {}},
        {20, 5.0f, 50, de950},  // keep never exceeds the steps
        {20, -1.0f, 50, {}},
    };
    for (const Cas& c : cas) {
        // -7 is no possible spacing, so it shows that the function writes the output even when the
        // list is empty.
        int ecart = -7;
        EXPECT_EQ(pasDeTempsGeneratif(c.pas, c.force, &ecart), c.attendu) << c.pas << " " << c.force;
        EXPECT_EQ(ecart, c.ecart) << c.pas << " " << c.force;
        EXPECT_EQ(pasDeTempsGeneratif(c.pas, c.force, nullptr), c.attendu);
    }
    EXPECT_EQ(pasDeTempsGeneratif(20, 0.99f, nullptr).size(), 19u);
}

// Every (steps, force) pair against the rule computed in double: spacing
// 1000 / steps, keep min(steps, trunc(force x steps)) of the descending list.
TEST(Generatif, TimestepsMatchADoubleRecomputation) {
    const float forces[] = {0.05f, 0.2f, 0.3f, 0.5f, 0.7f, 0.75f, 0.9f, 0.99f, 1.0f};
    int comparees = 0;
    // Takes each count up to 60, then strides of 37: 85 step counts by 9 forces make 765 pairs.
    for (int pas = 1; pas <= 1000; pas += (pas < 60 ? 1 : 37))
        for (float force : forces) {
            const int ecart = 1000 / pas;
            // The product must be taken in double. 0.7f is slightly under 0.7, so 10 steps give
            // 6.9999999 and keep 6; a float product would round to 7 and keep one more.
            const long garde = std::min<long>(pas, static_cast<long>(std::trunc(double(force) * double(pas))));
            std::vector<int> attendu;
            for (long i = garde - 1; i >= 0; --i) attendu.push_back(static_cast<int>(i * ecart));
            int e = -1;
            ASSERT_EQ(pasDeTempsGeneratif(pas, force, &e), attendu) << pas << " x " << force;
            ASSERT_EQ(e, ecart);
            ++comparees;
        }
    // Guards against a later change to the loops that would leave the test passing with hardly
    // anything compared.
    EXPECT_GT(comparees, 500);
}

// The schedule against a long-double product of 1 - beta written without
// fused operations; its ends are beta 0.00085 and 0.012.
TEST(Generatif, ScheduleMatchesALongDoubleRecomputation) {
    const std::vector<double> a = alphasCumulesGeneratif();
    ASSERT_EQ(a.size(), 1000u);
    long double produit = 1.0L;
    for (int k = 0; k < 1000; ++k) {
        // The ramp is linear in the square root of beta, and `b * b` is beta itself. At k = 999, b
        // is about 0.109545, whose square is 0.012.
        const long double b = 0.0291547594742265L + static_cast<long double>(k) * 8.047022224905578e-05L;
        produit *= 1.0L - b * b;
        // The tolerance scales with the product, which shrinks at each step; a fixed one would
        // grow looser in relative terms towards the end.
        ASSERT_NEAR(a[k], static_cast<double>(produit), 1e-13 * static_cast<double>(produit)) << k;
        if (k > 0) ASSERT_LT(a[k], a[k - 1]);
    }
    // The first entry is 1 - beta of step 0, and the ratio of the last two entries isolates 1 -
    // beta of step 999.
    EXPECT_NEAR(1.0 - a[0], 0.00085, 1e-12);
    EXPECT_NEAR(1.0 - a[999] / a[998], 0.012, 1e-9);
}

TEST(Generatif, NoiseIsTheSeedsBoxMullerPairs) {
    const std::vector<float> n = bruitGeneratif(1234);
    // 49156 is three blocks of 16384 plus 4 further values; the spread test below covers the three
    // blocks.
    ASSERT_EQ(n.size(), 49156u);
    EXPECT_EQ(bruitGeneratif(1234), n);
    EXPECT_NE(bruitGeneratif(1235), n);
    // The first pair from the first two draws, cosine first.
    std::mt19937 g(1234);
    // The declarators are evaluated left to right, so `a` is the first draw and `b` the second;
    // swapping them would change both expected values.
    const double a = g(), b = g();
    // Adding 1 and dividing by 2^32 + 1 keeps the ratio strictly between 0 and 1 for any 32-bit
    // draw, so the logarithm is finite and negative.
    const double r = std::sqrt(-2.0 * std::log((a + 1.0) / 4294967297.0));
    const double t = 2.0 * 3.141592653589793 * b / 4294967296.0;
    // Exact equality needs the computation done in double, with a single rounding to float at the
    // end.
    EXPECT_EQ(n[0], static_cast<float>(r * std::cos(t)));
    EXPECT_EQ(n[1], static_cast<float>(r * std::sin(t)));
    // A standard normal sample: every block centred with unit spread.
    for (std::size_t debut : {std::size_t(0), std::size_t(16384), std::size_t(32768)}) {
        double s = 0, s2 = 0;
        for (std::size_t i = debut; i < debut + 16384; ++i) {
            ASSERT_TRUE(std::isfinite(n[i]));
            s += n[i];
            s2 += double(n[i]) * n[i];
        }
        // For 16384 samples the mean has a standard error of 1 / 128, about 0.008, so 0.04 is some
        // five times that. The seed is fixed, so the outcome does not vary between runs.
        EXPECT_NEAR(s / 16384, 0.0, 0.04);
        EXPECT_NEAR(s2 / 16384, 1.0, 0.05);
    }
}

TEST(Generatif, LanczosKeepsConstantsAndStaysInRange) {
    struct Cas {
        int w0, h0, w1, h1;
    };
    // Enlarging, reducing and, in the last case, both at once: the width grows from 37 to 300
    // while the height shrinks from 211 to 64.
    const Cas cas[] = {{100, 100, 512, 512}, {512, 512, 100, 100}, {512, 512, 1024, 1024}, {1024, 1024, 512, 512},
                       {37, 211, 300, 64}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.w0) + "x" + std::to_string(c.h0) + " -> " + std::to_string(c.w1));
        PlanF32 p{c.w0, c.h0, 3, std::vector<float>(std::size_t(c.w0) * c.h0 * 3)};
        // Each channel has its own constant, so mixing up channels would show as well as a gain
        // error.
        for (std::size_t i = 0; i < p.data.size(); i += 3) {
            p.data[i] = 0.25f;
            p.data[i + 1] = 0.5f;
            p.data[i + 2] = 1.0f;
        }
        PlanF32 r;
        reechantillonnerLanczos(p, c.w1, c.h1, &r);
        ASSERT_EQ(r.width, c.w1);
        ASSERT_EQ(r.height, c.h1);
        ASSERT_EQ(r.data.size(), std::size_t(c.w1) * c.h1 * 3);
        for (std::size_t i = 0; i < r.data.size(); i += 3) {
            // Holds up to the borders only if the filter weights used for each output pixel sum to
            // 1, even where the kernel runs past the edge.
            ASSERT_NEAR(r.data[i], 0.25f, 2e-6f);
            ASSERT_NEAR(r.data[i + 1], 0.5f, 2e-6f);
            ASSERT_NEAR(r.data[i + 2], 1.0f, 2e-6f);
        }
    }
    // A sharp edge rings beyond [0, 1] on the way up and back; the round
    // trip keeps the flat parts far from the edge.
    PlanF32 bord{100, 100, 1, std::vector<float>(10000, 0.0f)};
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x) bord.data[std::size_t(y) * 100 + x] = 1.0f;
    PlanF32 grand, retour;
    reechantillonnerLanczos(bord, 512, 512, &grand);
    // These are iterators into `grand`, so they have to be read before the loop below clamps the
    // same data.
    const auto [mini, maxi] = std::minmax_element(grand.data.begin(), grand.data.end());
    EXPECT_LT(*mini, 0.0f);
    EXPECT_GT(*maxi, 1.0f);
    for (float& v : grand.data) v = std::clamp(v, 0.0f, 1.0f);
    reechantillonnerLanczos(grand, 100, 100, &retour);
    // Columns 10 and 90 lie 40 px either side of the edge at column 50, out of reach of the
    // ringing.
    EXPECT_NEAR(retour.data[50 * 100 + 10], 0.0f, 1e-4f);
    EXPECT_NEAR(retour.data[50 * 100 + 90], 1.0f, 1e-4f);
    // Incoherent sources and empty sizes give zeros of the asked size.
    PlanF32 faux{10, 10, 3, std::vector<float>(7, 1.0f)}, r;
    reechantillonnerLanczos(faux, 4, 5, &r);
    EXPECT_EQ(r.width, 4);
    // 4 x 5 x 3 = 60: the result keeps the source's channel count even though its data is refused.
    EXPECT_EQ(r.data, std::vector<float>(60, 0.0f));
    reechantillonnerLanczos(bord, 0, 5, &r);
    EXPECT_TRUE(r.data.empty());
}

TEST(Generatif, MaskSofteningSpreadsAndCutsTheTail) {
    std::vector<float> m(41 * 41, 0.0f);
    // A single lit pixel makes the result the blur kernel itself, so its sum, symmetry and cut-off
    // can be read directly.
    m[20 * 41 + 20] = 1.0f;
    std::vector<float> inchange = m;
    flouterMasque(&inchange, 41, 41, 0.0f);
    // An amount of 0 must return the mask bit for bit.
    EXPECT_EQ(inchange, m);
    flouterMasque(&m, 41, 41, 2.0f);
    double somme = 0;
    for (float v : m) somme += v;
    EXPECT_NEAR(somme, 1.0, 0.02);  // what falls below 2^-10 is gone
    EXPECT_FLOAT_EQ(m[20 * 41 + 18], m[20 * 41 + 22]);
    // Two pixels up must match two pixels left, so the horizontal and vertical passes must weigh
    // alike.
    EXPECT_FLOAT_EQ(m[18 * 41 + 20], m[20 * 41 + 18]);
    EXPECT_GT(m[20 * 41 + 20], m[20 * 41 + 21]);
    for (float v : m) EXPECT_TRUE(v == 0.0f || v >= 0.0009765625f);
    EXPECT_EQ(m[0], 0.0f);
    // A full mask stays full: the edges are clamped, not faded.
    std::vector<float> plein(30 * 20, 1.0f);
    flouterMasque(&plein, 30, 20, 3.0f);
    for (float v : plein) ASSERT_NEAR(v, 1.0f, 1e-5f);
}

TEST(Generatif, WindowAroundTheMask) {
    const ParametresGeneratif p;
    struct Cas {
        const char* nom;
        int w, h;
        int x0, y0, x1, y1;
        int x, y, cote;
    };
    // A single pixel at column 2000 has its middle at 2000.5; less half of 128 that is 1936.5,
    // rounded to 1937. At the far corner the start is held to 4000 - 128 = 3872. In the last case
    // 200 x 2.2 = 440 is cut to 300 and the negative start becomes 0.
    const Cas cas[] = {
        // one pixel: the least side, centred, then clamped inside the photo
        {"centre", 4000, 3000, 2000, 1500, 2000, 1500, 1937, 1437, 128},
        {"coin", 4000, 3000, 0, 0, 0, 0, 0, 0, 128},
        {"bord", 4000, 3000, 3999, 2999, 3999, 2999, 3872, 2872, 128},
        // 100 x 40: side ceil(100 x 2.2) = 220 around the box's middle (150, 120)
        {"marge", 1000, 800, 100, 100, 199, 139, 40, 10, 220},
        // the side is lowered to the photo's smaller side
        {"reduit", 500, 300, 10, 10, 209, 109, 0, 0, 300},
    };
    for (const Cas& c : cas) {
        PlanF32 m = masqueVide(c.w, c.h);
        peindre(&m, c.x0, c.y0, c.x1, c.y1);
        FenetreGeneratif f;
        std::string e;
        ASSERT_TRUE(fenetreDuMasque(m, p, &f, &e)) << c.nom << ": " << e;
        EXPECT_EQ(f.x, c.x) << c.nom;
        EXPECT_EQ(f.y, c.y) << c.nom;
        EXPECT_EQ(f.cote, c.cote) << c.nom;
    }
    // A negative margin counts as none; values below 0.5 are not masked.
    ParametresGeneratif serre;
    // With no margin and a least side of 1, the window comes from the 10 x 5 box alone: side 10, x
    // from 15 - 5 = 10.
    serre.marge = -3;
    serre.coteMinimal = 1;
    PlanF32 m = masqueVide(50, 50);
    peindre(&m, 10, 20, 19, 24);
    // This band spans the full width just under the threshold; if it counted, the side would
    // become 50.
    peindre(&m, 0, 0, 49, 5, 0.49f);
    FenetreGeneratif f;
    ASSERT_TRUE(fenetreDuMasque(m, serre, &f, nullptr));
    EXPECT_EQ(f.cote, 10);
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(f.y, 18);  // 17.5 rounds away from zero
}

TEST(Generatif, WindowRefusals) {
    const ParametresGeneratif p;
    // Marker values that the last checks look for after all the refusals.
    FenetreGeneratif f{7, 8, 9};
    std::string e;

    PlanF32 large = masqueVide(1000, 300);
    peindre(&large, 100, 100, 499, 119);  // 400 px wide, taller photo side 300
    EXPECT_FALSE(fenetreDuMasque(large, p, &f, &e));
    EXPECT_EQ(e, "le masque (400 x 20 px) ne tient pas dans une fenetre unique de 300 px : le remplissage "
                 "generatif ne se tuile pas");

    PlanF32 faible = masqueVide(64, 64);
    // The whole mask is painted, but just below 0.5, so it counts as empty rather than too large.
    peindre(&faible, 0, 0, 63, 63, 0.4999f);
    EXPECT_FALSE(fenetreDuMasque(faible, p, &f, &e));
    EXPECT_EQ(e, "masque vide : aucun pixel a remplir");

    // One plane has three channels, one is a value short of 64, and one has no width; all three
    // get the same message.
    PlanF32 rgb{8, 8, 3, std::vector<float>(192, 1.0f)};
    PlanF32 tronque{8, 8, 1, std::vector<float>(63, 1.0f)};
    PlanF32 nul{0, 8, 1, {}};
    for (const PlanF32* mauvais : {&rgb, &tronque, &nul}) {
        EXPECT_FALSE(fenetreDuMasque(*mauvais, p, &f, &e));
        EXPECT_EQ(e, "masque incoherent : un plan a un canal est attendu");
    }
    // The mask is also too wide here, yet the message names the window, so the null pointer is
    // tested before the size.
    EXPECT_FALSE(fenetreDuMasque(large, p, nullptr, &e));
    EXPECT_EQ(e, "fenetre nulle");
    EXPECT_EQ(f.x, 7);  // a refusal leaves the window alone
    EXPECT_EQ(f.cote, 9);
}

// A runner that reads the counters while the deblur runs, as if a tiled run
// had set them.
class ExecuteurDeflouCompte : public ExecuteurModeles {
public:
    // Claims that all models are there, leaving the deblur free to call `executer`.
    bool present(const ModelStore&, ModelId) const override { return true; }
    bool executer(const ModelStore&, ModelId, const PlanF32& in, PlanF32* out, std::string*,
                  const CancelToken*) override {
        // Stops at 4 tiles of 6 so that the two counters differ, and reads them before returning,
        // while the run is still open.
        tuilesDeflou().planifier(6);
        for (int i = 0; i < 4; ++i) tuilesDeflou().tuileFaite();
        avancementDeflou(&faitesPendant, &totalPendant);
        *out = in;
        return true;
    }
    // Stays at -1 if the deblur never calls `executer`, which makes the final checks fail instead
    // of passing unnoticed.
    int faitesPendant = -1;
    int totalPendant = -1;
};

TEST(AvancementDeflou, ZeroOfZeroOutsideARun) {
    int faites = -1, total = -1;
    avancementDeflou(&faites, &total);
    EXPECT_EQ(faites, 0);
    EXPECT_EQ(total, 0);
    // Either pointer may be null, and so may both.
    avancementDeflou(nullptr, nullptr);

    const char* ancien = std::getenv("ARL_MODELE_DEFLOU");
    const std::string graphe = std::filesystem::temp_directory_path() / ("arl-deflou-" + std::to_string(::getpid()));
    std::ofstream(graphe) << "graphe";
    ::setenv("ARL_MODELE_DEFLOU", graphe.c_str(), 1);
    ExecuteurDeflouCompte runner;
    // The installed pointer refers to a local object, so null is installed again before `runner`
    // goes out of scope.
    installerExecuteurModeles(&runner);
    PlanF32 in{2, 2, 3, std::vector<float>(12, 0.5f)}, out;
    EXPECT_TRUE(deflouter(ModelStore(""), in, &out, nullptr, nullptr));
    installerExecuteurModeles(nullptr);
    if (ancien != nullptr) ::setenv("ARL_MODELE_DEFLOU", ancien, 1); else ::unsetenv("ARL_MODELE_DEFLOU");
    std::filesystem::remove(graphe);

    EXPECT_EQ(runner.faitesPendant, 4);
    EXPECT_EQ(runner.totalPendant, 6);
    avancementDeflou(&faites, nullptr);
    avancementDeflou(nullptr, &total);
    EXPECT_EQ(faites, 0);  // the run's end clears both
    EXPECT_EQ(total, 0);
}

// A reader on another thread sees a run's count with that run's plan, never
// more tiles done than planned, while runs start, advance and end.
TEST(AvancementDeflou, AReaderNeverSeesMoreTilesDoneThanPlanned) {
    CompteurTuiles compteur;
    std::atomic<bool> fini{false};
    std::atomic<int> incoherences{0}, lectures{0};
    // The reader captures the locals by reference and must be joined before they are destroyed. It
    // only counts mismatches; the main thread does the checking after the join.
    std::thread lecteur([&] {
        // Relaxed order is enough, as the flag only ends the loop and the join orders the final
        // reads.
        while (!fini.load(std::memory_order_relaxed)) {
            int faites = 0, total = 0;
            // One call fetches both numbers. Fetched separately, 7 tiles done in one run could
            // meet the plan of 3 from another.
            compteur.lire(&faites, &total);
            if (faites > total) incoherences.fetch_add(1);
            lectures.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (lectures.load() == 0) std::this_thread::yield();
    // Goes on until there have been both 20000 runs and 20000 reads, so that a slowly scheduled
    // reader still overlaps many runs.
    for (int run = 0; run < 20000 || lectures.load(std::memory_order_relaxed) < 20000; ++run) {
        // Plans vary from 3 to 7 tiles, since with a constant plan a count mixed with another
        // run's plan would go unseen.
        compteur.planifier(3 + run % 5);
        for (int t = 0; t < 3 + run % 5; ++t) compteur.tuileFaite();
        compteur.effacer();
    }
    fini = true;
    lecteur.join();
    EXPECT_GT(lectures.load(), 0);
    EXPECT_EQ(incoherences.load(), 0);
}

}  // namespace
}  // namespace vantorel::ai
