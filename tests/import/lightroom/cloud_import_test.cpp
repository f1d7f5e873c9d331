/*
 * Runs the whole cloud import against a real catalogue in a temporary folder and checks both the
 * report and what the catalogue holds afterwards. Cloud photos are built in memory and handed
 * straight to importCloudInto, which identifies the originals, prepares the settings, archives the
 * catalogue and then applies the changes. The tests follow that path through preview, writing, a
 * repeated run, the separate base-render pass, and stops or refusals at different stages. Refused
 * and cancelled runs are also checked for unchanged settings or an empty history.
 */
#include "import/lightroom/cloud_import.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "engine/looks/look_prepare.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "tests/import/lightroom/cloud_fixture.h"
#include "tests/support/octets_fichier.h"

namespace vantorel::lrcat {
namespace cloud_import_test {

namespace fs = std::filesystem;

const fs::path kJpeg = fs::path(ARL_TESTDATA_DIR) / "jpeg";
const std::string kNikon = "Nikon_D90_DSC_0010.JPG";     // EXIF date 2021:06:25 10:35:42
const std::string kCanon = "Canon_EOS_RP__MG_0633.JPG";  // EXIF date 2020:02:18 08:55:53
// The same instants as the EXIF dates above, in the form the catalogue records use.
const std::string kDateNikon = "2021-06-25T10:35:42";
const std::string kDateCanon = "2020-02-18T08:55:53";

std::string lire(const fs::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

std::string xmpLightroom() { return testcloud::xmpNonApplique(); }

// Parses stored settings; text that cannot be read fails the test but still returns a value, so
// the caller goes on with whatever was filled in.
engine::DevelopParams reglages(const std::string& json) {
    engine::DevelopParams p;
    EXPECT_TRUE(engine::fromCatalogJson(json, &p, nullptr)) << json;
    return p;
}

// Finds the report line of one photo. The pointer leads into r.photos, so it is valid while the
// report lives; null means the photo has no line.
const LrImportItem* entree(const LrImportReport& r, std::int64_t id) {
    for (const auto& i : r.photos)
        if (i.targetId == id) return &i;
    return nullptr;
}

// The whole line must be equal; a part of it does not count.
bool contient(const std::vector<std::string>& lignes, const std::string& l) {
    return std::find(lignes.begin(), lignes.end(), l) != lignes.end();
}

class CloudImport : public ::testing::Test {
protected:
    void SetUp() override {
        dossier = fs::temp_directory_path() /
                  ("arl-cloud-import-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dossier);
        fs::create_directories(dossier / "films");
        std::string error;
        cat = Catalog::open((dossier / "c.vtcat").string(), &error);
        ASSERT_TRUE(cat) << error;
        // The look store, archives, film simulation folder and source path are all placed under
        // the test's folder, so a run stays away from the user's own data. No test here creates
        // the .mcat file.
        options.lookStoreRoot = (dossier / "looks").string();
        options.archiveDir = (dossier / "archives").string();
        options.filmSimRoots = {(dossier / "films").string()};
        options.sourcePath = (dossier / "Managed Catalog.mcat").string();
    }
    void TearDown() override {
        // Closes the catalogue before its folder is deleted.
        cat.reset();
        fs::remove_all(dossier);
    }

    // A master photo whose original is a copy of a real camera file.
    std::int64_t maitre(const std::string& nom, const std::string& source, const std::string& date,
                        const engine::DevelopParams& stocke = {}, int orientation = 1) {
        // Each original gets its own numbered folder, so several photos can share a name, as cloud
        // matching requires. It also keeps copy_file, which does not overwrite here, from meeting
        // an existing file.
        const fs::path chemin = dossier / "originaux" / std::to_string(++numero) / nom;
        fs::create_directories(chemin.parent_path());
        if (!source.empty()) fs::copy_file(kJpeg / source, chemin);
        PhotoRecord r;
        r.file_path = SharedText(chemin.string());
        r.file_name = SharedText(nom);
        r.captured_at = SharedText(date);
        r.orientation = orientation;
        // Fixed dimensions for each record, whichever camera file is copied.
        r.width = 4288;
        r.height = 2848;
        std::string error;
        const auto id = cat->addPhoto(r, &error);
        EXPECT_TRUE(id) << error;
        // Settings are stored for each photo, the defaults when none are given, so tests have a
        // known text to compare with after the run.
        EXPECT_TRUE(cat->setDevelopParams(*id, engine::toJson(stocke)));
        chemins[*id] = chemin;
        return *id;
    }

    // A photo ready to be accepted: EXIF date, valid settings and no error. Tests then spoil one
    // field at a time. An empty sha leaves the name and date as the proof.
    static CloudPhoto nuage(const std::string& nom, const std::string& date, const std::string& sha = {},
                            int userOrientation = 0) {
        CloudPhoto c;
        c.id = "asset-" + nom;
        c.versionIds = "v1,v2";
        c.fileName = nom;
        c.captureDate = date;
        c.captureDateFromExif = true;
        c.sha256 = sha;
        c.xmp = xmpLightroom();
        c.userOrientation = userOrientation;
        return c;
    }

    // The stored JSON text as it is, so comparisons detect a rewrite even when the values are
    // equal.
    std::string stocke(std::int64_t id) { return cat->photoById(id)->develop_params.str(); }
    std::vector<Catalog::DevelopHistoryEntry> historique(std::int64_t id) { return cat->developHistory(id, 100); }
    // A folder that was never created counts as empty, because a run that reserves no archive need
    // not create it.
    bool archivesVides() { return !fs::exists(dossier / "archives") || fs::is_empty(dossier / "archives"); }

    fs::path dossier;
    std::unique_ptr<Catalog> cat;
    CloudImportOptions options;
    std::map<std::int64_t, fs::path> chemins;
    int numero = 0;
};

// The preview's mode: the same outcomes as a real run, nothing written,
// no archive reserved.
TEST_F(CloudImport, ProposalsReportEveryPhotoAndWriteNothing) {
    // Five records for five outcomes: a matches by name, b and parEmpreinte share bytes and date,
    // copie is a virtual copy of a, and sansDate has no capture date.
    const std::int64_t a = maitre("DSC_0010.JPG", kNikon, kDateNikon);
    const std::int64_t b = maitre("_MG_0633.JPG", kCanon, kDateCanon);
    const std::int64_t copie = *cat->createVirtualCopy(a);
    const std::int64_t sansDate = maitre("DSC_0011.JPG", kNikon, "");
    const std::int64_t parEmpreinte = maitre("IMG_0001.JPG", kCanon, kDateCanon);
    const std::vector<CloudPhoto> cloud{nuage("dsc_0010.jpg", "2021:06:25 10:35:42.31+02:00"),
                                        nuage("Autre nom.JPG", kDateCanon, testcloud::sha256(lire(kJpeg / kCanon)))};
    // b and parEmpreinte hold the same bytes on the same date: the digest
    // cannot tell them apart.
    options.proposeOnly = true;
    options.replaceExistingSettings = true;
    std::string erreur;
    // Digest of the catalogue's data taken before the run; finding the same value afterwards shows
    // that the preview changed none of it.
    const std::string avant = cat->logicalDataDigest(&erreur);
    ASSERT_FALSE(avant.empty()) << erreur;
    std::vector<std::string> phases;
    const LrImportReport r = importCloudInto(
        *cat, cloud, options, [&](int, int, const std::string& p) {
            // Progress is reported many times per phase. Keeping a name only when it differs from
            // the last one leaves the order of the phases.
            if (phases.empty() || phases.back() != p) phases.push_back(p);
        }, {});

    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.total, 5);
    ASSERT_EQ(r.photos.size(), 5u);
    const struct {
        std::int64_t id;
        const char* status;
        const char* action;
        const char* identity;
        const char* error;
    } attendu[] = {
        {a, "proposed", "replace-lightroom", "filename-exif-date", ""},
        {b, "refused", "none", "", "Correspondance Lightroom ambiguë"},
        {copie, "ignored-virtual-copy", "none", "", ""},
        {sansDate, "refused", "none", "", "Date de prise de vue absente ou invalide"},
        {parEmpreinte, "refused", "none", "", "Correspondance Lightroom ambiguë"},
    };
    for (const auto& c : attendu) {
        const LrImportItem* i = entree(r, c.id);
        ASSERT_TRUE(i) << c.id;
        EXPECT_EQ(i->status, c.status) << c.id;
        EXPECT_EQ(i->action, c.action) << c.id;
        EXPECT_EQ(i->identity, c.identity) << c.id;
        EXPECT_EQ(i->error, c.error) << c.id;
    }
    const LrImportItem& ia = *entree(r, a);
    EXPECT_EQ(ia.asset, "asset-dsc_0010.jpg");
    EXPECT_EQ(ia.version, "v1,v2");
    EXPECT_EQ(ia.originalHash, testcloud::sha256(lire(kJpeg / kNikon)));
    EXPECT_EQ(ia.xmpHash, testcloud::sha256(xmpLightroom()));
    EXPECT_TRUE(contient(ia.approximated, "Rendu de base version 9, moteur distinct de Lightroom"));
    EXPECT_FALSE(ia.faithful.empty());
    EXPECT_EQ(r.proposed, 1);
    // The three are b, parEmpreinte and sansDate. The virtual copy is ignored, not refused, so it
    // is absent from this count, and the undated photo is not among the ambiguous ones.
    EXPECT_EQ(r.refusedOrFailed, 3);
    EXPECT_EQ(r.ambiguousMatches, 2);
    EXPECT_EQ(r.notVisited, 0);
    // There is no application phase in this list: a preview ends once the settings are prepared.
    EXPECT_EQ(phases, (std::vector<std::string>{"Identification des originaux Lightroom",
                                                "Préparation des réglages Lightroom"}));

    EXPECT_EQ(cat->logicalDataDigest(&erreur), avant);
    EXPECT_TRUE(historique(a).empty());
    EXPECT_TRUE(r.archive.empty());
    EXPECT_TRUE(archivesVides());
    EXPECT_TRUE(r.textReportPath.empty());
}

// The writing mode: a version 3 recovery set, then one history step per
// photo, the settings translated at render version 9 with Lightroom's
// orientation; a second run finds nothing left to change.
TEST_F(CloudImport, GuardedWriteArchivesThenAddsOneHistoryStep) {
    const std::int64_t a = maitre("DSC_0010.JPG", kNikon, kDateNikon);
    const std::int64_t b = maitre("_MG_0633.JPG", kCanon, kDateCanon);
    const std::string avantB = stocke(b);
    // The last argument is Lightroom's user orientation; 6 is a quarter turn to the right and
    // comes back below as quarterTurns 1.
    const std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", kDateNikon, testcloud::sha256(lire(kJpeg / kNikon)), 6)};
    options.replaceExistingSettings = true;
    options.persistReport = true;
    const LrImportReport r = importCloudInto(*cat, cloud, options, {}, {});

    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(r.historySteps, 1);
    EXPECT_TRUE(r.measured);
    EXPECT_EQ(entree(r, a)->status, "applied");
    EXPECT_EQ(entree(r, b)->status, "refused");
    EXPECT_TRUE(contient(entree(r, a)->faithful, "Orientation Lightroom reprise\u00a0: un quart de tour à droite"));

    const auto h = historique(a);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].label, "Remplacer par les réglages Lightroom");
    // The history step holds exactly the text now stored on the photo, so returning to that step
    // gives the same settings.
    EXPECT_EQ(h[0].params_json, stocke(a));
    const engine::DevelopParams p = reglages(stocke(a));
    EXPECT_EQ(p.renderVersion, 9);
    EXPECT_DOUBLE_EQ(p.exposure, 0.12);
    EXPECT_EQ(p.geometry.quarterTurns, 1);
    // The photo without a cloud match keeps its text to the byte and gets no history step,
    // although the same run wrote to another photo.
    EXPECT_EQ(stocke(b), avantB);
    EXPECT_TRUE(historique(b).empty());

