/*
 * Checks background matting from its JSON contract up to the tool handed out by the program's
 * factory. The pure steps come first: reading the contract, turning an image into the planar
 * input, and bringing the graph's output back to image size, each compared with a slow per-pixel
 * computation written here. The same steps are then chained to predict the whole matte of a small
 * threshold graph, which the real tool must match. The last tests go through a model store, where
 * loading also depends on a reference digest and on the preference for the fine model. Both are
 * global settings, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/outil_detourage.h"
#include "ai/runtime/restauration.h"
#include "ai/segmenteur_semantique.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::graphe;

// Every refusal of a contract starts with this prefix, followed by the reason.
const std::string kPrefixe = "config.json du modèle de détourage : ";

// Creates missing parent folders, so tests can name nested paths directly. An existing file is
// truncated, which lets one test write config.json several times.
void ecrire(const std::string& chemin, const std::string& texte) {
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    std::ofstream(chemin, std::ios::binary) << texte;
}

TEST(ContratDetourage, ReadsTheFileOrRefusesItWithItsReason) {
    DossierTemporaire d("contrat");
    struct Cas {
        const char* texte;
        std::string erreur;  // empty: accepted
    };
    // "illisible" covers both text that does not parse, such as JSON with a comment, and a
    // document whose top level is not an object. A shape must be square with three channels, whole
    // and within bounds, and an output shape must agree with the input's.
    const Cas cas[] = {
        {"// the shape\n{\"input\": {\"shape\": [1, 3, 512, 512]}}", kPrefixe + "illisible"},
        {"[1, 3, 1024, 1024]", kPrefixe + "illisible"},
        {"{\"input\": {\"shape\": [1, 3, 512, 512]}, \"output\": {\"shape\": [1, 1, 1024, 1024]}}",
         kPrefixe + "forme de sortie inattendue"},
        {"{\"input\": {\"shape\": [1, 3, 512, 256]}}", kPrefixe + "forme d'entrée inattendue"},
        {"{\"input\": {\"shape\": [1, 1, 512, 512]}}", kPrefixe + "forme d'entrée inattendue"},
        {"{\"input\": {\"shape\": [1, 3, 512.5, 512.5]}}", kPrefixe + "forme d'entrée inattendue"},
        {"{\"input\": {\"shape\": [1, 3, 100000, 100000]}}", kPrefixe + "forme d'entrée inattendue"},
        {"{\"input\": {\"shape\": [1, 3, 0, 0]}}", kPrefixe + "forme d'entrée inattendue"},
        {"{\"input\": {\"shape\": \"1024\"}}", kPrefixe + "champ malformé"},
        {"{\"input\": {\"std\": [0.2, 0, 0.2]}}", kPrefixe + "écart type nul ou négatif"},
        {"{\"input\": {\"std\": [0.2, -1, 0.2]}}", kPrefixe + "écart type nul ou négatif"},
        {"{\"input\": {\"mean\": [0.5, 0.5]}}", kPrefixe + "mean attend trois valeurs"},
        {"{\"input\": {\"std\": [1, 1, 1, 1]}}", kPrefixe + "std attend trois valeurs"},
        {"{\"input\": {\"mean\": [0.5, \"a\", 0.5]}}", kPrefixe + "champ malformé"},
        {"{\"output\": {\"values\": \"sigmoid\"}}", kPrefixe + "nature de sortie inconnue « sigmoid »"},
        {"{\"output\": {\"values\": 1}}", kPrefixe + "champ malformé"},
        {"{\"input\": {\"name\": 7}}", kPrefixe + "champ malformé"},
        {"{\"output\": {\"name\": [\"mask\"]}}", kPrefixe + "champ malformé"},
        // Accepted: an input that is not an object is ignored, as are unknown keys.
        {"{\"input\": 3, \"autre\": true}", ""},
        {"{}", ""},
    };
    // Past its 1 MiB bound, even a valid document is refused.
    const std::string grand = std::string(std::size_t(1) << 20, ' ') + "{}";
    std::vector<Cas> tous(std::begin(cas), std::end(cas));
    // The case keeps a bare pointer into `grand`, which lives until the end of the test. The text
    // is 1048576 spaces and "{}", two bytes past the bound.
    tous.push_back({grand.c_str(), kPrefixe + "illisible"});
    for (const Cas& c : tous) {
        SCOPED_TRACE(std::string(c.texte).substr(0, 80));
        ecrire(d / "config.json", c.texte);
        ContratDetourage contrat;
        // Markers set before the call: the name shows whether the contract was written, the
        // message whether the error was.
        contrat.nomSortie = "intact";
        std::string erreur = "avant";
        EXPECT_EQ(lireContratDetourage(d / "config.json", &contrat, &erreur), c.erreur.empty());
        if (c.erreur.empty()) {
            EXPECT_EQ(erreur, "avant");
            // None of the accepted texts names an output, so success replaces the marker with the
            // default name.
            EXPECT_EQ(contrat.nomSortie, "output_image");
        } else {
            EXPECT_EQ(erreur, c.erreur);
            EXPECT_EQ(contrat.nomSortie, "intact");  // untouched on failure
        }
    }
}

TEST(ContratDetourage, FieldsAndDefaults) {
    DossierTemporaire d("contrat-champs");
    ContratDetourage c;
    // A marker no default could equal, set again before each reading, so that 1024 below proves
    // the contract was rewritten.
    c.tailleEntree = 3;
    // Absent, or a folder: the defaults.
    ASSERT_TRUE(contratDuModele(d / "modele.onnx", &c, nullptr));
    EXPECT_EQ(c.tailleEntree, 1024);
    std::filesystem::create_directories(d / "config.json");
    c.tailleEntree = 3;
    ASSERT_TRUE(lireContratDetourage(d / "config.json", &c, nullptr));
    EXPECT_EQ(c.tailleEntree, 1024);
    EXPECT_EQ(c.nomEntree, "input_image");
    EXPECT_EQ(c.nomSortie, "output_image");
    EXPECT_FALSE(c.sortieProbabilite);
    EXPECT_FLOAT_EQ(c.moyenne[1], 0.456f);
    EXPECT_FLOAT_EQ(c.ecartType[2], 0.225f);
    std::filesystem::remove(d / "config.json");
    // Opening a FIFO for reading blocks until a writer appears, and there is none here. A reader
    // that did not check the file type first would hang the test.
    ASSERT_EQ(::mkfifo((d / "config.json").c_str(), 0600), 0);
    c.tailleEntree = 3;
    ASSERT_TRUE(lireContratDetourage(d / "config.json", &c, nullptr)) << "a FIFO is never waited on";
    EXPECT_EQ(c.tailleEntree, 1024);
    std::filesystem::remove(d / "config.json");
    // All these numbers are exact in binary, so the arrays below can be compared with plain
    // equality.
    ecrire(d / "config.json",
           "{\"input\": {\"name\": \"img\", \"shape\": [1, 3, 320, 320], \"mean\": [0.5, 0.25, 0], \"std\": [2, 4, 8]},"
           " \"output\": {\"name\": \"mask\", \"shape\": [1, 1, 320, 320], \"values\": \"probability\"}}");
    ASSERT_TRUE(contratDuModele(d / "modele.onnx", &c, nullptr));
    EXPECT_EQ(c.nomEntree, "img");
    EXPECT_EQ(c.tailleEntree, 320);
    EXPECT_EQ(c.moyenne, (std::array<float, 3>{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(c.ecartType, (std::array<float, 3>{2.0f, 4.0f, 8.0f}));
    EXPECT_EQ(c.nomSortie, "mask");
    EXPECT_TRUE(c.sortieProbabilite);
    // The contract still says probability from the previous reading, so this shows that the field
    // is reset and not merely left alone.
    ecrire(d / "config.json", "{\"output\": {\"values\": \"logits\"}}");
    ASSERT_TRUE(contratDuModele(d / "modele.onnx", &c, nullptr));
    EXPECT_FALSE(c.sortieProbabilite);
    EXPECT_TRUE(lireContratDetourage(d / "config.json", nullptr, nullptr));  // validation only
}

// Bilinear sampling at pixel centres, written out per pixel.
double echantillon(const std::vector<float>& v, int W, int H, int canaux, int k, double sx, double sy) {
    // Coordinates beyond the outermost pixel centres are pulled back to them, so the border pixel
    // is repeated outwards.
    sx = std::clamp(sx, 0.0, double(W - 1));
    sy = std::clamp(sy, 0.0, double(H - 1));
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    // On the last column both neighbours are the same pixel. Elsewhere, sx = 3.25 reads columns 3
    // and 4 with weights 0.75 and 0.25.
    const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
    const double fx = sx - x0, fy = sy - y0;
    auto at = [&](int x, int y) { return double(v[(std::size_t(y) * W + x) * canaux + k]); };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
}

// Values jump from one pixel to the next and the vertical step depends on the channel, so a
// half-pixel shift, swapped axes or swapped channels would all change the samples.
PlanF32 motif(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                p.data[(std::size_t(y) * w + x) * 3 + k] = float(std::fmod(0.37 * x + 0.61 * y * (k + 1) + 0.1 * k, 1.0));
    return p;
}

TEST(EntreeDetourage, StretchesSamplesAndNormalisesPlanar) {
    ContratDetourage c;
    c.moyenne = {0.5f, 0.25f, 0.0f};
    c.ecartType = {2.0f, 0.5f, 1.0f};
    // Width by height, then the square side: a reduction, a case that enlarges the width and
    // reduces the height, an unchanged size, and a single pixel spread over the whole input. The
    // image is stretched and its proportions are not kept.
    for (auto [w, h, S] : {std::array<int, 3>{7, 5, 4}, {3, 9, 8}, {6, 6, 6}, {1, 1, 3}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " -> " + std::to_string(S));
        c.tailleEntree = S;
        const PlanF32 p = motif(w, h);
        const std::vector<float> v = entreeDetourage(p, c);
        ASSERT_EQ(v.size(), std::size_t(3 * S * S));
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < S; ++y)
                for (int x = 0; x < S; ++x) {
                    // Pixel centres are mapped to pixel centres. From width 7 to side 4, column 0
                    // reads (0 + 0.5) * 7 / 4 - 0.5 = 0.375. The sample is rounded to float before
                    // normalising, which the exact comparison below needs.
                    const float s = float(echantillon(p.data, w, h, 3, k, (x + 0.5) * w / S - 0.5, (y + 0.5) * h / S - 0.5));
                    // The output is planar, one full S by S plane per channel, whereas the image
                    // is interleaved. In channel 1 a sample of 0.75 becomes (0.75 - 0.25) / 0.5 =
                    // 1.
                    ASSERT_EQ(v[(std::size_t(k) * S + y) * S + x], (s - c.moyenne[k]) / c.ecartType[k]) << k << x << y;
                }
    }
    // One channel, a missing value or a zero side gives an empty vector and no partial input.
    // These calls use the overload that takes a side in place of a contract.
    PlanF32 gris{4, 4, 1, std::vector<float>(16)};
    PlanF32 trou = motif(4, 4);
    trou.data.pop_back();
    EXPECT_TRUE(entreeDetourage(gris, 8).empty());
    EXPECT_TRUE(entreeDetourage(trou, 8).empty());
    EXPECT_TRUE(entreeDetourage(motif(4, 4), 0).empty());
}

TEST(MatteALaTaille, ProbabilitiesOrLogitsResampledToTheSize) {
    const int S = 5;
    std::vector<float> sortie(S * S);
    // Values run from -3 to 3 in steps of 0.25, so probability mode has something to clip at both
    // ends, and index 12 is exactly 0.
    for (int i = 0; i < S * S; ++i) sortie[std::size_t(i)] = float(i - 12) / 4.0f;
    // Index 7 is column 2 of row 1. A NaN times a zero weight is still NaN, so a pixel that only
    // has it as a zero-weight neighbour must come out NaN too.
    sortie[7] = std::numeric_limits<float>::quiet_NaN();
    for (bool proba : {true, false}) {
        std::vector<float> p(sortie.size());
        // Values are converted before they are resampled, and the order matters. Halfway between
        // -1 and 1 in probability mode, clamping first gives the mean of 0 and 1, that is 0.5,
        // while resampling first would give 0.
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = proba ? std::clamp(sortie[i], 0.0f, 1.0f) : 1.0f / (1.0f + std::exp(-sortie[i]));
        for (auto [w, h] : {std::array<int, 2>{13, 7}, {3, 2}, {5, 5}, {1, 11}}) {
            SCOPED_TRACE(std::to_string(proba) + " " + std::to_string(w) + "x" + std::to_string(h));
            const PlanF32 m = matteALaTaille(sortie.data(), S, w, h, proba);
            ASSERT_EQ(m.width, w);
            ASSERT_EQ(m.height, h);
            ASSERT_EQ(m.channels, 1);
            ASSERT_EQ(m.data.size(), std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float attendu = float(echantillon(p, S, S, 1, 0, (x + 0.5) * S / w - 0.5, (y + 0.5) * S / h - 0.5));
                    const float v = m.data[std::size_t(y) * w + x];
                    // NaN differs from itself, so an equality check would fail here even when the
                    // result is right.
                    if (std::isnan(attendu))
                        EXPECT_TRUE(std::isnan(v)) << x << "," << y;  // a NaN stays NaN
                    else
                        EXPECT_EQ(v, attendu) << x << "," << y;
                }
        }
    }
    // At equal size each pixel samples its own centre, so the conversion shows directly: -3 is
    // clipped to 0, and a logit of 0 becomes 0.5.
    EXPECT_FLOAT_EQ(matteALaTaille(sortie.data(), S, S, S, true).data[0], 0.0f);
    EXPECT_FLOAT_EQ(matteALaTaille(sortie.data(), S, S, S, false).data[12], 0.5f);
    // A null pointer, or a side, width or height that is not positive, gives a default plane with
    // no size and no channels.
    for (const PlanF32& vide : {matteALaTaille(nullptr, S, 4, 4, true), matteALaTaille(sortie.data(), 0, 4, 4, true),
                                matteALaTaille(sortie.data(), S, 0, 4, true), matteALaTaille(sortie.data(), S, 4, -1, true)}) {
        EXPECT_EQ(vide.width, 0);
        EXPECT_EQ(vide.channels, 0);
        EXPECT_TRUE(vide.data.empty());
    }
}

TEST(DetoureurOnnx, LoadingChecksTheGraphAndItsContract) {
    DossierTemporaire d("chargement");
    std::string erreur;
    // No config.json: the defaults, whatever the single output is called.
    auto seuil = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_seuil_1024.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(seuil) << erreur;
    EXPECT_EQ(seuil->modele(), kModeleDetourageIsnet);
    EXPECT_EQ(seuil->contrat().tailleEntree, 1024);
    essai::copierGraphe("plus_un_64.onnx", d / "unique/modele.onnx");
    EXPECT_TRUE(DetoureurOnnx::chargerSansEmpreinte(d / "unique/modele.onnx", Backend::Cpu, &erreur)) << erreur;
    // Several outputs: the contract's name, else refused.
    auto lum = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_luminance_512/modele.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(lum) << erreur;
    EXPECT_EQ(lum->contrat().nomSortie, "mask");
    EXPECT_TRUE(lum->contrat().sortieProbabilite);
    // Only the graph is copied, without its contract. It has several outputs, so the default name
    // is looked for and not found.
    std::filesystem::create_directories(d / "sans");
    std::filesystem::copy_file(graphe("detourage_luminance_512/modele.onnx"), d / "sans/modele.onnx");
    ecrire(d / "fichier-vide.onnx", "");
    // Here the graph itself is accepted elsewhere in this test, so the refusal can only come from
    // the contract beside it.
    ecrire(d / "mauvais/config.json", "{\"input\": {\"mean\": [0]}}");
    essai::copierGraphe("detourage_seuil_1024.onnx", d / "mauvais/modele.onnx");
    essai::copierGraphe("deux_entrees.onnx", d / "deux/modele.onnx");
    // Each refusal has its own message. A folder given in place of a file is reported like a
    // missing model.
    const struct {
        std::string chemin, erreur;
    } refus[] = {
        {d / "sans/modele.onnx", "graphe du modèle de détourage inattendu (sortie « output_image » absente)"},
        {d / "deux/modele.onnx", "graphe du modèle de détourage inattendu"},
        {d / "mauvais/modele.onnx", kPrefixe + "mean attend trois valeurs"},
        {d / "absent.onnx", messageModeleDetourageAbsent()},
        {d.chemin().string(), messageModeleDetourageAbsent()},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.chemin);
        erreur.clear();
        EXPECT_FALSE(DetoureurOnnx::chargerSansEmpreinte(r.chemin, Backend::Cpu, &erreur));
        EXPECT_EQ(erreur, r.erreur);
    }
    EXPECT_FALSE(DetoureurOnnx::chargerSansEmpreinte(d / "fichier-vide.onnx", Backend::Cpu, &erreur));
    // The rest of the message comes from the runtime, so only its start is checked: rfind with
    // position 0 finds the prefix at the beginning or not at all.
    EXPECT_EQ(erreur.rfind("chargement du modèle de détourage : ", 0), 0u) << erreur;
}

// The matte the threshold graph gives, composed from the tool's steps.
PlanF32 matteAttendu(const PlanF32& image, int rayon) {
    // The tool works on an image whose long side is at most 2048, so the expected matte has to be
    // built from the same reduced image.
    PlanF32 travail = std::max(image.width, image.height) > 2048 ? reduireAuGrandCote(image, 2048) : image;
    const ContratDetourage c;
    const std::vector<float> x = entreeDetourage(travail, c);
    const std::size_t n = std::size_t(c.tailleEntree) * c.tailleEntree;
    std::vector<float> logit(n);
    const double lum[3] = {0.2126, 0.7152, 0.0722};
    for (std::size_t i = 0; i < n; ++i) {
        double l = 0;
        // The graph receives normalised values, so the normalisation is undone before the
        // luminance is taken.
        for (int k = 0; k < 3; ++k) l += lum[k] * (double(x[k * n + i]) * c.ecartType[k] + c.moyenne[k]);
        // A steep threshold at half luminance: 0.5 gives logit 0, 0.6 gives 5 and a matte near
        // 0.993, 0.4 gives -5 and a matte near 0.007.
        logit[i] = float(50.0 * (l - 0.5));
    }
    PlanF32 m = matteALaTaille(logit.data(), c.tailleEntree, travail.width, travail.height, false);
    // The edges are refined with the working image as guide, and `rayon` is the one setting the
    // caller varies.
    EXPECT_TRUE(affinerBordsGuide(travail, &m, rayon, 0.001f, nullptr));
    return m;
}

// A bright disc with a soft rim over a left-to-right ramp.
PlanF32 scene(int w, int h) {
    // The disc's radius is a quarter of the height. Its rim falls from 0.9 to 0.5 between 1 and
    // 1.2 radii, and the ramp goes from 0.15 to 0.65. The channels are dimmed unequally, so
    // luminance is about 0.914 of the value and the ramp passes the threshold near 79 % of the
    // width.
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - 0.4 * w, y - 0.5 * h) / (0.25 * h);
            const double v = r < 1 ? 0.9 : r < 1.2 ? 0.9 - (r - 1) * 2 : 0.15 + 0.5 * x / w;
            for (int k = 0; k < 3; ++k) p.data[(std::size_t(y) * w + x) * 3 + k] = float(v * (1 - 0.1 * k));
        }
    return p;
}

// Walks the values of `a`, so `b` must hold at least as many.
double ecartMax(const PlanF32& a, const PlanF32& b) {
    double e = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) e = std::max(e, double(std::abs(a.data[i] - b.data[i])));
    return e;
}

TEST(DetoureurOnnx, MattesAtTheWorkingSizeWithTheRefinementRadius) {
    std::string erreur;
    auto outil = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_seuil_1024.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(outil) << erreur;
    // 4000 x 3000 works at 2048 x 1536 with radius 8; 600 x 400 keeps its size with radius 2.
    for (auto [w, h, rayon] : {std::array<int, 3>{4000, 3000, 8}, {600, 400, 2}}) {
        SCOPED_TRACE(w);
        const PlanF32 image = scene(w, h);
        MasqueDetourage m;
        // A share cannot exceed 1, so a leftover 5 would betray a field the run did not fill.
        m.partSujet = 5;
        std::atomic<int> progression{0};
        ASSERT_TRUE(outil->detourer(image, &m, nullptr, &progression, &erreur)) << erreur;
        EXPECT_EQ(erreur, "");
        EXPECT_EQ(progression.load(), 3);
        // The long side is brought to 2048 and the other follows: 3000 * 2048 / 4000 = 1536.
        const int lw = std::max(w, h) > 2048 ? 2048 : w, lh = std::max(w, h) > 2048 ? 1536 : h;
        ASSERT_EQ(m.plan.width, lw);
        ASSERT_EQ(m.plan.height, lh);
        ASSERT_EQ(m.plan.channels, 1);
        EXPECT_GT(m.dureeMs, 0);
        EXPECT_EQ(m.backend, Backend::Cpu);
        const PlanF32 attendu = matteAttendu(image, rayon);
        EXPECT_LT(ecartMax(m.plan, attendu), 1e-3);
        // The match above is ten times tighter than this gap, so a tool using a radius one pixel
        // larger could not pass both checks.
        EXPECT_GT(ecartMax(m.plan, matteAttendu(image, rayon + 1)), 1e-2);  // the radius shows
        // The share is taken from the refined matte that is returned, and not from the raw output
        // of the graph.
        EXPECT_DOUBLE_EQ(m.partSujet, partAuDessusDeMoitie(m.plan));
        // The disc and the ramp's bright end are the subject, the dark end is not.
        EXPECT_GT(m.plan.data[std::size_t(lh / 2) * lw + std::size_t(0.4 * lw)], 0.99f);
        // A tenth of the way down is above the disc and its rim, which starts at a fifth of the
        // height, so this row shows the ramp alone.
        EXPECT_LT(m.plan.data[std::size_t(lh / 10) * lw + 2], 0.01f);
        EXPECT_GT(m.plan.data[std::size_t(lh / 10) * lw + lw - 2], 0.95f);
    }
}

TEST(DetoureurOnnx, RunFailuresAndStops) {
    std::string erreur;
    auto outil = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_seuil_1024.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(outil) << erreur;
    const PlanF32 image = scene(300, 200);
    MasqueDetourage m;
    // A null result pointer is refused with a message before any work.
    EXPECT_FALSE(outil->detourer(image, nullptr, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
    PlanF32 gris{300, 200, 1, std::vector<float>(300 * 200)};
    PlanF32 court = image;
    court.data.pop_back();
    for (const PlanF32* p : {&gris, &court}) {
        // A refused image must also clear what an earlier run left in the result, or a caller
        // could read a stale share.
        m.partSujet = 3;
        EXPECT_FALSE(outil->detourer(*p, &m, nullptr, nullptr, &erreur));
        EXPECT_EQ(erreur, "image incohérente (RGB attendu)");
        EXPECT_EQ(m.partSujet, 0);
    }
    ArretDetourage arret;
    // The stop is raised before the run begins. The call then returns false with an empty message,
    // even though `erreur` still held the previous failure, and this is how a caller tells a stop
    // from an error.
    arret.demande = true;
    std::atomic<int> progression{0};
    EXPECT_FALSE(outil->detourer(image, &m, &arret, &progression, &erreur));
    EXPECT_EQ(erreur, "");
    EXPECT_TRUE(m.plan.data.empty());
    // One step was counted before the stop was seen, against three for a complete run.
    EXPECT_EQ(progression.load(), 1);
    // An output of the wrong size, after the inference: timed, then refused.
    DossierTemporaire d("sortie");
    essai::copierGraphe("dimensions_libres.onnx", d / "libre/modele.onnx");
    ecrire(d / "libre/config.json", "{\"input\": {\"shape\": [1, 3, 16, 16]}}");
    auto libre = DetoureurOnnx::chargerSansEmpreinte(d / "libre/modele.onnx", Backend::Cpu, &erreur);
    ASSERT_TRUE(libre) << erreur;
    EXPECT_FALSE(libre->detourer(image, &m, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie du modèle de détourage inattendue");
    // The duration is kept although the result is refused, while the matte stays empty.
    EXPECT_GT(m.dureeMs, 0);
    EXPECT_TRUE(m.plan.data.empty());
}

TEST(DetoureurOnnx, TheProbabilityOutputNamedByTheContract) {
    std::string erreur;
    auto outil = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_luminance_512/modele.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(outil) << erreur;
    // A smooth grey ramp: "mask" is its luminance, "aux" would be its complement.
    PlanF32 image{256, 128, 3, std::vector<float>(256 * 128 * 3)};
    // The three channels are equal, so the luminance of a pixel is simply x / 255.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            for (int k = 0; k < 3; ++k) image.data[(std::size_t(y) * 256 + x) * 3 + k] = float(x) / 255.0f;
    MasqueDetourage m;
    ASSERT_TRUE(outil->detourer(image, &m, nullptr, nullptr, &erreur)) << erreur;
    // The tolerance leaves room for the trip through the 512-pixel square and for the edge
    // refinement.
    for (int x : {10, 100, 200, 250}) EXPECT_NEAR(m.plan.data[std::size_t(64) * 256 + x], x / 255.0, 0.02) << x;
    // Values the graph cannot compute (NaN on its darkest pixels) are
    // background and do not spread through the refinement.
    auto nan = DetoureurOnnx::chargerSansEmpreinte(graphe("detourage_nan_512/modele.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(nan) << erreur;
    ASSERT_TRUE(nan->detourer(image, &m, nullptr, nullptr, &erreur)) << erreur;
    EXPECT_TRUE(std::none_of(m.plan.data.begin(), m.plan.data.end(), [](float v) { return std::isnan(v); }));
    // Column 0 is black, hence among the NaN pixels, and comes out as exactly 0.
    EXPECT_EQ(m.plan.data[std::size_t(64) * 256], 0.0f);
    // The first, middle and last rows are all read. A NaN entering the refinement's local means
    // could otherwise reach columns far from the dark edge.
    for (int y : {0, 64, 127})
        for (int x : {10, 100, 200, 250}) EXPECT_NEAR(m.plan.data[std::size_t(y) * 256 + x], x / 255.0, 0.02) << x;
}

// A store holding the threshold graph as one matting model.
class DetourageDuMagasin : public testing::Test {
protected:
    // The reference digests and the preference are set through free functions and outlive the
    // fixture, so they are reset here for the next test.
    void TearDown() override {
        poserEmpreintesDeReference({});
        reglerDetourageFinPrefere(false);
    }
    void installer(ModelId id) { essai::copierGraphe("detourage_seuil_1024.onnx", store_.cheminAmont(id)); }
    void referencer(ModelId id, const std::string& empreinte) {
        // The digest is registered under the catalogue's file name, not under a path. The
        // assertion also stops a malformed digest from passing unnoticed.
        ASSERT_TRUE(poserEmpreintesDeReference({{infoDuModele(id)->fichier, empreinte}}));
    }
    essai::Environnement integres_{"ARL_MODELES_INTEGRES", ""};
    essai::Environnement embarques_{"ARL_MODELES_EMBARQUES", ""};
    // The folder has to be declared before the store, whose root is taken from it during
    // initialisation.
    DossierTemporaire magasin_{"magasin-detourage"};
    ModelStore store_{magasin_.chemin().string()};
};

TEST_F(DetourageDuMagasin, TheChosenModelLoadsOnlyWithItsReferenceDigest) {
    std::string erreur;
    EXPECT_FALSE(DetoureurOnnx::creer(store_, false, &erreur));
    EXPECT_EQ(erreur, messageModeleDetourageAbsent());
    installer(kModeleDetourageIsnet);
    const std::string chemin = store_.chemin(kModeleDetourageIsnet);
    const std::string refuse = "Le modèle de détourage est refusé (empreinte inattendue pour " + chemin + "). Réinstallez-le.";
    // No reference, a wrong one, an upper-case spelling of the right one: refused.
    const std::string juste = sha256DuFichier(chemin);
    std::string majuscules = juste;
    std::transform(majuscules.begin(), majuscules.end(), majuscules.begin(), ::toupper);
    // The empty string stands for the round in which no reference is registered. The second one
    // has the right length for a SHA-256 but does not match the file. Both rounds end in the same
    // refusal.
    for (const std::string& ref : {std::string(), std::string(64, 'a')}) {
        if (!ref.empty()) referencer(kModeleDetourageIsnet, ref);
        erreur.clear();
        EXPECT_FALSE(DetoureurOnnx::creer(store_, false, &erreur));
        EXPECT_EQ(erreur, refuse);
    }
    // The upper-case spelling is turned down when it is registered, so it never gets as far as a
    // comparison with the file.
    EXPECT_FALSE(poserEmpreintesDeReference({{"isnet_general_use.onnx", majuscules}}));
    referencer(kModeleDetourageIsnet, juste);
    EXPECT_EQ(empreinteOnnxDetourage(kModeleDetourageIsnet), juste);
    // A matting model without a registered reference and a model that does not do matting both
    // answer with an empty digest.
    EXPECT_EQ(empreinteOnnxDetourage(kModeleDetourageFin), "");
    EXPECT_EQ(empreinteOnnxDetourage(kModeleDebruitage), "");
    auto outil = DetoureurOnnx::creer(store_, false, &erreur);
    ASSERT_TRUE(outil) << erreur;
    EXPECT_EQ(outil->modele(), kModeleDetourageIsnet);
}

TEST_F(DetourageDuMagasin, TheFineModelOnlyWithThePreference) {
    installer(kModeleDetourageFin);
    referencer(kModeleDetourageFin, sha256DuFichier(store_.cheminAmont(kModeleDetourageFin)));
    std::string erreur;
    reglerDetourageFinPrefere(false);
    // The fine model is installed and its digest is right, yet without the preference the store
    // counts as having no matting model, and the error says the model is absent.
    EXPECT_FALSE(detoureurDisponible(store_));
    EXPECT_FALSE(DetoureurOnnx::creer(store_, &erreur));
    EXPECT_EQ(erreur, messageModeleDetourageAbsent());
    reglerDetourageFinPrefere(true);
    EXPECT_TRUE(detoureurDisponible(store_));
    // This overload takes no flag and follows the global preference, unlike the calls in the
    // previous test that pass it explicitly.
    auto outil = DetoureurOnnx::creer(store_, &erreur);
    ASSERT_TRUE(outil) << erreur;
    EXPECT_EQ(outil->modele(), kModeleDetourageFin);
}

TEST_F(DetourageDuMagasin, TheProgramsFactoryHandsOutTheTool) {
    installer(kModeleDetourageIsnet);
    referencer(kModeleDetourageIsnet, sha256DuFichier(store_.cheminAmont(kModeleDetourageIsnet)));
    FabriqueOutilsOnnx fabrique;
    std::string erreur;
    // The cancel flag starts raised, so the first request must hand out nothing. `enCours` starts
    // at true so that finding it false later proves the factory lowered it.
    std::atomic<bool> annule{true}, enCours{true};
    EXPECT_FALSE(fabrique.detoureur(store_, &erreur, &annule, nullptr));
    annule = false;
    std::shared_ptr<Detoureur> outil = fabrique.detoureur(store_, &erreur, &annule, &enCours);
    ASSERT_TRUE(outil) << erreur;
    EXPECT_FALSE(enCours.load());
    EXPECT_EQ(outil->modele(), kModeleDetourageIsnet);
    MasqueDetourage m;
    // Runs the tool through its base class. The image is far below 2048, so the matte keeps its
    // width of 120.
    ASSERT_TRUE(outil->detourer(scene(120, 80), &m, nullptr, nullptr, &erreur)) << erreur;
    EXPECT_EQ(m.plan.width, 120);
    EXPECT_GT(m.partSujet, 0.1);
}

}  // namespace
}  // namespace vantorel::ai
