/*
 * Exports photo books to PDF and checks the result both through the returned structure and by
 * reading the file back with the poppler tools. The shared pieces supply records with absent
 * paths, solid-colour images in place of real files, and wrappers around pdfinfo and pdftoppm. The
 * fixture registers the font and gives each test a fresh directory and target path. Tests of
 * refused or cancelled exports first write old content at that path and expect it unchanged. The
 * last test compares the chunked PDF reader with a whole-file one.
 */
#include "print/livre_pdf.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "tests/print/print_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::print {
namespace {

using namespace test;

// The product font, registered as the application registers it at start-up.
void inscrirePoliceProduit() {
    static std::once_flag fait;
    // Fonts are registered for the whole process, so the flag keeps later fixtures from adding the
    // same file again.
    std::call_once(
        fait, [] { QFontDatabase::addApplicationFont(vantorel::testsupport::cheminConstruitQt(ARL_POLICE_PRODUIT)); });
}

PhotoRecord photoLivre(std::int64_t id, const char* nom) {
    PhotoRecord p;
    p.id = id;
    p.file_name = std::string(nom);
    p.file_path = std::string("/absent/") + nom;
    return p;
}

FreeCell cellulePdf(double x, double y, double w, double h, int photo, FitMode fit = Fill) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = photo;
    c.ajustement = fit;
    return c;
}

// Solid images of the asked long side (or of a fixed size), each request noted.
struct SourceUnie {
    // A default QSize is invalid, which selects the 3:2 image scaled to the requested side; a
    // valid one is returned whatever was asked, to imitate a source smaller than needed.
    QSize fixe;
    QList<int> demandes;
    SourceImageImpression fonction() {
        // The lambda captures this, so the SourceUnie must outlive each export that uses the
        // function. The demandes list keeps growing over successive exports with the same object.
        return [this](const PhotoRecord& p, int cote, QString*, const CancelToken*) {
            demandes.append(cote);
            QImage image(fixe.isValid() ? fixe : QSize(cote, cote * 2 / 3), QImage::Format_RGB32);
            image.fill(QColor::fromHsv(int(p.id * 40 % 360), 200, 200));
            return image;
        };
    }
};

// The default book with a photo on both cover panels and on page 1.
LivreProjet livreAvecPhotos(QList<PhotoRecord>* photos) {
    LivreProjet p = livreNouveau(QStringLiteral("Démo"), QStringLiteral("carre-20"), 20);
    p.photos = {{1, 0, "/absent/a.jpg", "a.jpg"}, {2, 0, "/absent/b.jpg", "b.jpg"}};
    // Relies on livreNouveau giving the cover two cells, back then front, and one title text. The
    // cells hold indices, so the records put in *photos must keep the order of p.photos.
    p.couverture.cellules[0].photo = 0;
    p.couverture.cellules[1].photo = 1;
    p.couverture.textes[0].texte = QStringLiteral("Démo");
    p.pages[0].cellules = {cellulePdf(20, 20, 160, 160, 1, Fit)};
    *photos = {photoLivre(1, "a.jpg"), photoLivre(2, "b.jpg")};
    return p;
}

