/*
 * Checks how the context of an imported photo is built from its file, Lightroom's data and the
 * catalogue record, and how it then steers the translation of develop settings. Real test files
 * exercise the default reading of camera data and orientation. The other cases put counting
 * providers into LrImportState, which carries the photos, the providers and the caches, so that
 * they can see what is asked for and how often. The last case also checks when a catalogue photo
 * counts as unedited.
 */
#include "import/lightroom/photo_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "presets/camera_raw_tree.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;

// Builds a landscape photo of 6000 x 4000 without touching the disk, so absent paths work too. The
// extension is stored in lower case and without its dot: "x.CRW" gives "crw".
LrPhoto pcTestPhoto(std::int64_t id, const fs::path& chemin, int orientation = 1) {
    LrPhoto p;
    p.id = id;
    p.path = chemin.string();
    p.fileName = chemin.filename().string();
    std::string ext = chemin.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    p.extension = ext;
    p.orientation = orientation;
    p.fileWidth = 6000;
    p.fileHeight = 4000;
    return p;
}

const fs::path kPcDonnees = ARL_TESTDATA_DIR;

TEST(LrPhotoContext, DefaultContextOfRealFiles) {
    const fs::path jpeg = kPcDonnees / "jpeg" / "Apple_iPhone_13_Pro_IMG_8568.JPG";
    const fs::path dng = kPcDonnees / "raw" / "colorchart.dng";
    const fs::path crw = kPcDonnees / "raw" / "Canon_PowerShot_G2_CRW_0305.CRW";
    if (!fs::exists(jpeg) || !fs::exists(dng) || !fs::exists(crw)) GTEST_SKIP() << "fichiers de test absents";

    // Lightroom's orientation is set to 3 on purpose, as the file itself says 6 (see the next
    // test), so the two sources cannot be confused. forPhoto and aspectRatio keep their defaults
    // at this stage; the context cached by translatePhotoSettings has forPhoto set.
    presets::PhotoContext c = defaultPhotoContext(pcTestPhoto(1, jpeg, 3));
    EXPECT_FALSE(c.anchor.valid);
    EXPECT_EQ(c.make, "");
    EXPECT_FALSE(c.proprietaryRaw);
    EXPECT_EQ(c.orientation, 3);  // Lightroom's, not the file's
    EXPECT_FALSE(c.forPhoto);
    EXPECT_EQ(c.aspectRatio, 0);

    // A DNG provides camera data like the CRW below, yet does not count as a proprietary RAW.
    c = defaultPhotoContext(pcTestPhoto(2, dng));
    EXPECT_TRUE(c.anchor.valid);
    EXPECT_NE(c.make, "");
    EXPECT_FALSE(c.proprietaryRaw);

    c = defaultPhotoContext(pcTestPhoto(3, crw, 8));
    EXPECT_TRUE(c.proprietaryRaw);
    EXPECT_NE(c.make, "");
    EXPECT_EQ(c.orientation, 8);

    // An offline RAW file: no camera data, still a proprietary RAW.
    c = defaultPhotoContext(pcTestPhoto(4, "/absent/_MAX7667.NEF", 6));
    EXPECT_FALSE(c.anchor.valid);
    EXPECT_TRUE(c.proprietaryRaw);
    EXPECT_EQ(c.orientation, 6);
    // A rendered file is never read for camera data, whatever it holds.
    c = defaultPhotoContext(pcTestPhoto(5, dng.string() + ".jpg"));
    EXPECT_FALSE(c.proprietaryRaw);
}

TEST(LrPhotoContext, FileOrientationIsReadOncePerPath) {
    const fs::path tourne = kPcDonnees / "jpeg" / "Apple_iPhone_13_Pro_IMG_8568.JPG";
    const fs::path gauche = kPcDonnees / "jpeg" / "Nikon_D3100_DSC_0007.JPG";
    const fs::path dng = kPcDonnees / "raw" / "colorchart.dng";
    if (!fs::exists(tourne) || !fs::exists(gauche) || !fs::exists(dng)) GTEST_SKIP() << "fichiers de test absents";
    // Holds the orientations already read, so the calls below depend on their order: the first
    // three paths are read before a provider is installed.
    LrImportState etat;
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(1, tourne)), 6);
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(2, gauche)), 8);
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(3, dng)), 1);
    // 0 means that no orientation could be read, as for an absent file or an empty path. It is not
    // one of the EXIF values 1 to 8.
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(4, "/absent/x.nef")), 0);
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(5, "")), 0);
    // A virtual copy of a file already read is not read again.
    int appels = 0;
    // From here a real read would show up as a 3 and in the counter. Photo 6 shares its path with
    // photo 1 and still gets 6, so the cache goes by path, not by photo id. Photos 7 and 8 share a
    // new path and cost one call.
    etat.orientationProvider = [&](const LrPhoto&) { return ++appels, 3; };
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(6, tourne)), 6);
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(7, "/autre.jpg")), 3);
    EXPECT_EQ(fileOrientation(etat, pcTestPhoto(8, "/autre.jpg")), 3);
    EXPECT_EQ(appels, 1);
}

