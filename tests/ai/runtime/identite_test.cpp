// Face alignment on the five-point template and the identity encoder on the
// identity graphs the build writes (a linear map of the channel means).

#include "ai/runtime/outil_visage_identite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/empreintes.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/graphes_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::graphe;

// Checks the path from five face points to a unit identity vector of 128 values. First a
// similarity onto the template is fitted, then it samples a 112 x 112 crop, then the encoder runs
// a graph on that crop. Expected values are computed here: one helper fills planes whose values
// depend on position and channel, another moves the template by a known transform that the fit
// must recover. An encoder opens a file only if its digest matches the reference, which is shared
// state, so the fixture sets it before a test and forgets it afterwards. The last test covers the
// factory, the pool and the path override.
PlanF32 rampe(int w, int h, int canaux = 3) {
    PlanF32 p{w, h, canaux, std::vector<float>(std::size_t(w) * h * canaux)};
    // The values are whole numbers far below 2^24 (at most 329149 for 150 x 130 x 3), so a float
    // holds them exactly and the crop can be compared with the source by equality.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < canaux; ++k)
                p.data[(std::size_t(y) * w + x) * canaux + k] = float(x + 1000 * y + 100000 * k);
    return p;
}

// The template seen through the inverse of crop = s R(t) image + (tx, ty).
std::array<float, 10> gabaritVu(double s, double t, double tx, double ty) {
    std::array<float, 10> p{};
    const auto& g = gabaritIdentite();
    // Solving crop = s R(t) image + T for the image gives R(-t)(crop - T) / s, so the division by
    // s is folded into both coefficients. With s = 0.5, t = 0 and tx = -5, a template x becomes
    // 2(x + 5) = 2x + 10.
    const double c = std::cos(t) / s, si = std::sin(t) / s;
    for (int k = 0; k < 5; ++k) {
        const double u = g[2 * k] - tx, v = g[2 * k + 1] - ty;
        p[2 * k] = float(c * u + si * v);
        p[2 * k + 1] = float(-si * u + c * v);
    }
    return p;
}

class Identite : public testing::Test {
protected:
    // The default reference is the digest of identite.onnx; a test that loads another graph
    // replaces it through encodeur().
    void SetUp() override { poserEmpreinteReferenceIdentite(sha256DuFichier(graphe("identite.onnx"))); }
    void TearDown() override { oublierEmpreinteReferenceIdentite(); }

    // Makes the named graph the reference, then loads it, and leaves that reference in place for
    // whatever the test does next. ASSERT macros need a void function, so a failure is only
    // recorded here and null is returned: callers check the pointer before using it.
    std::unique_ptr<EncodeurIdentiteOnnx> encodeur(const std::string& nom) {
        poserEmpreinteReferenceIdentite(sha256DuFichier(graphe(nom)));
        std::string erreur;
        auto e = EncodeurIdentiteOnnx::creerDepuisFichier(graphe(nom), &erreur);
        EXPECT_NE(e, nullptr) << erreur;
        return e;
    }
};

TEST_F(Identite, TheSimilarityFindsTheTransformOfTheTemplate) {
    // The sevens are a sentinel: a coefficient the function failed to write would still read 7.
    double m[6] = {7, 7, 7, 7, 7, 7};
    // The template itself: exactly the identity.
    ASSERT_TRUE(similariteVersGabarit(gabaritIdentite(), m));
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], 0.0);
    EXPECT_EQ(m[2], 0.0);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[4], 1.0);
    EXPECT_EQ(m[5], 0.0);
    // The cases shrink and enlarge, turn both ways and shift. For the first one m[0] is 0.25 cos
    // 0.5, about 0.219, and m[3] is 0.25 sin 0.5, about 0.120.
    const struct {
        double s, t, tx, ty;
    } cas[] = {{0.25, 0.5, -40, 12}, {3.0, -2.0, 100, -300}, {0.05, 3.0, 0, 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.t);
        ASSERT_TRUE(similariteVersGabarit(gabaritVu(c.s, c.t, c.tx, c.ty), m));
        // The landmarks were rounded to float, so the fit is compared within a tolerance, scaled
        // by s to stay equally strict for the 0.05 and 3.0 cases.
        EXPECT_NEAR(m[0], c.s * std::cos(c.t), 1e-5 * c.s);
        EXPECT_NEAR(m[3], c.s * std::sin(c.t), 1e-5 * c.s);
        // The 2 x 3 matrix is stored by rows as (a, -b, tx, b, a, ty). The repeated coefficients
        // must match exactly, otherwise it would no longer be a pure rotation and uniform scale.
        EXPECT_EQ(m[1], -m[3]);
        EXPECT_EQ(m[4], m[0]);
        EXPECT_NEAR(m[2], c.tx, 1e-3);
        EXPECT_NEAR(m[5], c.ty, 1e-3);
    }
    // Five identical points: refused, the matrix untouched.
    std::array<float, 10> meme{};
    // Coincident points have no spread, so neither a scale nor an angle can be derived from them.
    meme.fill(20.0f);
    double n[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(similariteVersGabarit(meme, n));
    for (double v : n) EXPECT_EQ(v, 7.0);
    // The alignment passes the refusal on as an empty plane, which callers have to test for.
    EXPECT_TRUE(alignerVisage(rampe(200, 200), meme).data.empty());
}

