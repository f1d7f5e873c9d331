/*
 * Checks how Catalog writes a photo's develop text and its history, one photo at a time or in a
 * batch. Large payloads go to param_blobs and are put back on reading, conditional writes need the
 * expected text, and a failed write must leave no text, step or payload behind. The fixture writes
 * through one Catalog, while its SQL helpers read through a connection of their own and so see
 * committed rows in their stored form. Triggers, a deferred key and a page limit make writes fail
 * at chosen points. The last test needs no catalogue and covers the summary taken from an inline
 * profile.
 */
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/resources/resource_files.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::RawDb;
using testsupport::syntheticBase64;
using testsupport::TempDir;

// A develop text carrying a generated-pixel payload large enough to leave it.
std::string developWithPixels(std::uint32_t seed) {
    // The same seed has to give the same text, since tests call this again to build the expected
    // value; different seeds count as different payloads.
    return "{\"genFill\":[{\"id\":1,\"px\":\"" + syntheticBase64(6000, seed) + "\"}],\"v\":1}";
}

class CatalogDevelop : public ::testing::Test {
protected:
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
        PhotoRecord r;
        r.file_path = "/p/a.nef";
        r.file_name = "a.nef";
        r.ext = "nef";
        id = cat->addPhoto(r).value_or(-1);
        ASSERT_GT(id, 0);
    }
    // Opens a fresh read-only connection for each call. It returns the column as stored, where a
    // payload appears as a reference, whereas photoById returns the whole text.
    std::string stored(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.text(sql);
    }
    std::int64_t count(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer(sql);
    }

    TempDir dir;
    // Initialised from dir and therefore declared after it. cat comes later still, so it is
    // destroyed first.
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
    std::int64_t id = -1;
};

TEST_F(CatalogDevelop, SettingsAndHistoryStorePayloadsOnceAndReadWhole) {
    const std::string text = developWithPixels(1);
    EXPECT_TRUE(cat->setDevelopParams(id, text));
    EXPECT_TRUE(cat->appendDevelopHistory(id, text, "Remplissage"));
    // The photo and the history step carry the same payload, which is stored once and shared.
    EXPECT_EQ(cat->paramBlobCount(), 1);
    // In the stored text the key "px" has become "px@" and holds a reference. That is why the
    // history row stays under 200 characters although the payload runs to thousands.
    EXPECT_NE(stored("SELECT develop_params FROM photos;").find("\"px@\":\""), std::string::npos);
    EXPECT_LT(stored("SELECT params_json FROM develop_history;").size(), 200u);

    EXPECT_EQ(cat->photoById(id)->develop_params, text);
    const auto steps = cat->developHistory(id, 10);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].params_json, text);
    EXPECT_EQ(steps[0].label, "Remplissage");
    // Nineteen characters is the length of a date and time to the second, such as
    // 2024-05-01T10:00:00.
    EXPECT_EQ(steps[0].created_at.size(), 19u);
    // An unknown photo: the update runs and changes nothing.
    EXPECT_TRUE(cat->setDevelopParams(id + 1, "{\"v\":1}"));
    // History rows need their photo.
    EXPECT_FALSE(cat->appendDevelopHistory(id + 1, "{\"v\":1}", "x"));
}

