#include "import/lightroom/lrcat_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "import/lightroom/column_text.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using namespace testlr;

// TMPDIR pointed at a folder of the test for its duration.
class LecteurTmpdir {
public:
    explicit LecteurTmpdir(const fs::path& dossier) {
        if (const char* t = std::getenv("TMPDIR")) avant_ = t;
        ::setenv("TMPDIR", dossier.c_str(), 1);
    }
    ~LecteurTmpdir() {
        if (avant_) ::setenv("TMPDIR", avant_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> avant_;
};

std::vector<fs::path> lecteurEntrees(const fs::path& d) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d, ec)) r.push_back(e.path());
    return r;
}

std::unique_ptr<LrcatReader> lecteurOuvrir(const std::string& chemin) {
    std::string erreur;
    auto r = LrcatReader::openImmutableCopy(chemin, &erreur);
    EXPECT_TRUE(r) << erreur;
    return r;
}

class LrcatReel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(catalogueReel())) GTEST_SKIP() << "catalogue Lightroom absent : " << catalogueReel();
    }
};

TEST_F(LrcatReel, RealCatalogueIsReadWithoutBeingTouched) {
    const std::string avant = lireOctets(catalogueReel());
    auto r = lecteurOuvrir(catalogueReel().string());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dbVersion, "0500006");
    EXPECT_EQ(r->crsVersion, "");

    std::string erreur;
    std::vector<LrSkippedImage> ecartees;
    const std::vector<LrPhoto> photos = r->readPhotos(&erreur, &ecartees);
    EXPECT_EQ(erreur, "");
    EXPECT_TRUE(ecartees.empty());
    const struct {
        std::int64_t id;
        const char* chemin;
        const char* nom;
        const char* ext;
        const char* prise;
        int largeur, hauteur;
    } attendues[] = {
        {21, "/Users/maxmouchet/Pictures/2013/12-01 (MO) Pre-party Phoelix/_MAX7667.NEF", "_MAX7667.NEF", "nef",
         "2013-12-01T22:39:09.42", 4256, 2832},
        {40, "/Users/maxmouchet/Pictures/2013/12-01 (MO) Pre-party Phoelix/_MAX7674.NEF", "_MAX7674.NEF", "nef",
         "2013-12-01T23:39:00.16", 4256, 2832},
        {63, "/Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa/_MAX3047.jpg", "_MAX3047.jpg", "jpg",
         "2013-09-08T06:52:07.90", 2048, 1363},
        {78, "/Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa/_MAX3065.jpg", "_MAX3065.jpg", "jpg",
         "2013-09-08T07:06:00.67", 2048, 1363},
    };
    ASSERT_EQ(photos.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const LrPhoto& p = photos[i];
        std::cout << "photo " << p.id << " : " << p.path << " " << p.fileWidth << "x" << p.fileHeight << " "
                  << p.captureTime << "\n";
        EXPECT_EQ(p.id, attendues[i].id);
        EXPECT_EQ(p.masterId, 0);
        EXPECT_EQ(p.path, attendues[i].chemin);
        EXPECT_EQ(p.fileName, attendues[i].nom);
        EXPECT_EQ(p.extension, attendues[i].ext);
        EXPECT_EQ(p.captureTime, attendues[i].prise);
        EXPECT_EQ(p.fileWidth, attendues[i].largeur);
        EXPECT_EQ(p.fileHeight, attendues[i].hauteur);
        EXPECT_EQ(p.orientation, 1);
        EXPECT_EQ(p.rating, 0);
        EXPECT_EQ(p.pick, 0);
        EXPECT_EQ(p.colorLabel, "");
        EXPECT_EQ(p.unknownColorLabel, "");
        EXPECT_EQ(p.title, "");
        EXPECT_TRUE(p.keywordIds.empty());
        EXPECT_EQ(p.stackId, 0);
    }

    EXPECT_TRUE(r->readKeywords(&erreur).empty());  // its one keyword row has no name
    const std::vector<LrCollection> c = r->readCollections(&erreur);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].name, "quick collection");
    EXPECT_EQ(c[0].kind, 1);
    EXPECT_TRUE(c[0].systemOnly);
    EXPECT_EQ(c[1].name, "Smart Collections");
    EXPECT_EQ(c[1].kind, 0);
    EXPECT_FALSE(c[1].systemOnly);
    const char* const intelligentes[] = {"Colored Red", "Five Stars", "Past Month", "Recently Modified", "Video Files",
                                         "Without Keywords"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(c[i + 2].name, intelligentes[i]);
        EXPECT_EQ(c[i + 2].kind, 2);
        EXPECT_EQ(c[i + 2].parentId, 3);
        EXPECT_EQ(c[i + 2].smartRules.rfind("s = {", 0), 0u) << c[i + 2].smartRules;
    }

    const LrCounts n = r->counts();
    EXPECT_EQ(n.masters, 4);
    EXPECT_EQ(n.virtualCopies, 0);
    EXPECT_EQ(n.collections, 0);
    EXPECT_EQ(n.collectionSets, 1);
    EXPECT_EQ(n.smartCollections, 6);
    EXPECT_EQ(n.keywords, 0);
    EXPECT_EQ(n.stacks, 0);

    const auto reglages = r->readDevelopSettings(&erreur);
    ASSERT_EQ(reglages.size(), 4u);
    EXPECT_EQ(reglages.begin()->first, 21);
    EXPECT_EQ(reglages.at(21).size(), 1628u);
    EXPECT_EQ(reglages.at(63).rfind("s = { AutoGrayscaleMix = true,", 0), 0u);
    bool reconnu = false;
    const auto historique = r->readHistory(&reconnu);
    EXPECT_TRUE(reconnu);
    ASSERT_EQ(historique.size(), 4u);
    EXPECT_EQ(historique[0].imageId, 21);
    EXPECT_EQ(historique[0].name, "Import (12/12/13 15:03:39)");
    EXPECT_EQ(historique[3].imageId, 78);
    EXPECT_TRUE(r->readSnapshots(&reconnu).empty());
    EXPECT_TRUE(reconnu);

    r.reset();
    EXPECT_EQ(lireOctets(catalogueReel()), avant);
}

