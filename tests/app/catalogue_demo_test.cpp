// The demonstration catalogue maker: it catalogues copies of the photos, made
// once beside the catalogue, and never writes into the folders it is given.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <set>
#include <string>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testdecode::TempFolder;

// Lists entries at every depth, folders included, as paths relative to the given folder. The
// sorted set removes the iterator's unspecified order, so two listings compare with ==. A missing
// folder gives the same empty set as an empty one, and only names are compared, not contents.
std::set<std::string> demoContenu(const fs::path& dossier) {
    std::set<std::string> noms;
    if (!fs::is_directory(dossier)) return noms;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) noms.insert(fs::relative(e.path(), dossier).string());
    return noms;
}

// Returns the program's exit code, or -1 when it doesn't start, crashes or runs past two minutes,
// so a caller expecting 0 fails in each of those cases.
int demoLancer(const QStringList& args) {
    QProcess p;
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_DEMO_BINARY), args);
    if (!p.waitForFinished(120000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(CatalogueDemo, CataloguesCopiesMadeOnceAndLeavesTheSourcesAlone) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    // Read-only sources, as the shared test material is: a RAW, a JPEG and a
    // text file that is no photo.
    const fs::path sources = dir.path() / "partage";
    for (const auto& [sous, nom] : {std::pair<const char*, const char*>{"raw", "colorchart.dng"},
                                    {"jpeg", "Nikon_D90_DSC_0010.JPG"},
                                    {"jpeg", "SOURCE.md"}}) {
        // The jpeg folder comes up twice in the list; create_directories accepts one that already
        // exists.
        fs::create_directories(sources / sous);
        fs::copy_file(testdecode::testdata() / sous / nom, sources / sous / nom);
        fs::permissions(sources / sous / nom, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // Taken before the first run, so both passes are compared with the untouched sources.
    const std::set<std::string> avant = demoContenu(sources);
    const fs::path demo = dir.path() / "build" / "demo";
    fs::create_directories(demo);
    const QStringList args = {QString::fromStdString((demo / "demo.vtcat").string()),
                              QString::fromStdString((sources / "raw").string()),
                              QString::fromStdString((sources / "jpeg").string() + "/")};
    // The second pass meets the catalogue and copies left by the first and must give the same
    // listing and the same two photos.
    for (int passe = 0; passe < 2; ++passe) {
        SCOPED_TRACE(passe);
        ASSERT_EQ(demoLancer(args), 0);
        EXPECT_EQ(demoContenu(sources), avant) << "nothing written beside the sources";
        EXPECT_EQ(demoContenu(demo / "photos"),
                  (std::set<std::string>{"raw", "raw/colorchart.dng", "jpeg", "jpeg/Nikon_D90_DSC_0010.JPG"}));
        std::string erreur;
        auto catalogue = Catalog::open((demo / "demo.vtcat").string(), &erreur);
        ASSERT_TRUE(catalogue) << erreur;
        const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter{});
        ASSERT_EQ(photos.size(), 2u) << "the second run adds nothing";
        for (const PhotoRecord& p : photos) {
            const fs::path chemin(p.file_path.str());
            // Two steps up from photos/raw/colorchart.dng is photos, so each catalogued path must
            // be a copy and not a source.
            EXPECT_EQ(chemin.parent_path().parent_path(), demo / "photos") << chemin;
            // A sidecar can be written beside the copy.
            EXPECT_NE(fs::status(chemin).permissions() & fs::perms::owner_write, fs::perms::none) << chemin;
            // The last two parts of the copy's path, such as raw/colorchart.dng, lead back to its
            // source.
            EXPECT_EQ(fs::file_size(chemin), fs::file_size(sources / chemin.parent_path().filename() / chemin.filename()));
        }
    }
}

}  // namespace
}  // namespace vantorel