TEST_F(Identite, AlignmentSamplesTheCropFromTheSource) {
    // The template: the top-left 112 x 112 of the image, bit for bit.
    const PlanF32 image = rampe(150, 130);
    const PlanF32 a = alignerVisage(image, gabaritIdentite());
    ASSERT_EQ(a.width, 112);
    ASSERT_EQ(a.height, 112);
    ASSERT_EQ(a.channels, 3);
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 112; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(a.data[(std::size_t(y) * 112 + x) * 3 + k], image.data[(std::size_t(y) * 150 + x) * 3 + k]);
    // Half the scale, shifted: crop (j, i) reads source (2j + 10, 2i + 4)
    // when inside, black beyond the 60 x 60 image.
    const PlanF32 petite = rampe(60, 60);
    // The forward transform is crop = 0.5 image + (-5, -2), hence the source position (2j + 10, 2i
    // + 4) used below.
    const PlanF32 b = alignerVisage(petite, gabaritVu(0.5, 0.0, -5, -2));
    ASSERT_EQ(b.width, 112);
    for (int i = 1; i < 112; i += 7)
        for (int j = 1; j < 112; j += 5) {
            // The sampled columns go from source 52 to 62 and the rows from 48 to 62, so no sample
            // falls on the blend between the last pixel, 59, and the black outside.
            const int sx = 2 * j + 10, sy = 2 * i + 4;
            // Channel 1 is at least 100000 inside the image, so an expected 0 cannot be confused
            // with a source value. One row is worth 1000, so the 0.05 tolerance allows an error of
            // only 0.00005 row.
            const float attendu = sx < 60 && sy < 60 ? petite.data[(std::size_t(sy) * 60 + sx) * 3 + 1] : 0.0f;
            ASSERT_NEAR(b.data[(std::size_t(i) * 112 + j) * 3 + 1], attendu, 0.05f) << j << "," << i;
        }
    // Only consistent 3-channel planes are aligned.
    PlanF32 court = rampe(150, 130);
    // The dimensions still announce 150 x 130 x 3 while one float is missing, so reading by
    // dimensions alone would run past the end.
    court.data.pop_back();
    for (const PlanF32& p : {rampe(150, 130, 1), rampe(150, 130, 4), court, PlanF32{}})
        EXPECT_TRUE(alignerVisage(p, gabaritIdentite()).data.empty());
}

TEST_F(Identite, FivePointsComeFromTheIrisesNoseAndMouthCorners) {
    Visage v;
    for (int k = 0; k < 478; ++k) {
        // Three floats are reserved per landmark and x and y sit first. Writing k and -k makes
        // each output pair reveal the landmark it came from.
        v.points[3 * k] = float(k);
        v.points[3 * k + 1] = float(-k);
    }
    // The order is part of the contract: the similarity pairs these points with the template by
    // index, so swapping two of them would skew the fit.
    const std::array<float, 10> attendu = {468, -468, 473, -473, 1, -1, 61, -61, 291, -291};
    EXPECT_EQ(cinqPointsDuVisage(v), attendu);
}