TEST_F(LrcatReel, CopyLivesInAPrivateFolderThatGoesWithTheReader) {
    DossierTest tmp;
    LecteurTmpdir t(tmp.chemin());
    auto a = lecteurOuvrir(catalogueReel().string());
    auto b = lecteurOuvrir(catalogueReel().string());
    ASSERT_TRUE(a && b);
    const std::vector<fs::path> dossiers = lecteurEntrees(tmp.chemin());
    ASSERT_EQ(dossiers.size(), 2u);
    for (const fs::path& d : dossiers) {
        EXPECT_EQ(d.filename().string().rfind("arl-lrcat-", 0), 0u) << d;
        struct stat st {};
        ASSERT_EQ(::lstat(d.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        // The copy and the lock that tells a live folder from an abandoned one.
        const std::vector<fs::path> fichiers = lecteurEntrees(d);
        ASSERT_EQ(fichiers.size(), 2u);
        for (const fs::path& f : fichiers) {
            ASSERT_EQ(::lstat(f.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        EXPECT_TRUE(fs::exists(d / ".verrou"));
    }
    EXPECT_NE(a->tempCopyPath, b->tempCopyPath);
    EXPECT_EQ(fs::path(a->tempCopyPath).parent_path().parent_path(), tmp.chemin());
    a.reset();
    EXPECT_EQ(lecteurEntrees(tmp.chemin()).size(), 1u);
    b.reset();
    EXPECT_TRUE(lecteurEntrees(tmp.chemin()).empty());
}

TEST_F(LrcatReel, FailuresLeaveNoCopyBehind) {
    DossierTest sources;
    DossierTest tmp;
    LecteurTmpdir t(tmp.chemin());
    std::ofstream(sources / "texte.lrcat") << "ceci n'est pas une base SQLite, loin de là, vraiment pas du tout.";
    ASSERT_TRUE(fabriquerCatalogue(sources / "sans-images.lrcat", "DROP TABLE Adobe_images;"));
    const std::string absent = sources / "absent.lrcat";
    const struct {
        std::string chemin, erreur;
    } cas[] = {
        {absent, "Catalogue Lightroom introuvable : " + absent},
        {sources.chemin().string(),
         "Impossible de copier le catalogue Lightroom pour une lecture sans risque : " +
             std::generic_category().message(EISDIR)},
        {sources / "texte.lrcat",
         "Ce fichier n'est pas un catalogue Lightroom Classic (.lrcat) reconnu : table « Adobe_images » absente."},
        {sources / "sans-images.lrcat",
         "Ce fichier n'est pas un catalogue Lightroom Classic (.lrcat) reconnu : table « Adobe_images » absente."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.chemin);
        std::string erreur;
        EXPECT_FALSE(LrcatReader::openImmutableCopy(c.chemin, &erreur));
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_TRUE(lecteurEntrees(tmp.chemin()).empty());
    }
    std::string erreur;
    EXPECT_FALSE(LrcatReader::open(absent, &erreur));
    EXPECT_EQ(erreur.rfind("Impossible d'ouvrir le catalogue Lightroom (fichier illisible ou introuvable) : ", 0), 0u)
        << erreur;
}

// "?", "#" and "%" in a folder name stay part of the path.
TEST_F(LrcatReel, PathsWithUriCharacters) {
    DossierTest d;
    const fs::path dossier = d.chemin() / "Photos ?mode=rw#x %41 &";
    fs::create_directories(dossier);
    const std::string chemin = (dossier / "Catalogue %20?.lrcat").string();
    fs::copy_file(catalogueReel(), chemin);
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->readPhotos().size(), 4u);
    std::string erreur;
    auto direct = LrcatReader::open(chemin, &erreur);
    ASSERT_TRUE(direct) << erreur;
    EXPECT_EQ(direct->dbVersion, "0500006");
    EXPECT_TRUE(direct->tempCopyPath.empty());
    direct.reset();
    EXPECT_TRUE(fs::exists(chemin));  // a reader without a copy deletes nothing
}

TEST_F(LrcatReel, PhotosOfAMadeCatalogue) {
    DossierTest d;
    const std::string chemin = d / "fait.lrcat";
    const std::string sql =
        photoSql(1, "/racine/", "dossier/", "IMG_1", "CR2",
                 ", rating, pick, colorLabels, orientation, captureTime, fileWidth, fileHeight",
                 ", 4.6, 0.4, 'Rouge', 'BC', '2024-05-01T10:00:00', 6000.4, 3999.6") +
        photoSql(2, "/racine2/", "dossier/", "SANS", "", ", rating, pick, colorLabels, orientation",
                 ", 7, -0.7, 'Magenta', 'zz'") +
        photoSql(3, "/racine3/", "", "IMG_3", "jpg", ", rating, pick, colorLabels, orientation",
                 ", -2, 0.6, '', ''") +
        // A virtual copy of photo 1, and one of a photo whose root folder is gone.
        "INSERT INTO Adobe_images(id_local, id_global, rootFile, masterImage, copyName) VALUES(4, 'i4', 1001, 1, "
        "'Noir et blanc');" +
        photoSql(5, "/racine5/", "d/", "IMG_5", "dng") + "DELETE FROM AgLibraryRootFolder WHERE id_local = 3005;" +
        photoSql(6, "/racine6/", "d/", "IMG_6", "arw") + "UPDATE Adobe_images SET masterImage = 5 WHERE id_local = 6;" +
        "INSERT INTO Adobe_images(id_local, id_global, rootFile) VALUES(7, 'i7', 999);" +
        photoSql(8, "/racine8/", "d/", "IMG_8", "nef") + "DELETE FROM AgLibraryFolder WHERE id_local = 2008;" +
        photoSql(9, "/racine9/", "d/", "", "nef", ", copyName", ", 'Copie'") +
        photoSql(10, "", "d/", "IMG_10", "nef") +
        "INSERT INTO AgLibraryIPTC(id_local, image, caption, copyright) VALUES(1, 1, 'Légende', '© A'), (2, 3, "
        "'Autre', NULL), (3, 1, 'Légende 2', 'B'), (4, 7, 'orpheline', 'x');"
        "INSERT INTO AgLibraryKeyword(id_local, id_global, name, parent) VALUES(50, 'k50', 'Lieux', 51), "
        "(51, 'k51', 'Monde', 50), (52, 'k52', '', NULL), (53, 'k53', NULL, 50), (54, 'k54', 'Paris', 50);"
        "INSERT INTO AgLibraryKeywordImage(id_local, image, tag) VALUES(1, 1, 54), (2, 1, 50), (3, 7, 50);"
        "INSERT INTO AgLibraryFolderStack(id_local, id_global) VALUES(60, 's60');"
        "INSERT INTO AgLibraryFolderStackImage(id_local, image, stack, position) VALUES(1, 1, 60, 1.6), "
        "(2, 3, 60, '2');";
    ASSERT_TRUE(fabriquerCatalogue(chemin, sql));
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    std::vector<LrSkippedImage> ecartees;
    const std::vector<LrPhoto> photos = r->readPhotos(nullptr, &ecartees);
    ASSERT_EQ(photos.size(), 4u);
    EXPECT_EQ(photos[0].id, 1);
    EXPECT_EQ(photos[1].id, 2);
    EXPECT_EQ(photos[2].id, 3);
    EXPECT_EQ(photos[3].id, 4);  // copies come after every master

    const LrPhoto& p1 = photos[0];
    EXPECT_EQ(p1.path, "/racine/dossier/IMG_1.CR2");
    EXPECT_EQ(p1.fileName, "IMG_1.CR2");
    EXPECT_EQ(p1.extension, "cr2");
    EXPECT_EQ(p1.rating, 5);
    EXPECT_EQ(p1.pick, 0);
    EXPECT_EQ(p1.colorLabel, "red");
    EXPECT_EQ(p1.unknownColorLabel, "");
    EXPECT_EQ(p1.orientation, 6);
    EXPECT_EQ(p1.captureTime, "2024-05-01T10:00:00");
    EXPECT_EQ(p1.fileWidth, 6000);
    EXPECT_EQ(p1.fileHeight, 4000);
    EXPECT_EQ(p1.caption, "Légende 2");
    EXPECT_EQ(p1.copyright, "B");
    EXPECT_EQ(p1.title, "");
    EXPECT_EQ(p1.creator, "");
    EXPECT_EQ(p1.keywordIds, (std::vector<std::int64_t>{54, 50}));
    EXPECT_EQ(p1.stackId, 60);
    EXPECT_EQ(p1.stackPosition, 2);

    const LrPhoto& p2 = photos[1];
    EXPECT_EQ(p2.path, "/racine2/dossier/SANS");
    EXPECT_EQ(p2.fileName, "SANS");
    EXPECT_EQ(p2.extension, "");
    EXPECT_EQ(p2.rating, 5);
    EXPECT_EQ(p2.pick, -1);
    EXPECT_EQ(p2.colorLabel, "");
    EXPECT_EQ(p2.unknownColorLabel, "Magenta");
    EXPECT_EQ(p2.orientation, 1);

    const LrPhoto& p3 = photos[2];
    EXPECT_EQ(p3.path, "/racine3/IMG_3.jpg");
    EXPECT_EQ(p3.rating, 0);
    EXPECT_EQ(p3.pick, 1);
    EXPECT_EQ(p3.caption, "Autre");
    EXPECT_EQ(p3.copyright, "");
    EXPECT_EQ(p3.stackPosition, 2);

    EXPECT_EQ(photos[3].masterId, 1);
    EXPECT_EQ(photos[3].copyName, "Noir et blanc");
    EXPECT_EQ(photos[3].path, p1.path);

    const struct {
        std::int64_t id, maitre;
        const char* libelle;
        const char* raison;
    } attendues[] = {
        {5, 0, "IMG_5.dng", "dossier racine absent du catalogue Lightroom"},
        {7, 0, "image 7", "fichier absent du catalogue Lightroom"},
        {8, 0, "IMG_8.nef", "dossier absent du catalogue Lightroom"},
        {9, 0, "image 9 (Copie)", "chemin vide"},
        {10, 0, "IMG_10.nef", "chemin vide"},
        {6, 5, "IMG_6.arw", "photo maîtresse écartée"},
    };
    ASSERT_EQ(ecartees.size(), std::size(attendues));
    for (std::size_t i = 0; i < ecartees.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ecartees[i].id, attendues[i].id);
        EXPECT_EQ(ecartees[i].masterId, attendues[i].maitre);
        EXPECT_EQ(ecartees[i].label, attendues[i].libelle);
        EXPECT_EQ(ecartees[i].reason, attendues[i].raison);
    }

    // The keyword tree as stored, a cycle included; unnamed keywords absent.
    const std::vector<LrKeyword> mots = r->readKeywords();
    ASSERT_EQ(mots.size(), 3u);
    EXPECT_EQ(mots[0].name, "Lieux");
    EXPECT_EQ(mots[0].parentId, 51);
    EXPECT_EQ(mots[1].parentId, 50);
    EXPECT_EQ(mots[2].name, "Paris");
    const LrCounts n = r->counts();
    EXPECT_EQ(n.masters, 8);
    EXPECT_EQ(n.virtualCopies, 2);
    EXPECT_EQ(n.keywords, 3);
    EXPECT_EQ(n.stacks, 1);
}

// Titles and creators when the IPTC table has them.
TEST_F(LrcatReel, IptcTitlesAndCreators) {
    DossierTest d;
    const std::string chemin = d / "iptc.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(chemin, photoSql(1, "/r/", "", "a", "jpg") +
                                               "ALTER TABLE AgLibraryIPTC ADD COLUMN title;"
                                               "ALTER TABLE AgLibraryIPTC ADD COLUMN creator;"
                                               "INSERT INTO AgLibraryIPTC(image, caption, copyright, title, creator) "
                                               "VALUES(1, 'c', 'd', 'Titre', 'Auteur');"));
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    const auto photos = r->readPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].title, "Titre");
    EXPECT_EQ(photos[0].creator, "Auteur");
    EXPECT_EQ(photos[0].caption, "c");
}

