/*
 * Checks how one picture becomes a sharpness and face record. The image is first reduced to a long
 * side of 1024, then measured at its centre, and an optional detector receives it as a float plane
 * and returns faces whose boxes are turned into fractions of the reduced size. The detectors here
 * are small functions with fixed answers, so no model is needed. From the faces come the category,
 * the sharpness of the subject and the state of each eye. A value of -1 means not measured, which
 * differs from a measured 0.
 */
#include "auto/tri/analyse_photo.h"

#include <gtest/gtest.h>

#include <QColor>

#include "tests/auto/tri/tri_test_support.h"

namespace vantorel::tri {
namespace {

using namespace essais;

TEST(AnalysePhotoTest, ReductionKeepsAspectAndLeavesSmallImagesAlone) {
    struct Cas {
        int w, h, attenduW, attenduH;
    };
    // The long side goes to 1024 and the other follows: 3000 * 1024 / 4000 = 768. A side of
    // exactly 1024 is left alone, and 1025 is the first to be reduced.
    for (const Cas c : {Cas{4000, 3000, 1024, 768}, Cas{1024, 600, 1024, 600}, Cas{600, 1024, 600, 1024},
                        Cas{3000, 4000, 768, 1024}, Cas{1025, 1025, 1024, 1024}}) {
        QImage source(c.w, c.h, QImage::Format_ARGB32);
        source.fill(Qt::gray);
        const QImage r = ramenerPourAnalyse(source);
        EXPECT_EQ(r.width(), c.attenduW) << c.w << "x" << c.h;
        EXPECT_EQ(r.height(), c.attenduH) << c.w << "x" << c.h;
        // The format is converted even when the size does not change, as the source here is
        // ARGB32.
        EXPECT_EQ(r.format(), QImage::Format_RGB888);
    }
    EXPECT_TRUE(ramenerPourAnalyse(QImage()).isNull());

    const AnalysePhoto a = mesurerImage(damier(4000, 3000), nullptr);
    EXPECT_TRUE(a.valide);
    EXPECT_EQ(a.largeur, 1024);
    EXPECT_EQ(a.hauteur, 768);
    EXPECT_GT(a.netteteCentre, 0.0);
    // Without a detector the record is valid and carries no error, it just says that the eyes were
    // not looked at.
    EXPECT_FALSE(a.yeuxEvalues);
    EXPECT_TRUE(a.visages.empty());
    EXPECT_TRUE(a.erreur.isEmpty());
}

TEST(AnalysePhotoTest, NullImageIsEmptyAndDefaultRecordIsUnknown) {
    const AnalysePhoto vide;
    EXPECT_EQ(vide.netteteCentre, -1.0);
    EXPECT_FALSE(vide.valide);
    const AnalysePhoto a = mesurerImage(QImage(), nullptr);
    EXPECT_FALSE(a.valide);
    EXPECT_EQ(a.erreur, QStringLiteral("image vide"));
    // An empty image must keep the unknown mark, as 0 would read like a very blurred photo.
    EXPECT_EQ(a.netteteCentre, -1.0);
}

TEST(AnalysePhotoTest, PlaneHoldsBytesOverTwoHundredFiftyFive) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 51));
    image.setPixel(1, 0, qRgb(0, 102, 255));
    const ai::PlanF32 p = planDepuisImage(image);
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 1);
    ASSERT_EQ(p.channels, 3);
    // Channels are interleaved in the order red, green, blue, one pixel after the other: 51 / 255
    // = 0.2 and 102 / 255 = 0.4.
    const std::vector<float> attendu = {1.0f, 0.0f, 0.2f, 0.0f, 0.4f, 1.0f};
    ASSERT_EQ(p.data.size(), attendu.size());
    for (size_t i = 0; i < attendu.size(); ++i) EXPECT_FLOAT_EQ(p.data[i], attendu[i]) << i;
    EXPECT_TRUE(planDepuisImage(QImage()).data.empty());
}