// The payload and the row that references it commit together: at no moment
// can another connection see the blob stored while nothing refers to it (the
// state in which a vacuum there would delete it), and a row write that fails
// leaves no blob behind.
TEST_F(CatalogDevelop, PayloadAndReferenceLandInOneTransaction) {
    // Carries data into the C callback. The -1 shows that the hook has not yet run for a table of
    // interest, which differs from a real count of 0.
    struct Seen {
        std::string path;
        std::int64_t blobsSeenOutside = -1;
    } seen{path};
    // SQLite calls the hook while a row changes, before the transaction commits. The lambda
    // captures nothing, so it converts to a plain function pointer, and its state travels through
    // the void pointer. Changes to tables other than the two named are passed over.
    sqlite3_update_hook(
        CatalogTestAccess::db(*cat),
        [](void* arg, int, const char*, const char* table, sqlite3_int64) {
            auto* s = static_cast<Seen*>(arg);
            if (std::string(table) != "photos" && std::string(table) != "develop_history") return;
            // A separate connection sees committed blobs alone, so its count during the row write
            // tells whether the payload was committed ahead of its reference.
            RawDb outside(s->path, SQLITE_OPEN_READONLY);
            s->blobsSeenOutside = outside.integer("SELECT COUNT(*) FROM param_blobs;");
        },
        &seen);
    ASSERT_TRUE(cat->setDevelopParams(id, developWithPixels(2)));
    EXPECT_EQ(seen.blobsSeenOutside, 0);
    seen.blobsSeenOutside = -1;
    ASSERT_TRUE(cat->appendDevelopHistory(id, developWithPixels(3), "x"));
    // The 1 is the payload of the first call, committed by now; the one being written is not yet
    // visible. Were it committed early, the count would be 2.
    EXPECT_EQ(seen.blobsSeenOutside, 1);
    // The hook points at a local variable, so it is removed before that variable goes out of
    // scope; the connection lives longer than this function.
    sqlite3_update_hook(CatalogTestAccess::db(*cat), nullptr, nullptr);
    EXPECT_EQ(cat->paramBlobCount(), 2);

    // Makes the photo update fail, while the history call below fails on a photo that does not
    // exist. Both bring a new payload, and the count must stay at 2.
    ASSERT_TRUE(cat->exec("CREATE TEMP TRIGGER refus BEFORE UPDATE ON photos BEGIN SELECT RAISE(ABORT,'refus'); END;"));
    EXPECT_FALSE(cat->setDevelopParams(id, developWithPixels(4)));
    EXPECT_FALSE(cat->appendDevelopHistory(id + 7, developWithPixels(5), "x"));
    EXPECT_EQ(cat->paramBlobCount(), 2);
    EXPECT_EQ(cat->photoById(id)->develop_params, developWithPixels(2));
}

TEST_F(CatalogDevelop, ConditionalWriteNeedsTheExactExpectedText) {
    const std::string first = developWithPixels(1);
    ASSERT_TRUE(cat->setDevelopParams(id, first));
    // The stored text holds a reference; the comparison is on the whole text.
    EXPECT_TRUE(cat->setDevelopParamsWithHistory(id, "{\"v\":1,\"a\":1}", "Auto", first));
    EXPECT_EQ(cat->photoById(id)->develop_params, "{\"v\":1,\"a\":1}");

    struct Case {
        const char* name;
        std::int64_t photo;
        std::string expected;
    };
    const Case refused[] = {
        {"un octet de plus", id, "{\"v\":1,\"a\":1} "},
        {"ancien texte", id, first},
        {"photo absente", id + 5, "{}"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // A trailing space, an outdated text and a missing photo are all refused alike. None may
        // add a step, so the count below is still 1, from the one conditional write that
        // succeeded.
        EXPECT_FALSE(cat->setDevelopParamsWithHistory(c.photo, "{\"v\":1,\"a\":2}", "Auto", c.expected));
    }
    EXPECT_EQ(cat->photoById(id)->develop_params, "{\"v\":1,\"a\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 1);

    // An empty text is stored on the photo as empty, while its history step is recorded as "{}".
    EXPECT_TRUE(cat->setDevelopParamsWithHistory(id, "", "Vide", "{\"v\":1,\"a\":1}"));
    EXPECT_EQ(stored("SELECT develop_params FROM photos;"), "");
    const auto steps = cat->developHistory(id, 5);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].label, "Vide");
    EXPECT_EQ(steps[0].params_json, "{}");
    EXPECT_EQ(steps[1].params_json, "{\"v\":1,\"a\":1}");
}

TEST_F(CatalogDevelop, HistoryListsNewestFirstWithinTheLimit) {
    EXPECT_FALSE(cat->aHistoriqueDeveloppement(id));
    EXPECT_TRUE(cat->developHistory(id, 3).empty());
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(cat->appendDevelopHistory(id, "{\"n\":" + std::to_string(i) + "}", "pas " + std::to_string(i)));
    }
    EXPECT_TRUE(cat->aHistoriqueDeveloppement(id));
    EXPECT_FALSE(cat->aHistoriqueDeveloppement(id + 1));
    const auto three = cat->developHistory(id, 3);
    ASSERT_EQ(three.size(), 3u);
    // Five steps were added, so a limit of 3 gives steps 5, 4 and 3. Steps made within one second
    // can share their created_at, so the ids are checked for the order.
    EXPECT_EQ(three[0].label, "pas 5");
    EXPECT_EQ(three[2].params_json, "{\"n\":3}");
    EXPECT_GT(three[0].id, three[1].id);
    // A negative limit lists all the steps, and 0 lists none.
    EXPECT_EQ(cat->developHistory(id, -1).size(), 5u);
    EXPECT_TRUE(cat->developHistory(id, 0).empty());
}

