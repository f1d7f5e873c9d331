// The annotation layer: its stored JSON, what reading accepts and refuses,
// widths at full resolution and the hit test's order.

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include <filesystem>

#include "engine/model/cancel_token.h"
#include "tests/support/ecart_images.h"
#include "ui/develop/tools/annotations/annotation_layer.h"

namespace vantorel {
namespace {

// Builds a stroke in field order: colour index, width index, points. Coordinates are fractions of
// the picture, so 0.25 on a width of 6000 is x = 1500.
AnnotationStroke trait(int couleur, int epaisseur, QList<QPointF> points) { return {couleur, epaisseur, points}; }

TEST(AnnotationLayerTest, WritesTheCompactFormAndReadsItBack) {
    AnnotationLayer vide;
    // An empty layer is written without version or stroke list, and reading accepts that form
    // again.
    EXPECT_EQ(vide.toJson(), QStringLiteral("{}"));

    AnnotationLayer calque;
    // Coordinates are stored with five decimals: 0.123456789 becomes 0.12346.
    calque.strokes = {trait(0, 0, {{0.1, 0.2}, {0.123456789, 0.5}})};
    EXPECT_EQ(calque.toJson(),
              QStringLiteral(R"({"strokes":[{"couleur":0,"epaisseur":0,"points":[[0.1,0.2],[0.12346,0.5]]}],"v":1})"));

    // 0.000005 lies halfway between 0 and 0.00001, once on each side of zero, to show which way
    // rounding goes.
    calque.strokes.append(trait(3, 2, {{0.000005, -0.000005}}));
    calque.strokes.append(trait(2, 1, {{1, 0}, {0.333333, 0.999999}, {0.25, 0.75}}));
    AnnotationLayer relu;
    QString erreur;
    ASSERT_TRUE(relu.fromJson(calque.toJson(), &erreur)) << erreur.toStdString();
    ASSERT_EQ(relu.strokes.size(), 3);
    EXPECT_EQ(relu.strokes[1].couleur, 3);
    EXPECT_EQ(relu.strokes[1].epaisseur, 2);
    // Halves away from zero.
    EXPECT_DOUBLE_EQ(relu.strokes[1].points[0].x(), 0.00001);
    EXPECT_DOUBLE_EQ(relu.strokes[1].points[0].y(), -0.00001);
    EXPECT_DOUBLE_EQ(relu.strokes[2].points[1].x(), 0.33333);
    // 0.999999 rounds up to 1 at five decimals.
    EXPECT_DOUBLE_EQ(relu.strokes[2].points[1].y(), 1.0);
    // Compares with a fresh layer that holds only the strokes, so nothing else kept by the layer
    // read may change the text.
    EXPECT_EQ(relu.toJson(), AnnotationLayer{relu.strokes}.toJson());

    // Far-off coordinates read from a text stay valid JSON when written back.
    AnnotationLayer loin;
    // Scaling 1e306 by 100000 in order to round it would pass the largest double, about 1.8e308,
    // and give an infinity that JSON cannot hold.
    ASSERT_TRUE(loin.fromJson(QStringLiteral(R"({"v":1,"strokes":[{"points":[[1e306,-2.5]]}]})"), nullptr));
    AnnotationLayer relu2;
    ASSERT_TRUE(relu2.fromJson(loin.toJson(), nullptr)) << loin.toJson().toStdString();
    EXPECT_DOUBLE_EQ(relu2.strokes[0].points[0].x(), 1e306);
}

TEST(AnnotationLayerTest, ReadingAppliesDefaultsAndRefusesWhatItCannotRead) {
    // One text to read, whether it is accepted, the exact message, and the number of strokes left
    // afterwards.
    struct Cas {
        const char* texte;
        bool ok;
        const char* erreur;
        int traits;
    };
    // A missing version counts as 0 and is refused once there are strokes, while "{}" passes
    // without one. The last row keeps one stroke of three: the first has no point with exactly two
    // coordinates, and 3 is not an object.
    const Cas cas[] = {
        {"", true, "", 0},
        {"{}", true, "", 0},
        {"  {}  ", true, "", 0},
        {R"({"strokes":[],"v":2})", false, "version d'annotations inconnue (2)", 0},
        {R"({"strokes":[{"points":[[0,0]]}]})", false, "version d'annotations inconnue (0)", 0},
        {"[]", false, "annotations illisibles (JSON invalide)", 0},
        {"pas du json", false, "annotations illisibles (JSON invalide)", 0},
        {R"({"v":1})", true, "", 0},
        {R"({"v":1,"strokes":{"a":1}})", true, "", 0},
        {R"({"v":1,"strokes":[{"couleur":1,"points":[[0.5],[0.1,0.2,0.3],"x"]},3,{"points":[[0.4,0.6]]}]})", true, "", 1},
    };
    for (const Cas& c : cas) {
        AnnotationLayer calque;
        // Starts from a layer with a stroke, so the counts show that reading replaces what was
        // there, even when it fails.
        calque.strokes = {trait(1, 1, {{0.5, 0.5}})};
        QString erreur;
        EXPECT_EQ(calque.fromJson(QString::fromUtf8(c.texte), &erreur), c.ok) << c.texte;
        EXPECT_EQ(erreur, QString::fromUtf8(c.erreur)) << c.texte;
        EXPECT_EQ(calque.strokes.size(), c.traits) << c.texte;
    }

    AnnotationLayer calque;
    // Indices out of range are brought to the nearest valid one: colour 7 gives 3, colour -3 gives
    // 0, width 9 gives 2. The width missing from the first stroke becomes 1, the middle one.
    ASSERT_TRUE(calque.fromJson(QStringLiteral(R"({"v":1,"strokes":[{"couleur":7,"points":[[2,-1]]},)"
                                               R"({"couleur":-3,"epaisseur":9,"points":[[0.1,0.1],[0.2,0.2]]}]})"),
                                nullptr));
    ASSERT_EQ(calque.strokes.size(), 2);
    EXPECT_EQ(calque.strokes[0].couleur, 3);
    EXPECT_EQ(calque.strokes[0].epaisseur, 1);
    EXPECT_EQ(calque.strokes[0].points[0], QPointF(2, -1)) << "coordinates are not clamped";
    EXPECT_EQ(calque.strokes[1].couleur, 0);
    EXPECT_EQ(calque.strokes[1].epaisseur, 2);
}

// Width of the painted line across row y (opaque-enough pixels, antialiasing
// counted by coverage).
double couverture(const QImage& image, int x0, int x1, int y) {
    // Each pixel adds its share of opacity, so a half-covered edge pixel counts 0.5 and widths
    // that are not whole pixels can be measured.
    double somme = 0;
    for (int x = x0; x < x1; ++x) somme += qAlpha(image.pixel(x, y)) / 255.0;
    return somme;
}

TEST(AnnotationLayerTest, WidthsFollowTheLongerSideAtFullResolution) {
    EXPECT_EQ(annotationColorCount(), 4);
    EXPECT_EQ(annotationWidthCount(), 3);
    // Indices outside the table fall on its first or last entry, for widths as for colours.
    EXPECT_EQ(annotationColor(-2), QColor(232, 58, 58));
    EXPECT_EQ(annotationColor(1), QColor(245, 200, 40));
    EXPECT_EQ(annotationColor(9), QColor(74, 200, 116));
    EXPECT_DOUBLE_EQ(annotationWidthFraction(-1), 0.0022);
    EXPECT_DOUBLE_EQ(annotationWidthFraction(5), 0.008);

    AnnotationLayer calque;
    // Vertical strokes: the coverage across a row is the pen width.
    calque.strokes = {trait(0, 2, {{0.25, 0.1}, {0.25, 0.9}}), trait(2, 0, {{0.75, 0.1}, {0.75, 0.9}}),
                      trait(3, 2, {{0.5, 0.05}})};
    // The pen follows the longer side: 6000 × 0.008 = 48 pixels for width 2, and 6000 × 0.0022 =
    // 13.2 for width 0.
    const QImage image = calque.rasterize(6000, 4000);
    ASSERT_EQ(image.size(), QSize(6000, 4000));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    // The window from 1400 to 1600 surrounds x = 0.25 × 6000 = 1500 and holds no other stroke.
    EXPECT_NEAR(couverture(image, 1400, 1600, 2000), 48.0, 0.6);
    EXPECT_NEAR(couverture(image, 4400, 4600, 2000), 13.2, 0.6);
    // The point lies at (3000, 200), so row 200 crosses the disc through its centre, where it is
    // widest.
    EXPECT_NEAR(couverture(image, 2900, 3100, 200), 48.0, 1.0) << "a one-point stroke is a disc of the pen width";
    EXPECT_EQ(qAlpha(image.pixel(2000, 2000)), 0);
    EXPECT_EQ(QColor::fromRgba(image.pixel(1500, 2000)).rgb(), QColor(232, 58, 58).rgb());

    // A side of zero gives a null image, whereas an empty layer gives a real image that is fully
    // transparent.
    EXPECT_TRUE(calque.rasterize(0, 10).isNull());
    AnnotationLayer vide;
    const QImage transparente = vide.rasterize(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(transparente.pixel(x, y), 0u);
}

TEST(AnnotationLayerTest, TheLaterStrokeWinsAndEdgesCount) {
    // A horizontal stroke 0 and a vertical stroke 1 cross at the centre; stroke 2 is a single
    // point away from both.
    AnnotationLayer calque;
    calque.strokes = {trait(0, 1, {{0.1, 0.5}, {0.9, 0.5}}), trait(1, 0, {{0.5, 0.1}, {0.5, 0.9}}),
                      trait(2, 2, {{0.2, 0.2}})};
    EXPECT_EQ(calque.strokeHitAt({0.5, 0.5}, 0.01), 1) << "the crossing goes to the later stroke";
    // With no tolerance, a point on the stroke's own line still hits.
    EXPECT_EQ(calque.strokeHitAt({0.3, 0.5}, 0.0), 0);
    EXPECT_EQ(calque.strokeHitAt({0.9, 0.5}, 0.0), 0) << "the exact end of a segment";
    // Reach of the disc: 0.004 + 0.01.
    EXPECT_EQ(calque.strokeHitAt({0.2 + 0.0135, 0.2}, 0.01), 2);
    // The pen's half width, 0.008 / 2, plus the tolerance reaches 0.014: an offset of 0.0135 hits
    // and 0.0145 misses. -1 means no stroke.
    EXPECT_EQ(calque.strokeHitAt({0.2 + 0.0145, 0.2}, 0.01), -1);
    // 0.05 past the end of stroke 0, well beyond its half width and the tolerance.
    EXPECT_EQ(calque.strokeHitAt({0.95, 0.5}, 0.01), -1);

    const QString avant = calque.toJson();
    // Indices outside the list, on either side, are ignored; the text before and after shows it.
    calque.removeStroke(-1);
    calque.removeStroke(3);
    EXPECT_EQ(calque.toJson(), avant);
    calque.removeStroke(1);
    // With the later stroke gone, the crossing falls to the one beneath it.
    EXPECT_EQ(calque.strokeHitAt({0.5, 0.5}, 0.01), 0);
}

// A painter lent to paint() must come back with its own pen and hints, or whatever the caller
// draws next would change.
TEST(AnnotationLayerTest, PaintKeepsThePainterState) {
    AnnotationLayer calque;
    calque.strokes = {trait(1, 1, {{0.1, 0.1}, {0.9, 0.9}})};
    QImage image(2000, 1000, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    // The target is the right half of the image. Fractions count from its corner, so the middle of
    // the diagonal lands at (1500, 500).
    calque.paint(p, QRect(1000, 0, 1000, 1000));
    EXPECT_EQ(p.pen().color(), QColor(Qt::black));
    EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
    p.end();
    EXPECT_EQ(qAlpha(image.pixel(500, 500)), 0) << "nothing outside the target";
    EXPECT_EQ(qAlpha(image.pixel(1500, 500)), 255);
}

// Largest channel difference between two images of one size.
TEST(AnnotationLayerTest, TheKeptPictureFollowsEveryChangeOfTheStrokes) {
    // Every step changes the strokes, then compares paint(), which may reuse its kept picture,
    // with a direct drawing that cannot.
    AnnotationLayer calque;
    calque.strokes = {trait(0, 2, {{0.1, 0.1}, {0.8, 0.3}}), trait(1, 1, {{0.2, 0.9}, {0.5, 0.2}, {0.9, 0.8}})};
    const QRect cible(30, 20, 300, 200);
    auto peindre = [&] {
        QImage image(360, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        calque.paint(p, cible);
        return image;
    };
    // The reference: each stroke goes straight onto the target through the static paintStroke(),
    // with antialiasing switched on here. No kept picture is involved.
    auto direct = [&] {
        QImage image(360, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const AnnotationStroke& t : calque.strokes) AnnotationLayer::paintStroke(p, cible, t);
        return image;
    };
    // One level per channel is allowed, since going through an intermediate picture can round
    // differently.
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1);
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1) << "a repaint from the kept picture";
    calque.strokes.append(trait(3, 0, {{0.5, 0.5}}));
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1) << "an appended stroke";
    // The point is changed in place, with no call to the layer and the same number of strokes, so
    // the next paint has to notice the change by itself.
    calque.strokes[0].points[1] = QPointF(0.3, 0.8);
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1) << "a moved point";
    calque.removeStroke(1);
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1) << "a removed stroke";
    // The copy keeps the old strokes; emptying the original must still make it paint nothing.
    const AnnotationLayer copie = calque;
    calque.strokes.clear();
    EXPECT_LE(tests::ecartCanaux(peindre(), direct()), 1) << "cleared, while a copy shares the picture";
}