// pdfinfo's page sizes in points.
QList<QSizeF> taillesPdfinfo(const QString& chemin, int pages) {
    // With -f and -l, pdfinfo prints one size line per page. Lines that do not match are skipped,
    // so callers check the count or use value() before trusting an index.
    const Sortie s = lancer(outil("pdfinfo"), {"-f", "1", "-l", QString::number(pages), chemin});
    QList<QSizeF> tailles;
    static const QRegularExpression motif(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (const QByteArray& ligne : s.sortie.split('\n')) {
        const QRegularExpressionMatch m = motif.match(QString::fromLatin1(ligne));
        if (m.hasMatch()) tailles.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return tailles;
}

// One page rendered in grey by pdftoppm.
QImage pagePdftoppm(const QString& chemin, int page, int dpi) {
    // Without an output name pdftoppm writes the image to standard output, and -gray makes it a
    // PGM. If the tool fails the result is a null image, which callers assert on before reading
    // pixels.
    const Sortie s = lancer(outil("pdftoppm"),
                            {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                             "-gray", chemin});
    return QImage::fromData(s.sortie, "PGM");
}

class LivrePdf : public ::testing::Test {
protected:
    void SetUp() override {
        inscrirePoliceProduit();
        ASSERT_TRUE(dir.isValid());
        chemin = dir.filePath("livre.pdf");
    }
    // Tests that need poppler skip themselves when it is absent. Several do so only after their
    // checks on the returned result, so those still run without the tools.
    bool outils() const { return !outil("pdfinfo").isEmpty() && !outil("pdftoppm").isEmpty(); }
    QTemporaryDir dir;
    QString chemin;
};

TEST(LivrePagesPdf, FlatAndSplitCover) {
    LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 20);
    QList<LivrePagePdf> pages = livrePagesPdf(p);
    ASSERT_EQ(pages.size(), 21);
    EXPECT_EQ(pages[0].nom, "couverture");
    // The flat cover is back, spine and front in one page: 200 + 1.2 + 200 = 401.2 mm. The spine
    // grows by 0.06 mm per page, hence 1.2 for 20 pages.
    EXPECT_NEAR(pages[0].taille_mm.width(), 401.2, 1e-9);
    EXPECT_EQ(pages[0].page, p.couverture);
    EXPECT_EQ(pages[20].nom, "page 20");
    EXPECT_EQ(pages[1].taille_mm, QSizeF(200, 200));

    p.couverture_a_plat = false;
    // When the cover is split, each item goes to one panel by its centre: the back up to 200, the
    // spine up to 201.2, then the front. Positions are shifted to the panel's own origin, so the
    // text at 300 lands on the front at 300 - 201.2 = 98.8.
    p.couverture.cellules.append(cellulePdf(200, 10, 1, 5, -1));  // centred at 200.5: the spine
    LivreTexte t;
    t.rect = QRectF(300, 0, 10, 10);
    p.couverture.textes.append(t);
    pages = livrePagesPdf(p);
    ASSERT_EQ(pages.size(), 23);
    EXPECT_EQ(pages[0].nom, QStringLiteral("quatrième"));
    EXPECT_EQ(pages[1].nom, "dos");
    EXPECT_EQ(pages[2].nom, QStringLiteral("première"));
    EXPECT_EQ(pages[3].nom, "page 1");
    EXPECT_NEAR(pages[1].taille_mm.width(), 1.2, 1e-9);
    ASSERT_EQ(pages[0].page.cellules.size(), 1);
    // The back cell keeps its bleed on the three outer sides and stops at x = 200, where the spine
    // begins: -3 + 203 = 200.
    EXPECT_EQ(pages[0].page.cellules[0].rect, QRectF(-3, -3, 203, 206));
    ASSERT_EQ(pages[1].page.cellules.size(), 1);
    EXPECT_NEAR(pages[1].page.cellules[0].rect.x(), 0, 1e-9);
    ASSERT_EQ(pages[2].page.cellules.size(), 1);
    EXPECT_NEAR(pages[2].page.cellules[0].rect.x(), 0, 1e-9);
    ASSERT_EQ(pages[2].page.textes.size(), 2);  // the title, then the added text
    EXPECT_NEAR(pages[2].page.textes[0].rect.x(), 5, 1e-9);
    EXPECT_NEAR(pages[2].page.textes[1].rect.x(), 300 - 201.2, 1e-9);
}

TEST_F(LivrePdf, DefaultBookPagesAndSizes) {
    QList<PhotoRecord> photos;
    const LivreProjet p = livreAvecPhotos(&photos);
    SourceUnie source;
    QList<std::tuple<int, int, QString>> progres;
    const LivreResultatPdf r = livreExporterPdf(
        chemin, p, photos, [&](int f, int t, const QString& n) { progres.append({f, t, n}); }, nullptr,
        source.fonction());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.pages, 21);
    ASSERT_EQ(r.tailles.size(), 21);
    // Sizes are those of the written page, in whole points. The cover with its bleed is 401.2 + 6
    // = 407.2 mm, or 1154.27 pt; rounded to 1154 pt that is 407.1 mm. A 206 mm page becomes 584 pt
    // and still reads 206.0.
    EXPECT_EQ(r.tailles[0], QStringLiteral("couverture\u00a0: 407.1 × 206.0 mm"));
    EXPECT_EQ(r.tailles[1], QStringLiteral("page 1\u00a0: 206.0 × 206.0 mm"));
    EXPECT_TRUE(r.avertissements.isEmpty()) << r.avertissements.toStdString();
    // Progress counts filled cells, not distinct photos: b.jpg is on the cover and on page 1, so
    // two photos make three steps.
    ASSERT_EQ(progres.size(), 3);
    EXPECT_EQ(progres[0], std::make_tuple(1, 3, QString("a.jpg")));
    EXPECT_EQ(progres[2], std::make_tuple(3, 3, QString("b.jpg")));
    EXPECT_TRUE(fichiersCaches(dir.path()).isEmpty());
    if (!outils()) GTEST_SKIP() << "poppler-utils absent";
    EXPECT_EQ(pagesPdf(chemin), 21);
    const QList<QSizeF> tailles = taillesPdfinfo(chemin, 21);
    ASSERT_EQ(tailles.size(), 21);
    // The tolerance of 0.6 pt covers the rounding of the page box to whole points, which can move
    // a side by up to half a point.
    EXPECT_NEAR(tailles[0].width(), 1154.27, 0.6);
    EXPECT_NEAR(tailles[0].height(), 583.94, 0.6);
    EXPECT_NEAR(tailles[1].width(), 583.94, 0.6);
    // The product font is embedded for the title.
    EXPECT_TRUE(lancer(outil("pdffonts"), {chemin}).sortie.contains("HankenGrotesk"));
    // The cover is painted to its bleed edge: the back cell's colour at the
    // top-left corner, the front cell's at the top-right one.
    const QImage couverture = pagePdftoppm(chemin, 1, 20);
    ASSERT_FALSE(couverture.isNull());
    // At 20 dpi a pixel is 1.27 mm, so pixel 1 spans about 1.3 to 2.5 mm and lies inside the 3 mm
    // bleed. White paper there would read 255.
    EXPECT_LT(qGray(couverture.pixel(1, 1)), 250);
    EXPECT_LT(qGray(couverture.pixel(couverture.width() - 2, 1)), 250);
}

