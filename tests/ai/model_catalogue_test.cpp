// The model catalogue: its 19 records, the download addresses and delays of
// their packages, their announced sizes and reference digests, and
// restoration through an installed runner.

#include "ai/model_catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <set>

#include "ai/image_tools.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::Environnement;

// Ids, keys and the order of the records are pinned here, because the other tests look models up
// by number and paths and downloads hang on these strings.
TEST(ModelCatalogue, TheNineteenRecords) {
    const std::vector<ModelInfo>& t = catalogue();
    std::vector<ModelId> ids;
    for (const ModelInfo& i : t) ids.push_back(i.id);
    // Order counts in this comparison, and it is not id order: index 15 holds id 18 and index 18
    // holds id 16. An id must therefore go through infoDuModele and never serve as an index into
    // the vector.
    EXPECT_EQ(ids, (std::vector<ModelId>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 15, 17, 16}));
    struct Cas {
        ModelId id;
        const char* cle;
        const char* paquet;
        const char* fichier;
        int cote, facteur, entree, sortie;
        bool cpu, mlProgram;
        const char* unites;
        uint32_t alternative;
        const char* licence;
    };
    // Nine records are spelled out field by field; the others are held only by the checks that
    // loop over the whole catalogue further down.
    const Cas cas[] = {
        {0, "denoise-nafnet", "denoise-nafnet.dtmodel", "model.onnx", 768, 1, 3, 3, false, true, "CPUAndGPU", 0, "MIT"},
        {2, "upscale-realplksr-4x", "upscale-realplksr.dtmodel", "model_x4.onnx", 256, 4, 3, 3, false, false, "ALL", 0,
         "MIT"},
        {4, "segment-sam21-tiny-decoder", "mask-object-sam21-tiny.dtmodel", "decoder.onnx", 0, 1, 256, 1, false, false,
         "ALL", 0, "Apache-2.0"},
        {7, "generatif-moebius-vae-decodeur", "generatif-moebius.dtmodel", "vae_decoder.onnx", 64, 8, 4, 3, false,
         true, "ALL", 0, "MIT"},
        {9, "face-landmarks-facemesh", "face-landmarks-mediapipe.dtmodel", "face_landmarks_detector.onnx", 256, 1, 3,
         1434, true, false, "ALL", 0, "Apache-2.0"},
        {13, "visuel-clip-texte", "recherche-visuelle-clip.dtmodel", "text_model.onnx", 77, 1, 1, 512, true, false,
         "ALL", 0, "MIT"},
        {16, "deflou-nafnet-gopro", "deflou-nafnet-gopro.dtmodel", "nafnet_gopro.onnx", 512, 1, 3, 3, false, false,
         "ALL", 0, "MIT"},
        {17, "detourage-birefnet-complet", "detourage-birefnet-complet.dtmodel", "birefnet.onnx", 1024, 1, 3, 1, false,
         false, "ALL", 1, "MIT"},
        {18, "detourage-birefnet-lite", "detourage-birefnet-lite.dtmodel", "birefnet_lite.onnx", 1024, 1, 3, 1, false,
         false, "ALL", 2, "MIT"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        const ModelInfo* i = infoDuModele(c.id);
        // Fatal on purpose: the lines below dereference the pointer.
        ASSERT_NE(i, nullptr);
        // Compares addresses, not contents: looking up by id and by key must lead to the same
        // record.
        EXPECT_EQ(i, infoParCle(c.cle));
        EXPECT_EQ(i->paquet, c.paquet);
        EXPECT_EQ(i->fichier, c.fichier);
        EXPECT_EQ(i->cote, c.cote);
        EXPECT_EQ(i->facteur, c.facteur);
        EXPECT_EQ(i->canauxEntree, c.entree);
        EXPECT_EQ(i->canauxSortie, c.sortie);
        EXPECT_EQ(i->cpuSeulement, c.cpu);
        EXPECT_EQ(i->mlProgram, c.mlProgram);
        EXPECT_EQ(i->unitesCoreML, c.unites);
        EXPECT_EQ(i->alternative, c.alternative);
        EXPECT_EQ(i->licence, c.licence);
    }
    // The lookup returns a pointer into the vector that catalogue() hands out, so anything that
    // reallocated or reordered that vector would leave such pointers wrong.
    EXPECT_EQ(&t.back(), infoDuModele(16));
    EXPECT_EQ(infoDuModele(19), nullptr);
    EXPECT_EQ(infoDuModele(-1), nullptr);
    // The key must match in full: this one is a prefix of both detourage-birefnet-complet and
    // detourage-birefnet-lite, yet finds neither.
    EXPECT_EQ(infoParCle("detourage-birefnet"), nullptr);
    EXPECT_EQ(infoParCle(""), nullptr);
    // Keys unique, titles plain ASCII, one derived graph, 13 packages.
    std::set<std::string> cles, paquets;
    for (const ModelInfo& i : t) {
        cles.insert(i.cle);
        paquets.insert(i.paquet);
        // The lower bound rejects UTF-8 bytes where char is signed, since they are negative there;
        // the upper bound rejects them where it is unsigned. An accented letter in a title thus
        // fails on either platform.
        EXPECT_TRUE(std::all_of(i.titre.begin(), i.titre.end(), [](char ch) { return ch > 0 && ch < 127; })) << i.titre;
        EXPECT_FALSE(i.credits.empty());
        EXPECT_FALSE(i.conserverMoyenne);
        EXPECT_TRUE(i.adresses.empty());
        EXPECT_EQ(i.fichierDerive, i.id == 0 ? "model-fp16.onnx" : "");
        // Zero is the answer for a name that is not a package, as the last check of this test
        // shows, so a package added to the catalogue without an announced size fails here.
        EXPECT_GT(tailleAnnonceeDuPaquet(i.paquet), 0) << i.paquet;
    }
    // A set drops duplicates, so 19 entries for 19 records proves that no key is used twice.
    EXPECT_EQ(cles.size(), 19u);
    // Fewer packages than records, because several models travel in one archive: 1 with 2, and 5
    // and 6 with 7. Whatever is keyed by package therefore touches more than one model.
    EXPECT_EQ(paquets.size(), 13u);
    EXPECT_EQ(infoDuModele(1)->paquet, infoDuModele(2)->paquet);
    EXPECT_EQ(infoDuModele(5)->paquet, infoDuModele(7)->paquet);
    EXPECT_EQ(infoDuModele(6)->paquet, infoDuModele(7)->paquet);
    EXPECT_EQ(infoDuModele(12)->paquet, infoDuModele(13)->paquet);
    EXPECT_EQ(tailleAnnonceeDuPaquet("generatif-moebius.dtmodel"), 1248192828);
    EXPECT_EQ(tailleAnnonceeDuPaquet("face-landmarks-mediapipe.dtmodel"), 3189195);
    // A graph's file name is not a package name, so it has no announced size.
    EXPECT_EQ(tailleAnnonceeDuPaquet("model.onnx"), 0);
}

