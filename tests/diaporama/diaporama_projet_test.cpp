/*
 * Checks the slideshow model: how a project is normalised, how its timeline maps a time to one or
 * two views, how photos are framed and faded, and how entries are matched to catalogue photos.
 * Most tests build a project with projetDe, which does not normalise it, then call the free
 * functions on it. In the timeline each view starts one transition before the previous one ends,
 * and the expected times follow from that.
 */
#include "diaporama/diaporama_projet.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace vantorel::diaporama {
namespace {

// Entries get ids from 1 and names such as v1.jpg; the other fields keep their defaults.
// Out-of-range durations are stored as given, which the normalisation tests rely on.
DiaporamaProjet projetDe(std::initializer_list<double> durees, double transition) {
    DiaporamaProjet p;
    p.nom = QStringLiteral("Essai");
    p.transition_s = transition;
    int i = 0;
    for (double d : durees) {
        DiaporamaEntree e;
        e.id = ++i;
        e.nom = QStringLiteral("v%1.jpg").arg(i);
        e.duree_s = d;
        p.entrees.append(e);
    }
    return p;
}

TEST(DiaporamaProjet, NormalisationClampsEveryFieldThenReportsNoChange) {
    DiaporamaProjet p = projetDe({0.2, 90}, 5);
    p.largeur = 1921;
    p.hauteur = 15;
    p.cadence = 0;
    // The transition must be limited before the durations, because it sets their minimum: 5
    // becomes 3, then 0.2 is raised to 3. Taking the minimum from the raw transition would give 5.
    EXPECT_TRUE(diaporamaNormaliser(p));
    EXPECT_EQ(p.transition_s, 3);
    EXPECT_EQ(p.entrees[0].duree_s, 3);
    EXPECT_EQ(p.entrees[1].duree_s, 60);
    EXPECT_EQ(p.largeur, 1920);
    EXPECT_EQ(p.hauteur, 32);
    EXPECT_EQ(p.cadence, 1);
    EXPECT_EQ(p.nom, QStringLiteral("Essai"));
    // A second pass finds nothing left to change. Callers can thus read the result as "the project
    // was modified".
    EXPECT_FALSE(diaporamaNormaliser(p));
}

TEST(DiaporamaProjet, ShortestDurationFollowsTheTransition) {
    // The shortest duration is the larger of 0.5 s and the transition, so a view is never shorter
    // than its own fade. A negative transition counts as 0 and leaves the 0.5 s floor.
    struct Cas {
        double transition, duree, attendue;
    } cas[] = {{0, 0.2, 0.5}, {1.2, 0.8, 1.2}, {-1, 0.4, 0.5}, {0.5, 4, 4}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.transition);
        DiaporamaProjet p = projetDe({c.duree}, c.transition);
        diaporamaNormaliser(p);
        EXPECT_DOUBLE_EQ(p.entrees[0].duree_s, c.attendue);
        EXPECT_GE(p.transition_s, 0);
    }
}

TEST(DiaporamaProjet, BlankNameBecomesDiaporamaOtherNamesKeepTheirSpaces) {
    DiaporamaProjet p;
    p.nom = QStringLiteral("   ");
    // Only the name needs changing here, so true also shows that the default fields are already in
    // range.
    EXPECT_TRUE(diaporamaNormaliser(p));
    EXPECT_EQ(p.nom, QStringLiteral("Diaporama"));
    p.nom = QStringLiteral(" Mer ");
    EXPECT_FALSE(diaporamaNormaliser(p));
    EXPECT_EQ(p.nom, QStringLiteral(" Mer "));
}

