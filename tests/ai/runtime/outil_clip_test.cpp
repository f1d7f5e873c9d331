// The CLIP encoder on ONNX Runtime with the test files' graphs (a fixed
// linear vision map, an embedding-table text graph), compared with numpy's
// answers. No real CLIP model runs here.

#include "ai/runtime/outil_clip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <thread>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/tokeniseur_clip.h"
#include "tests/ai/runtime/clip_test_support.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::fichierClip;

// Follows the CLIP encoder from files to vectors: presence of the files, digests, tokeniser and
// graphs at creation, then image or text in and a normalised vector out. Test graphs and recorded
// numpy answers stand for the real model, so the comparisons are purely numerical. Reference
// digests and the installed factory are shared by the whole process, and the tests that change
// them put them back at the end. The store test also runs image and text encoding at the same time
// on one encoder.
EncodeurClipOnnx::Fichiers fichiersEssai(const std::string& texte = "texte.onnx") {
    return {fichierClip("vision.onnx"), fichierClip(texte), fichierClip("vocab.json"), fichierClip("merges.txt")};
}

// The recorded plane is interleaved RGB. Tests alter one property of a fresh copy to get an
// inconsistent image.
PlanF32 planEssai() {
    PlanF32 p;
    p.width = p.height = kCoteImageClip;
    p.channels = 3;
    p.data = essai::floatsDuFichierClip("plan.f32");
    return p;
}

// A failed ASSERT leaves only this helper, so the calling test carries on after a mismatch. The
// size comes first because the loop indexes both vectors.
void attendreProche(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(EncodeurClip, ImageTensorIsPlanarAndNormalisedAsNumpyMakesIt) {
    const std::vector<float> t = tenseurImageClip(planEssai());
    const std::vector<float> attendu = essai::floatsDuFichierClip("tenseur.f32");
    ASSERT_EQ(t.size(), std::size_t(3 * 224 * 224));
    // A zero tolerance demands the very values numpy wrote, so even a change in the order of the
    // float operations may show up here.
    attendreProche(t, attendu, 0.0f);
    // Any other plane gives nothing.
    PlanF32 petit = planEssai();
    // Only the width changes, so the 224 x 224 buffer no longer agrees with the dimensions.
    petit.width = 223;
    EXPECT_TRUE(tenseurImageClip(petit).empty());
    PlanF32 quatre = planEssai();
    quatre.channels = 4;
    EXPECT_TRUE(tenseurImageClip(quatre).empty());
    PlanF32 court = planEssai();
    court.data.pop_back();
    EXPECT_TRUE(tenseurImageClip(court).empty());
}

TEST(EncodeurClip, NormalisesOnlyVectorsOfPositiveFiniteLength) {
    std::vector<float> v{3, 4};
    ASSERT_TRUE(normaliserVecteur(&v));
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The loop variable is a copy because the function works in place; a refusal must leave it as
    // it was.
    for (std::vector<float> refuse : {std::vector<float>{}, std::vector<float>(512, 0.0f),
                                      std::vector<float>{1, inf}, std::vector<float>{nan, 1}}) {
        const std::vector<float> avant = refuse;
        EXPECT_FALSE(normaliserVecteur(&refuse));
        ASSERT_EQ(refuse.size(), avant.size());
        // NaN differs from itself, so a plain comparison would fail on elements that were in fact
        // preserved.
        for (std::size_t i = 0; i < refuse.size(); ++i)
            EXPECT_TRUE(refuse[i] == avant[i] || (std::isnan(refuse[i]) && std::isnan(avant[i])));
    }
    // A length whose square overflows a float but not a double.
    std::vector<float> grand{3e30f, 4e30f};
    ASSERT_TRUE(normaliserVecteur(&grand));
    // The squares, 9e60 and 16e60, exceed the largest float (about 3.4e38) but fit in a double,
    // where the length comes out as 5e30.
    EXPECT_FLOAT_EQ(grand[1], 0.8f);
}

TEST(EncodeurClip, EmbedsImagesAndTextsAsNumpyDoes) {
    std::string erreur;
    // The false argument skips the digest check, so the test graphs load whatever references are
    // set; the creation test passes true to exercise that check.
    auto e = EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai(), false, &erreur, 1);
    ASSERT_NE(e, nullptr) << erreur;
    // The encoder exposes the digest of its vision graph even when it was created without
    // verification.
    EXPECT_EQ(e->empreinteVision(), sha256DuFichier(fichierClip("vision.onnx")));
    EXPECT_EQ(e->tokeniseur().tailleVocabulaire(), kEntreesVocabulaireClip);
    std::vector<float> v;
    ASSERT_TRUE(e->encoderImage(planEssai(), &v, &erreur)) << erreur;
    attendreProche(v, essai::referenceClip()["image"].get<std::vector<float>>(), 2e-5f);
    for (const auto& cas : essai::referenceClip()["textes"]) {
        SCOPED_TRACE(cas["texte"].get<std::string>());
        ASSERT_TRUE(e->encoderTexte(cas["texte"].get<std::string>(), &v, &erreur)) << erreur;
        attendreProche(v, cas["vecteur"].get<std::vector<float>>(), 2e-5f);
    }
    // A red square lies nearer "rouge" than "bleu".
    PlanF32 rouge;
    rouge.width = rouge.height = 224;
    rouge.channels = 3;
    rouge.data.resize(224 * 224 * 3, 0.0f);
    for (std::size_t i = 0; i < rouge.data.size(); i += 3) rouge.data[i] = 1.0f;
    std::vector<float> image, texteRouge, texteBleu;
    ASSERT_TRUE(e->encoderImage(rouge, &image, &erreur));
    ASSERT_TRUE(e->encoderTexte("rouge", &texteRouge, &erreur));
    ASSERT_TRUE(e->encoderTexte("bleu", &texteBleu, &erreur));
    double dRouge = 0, dBleu = 0;
    for (int i = 0; i < 512; ++i) {
        // The products are summed in double so that rounding over 512 terms does not blur the
        // comparison with the thresholds.
        dRouge += double(image[std::size_t(i)]) * texteRouge[std::size_t(i)];
        dBleu += double(image[std::size_t(i)]) * texteBleu[std::size_t(i)];
    }
    // These bounds belong to the test graphs and their embedding table; they say nothing about the
    // scores of a real model.
    EXPECT_GT(dRouge, 0.26);
    EXPECT_LT(dBleu, 0.0);
}

