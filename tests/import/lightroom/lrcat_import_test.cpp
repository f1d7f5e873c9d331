#include "import/lightroom/lrcat_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "catalog/catalog.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using namespace testlr;

class LrImport : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(catalogueReel())) GTEST_SKIP() << "catalogue Lightroom absent : " << catalogueReel();
        std::string erreur;
        catalogue = Catalog::open(d / "cible.vtcat", &erreur);
        ASSERT_TRUE(catalogue) << erreur;
    }
    LrImportReport importer(const std::string& lrcat, LrImportOptions o = {}, const LrCancel& annuler = {}) {
        std::string erreur;
        auto lecteur = LrcatReader::openImmutableCopy(lrcat, &erreur);
        EXPECT_TRUE(lecteur) << erreur;
        if (!lecteur) return {};
        o.sourcePath = lrcat;
        phases.clear();
        return importInto(*catalogue, *lecteur, o,
                          [this](int done, int total, const std::string& phase) {
                              phases.push_back({done, total, phase});
                          },
                          annuler);
    }
    // Without the recovery archive and the saved report.
    LrImportReport importerSansArchive(const std::string& lrcat) {
        LrImportOptions o;
        o.recoveryArchive = false;
        o.persistReport = false;
        return importer(lrcat, o);
    }
    struct Pas {
        int done, total;
        std::string phase;
    };
    std::vector<Pas> phases;
    DossierTest d;
    std::unique_ptr<Catalog> catalogue;
};

std::vector<std::string> nomsCollections(Catalog& c) {
    std::vector<std::string> noms;
    for (const auto& r : c.listCollections(false))
        noms.push_back(std::to_string(r.parentId < 0 ? -1 : 0) + ":" + std::to_string(r.kind) + ":" + r.name);
    std::sort(noms.begin(), noms.end());
    return noms;
}

TEST_F(LrImport, RealCatalogueTwice) {
    const LrImportReport r = importer(catalogueReel().string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::is_regular_file(r.archive)) << r.archive;
    EXPECT_EQ(r.photosAdded, 4);
    EXPECT_EQ(r.missingOriginals, 4);
    EXPECT_EQ(r.missingOriginalPaths.size(), 4u);
    EXPECT_EQ(r.missingOriginalsSkipped, 0);
    EXPECT_EQ(r.collectionSets, 1);
    EXPECT_EQ(r.smartCollectionsImported, 2);
    EXPECT_EQ(r.smartCollectionsTaken, (std::vector<std::string>{"« Colored Red »", "« Five Stars »"}));
    ASSERT_EQ(r.smartCollectionsRefused.size(), 4u);
    EXPECT_EQ(r.smartCollectionsRefused[0],
              "« Past Month » : critère « captureTime inLast » : date relative ou exclusion sans équivalent");
    EXPECT_EQ(r.systemCollectionsSkipped, 1);
    EXPECT_EQ(r.historySteps, 4);
    EXPECT_EQ(r.applied, 4);
    EXPECT_EQ(r.photos.size(), 4u);
    ASSERT_EQ(r.notImported.size(), 8u);
    EXPECT_EQ(r.notImported[0].rfind("Masques\u00a0: dégradés, pinceau", 0), 0u);
    EXPECT_EQ(r.notImported[5], "Géolocalisation (coordonnées GPS)\u00a0: non reprise.");
    EXPECT_EQ(r.notImported[6],
              "Collections intelligentes\u00a0: 4 non reprises (au moins un critère sans équivalent\u00a0; détail plus "
              "haut).");
    EXPECT_EQ(r.notImported[7], "1 collection système Lightroom ignorée.");
    // Saved beside the catalogue, the text as the report renders it.
    ASSERT_FALSE(r.textReportPath.empty());
    EXPECT_EQ(fs::path(r.textReportPath).parent_path(), d.chemin());
    EXPECT_EQ(lireOctets(r.textReportPath), r.toText(catalogueReel().string(), "", ""));
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back().phase, "Terminé");
    for (const auto& p : phases) EXPECT_TRUE(p.done % 16 == 0 || p.done == p.total) << p.phase << " " << p.done;

    const auto photos = catalogue->listPhotos(PhotoFilter{});
    ASSERT_EQ(photos.size(), 4u);
    for (const auto& p : photos) {
        EXPECT_NE(p.develop_params.str(), "{}") << p.file_name.str();
        EXPECT_EQ(catalogue->developHistory(p.id, -1).size(), 1u);
    }
    const auto collections = nomsCollections(*catalogue);

    const LrImportReport bis = importer(catalogueReel().string());
    ASSERT_TRUE(bis.ok) << bis.error;
    EXPECT_EQ(bis.photosAdded, 0);
    EXPECT_EQ(bis.photosAlreadyPresent, 4);
    EXPECT_EQ(bis.collectionSets + bis.collections + bis.collectionLinks + bis.keywordAssignments, 0);
    EXPECT_EQ(bis.smartCollectionsImported, 2);  // reused, not created again
    EXPECT_EQ(bis.historySteps + bis.applied + bis.snapshots, 0);
    EXPECT_TRUE(bis.photos.empty());
    EXPECT_EQ(nomsCollections(*catalogue), collections);
    EXPECT_EQ(catalogue->listPhotos(PhotoFilter{}).size(), 4u);
}

