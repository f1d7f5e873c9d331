// Generative fill without a model: the catalogue's settings, the graphs'
// paths and presence, the mask's window and the diffusion's timesteps; and
// the deblur's tile counters around a run.

#include "ai/generatif.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ai/avancement_deflou.h"
#include "ai/model_catalogue.h"

namespace vantorel::ai {
namespace {

PlanF32 masqueVide(int w, int h) { return {w, h, 1, std::vector<float>(static_cast<size_t>(w) * h, 0.0f)}; }

void peindre(PlanF32* m, int x0, int y0, int x1, int y1, float v = 1.0f) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m->data[static_cast<size_t>(y) * m->width + x] = v;
}

TEST(Generatif, CatalogueCompletesTheParameters) {
    ParametresGeneratif p;
    p.unites = "rien";
    p.mlProgram = false;
    p.cpuSeulement = true;
    ASSERT_TRUE(parametresGeneratifDuCatalogue(&p));
    const ModelInfo* info = infoDuModele(kModeleGeneratifDenoiseur);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(p.unites, info->unitesCoreML);
    EXPECT_EQ(p.mlProgram, info->mlProgram);
    EXPECT_EQ(p.cpuSeulement, info->cpuSeulement);
    EXPECT_EQ(p.pas, 20);  // the rest keeps its defaults
    EXPECT_FLOAT_EQ(p.guidage, 2.5f);
    EXPECT_FALSE(parametresGeneratifDuCatalogue(nullptr));
}

TEST(Generatif, PathsAndMissingModelsComeFromTheStore) {
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("arl-generatif-" + std::to_string(::getpid()));
    std::filesystem::remove_all(racine);
    const ModelStore store(racine.string());
    EXPECT_EQ(modelesGeneratifManquants(store), (std::vector<ModelId>{5, 6, 7}));

    const std::filesystem::path denoiseur = store.cheminAmont(kModeleGeneratifDenoiseur);
    std::filesystem::create_directories(denoiseur.parent_path());
    std::ofstream(denoiseur) << "graphe";
    EXPECT_EQ(modelesGeneratifManquants(store), (std::vector<ModelId>{5, 7}));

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
    std::vector<int> de900, de950;
    for (int t = 900; t >= 0; t -= 50) de900.push_back(t);
    for (int t = 950; t >= 0; t -= 50) de950.push_back(t);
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
        int ecart = -7;
        EXPECT_EQ(pasDeTempsGeneratif(c.pas, c.force, &ecart), c.attendu) << c.pas << " " << c.force;
        EXPECT_EQ(ecart, c.ecart) << c.pas << " " << c.force;
        EXPECT_EQ(pasDeTempsGeneratif(c.pas, c.force, nullptr), c.attendu);
    }
    EXPECT_EQ(pasDeTempsGeneratif(20, 0.99f, nullptr).size(), 19u);
}

TEST(Generatif, WindowAroundTheMask) {
    const ParametresGeneratif p;
    struct Cas {
        const char* nom;
        int w, h;
        int x0, y0, x1, y1;
        int x, y, cote;
    };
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
    serre.marge = -3;
    serre.coteMinimal = 1;
    PlanF32 m = masqueVide(50, 50);
    peindre(&m, 10, 20, 19, 24);
    peindre(&m, 0, 0, 49, 5, 0.49f);
    FenetreGeneratif f;
    ASSERT_TRUE(fenetreDuMasque(m, serre, &f, nullptr));
    EXPECT_EQ(f.cote, 10);
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(f.y, 18);  // 17.5 rounds away from zero
}

TEST(Generatif, WindowRefusals) {
    const ParametresGeneratif p;
    FenetreGeneratif f{7, 8, 9};
    std::string e;

    PlanF32 large = masqueVide(1000, 300);
    peindre(&large, 100, 100, 499, 119);  // 400 px wide, taller photo side 300
    EXPECT_FALSE(fenetreDuMasque(large, p, &f, &e));
    EXPECT_EQ(e, "le masque (400 x 20 px) ne tient pas dans une fenetre unique de 300 px : le remplissage "
                 "generatif ne se tuile pas");

    PlanF32 faible = masqueVide(64, 64);
    peindre(&faible, 0, 0, 63, 63, 0.4999f);
    EXPECT_FALSE(fenetreDuMasque(faible, p, &f, &e));
    EXPECT_EQ(e, "masque vide : aucun pixel a remplir");

    PlanF32 rgb{8, 8, 3, std::vector<float>(192, 1.0f)};
    PlanF32 tronque{8, 8, 1, std::vector<float>(63, 1.0f)};
    PlanF32 nul{0, 8, 1, {}};
    for (const PlanF32* mauvais : {&rgb, &tronque, &nul}) {
        EXPECT_FALSE(fenetreDuMasque(*mauvais, p, &f, &e));
        EXPECT_EQ(e, "masque incoherent : un plan a un canal est attendu");
    }
    EXPECT_FALSE(fenetreDuMasque(large, p, nullptr, &e));
    EXPECT_EQ(e, "fenetre nulle");
    EXPECT_EQ(f.x, 7);  // a refusal leaves the window alone
    EXPECT_EQ(f.cote, 9);
}

// A runner that reads the counters while the deblur runs, as if a tiled run
// had set them.
class ExecuteurDeflouCompte : public ExecuteurModeles {
public:
    bool present(const ModelStore&, ModelId) const override { return true; }
    bool executer(const ModelStore&, ModelId, const PlanF32& in, PlanF32* out, std::string*,
                  const CancelToken*) override {
        tuilesDeflouTotal().store(6);
        tuilesDeflouFaites().store(4);
        avancementDeflou(&faitesPendant, &totalPendant);
        *out = in;
        return true;
    }
    int faitesPendant = -1;
    int totalPendant = -1;
};

TEST(AvancementDeflou, ZeroOfZeroOutsideARun) {
    int faites = -1, total = -1;
    avancementDeflou(&faites, &total);
    EXPECT_EQ(faites, 0);
    EXPECT_EQ(total, 0);
    avancementDeflou(nullptr, nullptr);

    const char* ancien = std::getenv("ARL_MODELE_DEFLOU");
    const std::string graphe = std::filesystem::temp_directory_path() / ("arl-deflou-" + std::to_string(::getpid()));
    std::ofstream(graphe) << "graphe";
    ::setenv("ARL_MODELE_DEFLOU", graphe.c_str(), 1);
    ExecuteurDeflouCompte runner;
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

}  // namespace
}  // namespace vantorel::ai