TEST(EncodeurClip, RefusesBadInputsAndOutputs) {
    std::string erreur;
    auto e = EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai(), false, &erreur, 1);
    ASSERT_NE(e, nullptr) << erreur;
    std::vector<float> v;
    PlanF32 petit;
    petit.width = petit.height = 100;
    petit.channels = 3;
    // The buffer agrees with the 100 x 100 dimensions, so the size alone causes the refusal: the
    // encoder does not resize.
    petit.data.resize(100 * 100 * 3);
    EXPECT_FALSE(e->encoderImage(petit, &v, &erreur));
    EXPECT_EQ(erreur, "image incohérente (224 x 224 RGB attendu)");
    // Text made only of blanks counts as empty, before any tokens reach the graph.
    for (const char* vide : {"", "   ", "\t\n"}) {
        EXPECT_FALSE(e->encoderTexte(vide, &v, &erreur));
        EXPECT_EQ(erreur, "description vide");
    }
    // A black square's embedding has zero length.
    PlanF32 noir = planEssai();
    // Each pixel equals the channel means that normalisation subtracts, so the tensor is zero
    // everywhere. The linear vision map then gives a zero vector, which cannot be scaled to unit
    // length.
    for (std::size_t c = 0; c < noir.data.size(); ++c) noir.data[c] = std::array<float, 3>{0.48145467f, 0.4578275f,
                                                                                           0.40821072f}[c % 3];
    EXPECT_FALSE(e->encoderImage(noir, &v, &erreur));
    EXPECT_EQ(erreur, "vecteur nul");
    // A text graph of 768 floats.
    auto large = EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai("texte_768.onnx"), false, &erreur, 1);
    // Creation does not look at the output size: this graph loads, and its 768 values are refused
    // only when a text is encoded.
    ASSERT_NE(large, nullptr) << erreur;
    EXPECT_FALSE(large->encoderTexte("une plage", &v, &erreur));
    EXPECT_EQ(erreur, "sortie du modèle inattendue");
    // A graph with other names fails with the runtime's text.
    auto autre = EncodeurClipOnnx::creerDepuisFichiers(
        {fichierClip("texte.onnx"), fichierClip("vision.onnx"), fichierClip("vocab.json"), fichierClip("merges.txt")},
        false, &erreur, 1);
    // The vision and text graphs are exchanged here. Each is a readable graph, so creation
    // succeeds and the wrong tensor names surface at the first run.
    ASSERT_NE(autre, nullptr) << erreur;
    EXPECT_FALSE(autre->encoderTexte("une plage", &v, &erreur));
    EXPECT_FALSE(erreur.empty());
}