TEST(ModelCatalogue, DownloadAddressesAndDelays) {
    EXPECT_STREQ(releaseAmont(), "release-5.6.0");
    {
        Environnement e("ARL_SOURCE_MODELES", nullptr);
        // Model 0 has two sources, tried as a list: the release address that urlAmontDuPaquet
        // gives comes first, and a second one ends in a number instead of the package name.
        const std::vector<std::string> zero = adressesAmontDuPaquet(*infoDuModele(0));
        ASSERT_EQ(zero.size(), 2u);
        EXPECT_EQ(zero[0], urlAmontDuPaquet(*infoDuModele(0)));
        EXPECT_NE(zero[0].find("/release-5.6.0/denoise-nafnet.dtmodel"), std::string::npos) << zero[0];
        EXPECT_EQ(zero[1].substr(zero[1].size() - 9), "452885773");
        // Model 15 has a single source, under a tag of its own rather than the one releaseAmont()
        // returns.
        const std::vector<std::string> quinze = adressesAmontDuPaquet(*infoDuModele(15));
        ASSERT_EQ(quinze.size(), 1u);
        EXPECT_NE(quinze[0].find("/detourage-isnet-general-1.0/detourage-isnet-general.dtmodel"), std::string::npos);
        EXPECT_EQ(adressesAmontDuPaquet(*infoDuModele(2)).back().substr(zero[1].size() - 9), "452885482");
        // A record's own addresses come first and alone.
        ModelInfo propre = *infoDuModele(11);
        propre.adresses = {"https://a/x", "https://b/x"};
        EXPECT_EQ(adressesAmontDuPaquet(propre), propre.adresses);
    }
    {
        // Both trailing slashes go before the package name is joined with one. The directory
        // replaces the usual list instead of heading it: model 0 drops from two addresses to one.
        Environnement e("ARL_SOURCE_MODELES", "/srv/modeles//");
        EXPECT_EQ(adressesAmontDuPaquet(*infoDuModele(11)),
                  std::vector<std::string>{"/srv/modeles/paysage-detr-panoptique.dtmodel"});
        EXPECT_EQ(adressesAmontDuPaquet(*infoDuModele(0)),
                  std::vector<std::string>{"/srv/modeles/denoise-nafnet.dtmodel"});
    }
    struct Cas {
        const char* valeur;
        std::vector<int> delais;
    };
    // Empty fields are skipped, while a field that is not a number or is negative becomes 0: the
    // five fields of "500,,x,-3,1200" give 500, 0, 0, 1200. A variable set to nothing means no
    // delay at all, unlike an unset one, which gives the three defaults.
    for (const Cas& c : {Cas{nullptr, {2000, 8000, 30000}}, Cas{"500,,x,-3,1200", {500, 0, 0, 1200}}, Cas{"", {}},
                         Cas{",7,", {7}}}) {
        Environnement e("ARL_DELAIS_ESSAIS_MS", c.valeur);
        EXPECT_EQ(delaisEntreEssaisParDefaut(), c.delais) << (c.valeur ? c.valeur : "(unset)");
    }
}