TEST_F(CatalogDevelop, WritersRefuseWhenReadOnlyOrSuspended) {
    CatalogTestAccess::suspendre(*cat);
    EXPECT_FALSE(cat->setDevelopParams(id, "{\"v\":1}"));
    EXPECT_FALSE(cat->appendDevelopHistory(id, "{\"v\":1}", "x"));
    EXPECT_FALSE(cat->setDevelopParamsWithHistory(id, "{\"v\":1}", "x", "{}"));
    CatalogTestAccess::reprendre(*cat);

    auto viewer = Catalog::openReadOnly(path);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->setDevelopParams(id, developWithPixels(1)));
    EXPECT_FALSE(viewer->appendDevelopHistory(id, "{\"v\":1}", "x"));
    EXPECT_FALSE(viewer->setDevelopParamsWithHistory(id, "{\"v\":1}", "x", "{}"));
    // "{}" is what the photo held before any develop write. Together with the empty history and
    // the blob count of 0, it shows that none of the refused calls left a trace.
    EXPECT_EQ(cat->photoById(id)->develop_params, "{}");
    EXPECT_FALSE(cat->aHistoriqueDeveloppement(id));
    EXPECT_EQ(cat->paramBlobCount(), 0);
}

TEST_F(CatalogDevelop, BatchWriteKeepsEachPhotoToItsOwnOutcome) {
    using Outcome = Catalog::DevelopWriteOutcome;
    std::vector<std::int64_t> ids{id};
    for (const char* name : {"b.nef", "c.nef", "d.nef"}) {
        PhotoRecord r;
        r.file_path = std::string("/p/") + name;
        r.file_name = name;
        r.ext = "nef";
        ids.push_back(cat->addPhoto(r).value_or(-1));
    }
    // Gives this photo a text that differs from the "{\"c\":0}" expected by its batch entry, so
    // that entry must come back as Changed.
    ASSERT_TRUE(cat->setDevelopParams(ids[2], "{\"c\":1}"));
    ASSERT_TRUE(cat->exec(("CREATE TEMP TRIGGER refus BEFORE UPDATE OF develop_params ON photos WHEN OLD.id = " +
                           std::to_string(ids[1]) + " BEGIN SELECT RAISE(ABORT,'refus'); END;")
                              .c_str()));
    // The refused photo's payload goes back with its savepoint.
    const std::vector<Catalog::DevelopHistoryWrite> writes{
        {ids[0], developWithPixels(7), "{}"},
        {ids[1], developWithPixels(8), "{}"},
        {ids[2], "{\"c\":2}", "{\"c\":0}"},
        {ids[3] + 10, "{\"x\":1}", "{}"},
        {ids[3], "", "{}"},
    };
    // Outcomes follow the order of the input. The trigger fails the second photo; the third holds
    // another text than expected, and the fourth entry names no existing photo, both of which
    // count as Changed. The first and last are written despite the failures between them.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(writes, "Collage"),
              (std::vector<Outcome>{Outcome::Written, Outcome::Failed, Outcome::Changed, Outcome::Changed,
                                    Outcome::Written}));
    EXPECT_EQ(cat->photoById(ids[0])->develop_params, developWithPixels(7));
    EXPECT_EQ(cat->photoById(ids[1])->develop_params, "{}");
    EXPECT_EQ(cat->photoById(ids[2])->develop_params, "{\"c\":1}");
    EXPECT_EQ(cat->photoById(ids[3])->develop_params, "");
    // Just the payload of seed 7 remains; that of seed 8 must not outlast its refused photo. The
    // two history steps belong to the two photos written.
    EXPECT_EQ(cat->paramBlobCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 2);
    const auto steps = cat->developHistory(ids[3], -1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].label, "Collage");
    EXPECT_EQ(steps[0].params_json, "{}");
    EXPECT_EQ(cat->developHistory(ids[0], -1).at(0).params_json, developWithPixels(7));
    EXPECT_TRUE(cat->setDevelopParamsWithHistoryBatch({}, "x").empty());

    // A budget spent at once: only the first photo is tried, and committed.
    const std::vector<Catalog::DevelopHistoryWrite> two{{ids[2], "{\"c\":3}", "{\"c\":1}"},
                                                        {ids[3], "{\"d\":1}", ""}};
    // The result holds one outcome for two entries, so a caller has to read a short result as
    // entries not tried. The second entry's expected text matches what its photo holds, so the
    // budget is what stops it.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(two, "x", 0), std::vector<Outcome>{Outcome::Written});
    EXPECT_EQ(stored("SELECT develop_params FROM photos WHERE id=" + std::to_string(ids[2]) + ";"), "{\"c\":3}");
    EXPECT_EQ(cat->photoById(ids[3])->develop_params, "");
}

