/*
 * Checks which record acquire() serves for an id or a path, and how composer() and
 * reglagesEffectifs() mix a look's settings into a photo's. The cache tests compare pointers,
 * since an equal pointer shows that the same record was served again, and they set file times by
 * hand to control when a file counts as changed. The compose tests use small looks with round
 * numbers, so that the expected results can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/looks/look_cache.h"
#include "engine/model/develop_json.h"
#include "tests/catalog/resources/resources_fixture.h"

namespace vantorel::engine::looks {
namespace {

namespace fs = std::filesystem;

// An offset of whole seconds makes the new time differ from the previous one even where file times
// are coarse.
void toucher(const fs::path& p, int secondes) {
    fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(secondes));
}

TEST(LookCache, BuiltInsFilesAndCopies) {
    EXPECT_EQ(acquire(""), nullptr);
    const auto a = acquire(kIdArdelune);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, acquire(kIdArdelune));
    EXPECT_EQ(a->nom, kNomArdelune);
    const auto rgb = acquire(kIdArdeluneRgb);
    ASSERT_NE(rgb, nullptr);

    testres::TempDir tmp;
    // A user copy of the built-in RGB look under another name is served as
    // the built-in record.
    ProfilLookDonnees copie = *rgb;
    copie.nom = "Ma copie";
    const fs::path f = tmp.path() / "copie.json";
    testres::writeFile(f, ecrireJson(copie));
    EXPECT_EQ(acquire(f.string()), rgb);
    EXPECT_TRUE(estCopieDuProfilArdeluneRgb(copie));
    // One changed table value is enough to stop being a copy, while the changed name above was
    // not.
    copie.table.donnees[40] += 0.5f;
    EXPECT_FALSE(estCopieDuProfilArdeluneRgb(copie));
    testres::writeFile(f, ecrireJson(copie));
    // This path was already served as the built-in record, so the rewritten file needs a clearly
    // different time to be read again.
    toucher(f, 5);
    const auto propre = acquire(f.string());
    ASSERT_NE(propre, nullptr);
    EXPECT_NE(propre, rgb);
    EXPECT_EQ(propre->nom, "Ma copie");

    // Same size and time: the cached record stays; a new time reads again.
    const auto t = fs::last_write_time(f);
    std::string texte = testres::readFile(f);
    // Both names are eight bytes long, so the size stays the same; t was taken before the write so
    // that it can be put back after it.
    texte.replace(texte.find("Ma copie"), 8, "Ma cop1e");
    testres::writeFile(f, texte);
    fs::last_write_time(f, t);
    EXPECT_EQ(acquire(f.string()), propre);
    toucher(f, 10);
    EXPECT_EQ(acquire(f.string())->nom, "Ma cop1e");

    // Not a look: null until it changes.
    const fs::path mauvais = tmp.path() / "mauvais.json";
    testres::writeFile(mauvais, "{}");
    EXPECT_EQ(acquire(mauvais.string()), nullptr);
    EXPECT_EQ(acquire((tmp.path() / "absent").string()), nullptr);
}

TEST(LookCache, OnlyRegularFilesOfBoundedSize) {
    testres::TempDir tmp;
    const fs::path fifo = tmp.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(acquire(fifo.string()), nullptr);  // no writer: must not wait for one
    // A wait without end would hang in the call above; this bound catches one that does end.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(acquire(tmp.path().string()), nullptr);

    ProfilLookDonnees grand;
    // The name alone exceeds 2097152 bytes, and the text comes from ecrireJson, so the refusal
    // below rests on size and not on malformed JSON.
    grand.nom = std::string(2200000, 'n');
    const fs::path g = tmp.path() / "grand.json";
    testres::writeFile(g, ecrireJson(grand));
    ASSERT_GT(fs::file_size(g), 2097152u);
    EXPECT_EQ(acquire(g.string()), nullptr);
}

TEST(LookCompose, MergesGroupsAtTheAmount) {
    ProfilLookDonnees look;
    DevelopParams& l = look.reglages;
    l.contrast = 60;
    l.exposure = 2;
    l.hsl[2].sat = -40;
    l.colorGrading.shadows = {27, 7, -10};
    l.colorGrading.blending = 70;
    l.colorGrading.balance = 5;
    l.splitToning.balance = 20;
    l.splitToning.highlightHue = 40;
    l.parametricCurve.darks = 30;
    l.parametricCurve.shadowSplit = 20;
    DevelopParams p;
    p.contrast = 80;
    p.splitToning.shadowSaturation = 10;
    p.splitToning.shadowHue = 200;

    // Half of the look is added to the photo's sliders: saturation -40 gives -20, darks 30 gives
    // 15.
    const DevelopParams r = composer(p, look, 0.5);
    EXPECT_EQ(r.contrast, 100);  // 80 + 30, clamped
    // Exposure is not merged: the look's 2 leaves no trace.
    EXPECT_EQ(r.exposure, 0);
    EXPECT_EQ(r.hsl[2].sat, -20);
    EXPECT_EQ(r.colorGrading.shadows.sat, 3.5);
    // Hues, blending and split points are taken whole, not scaled: hue 27 stays 27 while
    // saturation 7 becomes 3.5.
    EXPECT_EQ(r.colorGrading.shadows.hue, 27);
    EXPECT_EQ(r.colorGrading.shadows.lum, -5);
    EXPECT_EQ(r.colorGrading.blending, 70);
    EXPECT_EQ(r.colorGrading.balance, 5);
    EXPECT_EQ(r.splitToning.highlightHue, 40);
    EXPECT_EQ(r.splitToning.shadowHue, 200);
    // The look's 20 is not taken, unlike the colour grading balance above.
    EXPECT_EQ(r.splitToning.balance, 0);
    EXPECT_EQ(r.parametricCurve.darks, 15);
    EXPECT_EQ(r.parametricCurve.shadowSplit, 20);
    EXPECT_TRUE(r.master.empty());  // identity look curve: untouched

    // The amount is capped at 2, and zero or less returns the photo's settings unchanged.
    EXPECT_EQ(toJson(composer(p, look, 3)), toJson(composer(p, look, 2)));
    for (double a : {0.0, -1.0}) EXPECT_TRUE(composer(p, look, a) == p);

    // A graded photo keeps its blending; a neutral look leaves grading alone.
    DevelopParams graded = p;
    graded.colorGrading.midtones.sat = 10;
    graded.colorGrading.blending = 30;
    EXPECT_EQ(composer(graded, look, 1).colorGrading.blending, 30);
    ProfilLookDonnees neutre;
    neutre.reglages.contrast = 5;
    EXPECT_EQ(composer(graded, neutre, 1).colorGrading, graded.colorGrading);

    // Curves: 33 samples of the photo's curve after the blended look curve.
    ProfilLookDonnees courbe;
    courbe.reglages.master = {{0, 0}, {128, 192}, {255, 255}};
    DevelopParams inverse;
    inverse.master = {{0, 255}, {255, 0}};
    const DevelopParams c = composer(inverse, courbe, 1);
    ASSERT_EQ(c.master.size(), 33u);
    EXPECT_EQ(c.master[0].x, 0);
    // The look lifts 128 to 192, then the photo's inversion gives 255 - 192 = 63. The tolerance
    // leaves room for a middle sample at 127.5 instead of 128, as even spacing would have it.
    EXPECT_NEAR(c.master[16].y, 255 - 192 * 255.0 / 255, 3);

    // RGB looks merge only with the hidden-settings recipe.
    ProfilLookDonnees rgb;
    rgb.typeTable = 1;
    rgb.reglages.contrast = 50;
    EXPECT_TRUE(composer(p, rgb, 1) == p);
    rgb.recette = kRecetteRgbReglages;
    // 80 + 0.2 * 50 = 90.
    EXPECT_EQ(composer(p, rgb, 0.2).contrast, 90);
}

TEST(LookCompose, EffectiveSettingsOfThePhotosLook) {
    DevelopParams p;
    EXPECT_TRUE(reglagesEffectifs(p) == p);
    p.profilLookId = kIdArdelune;
    // A percentage, where composer() takes a factor: 50 halves the look, and -8.5 fits a contrast
    // of -17 at full strength. At 0 the settings come back unchanged.
    p.profilLookIntensite = 50;
    const DevelopParams r = reglagesEffectifs(p);
    EXPECT_EQ(r.contrast, -8.5);
    p.profilLookIntensite = 0;
    EXPECT_TRUE(reglagesEffectifs(p) == p);
}

}  // namespace
}  // namespace vantorel::engine::looks
