// The people page's rules without widgets: the list's order and photo sets,
// the quality threshold, the thumbnails to cut grouped by file and the crop
// around a face box, including boxes read from a damaged index.
#include "ui/library/views/personnes_liste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/image_tools.h"

namespace vantorel::personnes {
namespace {

people::Personne personne(int64_t id, const std::string& nom, int32_t etat, int32_t nbVisages) {
    people::Personne p;
    p.id = id;
    p.nom = nom;
    p.etat = etat;
    p.nbVisages = nbVisages;
    return p;
}

people::Visage membre(int64_t id, int64_t personne, int64_t photoId, float qualite, int32_t confirmee = 0) {
    people::Visage v;
    v.id = id;
    v.personne = personne;
    v.photo = photoId * 10;
    v.photoId = photoId;
    v.qualite = qualite;
    v.confirmee = confirmee;
    return v;
}

TEST(PersonnesListe, OrderConfirmedFirstByUtf8NameThenFaces) {
    using people::kPersonneConfirmee;
    using people::kPersonneProposee;
    // In the index's order: most faces first, then id.
    const std::vector<people::Personne> personnes = {
        personne(1, "", kPersonneProposee, 9),          personne(2, "Émile", kPersonneConfirmee, 8),
        personne(3, "Zoé", kPersonneConfirmee, 7),      personne(4, "", kPersonneConfirmee, 6),
        personne(5, "", kPersonneProposee, 5),          personne(6, "Ana", kPersonneConfirmee, 4),
        personne(7, "Ana", kPersonneConfirmee, 4),      personne(8, "Ana", kPersonneConfirmee, 5),
        personne(9, "Bob", kPersonneProposee, 3),       personne(10, "", kPersonneProposee, 9),
        personne(11, "An", kPersonneConfirmee, 1),
    };
    std::vector<people::Visage> membres;
    for (const people::Personne& p : personnes) membres.push_back(membre(100 + p.id, p.id, p.id, 0.9f, 1));
    const ListePersonnes l = composerListe(personnes, membres, false);
    std::vector<int64_t> ordre;
    for (const people::Personne& p : l.affichees) ordre.push_back(p.id);
    // "" < "An" < "Ana" (8 before 6 and 7 by faces, 6 before 7 as given) <
    // "Zoé" < "Émile" (0xC3 after every ASCII byte); then the groups.
    EXPECT_EQ(ordre, (std::vector<int64_t>{4, 11, 8, 6, 7, 3, 2, 1, 10, 5, 9}));
    EXPECT_EQ(l.personneDuVisage.size(), qsizetype(personnes.size()));
    EXPECT_EQ(l.personneDuVisage.value(103), 3);
}

TEST(PersonnesListe, TheQualityThresholdAndTheFaceShown) {
    EXPECT_TRUE(visageVisible(membre(1, 1, 1, 0.7f), false));
    EXPECT_FALSE(visageVisible(membre(1, 1, 1, 0.69f), false));
    EXPECT_FALSE(visageVisible(membre(1, 1, 1, std::nextafter(0.7f, 0.0f)), false));
    EXPECT_TRUE(visageVisible(membre(1, 1, 1, 0.1f), true));
    EXPECT_FALSE(visageVisible(membre(1, 1, 1, std::numeric_limits<float>::quiet_NaN()), false));

    const std::vector<people::Personne> personnes = {personne(1, "", 0, 3), personne(2, "", 0, 1)};
    // Person 1: faces 10 (0.8), 11 (0.95), 12 (0.95): the first of equals.
    // Person 2: one face under the threshold.
    const std::vector<people::Visage> membres = {membre(10, 1, 1, 0.8f), membre(11, 1, 2, 0.95f),
                                                 membre(12, 1, 3, 0.95f), membre(13, 2, 4, 0.69f)};
    const ListePersonnes sans = composerListe(personnes, membres, false);
    ASSERT_EQ(sans.affichees.size(), 1u);
    EXPECT_EQ(sans.representatifs.value(1), 11);
    EXPECT_FALSE(sans.representatifs.contains(2));
    EXPECT_EQ(sans.personneDuVisage.value(13), 2);  // hidden, still known
    const ListePersonnes avec = composerListe(personnes, membres, true);
    ASSERT_EQ(avec.affichees.size(), 2u);
    EXPECT_EQ(avec.representatifs.value(2), 13);
    EXPECT_EQ(avec.visagesMontres.value(13).photoId, 4);
}

TEST(PersonnesListe, PhotosOfConfirmedAndProposedPeople) {
    // Both have a confirmed face on photo 1 and a proposed one on photo 2; a
    // hidden face on photo 3 counts for neither.
    const std::vector<people::Personne> personnes = {personne(1, "Ana", people::kPersonneConfirmee, 3),
                                                     personne(2, "", people::kPersonneProposee, 3)};
    const std::vector<people::Visage> membres = {
        membre(1, 1, 1, 0.9f, 1), membre(2, 1, 2, 0.9f, 0), membre(3, 1, 3, 0.5f, 1),
        membre(4, 2, 1, 0.9f, 1), membre(5, 2, 2, 0.9f, 0), membre(6, 2, 3, 0.5f, 0),
    };
    const ListePersonnes l = composerListe(personnes, membres, false);
    EXPECT_EQ(l.photos.value(1), (QSet<qint64>{1}));
    EXPECT_EQ(l.photos.value(2), (QSet<qint64>{1, 2}));
    EXPECT_EQ(composerListe(personnes, membres, true).photos.value(1), (QSet<qint64>{1, 3}));
}

TEST(PersonnesListe, ThumbnailsToCutAreGroupedByFile) {
    const std::vector<people::Personne> personnes = {personne(1, "", 0, 1), personne(2, "", 0, 1),
                                                     personne(3, "", 0, 1), personne(4, "", 0, 1)};
    // People 1 and 3 on one photo row (10), 2 on another (20), 4's row unknown.
    std::vector<people::Visage> membres = {membre(11, 1, 1, 0.9f), membre(12, 2, 2, 0.9f), membre(13, 3, 1, 0.9f),
                                           membre(14, 4, 9, 0.9f)};
    membres[0].x0 = 0.125f;
    const ListePersonnes l = composerListe(personnes, membres, false);
    const QHash<qint64, std::string> chemins = {{10, "/a.jpg"}, {20, "/b.jpg"}};
    const auto fichiers = vignettesAFaire(l, chemins, {});
    ASSERT_EQ(fichiers.size(), 2u);
    EXPECT_EQ(fichiers[0].chemin, "/a.jpg");
    ASSERT_EQ(fichiers[0].visages.size(), 2u);
    EXPECT_EQ(fichiers[0].visages[0].visage, 11);
    EXPECT_EQ(fichiers[0].visages[0].x0, 0.125f);
    EXPECT_EQ(fichiers[0].visages[1].visage, 13);
    EXPECT_EQ(fichiers[1].chemin, "/b.jpg");
    // A thumbnail already cut is not asked again; the files keep the order
    // of the faces still to cut.
    const auto reste = vignettesAFaire(l, chemins, {{11, QImage(1, 1, QImage::Format_RGB888)}});
    ASSERT_EQ(reste.size(), 2u);
    EXPECT_EQ(reste[0].chemin, "/b.jpg");
    EXPECT_EQ(reste[1].chemin, "/a.jpg");
    ASSERT_EQ(reste[1].visages.size(), 1u);
    EXPECT_EQ(reste[1].visages[0].visage, 13);
}

// A plane of four flat quadrants split at (cx, cy).
ai::PlanF32 quadrants(int w, int h, int cx, int cy) {
    ai::PlanF32 p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    p.data.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* px = &p.data[(std::size_t(y) * w + x) * 3];
            px[0] = x < cx ? 1.0f : 0.0f;
            px[1] = y < cy ? 1.0f : 0.0f;
            px[2] = 0.5f;
        }
    return p;
}

TEST(PersonnesListe, TheCropIs130PercentOfTheBoxAroundItsCentre) {
    // A 100 x 80 box centred on the quadrants' crossing of a 2048 x 1536
    // plane: a square of 130 pixels from (959, 703), one sample every
    // 130 / 64 pixels, the crossing between samples 31 and 32.
    const ai::PlanF32 plan = quadrants(2048, 1536, 1024, 768);
    const QImage v = vignetteVisage(plan, 974.0f / 2048, 728.0f / 1536, 1074.0f / 2048, 808.0f / 1536);
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v.size(), QSize(64, 64));
    EXPECT_EQ(v.format(), QImage::Format_RGB888);
    EXPECT_EQ(v.pixelColor(31, 31), QColor(255, 255, 128));
    EXPECT_EQ(v.pixelColor(32, 31), QColor(0, 255, 128));
    EXPECT_EQ(v.pixelColor(31, 32), QColor(255, 0, 128));
    EXPECT_EQ(v.pixelColor(32, 32), QColor(0, 0, 128));
    // Shifted by 20 pixels to the left, the crossing moves by 20 * 64 / 130
    // samples (9.85): column 42 is the first one right of it.
    const QImage decale = vignetteVisage(plan, 954.0f / 2048, 728.0f / 1536, 1054.0f / 2048, 808.0f / 1536);
    EXPECT_EQ(decale.pixelColor(41, 0).red(), 255);
    EXPECT_EQ(decale.pixelColor(42, 0).red(), 0);
}