TEST_F(LivrePdf, SplitCoverAndNoBleed) {
    QList<PhotoRecord> photos;
    LivreProjet p = livreAvecPhotos(&photos);
    p.couverture_a_plat = false;
    SourceUnie source;
    LivreResultatPdf r = livreExporterPdf(chemin, p, photos, {}, nullptr, source.fonction());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.pages, 23);
    // The spine page is 1.2 + 6 = 7.2 mm, or 20.4 pt, written as 20 pt, which is 7.1 mm.
    EXPECT_EQ(r.tailles[1], QStringLiteral("dos\u00a0: 7.1 × 206.0 mm"));  // 20 x 584 pt
    p.couverture_a_plat = true;
    p.fond_perdu_compris = false;
    p.traits_de_coupe = true;
    r = livreExporterPdf(chemin, p, photos, {}, nullptr, source.fonction());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.tailles[1], QStringLiteral("page 1\u00a0: 200.0 × 200.0 mm"));  // 567 pt
    if (!outils()) GTEST_SKIP() << "poppler-utils absent";
    EXPECT_NEAR(taillesPdfinfo(chemin, 2).value(1).width(), 566.93, 0.6);
    // No crop mark without the bleed: page 2 stays white.
    const QImage page = pagePdftoppm(chemin, 3, 25);
    // PDF page 3 is book page 2, since the flat cover comes first. That page is empty, so any dark
    // pixel would be a crop mark.
    ASSERT_FALSE(page.isNull());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) ASSERT_EQ(qGray(page.pixel(x, y)), 255) << x << " " << y;
}