TEST_F(LrImport, StopsBeforeWritingAnything) {
    LrImportOptions remplacer;
    remplacer.replaceExistingSettings = true;
    LrImportReport r = importer(catalogueReel().string(), remplacer);
    EXPECT_EQ(r.error, "Le remplacement des réglages est limité au catalogue Lightroom cloud");
    EXPECT_TRUE(r.archive.empty());

    LrImportOptions archive;
    archive.archiveDir = d / "fichier";
    { std::ofstream(archive.archiveDir) << "x"; }
    r = importer(catalogueReel().string(), archive);
    EXPECT_EQ(r.error.rfind("Archive de récupération impossible, import non lancé : ", 0), 0u) << r.error;
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.notImported.empty());
    EXPECT_TRUE(catalogue->listPhotos(PhotoFilter{}).empty());
    EXPECT_TRUE(r.manifestPath.empty());
}

// A catalogue of the tests: four masters, two copies of the first, a
// keyword tree with a loop, a collection before its set, a collection under
// a smart collection, a system collection and two stacks.
std::string catalogueFabrique() {
    return photoSql(1, "/hors1/", "d/", "un", "jpg", ", rating, pick, colorLabels", ", 5, -1, 'Red'") +
           "INSERT INTO AgLibraryIPTC(image, caption) VALUES(1, 'Légende');" +
           photoSql(2, "/hors2/", "d/", "deux", "jpg", ", colorLabels", ", 'Fuchsia'") +
           photoSql(3, "/hors3/", "d/", "trois", "jpg", ", rating", ", 5") + photoSql(4, "/hors4/", "d/", "quatre", "jpg") +
           "INSERT INTO Adobe_images(id_local, id_global, rootFile, masterImage, copyName) VALUES"
           "(5, 'i5', 1001, 1, 'V1'), (6, 'i6', 1001, 1, 'V2');"
           "INSERT INTO AgLibraryKeyword(id_local, id_global, name, parent) VALUES"
           "(10, 'k10', 'A', NULL), (11, 'k11', 'B', 10), (12, 'k12', 'C', 11), (20, 'k20', 'X', 21),"
           "(21, 'k21', 'Y', 20), (13, 'k13', 'A', NULL);"
           "INSERT INTO AgLibraryKeywordImage(image, tag) VALUES(1, 12), (2, 20), (5, 10), (4, 10), (4, 13);"
           "INSERT INTO AgLibraryCollection(id_local, creationId, name, parent, systemOnly) VALUES"
           "(30, 'com.adobe.ag.library.collection', 'Dans ensemble', 40, 0.0),"
           "(40, 'com.adobe.ag.library.group', 'Ensemble', NULL, 0.0),"
           "(41, 'com.adobe.ag.library.smart_collection', 'Étoiles', 40, 0.0),"
           "(42, 'com.adobe.ag.library.collection', 'Sous intelligente', 41, 0.0),"
           "(43, 'com.adobe.ag.library.collection', 'Rapide', NULL, 1.0);"
           "INSERT INTO AgLibraryCollectionContent(collection, content, owningModule) VALUES(41, " +
           blobSql("s = { { criteria = \"rating\", operation = \">=\", value = 3 }, combine = \"union\" }") +
           ", 'ag.library.smart_collection');"
           "INSERT INTO AgLibraryCollectionImage(collection, image, positionInCollection) VALUES"
           "(30, 1, 'a'), (30, 2, 'b'), (42, 3, 'a'), (30, 6, 'c');"
           "INSERT INTO AgLibraryFolderStack(id_local, id_global) VALUES(50, 's50'), (51, 's51');"
           "INSERT INTO AgLibraryFolderStackImage(image, stack, position) VALUES(2, 50, 2), (1, 50, 1), (3, 51, 1),"
           "(4, 51, 2);";
}

