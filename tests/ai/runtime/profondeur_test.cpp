// The depth estimator over the fixture depth graphs: input sizes, the
// disparity normalisation, the ramp graph end to end, each refusal, and a
// stop that ends a long run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "ai/empreintes.h"
#include "ai/estimateur_profondeur.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::graphe;

constexpr const char* kGrapheProfondeur = "depth_anything_v2_small.onnx";

// Makes `fichier` the depth graph the catalogue expects.
void attendreProfondeur(const std::string& fichier) {
    ASSERT_TRUE(poserEmpreintesDeReference({{kGrapheProfondeur, sha256DuFichier(fichier)}}));
}

// An RGB plane whose red ramps from 0 at the left to 1 at the right, green
// and blue at 0.5.
PlanF32 rampeRouge(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3, 0.5f)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.data[(std::size_t(y) * w + x) * 3] = w > 1 ? float(x) / float(w - 1) : 0.0f;
    return p;
}

TEST(ProfondeurIA, TailleDEntree) {
    struct Cas {
        int l, h, le, he;
    } cas[] = {{1024, 683, 770, 518}, {1024, 768, 686, 518}, {683, 1024, 518, 770}, {300, 300, 518, 518},
               {5000, 10, 259000, 518}, {1, 1, 518, 518}, {0, 10, 0, 0}, {10, -1, 0, 0}};
    for (const Cas& c : cas) {
        int le = -1, he = -1;
        tailleEntreeProfondeur(c.l, c.h, &le, &he);
        EXPECT_EQ(le, c.le) << c.l << "x" << c.h;
        EXPECT_EQ(he, c.he) << c.l << "x" << c.h;
    }
    int seule = 0;
    tailleEntreeProfondeur(1024, 683, nullptr, &seule);
    EXPECT_EQ(seule, 518);
}