TEST(AnalysePhotoTest, DetectorFacesAreMeasuredInFractionsOfTheReducedImage) {
    // 2048 x 1536 reduced by half: a box of plane pixels on the reduced image.
    const DetectionVisages d = detection({visageYeux(2.0f, 20.0f, 5.0f, 0.9f, 256, 192, 512, 576)});
    const AnalysePhoto a = mesurerImage(damier(2048, 1536), &d);
    ASSERT_TRUE(a.valide);
    ASSERT_TRUE(a.yeuxEvalues);
    ASSERT_EQ(a.visages.size(), 1u);
    const MesureVisage& v = a.visages[0];
    // On the reduced 1024 x 768 image: 256 / 1024 and 192 / 768 both give 0.25, the width is (512
    // - 256) / 1024 = 0.25 and the height (576 - 192) / 768 = 0.5.
    EXPECT_DOUBLE_EQ(v.x, 0.25);
    EXPECT_DOUBLE_EQ(v.y, 0.25);
    EXPECT_DOUBLE_EQ(v.w, 0.25);
    EXPECT_DOUBLE_EQ(v.h, 0.5);
    EXPECT_FLOAT_EQ(v.score, 0.9f);
    EXPECT_GT(v.nettete, 0.0);
    // Openings of 2 and 20 on an eye 40 wide give 0.05 and 0.5.
    EXPECT_TRUE(v.droit.ferme);
    EXPECT_FALSE(v.gauche.ferme);
    EXPECT_EQ(categorieDe(a), Categorie::Portrait);

    // A box under 8 pixels on a side cannot be measured.
    const DetectionVisages petit = detection({visageYeux(2.0f, 2.0f, 5.0f, 0.9f, 10, 10, 14, 40)});
    EXPECT_EQ(mesurerImage(damier(1024, 768), &petit).visages.at(0).nettete, -1.0);
}

TEST(AnalysePhotoTest, DetectorWithoutFacesAndDetectorFailure) {
    const DetectionVisages aucun = detection({});
    const AnalysePhoto a = mesurerImage(damier(640, 480), &aucun);
    // Finding no face is still an answer, so the eyes count as evaluated. The subject's sharpness
    // then falls back on that of the centre.
    EXPECT_TRUE(a.yeuxEvalues);
    EXPECT_EQ(categorieDe(a), Categorie::SansVisage);
    EXPECT_EQ(a.netteteSujet(), a.netteteCentre);

    const DetectionVisages echec = [](const ai::PlanF32&, std::vector<ai::Visage>*, std::string* e) {
        *e = "sortie nulle";
        return false;
    };
    const AnalysePhoto b = mesurerImage(damier(640, 480), &echec);
    EXPECT_TRUE(b.valide);
    EXPECT_FALSE(b.yeuxEvalues);
    // A detector that fails costs the faces but not the sharpness, and its text is kept in a
    // record that remains valid.
    EXPECT_GE(b.netteteCentre, 0.0);
    EXPECT_EQ(b.erreur, QStringLiteral("sortie nulle"));

    // A detector that holds no function is treated like a null pointer and must not be called.
    const DetectionVisages vide;
    const AnalysePhoto c = mesurerImage(damier(64, 48), &vide);
    EXPECT_TRUE(c.valide);
    EXPECT_FALSE(c.yeuxEvalues);
}

TEST(AnalysePhotoTest, ConfidentFacesFromScorePointEight) {
    struct Cas {
        AnalysePhoto a;
        Categorie categorie;
        double visages;
        double sujet;
    };
    // Each pair is a score and a sharpness, and 12 is the sharpness of the centre. Faces under 0.8
    // count for nothing: in the fourth case the 75 is ignored. A group takes its sharpest face. In
    // the last case the face makes a portrait but was not measured, so the subject falls back on
    // 12.
    const Cas cas[] = {
        {analyseAvecVisages({{0.79f, 50.0}}), Categorie::SansVisage, -1.0, 12.0},
        {analyseAvecVisages({{0.8f, 50.0}}), Categorie::Portrait, 50.0, 50.0},
        {analyseAvecVisages({{0.9f, 40.0}, {0.85f, 75.0}}), Categorie::Groupe, 75.0, 75.0},
        {analyseAvecVisages({{0.9f, 40.0}, {0.79f, 75.0}}), Categorie::Portrait, 40.0, 40.0},
        {analyseAvecVisages({{0.9f, -1.0}}), Categorie::Portrait, -1.0, 12.0},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(categorieDe(c.a), c.categorie);
        EXPECT_EQ(netteteVisages(c.a), c.visages);
        EXPECT_EQ(c.a.netteteSujet(), c.sujet);
    }
}

TEST(AnalysePhotoTest, NamesMotivesAndEyeNote) {
    EXPECT_STREQ(nomCategorie(Categorie::SansVisage), "sans visage");
    EXPECT_STREQ(nomCategorie(Categorie::Portrait), "portrait");
    EXPECT_STREQ(nomCategorie(Categorie::Groupe), "groupe");
    // A value outside the enumeration gets a readable answer.
    EXPECT_STREQ(nomCategorie(static_cast<Categorie>(3)), "?");
    for (const Categorie c : {Categorie::SansVisage, Categorie::Portrait, Categorie::Groupe}) {
        EXPECT_TRUE(motifQualifie(Motif::MoinsNet, c));
        EXPECT_FALSE(motifQualifie(Motif::YeuxFermes, c));
    }
    EXPECT_EQ(texteYeuxNonEvalues(), QString::fromUtf8("Yeux\u00A0: non évalués (modèle de repères absent)"));
}

