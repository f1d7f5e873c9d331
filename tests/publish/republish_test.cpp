// Republishing: the render profile's JSON, the fingerprint, the difference,
// published names, the plan, and proof numbers.

#include "publish/republish.h"

#include "catalog/photo_record.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>

namespace vantorel::publish {
namespace {

// Broken JSON, JSON that is not an object and values of the wrong type are not errors: each
// affected field keeps its default. The string "1600" is not converted, so largeEdge stays 2048,
// and the number 1 does not count as true for includeRatingLabel.
TEST(RenderProfile, ReadingDefaultsAndKinds) {
    const struct {
        const char* json;
        int largeEdge, downloadMode, metadataMode;
        bool rating;
        const char* watermark;
    } cases[] = {
        {"", 2048, 0, 1, false, ""},
        {"[1,2]", 2048, 0, 1, false, ""},
        {"{not json", 2048, 0, 1, false, ""},
        {R"({"largeEdge":"1600","includeRatingLabel":1,"watermark":5})", 2048, 0, 1, false, ""},
        {R"({"largeEdge":1600,"downloadMode":2,"metadataMode":0,"includeRatingLabel":true,"watermark":"t=©|o=45|p=8|s=28"})",
         1600, 2, 0, true, "t=©|o=45|p=8|s=28"},
        {R"({"largeEdge":null})", 2048, 0, 1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const RenderProfile p = renderProfileFromJson(QString::fromUtf8(c.json));
        EXPECT_EQ(p.largeEdge, c.largeEdge);
        EXPECT_EQ(p.downloadMode, c.downloadMode);
        EXPECT_EQ(p.metadataMode, c.metadataMode);
        EXPECT_EQ(p.includeRatingLabel, c.rating);
        EXPECT_EQ(p.watermark, QString::fromUtf8(c.watermark));
        // Writing and reading again must lose nothing, for profiles made of defaults as well as
        // for the fully filled one.
        const RenderProfile back = renderProfileFromJson(renderProfileToJson(p));
        EXPECT_EQ(back.largeEdge, p.largeEdge);
        EXPECT_EQ(back.downloadMode, p.downloadMode);
        EXPECT_EQ(back.metadataMode, p.metadataMode);
        EXPECT_EQ(back.includeRatingLabel, p.includeRatingLabel);
        EXPECT_EQ(back.watermark, p.watermark);
    }
    // The exact text is pinned: keys in alphabetical order, defaults written out, and no watermark
    // key while the watermark is empty.
    EXPECT_EQ(renderProfileToJson(RenderProfile{}),
              QStringLiteral(R"({"downloadMode":0,"includeRatingLabel":false,"largeEdge":2048,"metadataMode":1})"));
}

// A literal digest, whereas the next test rebuilds its expected value from the recipe. A change to
// the hashed text shows here even if that recipe is edited along with it. Published photos are
// compared by the fingerprint they were published with, so such a change would make computeDiff
// report untouched photos as changed.
TEST(Fingerprint, WorkedExample) {
    RenderProfile p;
    p.downloadMode = 1;
    const PhotoState s;
    EXPECT_EQ(fingerprint(p, s), QStringLiteral("1:02ab0b81936e291c3a42b81158f75fcd988371dc"));
}

TEST(Fingerprint, WhatEntersIt) {
    const RenderProfile base;
    PhotoState s;
    s.photoId = 4;
    // The escape ends at the equals sign because that is no hexadecimal digit; a digit or a letter
    // from a to f there would be read as part of it.
    s.developParams = QStringLiteral("{\"a\":\"x\x1f=y\"}");
    s.title = QStringLiteral("Été");
    // Values are hashed verbatim, separators included.
    const QString sep(QChar(0x1F));
    // Every field keeps its label and closing separator even when empty, as cap, copy and creat do
    // here. The photo's id is not part of the text, so two photos with the same settings and texts
    // share a fingerprint; nor are the rating and the watermark while the profile leaves them off.
    const QString text = QStringLiteral("fp1") + sep + "edge=2048" + sep + "dl=0" + sep + "meta=1" + sep + "dev=" +
                         s.developParams + sep + "title=Été" + sep + "cap=" + sep + "copy=" + sep + "creat=" + sep;
    EXPECT_EQ(fingerprint(base, s),
              QStringLiteral("1:") + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());

    // With includeRatingLabel off, rating a photo must not make it count as changed; with it on,
    // the same edit must.
    PhotoState rated = s;
    rated.rating = 5, rated.colorLabel = QStringLiteral("rouge");
    EXPECT_EQ(fingerprint(base, rated), fingerprint(base, s));
    RenderProfile withRating = base;
    withRating.includeRatingLabel = true;
    EXPECT_NE(fingerprint(withRating, rated), fingerprint(withRating, s));

    // Each variant below starts again from base, so exactly one field differs from the reference
    // and a field left out of the hash cannot hide behind another.
    const QString ref = fingerprint(base, s);
    RenderProfile p = base;
    p.largeEdge = 1600;
    EXPECT_NE(fingerprint(p, s), ref);
    p = base, p.downloadMode = 2;
    EXPECT_NE(fingerprint(p, s), ref);
    p = base, p.metadataMode = 0;
    EXPECT_NE(fingerprint(p, s), ref);
    p = base, p.watermark = QStringLiteral("t=©|o=45|p=8|s=28");
    EXPECT_NE(fingerprint(p, s), ref);
}

// Since the id is not hashed, only a different dev gives two of these states different
// fingerprints.
PhotoState state(qint64 id, const QString& dev = QStringLiteral("{}")) {
    PhotoState s;
    s.photoId = id;
    s.developParams = dev;
    return s;
}

TEST(PhotoState, FromTheRecord) {
    PhotoRecord r;
    r.id = 77;
    r.title = std::string("Été");
    r.caption = std::string("légende");
    r.copyright = std::string("© Studio");
    r.creator = std::string("Léa");
    r.rating = 4;
    r.color_label = std::string("rouge");
    r.develop_params = std::string("{\"exposure\": 0.5}");
    const PhotoState s = photoStateOf(r);
    EXPECT_EQ(s.photoId, 77);
    EXPECT_EQ(s.developParams, QStringLiteral("{\"exposure\": 0.5}"));  // as stored, never re-serialised
    EXPECT_EQ(s.title, QStringLiteral("Été"));
    EXPECT_EQ(s.caption, QStringLiteral("légende"));
    EXPECT_EQ(s.copyright, QStringLiteral("© Studio"));
    EXPECT_EQ(s.creator, QStringLiteral("Léa"));
    EXPECT_EQ(s.rating, 4);
    EXPECT_EQ(s.colorLabel, QStringLiteral("rouge"));
    // An empty stored value is read as an empty object, so both forms give the same fingerprint.
    r.develop_params = std::string();
    EXPECT_EQ(photoStateOf(r).developParams, QStringLiteral("{}"));
}

// Photos are paired by id, then their fingerprints compared. Here 1 matches, 3 has new develop
// settings, 2 differs only in letter case, 5 was never published, and 9 and 8 are no longer in the
// current list.
TEST(Diff, Classifies) {
    const RenderProfile p;
    const QString fp2 = fingerprint(p, state(2));
    const QList<PhotoState> current = {state(3, QStringLiteral("{\"e\":1}")), state(1), state(2), state(5)};
    const QList<PublishedPhoto> published = {
        {1, QStringLiteral("IMG_1.CR3"), fingerprint(p, state(1))},
        {2, QStringLiteral("IMG_2.CR3"), fp2.toUpper().replace(QStringLiteral("1:"), QStringLiteral("1:"))},
        {3, QStringLiteral("IMG_3.CR3"), fingerprint(p, state(3))},
        {9, QStringLiteral("IMG_9.CR3"), QStringLiteral("x")},
        {8, QStringLiteral("b.NEF"), QStringLiteral("y")},
    };
    // The lists keep the order of their input, not that of the ids: changed follows current (3
    // before 2), removed follows published (9 before 8).
    const Diff d = computeDiff(p, current, published);
    EXPECT_EQ(d.unchanged, (QList<qint64>{1}));
    EXPECT_EQ(d.changed, (QList<qint64>{3, 2}));  // a letter-case difference is a change
    EXPECT_EQ(d.added, (QList<qint64>{5}));
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(d.removed.size(), 2);
    EXPECT_EQ(d.removed[0].photoId, 9);
    EXPECT_EQ(d.removed[0].remoteName, QStringLiteral("IMG_9.CR3"));
    EXPECT_EQ(d.removed[1].photoId, 8);

    const RepublishPlan plan = buildRepublishPlan(d, 1, QStringLiteral("g"));
    EXPECT_EQ(plan.uploadIds, (QList<qint64>{5, 3, 2}));  // added before changed
    EXPECT_EQ(plan.removedIds, (QList<qint64>{9, 8}));

    const Diff none = computeDiff(p, {}, published);
    EXPECT_EQ(none.removed.size(), 5);
    EXPECT_TRUE(computeDiff(p, {}, {}).added.isEmpty());
}

// Only the last extension of the last path component is replaced, so b.c.tif keeps its first dot.
// A dot in a folder name or at the start of a file name begins no extension, and jpg is then
// appended.
TEST(PublishedName, Table) {
    const struct {
        const char* remote;
        const char* name;
    } cases[] = {{"DSC_0001.NEF", "DSC_0001.jpg"}, {"IMG_2.JPG", "IMG_2.jpg"}, {"a/b.c.tif", "a/b.c.jpg"},
                 {".profile", ".profile.jpg"}, {"x.jpg", "x.jpg"}, {"dir.v2/file", "dir.v2/file.jpg"}, {"", ".jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(publishedFileName(QString::fromUtf8(c.remote)), QString::fromUtf8(c.name));
    }
}

// Mode 2 alone also deletes from originals. The folder and the subfolder are joined by a single
// slash whether or not the folder ends in one; an empty folder gives relative paths, while "//"
// stays at the root.
TEST(RepublishPlan, DeletePaths) {
    Diff d;
    d.removed = {{9, QStringLiteral("IMG_9.CR3")}};
    const struct {
        int mode;
        const char* remote;
        QStringList paths;
    } cases[] = {
        {2, "mariage-juin/", {"mariage-juin/thumbs/IMG_9.jpg", "mariage-juin/large/IMG_9.jpg", "mariage-juin/originals/IMG_9.jpg"}},
        {1, "mariage-juin/", {"mariage-juin/thumbs/IMG_9.jpg", "mariage-juin/large/IMG_9.jpg"}},
        {1, "", {"thumbs/IMG_9.jpg", "large/IMG_9.jpg"}},
        {0, "//", {"/thumbs/IMG_9.jpg", "/large/IMG_9.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(buildRepublishPlan(d, c.mode, QString::fromUtf8(c.remote)).deletePaths, c.paths);
    }
}

TEST(ProofNumbers, StableAndNeverReused) {
    // New numbers continue after the highest known one, 4, even though it belongs to a photo not
    // asked for; the gaps 2 and 3 stay empty. Photo 10 keeps 1, the second 12 gets no further
    // number, and the negative id is skipped.
    const ProofNumbering n = assignProofNumbers({{10, 1}, {11, 4}}, {12, 10, 13, 12, -5});
    EXPECT_EQ(n.numbers, (QHash<qint64, int>{{12, 5}, {10, 1}, {13, 6}}));
    ASSERT_EQ(n.assigned.size(), 2);
    EXPECT_EQ(n.assigned[0].photoId, 12);
    EXPECT_EQ(n.assigned[0].number, 5);
    EXPECT_EQ(n.assigned[1].photoId, 13);
    EXPECT_EQ(n.assigned[1].number, 6);

    // Numbers follow the order of the request, not of the ids.
    const ProofNumbering fresh = assignProofNumbers({}, {7, 3});
    EXPECT_EQ(fresh.numbers, (QHash<qint64, int>{{7, 1}, {3, 2}}));
    // A negative stored number does not pull the start below 1.
    const ProofNumbering negative = assignProofNumbers({{4, -2}}, {1});
    EXPECT_EQ(negative.numbers.value(1), 1);
}

// The wizard runs this on the interface thread.
TEST(Diff, FiveThousandPhotos) {
    RenderProfile p;
    p.watermark = QStringLiteral("t=©|o=45|p=8|s=28");
    QList<PhotoState> current;
    QList<PublishedPhoto> published;
    const QString dev = QString(2048, QLatin1Char('d'));
    for (int i = 0; i < 5000; ++i) {
        PhotoState s = state(i + 1, dev + QString::number(i));
        current.append(s);
        // Odd indices carry the current fingerprint and even ones a value no digest can equal,
        // hence 2500 photos on each side.
        published.append({s.photoId, QStringLiteral("IMG_%1.CR3").arg(i), i % 2 ? fingerprint(p, s) : QStringLiteral("1:0")});
    }
    // Started after the lists are built, so the fingerprints made for them are not timed. The
    // duration is printed and not checked, so a slow machine does not fail the test.
    QElapsedTimer t;
    t.start();
    const Diff d = computeDiff(p, current, published);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("computeDiff + fingerprint, 5000 photos: %.2f ms\n", ms);
    EXPECT_EQ(d.unchanged.size(), 2500);
    EXPECT_EQ(d.changed.size(), 2500);
}

}  // namespace
}  // namespace vantorel::publish