TEST(ProfondeurIA, PercentilesEtNormalisation) {
    // 0..99 on a 10 x 10 grid: ranks round((m - 1) q) of 99 values.
    std::vector<float> d(100);
    for (int i = 0; i < 100; ++i) d[std::size_t(i)] = float((i * 37) % 100);  // shuffled
    MesureProfondeur m;
    const CarteProfondeur c = normaliserDisparite(d.data(), 10, 10, &m);
    EXPECT_EQ(m.p1, 1.0f);
    EXPECT_EQ(m.p5, 5.0f);
    EXPECT_EQ(m.p95, 94.0f);
    EXPECT_EQ(m.p99, 98.0f);
    EXPECT_DOUBLE_EQ(m.etendueRelative, (94.0 - 5.0) / 94.0);
    ASSERT_EQ(c.valeurs.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const float v = d[std::size_t(i)];
        EXPECT_FLOAT_EQ(c.valeurs[std::size_t(i)], 1.0f - std::clamp((v - 1.0f) / 97.0f, 0.0f, 1.0f)) << v;
    }

    // NaN and infinities take no part and come out far; the rest still spans.
    std::vector<float> t = {0, 1, 2, 3, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    MesureProfondeur mt;
    const CarteProfondeur ct = normaliserDisparite(t.data(), 3, 2, &mt);
    EXPECT_EQ(mt.p1, 0.0f);
    EXPECT_EQ(mt.p99, 3.0f);
    EXPECT_EQ(ct.valeurs[0], 1.0f);
    EXPECT_EQ(ct.valeurs[3], 0.0f);
    EXPECT_EQ(ct.valeurs[4], 1.0f);
    EXPECT_EQ(ct.valeurs[5], 1.0f);

    // The same disparity everywhere: 0.5 and no spread.
    std::vector<float> u(12, 7.0f);
    MesureProfondeur mu;
    const CarteProfondeur cu = normaliserDisparite(u.data(), 4, 3, &mu);
    for (float v : cu.valeurs) EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(mu.etendueRelative, 0.0);

    EXPECT_TRUE(normaliserDisparite(nullptr, 4, 3, nullptr).valeurs.empty());
    EXPECT_TRUE(normaliserDisparite(u.data(), 0, 3, nullptr).valeurs.empty());
}

TEST(ProfondeurIA, RedimensionnementBilineaire) {
    // A 2 x 1 map doubled: pixel centres at -0.25, 0.25, 0.75, 1.25 of the
    // source, clamped.
    const CarteProfondeur deux{2, 1, {0.0f, 1.0f}};
    const CarteProfondeur c = redimensionnerCarte(deux, 4, 1);
    ASSERT_EQ(c.valeurs.size(), 4u);
    EXPECT_FLOAT_EQ(c.valeurs[0], 0.0f);
    EXPECT_FLOAT_EQ(c.valeurs[1], 0.25f);
    EXPECT_FLOAT_EQ(c.valeurs[2], 0.75f);
    EXPECT_FLOAT_EQ(c.valeurs[3], 1.0f);
    EXPECT_TRUE(redimensionnerCarte(deux, 0, 1).valeurs.empty());
    EXPECT_TRUE(redimensionnerCarte(CarteProfondeur{2, 2, {0.0f}}, 4, 4).valeurs.empty());
}

TEST(ProfondeurIA, RampeDeBoutEnBout) {
    attendreProfondeur(graphe("profondeur_rampe.onnx"));
    std::string erreur;
    auto estimateur = EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_rampe.onnx"), &erreur);
    ASSERT_TRUE(estimateur) << erreur;
    // 1200 x 800 is reduced to 1024 x 683, run at 770 x 518, and the map
    // comes back at 1024 x 683.
    CarteProfondeur carte;
    MesureProfondeur mesure;
    std::atomic<int> progression{0};
    ASSERT_TRUE(estimateur->estimer(rampeRouge(1200, 800), &carte, &mesure, nullptr, &progression, &erreur)) << erreur;
    EXPECT_EQ(progression.load(), 3);
    EXPECT_EQ(mesure.largeurEntree, 770);
    EXPECT_EQ(mesure.hauteurEntree, 518);
    EXPECT_GT(mesure.dureeMs, 0.0);
    ASSERT_EQ(carte.largeur, 1024);
    ASSERT_EQ(carte.hauteur, 683);
    // Redder is nearer: far (1) at the left, near (0) at the right, the
    // same on every row, and halfway in the middle.
    for (int y : {0, 341, 682}) {
        const float* l = carte.valeurs.data() + std::size_t(y) * 1024;
        EXPECT_EQ(l[0], 1.0f);
        EXPECT_EQ(l[1023], 0.0f);
        EXPECT_NEAR(l[512], 0.5f, 0.01f);
        for (int x = 1; x < 1024; ++x) ASSERT_LE(l[x], l[x - 1]) << x;
    }
    // The disparity R + G/2 + B/4 of the normalised input: p1 at the red
    // of the 1st percentile column of the 770-wide input.
    const double g = (0.5 - 0.456) / 0.224 * 0.5 + (0.5 - 0.406) / 0.225 * 0.25;
    EXPECT_NEAR(mesure.p1, (0.0 - 0.485) / 0.229 + g, 0.02 / 0.229);
    EXPECT_NEAR(mesure.p99, (1.0 - 0.485) / 0.229 + g, 0.02 / 0.229);

    // Green alone ramping from top to bottom gives a vertical ramp instead.
    PlanF32 verticale{300, 300, 3, std::vector<float>(300 * 300 * 3, 0.5f)};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) verticale.data[(std::size_t(y) * 300 + x) * 3 + 1] = float(y) / 299.0f;
    ASSERT_TRUE(estimateur->estimer(verticale, &carte, &mesure, nullptr, nullptr, &erreur)) << erreur;
    EXPECT_EQ(mesure.largeurEntree, 518);
    ASSERT_EQ(carte.largeur, 300);
    EXPECT_EQ(carte.valeurs[0], 1.0f);
    EXPECT_EQ(carte.valeurs[299], 1.0f);
    EXPECT_EQ(carte.valeurs[299 * 300], 0.0f);
}