TEST_F(LivrePdf, SizeAskedOfTheSourceAndMeasuredResolution) {
    struct Cas {
        FitMode fit;
        QSize fixe;
        int demande;
        QString avertissement;
    };
    // The side asked for is that of the 100 mm cell at 300 dpi, 1181.1 rounded up to 1182; Fill
    // asks for twice that, to leave pixels for the cropped part. The warning depends on the image
    // received, not on the request: 300 × 25.4 / 100 = 76 falls under 150, while 600 pixels give
    // 152 and pass.
    const Cas cas[] = {
        {Fit, {}, 1182, {}},
        {Fill, {}, 2364, {}},
        {Fill, {400, 300}, 2364,
         QStringLiteral("Résolution mesurée au rendu, page 1, cellule 1\u00a0: 76 ppp utiles, 150 au minimum.")},
        {Fill, {600, 600}, 2364, {}},  // 152 ppp
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.demande);
        LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
        p.photos = {{1, 0, "/absent/a.jpg", "a.jpg"}};
        p.pages[0].cellules = {cellulePdf(10, 10, 100, 100, 0, c.fit)};
        SourceUnie source;
        source.fixe = c.fixe;
        const LivreResultatPdf r = livreExporterPdf(chemin, p, {photoLivre(1, "a.jpg")}, {}, nullptr, source.fonction());
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(source.demandes, QList<int>{c.demande});
        EXPECT_EQ(r.avertissements, c.avertissement);
    }
}