TEST_F(LrcatReel, CollectionsRulesAndCounts) {
    DossierTest d;
    const std::string chemin = d / "collections.lrcat";
    const std::string regles = "s = { { criteria = \"rating\", operation = \">=\", value = 3 }, combine = \"union\" }";
    const std::string sql =
        photoSql(1, "/r/", "", "a", "jpg") + photoSql(2, "/r2/", "", "b", "jpg") +
        "INSERT INTO AgLibraryCollection(id_local, creationId, name, parent, systemOnly) VALUES"
        "(1, 'com.adobe.ag.library.collection', 'Rapide', NULL, 1.0),"
        "(2, 'com.adobe.ag.library.collection', 'Voyage', 5, 0.0),"
        "(3, 'com.adobe.ag.library.group', 'Ensemble', NULL, 0.0),"
        "(4, 'com.adobe.ag.library.smart_collection', 'Compressée', 3, 0.0),"
        "(5, 'com.adobe.ag.library.smart_collection', 'Brute', 3, ''),"
        "(6, 'com.adobe.ag.library.collection', 'Texte zéro', NULL, '0'),"
        "(7, 'COM.ADOBE.AG.LIBRARY.GROUP', 'Majuscules', NULL, 0),"
        "(8, '', 'Sans création', NULL, ''),"
        "(9, 'com.adobe.ag.library.smart_collection', 'Illisible', 3, 0.0);"
        "INSERT INTO AgLibraryCollectionContent(collection, content, owningModule) VALUES"
        "(4, " + blobSql(blobCompresse(regles)) + ", 'ag.library.smart_collection'),"
        "(5, " + blobSql("s = {}  ") + ", 'ag.library.smart_collection'),"
        "(9, " + blobSql(std::string("\0\0\0\0xcorrompu", 13)) + ", 'ag.library.smart_collection'),"
        "(2, 'autre', 'ag.library.other'), (99, 'orpheline', 'ag.library.smart_collection');"
        "INSERT INTO AgLibraryCollectionImage(collection, image, positionInCollection) VALUES"
        "(2, 2, 'b'), (2, 1, 'a'), (99, 1, 'a');";
    ASSERT_TRUE(fabriquerCatalogue(chemin, sql));
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    const std::vector<LrCollection> c = r->readCollections();
    ASSERT_EQ(c.size(), 9u);
    const struct {
        int kind;
        bool systeme;
        std::int64_t parent;
    } attendues[] = {{1, true, 0}, {1, false, 5}, {0, false, 0}, {2, false, 3}, {2, false, 3},
                     {1, false, 0}, {1, false, 0}, {1, false, 0}, {2, false, 3}};
    for (std::size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(c[i].name);
        EXPECT_EQ(c[i].kind, attendues[i].kind);
        EXPECT_EQ(c[i].systemOnly, attendues[i].systeme);
        EXPECT_EQ(c[i].parentId, attendues[i].parent);
    }
    EXPECT_EQ(c[1].imageIds, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(c[1].smartRules, "");
    EXPECT_EQ(c[3].smartRules, regles);
    EXPECT_EQ(c[4].smartRules, "s = {}  ");
    EXPECT_EQ(c[8].smartRules, "");

    // Lightroom stores systemOnly as REAL 0.0: user collections count.
    const LrCounts n = r->counts();
    EXPECT_EQ(n.collections, 4);  // Voyage, Texte zéro, Majuscules (a group only by LIKE) and Sans création
    EXPECT_EQ(n.collectionSets, 2);
    EXPECT_EQ(n.smartCollections, 3);
}

TEST_F(LrcatReel, DevelopSettingsSnapshotsAndHistory) {
    DossierTest d;
    const std::string chemin = d / "reglages.lrcat";
    const std::string texte = "s = { Exposure2012 = 0.5 }";
    const std::string sql =
        "INSERT INTO Adobe_imageDevelopSettings(id_local, image, text) VALUES(10, 1, 'premier'), (5, 1, 'ancien'),"
        "(11, 1, 'second'), (12, 2, " + blobSql(blobCompresse(texte)) + "), (13, 3, ''), (14, NULL, 'sans image'),"
        "(15, 4, " + blobSql(std::string("\0\0\0\0\x78\x9c\x03", 7)) + "), (16, 5, " +
        blobSql(std::string("\x04\0\0\0\x78\x9c", 6)) + ");"
        "INSERT INTO Adobe_libraryImageDevelopHistoryStep(id_local, id_global, image, name, text, dateCreated) VALUES"
        "(1, 'h1', 2, 'b', 't1', 20), (2, 'h2', 1, 'a', 't2', 30), (3, 'h3', 2, 'c', 't3', 10), "
        "(4, 'h4', 1, NULL, 't4', 30), (5, 'h5', 1, 'vide', '', 5);"
        "INSERT INTO Adobe_libraryImageDevelopSnapshot(id_local, id_global, image, name, text) VALUES"
        "(2, 's2', 1, 'Deux', 'u2'), (1, 's1', 3, NULL, " + blobSql(blobCompresse("u1")) + ");";
    ASSERT_TRUE(fabriquerCatalogue(chemin, sql));
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    const auto reglages = r->readDevelopSettings();
    EXPECT_EQ(reglages, (std::map<std::int64_t, std::string>{{1, "second"}, {2, texte}}));

    bool reconnu = false;
    const auto h = r->readHistory(&reconnu);
    EXPECT_TRUE(reconnu);
    ASSERT_EQ(h.size(), 4u);
    const char* const textes[] = {"t2", "t4", "t3", "t1"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h[i].text, textes[i]) << i;
    EXPECT_EQ(h[1].name, "");
    const auto s = r->readSnapshots(&reconnu);
    EXPECT_TRUE(reconnu);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].text, "u1");
    EXPECT_EQ(s[0].imageId, 3);
    EXPECT_EQ(s[1].name, "Deux");

    // Without dateCreated: by image then id; a snapshot table without text
    // is not recognised; no variables table: no versions.
    const std::string autre = d / "autre.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(
        autre, "DROP TABLE Adobe_libraryImageDevelopHistoryStep;"
               "CREATE TABLE Adobe_libraryImageDevelopHistoryStep(id_local INTEGER PRIMARY KEY, image, name, text);"
               "INSERT INTO Adobe_libraryImageDevelopHistoryStep VALUES(2, 1, 'x', 'b'), (1, 1, 'y', 'a'), "
               "(3, 0, 'z', 'c');"
               "DROP TABLE Adobe_libraryImageDevelopSnapshot;"
               "CREATE TABLE Adobe_libraryImageDevelopSnapshot(id_local INTEGER PRIMARY KEY, image, name);"
               "DROP TABLE Adobe_variablesTable;"));
    auto r2 = lecteurOuvrir(autre);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->dbVersion, "");
    EXPECT_EQ(r2->crsVersion, "");
    const auto h2 = r2->readHistory(&reconnu);
    ASSERT_EQ(h2.size(), 3u);
    EXPECT_EQ(h2[0].text, "c");
    EXPECT_EQ(h2[1].text, "a");
    EXPECT_EQ(h2[2].text, "b");
    reconnu = true;
    EXPECT_TRUE(r2->readSnapshots(&reconnu).empty());
    EXPECT_FALSE(reconnu);
}

