// Generative fill through the runtime, on small graphs with the fill's
// input and output names: the refusals, the run's determinism and noise, the
// denoiser's count of steps and the blend of a window back into the photo.

#include "ai/runtime/outil_generatif.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::graphe;

// The order is fixed: encoder, denoiser, decoder. Only the denoiser can be swapped, so a test can
// break that stage and leave the other two sound.
CheminsGeneratif cheminsGen(const std::string& denoiseur = "generatif_denoiseur.onnx") {
    return {graphe("generatif_encodeur.onnx"), graphe(denoiseur), graphe("generatif_decodeur.onnx")};
}

// Runs on the CPU with a fixed seed; the fields not set here keep their defaults, and some
// expectations below, such as the count of 19 steps, rest on those defaults.
ParametresGeneratif parametresGen(uint32_t graine = 11) {
    ParametresGeneratif p;
    p.cpuSeulement = true;
    p.graine = graine;
    return p;
}

// A repeatable pattern with values from 0.2 to 0.8: the remainder modulo 97 runs from 0 to 96 and
// is divided by 96. At x=1, y=0, c=0 it is 7, which gives 0.2 + 0.6 * 7 / 96 = 0.24375.
PlanF32 photoGen(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p.data[(std::size_t(y) * w + x) * 3 + c] = 0.2f + 0.6f * float((x * 7 + y * 3 + c * 11) % 97) / 96.0f;
    return p;
}

// Both corners are inclusive, so 200 to 300 covers 101 pixels a side. Nothing is clamped: the
// corners must lie inside the w by h plane.
PlanF32 masqueRect(int w, int h, int x0, int y0, int x1, int y1) {
    PlanF32 m{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m.data[std::size_t(y) * w + x] = 1.0f;
    return m;
}

TEST(GeneratifModeles, TileRefusalsLeaveTheOutputUntouched) {
    // The valid inputs that each case starts from before one aspect of them is spoilt.
    const PlanF32 pave = photoGen(512, 512);
    const PlanF32 carre = masqueRect(512, 512, 200, 200, 300, 300);
    // One value short of the 49156 the message asks for. Cases keep a pointer to this vector, so
    // it has to outlive the loop that runs them.
    const std::vector<float> court(49155, 0.0f);
    struct Cas {
        const char* nom;
        CheminsGeneratif c;
        ParametresGeneratif p;
        PlanF32 pave, masque;
        std::string message;  // the start of the message
    };
    std::vector<Cas> cas;
    // Builds a case from valid inputs, then lets `regler` spoil its own copy, so the refusal can
    // be put down to that change and doesn't leak into the next case.
    const auto ajouter = [&](const char* nom, auto regler, std::string message) {
        Cas c{nom, cheminsGen(), parametresGen(), pave, carre, std::move(message)};
        regler(c);
        cas.push_back(std::move(c));
    };
    ajouter("petit pave", [](Cas& c) { c.pave = photoGen(256, 512); },
            "le pave doit etre un carre RGB de 512 pixels de cote (recu 256 x 512 x 3)");
    ajouter("masque RGB", [](Cas& c) { c.masque = photoGen(512, 512); },
            "le masque du pave doit etre un carre a un canal de 512 pixels de cote");
    ajouter("bruit court", [&](Cas& c) { c.p.bruitImpose = &court; }, "bruit impose de 49155 valeurs, 49156 attendues");
    ajouter("force nulle", [](Cas& c) { c.p.force = 0.0f; }, "parametres de diffusion hors bornes");
    ajouter("trop de pas", [](Cas& c) { c.p.pas = 1001; }, "parametres de diffusion hors bornes");
    ajouter("guidage negatif", [](Cas& c) { c.p.guidage = -0.1f; }, "parametres de diffusion hors bornes");
    // The mask is filled with 0.49 rather than zero: values that are low but not null must still
    // count as nothing to fill.
    ajouter("masque vide", [](Cas& c) { std::fill(c.masque.data.begin(), c.masque.data.end(), 0.49f); },
            "masque vide : aucun pixel a remplir");
    // Neither value is refused as out of bounds; it is their product, 4 * 0.2 = 0.8, that falls
    // short of one whole step. The expected message therefore differs from the bounds cases above.
    ajouter("aucun pas", [](Cas& c) { c.p.pas = 4, c.p.force = 0.2f; }, "aucun pas de diffusion a executer");
    ajouter("decodeur absent", [](Cas& c) { c.c.decodeur = graphe("absent.onnx"); },
            "Le modele « Retouche generative » n'est pas installe (decodeur VAE manquant). Il se telecharge une "
            "fois, depuis les preferences.");
    ajouter("sortie renommee", [](Cas& c) { c.c = cheminsGen("generatif_denoiseur_eps.onnx"); },
            "le graphe « denoiseur » ne repond pas au contrat de la retouche generative (entrees : latent_input, "
            "timestep ; sorties : eps) : la retouche est refusee");
    // The encoder is a real graph file that exists, so it is its input and output names that must
    // give it away.
    ajouter("encodeur en denoiseur", [](Cas& c) { c.c.denoiseur = c.c.encodeur; },
            "le graphe « denoiseur » ne repond pas au contrat de la retouche generative (entrees : image ; sorties "
            ": mean, std)");
    // Unlike the contract cases, this refusal comes from values computed during the run, and the
    // output must still be left alone.
    ajouter("valeur non finie", [](Cas& c) { c.c = cheminsGen("generatif_denoiseur_nan.onnx"); },
            "le denoiseur a produit une valeur non finie au pas 900 : la retouche est refusee");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A 1 x 1 sentinel, unlike any real result, shows up a write to the output on a refused
        // run.
        PlanF32 sortie{1, 1, 1, {0.5f}};
        std::atomic<int> pas{0};
        // Copied because the case is const and the progress counter belongs to this turn of the
        // loop.
        ParametresGeneratif p = c.p;
        p.progression = &pas;
        std::string e;
        EXPECT_FALSE(remplirPaveAvecModeles(c.c, p, c.pave, c.masque, &sortie, &e, nullptr, nullptr));
        // Compares only the beginning, since some messages go on after the part held in the table.
        // A shorter message simply fails the comparison, as substr stops at its end.
        EXPECT_EQ(e.substr(0, c.message.size()), c.message);
        EXPECT_EQ(sortie.width, 1);
        EXPECT_EQ(sortie.data, std::vector<float>{0.5f});
        if (std::string(c.nom) == "sortie renommee") EXPECT_EQ(pas.load(), 0);  // refused before any step
    }
    std::string e;
    EXPECT_FALSE(remplirPaveAvecModeles(cheminsGen(), parametresGen(), pave, carre, nullptr, &e, nullptr, nullptr));
    EXPECT_EQ(e, "destination nulle");
}