TEST(EncodeurClip, CreationChecksTheFilesThenTheDigestsThenTheTokeniser) {
    essai::DossierTemporaire dossier("clip");
    std::string erreur;
    // The first missing file in order, before any digest.
    for (int manquant = 0; manquant < 4; ++manquant) {
        EncodeurClipOnnx::Fichiers f = fichiersEssai();
        // Pointers to the fields let the loop replace one path at a time, leaving the other three
        // files present.
        std::string* champs[] = {&f.vision, &f.texte, &f.vocab, &f.fusions};
        *champs[manquant] = dossier / "absent";
        // Verification is requested, yet the message is about the absent file, which shows that
        // presence is tested before the digests.
        EXPECT_EQ(EncodeurClipOnnx::creerDepuisFichiers(f, true, &erreur, 1), nullptr);
        EXPECT_EQ(erreur, "modèle de ressemblance visuelle incomplet (" + (dossier / "absent") + " absent)");
    }
    // No reference digest is known: a verified load is refused.
    ASSERT_TRUE(poserEmpreintesDeReference({}));
    const std::string dv = sha256DuFichier(fichierClip("vision.onnx"));
    const std::string dt = sha256DuFichier(fichierClip("texte.onnx"));
    EXPECT_EQ(EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai(), true, &erreur, 1), nullptr);
    // Both digests appear, vision first, whichever of the two caused the refusal.
    EXPECT_EQ(erreur, "modèle de ressemblance visuelle refusé : empreinte inattendue (" + dv + ", " + dt + ")");
    // At the references, the text graph's swapped for another is refused too.
    ASSERT_TRUE(poserEmpreintesDeReference({{"vision_model_quantized.onnx", dv}, {"text_model.onnx", dt}}));
    // The references are keyed by the model's own file names, not by the paths given, which here
    // end in vision.onnx and texte.onnx.
    EXPECT_NE(EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai(), true, &erreur, 1), nullptr) << erreur;
    EXPECT_EQ(EncodeurClipOnnx::creerDepuisFichiers(fichiersEssai("texte_768.onnx"), true, &erreur, 1), nullptr);
    EXPECT_NE(erreur.find("empreinte inattendue"), std::string::npos);
    // The tokeniser's message.
    EncodeurClipOnnx::Fichiers f = fichiersEssai();
    // This is valid JSON with no entries. The graphs still match their references, so creation
    // gets past the digests and stops at the tokeniser.
    essai::ecrireTexteClip(dossier / "vocab.json", "{}");
    f.vocab = dossier / "vocab.json";
    EXPECT_EQ(EncodeurClipOnnx::creerDepuisFichiers(f, true, &erreur, 1), nullptr);
    EXPECT_EQ(erreur, "vocabulaire ou fusions inattendus pour CLIP");
    // A graph the runtime cannot read.
    essai::ecrireTexteClip(dossier / "casse.onnx", "pas un graphe");
    // Starting again from the good files leaves the broken graph as the only fault. Verification
    // is off, otherwise the digest would be refused before the runtime tried to read the file.
    f = fichiersEssai();
    f.vision = dossier / "casse.onnx";
    EXPECT_EQ(EncodeurClipOnnx::creerDepuisFichiers(f, false, &erreur, 1), nullptr);
    // Only the prefix is fixed; the rest of the message is the runtime's own wording.
    EXPECT_EQ(erreur.rfind("chargement du modèle impossible : ", 0), 0u) << erreur;
    ASSERT_TRUE(poserEmpreintesDeReference({}));
}