    ASSERT_FALSE(r.archive.empty());
    ASSERT_TRUE(fs::exists(r.archive));
    // The manifest lies in the same folder as the archived catalogue, whose path the report gives.
    const auto manifeste = nlohmann::json::parse(lire(fs::path(r.archive).parent_path() / "look-manifeste.json"));
    EXPECT_EQ(manifeste.value("format", ""), "ardelune-look-recovery-v3");
    // The archived catalogue holds the settings from before the import.
    {
        std::string error;
        auto archive = Catalog::openReadOnly(r.archive, &error);
        ASSERT_TRUE(archive) << error;
        // The archive was taken before the write: it still has the default render version that
        // maitre stored, not the 9 now in the live catalogue.
        EXPECT_EQ(reglages(archive->photoById(a)->develop_params.str()).renderVersion, engine::DevelopParams{}.renderVersion);
    }
    EXPECT_FALSE(r.textReportPath.empty());
    EXPECT_TRUE(fs::exists(r.textReportPath));

    // The same input again: the translated settings equal the stored ones, so nothing is proposed
    // and the history stays at one step.
    const LrImportReport encore = importCloudInto(*cat, cloud, options, {}, {});
    ASSERT_TRUE(encore.ok) << encore.error;
    EXPECT_EQ(entree(encore, a)->status, "unchanged");
    EXPECT_EQ(encore.proposed, 0);
    EXPECT_EQ(historique(a).size(), 1u);
}

// An original changed after it was proven: the catalogue's guard refuses it
// and nothing is written.
TEST_F(CloudImport, OriginalTouchedBeforeTheApplicationIsRefused) {
    const std::int64_t a = maitre("DSC_0010.JPG", kNikon, kDateNikon);
    const std::string avant = stocke(a);
    const std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", kDateNikon)};
    options.replaceExistingSettings = true;
    const LrImportReport r = importCloudInto(
        *cat, cloud, options,
        [&](int done, int, const std::string& phase) {
            // The first progress call of the application phase comes after the original was
            // identified and its settings prepared, and before its settings are written. One more
            // byte then makes the file differ from its fingerprint. The phase text must match the
            // importer's exactly, or the file is never touched.
            if (phase == "Application des réglages Lightroom" && done == 0)
                std::ofstream(chemins[a], std::ios::binary | std::ios::app) << 'x';
        },
        {});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(entree(r, a)->status, "refused");
    // The photo's own reason is also the reason for the failed run.
    EXPECT_EQ(entree(r, a)->error, r.error);
    EXPECT_EQ(r.applied, 0);
    EXPECT_EQ(stocke(a), avant);
    EXPECT_TRUE(historique(a).empty());
}

// The base-render pass alone, as "::base-v8" runs it: no cloud photo.
TEST_F(CloudImport, BaseRenderBringsOlderPhotosToVersion9) {
    // Three starting points: version 5, version 8 with the same exposure, and version 5 with the
    // negative saturation and vibrance that mark a faded preset candidate.
    engine::DevelopParams v5;
    v5.renderVersion = 5;
    v5.exposure = 0.3;
    engine::DevelopParams v8 = v5;
    v8.renderVersion = 8;
    engine::DevelopParams fane = v5;
    fane.saturation = -12;
    fane.vibrance = -10;
    const std::int64_t a = maitre("A.JPG", kNikon, kDateNikon, v5);
    const std::int64_t b = maitre("B.JPG", kNikon, kDateNikon, v8);
    const std::int64_t c = maitre("C.JPG", kNikon, kDateNikon, fane);
    // Has no file on disk. The base-render pass still updates it, since it works from stored
    // settings and does not need the original.
    const std::int64_t absent = maitre("D.JPG", "", kDateNikon, v5);
    const std::string avantC = stocke(c);
    options.baseRenderV9 = true;
    // No cloud photos and no replacement option: baseRenderV9 alone drives this run.
    const LrImportReport r = importCloudInto(*cat, {}, options, {}, {});
    ASSERT_TRUE(r.ok) << r.error;

    const engine::DevelopParams pa = reglages(stocke(a));
    EXPECT_EQ(pa.renderVersion, 9);
    // Coming from version 5, the exposure of 0.3 is reset to 0. The version 8 photo checked next
    // keeps its 0.3 and changes version.
    EXPECT_EQ(pa.exposure, 0);
    const engine::DevelopParams pb = reglages(stocke(b));
    EXPECT_EQ(pb.renderVersion, 9);
    EXPECT_DOUBLE_EQ(pb.exposure, 0.3);
    EXPECT_EQ(reglages(stocke(absent)).renderVersion, 9);
    // The faded candidate is left exactly as stored, still at version 5, and the report says why
    // and counts it.
    EXPECT_EQ(stocke(c), avantC);
    EXPECT_EQ(r.fadedPresetsKept, 1);
    EXPECT_TRUE(contient(entree(r, c)->ignored, "Candidat au preset fané conservé"));
    EXPECT_EQ(entree(r, c)->status, "unchanged");
    for (std::int64_t id : {a, b, absent}) {
        // The action keeps the name "base-v8" although the settings move to version 9; the history
        // label does give 9.
        EXPECT_EQ(entree(r, id)->action, "base-v8");
        EXPECT_EQ(entree(r, id)->status, "applied");
        const auto h = historique(id);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].label, "Rendu de base version 9");
    }
    EXPECT_TRUE(historique(c).empty());
    // Nothing was matched with the cloud, so the report does not claim that originals were
    // checked.
    EXPECT_FALSE(r.originalsVerified);
}