TEST(ModelCatalogue, ReferenceDigestsAreSetByFileName) {
    // The digests belong to the shared catalogue, so this holds only while no earlier test in the
    // process has left any behind.
    for (const ModelInfo& i : catalogue()) {
        EXPECT_EQ(i.empreintePaquet, "") << i.cle;  // no table in this build
        EXPECT_EQ(i.empreinteDerivee, "");
    }
    const std::string a(64, 'a'), b(64, '0');
    // One map serves three kinds of file, and the name alone decides the field filled: a package,
    // a derived graph or an upstream graph.
    ASSERT_TRUE(poserEmpreintesDeReference(
        {{"upscale-realplksr.dtmodel", a}, {"model-fp16.onnx", b}, {"isnet_general_use.onnx", b}}));
    EXPECT_EQ(infoDuModele(15)->empreinteGraphe, b);
    EXPECT_EQ(infoDuModele(15)->empreintePaquet, "");
    EXPECT_EQ(infoDuModele(17)->empreinteGraphe, "");
    // Models 1 and 2 share a package, so a single entry sets the digest on both records.
    EXPECT_EQ(infoDuModele(1)->empreintePaquet, a);
    EXPECT_EQ(infoDuModele(2)->empreintePaquet, a);
    EXPECT_EQ(infoDuModele(0)->empreintePaquet, "");
    EXPECT_EQ(infoDuModele(0)->empreinteDerivee, b);
    // Refused as a whole: an upper-case digest, a short one, an unknown name.
    for (const std::map<std::string, std::string>& refuse :
         {std::map<std::string, std::string>{{"denoise-nafnet.dtmodel", std::string(64, 'A')}},
          std::map<std::string, std::string>{{"denoise-nafnet.dtmodel", std::string(63, 'a')}},
          std::map<std::string, std::string>{{"denoise-nafnet.dtmodel", a}, {"autre.dtmodel", a}}}) {
        // In the third map the first entry is valid by itself, yet model 0 stays without a digest:
        // every entry is checked before one is applied, and the previous table survives a refusal.
        EXPECT_FALSE(poserEmpreintesDeReference(refuse));
        EXPECT_EQ(infoDuModele(1)->empreintePaquet, a);
        EXPECT_EQ(infoDuModele(0)->empreintePaquet, "");
    }
    // The map replaces the whole table and is not merged into it, so an empty one is valid and
    // erases everything. It also hands the next tests a blank catalogue.
    ASSERT_TRUE(poserEmpreintesDeReference({}));
    EXPECT_EQ(infoDuModele(1)->empreintePaquet, "");
    EXPECT_EQ(infoDuModele(0)->empreinteDerivee, "");
    EXPECT_EQ(infoDuModele(15)->empreinteGraphe, "");
}