TEST(PersonnesListe, CropsOutsideThePlaneOrFromDamagedBoxes) {
    // A face at the top-left corner: the rows and columns before the plane
    // repeat its first ones.
    const ai::PlanF32 plan = quadrants(200, 100, 4, 3);
    const QImage coin = vignetteVisage(plan, 0.0f, 0.0f, 0.05f, 0.1f);
    ASSERT_FALSE(coin.isNull());
    EXPECT_EQ(coin.pixelColor(0, 0), QColor(255, 255, 128));
    EXPECT_EQ(coin.pixelColor(63, 63), QColor(0, 0, 128));
    // Under 2 pixels once scaled: no thumbnail; 2 pixels: one.
    EXPECT_TRUE(vignetteVisage(plan, 0.5f, 0.5f, 0.5f + 1.5f / 200 / 1.3f, 0.5f).isNull());
    EXPECT_FALSE(vignetteVisage(plan, 0.5f, 0.5f, 0.5f + 2.01f / 200 / 1.3f, 0.5f).isNull());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x0, y0, x1, y1;
        bool vide;
    } cas[] = {
        {nan, 0, 1, 1, true},         {0, 0, inf, 1, true},       {-inf, 0, inf, 1, true},
        {0.6f, 0.6f, 0.4f, 0.4f, true}, {1e30f, 0, 2e30f, 1, false}, {-5, -5, -4, -4, false},
        {0, 0, 1e38f, 1e38f, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1);
        EXPECT_EQ(vignetteVisage(plan, c.x0, c.y0, c.x1, c.y1).isNull(), c.vide);
    }
    // A NaN pixel reads as black.
    ai::PlanF32 sombre = quadrants(4, 4, 2, 2);
    for (float& f : sombre.data) f = nan;
    EXPECT_EQ(vignetteVisage(sombre, 0, 0, 1, 1).pixelColor(10, 10), QColor(0, 0, 0));
    // A plane that is not W x H x 3 values gives none.
    ai::PlanF32 faux = quadrants(4, 4, 2, 2);
    faux.data.pop_back();
    EXPECT_TRUE(vignetteVisage(faux, 0, 0, 1, 1).isNull());
    faux = quadrants(4, 4, 2, 2);
    faux.channels = 4;
    EXPECT_TRUE(vignetteVisage(faux, 0, 0, 1, 1).isNull());
}

}  // namespace
}  // namespace vantorel::personnes
