// Library metadata written into sidecars: keyword forms, labels, the merge
// with what other programs wrote (on the real Lightroom sidecar), sidecars
// that must never be replaced, and whole runs over a catalogue built in code,
// RAW and JPEG pairs and virtual copies included.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "metadata/xmp_sync.h"
#include "tests/metadata/catalogue_fixture.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel {
namespace {

using metadata::XmpData;
using testmeta::TempDir;
using testmeta::testdata;
namespace fs = std::filesystem;

TEST(XmpSync, KeywordPathsGiveLeafAndHierarchicalForm) {
    // Both '/' and '|' separate levels and may be mixed. Each level is trimmed at its ends, keeps
    // its inner spaces and is dropped when blank, so "A/   /B" gives the levels A and B. A path
    // with no level left gives two empty strings.
    struct Case {
        const char* path;
        const char* leaf;
        const char* hierarchical;
    } const cases[] = {
        {"A/B/C", "C", "A|B|C"},
        {"A|B|C", "C", "A|B|C"},
        {"  A / B | C  ", "C", "A|B|C"},
        {"Lieux / France|Paris", "Paris", "Lieux|France|Paris"},
        {"Voyage/Côte d'Azur/Nice ville", "Nice ville", "Voyage|Côte d'Azur|Nice ville"},
        {"/A//B/", "B", "A|B"},
        {"A/   /B", "B", "A|B"},
        {"", "", ""},
        {"  ", "", ""},
        {"|/|", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(XmpSync::keywordLeaf(c.path), c.leaf);
        EXPECT_EQ(XmpSync::toHierarchical(c.path), c.hierarchical);
    }
}

TEST(XmpSync, OnlyTheFiveCatalogueWordsGiveALabel) {
    // The match is exact, without trimming or folding of case: "red" gives "Red", while "Red" and
    // "red " give no label.
    struct Case {
        const char* catalogue;
        const char* xmp;
    } const cases[] = {{"red", "Red"},   {"yellow", "Yellow"}, {"green", "Green"}, {"blue", "Blue"},
                       {"purple", "Purple"}, {"orange", ""},  {"", ""},           {"Red", ""},
                       {"red ", ""}};
    for (const Case& c : cases) EXPECT_EQ(XmpSync::labelToLightroom(c.catalogue), c.xmp) << c.catalogue;
}

TEST(XmpSync, RecordOfAPhoto) {
    PhotoRecord p;
    p.rating = 4;
    p.color_label = "purple";
    p.title = "Titre";
    p.caption = "Légende";
    p.creator = "Anne";
    p.copyright = "© 2024 Anne";
    // Leaves are listed once, at their first appearance: Lieux/Paris gives Paris, Amis/Paris and
    // the repeated path add nothing, and Lieux comes last. The hierarchical list keeps its order
    // and its duplicates, so it has four entries against two. The blank path appears in neither.
    const XmpData x = XmpSync::xmpDataForPhoto(p, {"Lieux/Paris", "Amis/Paris", "Lieux/Paris", "  /  ", "Lieux"});
    EXPECT_EQ(x.rating, 4);
    EXPECT_EQ(x.label, "Purple");
    EXPECT_EQ(x.keywords, (std::vector<std::string>{"Paris", "Lieux"}));
    EXPECT_EQ(x.hierarchicalKeywords,
              (std::vector<std::string>{"Lieux|Paris", "Amis|Paris", "Lieux|Paris", "Lieux"}));
    EXPECT_EQ(x.title, "Titre");
    EXPECT_EQ(x.description, "Légende");
    EXPECT_EQ(x.creator, "Anne");
    EXPECT_EQ(x.rights, "© 2024 Anne");

    XmpData y = x;
    EXPECT_TRUE(XmpSync::equalXmp(x, y));
    y.hierarchicalKeywords = {"Amis|Paris", "Lieux|Paris", "Lieux|Paris", "Lieux"};  // same items, other order
    EXPECT_FALSE(XmpSync::equalXmp(x, y));
    y = x;
    // Texts are compared exactly, so one trailing space makes the records differ.
    y.rights += " ";
    EXPECT_FALSE(XmpSync::equalXmp(x, y));
}

// The catalogue's record merged into the real Lightroom sidecar: owned lists
// and rating replaced, texts kept where the catalogue has none, the other
// programs' properties kept; then nothing to do.
TEST(XmpSync, MergeIntoALightroomSidecarThenUnchanged) {
    TempDir dir;
    const std::string sidecar = testmeta::copyOf(dir, "sidecars/IMG_5910.xmp");
    ARL_META_REQUIRE(sidecar, "sidecars/IMG_5910.xmp");

    // Keywords and texts are left empty on purpose, as the merge treats them differently: empty
    // keyword lists clear those in the sidecar, while an empty title, description or creator
    // leaves the existing one.
    XmpData catalogue;
    catalogue.rating = 5;
    catalogue.label = "Green";
    std::string error;
    ASSERT_EQ(XmpSync::writeSidecarMerged(sidecar, catalogue, &error), XmpSync::kWritten) << error;
    const auto back = metadata::readSidecar(sidecar, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->rating, 5);
    EXPECT_EQ(back->label, "Green");
    EXPECT_TRUE(back->keywords.empty());
    EXPECT_TRUE(back->hierarchicalKeywords.empty());
    EXPECT_EQ(back->title, "Squirrel at berkely");
    EXPECT_EQ(back->description, "Squirrel at berkely");
    EXPECT_EQ(back->creator, "Patrik");
    const auto all = metadata::metadataBackend()->listProperties(sidecar, &error);
    // City is not part of XmpData, so it can be present only if the merge started from the
    // existing packet and did not build a new one.
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const auto& kv) { return kv.first == "Xmp.photoshop.City"; }),
              all.end());

    const std::string bytes = testmeta::readBytes(sidecar);
    struct stat before {};
    ASSERT_EQ(::stat(sidecar.c_str(), &before), 0);
    EXPECT_EQ(XmpSync::writeSidecarMerged(sidecar, catalogue, &error), XmpSync::kUnchanged);
    struct stat after {};
    ASSERT_EQ(::stat(sidecar.c_str(), &after), 0);
    EXPECT_EQ(testmeta::readBytes(sidecar), bytes);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // A replacement by rename would give the path another inode even with identical bytes, so an
    // equal inode shows that the file was left alone.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A catalogue text replaces the sidecar's.
    catalogue.title = "Écureuil";
    // The record now differs in the title alone, which is enough to turn kUnchanged back into
    // kWritten.
    EXPECT_EQ(XmpSync::writeSidecarMerged(sidecar, catalogue, &error), XmpSync::kWritten);
    EXPECT_EQ(metadata::readSidecar(sidecar, &error)->title, "Écureuil");
}