// Each text is read alone, from its row, within its bound: one that is
// longer (stored or declared by its stream) is refused before anything is
// inflated or copied, with its length for the report.
TEST_F(LrcatReel, DevelopTextsAreReadOneAtATimeWithinTheirBound) {
    DossierTest d;
    const std::string chemin = d / "bornes.lrcat";
    const std::string texte = "s = { Exposure2012 = 0.5 }";
    std::string declare64 = blobCompresse(texte);  // a stream that claims 64 MiB
    declare64[0] = 0x04;
    declare64[1] = declare64[2] = declare64[3] = 0;
    std::string corrompu = blobCompresse(texte);
    corrompu[corrompu.size() / 2] ^= 0x55;
    const std::string sql =
        "INSERT INTO Adobe_imageDevelopSettings(id_local, image, text) VALUES(1, 1, " + blobSql(blobCompresse(texte)) +
        "), (2, 2, " + blobSql(declare64) + "), (3, 3, '" + std::string(40, 'a') + "'), (4, 4, " +
        blobSql(std::string(40, 'b')) + "), (5, 5, " + blobSql(corrompu) + "), (6, 6, 'abc'), (7, 7, " +
        blobSql("abc") + ");";
    ASSERT_TRUE(fabriquerCatalogue(chemin, sql));
    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    const struct {
        std::int64_t rangee;
        std::size_t max;
        EtatTexteColonne etat;
        std::string texte;
        std::size_t longueur;
    } cas[] = {
        {1, kTexteColonneMax, EtatTexteColonne::ok, texte, texte.size()},
        {1, texte.size() - 1, EtatTexteColonne::tropLong, "", texte.size()},
        {2, kTexteColonneMax, EtatTexteColonne::tropLong, "", std::size_t(64) << 20},
        {3, 40, EtatTexteColonne::ok, std::string(40, 'a'), 40},
        {3, 39, EtatTexteColonne::tropLong, "", 40},   // plain text
        {4, 39, EtatTexteColonne::tropLong, "", 40},   // raw blob
        {5, kTexteColonneMax, EtatTexteColonne::illisible, "", texte.size()},
        {6, kTexteColonneMax, EtatTexteColonne::ok, "abc", 3},
        {7, kTexteColonneMax, EtatTexteColonne::vide, "", 3},  // a blob of 5 bytes or less
        {99, kTexteColonneMax, EtatTexteColonne::vide, "", 0},  // no such row
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.rangee) + " within " + std::to_string(c.max));
        std::string lu = "reste";
        std::size_t longueur = 1;
        EXPECT_EQ(r->readText(LrTableTexte::reglages, c.rangee, &lu, &longueur, c.max), c.etat);
        EXPECT_EQ(lu, c.texte);
        EXPECT_EQ(longueur, c.longueur);
    }
    // The index holds rows, never texts.
    const auto index = r->indexDevelopSettings();
    EXPECT_EQ(index.size(), 7u);
    EXPECT_EQ(index.at(2), std::vector<std::int64_t>{2});
    EXPECT_EQ(r->readDevelopSettings(), (std::map<std::int64_t, std::string>{{1, texte}, {3, std::string(40, 'a')},
                                                                            {4, std::string(40, 'b')}, {6, "abc"}}));
}

