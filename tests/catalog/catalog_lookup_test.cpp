// Reads by many ids at once: the records photoById gives, in the asked
// order, and the ids whose stored develop text mentions a word.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::syntheticBase64;
using testsupport::TempDir;

// Each test starts from a catalogue of its own with five photos rated 0 to 4. The tests take
// `photo[i]` to be the id of the record built in round i, so they never rely on fixed id numbers.
class CatalogLookup : public ::testing::Test {
protected:
    void SetUp() override {
        cat = Catalog::open(path);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // null catalogue.
        ASSERT_TRUE(cat);
        std::vector<PhotoRecord> records;
        for (int i = 0; i < 5; ++i) {
            PhotoRecord r;
            r.file_path = "/photos/IMG_" + std::to_string(i) + ".NEF";
            r.file_name = "IMG_" + std::to_string(i) + ".NEF";
            r.ext = "NEF";
            r.rating = i;
            records.push_back(r);
        }
        const auto result = cat->addPhotosBatch(records);
        ASSERT_TRUE(result.ok);
        for (const auto& item : result.items) photo.push_back(item.id);
    }
    // The order of these members matters: `path` is built from `dir`, and since members are
    // destroyed in reverse, `cat` is closed before the directory object goes.
    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
    std::vector<std::int64_t> photo;
};

TEST_F(CatalogLookup, PhotosByIdsGivesWhatPhotoByIdGivesInTheAskedOrder) {
    // A stack of three, a payload moved to param_blobs, a virtual copy.
    ASSERT_TRUE(cat->createStack({photo[3], photo[1], photo[4]}));
    const std::string grand = "{\"genFill\":[{\"id\":1,\"px\":\"" + syntheticBase64(6000, 5) + "\"}],\"v\":1}";
    ASSERT_TRUE(cat->setDevelopParams(photo[1], grand));
    const auto copie = cat->createVirtualCopy(photo[0]);
    ASSERT_TRUE(copie);

    // Seven ids are asked for and five records expected: 999999 matches no photo and the second
    // `photo[4]` adds nothing, while the rest keep the order of their first mention.
    const std::vector<std::int64_t> demandes = {photo[4], 999999, photo[0], *copie, photo[1], photo[4], photo[2]};
    const std::vector<PhotoRecord> lus = cat->photosByIds(demandes);
    const std::vector<std::int64_t> attendus = {photo[4], photo[0], *copie, photo[1], photo[2]};
    ASSERT_EQ(lus.size(), attendus.size());
    // The paths alone, in one query: the same photos, each once.
    std::map<std::int64_t, Catalog::PhotoPath> chemins;
    // Keyed by id, so the comparison below does not depend on the order in which the paths come
    // back.
    for (Catalog::PhotoPath& c : cat->photoPathsByIds(demandes)) chemins.emplace(c.id, std::move(c));
    ASSERT_EQ(chemins.size(), attendus.size());
    for (size_t i = 0; i < lus.size(); ++i) {
        SCOPED_TRACE(i);
        const std::optional<PhotoRecord> un = cat->photoById(attendus[i]);
        ASSERT_TRUE(un);
        EXPECT_EQ(chemins[attendus[i]].file_path, un->file_path.str());
        EXPECT_EQ(chemins[attendus[i]].file_name, un->file_name.str());
        EXPECT_EQ(lus[i].id, un->id);
        EXPECT_EQ(lus[i].file_path.str(), un->file_path.str());
        EXPECT_EQ(lus[i].rating, un->rating);
        EXPECT_EQ(lus[i].master_id, un->master_id);
        EXPECT_EQ(lus[i].stack_id, un->stack_id);
        EXPECT_EQ(lus[i].stack_size, un->stack_size);
        EXPECT_EQ(lus[i].develop_params.str(), un->develop_params.str());
    }
    // Positions follow `attendus`: 0 is `photo[4]`, in the stack of three; 2 is the virtual copy,
    // whose master is `photo[0]`; 3 is `photo[1]`, with the large payload; 4 is `photo[2]`, which
    // was never stacked.
    EXPECT_EQ(lus[0].stack_size, 3);
    EXPECT_EQ(lus[2].master_id, photo[0]);
    EXPECT_EQ(lus[3].develop_params.str(), grand) << "payload put back";
    EXPECT_EQ(lus[4].stack_size, 0);
    EXPECT_TRUE(cat->photosByIds({}).empty());
    EXPECT_TRUE(cat->photosByIds({424242}).empty());
    EXPECT_TRUE(cat->photoPathsByIds({}).empty());
    EXPECT_TRUE(cat->photoPathsByIds({424242}).empty());
}