TEST_F(LivrePdf, CropMarksOutsideTheTrimmedPage) {
    if (!outils()) GTEST_SKIP() << "poppler-utils absent";
    LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
    p.traits_de_coupe = true;
    const LivreResultatPdf r = livreExporterPdf(chemin, p, {}, {}, nullptr, {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // 10 pixels per mm: the top-left horizontal mark runs on row 30 (3 mm)
    // from 2 mm to the page edge.
    const QImage page = pagePdftoppm(chemin, 2, 254);
    ASSERT_GE(page.width(), 2060);  // 584 pt: Qt rounds the box to whole points
    // The marks leave a 1 mm gap before the trim line. On the left they cover pixels 0 to 20 with
    // the trim at 30; on the right the trim is at 2030 and the mark runs from 2040 to the edge.
    // The ranges tested stay a little inside these bounds to avoid blurred ends.
    for (int x = 0; x <= 19; ++x) EXPECT_LT(qGray(page.pixel(x, 30)), 128) << x;
    for (int x = 35; x <= 2025; ++x) ASSERT_EQ(qGray(page.pixel(x, 30)), 255) << x;
    for (int x = 2041; x < 2060; ++x) EXPECT_LT(qGray(page.pixel(x, 30)), 128) << x;
    for (int y = 0; y <= 19; ++y) EXPECT_LT(qGray(page.pixel(30, y)), 128) << y;
    // Inside the trimmed page nothing is drawn.
    for (int y = 35; y <= 2025; y += 7) ASSERT_EQ(qGray(page.pixel(1000, y)), 255) << y;
}

TEST_F(LivrePdf, FailuresKeepTheEarlierFile) {
    ASSERT_TRUE(ecrireOctets(chemin, "ancien contenu"));
    QList<PhotoRecord> photos;
    const LivreProjet p = livreAvecPhotos(&photos);
    struct Cas {
        const char* nom;
        int annulerApres;      // requests served before the token is raised between photos
        bool pendantLeRendu;   // raised inside the source
        QString message;
    };
    const Cas cas[] = {
        {"entre deux photos", 1, false, QStringLiteral("Export annulé.")},
        {"pendant le rendu", 0, true, QStringLiteral("Rendu protégé indisponible ou annulé.")},
        {"avant le début", -1, false, QStringLiteral("Export annulé.")},
    };
    // Nothing appears at a new path either.
    CancelToken leve(true);
    EXPECT_EQ(livreExporterPdf(dir.filePath("neuf.pdf"), p, photos, {}, &leve, {}).message, "Export annulé.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("neuf.pdf")));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A negative annulerApres raises the token before the export starts. Neither 0 nor -1 can
        // equal the counter in the progress callback, as it is incremented before the comparison,
        // so in those cases the callback cancels nothing.
        CancelToken jeton(c.annulerApres < 0);
        int servies = 0;
        const SourceImageImpression source = [&](const PhotoRecord&, int cote, QString*, const CancelToken*) {
            // The image returned is valid, yet the export must still stop because the token was
            // raised while it was being made. This path has its own message, distinct from a
            // cancellation seen between photos.
            if (c.pendantLeRendu) jeton.cancel();
            QImage image(cote, cote, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        };
        const LivreResultatPdf r = livreExporterPdf(
            chemin, p, photos,
            [&](int, int, const QString&) {
                if (++servies == c.annulerApres) jeton.cancel();
            },
            &jeton, source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pages, 0);
        EXPECT_EQ(r.message, c.message);
        // A refused export leaves the previous file byte for byte and no temporary file beside it,
        // whichever step stopped it.
        EXPECT_EQ(lireOctets(chemin), "ancien contenu");
        EXPECT_TRUE(fichiersCaches(dir.path()).isEmpty());
    }
}

TEST_F(LivrePdf, CatalogueResourcesGuardTheExport) {
    ASSERT_TRUE(ecrireOctets(chemin, "ancien contenu"));
    Ressources ressources(std::filesystem::path(dir.filePath("ressources").toStdString()));
    ASSERT_TRUE(ressources.liaison);
    QList<PhotoRecord> photos;
    const LivreProjet p = livreAvecPhotos(&photos);
    // The binding changes how an empty image is treated: with it the export fails, whereas for a
    // photo without one the error becomes a warning and the PDF is still written.
    for (PhotoRecord& ph : photos) ph.resources = ressources.liaison;
    SourceUnie unie;
    // A bound photo that renders to nothing stops the export.
    const SourceImageImpression vide = [](const PhotoRecord&, int, QString*, const CancelToken*) { return QImage(); };
    LivreResultatPdf r = livreExporterPdf(chemin, p, photos, {}, nullptr, vide);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Rendu protégé indisponible ou annulé."));
    // Resources changed while the pages are drawn: their own message wins.
    r = livreExporterPdf(
        chemin, p, photos, [&](int fait, int, const QString&) {
            // The change comes after the first of three cells, so the resources were valid at the
            // start and the export has to check them again before it replaces the file.
            if (fait == 1) ressources.avancer();
        },
        nullptr, unie.fonction());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Ressource restaurée modifiée, nouvelle préparation requise"));
    EXPECT_EQ(r.pages, 0);
    EXPECT_EQ(lireOctets(chemin), "ancien contenu");
    EXPECT_TRUE(fichiersCaches(dir.path()).isEmpty());
}

TEST_F(LivrePdf, NarrowSpinePageIsRefused) {
    ASSERT_TRUE(ecrireOctets(chemin, "ancien contenu"));
    struct Cas {
        int pages;
        bool fondPerdu;
        bool aPlat;
        QString message;
    };
    const QString refus = QStringLiteral(
        "Dos trop étroit pour une page séparée (%1 mm) : choisir une couverture à plat ou inclure le fond perdu.");
    // The spine is 0.06 mm per page. Without bleed, 0.12 mm (0.34 pt) and 0.24 mm (0.68 pt) are
    // refused as separate pages, while 0.6 mm is accepted. The bleed adds 6 mm, and a flat cover
    // has no spine page, so both get round the limit.
    const Cas cas[] = {
        {2, false, false, refus.arg("0.12")},
        {4, false, false, refus.arg("0.24")},
        {2, true, false, {}},   // 6.12 mm with the bleed
        {2, false, true, {}},   // one flat page
        {10, false, false, {}}, // 0.6 mm is 1.7 pt
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.pages);
        LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), c.pages);
        p.fond_perdu_compris = c.fondPerdu;
        p.couverture_a_plat = c.aPlat;
        const LivreResultatPdf r = livreExporterPdf(chemin, p, {}, {}, nullptr, {});
        EXPECT_EQ(r.ok, c.message.isEmpty()) << r.message.toStdString();
        EXPECT_EQ(r.message, c.message);
        if (!r.ok) {
            EXPECT_EQ(lireOctets(chemin), "ancien contenu");
            EXPECT_EQ(r.pages, 0);
        } else {
            // A flat cover adds one page, a split one three: back, spine and front.
            EXPECT_EQ(r.pages, c.pages + (c.aPlat ? 1 : 3));
            // A successful export has replaced the old content, so it is put back for the next
            // case to compare against.
            ASSERT_TRUE(ecrireOctets(chemin, "ancien contenu"));
        }
        EXPECT_TRUE(fichiersCaches(dir.path()).isEmpty());
    }
}