// A private folder whose reader died (killed, or out of memory) is removed
// by the next reader; a live reader's folder is left alone.
TEST_F(LrcatReel, FoldersOfDeadReadersAreRemovedByTheNextOne) {
    DossierTest tmp;
    LecteurTmpdir t(tmp.chemin());
    auto vivant = lecteurOuvrir(catalogueReel().string());
    ASSERT_TRUE(vivant);
    const fs::path dossierVivant = fs::path(vivant->tempCopyPath).parent_path();
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        auto r = LrcatReader::openImmutableCopy(catalogueReel().string());
        ::_exit(r ? 0 : 1);  // no destructor: the folder stays, as after kill -9
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    ASSERT_EQ(lecteurEntrees(tmp.chemin()).size(), 2u);
    // Not a reader's folder: kept.
    fs::create_directory(tmp.chemin() / "arl-lrcat-autre");

    auto suivant = lecteurOuvrir(catalogueReel().string());
    ASSERT_TRUE(suivant);
    std::vector<fs::path> restants = lecteurEntrees(tmp.chemin());
    std::sort(restants.begin(), restants.end());
    std::vector<fs::path> attendus{dossierVivant, fs::path(suivant->tempCopyPath).parent_path(),
                                   tmp.chemin() / "arl-lrcat-autre"};
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(restants, attendus);
}