TEST(AnalysePhotoTest, EyeThresholds) {
    struct Cas {
        float ouverture, iris;
        bool ferme;
    };
    // Both ratios have to be low for a closed eye. At 0.17 the iris decides, with 0.44 closed and
    // 0.45 open, while an opening of 0.18 is open even with an iris ratio of 0.10.
    for (const Cas c : {Cas{0.20f, 0.30f, false}, Cas{0.15f, 0.30f, true}, Cas{0.17f, 0.44f, true},
                        Cas{0.17f, 0.45f, false}, Cas{0.18f, 0.10f, false}})
        EXPECT_EQ(oeilFerme(c.ouverture, c.iris), c.ferme) << c.ouverture << " " << c.iris;
}

TEST(AnalysePhotoTest, EyeOpeningFromTheMesh) {
    // Width 40, opening 8, iris diameter 10: ratios 0.2 and 0.8.
    const MesureOeil ouvert = mesurerOeil(visageYeux(8.0f, 6.0f), true);
    EXPECT_FLOAT_EQ(ouvert.ouverture, 0.2f);
    EXPECT_FLOAT_EQ(ouvert.iris, 0.8f);
    EXPECT_FALSE(ouvert.ferme);
    // The last argument selects the eye: the same kind of face gives its first opening for true
    // and its second for false. Here 2 / 40 = 0.05 and 2 / 10 = 0.2.
    const MesureOeil gauche = mesurerOeil(visageYeux(8.0f, 2.0f), false);
    EXPECT_FLOAT_EQ(gauche.ouverture, 0.05f);
    EXPECT_FLOAT_EQ(gauche.iris, 0.2f);
    EXPECT_TRUE(gauche.ferme);

    // An iris of diameter 0.001 or less gives 0: closed exactly when ouverture < 0.18.
    const MesureOeil sansIris = mesurerOeil(visageYeux(6.0f, 8.0f, 0.0004f), true);
    EXPECT_EQ(sansIris.iris, 0.0f);
    EXPECT_FLOAT_EQ(sansIris.ouverture, 0.15f);
    EXPECT_TRUE(sansIris.ferme);
    EXPECT_FALSE(mesurerOeil(visageYeux(8.0f, 8.0f, 0.0004f), false).ferme);

    // Degenerate eye: corners together.
    ai::Visage degenere;
    const MesureOeil d = mesurerOeil(degenere, true);
    EXPECT_EQ(d.ouverture, 0.0f);
    EXPECT_EQ(d.iris, 0.0f);
    // With a width of 0 there is no ratio to compute. Both come out as 0, yet the eye is not
    // called closed, because nothing was measured.
    EXPECT_FALSE(d.ferme);
}

TEST(AnalysePhotoTest, LidPairsFollowTheContourOrder) {
    // Lower lid entries 3, 4, 5 face upper entries 13, 12, 11 (points 144/160,
    // 145/159, 153/158 on the right eye): those lids are 2 pixels apart; the
    // neighbouring upper entry 10 (point 157) stands 9 pixels high, so a
    // reading that pairs 3/12, 4/11, 5/10 gives a wider opening.
    for (const bool droit : {true, false}) {
        ai::Visage v;
        // The two 9s are the trap: they must not enter the result, so a pairing shifted by one
        // shows up as an opening above 2 / 40.
        const float h[8] = {0, 2, 2, 2, 2, 2, 9, 9};
        poserOeil(v, droit, 100, 100, 40, h, 5);
        const MesureOeil m = mesurerOeil(v, droit);
        EXPECT_FLOAT_EQ(m.ouverture, 2.0f / 40.0f) << droit;
        EXPECT_FLOAT_EQ(m.iris, 0.2f) << droit;
        EXPECT_TRUE(m.ferme);
    }
    // Pins the order of the index table that the measure depends on. Reordering it would pair the
    // wrong lid points without any other sign.
    const auto& d = ai::indicesDeRegion(ai::RegionVisage::OeilDroit);
    EXPECT_EQ(d[3], 144);
    EXPECT_EQ(d[13], 160);
    EXPECT_EQ(d[5], 153);
    EXPECT_EQ(d[11], 158);
    const auto& g = ai::indicesDeRegion(ai::RegionVisage::OeilGauche);
    EXPECT_EQ(g[3], 373);
    EXPECT_EQ(g[13], 387);
    EXPECT_EQ(g[11], 385);
}

}  // namespace
}  // namespace vantorel::tri