TEST_F(CatalogLookup, CommonIptcGivesEachFieldSharedByTheAskedPhotosOnly) {
    // Title, caption, copyright: photo 0 "Été", "A", "X"; photo 1 "Été", "B",
    // none; photo 2 "été" (only the case differs), "A", "X"; photo 3 nothing.
    IptcFields f;
    // UTF-8 bytes written as escapes. A hex escape takes in every hex digit that follows, so this
    // works because "t" is not one; a letter from a to f there would be swallowed.
    f.title = "\xc3\x89t\xc3\xa9";
    f.caption = "A";
    f.copyright = "X";
    IptcMask tout{true, true, true, true};
    ASSERT_TRUE(cat->setIptcOnPhotos({photo[0]}, f, tout));
    f.caption = "B";
    f.copyright.clear();
    ASSERT_TRUE(cat->setIptcOnPhotos({photo[1]}, f, tout));
    f.title = "\xc3\xa9t\xc3\xa9";
    f.caption = "A";
    f.copyright = "X";
    ASSERT_TRUE(cat->setIptcOnPhotos({photo[2]}, f, tout));
    using Champ = std::optional<std::string>;
    const Champ differe;
    struct Cas {
        std::vector<std::int64_t> ids;
        std::int64_t photos;
        Champ title, caption, copyright, creator;
    };
    // Repeated and unknown ids do not count: `photo[0]` twice plus 424242 is one photo. When no
    // photo is left, the count is 0 and the fields are "", not the mark for differing values.
    const Cas cas[] = {
        {{photo[0]}, 1, "\xc3\x89t\xc3\xa9", "A", "X", ""},
        {{photo[0], photo[0], 424242}, 1, "\xc3\x89t\xc3\xa9", "A", "X", ""},
        {{photo[0], photo[1]}, 2, "\xc3\x89t\xc3\xa9", differe, differe, ""},
        {{photo[0], photo[2]}, 2, differe, "A", "X", ""},
        {{photo[0], photo[1], photo[2], photo[3]}, 4, differe, differe, differe, ""},
        {{photo[1], photo[3]}, 2, differe, differe, "", ""},
        {{}, 0, "", "", "", ""},
        {{424242}, 0, "", "", "", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ids.size());
        const std::optional<IptcCommon> commun = cat->commonIptcOfPhotos(c.ids);
        ASSERT_TRUE(commun);
        EXPECT_EQ(commun->photos, c.photos);
        EXPECT_EQ(commun->title, c.title);
        EXPECT_EQ(commun->caption, c.caption);
        EXPECT_EQ(commun->copyright, c.copyright);
        EXPECT_EQ(commun->creator, c.creator);
    }
}

TEST_F(CatalogLookup, DevelopTextSearchFindsTheStoredWordsAmongTheGivenIdsOnly) {
    ASSERT_TRUE(cat->setDevelopParams(photo[0], "{\"heals\":[{\"x\":0.5}],\"v\":1}"));
    ASSERT_TRUE(cat->setDevelopParams(photo[2], "{\"exposure\":0.5,\"v\":1}"));
    // The accents are stored as JSON escapes, so the text holds a real backslash followed by "u",
    // which the second search below looks for.
    ASSERT_TRUE(cat->setDevelopParams(photo[3], "{\"title\":\"\\u00e9t\\u00e9\",\"v\":1}"));
    ASSERT_TRUE(cat->setDevelopParams(photo[4], "{\"heals\":[],\"v\":1}"));

    const std::vector<std::int64_t> tous(photo.begin(), photo.end());
    // Several words are alternatives: `photo[3]` holds only the escape, `photo[0]` and `photo[4]`
    // only "heals". An empty heals list still matches, since the text is searched and not its
    // meaning. In the third row `photo[0]` is left out because its id was not given.
    const struct {
        std::vector<std::int64_t> ids;
        std::vector<std::string> mots;
        std::vector<std::int64_t> attendus;
    } cas[] = {
        {tous, {"heals"}, {photo[0], photo[4]}},
        {tous, {"heals", "\\u"}, {photo[0], photo[3], photo[4]}},
        {{photo[4], photo[2], photo[1]}, {"heals"}, {photo[4]}},
        {tous, {"'; DROP TABLE photos; --"}, {}},
        {tous, {}, {}},
        {{}, {"heals"}, {}},
    };
    for (const auto& c : cas) {
        const auto trouves = cat->photosWithDevelopTextContaining(c.ids, c.mots);
        // Finding nothing is still a successful search: the result must hold a value, even if that
        // value is an empty list.
        ASSERT_TRUE(trouves);
        EXPECT_EQ(*trouves, c.attendus);
    }
    // The word shaped like an SQL statement was matched as plain text, so the five rows are still
    // there.
    EXPECT_EQ(cat->photoCount(), 5);
}

}  // namespace
}  // namespace vantorel