// A "-wal" beside the catalogue (Lightroom open, or after a crash) holds
// rows the catalogue file itself does not have yet.
TEST_F(LrcatReel, RowsStillInTheWriteAheadLogAreRead) {
    DossierTest d;
    const std::string chemin = d / "journal.lrcat";
    ASSERT_TRUE(fabriquerCatalogue(chemin, photoSql(1, "/r/", "", "a", "jpg")));
    sqlite3* ecrivain = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.c_str(), &ecrivain), SQLITE_OK);
    ASSERT_TRUE(executerSql(ecrivain, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
    ASSERT_TRUE(executerSql(ecrivain, photoSql(2, "/r2/", "", "b", "jpg") +
                                          "INSERT INTO Adobe_imageDevelopSettings(image, text) VALUES(2, 'dans le "
                                          "journal');"
                                          "CREATE TABLE NouvelleTable(x);"));
    ASSERT_GT(fs::file_size(chemin + "-wal"), 0u);
    const std::string avant = lireOctets(chemin), journalAvant = lireOctets(chemin + "-wal");

    auto r = lecteurOuvrir(chemin);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->readPhotos().size(), 2u);
    EXPECT_EQ(r->readDevelopSettings().at(2), "dans le journal");
    EXPECT_EQ(r->counts().masters, 2);
    const std::string dossier = fs::path(r->tempCopyPath).parent_path().string();
    r.reset();
    EXPECT_FALSE(fs::exists(dossier));
    EXPECT_EQ(lireOctets(chemin), avant);
    EXPECT_EQ(lireOctets(chemin + "-wal"), journalAvant);
    sqlite3_close(ecrivain);
}