// Cancelled in either loop: the reason, what was not visited, no write.
TEST_F(CloudImport, CancellationStopsBeforeAnyWrite) {
    maitre("DSC_0010.JPG", kNikon, kDateNikon);
    maitre("_MG_0633.JPG", kCanon, kDateCanon);
    const std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", kDateNikon)};
    options.replaceExistingSettings = true;
    // Limits chosen for two photos. With 0 the first poll stops the identification. With 3 the
    // fourth poll stops the run, which fits one poll per photo in each loop: two for
    // identification, one for the first preparation, then the stop before the second.
    const struct {
        int stopAfter;  // cancel polls answered false first
        const char* error;
        std::int64_t recorded;
    } cas[] = {
        {0, "Import interrompu pendant l'identification", 0},
        {3, "Import interrompu pendant la préparation", 1},
    };
    for (const auto& c : cas) {
        int polls = 0;
        const LrImportReport r =
            importCloudInto(*cat, cloud, options, {}, [&] { return polls++ >= c.stopAfter; });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(std::int64_t(r.photos.size()), c.recorded);
        // Recorded and unvisited photos must add up to the two in the catalogue: 0 and 2 in the
        // first case, 1 and 1 in the second.
        EXPECT_EQ(r.notVisited, 2 - c.recorded);
        EXPECT_TRUE(r.archive.empty());
    }
    EXPECT_TRUE(archivesVides());
    // Covers the photo that had already been prepared in the second case: being prepared does not
    // write anything.
    for (const auto& [id, chemin] : chemins) EXPECT_TRUE(historique(id).empty());
}

