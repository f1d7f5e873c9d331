/*
 * Exercises ProfilLookStore, a folder of RGB looks in which each file is named after the hash of
 * its canonical JSON. Publishing writes a temporary and links it under that name; loading checks
 * the id, the root, the file's bytes against the hash, and the canonical form. The tests work in
 * temporary folders, damage or swap files by hand, and fork processes to publish or to disturb a
 * reader at the same time. Counting the files left in the root shows whether a temporary or a
 * second copy remained.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/looks/look_store.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/engine/looks/look_test_support.h"

namespace vantorel::engine::looks {
namespace {

namespace fs = std::filesystem;
using testlook::lookRgb;

// Names starting with a dot are counted too, so a leftover ".look-" temporary shows up in the
// total.
std::size_t compterFichiers(const fs::path& d) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

TEST(LookStore, Identifiers) {
    // A valid id is the 12-character prefix plus 64 lower-case hex digits, 76 characters in all.
    // The bad ones are an upper-case digit at index 20, inside the digest, then 75 characters, 77
    // characters, another algorithm name of the same length, and nothing.
    const std::string id = "look-sha256:" + std::string(64, 'a');
    EXPECT_TRUE(ProfilLookStore::estId(id));
    std::string upper = id;
    upper[20] = 'A';
    for (const std::string& bad : {upper, id.substr(0, 75), id + "a", "look-sha512:" + std::string(64, 'a'), std::string()})
        EXPECT_FALSE(ProfilLookStore::estId(bad)) << bad;
}

TEST(LookStore, DefaultRoot) {
    struct Case {
        const char *root, *xdg, *home, *expected;
    };
    // The order of precedence is the dedicated variable, then XDG_DATA_HOME, then HOME. The
    // dedicated one is taken as it stands, even when relative, with no subfolder added. An empty
    // HOME gives an empty root, which charger refuses, rather than a path relative to the working
    // folder.
    const Case cases[] = {
        {nullptr, nullptr, "/maison", "/maison/.local/share/Ardelune Studio/look-store/v2"},
        {nullptr, "/donnees", "/maison", "/donnees/Ardelune Studio/look-store/v2"},
        {"relatif/looks", "/donnees", "/maison", "relatif/looks"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const testopt::Variables v{{"ARL_LOOK_STORE_ROOT", c.root}, {"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}};
        EXPECT_EQ(ProfilLookStore::racineParDefaut(), fs::path(c.expected));
    }
}

TEST(LookStore, PublishLoadAndRefuseDamage) {
    testres::TempDir tmp;
    const fs::path root = tmp.path() / "store";
    // The root is normalised on construction: "store/./" becomes "store/". The trailing separator
    // survives and counts in path comparison, hence the expected value root / "".
    const ProfilLookStore store(root / "." / "");
    EXPECT_EQ(store.racine(), root / "");
    const ProfilLookDonnees look = lookRgb();
    std::string id, e, id2;
    ASSERT_TRUE(store.publier(look, &id, &e)) << e;
    EXPECT_EQ(id, ProfilLookStore::identifiant(look));
    // Publishing the same look again succeeds with the same id and adds no file.
    ASSERT_TRUE(store.publier(look, &id2, &e)) << e;
    EXPECT_EQ(id2, id);
    EXPECT_EQ(compterFichiers(root), 1u);
    // substr(12) drops "look-sha256:" and leaves the 64 digits that name the file.
    const fs::path fichier = root / (id.substr(12) + ".json");
    // Exactly mode 0600: read and write for the owner, nothing for group or others.
    EXPECT_EQ(fs::status(fichier).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto charge = store.charger(id, &e);
    ASSERT_TRUE(charge) << e;
    EXPECT_EQ(charge->tableRgb.samples, look.tableRgb.samples);

    // A default record carries no RGB table, and this store publishes only RGB looks.
    ProfilLookDonnees hsv;
    EXPECT_FALSE(store.publier(hsv, &id2, &e));
    EXPECT_EQ(e, "Profil immuable non publiable");
    EXPECT_FALSE(store.charger("look-sha256:" + std::string(64, 'A'), &e));
    EXPECT_EQ(e, "Identifiant ou racine de profil immuable invalide");
    EXPECT_FALSE(ProfilLookStore("").charger(id, &e));
    EXPECT_EQ(e, "Identifiant ou racine de profil immuable invalide");
    EXPECT_FALSE(store.charger("look-sha256:" + std::string(64, 'b'), &e));
    EXPECT_EQ(e, "Ressource Look immuable absente ou inaccessible");

    // A link as root, a link as look file.
    fs::create_symlink(root, tmp.path() / "lien");
    // The link points to a perfectly good store, yet it is refused with the same message as a
    // missing folder. The linked look file below is likewise reported as missing, although its
    // target is intact.
    EXPECT_FALSE(ProfilLookStore(tmp.path() / "lien").charger(id, &e));
    EXPECT_EQ(e, "Magasin Look immuable absent ou inaccessible");
    const fs::path autre = tmp.path() / "autre";
    fs::create_directories(autre);
    fs::create_symlink(fichier, autre / fichier.filename());
    EXPECT_FALSE(ProfilLookStore(autre).charger(id, &e));
    EXPECT_EQ(e, "Ressource Look immuable absente ou inaccessible");

    // Right hash, not canonical.
    const std::string texte = testres::readFile(fichier);
    // A space after the opening brace keeps the JSON valid. Storing the text under its own hash
    // gets it past the corruption check, so only the canonical form is left to refuse it.
    const std::string espace = texte.substr(0, 1) + " " + texte.substr(1);
    const std::string idEspace = "look-sha256:" + sha256LookBytes(espace);
    testres::writeFile(root / (idEspace.substr(12) + ".json"), espace);
    EXPECT_FALSE(store.charger(idEspace, &e));
    EXPECT_EQ(e, "JSON RGB v2 non canonique");

    // Damage: one byte, empty, over 2 MiB.
    for (const std::string& contenu : {std::string(texte).replace(50, 1, "x"), std::string(), std::string(2097153, ' ')}) {
        // All three kinds of damage give one message. 2097153 is 2 x 1024 x 1024 + 1, the first
        // size over the limit, and it too is reported as corruption, not as a separate size error.
        fs::permissions(fichier, fs::perms::owner_write, fs::perm_options::add);
        testres::writeFile(fichier, contenu);
        EXPECT_FALSE(store.charger(id, &e));
        EXPECT_EQ(e, "Ressource Look immuable modifiée ou corrompue");
    }
}

TEST(LookStore, PublicationRefusals) {
    testres::TempDir tmp;
    const ProfilLookDonnees look = lookRgb();
    std::string id, e;
    const fs::path ouvert = tmp.path() / "ouvert";
    // The mode is then set by chmod because the one given at creation is reduced by the umask.
    // 0775 lets the group write, which is enough for publier to refuse the folder.
    fs::create_directories(ouvert);
    ::chmod(ouvert.c_str(), 0775);
    EXPECT_FALSE(ProfilLookStore(ouvert).publier(look, &id, &e));
    EXPECT_EQ(e, "Magasin Look accessible en écriture à un tiers");
}

// A local process swaps the temporary between write and link, either by
// renaming another file over it or by deleting it and creating a new one,
// which on most file systems takes the freed inode number at once. The
// swapped file must never be linked under the look's name, and the look
// must publish normally afterwards.
TEST(LookStore, ReplacedTemporaryNeverPublished) {
    const auto parRenommage = [](const fs::path& temp) {
        testres::writeFile(temp.string() + "~", "autre");
        fs::rename(temp.string() + "~", temp);
    };
    // Tries up to 16 times to get the old inode number back, the case where comparing inode
    // numbers alone would miss the swap. If the file system never reuses it, the last new file
    // stays in place and the test still covers an ordinary replacement.
    const auto parRecreation = [](const fs::path& temp) {
        struct stat avant {};
        ASSERT_EQ(::stat(temp.c_str(), &avant), 0);
        for (int essai = 0; essai < 16; ++essai) {
            ASSERT_EQ(::unlink(temp.c_str()), 0);
            // O_EXCL makes the open fail if the path still exists, so this is certainly a new file
            // and not the old one reopened.
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "autre", 5), 5);
            struct stat apres {};
            ::fstat(fd, &apres);
            ::close(fd);
            if (apres.st_ino == avant.st_ino) break;  // the old number, as a race would see it
        }
    };
    const struct {
        const char* nom;
        std::function<void(const fs::path&)> remplace;
    } cas[] = {{"rename over", parRenommage}, {"delete and recreate", parRecreation}};
    const ProfilLookDonnees look = lookRgb();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        testres::TempDir tmp;
        const fs::path root = tmp.path() / "store";
        fs::path vu;
        std::string id, e;
        // The last argument is called with the temporary's path once it is written and before it
        // is linked, which gives the test the exact moment of the race.
        EXPECT_FALSE(ProfilLookStore(root).publier(look, &id, &e, [&](const fs::path& temp) {
            vu = temp;
            c.remplace(temp);
        }));
        EXPECT_EQ(e, "Profil temporaire remplacé avant publication, chemin conservé");
        EXPECT_EQ(vu.parent_path(), root);
        // rfind with position 0 is a prefix test: the temporary must be hidden and carry the
        // publisher's process id.
        EXPECT_EQ(vu.filename().string().rfind(".look-" + std::to_string(::getpid()) + "-", 0), 0u);
        EXPECT_EQ(testres::readFile(vu), "autre");  // left in place
        EXPECT_EQ(compterFichiers(root), 1u);       // no published look
        // The foreign file still sits in the root here, so a leftover temporary must not block a
        // later publication.
        ASSERT_TRUE(ProfilLookStore(root).publier(look, &id, &e)) << e;
        EXPECT_EQ(id, ProfilLookStore::identifiant(look));
        EXPECT_TRUE(ProfilLookStore(root).charger(id, &e)) << e;
    }
}

// Another publisher links its temporary under the look's name and then
// removes the temporary: the published file's link count, hence its change
// time, moves while a reader holds it. Its bytes do not, so the load succeeds.
TEST(LookStore, ALinkCountChangeDuringALoadIsNoCorruption) {
    testres::TempDir tmp;
    const fs::path root = tmp.path() / "store";
    const ProfilLookDonnees look = lookRgb();
    std::string id, e;
    ASSERT_TRUE(ProfilLookStore(root).publier(look, &id, &e)) << e;
    const fs::path publie = root / (id.substr(12) + ".json");
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        const std::string autre = (root / ".autre-nom").string();
        // The child leaves through _exit, which skips exit handlers and does not flush buffers
        // copied from the parent. Code 2 means that link or unlink failed.
        for (int k = 0; k < 20000; ++k) {
            if (::link(publie.c_str(), autre.c_str()) != 0 || ::unlink(autre.c_str()) != 0) ::_exit(2);
        }
        ::_exit(0);
    }
    int echecs = 0;
    std::string premier;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so the parent keeps loading for as
    // long as the link count keeps moving.
    while (::waitpid(p, &status, WNOHANG) == 0) {
        std::string err;
        // Counts every failed load but keeps only the first message, which is printed if the test
        // fails.
        if (!ProfilLookStore(root).charger(id, &err) && echecs++ == 0) premier = err;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(echecs, 0) << premier;
}

TEST(LookStore, ConcurrentPublishersInSeveralProcesses) {
    testres::TempDir tmp;
    const fs::path root = tmp.path() / "store";
    const ProfilLookDonnees look = lookRgb();
    const std::string attendu = ProfilLookStore::identifiant(look);
    std::vector<pid_t> enfants;
    for (int i = 0; i < 6; ++i) {
        const pid_t p = ::fork();
        ASSERT_GE(p, 0);
        // The child reports through its exit code alone. A gtest assertion failing here would be
        // recorded in the child's copy of the test state, where the parent cannot see it.
        if (p == 0) {
            bool ok = true;
            for (int k = 0; k < 4 && ok; ++k) {
                std::string id, e;
                ok = ProfilLookStore(root).publier(look, &id, &e) && id == attendu;
            }
            ::_exit(ok ? 0 : 1);
        }
        enfants.push_back(p);
    }
    for (pid_t p : enfants) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 6 processes x 4 publications make 24 attempts at one look. A single remaining file means
    // that they agreed on the name and that no temporary was left behind.
    EXPECT_EQ(compterFichiers(root), 1u);
    EXPECT_TRUE(fs::exists(root / (attendu.substr(12) + ".json")));
}

}  // namespace
}  // namespace vantorel::engine::looks