// The store and the program's factory: EncodeurClip::creer verifies.
TEST(EncodeurClip, TheFactoryMakesTheVerifiedEncoderOfTheStore) {
    essai::DossierTemporaire dossier("clip-magasin");
    const ModelStore magasin(dossier / "Models");
    FabriqueOutilsOnnx fabrique;
    // The installed pointer refers to a local factory, so it has to be withdrawn before the test
    // returns.
    installerFabriqueOutilsIA(&fabrique);
    std::string erreur;
    EXPECT_EQ(EncodeurClip::creer(magasin, &erreur), nullptr);
    EXPECT_EQ(erreur, messageModeleVisuelAbsent());
    essai::installerClip(magasin.racine());
    const EncodeurClipOnnx::Fichiers f = fichiersClipDuMagasin(magasin);
    EXPECT_EQ(f.vision, magasin.cheminAmont(kModeleClipImage));
    EXPECT_EQ(f.texte, magasin.cheminAmont(kModeleClipTexte));
    // The vocabulary and merges share one folder under the store root, while the graphs' paths
    // come from the catalogue.
    EXPECT_EQ(f.vocab, (dossier / "Models") + "/recherche-visuelle-clip/vocab.json");
    EXPECT_EQ(f.fusions, (dossier / "Models") + "/recherche-visuelle-clip/merges.txt");
    ASSERT_TRUE(poserEmpreintesDeReference({}));
    // This entry point takes no verification flag: with the files present but no reference set, it
    // refuses them.
    EXPECT_EQ(EncodeurClip::creer(magasin, &erreur), nullptr);
    EXPECT_NE(erreur.find("refusé : empreinte inattendue"), std::string::npos) << erreur;
    ASSERT_TRUE(poserEmpreintesDeReference({{"vision_model_quantized.onnx", sha256DuFichier(f.vision)},
                                            {"text_model.onnx", sha256DuFichier(f.texte)}}));
    std::unique_ptr<EncodeurClip> e = EncodeurClip::creer(magasin, &erreur);
    ASSERT_NE(e, nullptr) << erreur;
    // Image and text at once on two threads.
    std::vector<float> image, texte;
    // Each thread has its own vector, message and result, so the encoder is the only object they
    // share.
    std::string e1, e2;
    bool ok1 = false, ok2 = false;
    std::thread t([&] {
        // The first round runs unconditionally and a failure ends the loop, so the message kept is
        // that of the failing call. Twenty rounds give the two threads time to overlap.
        for (int i = 0; i < 20 && (i == 0 || ok1); ++i) ok1 = e->encoderImage(planEssai(), &image, &e1);
    });
    for (int i = 0; i < 20 && (i == 0 || ok2); ++i) ok2 = e->encoderTexte("une plage", &texte, &e2);
    t.join();
    EXPECT_TRUE(ok1) << e1;
    EXPECT_TRUE(ok2) << e2;
    attendreProche(image, essai::referenceClip()["image"].get<std::vector<float>>(), 2e-5f);
    // Without the runtime's factory there is no encoder.
    installerFabriqueOutilsIA(nullptr);
    // The files and digests are still in place, so this failure comes from the missing factory and
    // not from the store.
    EXPECT_EQ(EncodeurClip::creer(magasin, &erreur), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
    ASSERT_TRUE(poserEmpreintesDeReference({}));
}

TEST(EncodeurClip, AnEmptyStoreVariableIsTheDefaultRoot) {
    essai::Environnement vide("ARL_VISUEL_MAGASIN", "");
    EXPECT_EQ(racineMagasinVisuel(), ModelStore::racineParDefaut());
    // The second setting takes over while the first is still alive; they are destroyed in reverse
    // order, this one first.
    essai::Environnement pose("ARL_VISUEL_MAGASIN", "/tmp/arl-magasin-visuel");
    EXPECT_EQ(racineMagasinVisuel(), "/tmp/arl-magasin-visuel");
}

}  // namespace
}  // namespace vantorel::ai
