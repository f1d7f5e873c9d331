/*
 * Runs generateContactSheet end to end into a temporary folder and checks the result it returns,
 * the PDF it publishes and what it leaves behind after a failure. The fixture's settings carry a
 * preview resolver that paints an image in memory, counts its calls and can be told to return
 * nothing. Tests change those settings and call the generator again, so later steps of a test
 * depend on earlier ones. The failure test plants an older PDF under the output name and compares
 * its bytes after the failed exports that follow.
 */
#include "print/contact_sheet.h"

#include <gtest/gtest.h>

#include "tests/print/print_test_support.h"

namespace vantorel::print {
namespace {

using namespace test;

const QString kPlancheJpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG");

// The copies share one image path and differ by the number passed, which starts at 1. The same
// liaison, null by default, goes to every copy.
QList<PhotoRecord> plancheCopies(int n, std::shared_ptr<const resources::CatalogResources> liaison = nullptr) {
    QList<PhotoRecord> photos;
    for (int i = 0; i < n; ++i) photos << photoDe(kPlancheJpeg, i + 1, liaison);
    return photos;
}

class PlancheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // unusable folder.
        ASSERT_TRUE(dossier.isValid());
        reglages.title = "";
        // Only the path is set here. The folder does not exist yet, so a successful export has to
        // create it and a refused one can be seen not to.
        reglages.outputDir = dossier.filePath("sorties/planches");
        reglages.fileName = "planche-contact.pdf";
        // A cached preview stands in for the faithful preview cache.
        reglages.resolveurApercuFidele = [this](const PhotoRecord&, int taille) {
            // Counted before the absence check, so a request that gets a null image still counts.
            // A size of 300 gives a 300 by 200 image.
            ++demandes;
            if (apercuAbsent) return QImage();
            QImage img(taille, taille * 2 / 3, QImage::Format_RGB32);
            img.fill(QColor(40, 120, 160));
            return img;
        };
    }
    QTemporaryDir dossier;
    ContactSheetSettings reglages;
    int demandes = 0;
    bool apercuAbsent = false;
};

