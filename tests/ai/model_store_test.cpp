// The model store's layout: the paths of a model's files, the acceptable
// roots, model folders, and the memory of failed extractions.

#include "ai/model_store.h"

#include <gtest/gtest.h>

namespace vantorel::ai {
namespace {

TEST(ModelStore, PathsOfAModelsFiles) {
    const ModelStore r("/R");
    EXPECT_EQ(r.cheminAmont(2), "/R/upscale-realplksr/model_x4.onnx");
    EXPECT_EQ(r.chemin(2), r.cheminAmont(2));
    EXPECT_EQ(r.cheminDerive(2), "");
    EXPECT_EQ(r.cheminDerive(0), "/R/denoise-nafnet/model-fp16.onnx");
    EXPECT_EQ(r.cheminPaquet(5), "/R/generatif-moebius.dtmodel");
    EXPECT_EQ(r.cheminAmont(16), "/R/deflou-nafnet-gopro/nafnet_gopro.onnx");
    for (ModelId inconnu : {-1, 19}) {
        EXPECT_EQ(r.cheminAmont(inconnu), "");
        EXPECT_EQ(r.cheminPaquet(inconnu), "");
    }
    EXPECT_EQ(ModelStore("").cheminAmont(0), "");
    EXPECT_EQ(ModelStore("").cheminPaquet(0), "");
}

TEST(ModelStore, AcceptableRootsAndModelFolders) {
    struct Racine {
        const char* racine;
        bool acceptable;
        const char* canonique;
    };
    for (const Racine& c : {Racine{"/a/b/", true, "/a/b"}, Racine{"/a/b", true, "/a/b"},
                            Racine{"/a/./b", false, "/a/b"}, Racine{"/a/../b", false, "/b"},
                            Racine{"relatif/x", false, "relatif/x"}, Racine{"/", false, "/"},
                            Racine{"", false, ""}}) {
        SCOPED_TRACE(c.racine);
        EXPECT_EQ(racineDeMagasinAcceptable(c.racine), c.acceptable);
        EXPECT_EQ(formeCanoniqueDeRacine(c.racine), c.canonique);
    }
    struct Dossier {
        const char* racine;
        const char* nom;
        const char* dossier;
    };
    for (const Dossier& c : {Dossier{"/tmp/magasin", "denoise-nafnet.dtmodel", "/tmp/magasin/denoise-nafnet"},
                             Dossier{"/tmp/magasin/", "upscale-realplksr.dtmodel", "/tmp/magasin/upscale-realplksr"},
                             Dossier{"/tmp/magasin", "a/b.dtmodel", ""}, Dossier{"/tmp/magasin", "a\\b.dtmodel", ""},
                             Dossier{"/tmp/magasin", "", ""}, Dossier{"/tmp/magasin", "..", ""},
                             Dossier{"/tmp/magasin", "...dtmodel", ""}, Dossier{"magasin", "x.dtmodel", ""},
                             Dossier{"/", "x.dtmodel", ""}, Dossier{"/tmp/../magasin", "x.dtmodel", ""}}) {
        SCOPED_TRACE(std::string(c.racine) + " + " + c.nom);
        EXPECT_EQ(dossierDeModele(c.racine, c.nom), c.dossier);
    }
}

TEST(ModelStore, FailedExtractionsAreRememberedPerCanonicalRoot) {
    EXPECT_FALSE(extractionDejaEchouee("/m", "denoise-nafnet.dtmodel"));
    noterExtractionEchouee("/m/", "denoise-nafnet.dtmodel");
    EXPECT_TRUE(extractionDejaEchouee("/m", "denoise-nafnet.dtmodel"));
    EXPECT_FALSE(extractionDejaEchouee("/m", "upscale-realplksr.dtmodel"));
    EXPECT_FALSE(extractionDejaEchouee("/n", "denoise-nafnet.dtmodel"));
    oublierExtractionEchouee("/m", "denoise-nafnet.dtmodel");
    EXPECT_FALSE(extractionDejaEchouee("/m/", "denoise-nafnet.dtmodel"));
}

}  // namespace
}  // namespace vantorel::ai