TEST(LrcatColumnText, BlobRule) {
    const std::string texte = "s = { Exposure2012 = 1 }";
    const std::string z = blobCompresse(texte);
    std::string longueurFausse = z;
    longueurFausse[3] = char(longueurFausse[3] + 1);
    std::string tropLong = z;
    tropLong[0] = 0x04;
    tropLong[1] = 0;
    tropLong[2] = 0;
    tropLong[3] = 1;  // 64 MiB + 1
    std::string corrompu = z;
    corrompu[corrompu.size() / 2] ^= 0x55;
    const struct {
        std::string octets, attendu;
    } cas[] = {
        {"", ""},
        {"abcde", ""},  // 5 bytes or less
        {"abcdef", "abcdef"},
        {std::string("\0\0\0\x05yz", 6), std::string("\0\0\0\x05yz", 6)},  // byte 4 is not 'x': raw
        {z, texte},
        {std::string("\0\0\0\0", 4) + z.substr(4), ""},  // length 0
        {longueurFausse, ""},
        {tropLong, ""},
        {corrompu, ""},
        {z.substr(0, z.size() - 3), ""},
    };
    for (const auto& c : cas) EXPECT_EQ(decodeColumnBlob(c.octets.data(), c.octets.size()), c.attendu);
    EXPECT_EQ(decodeColumnBlob(nullptr, 10), "");
}

