/*
 * Checks the free-layout print path: the resolution a photo reaches in its cell, the warnings
 * computed before printing, then real PDFs written to a temporary folder. The photo records point
 * at paths that are not meant to exist, and images come from a callable given to printFreeLayout,
 * so a test decides the size, the colour and the failure of each render. Cells are in millimetres
 * from the paper's edge, and pages and cells count from 0 in results but from 1 in messages.
 * Checks that read the PDF back run last, because they are skipped without the poppler tools.
 */
#include "print/free_print.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "tests/print/print_test_support.h"

namespace vantorel::print {
namespace {

using namespace test;

// A photo of -1 leaves the cell empty; other values index the photo list given with the layout,
// not the records' ids.
FreeCell celluleLibre(double x, double y, double w, double h, int photo = -1, FitMode fit = Fill) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = photo;
    c.ajustement = fit;
    return c;
}

// With w and h left at 0 the pixel size is unknown, so a resolution can only be measured on the
// rendered image. The records share id 1, so a test tells them apart by list position or file
// name.
PhotoRecord photoNommee(const char* nom, int w = 0, int h = 0) {
    PhotoRecord p;
    p.id = 1;
    p.file_name = std::string(nom);
    p.file_path = std::string("/absent/") + nom;
    p.width = w;
    p.height = h;
    return p;
}

// The cell side is converted to inches and divided into the pixels: 127 mm is 5 inches, so 3000 x
// 2000 gives 600 across and 400 down. Fit is limited by the denser side and keeps the larger
// figure, Fill crops the surplus and keeps the smaller. The result is rounded down (300 px over
// 100 mm is 76.2, so 76), and a zero side gives 0.
TEST(FreeMeasures, UsefulPpi) {
    struct Cas {
        QSize px;
        QSizeF mm;
        FitMode fit;
        int attendu;
    };
    const Cas cas[] = {
        {{3000, 2000}, {127, 127}, Fit, 600}, {{3000, 2000}, {127, 127}, Fill, 400}, {{0, 2000}, {127, 127}, Fit, 0},
        {{3000, 2000}, {0, 127}, Fill, 0},    {{400, 300}, {100, 100}, Fill, 76},    {{400, 300}, {100, 100}, Fit, 101},
        // 150 exactly, despite the division: the 1e-6 before rounding down.
        {{1500, 1500}, {254, 254}, Fill, 150},
    };
    for (const Cas& c : cas) EXPECT_EQ(usefulPpi(c.px, c.mm, c.fit), c.attendu) << c.px.width() << " " << c.mm.width();
}

// The crop fractions apply to the frame as finally turned. Orientation 6 makes 6000 x 4000 into
// 4000 x 6000, the quarter turn brings back 6000 x 4000, and keeping 0.25 to 0.75 of the width
// leaves 3000 x 4000. Cropping the oriented frame before turning it would give 6000 x 2000.
TEST(FreeMeasures, UsefulPixelSizeAfterOrientationCropAndTurns) {
    engine::DevelopParams recadre;
    recadre.geometry.cropLeft = 0.25;
    recadre.geometry.cropRight = 0.75;
    recadre.geometry.quarterTurns = 1;
    engine::DevelopParams demi;
    demi.geometry.cropTop = 0.5;
    demi.geometry.cropRight = 0.3333;
    struct Cas {
        int w, h, orientation;
        std::string develop;
        QSize attendu;
    };
    // Empty, "{}" and unparsable settings count as no edit, so orientation alone decides the size.
    // A missing dimension gives the invalid size (-1, -1) rather than a half-known one.
    const Cas cas[] = {
        {6000, 4000, 6, "", {4000, 6000}},
        {6000, 4000, 1, "{}", {6000, 4000}},
        {6000, 4000, 6, engine::toJson(recadre), {3000, 4000}},
        {6000, 4000, 1, engine::toJson(demi), {2000, 2000}},  // 1999.8 rounded
        {6000, 4000, 8, "pas du json", {4000, 6000}},
        {0, 4000, 1, "", {-1, -1}},
    };
    for (const Cas& c : cas) {
        PhotoRecord p;
        p.width = c.w;
        p.height = c.h;
        p.orientation = c.orientation;
        p.develop_params = c.develop;
        EXPECT_EQ(usefulPixelSize(p), c.attendu) << c.develop;
    }
}

TEST(FreePreflightTest, OverlapThenOutsideMarginsByteForByte) {
    FreeLayout l;
    l.pages.resize(1);
    // The second cell starts 0.02 mm left of the 10 mm margin, enough to be reported, and covers
    // the first from y 40 to 60.
    l.pages[0].cells = {celluleLibre(10, 10, 50, 50), celluleLibre(9.98, 40, 50, 50)};
    PrintSettings s;
    const FreePreflight f = preflightFreeLayout(l, {}, s);
    ASSERT_EQ(f.overlaps.size(), 1);
    ASSERT_EQ(f.outsideMargins.size(), 1);
    EXPECT_EQ(f.outsideMargins[0].cell, 1);
    // Compared as UTF-8 bytes so that the no-break space before the colon (c2 a0) cannot pass for
    // a plain one. Overlaps come before margins, one line each, with no newline at the end.
    EXPECT_EQ(f.message().toUtf8(), QByteArray("Chevauchement, page 1\xc2\xa0: cellules 1 et 2.\n"
                                               "Hors des marges, page 1\xc2\xa0: cellule 2."));
    EXPECT_TRUE(FreePreflight().message().isEmpty());
}

TEST(FreePreflightTest, MarginToleranceResolutionAndCaptions) {
    PrintSettings s;  // A4, 10 mm
    const QList<PhotoRecord> photos{photoNommee("petite.jpg", 400, 300), photoNommee("grande.jpg", 6000, 4000),
                                    photoNommee("inconnue.jpg")};
    FreeLayout l;
    l.pages.resize(2);
    // Pages and cells are checked in order, so the entries of lowResolution can be read by
    // position: cells 1 and 5 here, then cell 1 of the second page.
    l.pages[0].cells = {celluleLibre(10, 10, 190, 277),           // exactly the content: inside
                        celluleLibre(10, 10, 100, 100, 0),        // 76 ppi
                        celluleLibre(10, 10, 100, 100, 1),        // enough
                        celluleLibre(10, 10, 100, 100, 2),        // size unknown: not measured
                        celluleLibre(10, 10, 100, 100, 7),        // beyond the list
                        celluleLibre(10, 10, 100, 4, 0)};         // captions on: no height left
    // The first cell ends at 201.02 mm, past the content's right edge at 200. The second holds the
    // 400 x 300 photo in Fit: 101 ppi instead of 76, still under the 150 minimum.
    l.pages[1].cells = {celluleLibre(200.02, 10, 1, 1), celluleLibre(10, 10, 100, 100, 0, Fit)};
    FreePreflight f = preflightFreeLayout(l, photos, s);
    ASSERT_EQ(f.lowResolution.size(), 3);
    EXPECT_EQ(f.lowResolution[0].cell, 1);
    EXPECT_EQ(f.lowResolution[0].ppi, 76);
    EXPECT_EQ(f.lowResolution[0].fileName, "petite.jpg");
    EXPECT_EQ(f.lowResolution[1].cell, 5);  // 100 x 4 mm without captions
    EXPECT_EQ(f.lowResolution[2].page, 1);
    EXPECT_EQ(f.lowResolution[2].ppi, 101);
    ASSERT_EQ(f.outsideMargins.size(), 1);
    EXPECT_EQ(f.outsideMargins[0].page, 1);
    EXPECT_TRUE(f.message().contains(QString::fromUtf8(
        "Résolution insuffisante, page 1, cellule 2 (petite.jpg)\u00a0: 76 ppp utiles, 150 ppp au minimum.")));

    s.captions = true;
    f = preflightFreeLayout(l, photos, s);
    ASSERT_EQ(f.lowResolution.size(), 2);  // the 4 mm cell is all caption
    // The caption band is taken off the height before measuring. In Fill a lower cell raises the
    // density on that side, so the figure has to be computed on the reduced height.
    EXPECT_EQ(f.lowResolution[0].ppi, usefulPpi({400, 300}, {100, 100 - kBandeLegendeMm}, Fill));

    // The caller's pixel sizes.
    s.captions = false;
    // The size function replaces the one derived from the record. With captions off the 4 mm cell
    // is measured again, so an empty list shows that the larger size was used there too.
    f = preflightFreeLayout(l, photos, s, [](const PhotoRecord&) { return QSize(100000, 100000); });
    EXPECT_TRUE(f.lowResolution.isEmpty());
}

// Images of one colour at the size asked for (or a fixed size), counting calls.
struct Source {
    QColor couleur = Qt::red;
    QSize fixe;
    int appels = 0;
    // The requested side gives a square image unless a valid fixed size is set; a default QSize is
    // invalid. Tests that read the call count pass the object through std::ref, since counting in
    // a copy would leave this one at 0.
    QImage operator()(const PhotoRecord&, int cote, QString*, const CancelToken*) {
        ++appels;
        QImage img(fixe.isValid() ? fixe : QSize(cote, cote), QImage::Format_RGB32);
        img.fill(couleur);
        return img;
    }
};

class FreePrintTest : public ::testing::Test {
protected:
    // The writer is local, so it is destroyed before a test reads the PDF back.
    PrintResult imprimer(const FreeLayout& l, const QList<PhotoRecord>& photos, const SourceImageImpression& source,
                         const ProgressionImpression& progression = {}, const CancelToken* cancel = nullptr) {
        QPdfWriter w(pdf);
        w.setResolution(300);
        return printFreeLayout(w, l, photos, settings, progression, cancel, source);
    }
    // Must stay declared before pdf, whose initialiser calls filePath on it. Its destructor
    // removes the folder and the PDF after each test.
    QTemporaryDir dossier;
    QString pdf = dossier.filePath("libre.pdf");
    PrintSettings settings;
};

TEST_F(FreePrintTest, ThreePagesRedCellFromThePaperEdge) {
    settings.layout = Free;
    FreeLayout l;
    l.pages.resize(3);
    // The empty cell and the blank third page need no image: two source calls and a progress total
    // of 2, yet three pages.
    l.pages[0].cells = {celluleLibre(30, 40, 50, 50, 0), celluleLibre(100, 100, 20, 20, -1)};
    l.pages[1].cells = {celluleLibre(10, 10, 20, 20, 1, Fit)};
    const QList<PhotoRecord> photos{photoNommee("a.jpg"), photoNommee("b.jpg")};
    Source rouge;
    std::vector<std::pair<int, int>> avance;
    const PrintResult r = imprimer(l, photos, std::ref(rouge), [&](int fait, int total, const QString&) {
        avance.emplace_back(fait, total);
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 3);
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    EXPECT_EQ(rouge.appels, 2);
    EXPECT_EQ(avance, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    if (outil("pdfinfo").isEmpty() || outil("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(pagesPdf(pdf), 3);
    // At 254 dpi one millimetre is 10 pixels, so the 210 mm sheet is 2100 pixels wide and cell
    // coordinates can be read off directly. With three pages the number in the output name has a
    // single digit.
    const Sortie s = lancer(outil("pdftoppm"), {"-r", "254", "-f", "1", "-l", "1", "-png", pdf, dossier.filePath("p")});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    const QImage page(dossier.filePath("p-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 2100, 1);
    // Loose thresholds instead of pure red leave room for image compression and resampling.
    const auto rouge_ = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    // Red from x 300 to 800 and y 400 to 900, within 2 px.
    for (int y = 402; y <= 897; y += 5) EXPECT_TRUE(rouge_(302, y) && rouge_(797, y)) << y;
    for (int x = 402; x <= 797; x += 5) EXPECT_TRUE(rouge_(x, 402) && rouge_(x, 897)) << x;
    // Just outside the cell nothing may be red. An offset by the 10 mm margin would move the
    // square by 100 pixels and fail both the inner and the outer checks.
    for (int y = 402; y <= 897; y += 15) EXPECT_FALSE(rouge_(297, y) || rouge_(803, y)) << y;
    for (int x = 302; x <= 797; x += 15) EXPECT_FALSE(rouge_(x, 397) || rouge_(x, 903)) << x;
}

TEST_F(FreePrintTest, MeasuredLowResolutionPlaceholdersAndCaptions) {
    FreeLayout l;
    l.pages.resize(1);
    l.pages[0].cells = {celluleLibre(10, 10, 100, 100, 0), celluleLibre(10, 150, 100, 100, 1)};
    l.pages[0].cells[1].caption = QStringLiteral("Légende du soir");
    const QList<PhotoRecord> photos{photoNommee("a.jpg"), photoNommee("b.jpg")};
    Source petite;
    petite.fixe = QSize(400, 300);
    int appel = 0;
    // The records have no pixel size, so the 76 ppi warning can only come from the 400 x 300 image
    // delivered here. The second call fails with a message: the job still succeeds, prints a
    // placeholder text in that cell, and appends the message after the resolution warning.
    const PrintResult r = imprimer(l, photos, [&](const PhotoRecord& p, int n, QString* e, const CancelToken* c) {
        if (appel++ == 1) {
            *e = QStringLiteral("Rendu impossible pour b.jpg.");
            return QImage();
        }
        return petite(p, n, e, c);
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.warning.toUtf8(), QByteArray("Résolution insuffisante, page 1, cellule 1 (a.jpg)\xc2\xa0: 76 ppp utiles, "
                                             "150 ppp au minimum.\nRendu impossible pour b.jpg."));
    if (outil("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const QString texte = QString::fromUtf8(lancer(outil("pdftotext"), {pdf, "-"}).sortie);
    EXPECT_TRUE(texte.contains(QString::fromUtf8("aperçu indisponible"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QString::fromUtf8("Légende du soir"))) << texte.toStdString();
}

TEST_F(FreePrintTest, StopsAndRefusals) {
    FreeLayout vide;
    Source source;
    PrintResult r = imprimer(vide, {}, std::ref(source));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Aucune page à imprimer."));

    FreeLayout l;
    l.pages.resize(2);
    l.pages[0].cells = {celluleLibre(10, 10, 50, 50, 0)};
    l.pages[1].cells = {celluleLibre(10, 10, 50, 50, 1)};
    const QList<PhotoRecord> photos{photoNommee("a.jpg"), photoNommee("b.jpg")};
    // Raised before the job starts, so the source must not be called at all.
    CancelToken leve(true);
    r = imprimer(l, photos, std::ref(source), {}, &leve);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Impression annulée."));
    EXPECT_EQ(source.appels, 0);

    CancelToken jeton;
    // The callback runs after the first image is obtained, so cancelling there leaves one source
    // call. No page is counted, although the first cell was rendered.
    r = imprimer(l, photos, std::ref(source), [&](int, int, const QString&) { jeton.cancel(); }, &jeton);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Impression annulée."));
    EXPECT_EQ(r.pages, 0);
    EXPECT_EQ(source.appels, 1);

    // A photo bound to catalogue resources without an image stops the job.
    Ressources ressources(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(ressources.liaison);
    QList<PhotoRecord> liees = photos;
    liees[1].resources = ressources.liaison;
    // A null image for an unbound photo only costs a placeholder, as in the previous test; for a
    // photo with resources it fails the whole job, even with no error text set.
    r = imprimer(l, liees, [](const PhotoRecord& p, int n, QString*, const CancelToken*) {
        if (p.resources) return QImage();
        QImage img(n, n, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Rendu protégé indisponible ou annulé."));

    // The resources change during the job.
    for (PhotoRecord& p : liees) p.resources = ressources.liaison;
    // The images themselves are valid here. Advancing the resources from the progress callback
    // makes the binding taken before the job out of date, and the job must notice and fail.
    r = imprimer(l, liees, std::ref(source), [&](int, int, const QString&) { ressources.avancer(); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Ressource restaurée modifiée, nouvelle préparation requise"));
}

}  // namespace
}  // namespace vantorel::print
