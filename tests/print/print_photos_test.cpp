/*
 * Prints photo grids into real PDF files and checks both the reported result and the document
 * itself. The fixture holds a temporary folder and the print settings; a test adjusts the
 * settings, prints through a PDF writer or a QPrinter, then reads the file back with the poppler
 * tools when they are installed. The cases separate what stops a job (cancellation, changed
 * resources, an empty list) from what leaves only a warning (an absent photo, an unusable
 * profile).
 */
#include "print/print_photos.h"

#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QPrinter>

#include "tests/print/print_test_support.h"
#include "tests/support/jpegs_reduits.h"

namespace vantorel::print {
namespace {

using namespace test;

// The names must stay distinct: the caption test expects to find each of them exactly once in the
// text of the PDF.
const char* const kGrillePhotos[] = {"Apple_iPhone_13_Pro_IMG_8568.JPG", "Canon_EOS5D-MIII__K6A7944.JPG",
                                     "Nikon_D90_DSC_0010.JPG", "Olympus_C-5050_PB180005.JPG",
                                     "Pentax_xist_DL_IMGP6675.JPG"};

// Ids start at 1 and the five files are reused in turn, so a list of 13 holds the same picture
// several times under different ids.
QList<PhotoRecord> grillePhotos(int n) {
    QList<PhotoRecord> photos;
    for (int i = 0; i < n; ++i)
        photos << photoDe(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + kGrillePhotos[i % 5], i + 1);
    return photos;
}

// The same photos reduced to a long side of 1024, for cases whose refusals
// and cancellations do not depend on the photos' size.
QList<PhotoRecord> grillePhotosReduites(int n) {
    QList<PhotoRecord> photos;
    for (int i = 0; i < n; ++i)
        photos << photoDe(testsupport::jpegReduit(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + kGrillePhotos[i % 5]), i + 1);
    return photos;
}

// The first photo stands for the whole set when deciding whether the tests can run.
bool grilleMateriel() { return QFileInfo::exists(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + kGrillePhotos[0]); }

// The dash makes pdftotext write to its standard output. An empty string comes back when the tool
// is absent, so callers check for the tool before they count words.
QString grilleTexte(const QString& pdf) {
    const QString pdftotext = outil("pdftotext");
    if (pdftotext.isEmpty()) return {};
    return QString::fromUtf8(lancer(pdftotext, {pdf, "-"}).sortie);
}

// The settings belong to the fixture, so gtest's new instance for each test starts again from the
// values given in SetUp.
class GrilleImpression : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps gtest from running the test body.
    void SetUp() override {
        if (!grilleMateriel()) GTEST_SKIP() << "test photos absent";
        ASSERT_TRUE(dossier.isValid());
        settings.layout = TwoByTwo;
        settings.dpi = 300;
    }
    // The writer takes its resolution from the settings, so the two agree. It is destroyed on
    // return, which finishes the PDF before a test reads it. Note that the cancel token comes
    // before the progress callback here, in the reverse order of printPhotos.
    PrintResult imprimer(const QString& pdf, const QList<PhotoRecord>& photos, const CancelToken* cancel = nullptr,
                         const ProgressionImpression& progression = {}) {
        QPdfWriter w(pdf);
        w.setResolution(settings.dpi);
        w.setCreator("Ardelune Studio");
        return printPhotos(w, photos, settings, progression, cancel);
    }
    QTemporaryDir dossier;
    PrintSettings settings;
};

TEST_F(GrilleImpression, FivePhotosTwoByTwoWithTitleAndCaptions) {
    settings.title = "Tirage";
    settings.captions = true;
    settings.sharpen = 40;
    const QString pdf = dossier.filePath("tirage.pdf");
    std::vector<int> faits;
    // The count passed to the callback starts at 1, hence the - 1 to find the name; photos are
    // reported in list order.
    const PrintResult r = imprimer(pdf, grillePhotos(5), nullptr, [&](int fait, int total, const QString& nom) {
        EXPECT_EQ(total, 5);
        EXPECT_EQ(nom, QString(kGrillePhotos[fait - 1]));
        faits.push_back(fait);
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Four photos fit on a page, so the fifth opens a second one.
    EXPECT_EQ(r.pages, 2);
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    EXPECT_EQ(faits, (std::vector<int>{1, 2, 3, 4, 5}));
    if (outil("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(pagesPdf(pdf), 2);
    const QString texte = grilleTexte(pdf);
    // The title is repeated on both pages, whereas a caption appears once, under its own photo.
    EXPECT_EQ(texte.count("Tirage"), 2) << texte.toStdString();
    for (const char* nom : kGrillePhotos) EXPECT_EQ(texte.count(nom), 1) << nom << "\n" << texte.toStdString();
}

TEST_F(GrilleImpression, AQPrinterInPdfOutputFormat) {
    const QString pdf = dossier.filePath("imprimante.pdf");
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(pdf);
    imprimante.setResolution(150);
    settings.layout = OnePerPage;
    settings.fit = Fill;
    // The value 1 asks for landscape, as the page layout read back below confirms.
    settings.orientation = 1;
    settings.margin = 80;
    const PrintResult r = printPhotos(imprimante, grillePhotos(2), settings, {}, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // One photo a page, so two photos give two pages.
    EXPECT_EQ(r.pages, 2);
    // The margin is applied as 50 mm, the page turned.
    const QPageLayout mise = imprimante.pageLayout();
    EXPECT_EQ(mise.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(mise.margins(QPageLayout::Millimeter).left(), 50, 0.5);
    // The skip comes after the checks on the printer's own layout, which need no outside tool and
    // have already run.
    if (outil("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(pagesPdf(pdf), 2);
    // 842 points is the 297 mm side of an A4 page (297 / 25.4 × 72). The number shows up whichever
    // way the page is turned, so the orientation is checked on the layout above.
    EXPECT_TRUE(champPdf(pdf, "Page size").contains("842")) << champPdf(pdf, "Page size").toStdString();
}

TEST_F(GrilleImpression, MissingPhotosRefusalsAndCancel) {
    // Makes the reduced copies first, so that a failed reduction stops the test here and is not
    // mistaken later for a missing photo.
    for (const char* nom : kGrillePhotos)
        ASSERT_FALSE(testsupport::jpegReduit(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + nom).isEmpty()) << nom;
    const QString pdf = dossier.filePath("refus.pdf");
    // An absent file with no bound resources does not stop the job: its place on the page gets a
    // notice and the result carries a warning.
    QList<PhotoRecord> avecAbsente = grillePhotosReduites(1);
    avecAbsente << photoDe(dossier.filePath("absente.jpg"), 9);
    PrintResult r = imprimer(pdf, avecAbsente);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 1);
    EXPECT_FALSE(r.warning.isEmpty());
    if (!outil("pdftotext").isEmpty()) EXPECT_EQ(grilleTexte(pdf).count("aperçu indisponible"), 1);

    Ressources ressources(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(ressources.liaison);
    QList<PhotoRecord> liee = grillePhotosReduites(1);
    // The same absent file, now bound to resources, is refused outright: there is no notice in its
    // place and no page is counted.
    liee << photoDe(dossier.filePath("absente.jpg"), 9, ressources.liaison);
    r = imprimer(pdf, liee);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Rendu protégé indisponible ou annulé.");
    EXPECT_EQ(r.pages, 0);

    CancelToken jeton;
    // The token is cancelled from inside the callback after the second photo, while three are
    // still to come, so the job has to notice it between photos.
    r = imprimer(pdf, grillePhotosReduites(5), &jeton, [&](int fait, int, const QString&) {
        if (fait == 2) jeton.cancel();
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Impression annulée.");

    // The resources change during the job.
    int vus = 0;
    // The photos are all bound to the resources as they are now. The callback changes these after
    // the first photo, and the count staying at 1 shows that the second one was never reported as
    // done.
    QList<PhotoRecord> liees = grillePhotosReduites(3);
    for (PhotoRecord& p : liees) p.resources = ressources.liaison;
    r = imprimer(pdf, liees, nullptr, [&](int, int, const QString&) {
        if (++vus == 1) ressources.avancer();
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_EQ(vus, 1);

    struct Case {
        PageLayoutMode layout;
        int photos;
        QString message;
    };
    // Each case has a single reason to be refused: the free layout comes with photos, and the
    // empty list with a layout that is otherwise accepted.
    const Case cases[] = {{Free, 2, "Mise en page libre : utiliser l'impression des cellules."},
                          {TwoByTwo, 0, "Aucune photo à imprimer."}};
    for (const Case& c : cases) {
        settings.layout = c.layout;
        r = imprimer(pdf, grillePhotosReduites(c.photos));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
    }
}

// A printer profile that Qt cannot read (LUT-based) is applied to the
// printed page: a red photo prints as the profile's green.
TEST_F(GrilleImpression, ALutPrinterProfileReachesThePage) {
    // Checked at the start because the whole test rests on turning the page back into pixels.
    if (outil("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const QString profil = dossier.filePath("imprimante.icc");
    ASSERT_TRUE(ecrireProfilEchange(profil));
    const QString rouge = dossier.filePath("rouge.png");
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(img.save(rouge));
    settings.layout = OnePerPage;
    settings.icc = profil;
    const QString pdf = dossier.filePath("profil.pdf");
    const PrintResult r = imprimer(pdf, {photoDe(rouge, 1)});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // An empty warning shows that the profile was accepted; a refused one would be named here and
    // the page printed in sRGB.
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    // A resolution of 20 dpi is enough to read one flat colour and keeps the image small. pdftoppm
    // adds the page number to the given prefix, hence page-1.png.
    ASSERT_EQ(lancer(outil("pdftoppm"), {"-r", "20", "-png", pdf, dossier.filePath("page")}).code, 0);
    const QImage page(dossier.filePath("page-1.png"));
    ASSERT_FALSE(page.isNull());
    // The centre of the page lies well inside the single photo, away from margins and blended
    // edges.
    const QRgb centre = page.pixel(page.width() / 2, page.height() / 2);
    EXPECT_LE(qRed(centre), 16);
    EXPECT_GE(qGreen(centre), 240);
    EXPECT_LE(qBlue(centre), 16);
}

TEST_F(GrilleImpression, AnUnusableProfileIsAWarningAndTheContactSheetLayout) {
    // The profile is never created, yet the job must succeed and only report it.
    settings.icc = dossier.filePath("absent.icc");
    settings.layout = ContactSheet;
    // Neither value can be used as given. Two pages for 13 photos mean between 7 and 12 cells a
    // page, whereas 20 rows of even one column would hold them all on a single page.
    settings.cols = 0;
    settings.rows = 20;
    settings.captions = true;
    int demandes = 0;
    // The contact sheet asks this resolver for its pictures. Counting the calls shows one request
    // for each of the 13 photos, including those that share a file.
    settings.resolveurApercuFidele = [&](const PhotoRecord&, int taille) {
        ++demandes;
        QImage img(taille, taille * 2 / 3, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        return img;
    };
    const QString pdf = dossier.filePath("planche.pdf");
    const PrintResult r = imprimer(pdf, grillePhotos(13));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(demandes, 13);
    // The warning gives the file name without its folder and says which colour space was used
    // instead.
    EXPECT_EQ(r.warning, "Profil ICC ignoré (profil d'impression RGB attendu) : absent.icc. Impression en sRGB.");
}

}  // namespace
}  // namespace vantorel::print