// Scales by the catalogue's factor, nearest neighbour; answers for the ids it
// was told are installed.
class AgrandisseurFactice final : public ExecuteurModeles {
public:
    std::vector<ModelId> installes;
    bool present(const ModelStore&, ModelId id) const override {
        return std::find(installes.begin(), installes.end(), id) != installes.end();
    }
    bool executer(const ModelStore&, ModelId id, const PlanF32& in, PlanF32* out, std::string*,
                  const CancelToken*) override {
        // The record is dereferenced unchecked, so the id must be one the catalogue knows.
        const int f = infoDuModele(id)->facteur;
        out->width = in.width * f;
        out->height = in.height * f;
        out->channels = 3;
        // Width is widened to size_t first, so the product is not computed in int.
        out->data.assign(std::size_t(out->width) * out->height * 3, 0.0f);
        // Integer division picks the source pixel: at factor 2, output columns 2 and 3 both read
        // input column 1.
        for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x)
                for (int c = 0; c < 3; ++c)
                    out->data[(std::size_t(y) * out->width + x) * 3 + c] =
                        in.data[(std::size_t(y / f) * in.width + x / f) * 3 + c];
        return true;
    }
};

TEST(ModelCatalogue, RestorationRunsTheUpscaleModelsWhenInstalled) {
    AgrandisseurFactice runner;
    // The runner claims both models while the store will hold only the x2 graph, so the x4 refusal
    // below can only come from the store.
    runner.installes = {kModeleAgrandissement2x, kModeleAgrandissement4x};
    installerExecuteurModeles(&runner);
    // The store says what is installed: only the x2 graph is there.
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("arl-catalogue-" + std::to_string(::getpid()));
    const ModelStore store(racine.string());
    std::filesystem::create_directories(std::filesystem::path(store.cheminAmont(kModeleAgrandissement2x)).parent_path());
    std::ofstream(store.cheminAmont(kModeleAgrandissement2x)) << "graphe";
    const PlanF32 in{2, 1, 3, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}};
    PlanF32 out;
    std::string erreur;
    EXPECT_TRUE(store.present(kModeleAgrandissement2x));
    EXPECT_FALSE(store.present(kModeleAgrandissement4x));
    ASSERT_TRUE(restaurer(store, kModeleAgrandissement2x, in, &out, &erreur, nullptr)) << erreur;
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 2);
    // Index (1*4+3)*3+2 is 23, the last of 4*2*3 = 24 values. It comes from row 1/2 = 0, column
    // 3/2 = 1, channel 2, which is input value 5, 0.6.
    EXPECT_FLOAT_EQ(out.data[(1 * 4 + 3) * 3 + 2], 0.6f);
    const std::string absent4x =
        "le modele « Agrandissement 4x » n'est pas installe. Il se telecharge une fois, depuis les preferences.";
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement4x, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, absent4x);
    EXPECT_FALSE(restaurer(store, 19, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, "modele inconnu du catalogue");
    // The runner is a local that was installed by address, so it must be withdrawn before the test
    // returns. The x2 graph is still on disk: the refusal that follows is due to the missing
    // runner alone.
    installerExecuteurModeles(nullptr);
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement2x, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, messageModeleAbsent());
    std::filesystem::remove_all(racine);
}

}  // namespace
}  // namespace vantorel::ai