TEST(XmpSync, NoSidecarYetIsWritten) {
    TempDir dir;
    XmpData catalogue;
    // Rating 0 is written like the others; the second call below must find the same record when it
    // reads the file back.
    catalogue.rating = 0;
    catalogue.keywords = {"Paris"};
    catalogue.hierarchicalKeywords = {"Lieux|Paris"};
    std::string error;
    EXPECT_EQ(XmpSync::writeSidecarMerged(dir.file("a.xmp"), catalogue, &error), XmpSync::kWritten) << error;
    EXPECT_EQ(XmpSync::writeSidecarMerged(dir.file("a.xmp"), catalogue, &error), XmpSync::kUnchanged);
    // The folder does not exist: the writer's message.
    error.clear();
    // A missing folder means that there is no sidecar yet, so the merge goes on to the write, and
    // that is where it fails.
    EXPECT_EQ(XmpSync::writeSidecarMerged(dir.file("absent/a.xmp"), catalogue, &error), XmpSync::kFailed);
    EXPECT_NE(error.find("ecriture du sidecar impossible"), std::string::npos) << error;
}

// Sidecars this program cannot read are never replaced, and a path whose
// folder cannot be examined writes nothing.
TEST(XmpSync, UnreadableSidecarsAreNeverReplaced) {
    TempDir dir;
    XmpData catalogue;
    catalogue.rating = 2;
    // An existing empty file counts as unreadable, not as an absent sidecar. The explicit length
    // 11 in the last case keeps the NUL, at which a plain C string would end after ten characters.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage.xmp", "this is not XMP at all\n"},
        {"truncated.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/"
                          "02/22-rdf-syntax-ns#\"><rdf:Description"},
        {"empty.xmp", ""},
        {"nul.xmp", std::string("<x:xmpmeta\0", 11)},
    };
    const std::string xmp2 = testmeta::copyOf(dir, "sidecars/exiftool_XMP2.xmp");
    for (const Case& c : cases) testmeta::writeBytes(dir.path() / c.name, c.bytes);
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(dir.file(c.name));
    // The copied path is empty when the test material is absent, and the cases built in code then
    // run without it.
    if (!xmp2.empty()) paths.push_back(xmp2);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string before = testmeta::readBytes(path);
        std::string error;
        EXPECT_EQ(XmpSync::writeSidecarMerged(path, catalogue, &error), XmpSync::kFailed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(testmeta::readBytes(path), before);
    }

    // A regular file used as a folder makes the lookup fail with something other than "not found".
    // That must not be taken for "no sidecar yet", so the message comes from the examination of
    // the path and not from the writer, unlike the absent folder in the test above.
    testmeta::writeBytes(dir.path() / "photo.jpg", "x");
    std::string error;
    EXPECT_EQ(XmpSync::writeSidecarMerged(dir.file("photo.jpg/photo.xmp"), catalogue, &error), XmpSync::kFailed);
    EXPECT_EQ(error.rfind("sidecar inaccessible\u00a0: ", 0), 0u) << error;
}