TEST_F(CatalogDevelop, BatchWriteWhoseCommitFailsReportsNoPhotoWritten) {
    using Outcome = Catalog::DevelopWriteOutcome;
    // A deferred key violation from the second photo's step fails the commit.
    ASSERT_TRUE(cat->exec("CREATE TABLE renvoi(photo INTEGER REFERENCES photos(id) DEFERRABLE INITIALLY DEFERRED);"));
    // The inserted -1 refers to no photo, but a deferred key is checked at commit, so each
    // statement succeeds and the commit fails. The trigger fires for label 'b', which lets the
    // same kind of write commit under 'a'.
    ASSERT_TRUE(cat->exec("CREATE TEMP TRIGGER renvoi AFTER INSERT ON develop_history WHEN NEW.label = 'b' "
                          "BEGIN INSERT INTO renvoi VALUES(-1); END;"));
    const std::vector<Catalog::DevelopHistoryWrite> writes{{id, "{\"a\":1}", "{}"}, {id, "{\"a\":2}", "{\"a\":1}"}};
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(std::span(writes).first(1), "a"),
              std::vector<Outcome>{Outcome::Written});
    // The expected text is right and the statements run, yet the outcome is Failed: Written may be
    // reported only once the commit has succeeded.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(std::span(writes).last(1), "b"),
              std::vector<Outcome>{Outcome::Failed});
    const std::vector<Catalog::DevelopHistoryWrite> both{{id, "{\"a\":3}", "{\"a\":1}"},
                                                         {id, "{\"a\":4}", "{\"a\":3}"}};
    // The second entry expects the text the first has just written, so the two form a chain inside
    // one transaction, and the failed commit undoes both. The photo stays at "{\"a\":1}" with one
    // step.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(both, "b"), (std::vector<Outcome>{Outcome::Failed, Outcome::Failed}));
    EXPECT_EQ(cat->photoById(id)->develop_params, "{\"a\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM renvoi;"), 0);

    // Refused: every photo Failed.
    CatalogTestAccess::suspendre(*cat);
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(both, "a"), (std::vector<Outcome>{Outcome::Failed, Outcome::Failed}));
    CatalogTestAccess::reprendre(*cat);
    // The connection is usable afterwards, outside any transaction.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(std::span(both).first(1), "a"),
              std::vector<Outcome>{Outcome::Written});
    // The two steps are those of "{\"a\":1}" and "{\"a\":3}", the writes that were committed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 2);

    // A full disk rolls the whole transaction back: the photo written before
    // the one that filled it is lost too, and the rest is not tried.
    ASSERT_TRUE(cat->exec(("PRAGMA max_page_count = " + std::to_string(count("PRAGMA page_count;")) + ";").c_str()));
    // With the page limit set to the current size the file cannot grow. The short first text still
    // fits, the second, over a million characters long, does not, and the third would have been
    // valid had the second gone through.
    const std::vector<Catalog::DevelopHistoryWrite> full{{id, "{\"a\":5}", "{\"a\":3}"},
                                                         {id, "{\"a\":\"" + std::string(1 << 20, 'x') + "\"}", "{\"a\":5}"},
                                                         {id, "{\"a\":6}", "{\"a\":5}"}};
    // Two outcomes for three entries: the first turns from written to Failed with the rollback,
    // the second failed itself, and the third is missing because it was not tried.
    EXPECT_EQ(cat->setDevelopParamsWithHistoryBatch(full, "a"), (std::vector<Outcome>{Outcome::Failed, Outcome::Failed}));
    EXPECT_EQ(cat->photoById(id)->develop_params, "{\"a\":3}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 2);
}