// A matched asset whose settings cannot be taken strictly is refused with
// its own reason, and the photo keeps its settings.
TEST_F(CloudImport, UnusableSettingsAreRefusedWithTheirReason) {
    const std::int64_t a = maitre("DSC_0010.JPG", kNikon, kDateNikon);
    options.replaceExistingSettings = true;
    options.proposeOnly = true;
    // Three reasons from different stages: an error already set on the cloud photo, which wins
    // even with usable settings; a property the strict translation does not accept, here the
    // curves kept by passing true; and a packet without RDF.
    const struct {
        std::string assetError;
        std::string xmp;
        const char* error;
    } cas[] = {
        {"Asset en conflit Lightroom", xmpLightroom(), "Asset en conflit Lightroom"},
        {"", testcloud::xmpNonApplique(true), "Propriété Lightroom extérieure non prise en charge\u00a0: ToneCurve"},
        {"", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "RDF absent"},
    };
    for (const auto& c : cas) {
        std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", kDateNikon)};
        cloud[0].error = c.assetError;
        cloud[0].xmp = c.xmp;
        const LrImportReport r = importCloudInto(*cat, cloud, options, {}, {});
        EXPECT_EQ(entree(r, a)->status, "refused") << c.error;
        EXPECT_EQ(entree(r, a)->error, c.error);
        // The photo was identified before its settings were refused, so the report still names the
        // asset and gives the digest of the settings it received, which lets a reader trace the
        // refusal.
        EXPECT_EQ(entree(r, a)->asset, "asset-DSC_0010.JPG");
        EXPECT_EQ(entree(r, a)->xmpHash, testcloud::sha256(c.xmp));
        EXPECT_EQ(r.proposed, 0);
    }
}