TEST_F(LrImport, MadeCatalogueTwice) {
    const std::string lrcat = d / "fabrique.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(lrcat, catalogueFabrique()));
    // Already in the catalogue: "trois" rated 3 and stacked with another photo.
    PhotoRecord trois, autre;
    trois.file_path = "/hors3/d/trois.jpg";
    trois.file_name = "trois.jpg";
    autre.file_path = "/ailleurs/autre.jpg";
    autre.file_name = "autre.jpg";
    const auto avant = catalogue->addPhotosBatch({trois, autre});
    ASSERT_TRUE(avant.ok);
    ASSERT_TRUE(catalogue->setRating(avant.items[0].id, 3));
    ASSERT_TRUE(catalogue->createStack({avant.items[1].id, avant.items[0].id}));

    LrImportOptions o;
    o.recoveryArchive = false;
    o.persistReport = false;
    const LrImportReport r = importer(lrcat, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.photosAdded, 3);
    EXPECT_EQ(r.photosAlreadyPresent, 1);
    EXPECT_EQ(r.virtualCopies, 2);
    EXPECT_EQ(r.ratings, 1);  // "trois" keeps its 3
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.colorLabels, 1);
    EXPECT_EQ(r.unknownColorLabels, 1);
    EXPECT_EQ(r.photosWithIptc, 1);
    EXPECT_EQ(r.keywordPaths, 3);  // A/B/C, Y/X (the loop stops), A
    EXPECT_EQ(r.keywordAssignments, 4);  // quatre holds A once, from two keywords of that path
    EXPECT_EQ(r.collectionSets, 1);
    EXPECT_EQ(r.collections, 2);
    EXPECT_EQ(r.collectionLinks, 4);
    EXPECT_EQ(r.systemCollectionsSkipped, 1);
    EXPECT_EQ(r.smartCollectionsTaken, std::vector<std::string>{"« Étoiles »"});
    EXPECT_EQ(r.stacks, 1);
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"Pile Lightroom 51 non reprise : une de ses photos est déjà dans une pile du "
                                       "catalogue"});
    EXPECT_EQ(r.notImported.back(),
              "1 libellé couleur non standard ignoré (seuls rouge/jaune/vert/bleu/violet sont repris).");

    std::map<std::string, PhotoRecord> parNom;
    for (const auto& p : catalogue->listPhotos(PhotoFilter{}))
        parNom[p.file_name.str() + (p.copy_name.empty() ? "" : "/" + p.copy_name.str())] = p;
    const PhotoRecord& un = parNom.at("un.jpg");
    EXPECT_EQ(un.rating, 5);
    EXPECT_EQ(un.flag, -1);
    EXPECT_EQ(un.color_label.str(), "red");
    EXPECT_EQ(parNom.at("trois.jpg").rating, 3);
    EXPECT_EQ(catalogue->keywordPathsForPhoto(un.id), std::vector<std::string>{"A/B/C"});
    EXPECT_EQ(catalogue->keywordPathsForPhoto(parNom.at("deux.jpg").id), std::vector<std::string>{"Y/X"});
    // The stack of un and deux, un on top; trois stays in its own stack.
    EXPECT_GT(un.stack_id, 0);
    EXPECT_EQ(un.stack_id, parNom.at("deux.jpg").stack_id);
    EXPECT_LT(un.stack_pos, parNom.at("deux.jpg").stack_pos);
    EXPECT_EQ(parNom.at("trois.jpg").stack_id, parNom.at("autre.jpg").stack_id);
    EXPECT_NE(parNom.at("quatre.jpg").stack_id, parNom.at("trois.jpg").stack_id);

    // The set holds its collection and its smart collection; the collection
    // under the smart one lies at the top.
    const std::vector<std::string> collections = nomsCollections(*catalogue);
    EXPECT_EQ(collections, (std::vector<std::string>{"-1:0:Sous intelligente", "-1:2:Ensemble", "0:0:Dans ensemble",
                                                     "0:1:Étoiles"}));

    const LrImportReport bis = importer(lrcat, o);
    ASSERT_TRUE(bis.ok) << bis.error;
    EXPECT_EQ(bis.photosAdded + bis.virtualCopies + bis.ratings + bis.flags + bis.colorLabels + bis.photosWithIptc, 0);
    EXPECT_EQ(bis.keywordPaths, 3);  // found again, assigned nothing
    EXPECT_EQ(bis.keywordAssignments + bis.collectionLinks + bis.collections + bis.collectionSets + bis.stacks, 0);
    EXPECT_EQ(bis.smartCollectionsImported, 1);
    EXPECT_EQ(nomsCollections(*catalogue), collections);  // nothing twice, the top-level one included
    EXPECT_EQ(catalogue->listPhotos(PhotoFilter{}).size(), 7u);
}