// A full disk while the new text's payload is stored rolls the transaction
// back: the photo keeps its text, no step is added, and the call says so.
TEST_F(CatalogDevelop, OnePhotoWriteOnAFullDiskLeavesThePhotoAsItWas) {
    ASSERT_TRUE(cat->setDevelopParamsWithHistory(id, "{\"a\":1}", "a", cat->photoById(id)->develop_params.str()));
    ASSERT_TRUE(cat->exec(("PRAGMA max_page_count = " + std::to_string(count("PRAGMA page_count;")) + ";").c_str()));
    EXPECT_FALSE(cat->setDevelopParamsWithHistory(id, "{\"a\":\"" + std::string(1 << 20, 'x') + "\"}", "b", "{\"a\":1}"));
    EXPECT_EQ(cat->photoById(id)->develop_params, "{\"a\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 1);
    // Room again: the connection writes as before.
    ASSERT_TRUE(cat->exec("PRAGMA max_page_count = 1073741823;"));
    EXPECT_TRUE(cat->setDevelopParamsWithHistory(id, "{\"a\":2}", "c", "{\"a\":1}"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 2);
}

TEST(CatalogDevelopProfile, SummaryOfTheFirstInlineProfile) {
    // The note holds a closing brace, an escaped quote and an opening brace. Whoever looks for the
    // end of the object must skip strings and their escapes, or it would stop at the brace inside
    // the note.
    const std::string profile = R"({"model":"X-T5","notes":"} \" {","origine":"dcp","version":3})";
    const auto summary = Catalog::resumerProfilBoitier("{\"boitierTramevoile\":" + profile +
                                                       ",\"x\":{\"boitierTramevoile\":{\"model\":\"autre\"}}}");
    ASSERT_TRUE(summary);
    // The fingerprint and the size cover the exact bytes of the first profile; the nested one with
    // model "autre" comes later in the text and must not be picked.
    EXPECT_EQ(summary->fingerprint, resources::sha256(profile));
    EXPECT_EQ(summary->bytes, std::int64_t(profile.size()));
    EXPECT_EQ(summary->model, "X-T5");
    EXPECT_EQ(summary->origine, "dcp");
    EXPECT_EQ(summary->version, 3);

    struct Case {
        const char* name;
        std::string text;
        bool found;
        std::string model;
        std::int32_t version;
    };
    // A profile is found when its key is directly followed by an object that closes. A field of
    // the wrong kind falls back by itself: version "3", 2.5 and 4294967296, too large for 32 bits,
    // all give 0, while -2 is kept. An object that closes but is not valid JSON still counts as
    // found, with empty fields.
    const Case cases[] = {
        {"sans profil", "{\"v\":1}", false, "", 0},
        {"forme non compacte", "{\"boitierTramevoile\": {\"model\":\"a\"}}", false, "", 0},
        {"objet non ferme", "{\"boitierTramevoile\":{\"model\":\"a\"", false, "", 0},
        {"version texte", R"({"boitierTramevoile":{"model":"a","version":"3"}})", true, "a", 0},
        {"version negative", R"({"boitierTramevoile":{"version":-2}})", true, "", -2},
        {"version trop grande", R"({"boitierTramevoile":{"version":4294967296}})", true, "", 0},
        {"version decimale", R"({"boitierTramevoile":{"version":2.5}})", true, "", 0},
        {"modele non texte", R"({"boitierTramevoile":{"model":7,"version":1}})", true, "", 1},
        {"objet illisible", R"({"boitierTramevoile":{"model":"a",}})", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = Catalog::resumerProfilBoitier(c.text);
        ASSERT_EQ(s.has_value(), c.found);
        if (!s) continue;
        EXPECT_EQ(s->model, c.model);
        EXPECT_EQ(s->version, c.version);
        // SHA-256 written in hexadecimal has 64 digits. Even the unreadable object has one, since
        // the fingerprint does not depend on its fields.
        EXPECT_EQ(s->fingerprint.size(), 64u);
    }
}

}  // namespace
}  // namespace vantorel