TEST(GeneratifModeles, OneSeedGivesTheSameTileBitForBit) {
    const PlanF32 pave = photoGen(512, 512);
    const PlanF32 carre = masqueRect(512, 512, 100, 150, 299, 349);
    // Uses EXPECT because the ASSERT macros return without a value, which a lambda returning a
    // plane can't do. After a failure the plane may be empty, hence the width check before pixels
    // are indexed below.
    const auto remplirAvec = [&](ParametresGeneratif p, RelevePhasesGeneratif* releve) {
        PlanF32 s;
        std::string e;
        EXPECT_TRUE(remplirPaveAvecModeles(cheminsGen(), p, pave, carre, &s, &e, nullptr, releve)) << e;
        return s;
    };
    std::atomic<int> pas{0};
    ParametresGeneratif p = parametresGen(7);
    p.progression = &pas;
    RelevePhasesGeneratif releve;
    const PlanF32 a = remplirAvec(p, &releve);
    EXPECT_EQ(pas.load(), 19);
    EXPECT_EQ(releve.pasExecutes, 19);
    EXPECT_EQ(releve.msParPas.size(), 19u);
    // The mask spans columns 100 to 299 and rows 150 to 349, so 40000 of the 512 * 512 pixels,
    // about 0.153.
    EXPECT_FLOAT_EQ(releve.partMasquee, 200.0f * 200.0f / 262144.0f);
    EXPECT_EQ(releve.backendDenoiseur, Backend::Cpu);
    // Neither the progress counter nor the report is passed this time, so the match also shows
    // that observing a run leaves its pixels unchanged.
    EXPECT_EQ(remplirAvec(parametresGen(7), nullptr).data, a.data);
    EXPECT_NE(remplirAvec(parametresGen(8), nullptr).data, a.data);
    // The seed's noise imposed gives the seed's tile.
    const std::vector<float> bruit = bruitGeneratif(7);
    // Seed 99 is deliberately not 7: the tiles can match only if the imposed noise takes the place
    // of the seed's.
    ParametresGeneratif impose = parametresGen(99);
    impose.bruitImpose = &bruit;
    EXPECT_EQ(remplirAvec(impose, nullptr).data, a.data);
    // Both batch items carry the same input, so on a graph that treats them
    // alike the guidance scale changes nothing.
    ParametresGeneratif sansGuidage = parametresGen(7);
    sansGuidage.guidage = 0.0f;
    EXPECT_EQ(remplirAvec(sansGuidage, nullptr).data, a.data);
    // Blended: far from the mask the tile is kept as it was, inside it is
    // the decoder's output.
    ASSERT_EQ(a.width, 512);
    // Pixel (10, 10) lies well outside the mask and pixel (200, 250) inside it; the row comes
    // first in the index.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a.data[(10 * 512 + 10) * 3 + c], pave.data[(10 * 512 + 10) * 3 + c]);
        EXPECT_NE(a.data[(250 * 512 + 200) * 3 + c], pave.data[(250 * 512 + 200) * 3 + c]);
    }
    // force 1 starts from pure noise, so the image latent no longer enters.
    ParametresGeneratif pur = parametresGen(7);
    pur.force = 1.0f;
    const PlanF32 b = remplirAvec(pur, nullptr);
    PlanF32 autre = pave;
    // Blackens rows 0 to 99 only. The mask starts at row 150, so the pixels to be filled are
    // identical in both photos and just their surroundings differ.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 512; ++x)
            for (int c = 0; c < 3; ++c) autre.data[(std::size_t(y) * 512 + x) * 3 + c] = 0.0f;
    // With blending on, the blackened rows would be copied into the result and the two tiles would
    // differ for that reason alone.
    pur.fondre = false;
    PlanF32 s1, s2;
    ASSERT_TRUE(remplirPaveAvecModeles(cheminsGen(), pur, pave, carre, &s1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(remplirPaveAvecModeles(cheminsGen(), pur, autre, carre, &s2, nullptr, nullptr, nullptr));
    EXPECT_NE(s1.data, s2.data);  // the masked image's latent differs
    EXPECT_NE(b.data, a.data);
}

TEST(GeneratifModeles, CancelledRunReportsAndKeepsTheOutput) {
    // The token is raised from the start, so the run must stop before its first step and the
    // counter stays at 0.
    const CancelToken leve(true);
    PlanF32 sortie{1, 1, 1, {0.25f}};
    std::string e;
    std::atomic<int> pas{0};
    ParametresGeneratif p = parametresGen();
    p.progression = &pas;
    EXPECT_FALSE(remplirAvecModeles(cheminsGen(), p, photoGen(300, 200), masqueRect(300, 200, 50, 50, 80, 90), &sortie, &e,
                                    &leve, nullptr));
    EXPECT_EQ(e, "traitement annule");
    EXPECT_EQ(sortie.data, std::vector<float>{0.25f});
    EXPECT_EQ(pas.load(), 0);
    // Cleared so that the next check can't pass on the message left by the previous call.
    e.clear();
    EXPECT_FALSE(preparerSessionsGeneratif(cheminsGen(), p, &e, &leve, nullptr));
    EXPECT_EQ(e, "traitement annule");
    RelevePhasesGeneratif releve;
    // The same preparation without a token must succeed after the cancelled one.
    EXPECT_TRUE(preparerSessionsGeneratif(cheminsGen(), p, &e, nullptr, &releve)) << e;
    EXPECT_GT(releve.chargement, 0.0);
}

TEST(GeneratifModeles, ImageFillTouchesOnlyTheSoftenedWindow) {
    struct Cas {
        int w, h, x0, y0, x1, y1;
    };
    // A window below the tile's side (enlarged), and one above it (shrunk).
    const Cas cas[] = {{400, 300, 180, 120, 219, 159}, {1400, 1000, 300, 200, 699, 599}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.w));
        const PlanF32 image = photoGen(c.w, c.h);
        const PlanF32 m = masqueRect(c.w, c.h, c.x0, c.y0, c.x1, c.y1);
        RelevePhasesGeneratif releve;
        PlanF32 sortie;
        std::string e;
        ASSERT_TRUE(remplirAvecModeles(cheminsGen(), parametresGen(), image, m, &sortie, &e, nullptr, &releve)) << e;
        FenetreGeneratif f;
        // The window is worked out again from the same mask and parameters, so the report is
        // checked against the function itself rather than against fixed coordinates.
        ASSERT_TRUE(fenetreDuMasque(m, parametresGen(), &f, nullptr));
        EXPECT_EQ(releve.fenetreX, f.x);
        EXPECT_EQ(releve.fenetreY, f.y);
        EXPECT_EQ(releve.fenetreCote, f.cote);
        EXPECT_GT(releve.partMasquee, 0.0f);
        ASSERT_EQ(sortie.width, c.w);
        ASSERT_EQ(sortie.data.size(), image.data.size());
        int changesDehors = 0, changesDedans = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::size_t i = (std::size_t(y) * c.w + x) * 3;
                // Exact comparison on purpose: untouched pixels must come back bit for bit, not
                // merely close.
                const bool change = sortie.data[i] != image.data[i] || sortie.data[i + 1] != image.data[i + 1] ||
                                    sortie.data[i + 2] != image.data[i + 2];
                const bool dedans = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                // Softening reaches a few pixels past the mask, never out of
                // the window.
                const int marge = static_cast<int>(std::ceil(9.0 * f.cote / 512.0)) + 1;
                // The margin scales with the window: a side of 512 gives 9 + 1 = 10 pixels, a side
                // of 1024 gives 18 + 1 = 19. Pixels in this band but outside the mask are counted
                // in neither total, as they may change or not.
                const bool proche = x >= c.x0 - marge && x <= c.x1 + marge && y >= c.y0 - marge && y <= c.y1 + marge;
                if (!proche) changesDehors += change;
                if (dedans) changesDedans += change;
                for (int k = 0; k < 3; ++k) ASSERT_TRUE(sortie.data[i + k] >= 0.0f && sortie.data[i + k] <= 1.0f);
            }
        EXPECT_EQ(changesDehors, 0);
        // Asks for more than nine tenths, not the whole: over 1440 of 1600 pixels in the first
        // case and over 144000 of 160000 in the second. A filled value may happen to equal the old
        // one.
        EXPECT_GT(changesDedans, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1) * 9 / 10);
    }
    // The image's own refusals.
    PlanF32 s;
    std::string e;
    // The mask is a single row too tall, 41 against 40.
    EXPECT_FALSE(remplirAvecModeles(cheminsGen(), parametresGen(), photoGen(50, 40), masqueRect(50, 41, 1, 1, 2, 2), &s, &e,
                                    nullptr, nullptr));
    EXPECT_EQ(e, "le masque doit avoir un canal et les dimensions de l'image");
    // A one-channel plane stands in for the photo while the mask is valid, so the refusal must
    // name the image.
    EXPECT_FALSE(remplirAvecModeles(cheminsGen(), parametresGen(), masqueRect(50, 40, 1, 1, 2, 2), masqueRect(50, 40, 1, 1, 2, 2),
                                    &s, &e, nullptr, nullptr));
    EXPECT_EQ(e, "image source incoherente (RGB attendu)");
}

TEST(GeneratifModeles, StoreWithoutTheModelsNamesTheMissingFiles) {
    DossierTemporaire d("generatif-magasin");
    // The store points at a freshly made, empty folder, which is removed when the test ends.
    const ModelStore store(d.chemin().string());
    PlanF32 s;
    std::string e;
    // The message must list the three missing files together, not stop at the first one.
    EXPECT_FALSE(remplir(store, photoGen(64, 64), masqueRect(64, 64, 1, 1, 5, 5), &s, &e, nullptr, nullptr));
    EXPECT_EQ(e, "Le modele « Retouche generative » n'est pas installe (fichiers manquants : vae_encoder.onnx, "
                 "denoiser.onnx, vae_decoder.onnx). Il se telecharge une fois, depuis les preferences.");
}

}  // namespace
}  // namespace vantorel::ai