TEST(ProfondeurIA, RefusEtErreurs) {
    essai::DossierTemporaire d("profondeur");
    std::string erreur;
    const std::string refus = "Le modèle d'estimation de la profondeur est refusé (empreinte inattendue pour " +
                              graphe("profondeur_rampe.onnx") + "). Réinstallez-le depuis cette section.";
    // No reference digest, then another file's digest.
    ASSERT_TRUE(poserEmpreintesDeReference({}));
    EXPECT_FALSE(EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_rampe.onnx"), &erreur));
    EXPECT_EQ(erreur, refus);
    attendreProfondeur(graphe("profondeur_lente.onnx"));
    EXPECT_FALSE(EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_rampe.onnx"), &erreur));
    EXPECT_EQ(erreur, refus);
    // Missing file, folder, empty store.
    for (const std::string& chemin : {d / "absent.onnx", d.chemin().string()}) {
        EXPECT_FALSE(EstimateurProfondeur::creerDepuisFichier(chemin, &erreur));
        EXPECT_EQ(erreur, messageModeleProfondeurAbsent());
    }
    essai::Environnement integres("ARL_MODELES_INTEGRES", "");
    essai::Environnement embarques("ARL_MODELES_EMBARQUES", "");
    const ModelStore magasin(d / "magasin");
    EXPECT_FALSE(EstimateurProfondeur::creer(magasin, &erreur));
    EXPECT_EQ(erreur, messageModeleProfondeurAbsent());
    FabriqueOutilsOnnx fabrique;
    EXPECT_FALSE(fabrique.profondeur(magasin, &erreur, nullptr));
    EXPECT_EQ(erreur, messageModeleProfondeurAbsent());
    // Installed in the store, the factory hands it out.
    essai::copierGraphe("profondeur_rampe.onnx", magasin.cheminAmont(kModeleProfondeur));
    attendreProfondeur(graphe("profondeur_rampe.onnx"));
    EXPECT_TRUE(fabrique.profondeur(magasin, &erreur, nullptr)) << erreur;

    // Two outputs are refused at loading; a four-dimension output at run.
    attendreProfondeur(graphe("profondeur_deux_sorties.onnx"));
    EXPECT_FALSE(EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_deux_sorties.onnx"), &erreur));
    EXPECT_EQ(erreur, "graphe du modèle de profondeur inattendu");
    attendreProfondeur(graphe("profondeur_forme_4d.onnx"));
    auto e4 = EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_forme_4d.onnx"), &erreur);
    ASSERT_TRUE(e4) << erreur;
    CarteProfondeur carte{1, 1, {0.5f}};
    MesureProfondeur mesure;
    mesure.largeurEntree = -7;
    EXPECT_FALSE(e4->estimer(rampeRouge(64, 48), &carte, &mesure, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie du modèle de profondeur inattendue");
    EXPECT_TRUE(carte.valeurs.empty());
    EXPECT_EQ(mesure.largeurEntree, -7);
    // Bad images and no map record.
    EXPECT_FALSE(e4->estimer(rampeRouge(4, 4), nullptr, nullptr, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
    for (const PlanF32& p : {PlanF32{4, 4, 4, std::vector<float>(64)}, PlanF32{4, 4, 3, std::vector<float>(47)},
                             PlanF32{}}) {
        EXPECT_FALSE(e4->estimer(p, &carte, nullptr, nullptr, nullptr, &erreur));
        EXPECT_EQ(erreur, "image incohérente (RGB attendu)");
    }
}

TEST(ProfondeurIA, ArretPendantLExecution) {
    attendreProfondeur(graphe("profondeur_lente.onnx"));
    std::string erreur;
    auto estimateur = EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_lente.onnx"), &erreur);
    ASSERT_TRUE(estimateur) << erreur;
    const PlanF32 image = rampeRouge(64, 64);
    using Horloge = std::chrono::steady_clock;
    // The whole chain, warm: the stopped run must end well before it.
    CarteProfondeur carte;
    ASSERT_TRUE(estimateur->estimer(image, &carte, nullptr, nullptr, nullptr, &erreur)) << erreur;
    const Horloge::time_point t0 = Horloge::now();
    ASSERT_TRUE(estimateur->estimer(image, &carte, nullptr, nullptr, nullptr, &erreur)) << erreur;
    const double complet = std::chrono::duration<double>(Horloge::now() - t0).count();

    const std::optional<essai::RunArretee> r = essai::arreterPendantLExecution<ArretProfondeur>(
        complet, [&](ArretProfondeur* arret, std::atomic<int>* progression, std::string* message) {
            return estimateur->estimer(image, &carte, nullptr, arret, progression, message);
        });
    ASSERT_TRUE(r.has_value()) << "every run ended before its stop";
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->message, "");
    EXPECT_TRUE(carte.valeurs.empty());
    EXPECT_LT(r->secondesApresArret, 0.3);
    EXPECT_LT(r->secondesApresArret, complet / 2);

    // A stop requested before the call: nothing runs.
    ArretProfondeur avant;
    avant.demander();
    std::string message = "x";
    EXPECT_FALSE(estimateur->estimer(image, &carte, nullptr, &avant, nullptr, &message));
    EXPECT_EQ(message, "");
}

}  // namespace
}  // namespace vantorel::ai