// What the mask translation is handed tells the context's shape.
struct PcAppel {
    // These starting values match no expected row, so a hook that is never called cannot pass for
    // one that was.
    double aspect = -1;
    bool parPhoto = false;
    int orientation = -1;
} gPcAppel;
// The hook is a plain function pointer and cannot capture, so it leaves its arguments in a global
// for the test to read. It returns no masks.
MasquesLightroom pcTestMasques(const ConteneursMasques&, double aspect, bool parPhoto, int orientation) {
    gPcAppel = {aspect, parPhoto, orientation};
    return {};
}

TEST(LrPhotoContext, ContextOfEachPhoto) {
    // The gradient correction is there only so that the mask hook runs; the exposure alone would
    // not show the context.
    const std::string lua = "s = { Exposure2012 = 0.5, GradientBasedCorrections = { { What = 'Correction' } } }";
    LrImportState etat;
    etat.photos.emplace(1, pcTestPhoto(1, "/photos/a.nef", 1));
    etat.photos.emplace(2, pcTestPhoto(2, "/photos/b.nef", 6));
    etat.photos.emplace(3, pcTestPhoto(3, "/photos/c.nef", 6));
    etat.photos.emplace(4, pcTestPhoto(4, "/photos/d.nef", 6));
    // With no width there is no aspect ratio to compute, and the hook must receive 0.
    etat.photos.at(4).fileWidth = 0;
    // What the files say, against Lightroom's own orientation above: a and b agree, c has no
    // readable file (0), and d differs (8 against 6).
    std::map<std::string, int> orientations{{"/photos/a.nef", 1}, {"/photos/b.nef", 6}, {"/photos/c.nef", 0},
                                            {"/photos/d.nef", 8}};
    etat.orientationProvider = [&](const LrPhoto& p) { return orientations.at(p.path); };
    int contextes = 0;
    etat.photoContextProvider = [&](const LrPhoto& p) {
        ++contextes;
        presets::PhotoContext c;
        c.orientation = p.orientation;
        c.make = "Nikon";
        return c;
    };
    // The installer returns the hook it replaces, which is put back after the loop so that later
    // tests do not inherit this one.
    const LectureMasquesLightroom avant = installerLectureMasquesLightroom(&pcTestMasques);
    const struct {
        std::int64_t id;
        double aspect;
        int orientationMasques;
        const char* note;
    } cas[] = {
        {1, 1.5, 1, "Orientation (celle du fichier)"},
        {2, 4000.0 / 6000.0, 6, "Orientation (celle du fichier)"},
        {3, 4000.0 / 6000.0, 6, nullptr},  // file offline: Lightroom's orientation, no reconciliation
        {4, 0, 8, "Orientation (rotation de Lightroom reprise)"},
        {9, 0, 1, nullptr},  // not a photo of the import: no context
    };
    // Orientation 1 gives 6000 / 4000 = 1.5, and orientation 6 swaps the sides: 4000 / 6000. For
    // photo 4 the masks get the file's 8, not Lightroom's 6, and the note reports the rotation.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        const DevelopTranslation t = translatePhotoSettings(etat, c.id, lua);
        ASSERT_TRUE(t.ok) << t.error;
        EXPECT_NEAR(gPcAppel.aspect, c.aspect, 1e-12);
        EXPECT_EQ(gPcAppel.parPhoto, c.id != 9);
        EXPECT_EQ(gPcAppel.orientation, c.orientationMasques);
        // The orientation note, when there is one, is the last mapped entry. The empty check must
        // come first, since back() on an empty vector is undefined.
        const bool note = !t.mapped.empty() && t.mapped.back().rfind("Orientation", 0) == 0;
        EXPECT_EQ(note, c.note != nullptr);
        if (c.note && note) {
            EXPECT_EQ(t.mapped.back(), c.note);
        }
    }
    installerLectureMasquesLightroom(avant);
    // Five rows but four contexts, because id 9 has no photo to build one from.
    EXPECT_EQ(contextes, 4);
    EXPECT_EQ(etat.contextCache.at(2).orientation, 6);
    EXPECT_EQ(etat.contextCache.at(3).orientation, 6);
    EXPECT_TRUE(etat.contextCache.at(1).forPhoto);
    // The context is made once per photo, its steps and snapshots sharing it.
    std::string json;
    // Photo 1 is already cached, so this step must not call the provider again.
    EXPECT_TRUE(translateStep(etat, 1, "s = { Exposure2012 = 1 }", &json));
    EXPECT_EQ(contextes, 4);
    engine::DevelopParams p;
    ASSERT_TRUE(engine::fromJson(json, &p, nullptr));
    EXPECT_EQ(p.exposure, 1);
    // An unreadable step returns false and leaves the caller's JSON alone.
    json = "intact";
    EXPECT_FALSE(translateStep(etat, 1, "s = {", &json));
    EXPECT_EQ(json, "intact");
}