TEST_F(LivrePdf, TextsWithoutPhotosAndMissingPhotos) {
    LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
    p.couverture.textes[0].texte = QStringLiteral("Titre du livre");
    p.photos = {{5, 0, "/absent/x.jpg", "x.jpg"}};
    p.pages[0].cellules = {cellulePdf(0, 0, 50, 50, 0)};
    int appels = 0;
    const SourceImageImpression source = [&](const PhotoRecord&, int, QString*, const CancelToken*) {
        ++appels;
        return QImage();
    };
    // The photo has gone from the catalogue: its cell is skipped silently.
    const LivreResultatPdf r =
        livreExporterPdf(chemin, p, {PhotoRecord{}}, [&](int, int, const QString&) { ++appels; }, nullptr, source);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(r.pages, 3);
    // A photo without binding that renders to nothing: its error is a warning.
    const SourceImageImpression echec = [](const PhotoRecord&, int, QString* e, const CancelToken*) {
        *e = QStringLiteral("Fichier introuvable.");
        return QImage();
    };
    const LivreResultatPdf w = livreExporterPdf(chemin, p, {photoLivre(5, "x.jpg")}, {}, nullptr, echec);
    ASSERT_TRUE(w.ok) << w.message.toStdString();
    EXPECT_EQ(w.avertissements, "Fichier introuvable.");
}