// One run over a catalogue: a RAW and a JPEG of one name, a photo and its
// virtual copy, an unreadable sidecar and a photo listed twice.
TEST(XmpSync, RunWritesEachSidecarOnceAndThenFindsThemInStep) {
    TempDir dir;
    // Five images lead to four sidecar paths: IMG_1.CR2 and IMG_1.JPG both map to IMG_1.xmp.
    for (const char* name : {"IMG_1.CR2", "IMG_1.JPG", "IMG_2.jpg", "IMG_3.dng", "IMG_4.NEF"})
        testmeta::writeBytes(dir.path() / name, std::string("pixels of ") + name);
    testmeta::writeBytes(dir.path() / "IMG_3.xmp", "not a sidecar");
    auto cat = testmeta::nouveauCatalogue(dir);
    ASSERT_TRUE(cat);
    const auto raw = testmeta::ajouterPhoto(*cat, dir.file("IMG_1.CR2"));
    const auto jpeg = testmeta::ajouterPhoto(*cat, dir.file("IMG_1.JPG"));
    const auto two = testmeta::ajouterPhoto(*cat, dir.file("IMG_2.jpg"));
    const auto three = testmeta::ajouterPhoto(*cat, dir.file("IMG_3.dng"));
    const auto four = testmeta::ajouterPhoto(*cat, dir.file("IMG_4.NEF"));
    // The copy refers to the same image file as its master, so the two compete for IMG_4.xmp.
    const auto copy = cat->createVirtualCopy(four);
    ASSERT_TRUE(copy);
    // The competing photos get different ratings, 5 against 1 and 3 against 2, so that the value
    // read back tells whose record was written.
    ASSERT_TRUE(cat->setRating(raw, 5));
    ASSERT_TRUE(cat->setRating(jpeg, 1));
    ASSERT_TRUE(cat->setColorLabel(raw, "red"));
    ASSERT_TRUE(cat->setRating(four, 3));
    ASSERT_TRUE(cat->setRating(*copy, 2));
    ASSERT_TRUE(cat->assignKeywordsBatch({raw}, {"Lieux/France/Paris", "amis/Paris"}));
    IptcFields iptc;
    iptc.title = "Tour Eiffel";
    IptcMask mask;
    mask.title = true;
    ASSERT_TRUE(cat->setIptcOnPhotos({raw}, iptc, mask));

    QList<PhotoRecord> photos;
    // The JPEG stands before the RAW and the copy before its master, so the choice of who owns a
    // sidecar cannot simply be the first in the list.
    for (auto id : {jpeg, raw, two, three, *copy, four, two}) photos << *cat->photoById(id);

    const XmpSync::WriteReport first = XmpSync::writeSidecars(*cat, photos);
    // Seven entries give three files, IMG_1.xmp, IMG_2.xmp and IMG_4.xmp, and three errors: the
    // JPEG, the unreadable IMG_3.xmp and the virtual copy. The second listing of IMG_2.jpg is
    // dropped without a message.
    EXPECT_EQ(first.written, 3);
    EXPECT_EQ(first.unchanged, 0);
    ASSERT_EQ(first.errors.size(), 3) << first.errors.join('\n').toStdString();
    // Errors follow the order of the photo list, and a conflict names the photo whose record was
    // used.
    EXPECT_EQ(first.errors[0], QString::fromUtf8("IMG_1.JPG\u00a0: sidecar partagé avec IMG_1.CR2, non écrit"));
    EXPECT_TRUE(first.errors[1].startsWith(QString::fromUtf8("IMG_3.dng\u00a0: "))) << first.errors[1].toStdString();
    // A copy bears its master's file name, so the same name stands on both sides of the message.
    EXPECT_EQ(first.errors[2], QString::fromUtf8("IMG_4.NEF\u00a0: sidecar partagé avec IMG_4.NEF, non écrit"));
    EXPECT_EQ(testmeta::readBytes(dir.path() / "IMG_3.xmp"), "not a sidecar");

    std::string error;
    const auto one = metadata::readSidecar(dir.file("IMG_1.xmp"), &error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->rating, 5);
    EXPECT_EQ(one->label, "Red");
    // Both assigned paths end in Paris, which leaves a single leaf but two hierarchical entries.
    EXPECT_EQ(one->keywords, std::vector<std::string>{"Paris"});
    // This order comes from the catalogue and not from the assignment above, which named Lieux
    // first. A plain byte order would also put the capital L before the small a.
    EXPECT_EQ(one->hierarchicalKeywords, (std::vector<std::string>{"amis|Paris", "Lieux|France|Paris"}));
    EXPECT_EQ(one->title, "Tour Eiffel");
    EXPECT_EQ(metadata::readSidecar(dir.file("IMG_4.xmp"), &error)->rating, 3);

    const XmpSync::WriteReport second = XmpSync::writeSidecars(*cat, photos);
    // What was written must read back as equal to the catalogue's record, or each run would
    // rewrite the same files. Conflicts and unreadable sidecars are reported again, as nothing
    // about them has changed.
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.unchanged, 3);
    EXPECT_EQ(second.errors, first.errors);

    // An empty selection is a valid run that writes nothing and reports no error.
    EXPECT_EQ(XmpSync::writeSidecars(*cat, {}).written, 0);
    EXPECT_TRUE(XmpSync::writeSidecars(*cat, {}).errors.isEmpty());
}

}  // namespace
}  // namespace vantorel
