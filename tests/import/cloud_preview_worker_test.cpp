/*
 * Runs the preview of a cloud library against small libraries written on the fly and checks the
 * proposals, the photo count, the signals and the error text. The fixture builds a catalogue and a
 * library that share exactly one photo, so a single run shows both a match and a refusal. run() is
 * called directly on the test's thread, so the report can be read as soon as it returns. With a
 * catalogue the worker reports on the catalogue's photos; without one it counts the library's
 * photos and proposes nothing.
 */
#include "import/cloud_preview_worker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/catalog.h"
#include "tests/import/import_test_support.h"
#include "tests/import/lightroom/cloud_fixture.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using lrcat::testcloud::Document;

const fs::path kJpegsApercu = fs::path(ARL_TESTDATA_DIR) / "jpeg";

class ApercuCloud : public testing::Test {
protected:
    void SetUp() override {
        arl_import::application();
        ASSERT_TRUE(dossier.isValid());
        racine = dossier.path().toStdString();
        std::string erreur;
        catalogue = Catalog::open((racine / "cible.vtcat").string(), &erreur);
        ASSERT_TRUE(catalogue) << erreur;
        // Two photos of the catalogue: one the library holds, one it does not.
        fs::create_directories(racine / "originaux");
        // The first photo has the same name and capture time as asset a1 below, written in the
        // catalogue's date form rather than the EXIF one. The second has no counterpart in the
        // library.
        for (const auto& [nom, source, date] :
             {std::tuple{"DSC_0010.JPG", "Nikon_D90_DSC_0010.JPG", "2021-06-25T10:35:42"},
              std::tuple{"_MG_0633.JPG", "Canon_EOS_RP__MG_0633.JPG", "2020-02-18T08:55:53"}}) {
            fs::copy_file(kJpegsApercu / source, racine / "originaux" / nom);
            PhotoRecord r;
            r.file_path = SharedText((racine / "originaux" / nom).string());
            r.file_name = SharedText(nom);
            r.captured_at = SharedText(date);
            ASSERT_TRUE(catalogue->addPhoto(r, &erreur)) << erreur;
        }
        const std::string xmp = lrcat::testcloud::xmpNonApplique();
        mcat = lrcat::testcloud::ecrireBibliotheque(
            racine / "Bibliotheque.lrlibrary",
            {{"a1", "asset", "image", lrcat::testcloud::assetExif("DSC_0010.JPG", "2021:06:25 10:35:42", xmp)},
             {"a2", "asset", "image", lrcat::testcloud::assetExif("IMG_9999.JPG", "2019:01:01 10:00:00", xmp)},
             {"a3", "asset", "image", lrcat::testcloud::assetExif("IMG_9998.JPG", "2019:01:01 10:00:01", xmp)}});
    }
    QString source() const { return QString::fromStdString(mcat.string()); }

    // Declared first and so destroyed last: the catalogue is closed before its folder is deleted.
    QTemporaryDir dossier;
    fs::path racine;
    fs::path mcat;
    std::unique_ptr<Catalog> catalogue;
};

// With the catalogue: the proposals of the library, nothing written.
TEST_F(ApercuCloud, ProposesOnAReadOnlyConnection) {
    std::string erreur;
    // Taken before the run and compared after it, to show that the preview leaves the catalogue's
    // data unchanged.
    const std::string avant = catalogue->logicalDataDigest(&erreur);
    CloudPreviewWorker w(source(), catalogue.get());
    QSignalSpy fini(&w, &CloudPreviewWorker::finished);
    QSignalSpy avance(&w, &CloudPreviewWorker::progress);
    w.run();
    EXPECT_EQ(fini.count(), 1);
    EXPECT_EQ(w.error, "");
    // Two different counts: the library holds 3 photos, while the report has one entry for each of
    // the 2 catalogue photos. Assets a2 and a3 therefore never appear in it.
    EXPECT_EQ(w.photoCount, 3);
    ASSERT_EQ(w.report.photos.size(), 2u);
    EXPECT_EQ(w.report.proposed, 1);
    EXPECT_EQ(w.report.refusedOrFailed, 1);
    for (const auto& p : w.report.photos) {
        const bool nikon = p.label == "DSC_0010.JPG";
        EXPECT_EQ(p.status, nikon ? "proposed" : "refused") << p.label;
        EXPECT_EQ(p.error, nikon ? "" : "Aucune identité Lightroom prouvée") << p.label;
    }
    EXPECT_TRUE(w.report.textReportPath.empty()) << "no report saved";
    EXPECT_FALSE(avance.isEmpty());
    EXPECT_EQ(catalogue->logicalDataDigest(&erreur), avant);
    EXPECT_TRUE(catalogue->developHistory(1, 10).empty());
}

// Without a catalogue (the snapshot mode) only the photos are counted; a
// cancel during the copy stops with the copy's own text and no proposal.
TEST_F(ApercuCloud, BareCountAndCancellation) {
    {
        CloudPreviewWorker w(source(), nullptr);
        w.run();
        EXPECT_EQ(w.error, "");
        EXPECT_EQ(w.photoCount, 3);
        EXPECT_TRUE(w.report.photos.empty());
    }
    {
        CloudPreviewWorker w(source(), catalogue.get());
        QSignalSpy fini(&w, &CloudPreviewWorker::finished);
        // Cancelled as soon as the copy reports its first step.
        QObject::connect(&w, &CloudPreviewWorker::progress, &w, [&w] { w.cancelRequested.store(true); },
                         Qt::DirectConnection);
        w.run();
        // A cancelled run still emits finished once, so whoever waits for it is released. The
        // count stays at 0 because the library was never read through.
        EXPECT_EQ(fini.count(), 1);
        EXPECT_EQ(w.error, "Lecture interrompue");
        EXPECT_EQ(w.photoCount, 0);
        EXPECT_TRUE(w.report.photos.empty());
    }
    {
        // A library with no photos: a proposal run over nothing.
        const fs::path vide = lrcat::testcloud::ecrireBibliotheque(racine / "Vide.lrlibrary", {});
        // An empty library is not an error. The report still covers the catalogue's 2 photos, with
        // nothing proposed for either.
        CloudPreviewWorker w(QString::fromStdString(vide.string()), catalogue.get());
        w.run();
        EXPECT_EQ(w.error, "");
        EXPECT_EQ(w.photoCount, 0);
        EXPECT_EQ(w.report.total, 2);
        EXPECT_EQ(w.report.proposed, 0);
    }
}

}  // namespace
}  // namespace vantorel