TEST_F(LivrePdf, TextSizesAreClamped) {
    if (outil("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils absent";
    LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
    const double tailles[] = {100, 72, 40, 8, 4};
    for (int i = 0; i < 5; ++i) {
        LivreTexte t;
        t.texte = QStringLiteral("Mot%1").arg(i);
        t.taille_pt = tailles[i];
        // Five boxes of 36 mm every 38 mm end at 5 + 152 + 36 = 193, within the 200 mm page, so no
        // word is pushed off it.
        t.rect = QRectF(5, 5 + 38 * i, 190, 36);
        p.pages[0].textes.append(t);
    }
    p.pages[0].textes.append(LivreTexte{});  // empty: nothing printed
    ASSERT_TRUE(livreExporterPdf(chemin, p, {}, {}, nullptr, {}).ok);
    const QString html = QString::fromUtf8(
        lancer(outil("pdftotext"), {"-bbox", "-f", "2", "-l", "2", chemin, "-"}).sortie);
    static const QRegularExpression mot(
        QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Mot(\\d)<"));
    // Each word ends with its index, which files its height in the right slot whatever the output
    // order. A slot left at -1 means the word was not found, and the ASSERT below catches it.
    QList<double> hauteurs(5, -1);
    for (auto it = mot.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        hauteurs[m.captured(3).toInt()] = m.captured(2).toDouble() - m.captured(1).toDouble();
    }
    for (double h : hauteurs) ASSERT_GT(h, 0);
    EXPECT_NEAR(hauteurs[0], hauteurs[1], 0.5);  // 100 pt prints at 72
    EXPECT_NEAR(hauteurs[3], hauteurs[4], 0.5);  // 4 pt prints at 8
    // The unclamped sizes keep their proportions: 72 / 40 = 1.8 and 40 / 8 = 5, tested with some
    // room at 1.5 and 4.
    EXPECT_GT(hauteurs[1], hauteurs[2] * 1.5);
    EXPECT_GT(hauteurs[2], hauteurs[3] * 4);
}

// The whole-file reading the chunked one replaces: the same patterns over
// the file as one Latin-1 text.
LivreRelecturePdf relectureEntiere(const QByteArray& octets) {
    const QString texte = QString::fromLatin1(octets);
    LivreRelecturePdf r;
    // The lookahead keeps /Pages, the page tree node, out of the count. Latin-1 maps each byte to
    // one character, so binary data in the file cannot break the decoding.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)\\b"));
    static const QRegularExpression boite(
        QStringLiteral("/MediaBox\\s*\\[\\s*([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)"));
    // The iterator is advanced in the loop's last clause; without that call hasNext() would stay
    // true and the loop would not end.
    for (auto it = page.globalMatch(texte); it.hasNext(); it.next()) ++r.pages;
    for (auto it = boite.globalMatch(texte); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Keeps the upper right corner as the size, which holds for boxes that start at 0 0 as
        // those in these tests do.
        r.boites.append(QSizeF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return r;
}

TEST(LivreRelecture, ChunksGiveTheWholeFileCounts) {
    QTemporaryDir dir;
    const QString chemin = dir.filePath("p.pdf");
    // Two pages and one /Pages node. The second page has a newline inside its type entry and a
    // 0xA0 byte after the name, which is not a word character and so still ends /Page.
    const QByteArray objets =
        "<< /Type /Page /MediaBox [0 0 1154.27 583.937] >>\n<< /Type /Pages /Kids [] >>\n"
        "<< /Type\n/Page\xa0/MediaBox [ 0 0 20 584 ] >>";
    // The patterns cut at every place around the chunk boundary.
    for (qsizetype decalage = -80; decalage <= 8; ++decalage) {
        SCOPED_TRACE(decalage);
        // At -80 the chunk boundary falls 80 bytes into the objects, just past the first page and
        // the /Pages node; at 8 it falls 8 bytes before them. A match cut in two must be counted
        // once, neither lost nor doubled.
        QByteArray octets(kMorceauRelecture + decalage, ' ');
        octets += objets;
        octets += QByteArray(300, '\n');
        ASSERT_TRUE(ecrireOctets(chemin, octets));
        LivreRelecturePdf lu;
        ASSERT_TRUE(livreRelirePdf(chemin, &lu));
        const LivreRelecturePdf attendu = relectureEntiere(octets);
        EXPECT_EQ(attendu.pages, 2);
        EXPECT_EQ(lu.pages, attendu.pages);
        EXPECT_EQ(lu.boites, attendu.boites);
    }
    // Many chunks: 64 boxes over files much larger than one chunk.
    QByteArray octets;
    // Each filler is longer than the 65536-byte chunk and grows by 13, so the boxes fall at
    // different offsets within the chunks. The width i makes a lost or repeated box visible in the
    // list.
    for (int i = 0; i < 64; ++i) octets += QByteArray(70000 + 13 * i, 'x') + "/Type /Page/MediaBox[0 0 " +
                                           QByteArray::number(i) + " 5.5]";
    ASSERT_TRUE(ecrireOctets(chemin, octets));
    LivreRelecturePdf lu;
    ASSERT_TRUE(livreRelirePdf(chemin, &lu, 65536));
    EXPECT_EQ(lu.pages, 64);
    EXPECT_EQ(lu.boites, relectureEntiere(octets).boites);
    EXPECT_FALSE(livreRelirePdf(dir.filePath("absent.pdf"), &lu));
    // A FIFO at the name is refused at once, never waited on.
    const QString fifo = dir.filePath("fifo.pdf");
    // Opening a FIFO for reading normally blocks until a writer arrives, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(livreRelirePdf(fifo, &lu));
}

}  // namespace
}  // namespace vantorel::print