// The experimental path runs only on its verified bench copy: any other
// catalogue is refused before anything is read, and no report is saved.
TEST_F(CloudImport, BenchContextOutsideItsCopyIsRefused) {
    const std::int64_t a = maitre("DSC_0010.JPG", kNikon, kDateNikon);
    fs::create_directories(dossier / "banc");
    // A context over an empty folder, with no bench copy in it, so its verification has to fail.
    // The options keep just a pointer, so banc must outlive the import call.
    const engine::looks::ContexteBancRgb banc(dossier / "banc");
    options.benchContext = &banc;
    options.replaceExistingSettings = true;
    // Asked for on purpose: the empty report path below then comes from the refusal and not from
    // an option left off.
    options.persistReport = true;
    const LrImportReport r = importCloudInto(*cat, {nuage("DSC_0010.JPG", kDateNikon)}, options, {}, {});
    EXPECT_FALSE(r.ok);
    // rfind with position 0 tests for a prefix: the message must begin with this text, and the
    // next check requires something after it.
    EXPECT_EQ(r.error.rfind("Banc expérimental hors de sa copie vérifiée\u00a0: ", 0), 0u) << r.error;
    EXPECT_GT(r.error.size(), std::string("Banc expérimental hors de sa copie vérifiée\u00a0: ").size())
        << "the verifier's reason follows";
    // No line at all, not even a refused one: the run ends before the catalogue's photos are
    // visited.
    EXPECT_TRUE(r.photos.empty());
    EXPECT_TRUE(r.textReportPath.empty());
    EXPECT_TRUE(historique(a).empty());
}

}  // namespace cloud_import_test
}  // namespace vantorel::lrcat