TEST(DiaporamaProjet, ThreeViewsOverlapByTheTransition) {
    // Each start is the sum of the earlier durations less one transition per view: 4 - 0.5 = 3.5,
    // then 7. The total is 12 - 2 * 0.5 = 11 s, and 330 images at the default 30 per second.
    DiaporamaProjet p = projetDe({4, 4, 4}, 0.5);
    EXPECT_DOUBLE_EQ(diaporamaDebutEntree(p, 0), 0);
    EXPECT_DOUBLE_EQ(diaporamaDebutEntree(p, 1), 3.5);
    EXPECT_DOUBLE_EQ(diaporamaDebutEntree(p, 2), 7);
    EXPECT_DOUBLE_EQ(diaporamaDureeTotale(p), 11);
    EXPECT_EQ(diaporamaNombreImages(p), 330);

    // During a fade both indices are set: at 3.75 the second view began at 3.5, so the fade is
    // 0.25 / 0.5 = 0.5. At 4 it is over, the previous index is -1 and the fade is 1. Times before
    // the start or past the end stay on the first or last view.
    struct Cas {
        double t;
        int courante, precedente;
        double fondu;
    } cas[] = {{3.75, 1, 0, 0.5}, {4, 1, -1, 1}, {20, 2, -1, 1}, {-1, 0, -1, 1}, {7.25, 2, 1, 0.5}, {1, 0, -1, 1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.t);
        const DiaporamaPlan plan = diaporamaPlanA(p, c.t);
        EXPECT_EQ(plan.courante, c.courante);
        EXPECT_EQ(plan.precedente, c.precedente);
        EXPECT_DOUBLE_EQ(plan.fondu, c.fondu);
    }
}

TEST(DiaporamaProjet, HardCutsAndSingleViewsNeverFade) {
    const DiaporamaProjet coupe = projetDe({2, 3, 4}, 0);
    const DiaporamaProjet seule = projetDe({5}, 0.5);
    EXPECT_DOUBLE_EQ(diaporamaDureeTotale(seule), 5);
    // The sweep starts before zero and runs past both projects, which last 9 s and 5 s, so the
    // clamped ends are covered too.
    for (double t = -0.5; t < 10; t += 0.05) {
        EXPECT_EQ(diaporamaPlanA(coupe, t).precedente, -1) << t;
        EXPECT_EQ(diaporamaPlanA(seule, t).precedente, -1) << t;
        EXPECT_EQ(diaporamaPlanA(seule, t).courante, 0) << t;
    }
    // A cut belongs to the view that starts there: exactly 2.0 already shows the second one.
    EXPECT_EQ(diaporamaPlanA(coupe, 2.0).courante, 1);
    EXPECT_EQ(diaporamaPlanA(coupe, 1.999).courante, 0);
    // An empty project has no current view, so callers must test for -1 before they index the
    // entries.
    const DiaporamaPlan vide = diaporamaPlanA(DiaporamaProjet{}, 1);
    EXPECT_EQ(vide.courante, -1);
    EXPECT_EQ(diaporamaNombreImages(DiaporamaProjet{}), 0);
}

TEST(DiaporamaProjet, DurationsAgreeWithinOneFrame) {
    // One frame at 30 per second is about 0.033 s, so a gap of 0.03 passes and 0.04 does not. A
    // rate of 0 is treated as 1, which allows a gap of one second, inclusive.
    EXPECT_TRUE(diaporamaDureeCoherente(10.0, 10.03, 30));
    EXPECT_FALSE(diaporamaDureeCoherente(10.0, 10.04, 30));
    EXPECT_TRUE(diaporamaDureeCoherente(10.0, 11.0, 0));
    EXPECT_FALSE(diaporamaDureeCoherente(10.0, 11.01, 0));
}

// The bounding box of the pixels that are not black.
QRect nonNoir(const QImage& im) {
    // Uniting with a null rectangle yields the other one, so r starts at the first lit pixel and
    // stays null for a black image.
    QRect r;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if ((im.pixel(x, y) & 0xFFFFFF) != 0) r |= QRect(x, y, 1, 1);
    return r;
}

TEST(DiaporamaProjet, FramingShowsTheWholePhotoCentredOnBlack) {
    // The photo is scaled by the smaller of the two ratios, up or down. For 4000 x 3000 that is
    // 1080 / 3000 = 0.36, giving 1440 x 1080 and a left margin of (1920 - 1440) / 2 = 240. In the
    // last case an odd margin of 63 puts 31 on the left.
    struct Cas {
        QSize photo, cadre;
        QRect attendu;
    } cas[] = {{{4000, 3000}, {1920, 1080}, {240, 0, 1440, 1080}},
               {{1000, 100}, {1920, 1080}, {0, 444, 1920, 192}},
               {{400, 300}, {248, 139}, {31, 0, 185, 139}}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.photo.width());
        QImage photo(c.photo, QImage::Format_RGB32);
        photo.fill(qRgb(200, 120, 40));
        const QImage cadree = diaporamaImageCadree(photo, c.cadre);
        EXPECT_EQ(cadree.size(), c.cadre);
        EXPECT_EQ(cadree.format(), QImage::Format_RGB32);
        EXPECT_EQ(nonNoir(cadree), c.attendu);
    }
    // Without a photo the frame is still produced, all black. It is null only when the requested
    // size is empty as well.
    const QImage noire = diaporamaImageCadree(QImage(), QSize(248, 139));
    EXPECT_EQ(noire.size(), QSize(248, 139));
    EXPECT_TRUE(nonNoir(noire).isNull());
    EXPECT_TRUE(diaporamaImageCadree(QImage(), QSize(0, 0)).isNull());
}