// A layer beyond its bounds is refused whole, with the count and the bound.
TEST(AnnotationLayerTest, ALayerBeyondItsBoundsIsRefusedWithItsCount) {
    // Writes the JSON text of a layer with the given number of strokes, each with the same number
    // of identical points; a comma goes before every item but the first.
    const auto couche = [](int traits, int pointsParTrait) {
        QString t = QStringLiteral("{\"v\":1,\"strokes\":[");
        for (int i = 0; i < traits; ++i) {
            t += i > 0 ? QStringLiteral(",{\"points\":[") : QStringLiteral("{\"points\":[");
            for (int j = 0; j < pointsParTrait; ++j) t += j > 0 ? QStringLiteral(",[0.5,0.5]") : QStringLiteral("[0.5,0.5]");
            t += QStringLiteral("]}");
        }
        return t + QStringLiteral("]}");
    };
    // Each bound is tried exactly and then exceeded. Two strokes of half the point limit just fit;
    // three make 300 000 points against 200 000, though each stroke alone is within the limit.
    const struct {
        int traits, points;
        bool lu;
        const char* erreur;
    } cas[] = {
        {AnnotationLayer::kTraitsMax, 1, true, ""},
        {AnnotationLayer::kTraitsMax + 1, 1, false, "2\u202f001 traits, au-delà des 2\u202f000 qu'une photo peut porter"},
        {2, AnnotationLayer::kPointsMax / 2, true, ""},
        {3, AnnotationLayer::kPointsMax / 2, false, "plus de 200\u202f000 points de trait"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.traits) + " x " + std::to_string(c.points));
        AnnotationLayer calque;
        calque.strokes = {trait(0, 0, {{0.1, 0.1}})};
        QString erreur;
        // Starts as the opposite of the expected value, so the check passes only if reading sets
        // the flag in both cases.
        bool horsLimites = !c.lu;
        EXPECT_EQ(calque.fromJson(couche(c.traits, c.points), &erreur, &horsLimites), c.lu);
        EXPECT_EQ(horsLimites, !c.lu);
        EXPECT_EQ(erreur, QString::fromUtf8(c.erreur));
        // A refusal also empties the layer, which held one stroke before.
        EXPECT_EQ(calque.strokes.size(), c.lu ? c.traits : 0);
    }
    const std::filesystem::path hostile =
        std::filesystem::path(ARL_TESTDATA_DIR) / "hostile" / "annotations_20k_strokes.json";
    // The generated cases have already run by now; only the check on the large file depends on its
    // presence.
    if (!std::filesystem::exists(hostile)) GTEST_SKIP() << "couche hostile absente : " << hostile;
    QFile f(QString::fromStdString(hostile.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    AnnotationLayer calque;
    QString erreur;
    bool horsLimites = false;
    EXPECT_FALSE(calque.fromJson(QString::fromUtf8(f.readAll()), &erreur, &horsLimites));
    EXPECT_TRUE(horsLimites);
    // The message gives the full number of strokes, not just the first one past the bound.
    EXPECT_EQ(erreur, QStringLiteral("20\u202f000 traits, au-delà des 2\u202f000 qu'une photo peut porter"));
}

// The paint handler's road paints a few appended strokes onto the kept
// picture and leaves a whole picture to a worker; the picture the worker
// makes shows what paint shows.
TEST(AnnotationLayerTest, ThePaintHandlerPaintsFromTheKeptPictureAndLeavesTheRestToAWorker) {
    // 40 strokes, more than the 32 new ones allowed below, so nothing may be painted on the spot
    // at first.
    AnnotationLayer calque;
    for (int i = 0; i < 40; ++i)
        calque.strokes.append(trait(i % 4, i % 3, {{0.1 + 0.02 * i, 0.1}, {0.9 - 0.02 * i, 0.9}}));  // inside
    const QRect cible(30, 20, 300, 200);
    const auto image = [] {
        QImage i(360, 240, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        return i;
    };
    // What paint shows (layered strokes round a little apart from strokes
    // painted straight onto the target).
    auto direct = [&] {
        // A new layer has no kept picture, so each call draws every stroke afresh.
        AnnotationLayer neuf;
        neuf.strokes = calque.strokes;
        QImage i = image();
        QPainter p(&i);
        neuf.paint(p, cible);
        return i;
    };
    // Paints through paintKept(), allowing at most nouveauxMax strokes to be added on the spot;
    // complet tells whether the layer was shown in full.
    auto garde = [&](int nouveauxMax, bool* complet) {
        QImage i = image();
        QPainter p(&i);
        *complet = calque.paintKept(p, cible, nouveauxMax);
        return i;
    };
    bool complet = true;
    QImage vide = garde(32, &complet);
    EXPECT_FALSE(complet) << "40 strokes, no picture yet";
    EXPECT_EQ(tests::ecartCanaux(vide, image()), 0) << "nothing painted meanwhile";

    // The copy stands in for what a worker receives: its 40 strokes stay as they are while the
    // original goes on changing.
    const AnnotationLayer copie = calque;
    const auto rendu = copie.construireRendu(cible.size(), 1.0, nullptr);
    ASSERT_TRUE(rendu);
    // Accepted because the picture was made from the same strokes the layer holds now.
    EXPECT_TRUE(calque.adopterRendu(rendu));
    EXPECT_LE(tests::ecartCanaux(garde(32, &complet), direct()), 1);
    EXPECT_TRUE(complet);

    // One stroke beyond the picture is within the allowance of 32, so no new picture is needed.
    calque.strokes.append(trait(2, 2, {{0.5, 0.1}, {0.5, 0.9}}));
    EXPECT_LE(tests::ecartCanaux(garde(32, &complet), direct()), 1) << "an appended stroke, painted on the spot";
    EXPECT_TRUE(complet);

    calque.removeStroke(0);
    // A limit of 255 leaves the pixels open; what counts is the value of complet.
    EXPECT_LE(tests::ecartCanaux(garde(0, &complet), direct()), 255);
    EXPECT_FALSE(complet) << "a removed stroke needs a new picture";
    // The layer is back to 40 strokes, one added and one removed, so comparing counts alone would
    // wrongly accept this picture.
    EXPECT_FALSE(calque.adopterRendu(rendu)) << "a picture of other strokes is not kept";
    // The token is cancelled before the work starts, and the result is then null, not a partial
    // picture.
    CancelToken arret(true);
    EXPECT_EQ(copie.construireRendu(cible.size(), 1.0, &arret), nullptr) << "a cancelled picture";
}

}  // namespace
}  // namespace vantorel