TEST_F(Identite, EncodesAUnitVectorOfTheGraphsOutput) {
    auto e = encodeur("identite.onnx");
    ASSERT_NE(e, nullptr);
    PlanF32 visage{112, 112, 3, std::vector<float>(112 * 112 * 3)};
    for (std::size_t i = 0; i < 112 * 112; ++i) {
        visage.data[3 * i] = 0.2f;
        // The plane has 12544 pixels, an even number, so alternating 0 and 1 gives a mean of
        // exactly 0.5.
        visage.data[3 * i + 1] = float(i % 2);  // mean 0.5
        visage.data[3 * i + 2] = 0.9f;
    }
    // The vector starts with the wrong size and old values, to show that the encoder resizes and
    // overwrites it.
    std::vector<float> vecteur(3, 1.0f);
    std::string erreur;
    ASSERT_TRUE(e->encoder(visage, &vecteur, &erreur)) << erreur;
    ASSERT_EQ(vecteur.size(), 128u);
    // The graph: W[c, k] = cos(0.1 k + c) times 255 x the channel means, plus
    // 0.01 k - 0.5.
    std::vector<double> brut(128);
    double s = 0;
    for (int k = 0; k < 128; ++k) {
        // For k = 0 this is 255 (0.2 + 0.5 cos 1 + 0.9 cos 2) - 0.5, about 23.9, before the
        // division by the length of the whole vector.
        brut[k] = 255.0 * (0.2 * std::cos(0.1 * k) + 0.5 * std::cos(0.1 * k + 1) + 0.9 * std::cos(0.1 * k + 2)) +
                  0.01 * k - 0.5;
        s += brut[k] * brut[k];
    }
    double norme = 0;
    for (int k = 0; k < 128; ++k) {
        EXPECT_NEAR(vecteur[k], brut[k] / std::sqrt(s), 2e-5);
        norme += double(vecteur[k]) * vecteur[k];
    }
    EXPECT_NEAR(norme, 1.0, 1e-6);

    // Aligning first gives the same as the aligned crop.
    const PlanF32 image = [] {
        PlanF32 p{160, 140, 3, std::vector<float>(160 * 140 * 3)};
        for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float(i % 7) / 7.0f;
        return p;
    }();
    const auto points = gabaritVu(0.8, 0.3, 10, -5);
    std::vector<float> direct, aligne;
    ASSERT_TRUE(e->encoder(image, points, &direct, &erreur)) << erreur;
    ASSERT_TRUE(e->encoder(alignerVisage(image, points), &aligne, &erreur)) << erreur;
    // Exact equality holds because both calls must reach the graph with the same crop.
    EXPECT_EQ(direct, aligne);
    // Degenerate points: the alignment message, the vector untouched.
    std::array<float, 10> meme{};
    meme.fill(3.0f);
    EXPECT_FALSE(e->encoder(image, meme, &direct, &erreur));
    EXPECT_EQ(erreur, "alignement impossible (points dégénérés ou image incohérente)");
    // Points that cannot be aligned leave the previous vector in place, whereas a wrong crop or a
    // wrong graph output empties it, as the next test shows.
    EXPECT_EQ(direct, aligne);
}