TEST(DiaporamaProjet, CrossFadeGoesFromTheFirstImageToTheSecond) {
    // The two images differ in format on purpose; the fade must still mix matching channels.
    QImage a(8, 8, QImage::Format_RGB32), b(8, 8, QImage::Format_ARGB32);
    a.fill(qRgb(200, 0, 0));
    b.fill(qRgb(0, 0, 200));
    EXPECT_EQ(diaporamaImageFondu(a, b, 0).pixel(3, 3), qRgb(200, 0, 0));
    EXPECT_EQ(diaporamaImageFondu(a, b, 1).pixel(3, 3), qRgb(0, 0, 200));
    EXPECT_EQ(diaporamaImageFondu(a, b, 7).pixel(3, 3), qRgb(0, 0, 200));
    const QRgb milieu = diaporamaImageFondu(a, b, 0.5).pixel(3, 3);
    EXPECT_NEAR(qRed(milieu), 100, 2);
    EXPECT_NEAR(qBlue(milieu), 100, 2);
}

TEST(DiaporamaProjet, PhotosAreFoundByIdThenBySizeAndPath) {
    PhotoRecord un, deux;
    un.id = 11;
    un.file_path = std::string("/p/a.jpg");
    un.file_size = 100;
    deux.id = 12;
    deux.file_path = std::string("/p/b.jpg");
    deux.file_size = 200;
    DiaporamaProjet p;
    // The id wins even though the size and path disagree. The other entries have no usable id and
    // need both size and path to match, with case counting: /p/B.jpg is not /p/b.jpg.
    DiaporamaEntree parId{11, 999, QStringLiteral("/ailleurs.jpg"), QStringLiteral("a.jpg"), 4};
    DiaporamaEntree parChemin{-1, 200, QStringLiteral("/p/b.jpg"), QStringLiteral("b.jpg"), 4};
    DiaporamaEntree casse{-1, 200, QStringLiteral("/p/B.jpg"), QStringLiteral("B.jpg"), 4};
    DiaporamaEntree perdue{40, 5, QStringLiteral("/p/c.jpg"), QStringLiteral("c.jpg"), 4};
    p.entrees = {parId, parChemin, casse, perdue};
    const DiaporamaPhotosResolues r = diaporamaResoudrePhotos(p, {un, deux});
    // Results stay aligned with the entries: an unmatched one keeps its place with id -1 and is
    // also listed by name and path.
    ASSERT_EQ(r.photos.size(), 4);
    EXPECT_EQ(r.photos[0].id, 11);
    EXPECT_EQ(r.photos[1].id, 12);
    EXPECT_EQ(r.photos[2].id, -1);
    EXPECT_EQ(r.photos[3].id, -1);
    EXPECT_EQ(r.manquantes, QStringList({QStringLiteral("B.jpg (/p/B.jpg)"), QStringLiteral("c.jpg (/p/c.jpg)")}));
    EXPECT_EQ(diaporamaResoudrePhotos(p, {}).manquantes.size(), 4);
}

TEST(DiaporamaProjet, FormatTableHoldsFullHdAnd4k) {
    // The formats are checked by index, so inserting or reordering one breaks this test.
    const QList<DiaporamaFormat> f = diaporamaFormats();
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].id, QStringLiteral("hd"));
    EXPECT_EQ(f[0].libelle, QStringLiteral("1 920 × 1 080 (Full HD)"));
    EXPECT_EQ(f[1].taille, QSize(3840, 2160));
}

}  // namespace
}  // namespace vantorel::diaporama