TEST(LrcatCodes, ColourLabels) {
    const struct {
        const char* texte;
        const char* etiquette;
        bool reconnue;
    } cas[] = {
        {"Red", "red", true},         {"rouge", "red", true},     {"ROUGE", "red", true},
        {"Yellow", "yellow", true},   {"jaune", "yellow", true},  {"green", "green", true},
        {"Vert", "green", true},      {"verte", "green", true},   {"Blue", "blue", true},
        {"bleu", "blue", true},       {"BLEUE", "blue", true},    {"purple", "purple", true},
        {"Violet", "purple", true},   {"violette", "purple", true}, {"Pourpre", "purple", true},
        {"", "", true},               {"Magenta", "", false},     {" red", "", false},
        {"Rouge, Vert", "", false},   {"Émeraude", "", false},
    };
    for (const auto& c : cas) {
        bool reconnue = !c.reconnue;
        EXPECT_EQ(mapColorLabel(c.texte, &reconnue), c.etiquette) << c.texte;
        EXPECT_EQ(reconnue, c.reconnue) << c.texte;
    }
    EXPECT_EQ(mapColorLabel("Rouge"), "red");
}

TEST(LrcatCodes, Orientations) {
    const struct {
        const char* code;
        int exif;
    } cas[] = {{"AB", 1}, {"ab", 1}, {"BA", 2}, {"CD", 3}, {"DC", 4}, {"CB", 5}, {"BC", 6}, {"bc", 6},
               {"AD", 7}, {"DA", 8}, {"", 1},   {"ZZ", 1}, {"ABC", 1}, {"B", 1}, {"AA", 1}};
    for (const auto& c : cas) EXPECT_EQ(mapOrientation(c.code), c.exif) << c.code;
}

}  // namespace
}  // namespace vantorel::lrcat