TEST_F(PlancheTest, ThirtyOnePhotosGiveTwoPages) {
    // Two pages for 31 photos means the default grid holds from 16 to 30 photos a page.
    const ContactSheetResult r = generateContactSheet(plancheCopies(31), reglages, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(demandes, 31);
    EXPECT_EQ(r.path, dossier.filePath("sorties/planches/planche-contact.pdf"));
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(fichiersCaches(reglages.outputDir).isEmpty());
    // The skip comes after the checks that need no outside tool, so those still count on a machine
    // without pdfinfo.
    if (outil("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(pagesPdf(r.path), 2);
    EXPECT_EQ(champPdf(r.path, "Creator"), "Ardelune Studio");
    EXPECT_EQ(champPdf(r.path, "Title"), "");
    // A4 (Qt writes whole points).
    EXPECT_TRUE(champPdf(r.path, "Page size").startsWith("595 x 842")) << champPdf(r.path, "Page size").toStdString();
}

TEST_F(PlancheTest, GridClampsAndPreviewsWithoutResolver) {
    if (!QFileInfo::exists(kPlancheJpeg)) GTEST_SKIP() << "test photo absent";
    struct Case {
        int cols, rows, photos, pages;
    };
    // Zero by zero becomes one cell, hence two pages for two photos. Twenty columns and one row
    // would hold 13 photos on one page, so two pages show that the columns were cut to 12 or
    // fewer. Likewise 145 photos would fit in 20 by 20, but not in 12 by 12, which holds 144.
    const Case cases[] = {{0, 0, 2, 2}, {20, 20, 145, 2}, {20, 1, 13, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        reglages.cols = c.cols;
        reglages.rows = c.rows;
        const ContactSheetResult r = generateContactSheet(plancheCopies(c.photos), reglages, nullptr);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.pages, c.pages);
    }
    // No resolver: the photo file itself.
    reglages.cols = 2;
    reglages.rows = 1;
    reglages.title = "Ardelune Studio";
    reglages.resolveurApercuFidele = {};
    const ContactSheetResult r = generateContactSheet(plancheCopies(2), reglages, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 1);
}

TEST_F(PlancheTest, FailuresPublishNothing) {
    ContactSheetResult r = generateContactSheet({}, reglages, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Aucune photo à imprimer.");
    // An empty list is refused before the output folder is made.
    EXPECT_FALSE(QFileInfo::exists(reglages.outputDir));

    ASSERT_TRUE(QDir().mkpath(reglages.outputDir));
    const QString ancien = QDir(reglages.outputDir).filePath("planche-contact.pdf");
    // The content only has to be recognisable, since it is compared byte for byte and never opened
    // as a PDF.
    const QByteArray contenu = "%PDF-1.4 une planche plus ancienne %%EOF";
    ASSERT_TRUE(ecrireOctets(ancien, contenu));

    Ressources ressources(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(ressources.liaison);
    // A bound photo whose protected preview fails.
    apercuAbsent = true;
    QList<PhotoRecord> photos = plancheCopies(2);
    photos << photoDe(dossier.filePath("absente.jpg"), 7, ressources.liaison);
    r = generateContactSheet(photos, reglages, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Aperçu protégé indisponible.");
    EXPECT_EQ(r.pages, 0);
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_EQ(lireOctets(ancien), contenu);
    EXPECT_TRUE(fichiersCaches(reglages.outputDir).isEmpty());

    // The same missing preview without resources: a placeholder.
    photos.last().resources = nullptr;
    // This export succeeds and replaces the older file, which is why that file is written again
    // before the table below. One placeholder in the text means the two other photos were drawn
    // without it.
    r = generateContactSheet(photos, reglages, nullptr);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    if (!outil("pdftotext").isEmpty())
        EXPECT_EQ(QString::fromUtf8(lancer(outil("pdftotext"), {ancien, "-"}).sortie).count("aperçu indisponible"), 1);
    ASSERT_TRUE(ecrireOctets(ancien, contenu));
    apercuAbsent = false;

    struct Case {
        const char* nom;
        // Called from inside the resolver, so the change happens once the export is under way.
        // When empty, nothing happens during the export.
        std::function<void(const CancelToken&)> pendant;
        bool leveAvant;
        QString message;
    };
    CancelToken jeton;
    // A cancel raised while a bound photo's preview is being made is reported with the preview
    // message, not with the one for a cancel raised beforehand.
    const Case cases[] = {
        {"annulé avant", {}, true, "Export annulé."},
        {"ressources changées", [&](const CancelToken&) { ressources.avancer(); }, false,
         "Ressource restaurée modifiée, nouvelle préparation requise"},
        {"annulé pendant", [&](const CancelToken&) { jeton.cancel(); }, false, "Aperçu protégé indisponible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        // The token is shared by the cases. Without the reset, the second case would start already
        // cancelled by the first.
        jeton.reset();
        if (c.leveAvant) jeton.cancel();
        reglages.resolveurApercuFidele = [&](const PhotoRecord&, int taille) {
            if (c.pendant) c.pendant(jeton);
            QImage img(taille, taille, QImage::Format_RGB32);
            img.fill(Qt::gray);
            return img;
        };
        r = generateContactSheet(plancheCopies(3, ressources.liaison), reglages, &jeton);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(lireOctets(ancien), contenu);
        EXPECT_TRUE(fichiersCaches(reglages.outputDir).isEmpty());
    }

    // A folder that cannot be made.
    ASSERT_TRUE(ecrireOctets(dossier.filePath("fichier"), "x"));
    reglages.outputDir = dossier.filePath("fichier/sous-dossier");
    r = generateContactSheet(plancheCopies(1), reglages, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Dossier de destination inaccessible : " + reglages.outputDir);
}

}  // namespace
}  // namespace vantorel::print
