/*
 * Builds small Lightroom cloud libraries on disk, passes them to LightroomCloud::openCopy and
 * checks what the returned reader gives. Data goes from hand-made documents and settings files
 * into a copy under TMPDIR, and the photos and albums are read from that copy. Trouble with one
 * photo lands in that photo's own error, whereas a refused source or a failed read fills the
 * caller's error string. The fixture must redirect TMPDIR before a library is opened, because the
 * tests look for copies there.
 */
#include "import/lightroom/cloud_library.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/import/lightroom/cloud_fixture.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using namespace testcloud;

std::string xmpReel() {
    return testlr::lireOctets(fs::path(ARL_TESTDATA_DIR) / "sidecars" / "IMG_5910.xmp");
}

// The library and the copies' temporary folder in a private folder.
class BibliothequeCloud : public testing::Test {
protected:
    void SetUp() override {
        if (xmpReel().empty()) GTEST_SKIP() << "XMP absent";
        fs::create_directories(temporaire());
        // Held as a std::string because setenv may invalidate the pointer getenv returned. Empty
        // stands for a variable that was not set, which TearDown then removes again.
        ancienTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", temporaire().c_str(), 1);
    }
    void TearDown() override {
        if (ancienTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", ancienTmp.c_str(), 1);
    }
    fs::path temporaire() const { return dossier.chemin() / "tmp"; }
    fs::path bibliotheque() const { return dossier.chemin() / "Lightroom Library.lrlibrary"; }
    int copiesRestantes() const {
        int n = 0;
        // With position 0, rfind can match only at the start of the name, so this counts entries
        // by prefix. The prefix must stay the one openCopy gives its folders, or the count is zero
        // whatever remains.
        for (const auto& e : fs::directory_iterator(temporaire()))
            n += e.path().filename().string().rfind("arl-cloud-", 0) == 0;
        return n;
    }
    testlr::DossierTest dossier;
    std::string ancienTmp;
};

TEST_F(BibliothequeCloud, ReadsPhotosVersionsAndAlbumsFromItsCopy) {
    const std::string enLigne = xmpReel();
    // The trailing comments give three texts with three digests. Documents embed enLigne, but name
    // autre and altere only by digest, so those two must be looked up in settings.
    const std::string autre = enLigne + "\n<!-- autre -->";
    const std::string altere = enLigne + "\n<!-- avant -->";
    json premier = asset("IMG_5910.CR2", "2013-12-01T22:39:09.42", enLigne);
    premier["importSource"]["sha256"] = std::string(64, 'a');
    premier["develop"]["userOrientation"] = 6;
    // The same moment without the .42 given to asset(): the expected date and captureDateFromExif
    // show that the EXIF value wins.
    premier["xmp"] = {{"exif", {{"DateTimeOriginal", "2013-12-01T22:39:09"}}}};
    json horsBornes = asset("b.jpg", "2020-01-01T10:00:00", sha256(autre));
    horsBornes["develop"]["userOrientation"] = 9;
    // The four versions all point at a-b, whose XMP is enLigne. v1 embeds the same text and v2
    // gives its digest, so both count. v3 gives the digest of another text and v4 carries a
    // trailing 1, so both drop out and versionIds is "v1,v2". No settings file holds enLigne, so
    // v2 is matched on the digest alone.
    const std::vector<Document> docs = {
        {"a-b", "asset", "image", premier},
        {"v1", "version", "edit", {{"asset", {{"id", "a-b"}}}, {"develop", {{"xmpCameraRaw", enLigne}}}}},
        {"a-a", "asset", "image", horsBornes},
        {"v2", "version", "edit", {{"asset", {{"id", "a-b"}}}, {"develop", {{"xmpCameraRaw", {{"sha256", sha256(enLigne)}}}}}}},
        {"v3", "version", "edit", {{"asset", {{"id", "a-b"}}}, {"develop", {{"xmpCameraRaw", sha256(autre)}}}}},
        {"v4", "version", "edit", {{"asset", {{"id", "a-b"}}}, {"develop", {{"xmpCameraRaw", enLigne}}}}, 1},
        {"a-c", "asset", "image", asset("c.jpg", "2021-05-05T05:05:05", enLigne), 1},
        {"a-d", "asset", "image", asset("d.jpg", "", sha256(altere))},
        {"a-x", "asset", "image", asset("x.jpg", "", enLigne), 0, 1},
        {"al1", "album", "", {{"subtype", "collection"}, {"name", "Voyage é"}}},
        {"al2", "album", "", {{"subtype", "project"}, {"name", "Projet"}}},
        {"m1", "album_asset", "", {{"album", {{"id", "al1"}}}, {"asset", {{"id", "a-c"}}}}},
        {"m2", "album_asset", "", {{"album", {{"id", "al1"}}}, {"asset", {{"id", "a-b"}}}}},
        {"m3", "album_asset", "", {{"album", {{"id", "al1"}}}, {"asset", {{"id", "a-x"}}}}},
        {"m4", "album_asset", "", {{"album", {{"id", "al1"}}}, {"asset", {{"id", "a-b"}}}}},
        {"m5", "album_asset", "", {{"album", {{"id", "al2"}}}, {"asset", {{"id", "a-a"}}}}},
    };
    const fs::path mcat = ecrireBibliotheque(bibliotheque(), docs);
    const fs::path reglages = bibliotheque() / "settings";
    ecrireFichier(reglages / sha256(autre), autre);
    // The content does not hash to the file's name, which is what gives a-d its digest error.
    ecrireFichier(reglages / sha256(altere), enLigne + "\n<!-- apres -->");
    const std::string h = sha256("x");
    // Each name breaks the rule in one way: 63 digits, 65 digits, upper case. With the two valid
    // files they make the total of 5 expected below, though only two are copied.
    for (const std::string& nom : {h.substr(1), h + "0", std::string(64, 'A')}) ecrireFichier(reglages / nom, "ignoré");
    const FileFingerprint avant = fileFingerprint(mcat.string(), true);

    std::vector<std::pair<int, int>> verification;
    int totalReglages = -1;
    std::string erreur;
    // Both kinds of progress arrive through one callback and are told apart by label alone, so
    // rewording a label leaves verification empty or totalReglages at -1.
    auto lecteur = LightroomCloud::openCopy(mcat.string(), &erreur, {}, [&](int fait, int total, const std::string& l) {
        if (l == "Vérification de la source Lightroom") verification.push_back({fait, total});
        if (l == "Copie des réglages Lightroom") totalReglages = total;
    });
    ASSERT_TRUE(lecteur) << erreur;
    EXPECT_EQ(verification, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(totalReglages, 5) << "every entry counts, copied or not";
    const fs::path copie = lecteur->copyFolder;
    EXPECT_EQ(copie.parent_path(), temporaire());
    EXPECT_EQ(fs::status(copie).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(copie / "settings")) copies.push_back(e.path().filename().string());
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> attendues = {sha256(autre), sha256(altere)};
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(copies, attendues) << "only names of 64 lower-case hexadecimal digits";

    const std::vector<CloudPhoto> photos = lecteur->readPhotos(&erreur);
    ASSERT_EQ(erreur, "");
    // Must stop the test on failure, since the loop below indexes cas by photo position and a
    // fifth photo would run past it. Photos keep the order of the documents, a-b before a-a, and
    // a-x with its trailing 0, 1 is left out.
    ASSERT_EQ(photos.size(), 4u);
    const struct {
        const char* id;
        const char* versions;
        const char* date;
        bool exif;
        int orientation;
        const char* erreur;
    } cas[] = {
        {"a-b", "v1,v2", "2013-12-01T22:39:09", true, 6, ""},
        {"a-a", "", "2020-01-01T10:00:00", false, 0, ""},
        {"a-c", "", "2021-05-05T05:05:05", false, 0, "Asset en conflit Lightroom"},
        {"a-d", "", "", false, 0, "Empreinte XMP differente"},
    };
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(cas[i].id);
        EXPECT_EQ(photos[i].id, cas[i].id);
        EXPECT_EQ(photos[i].versionIds, cas[i].versions);
        EXPECT_EQ(photos[i].captureDate, cas[i].date);
        EXPECT_EQ(photos[i].captureDateFromExif, cas[i].exif);
        EXPECT_EQ(photos[i].userOrientation, cas[i].orientation);
        EXPECT_EQ(photos[i].error, cas[i].erreur);
    }
    EXPECT_EQ(photos[0].fileName, "IMG_5910.CR2");
    EXPECT_EQ(photos[0].sha256, std::string(64, 'a'));
    EXPECT_EQ(photos[0].xmp, enLigne);
    EXPECT_EQ(photos[0].xmpDigest, sha256(enLigne));
    EXPECT_EQ(photos[1].xmp, autre) << "read from the copy's settings";
    EXPECT_EQ(photos[2].fileName, "c.jpg") << "a conflicted asset keeps what was read before";

    const std::vector<CloudAlbum> albums = lecteur->readAlbums(&erreur);
    ASSERT_EQ(erreur, "");
    ASSERT_EQ(albums.size(), 1u) << "collections only";
    EXPECT_EQ(albums[0].id, "al1");
    EXPECT_EQ(albums[0].name, "Voyage é");
    // The memberships of al1 were written as a-c, a-b, a-x, a-b; they come back sorted, with the
    // duplicate once. Each member then falls into one of the three lists below, and a-x counts as
    // missing although its document exists.
    EXPECT_EQ(albums[0].memberAssetIds, (std::vector<std::string>{"a-b", "a-c", "a-x"}));
    EXPECT_EQ(albums[0].activeAssetIds, (std::vector<std::string>{"a-b"}));
    EXPECT_EQ(albums[0].conflictedAssetIds, (std::vector<std::string>{"a-c"}));
    EXPECT_EQ(albums[0].missingAssetIds, (std::vector<std::string>{"a-x"}));

    // A FIFO put at a settings name of the copy is refused at once.
    const fs::path xmpCopie = copie / "settings" / sha256(altere);
    fs::remove(xmpCopie);
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // guard against it would hang here. The new error for a-d also shows that settings are read
    // again by each readPhotos call.
    ASSERT_EQ(::mkfifo(xmpCopie.c_str(), 0600), 0);
    const std::vector<CloudPhoto> relues = lecteur->readPhotos(&erreur);
    ASSERT_EQ(relues.size(), 4u);
    EXPECT_EQ(relues[3].id, "a-d");
    EXPECT_EQ(relues[3].error, "XMP absent ou trop volumineux");

    lecteur.reset();
    EXPECT_FALSE(fs::exists(copie)) << "the copy goes with its reader";
    EXPECT_EQ(fileFingerprint(mcat.string(), true), avant) << "the source's bytes and times unchanged";
}

// The rows share mcat and run in order. Once one row has appended a byte to it, only the cancelled
// row, which expects an interruption anyway, uses it again; seul was copied before the loop and is
// not affected.
TEST_F(BibliothequeCloud, RefusalsLeaveNoCopyBehind) {
    const fs::path mcat = ecrireBibliotheque(bibliotheque(), {{"a", "asset", "image", asset("a.jpg", "", xmpReel())}});
    const fs::path lien = dossier.chemin() / "lien.mcat";
    fs::create_symlink(mcat, lien);
    const fs::path texte = dossier.chemin() / "Texte" / "Managed Catalog.mcat";
    fs::create_directories(texte.parent_path() / "settings");
    ecrireFichier(texte, std::string(4096, 'x'));
    const fs::path seul = dossier.chemin() / "Seul" / "Managed Catalog.mcat";
    fs::create_directories(seul.parent_path() / "settings");
    fs::copy_file(mcat, seul);
    ecrireFichier(seul.string() + "-wal", "");
    const struct {
        const char* nom;
        fs::path chemin;
        std::function<void()> apres;
        bool annuler;
        const char* attendu;
    } cas[] = {
        {"wal sans shm", seul, {}, false, "Compagnons WAL/SHM incomplets"},
        {"absent", dossier.chemin() / "absent.mcat", {}, false, "Catalogue source absent"},
        {"lien", lien, {}, false, "Fichier absent ou non régulier"},
        {"écrite pendant la copie", mcat, [&] { std::ofstream(mcat, std::ios::app) << "x"; }, false,
         "Lightroom a modifie la source pendant la copie. Reessayer."},
        {"annulée", mcat, {}, true, "Lecture interrompue"},
        {"pas SQLite", texte, {}, false, "Controle SQLite de la copie en echec"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string erreur;
        // c.apres is an empty std::function in most rows, and calling one throws
        // std::bad_function_call, so openCopy has to accept a hook that is not there.
        auto lecteur = LightroomCloud::openCopy(c.chemin.string(), &erreur, c.apres, {},
                                                [&] { return c.annuler; });
        EXPECT_FALSE(lecteur);
        EXPECT_EQ(erreur, c.attendu);
        EXPECT_EQ(copiesRestantes(), 0);
    }
}

// The limit lies between 16777216 bytes, which reads normally, and one byte more, which fails the
// whole read and returns no photos. openCopy succeeds for both sizes, so the refusal comes from
// readPhotos.
TEST_F(BibliothequeCloud, AWholeReadFailsOnAnOversizedDocument) {
    const json base = asset("a.jpg", "", xmpReel());
    // A MessagePack map whose last string pads the document to the limit.
    const auto documentDe = [&](std::size_t taille) {
        json j = base;
        j["bourrage"] = "";
        const std::size_t vide = json::to_msgpack(j).size();
        // With an empty string the document takes vide bytes, one of them the string's header. A
        // str32 header takes five, so n characters give vide + 4 + n bytes, which is exactly
        // taille here. This needs n above 65535, or a shorter header would be chosen, and taille
        // above vide + 4, or the unsigned subtraction wraps.
        j["bourrage"] = std::string(taille - vide - 4, 'p');  // str32 takes four more bytes than fixstr
        const auto v = json::to_msgpack(j);
        return std::string(v.begin(), v.end());
    };
    for (const std::size_t taille : {std::size_t(16777216), std::size_t(16777217)}) {
        SCOPED_TRACE(taille);
        const std::string octets = documentDe(taille);
        ASSERT_EQ(octets.size(), taille);
        fs::remove_all(bibliotheque());
        Document d{"a", "asset", "image", json::object()};
        d.octets = octets;
        const fs::path mcat = ecrireBibliotheque(bibliotheque(), {d});
        std::string erreur;
        auto lecteur = LightroomCloud::openCopy(mcat.string(), &erreur);
        ASSERT_TRUE(lecteur) << erreur;
        const auto photos = lecteur->readPhotos(&erreur);
        if (taille == 16777216) {
            EXPECT_EQ(erreur, "");
            EXPECT_EQ(photos.size(), 1u);
        } else {
            EXPECT_EQ(erreur, "Document MessagePack invalide ou trop volumineux");
            EXPECT_TRUE(photos.empty());
        }
    }
}

}  // namespace
}  // namespace vantorel::lrcat