TEST_F(Identite, RefusesWrongFacesOutputsAndFiles) {
    PlanF32 bon{112, 112, 3, std::vector<float>(112 * 112 * 3, 0.5f)};
    auto e = encodeur("identite.onnx");
    ASSERT_NE(e, nullptr);
    std::string erreur;
    std::vector<float> v(4, 1.0f);
    EXPECT_FALSE(e->encoder(bon, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
    for (const PlanF32& p : {PlanF32{112, 112, 4, std::vector<float>(112 * 112 * 4)},
                             PlanF32{111, 112, 3, std::vector<float>(111 * 112 * 3)}, PlanF32{}}) {
        EXPECT_FALSE(e->encoder(p, &v, &erreur));
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(erreur, "visage aligné incohérent (112 x 112 RGB attendu)");
    }
    // Both graphs load, since encodeur() makes each one the reference; what is refused is their
    // output, and only once a valid face has been encoded.
    const struct {
        const char *graphe, *message;
    } sorties[] = {{"identite_nulle.onnx", "vecteur d'identité nul"},
                   {"identite_512.onnx", "sortie du modèle d'identité inattendue"}};
    for (const auto& c : sorties) {
        auto f = encodeur(c.graphe);
        ASSERT_NE(f, nullptr);
        // Refilled for each graph, so that the empty vector seen afterwards is the work of this
        // call.
        v.assign(2, 1.0f);
        EXPECT_FALSE(f->encoder(bon, &v, &erreur));
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(erreur, c.message);
    }
    // A graph whose digest is not the reference is never opened, nor is any
    // graph while no reference is known.
    const std::string chemin = graphe("identite_nulle.onnx");
    const std::string empreinte = sha256DuFichier(chemin);
    for (const std::string& reference : {sha256DuFichier(graphe("identite.onnx")), std::string()}) {
        poserEmpreinteReferenceIdentite(reference);
        EXPECT_EQ(EncodeurIdentiteOnnx::creerDepuisFichier(chemin, &erreur), nullptr);
        // The message carries the path and the digest computed from the file, not the reference it
        // was compared with.
        EXPECT_EQ(erreur, "modèle d'identité refusé : empreinte inattendue pour " + chemin + " (" + empreinte + ")");
    }
    for (const std::string& absent :
         {graphe("absent.onnx"), vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR)}) {
        EXPECT_EQ(EncodeurIdentiteOnnx::creerDepuisFichier(absent, &erreur), nullptr);
        // A path with no model is reported as not installed rather than as refused, so absence is
        // decided before any digest is compared.
        EXPECT_EQ(erreur, "modèle d'identité non installé (" + absent + " absent)");
    }
    // An encoder that was default-constructed has no graph loaded and must fail even on a valid
    // face.
    EncodeurIdentiteOnnx vide;
    EXPECT_FALSE(vide.encoder(bon, &v, &erreur));
}

TEST_F(Identite, TheFactoryAndThePoolTakeTheStoreOrTheOverride) {
    DossierTemporaire dossier("identite");
    const ModelStore store(dossier / "Models");
    poserEmpreinteReferenceIdentite(sha256DuFichier(graphe("identite.onnx")));
    FabriqueOutilsOnnx fabrique;
    std::string erreur;
    {
        // The inner block bounds the life of this setting, so the store is what counts until the
        // override is set further down.
        essai::Environnement sans("ARL_PERSONNES_MODELE", nullptr);
        EXPECT_EQ(fabrique.identite(store, &erreur, nullptr), nullptr);
        EXPECT_EQ(erreur, "Le modèle de reconnaissance des personnes n'est pas installé. Il se télécharge une fois, "
                          "depuis le volet Personnes.");
        essai::copierGraphe("identite.onnx", store.cheminAmont(kModeleIdentite));
        EXPECT_NE(fabrique.identite(store, &erreur, nullptr), nullptr) << erreur;
        // The built-in factory has no encoder; the program's goes through the
        // pool, which keeps the one it made.
        ReserveModeles::instance()->liberer(OutilIA::Identite);
        // The pool was asked to release its identity tool just before, so an encoder kept from
        // earlier cannot hide the missing factory.
        EXPECT_EQ(ReserveModeles::instance()->identite(store, &erreur, nullptr), nullptr);
        EXPECT_EQ(erreur, messageModeleAbsent());
        installerFabriqueOutilsIA(&fabrique);
        const auto a = ReserveModeles::instance()->identite(store, &erreur, nullptr);
        ASSERT_NE(a, nullptr) << erreur;
        // Pointer equality shows that the second request returns the kept encoder instead of
        // loading the graph again.
        EXPECT_EQ(ReserveModeles::instance()->identite(store, &erreur, nullptr), a);
        // The encoder is released and the factory uninstalled before the test ends, because the
        // pool outlives this test while the installed pointer refers to a local object.
        ReserveModeles::instance()->liberer(OutilIA::Identite);
        installerFabriqueOutilsIA(nullptr);
    }
    // The override wins over the store, and names its own path.
    const std::string ailleurs = dossier / "ailleurs.onnx";
    essai::Environnement force("ARL_PERSONNES_MODELE", ailleurs.c_str());
    // The store still holds a valid model here, so a null result shows that there is no fallback
    // once an override is set.
    EXPECT_EQ(fabrique.identite(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, "modèle d'identité non installé (" + ailleurs + " absent)");
    // The reference is still the digest of identite.onnx, so an overriding file has to pass the
    // same check as one from the store.
    essai::copierGraphe("identite_512.onnx", ailleurs);
    EXPECT_EQ(fabrique.identite(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, "modèle d'identité refusé : empreinte inattendue pour " + ailleurs + " (" +
                          sha256DuFichier(ailleurs) + ")");
}

}  // namespace
}  // namespace vantorel::ai
