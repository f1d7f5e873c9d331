// The model catalogue: the records the export's upscale and denoise use, the
// store paths they resolve to, and restoration through an installed runner.

#include "ai/model_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/image_tools.h"

namespace vantorel::ai {
namespace {

TEST(ModelCatalogue, RecordsAndStorePaths) {
    struct Case {
        ModelId id;
        const char* cle;
        const char* titre;
        int cote;
        int facteur;
        const char* chemin;  // under the root "/m"
    };
    const Case cases[] = {
        {kModeleDebruitage, "denoise-nafnet", "Debruitage RGB (NAFNet)", 768, 1, "/m/denoise-nafnet.onnx"},
        {kModeleAgrandissement2x, "upscale-realplksr-2x", "Agrandissement 2x", 512, 2,
         "/m/upscale-realplksr/model_x2.onnx"},
        {kModeleAgrandissement4x, "upscale-realplksr-4x", "Agrandissement 4x", 256, 4,
         "/m/upscale-realplksr/model_x4.onnx"},
        {kModeleClipImage, "visuel-clip-image", "Ressemblance visuelle (image)", 224, 1,
         "/m/recherche-visuelle-clip/vision_model_quantized.onnx"},
        {kModeleClipTexte, "visuel-clip-texte", "Ressemblance visuelle (texte)", 77, 1,
         "/m/recherche-visuelle-clip/text_model.onnx"},
        {kModeleDeflou, "deblur-nafnet", "Defloutage de mouvement (NAFNet GoPro)", 512, 1, "/m/deblur-nafnet.onnx"},
    };
    const ModelStore store("/m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cle);
        const ModelInfo* info = infoDuModele(c.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->id, c.id);
        EXPECT_EQ(info->cle, c.cle);
        EXPECT_EQ(info->titre, c.titre);
        EXPECT_EQ(info->cote, c.cote);
        EXPECT_EQ(info->facteur, c.facteur);
        EXPECT_EQ(info->canauxEntree, c.id == kModeleClipTexte ? 1 : 3);
        EXPECT_EQ(info->canauxSortie, c.id == kModeleClipImage || c.id == kModeleClipTexte ? 512 : 3);
        EXPECT_EQ(store.chemin(c.id), c.chemin);
        EXPECT_TRUE(ModelStore("").chemin(c.id).empty());
    }
    // The two upscale models share one package.
    EXPECT_EQ(infoDuModele(1)->paquet, "upscale-realplksr.dtmodel");
    EXPECT_EQ(infoDuModele(2)->paquet, infoDuModele(1)->paquet);
    EXPECT_EQ(infoDuModele(kModeleClipTexte)->paquet, infoDuModele(kModeleClipImage)->paquet);
    for (ModelId inconnu : {-1, 3, 15, 19}) {
        EXPECT_EQ(infoDuModele(inconnu), nullptr) << inconnu;
        EXPECT_TRUE(store.chemin(inconnu).empty()) << inconnu;
    }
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
        const int f = infoDuModele(id)->facteur;
        out->width = in.width * f;
        out->height = in.height * f;
        out->channels = 3;
        out->data.assign(std::size_t(out->width) * out->height * 3, 0.0f);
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
    runner.installes = {kModeleAgrandissement2x};
    installerExecuteurModeles(&runner);
    const ModelStore store("/m");
    const PlanF32 in{2, 1, 3, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}};
    PlanF32 out;
    std::string erreur;
    EXPECT_TRUE(store.present(kModeleAgrandissement2x));
    EXPECT_FALSE(store.present(kModeleAgrandissement4x));
    ASSERT_TRUE(restaurer(store, kModeleAgrandissement2x, in, &out, &erreur, nullptr)) << erreur;
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 2);
    EXPECT_FLOAT_EQ(out.data[(1 * 4 + 3) * 3 + 2], 0.6f);
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement4x, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_FALSE(restaurer(store, 3, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, "modele inconnu du catalogue");
    installerExecuteurModeles(nullptr);
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement2x, in, &out, &erreur, nullptr));
    EXPECT_EQ(erreur, messageModeleAbsent());
}

}  // namespace
}  // namespace vantorel::ai
