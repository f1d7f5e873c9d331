/*
 * Runs the real program with --bench-catalog through testbanc::lancer and compares its exit code
 * and standard output. Timings vary from run to run, so they are matched as digits, while the row
 * counts in parentheses are fixed by the synthetic photos. The last test calls the count parser
 * and the photo maker directly, with no process. Both program tests create the temporary folder
 * before the run, because the final emptiness check throws on a path that does not exist.
 */
#include "app/bench_catalog.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>

#include "app/startup.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

TEST(BenchCatalog, ProgramLinesAndCountsForThreePhotos) {
    testdecode::TempFolder racine;
    const testbanc::Dossiers d{racine.path() / "home", racine.path() / "tmp", racine.path()};
    std::filesystem::create_directories(d.home);
    std::filesystem::create_directories(d.tmp);
    const testbanc::Execution r = testbanc::lancer({"--bench-catalog", "3"}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    // Ratings 1, 2, 3: one photo of 3 stars or more; labels red, yellow,
    // green; no ISO of 6400 or more.
    const QRegularExpression attendu(QStringLiteral(
        "^# Ardelune --bench-catalog : N = 3 photos\n"
        "# valeurs en millisecondes\n"
        "insertion: \\d+  \\(\\d+\\.\\d us/photo\\)\n"
        "metadonnees_sous_ensemble: \\d+\n"
        "ouverture: \\d+\n"
        "listPhotos_toutes: \\d+  \\(3\\)\n"
        "filtre_note_sup3: \\d+  \\(1\\)\n"
        "filtre_libelle: \\d+  \\(0\\)  \\[color_label sans index\\]\n"
        "recherche_texte: \\d+  \\(0\\)  \\[LIKE non indexable\\]\n"
        "collection_intelligente: \\d+  \\(0\\)\n"
        "motscles_lot_1000: \\d+\n$"));
    EXPECT_TRUE(attendu.match(QString::fromStdString(r.out)).hasMatch()) << r.out;
    EXPECT_TRUE(testbanc::vide(d.tmp));  // the catalogue went with its folder
}

// A count that is not a number means 100,000 photos: the counts of each query.
TEST(BenchCatalog, ProgramHundredThousandPhotosWhenTheCountIsNotANumber) {
    testsupport::TempDir racine;  // in memory when it can: 15,000 single-row commits
    const testbanc::Dossiers d{racine.path() / "home", racine.path() / "tmp", racine.path()};
    std::filesystem::create_directories(d.home);
    std::filesystem::create_directories(d.tmp);
    const testbanc::Execution r = testbanc::lancer({"--bench-catalog", "abc"}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("# Ardelune --bench-catalog : N = 100000 photos\n", 0), 0u) << r.out;
    const struct {
        const char* nom;
        const char* compte;
    } comptes[] = {{"listPhotos_toutes", "(100000)"},     {"filtre_note_sup3", "(3000)"},
                   {"filtre_libelle", "(1000)"},          {"recherche_texte", "(1000)"},
                   {"collection_intelligente", "(26000)"}};
    for (const auto& c : comptes) {
        SCOPED_TRACE(c.nom);
        const std::string ligne = testbanc::ligneDe(r.out, c.nom);
        // The closing parenthesis is part of the searched text, so "(1000)" cannot match a line
        // that ends in "(100000)".
        EXPECT_NE(ligne.find(std::string("  ") + c.compte), std::string::npos) << ligne;
    }
    // This line carries no count, so only its presence is checked: ligneDe gives an empty string
    // for an absent measure.
    EXPECT_NE(testbanc::ligneDe(r.out, "motscles_lot_1000"), "");
    EXPECT_TRUE(testbanc::vide(d.tmp));
}

TEST(BenchCatalog, PhotoCountAndSyntheticPhotos) {
    const struct {
        const char* valeur;
        long long n;
    } comptes[] = {{"3", 3}, {"0", 0}, {"-5", -5}, {"abc", 100000}, {"", 100000}, {"12x", 100000}};
    // The whole text must be a number: "12x" falls back to 100000 and not to 12. Zero and negative
    // numbers are numbers, so they come back unchanged and are not replaced by the default.
    for (const auto& c : comptes) {
        SCOPED_TRACE(c.valeur);
        EXPECT_EQ(demarrage::nombrePhotosBancCatalogue(QString::fromUtf8(c.valeur)), c.n);
    }

    const PhotoRecord premiere = demarrage::photoSynthetique(0);
    EXPECT_EQ(premiere.file_path, "/synthetique/0/IMG_000000.ARW");
    EXPECT_EQ(premiere.captured_at, "2015-01-01T00:00:00");
    EXPECT_EQ(premiere.camera_model, "ILCE-7CR");
    EXPECT_EQ(premiere.iso, 100);
    // The fields follow from the index: 123457 / 1000 gives folder 123, and the size is 20,000,000
    // + 123,457 bytes. A change to these formulas also moves the counts expected from the
    // 100,000-photo run if it touches a field that the queries filter on.
    const PhotoRecord p = demarrage::photoSynthetique(123457);
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.file_name, "IMG_123457.ARW");
    EXPECT_EQ(p.file_path, "/synthetique/123/IMG_123457.ARW");
    EXPECT_EQ(p.ext, "arw");
    EXPECT_EQ(p.file_size, 20123457);
    EXPECT_EQ(p.captured_at, "2022-10-21T01:52:00");
    EXPECT_EQ(p.camera_make, "Canon");
    EXPECT_EQ(p.camera_model, "EOS R6");
    EXPECT_EQ(p.lens, "FE 24-70mm");
    EXPECT_EQ(p.iso, 200);
    EXPECT_FLOAT_EQ(p.aperture, 2.8f);
    EXPECT_FLOAT_EQ(p.shutter, 0.005f);
    EXPECT_EQ(p.focal_len, 50);
    EXPECT_EQ(p.width, 6000);
    EXPECT_EQ(p.height, 4000);
    EXPECT_EQ(p.orientation, 1);
}

}  // namespace
}  // namespace vantorel