TEST(LrPhotoContext, CatalogueRecordCompletesTheContextAndTellsUnedited) {
    // Declared before the catalogue, so it is destroyed after it.
    testlr::DossierTest d;
    std::string erreur;
    auto cat = Catalog::open(d / "catalogue.vtcat", &erreur);
    ASSERT_TRUE(cat) << erreur;
    PhotoRecord r;
    r.file_path = "/photos/a.nef";
    r.file_name = "a.nef";
    r.ext = "nef";
    r.camera_make = "Nikon";
    r.camera_model = "D90";
    r.lens = "18-105";
    r.focal_len = 35;
    r.aperture = 5.6f;
    const auto id = cat->addPhoto(r, &erreur);
    ASSERT_TRUE(id) << erreur;
    PhotoRecord r2 = r;
    r2.file_path = "/photos/b.nef";
    // The three further records differ from the first only by path; each later receives one kind
    // of edit.
    const auto id2 = cat->addPhoto(r2, &erreur);
    const auto id3 = cat->addPhoto([&] {
        PhotoRecord x = r;
        x.file_path = "/photos/c.nef";
        return x;
    }(), &erreur);
    const auto id4 = cat->addPhoto([&] {
        PhotoRecord x = r;
        x.file_path = "/photos/d.nef";
        return x;
    }(), &erreur);
    ASSERT_TRUE(id2 && id3 && id4);

    LrImportState etat;
    // The state holds a plain pointer, so cat must outlive its use. catalogIds links Lightroom's
    // id 10 to the id the catalogue gave the photo.
    etat.catalog = cat.get();
    etat.photos.emplace(10, pcTestPhoto(10, "/photos/a.nef"));
    etat.catalogIds.emplace(10, *id);
    etat.orientationProvider = [](const LrPhoto&) { return 0; };
    // Sets only a model, so the other camera fields have to come from the catalogue record.
    etat.photoContextProvider = [](const LrPhoto& p) {
        presets::PhotoContext c;
        c.orientation = p.orientation;
        c.model = "D90 du fichier";
        return c;
    };
    ASSERT_TRUE(translatePhotoSettings(etat, 10, "s = { Exposure2012 = 1 }").ok);
    const presets::PhotoContext& c = etat.contextCache.at(10);
    EXPECT_EQ(c.make, "Nikon");
    EXPECT_EQ(c.model, "D90 du fichier");  // what the file gave is kept
    EXPECT_EQ(c.lens, "18-105");
    EXPECT_EQ(c.focalLength, 35);
    // The record stores a float, and 5.6f differs from the double 5.6 by about 1e-7, hence the
    // tolerance.
    EXPECT_NEAR(c.aperture, 5.6, 1e-6);

    // Translating the settings above wrote no edit into the catalogue.
    EXPECT_TRUE(isUnedited(*cat, *id));
    engine::DevelopParams reglages;
    reglages.exposure = 1;
    // One edit of each kind: develop settings, a history step, a snapshot. Any one of them is
    // enough to make a photo edited, even when its JSON is just "{}".
    ASSERT_TRUE(cat->setDevelopParams(*id2, engine::toJson(reglages)));
    ASSERT_TRUE(cat->appendDevelopHistory(*id3, "{}", "Import"));
    ASSERT_TRUE(cat->createSnapshot(*id4, "Avant", "{}"));
    EXPECT_FALSE(isUnedited(*cat, *id2));
    EXPECT_FALSE(isUnedited(*cat, *id3));
    EXPECT_FALSE(isUnedited(*cat, *id4));
    // An id that is not in the catalogue is not reported as unedited.
    EXPECT_FALSE(isUnedited(*cat, *id4 + 100));
    // Edits to the other photos leave this one unedited.
    EXPECT_TRUE(isUnedited(*cat, *id));
}

}  // namespace
}  // namespace vantorel::lrcat