TEST_F(LrImport, OptionsLeaveTheirPartOut) {
    const std::string lrcat = d / "fabrique.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(lrcat, catalogueFabrique()));
    LrImportOptions o;
    o.recoveryArchive = false;
    o.persistReport = false;
    o.ignoreMissingOriginals = true;
    o.collections = false;
    LrImportReport r = importer(lrcat, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.photosAdded, 0);
    EXPECT_EQ(r.missingOriginalsSkipped, 4);
    EXPECT_EQ(r.virtualCopies, 0);  // their master is left out
    EXPECT_EQ(r.smartCollectionsRefused, std::vector<std::string>{"« Étoiles » : collections non importées"});
    EXPECT_TRUE(catalogue->listCollections(false).empty());

    o.ignoreMissingOriginals = false;
    o.collections = true;
    o.smartCollections = false;
    o.virtualCopies = false;
    r = importer(lrcat, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.virtualCopies, 0);
    EXPECT_EQ(r.collectionLinks, 3);  // un, deux, trois: the membership of the copy needs the copy
    EXPECT_EQ(r.smartCollectionsRefused, std::vector<std::string>{"« Étoiles » : option décochée"});
}

TEST_F(LrImport, CancelledInTheKeywords) {
    const std::string lrcat = d / "fabrique.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(lrcat, catalogueFabrique()));
    LrImportOptions o;
    o.recoveryArchive = false;
    bool copiesFaites = false;
    std::string erreur;
    auto lecteur = LrcatReader::openImmutableCopy(lrcat, &erreur);
    ASSERT_TRUE(lecteur) << erreur;
    std::vector<std::string> vues;
    const LrImportReport r = importInto(
        *catalogue, *lecteur, o,
        [&](int done, int total, const std::string& phase) {
            vues.push_back(phase);
            if (phase == "Copies virtuelles" && done == total) copiesFaites = true;
        },
        [&] { return copiesFaites; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Import annulé.");
    EXPECT_TRUE(r.notImported.empty());
    EXPECT_TRUE(r.manifestPath.empty());
    EXPECT_EQ(std::count(vues.begin(), vues.end(), "Mots-clés"), 0);
    // What was written before stays: photos, metadata, copies; no keyword.
    const auto photos = catalogue->listPhotos(PhotoFilter{});
    EXPECT_EQ(photos.size(), 6u);
    EXPECT_EQ(r.virtualCopies, 2);
    EXPECT_EQ(r.ratings, 2);
    for (const auto& p : photos) EXPECT_TRUE(catalogue->keywordPathsForPhoto(p.id).empty());
    EXPECT_TRUE(catalogue->listCollections(false).empty());
}

// Texts are read one at a time: a refused one (too long, damaged) is
// reported with its photo and why, and the import goes on with the others.
TEST_F(LrImport, RefusedDevelopTextsAreReportedAndTheOthersTaken) {
    const std::string lrcat = d / "textes.lrcat";
    std::string bombe = blobCompresse(std::string(1000, ' '));  // claims 64 MiB
    bombe[0] = 0x04;
    bombe[1] = bombe[2] = bombe[3] = 0;
    std::string abime = blobCompresse("s = { Exposure2012 = 1 }");
    abime[abime.size() / 2] ^= 0x55;
    const std::string sql =
        photoSql(1, "/r1/", "", "un", "jpg") + photoSql(2, "/r2/", "", "deux", "jpg") +
        "INSERT INTO Adobe_imageDevelopSettings(id_local, image, text) VALUES(1, 1, " + blobSql(bombe) + "), (2, 2, " +
        blobSql(blobCompresse("s = { Exposure2012 = 0.5 }")) + ");"
        "INSERT INTO Adobe_libraryImageDevelopHistoryStep(id_local, id_global, image, name, text, dateCreated) VALUES"
        "(1, 'h1', 2, 'bombe', " + blobSql(bombe) + ", 1), (2, 'h2', 2, 'bonne', 's = { Exposure2012 = 0.3 }', 2);"
        "INSERT INTO Adobe_libraryImageDevelopSnapshot(id_local, id_global, image, name, text) VALUES"
        "(1, 's1', 2, 'abîmé', " + blobSql(abime) + ");";
    ASSERT_TRUE(fabriquerCatalogue(lrcat, sql));
    const LrImportReport r = importerSansArchive(lrcat);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(r.refusedOrFailed, 1);
    EXPECT_EQ(r.historySteps, 1);
    EXPECT_EQ(r.snapshots, 0);
    ASSERT_EQ(r.photos.size(), 2u);
    EXPECT_EQ(r.photos[0].label, "un.jpg");
    EXPECT_EQ(r.photos[0].error, "Réglages de développement non repris (texte de 64 Mo, au-delà de la borne de 16 Mo)");
    EXPECT_EQ(r.photos[1].error, "");
    EXPECT_EQ(r.warnings,
              (std::vector<std::string>{
                  "Photo « deux.jpg » : étape d'historique « bombe » non reprise (texte de 64 Mo, au-delà de la borne "
                  "de 16 Mo)",
                  "Photo « deux.jpg » : instantané « abîmé » non repris (texte compressé illisible)"}));
    const std::string rapport = r.toText(lrcat, "", "");
    EXPECT_NE(rapport.find("étape d'historique « bombe » non reprise"), std::string::npos) << rapport;
    EXPECT_NE(rapport.find("Réglages de développement non repris (texte de 64 Mo"), std::string::npos) << rapport;
}

}  // namespace
}  // namespace vantorel::lrcat
