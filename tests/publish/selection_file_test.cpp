// Reading the client selection file: the refusals in their order, the
// defaults of wrongly typed values, dropped entries and long keys.

#include "publish/selection_file.h"

#include <gtest/gtest.h>

namespace vantorel::gallery {
namespace {

// Each row holds a raw document and the refusal it must give. The marker is compared with case, so
// "Selection" is refused like a missing one. A missing or text "v" reads as 0, which is why the
// format message names 0 for both.
TEST(SelectionFile, Refusals) {
    const QString unreadable = QStringLiteral("Ce fichier n'est pas une sélection de galerie lisible (%1).");
    const QString marker = QStringLiteral("Ce fichier n'est pas une sélection de galerie : il ne porte pas la marque du format.");
    const QString format = QStringLiteral("Sélection au format %1, que cette version de l'application ne sait pas lire.");
    const QString empty = QStringLiteral("Cette sélection ne contient aucune photo.");
    // An empty error marks a row whose message includes the JSON parser's own words; the loop
    // checks only the fixed part of it.
    const struct {
        const char* json;
        QString error;
    } cases[] = {
        {"[]", unreadable.arg(QStringLiteral("no error occurred"))},
        {"{\"arl\":", QString()},  // the parser's own description, checked below
        {"", QString()},
        {"{\"arl\":\"Selection\",\"v\":1}", marker},
        {"{\"arl\":1,\"v\":1}", marker},
        {"{\"v\":1}", marker},
        {"{\"arl\":\"selection\",\"v\":2}", format.arg(2)},
        {"{\"arl\":\"selection\"}", format.arg(0)},
        {"{\"arl\":\"selection\",\"v\":\"1\"}", format.arg(0)},
        {"{\"arl\":\"selection\",\"v\":1}", empty},
        {"{\"arl\":\"selection\",\"v\":1,\"lists\":[{\"name\":\"\",\"photos\":[]},7]}", empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const ImportedSelection s = parseSelection(QByteArray(c.json));
        if (c.error.isEmpty()) {
            // The section up to the first percent sign is the template without its %1, so the
            // check does not depend on the parser's wording.
            EXPECT_TRUE(s.error.startsWith(unreadable.section(QLatin1Char('%'), 0, 0))) << s.error.toStdString();
            // Qt gives this text when parsing succeeded, as for "[]", which is valid JSON but not
            // an object. A syntax error must report its real cause instead.
            EXPECT_FALSE(s.error.contains(QStringLiteral("no error occurred")));
        } else {
            EXPECT_EQ(s.error, c.error);
        }
    }
}

TEST(SelectionFile, ReadsListsAndDropsEntriesWithoutId) {
    // Album has eight entries, of which four have a usable id. The numeric "f" and "c" of entry
    // 14.9 make the reader turn to the long keys.
    const QByteArray json = R"({"arl":"selection","v":1,"slug":"ete-2026","title":"Été","client":"Léa","date":"2026-06-01T10:00:00.000Z",
      "lists":[
        {"name":"Album","quota":3,"photos":[
          {"id":12,"n":4,"f":"a.jpg","c":"plus clair"},
          {"id":0,"n":0,"f":"sans.jpg"},
          {"n":2,"f":"sans-id.jpg"},
          {"id":"13","f":"texte.jpg"},
          {"id":14.9,"f":1,"file":"long.jpg","comment":"mot","c":5},
          {"id":15,"f":"court.jpg","file":"long.jpg","c":"c","comment":"long"},
          {"id":9007199254740993,"f":"grand.jpg"},
          3
        ]},
        {"name":"Vide","photos":[]},
        {"name":"","photos":[]},
        {"quota":"x","photos":[{"id":7,"f":"b.jpg"}]}
      ]})";
    const ImportedSelection s = parseSelection(json);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.slug, QStringLiteral("ete-2026"));
    EXPECT_EQ(s.title, QStringLiteral("Été"));
    EXPECT_EQ(s.client, QStringLiteral("Léa"));
    EXPECT_EQ(s.date, QStringLiteral("2026-06-01T10:00:00.000Z"));
    EXPECT_EQ(s.withoutId, 4);  // id 0, no id, a text id, a non-object entry
    // Four lists go in and three come out: the one with neither name nor photos is dropped, while
    // a name alone or a photo alone keeps a list. The assertion guards the indexing below.
    ASSERT_EQ(s.lists.size(), 3);
    const ImportedList& album = s.lists[0];
    EXPECT_EQ(album.name, QStringLiteral("Album"));
    EXPECT_EQ(album.quota, 3);
    ASSERT_EQ(album.photos.size(), 4);
    EXPECT_EQ(album.photos[0].id, 12);
    EXPECT_EQ(album.photos[0].proofNumber, 4);
    EXPECT_EQ(album.photos[0].file, QStringLiteral("a.jpg"));
    EXPECT_EQ(album.photos[0].comment, QStringLiteral("plus clair"));
    EXPECT_EQ(album.photos[1].id, 14);  // truncated
    EXPECT_EQ(album.photos[1].file, QStringLiteral("long.jpg"));
    EXPECT_EQ(album.photos[1].comment, QStringLiteral("mot"));
    // When both spellings hold text, the short key wins over the long one.
    EXPECT_EQ(album.photos[2].file, QStringLiteral("court.jpg"));
    EXPECT_EQ(album.photos[2].comment, QStringLiteral("c"));
    // This is 2^53 + 1, which a double would round to 9007199254740992, so the id has to be read
    // as an integer.
    EXPECT_EQ(album.photos[3].id, 9007199254740993LL);
    EXPECT_EQ(s.lists[1].name, QStringLiteral("Vide"));
    EXPECT_TRUE(s.lists[1].photos.isEmpty());
    EXPECT_EQ(s.lists[2].quota, 0);
    EXPECT_EQ(s.lists[2].photos.size(), 1);
}

// Entries without id only: accepted, so that the importer can tell how many.
TEST(SelectionFile, OnlyEntriesWithoutId) {
    // A negative id counts as absent, like 0. The list is left nameless and empty and is dropped,
    // yet a nonzero withoutId keeps the result from being refused as empty.
    const ImportedSelection s =
        parseSelection(R"({"arl":"selection","v":1,"lists":[{"name":"","photos":[{"id":0,"f":"a.jpg"},{"id":-4}]}]})");
    EXPECT_TRUE(s.error.isEmpty());
    EXPECT_TRUE(s.lists.isEmpty());
    EXPECT_EQ(s.withoutId, 2);
}

}  // namespace
}  // namespace vantorel::gallery
