// The search for moved originals on folders and catalogues built in code:
// choosing among identical copies, files already used, photos without a
// fingerprint, hostile folders (FIFOs, sockets, links to devices and to
// folders, hidden files), cancellation, cloud placeholders, folders named
// with precomposed and decomposed accents, the relink itself and its summary.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QVariant>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
#include "metadata/retrouver.h"
#include "tests/metadata/catalogue_fixture.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::retrouver {
namespace {

using testmeta::TempDir;
namespace fs = std::filesystem;

// Two files built with the same byte and size are identical copies. Changing only the byte gives
// another content of the same size, which tells a search by content from one by size alone.
std::string contenu(char octet, std::size_t taille) { return std::string(taille, octet); }

// Takes a path that has a parent folder. Parents that already exist are no error, so tests can
// write several files into one folder, or the same file again, without preparing anything.
void ecrire(const fs::path& p, const std::string& octets) {
    fs::create_directories(p.parent_path());
    testmeta::writeBytes(p, octets);
}

// A catalogue whose photos were imported from `photos/` of the folder, then
// moved away (the files removed): each keeps its stored fingerprint.
struct Bibliotheque {
    // Declared before the catalogue, which is created from it: members are built in this order and
    // destroyed in reverse, so the catalogue's last reference held here goes before the folder
    // does.
    TempDir dir;
    std::shared_ptr<Catalog> cat = testmeta::nouveauCatalogue(dir);
    std::map<std::string, std::int64_t> ids;

    // The file has to be on disk before the photo is added, because the fingerprint is taken at
    // import. A photo added without its file has none, as MissingFingerprintsFilledInTheCatalogue
    // shows.
    std::int64_t importer(const std::string& relatif, const std::string& octets) {
        const fs::path p = dir.path() / relatif;
        ecrire(p, octets);
        const auto id = testmeta::ajouterPhoto(*cat, p.string());
        ids[relatif] = id;
        return id;
    }
    // The order gives the state a search needs: imported first, so the catalogue holds the old
    // path and the fingerprint, then removed, so that path no longer exists. A copy written
    // elsewhere with the same bytes plays the moved original.
    std::int64_t importerPuisDeplacer(const std::string& relatif, const std::string& octets) {
        const auto id = importer(relatif, octets);
        fs::remove(dir.path() / relatif);
        return id;
    }
    std::string chemin(const std::string& relatif) const { return (dir.path() / relatif).string(); }
    // Reads the fingerprints from the catalogue again at each call, so a search made after
    // appliquer sees the new paths. A null flag means the search cannot be cancelled.
    Recherche chercherDans(const std::string& relatif, const std::atomic<bool>* annuler = nullptr) {
        return chercher(cat->empreintesContenu(), QString::fromStdString(chemin(relatif)), annuler);
    }
};

// Indexed by photo id, so the order of the matches does not matter to a test. Two matches for one
// id would collapse into one entry, which the size checks of the callers would show.
std::map<std::int64_t, std::string> choix(const Recherche& r) {
    std::map<std::int64_t, std::string> out;
    for (const Correspondance& c : r.correspondances) out[c.id] = c.nouveauChemin.toStdString();
    return out;
}

// The distance counts inserted, removed and replaced characters, ignoring case. Two swapped digits
// cost 2, since a swap is no single step: 1234 to 1243 replaces two characters. Accents count, so
// "Été" and "Ete" differ by 2, and " (1)" adds 4.
TEST(Retrouver, NameDistances) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } const cases[] = {
        {"IMG_1234", "img_1234", 0}, {"IMG_1234", "IMG_1243", 2}, {"", "abc", 3},  {"abc", "", 3},
        {"kitten", "sitting", 3},    {"Été", "été", 0},            {"Été", "Ete", 2}, {"DSC_0001", "DSC_0001 (1)", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distanceNoms(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.distance) << c.a << " " << c.b;
        // The distance must not depend on which name comes first, so each pair is also measured
        // the other way round.
        EXPECT_EQ(distanceNoms(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.distance);
    }
}

TEST(Retrouver, Summaries) {
    // An invalid QVariant removes the dynamic property, so the French texts below do not depend on
    // a language set earlier in the process.
    testmeta::applicationCoeur().setProperty("arlLangueInterface", QVariant());
    struct Case {
        // In the order of messageBilan's arguments: found other than by content, found by content,
        // photos that had several identical copies, photos without a fingerprint, photos not
        // found, cloud files not compared. With {2, 3, 1, 0, 4, 0} the total is 2 + 3 = 5, "dont 3
        // par leur contenu". A single photo found by content gets the shorter sentence without
        // "dont"; four out of four keep it. Sentences whose count is zero are left out.
        int n[6];
        const char* texte;
    } const cases[] = {
        {{0, 0, 0, 0, 0, 0}, "Aucune photo retrouvée."},
        {{2, 3, 1, 0, 4, 0},
         "5 photos retrouvées, dont 3 par leur contenu. Pour 1 photo, plusieurs copies identiques existaient, la plus "
         "proche par le nom a été retenue. 4 photos restent introuvables."},
        {{0, 1, 0, 0, 0, 0}, "1 photo retrouvée par son contenu."},
        {{1, 1, 0, 0, 0, 0}, "2 photos retrouvées, dont 1 par son contenu."},
        {{1, 0, 0, 0, 0, 0}, "1 photo retrouvée."},
        {{3, 0, 0, 0, 1, 0}, "3 photos retrouvées. 1 photo reste introuvable."},
        {{0, 0, 0, 1, 0, 1},
         "Aucune photo retrouvée. 1 photo sans empreinte de contenu ne peut se retrouver que par son chemin. 1 fichier "
         "du nuage sans copie locale n'a pas été comparé."},
        {{0, 4, 2, 3, 0, 5},
         "4 photos retrouvées, dont 4 par leur contenu. Pour 2 photos, plusieurs copies identiques existaient, la plus "
         "proche par le nom a été retenue. 3 photos sans empreinte de contenu ne peuvent se retrouver que par leur "
         "chemin. 5 fichiers du nuage sans copie locale n'ont pas été comparés."},
    };
    for (const Case& c : cases) {
        const QString texte = messageBilan(c.n[0], c.n[1], c.n[2], c.n[3], c.n[4], c.n[5]);
        EXPECT_EQ(texte.toStdString(), c.texte);
    }
    // The counts follow the interface language.
    testmeta::applicationCoeur().setProperty("arlLangueInterface", QStringLiteral("en"));
    EXPECT_EQ(messageBilan(2, 0, 0, 0, 0, 0).toStdString(), "2 photos retrouvée.");
    // Cleared again because the property belongs to the application and not to this test:
    // FilesOffTheLocalDiskAreNotRead expects French text without setting a language itself.
    testmeta::applicationCoeur().setProperty("arlLangueInterface", QVariant());
}

TEST(Retrouver, ClosestNameAmongIdenticalCopiesThenShorterPath) {
    Bibliotheque b;
    // The three identical .CR2 copies below lie at distances 4 (IMG_9999), 0 (img_1234, case
    // ignored) and 2 (IMG_1243). The closest name wins although its path is the longest of the
    // three.
    const auto id = b.importerPuisDeplacer("photos/IMG_1234.CR2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/IMG_9999.cr2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/copies/img_1234.CR2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/IMG_1243.CR2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/IMG_1234.CR2.xmp", "sidecar");      // another extension
    ecrire(b.dir.path() / "disque/IMG_1234.dng", contenu('a', 5000));  // another extension
    ecrire(b.dir.path() / "disque/other.CR2", contenu('b', 5000));     // same key, other content
    Recherche r = b.chercherDans("disque");
    EXPECT_FALSE(r.annulee);
    EXPECT_EQ(r.manquantes, 1);
    // Every regular file met is counted, whatever its extension: the three copies, the .xmp, the
    // .dng and other.CR2. Only the three copies reach copiesIdentiques.
    EXPECT_EQ(r.fichiersExamines, 6);
    ASSERT_EQ(r.correspondances.size(), 1u);
    EXPECT_EQ(r.correspondances[0].id, id);
    EXPECT_EQ(r.correspondances[0].ancienChemin.toStdString(), b.chemin("photos/IMG_1234.CR2"));
    EXPECT_EQ(r.correspondances[0].nouveauChemin.toStdString(), b.chemin("disque/copies/img_1234.CR2"));
    EXPECT_EQ(r.correspondances[0].copiesIdentiques, 3);
    // Counts the photos that had more than one copy to choose from, not the surplus copies: one
    // photo with three copies gives 1.
    EXPECT_EQ(r.doublons(), 1);
    EXPECT_EQ(r.introuvables, 0);

    // At equal distance the shorter path wins, then the smaller one.
    fs::remove(b.dir.path() / "disque/copies/img_1234.CR2");
    // The catalogue was not relinked, so the photo is still missing. IMG_1235, IMG_1236 and
    // IMG_1233 are all at distance 1. The longer path under deeper/ loses first, then IMG_1233
    // comes before IMG_1236 among paths of equal length. IMG_9999 and IMG_1243 still count, which
    // makes five copies.
    ecrire(b.dir.path() / "disque/deeper/IMG_1235.CR2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/IMG_1236.CR2", contenu('a', 5000));
    ecrire(b.dir.path() / "disque/IMG_1233.CR2", contenu('a', 5000));
    r = b.chercherDans("disque");
    ASSERT_EQ(r.correspondances.size(), 1u);
    EXPECT_EQ(r.correspondances[0].nouveauChemin.toStdString(), b.chemin("disque/IMG_1233.CR2"));
    EXPECT_EQ(r.correspondances[0].copiesIdentiques, 5);
}

TEST(Retrouver, LowerIdsChooseFirstAndFilesInUseAreNeverTaken) {
    Bibliotheque b;
    // Both photos have the same content, so either file could serve either photo. The lower id
    // chooses first and takes disque/A.jpg at distance 0; that file is then no longer free, and
    // the second photo gets disque/zz/B.jpg.
    const auto premier = b.importerPuisDeplacer("photos/A.jpg", contenu('x', 300000));
    const auto second = b.importerPuisDeplacer("photos/B.jpg", contenu('x', 300000));
    const auto present = b.importer("disque/used.jpg", contenu('x', 300000));  // an existing photo's file
    const auto sans = b.importerPuisDeplacer("photos/C.jpg", contenu('y', 10));
    ASSERT_TRUE(b.cat->setEmpreintesContenu({{sans, ""}}));  // as if never fingerprinted
    ecrire(b.dir.path() / "disque/zz/B.jpg", contenu('x', 300000));
    ecrire(b.dir.path() / "disque/A.jpg", contenu('x', 300000));
    ecrire(b.dir.path() / "disque/C.jpg", contenu('y', 10));

    // The trailing slash must not reach the results: the paths expected below have a single
    // separator after the folder.
    const Recherche r = b.chercherDans("disque/");
    EXPECT_EQ(r.manquantes, 3);
    // A photo without a fingerprint is missing but is not counted in introuvables, so 3 missing
    // photos split into 2 found, 1 without a fingerprint and 0 not found. The file disque/C.jpg is
    // not proposed for it, in spite of its matching name and bytes.
    EXPECT_EQ(r.sansEmpreinte, 1);
    EXPECT_EQ(r.introuvables, 0);
    const auto c = choix(r);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.at(premier), b.chemin("disque/A.jpg"));
    EXPECT_EQ(c.at(second), b.chemin("disque/zz/B.jpg"));
    EXPECT_EQ(c.count(present), 0u);
    EXPECT_EQ(r.doublons(), 1);  // the first chose among two free copies, the second had one left

    // Relinked; the catalogue now points at the chosen files.
    std::string erreur;
    EXPECT_EQ(appliquer(*b.cat, r, &erreur), 2) << erreur;
    EXPECT_EQ(b.cat->photoById(premier)->file_path, b.chemin("disque/A.jpg"));
    EXPECT_EQ(b.cat->photoById(second)->file_name, "B.jpg");
    const Recherche ensuite = b.chercherDans("disque");
    // The two relinked photos exist again at their new paths. Only the one without a fingerprint
    // is still missing, and it gives no match.
    EXPECT_EQ(ensuite.manquantes, 1);
    EXPECT_TRUE(ensuite.correspondances.empty());
}

TEST(Retrouver, EmptyOrMissingFolderAndNothingWanted) {
    Bibliotheque b;
    b.importerPuisDeplacer("photos/A.jpg", contenu('x', 10));
    b.importerPuisDeplacer("photos/B.jpg", contenu('y', 10));
    // An empty path, a path that does not exist and a path to a plain file all end the same way:
    // no file examined, both photos reported as not found, and no error raised.
    for (const QString& dossier : {QString(), QString::fromStdString(b.chemin("absent")),
                                   QString::fromStdString(b.chemin("photos.txt"))}) {
        ecrire(b.dir.path() / "photos.txt", "a file, not a folder");
        const Recherche r = chercher(b.cat->empreintesContenu(), dossier, nullptr);
        EXPECT_EQ(r.manquantes, 2);
        EXPECT_EQ(r.introuvables, 2);
        EXPECT_EQ(r.fichiersExamines, 0);
    }
    // Every photo present: the folder is not even walked.
    Bibliotheque pleine;
    pleine.importer("photos/A.jpg", contenu('x', 10));
    // With no photo missing the folder has nothing to offer, so the count of examined files stays
    // at 0 although the folder holds one.
    const Recherche r = pleine.chercherDans("photos");
    EXPECT_EQ(r.manquantes, 0);
    EXPECT_EQ(r.fichiersExamines, 0);

    // The existence test given by the caller decides what is missing.
    const auto tout = chercher(pleine.cat->empreintesContenu(), QString::fromStdString(pleine.chemin("photos")),
                               nullptr, [](const QString&) { return false; });
    // The caller's test overrides the disk: the photo counts as missing although its file is
    // there. A file is held back from the search only when a photo considered present uses it, so
    // this one can be matched to itself.
    EXPECT_EQ(tout.manquantes, 1);
    ASSERT_EQ(tout.correspondances.size(), 1u);  // its own file, which nothing else uses
    EXPECT_EQ(tout.correspondances[0].nouveauChemin, tout.correspondances[0].ancienChemin);
}

// FIFOs, sockets, links to /dev/zero and to folders (a loop), hidden files
// and folders, unreadable folders and files: only regular files are read.
TEST(Retrouver, HostileFoldersAreWalkedSafely) {
    Bibliotheque b;
    const auto id = b.importerPuisDeplacer("photos/A.raw", contenu('r', 4096));
    const fs::path d = b.dir.path() / "disque";
    fs::create_directories(d / "sub");
    // The entries bear the wanted extension, so their names alone would not rule them out. Opening
    // a FIFO that has no writer blocks the reader, so a search that opened it would hang here.
    ASSERT_EQ(::mkfifo((d / "fifo.raw").c_str(), 0600), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    const std::string socketPath = (d / "socket.raw").string();
    // Strictly less, so that the terminating zero also fits into sun_path, whose size is small and
    // fixed. A long temporary folder fails here, before the copy.
    ASSERT_LT(socketPath.size(), sizeof adresse.sun_path);
    std::strcpy(adresse.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    fs::create_symlink("/dev/zero", d / "zero.raw");
    // Points back to the folder being searched: a walk that followed it would meet the same files
    // again under ever longer paths.
    fs::create_symlink(d, d / "sub/loop");
    fs::create_symlink(b.chemin("photos"), d / "linked");
    ecrire(d / ".hidden/A.raw", contenu('r', 4096));
    ecrire(d / ".A.raw", contenu('r', 4096));
    // Written before the mode is set to 0, since afterwards an ordinary user could no longer
    // create a file in it. The mode is restored after the search, because such a folder cannot be
    // emptied either.
    ecrire(d / "sub/locked/A.raw", contenu('r', 4096));
    ::chmod((d / "sub/locked").c_str(), 0);
    ecrire(d / "sub/A.raw", contenu('r', 4096));
    // Same extension and size as the missing photo, so it is a candidate and the observer sees the
    // attempt, even when the system refuses to open it.
    ecrire(d / "sub/unreadable.raw", contenu('r', 4096));
    ::chmod((d / "sub/unreadable.raw").c_str(), 0);

    // The observer may be called from several threads, so the list is filled under a lock. It
    // refers to locals of this test and is therefore removed right after the search, before they
    // go out of scope.
    std::vector<std::string> lus;
    std::mutex verrou;
    poserObservateurLectures([&](const QString& chemin) {
        std::lock_guard l(verrou);
        lus.push_back(chemin.toStdString());
    });
    const Recherche r = b.chercherDans("disque");
    poserObservateurLectures({});
    ::close(s);
    ::chmod((d / "sub/locked").c_str(), 0700);

    // The FIFO, the socket and the links were never opened; hidden entries
    // were not visited. A locked folder is skipped when this user is refused.
    std::set<std::string> attendus = {(d / "sub/A.raw").string(), (d / "sub/unreadable.raw").string()};
    // Root is not stopped by the mode, so the locked copy is also read. The result stays the same:
    // both A.raw files are at distance 0 and sub/A.raw has the shorter path.
    if (::geteuid() == 0) attendus.insert((d / "sub/locked/A.raw").string());
    EXPECT_EQ(std::set<std::string>(lus.begin(), lus.end()), attendus);
    EXPECT_EQ(r.fichiersExamines, int(attendus.size()));
    ASSERT_EQ(r.correspondances.size(), 1u);
    EXPECT_EQ(r.correspondances[0].id, id);
    EXPECT_EQ(r.correspondances[0].nouveauChemin.toStdString(), (d / "sub/A.raw").string());
}

// Only candidates (same extension and size as a missing photo) are read.
TEST(Retrouver, OnlyCandidatesAreRead) {
    Bibliotheque b;
    b.importerPuisDeplacer("photos/big.nef", contenu('n', 1 << 20));
    // Sizes run from 1000 to 1029 bytes, none equal to the 1048576 bytes of the missing photo, so
    // these thirty are examined but not read. The two files of the right size bring the counts to
    // 32 examined and 2 read; only one has the right content.
    for (int i = 0; i < 30; ++i) ecrire(b.dir.path() / "disque" / ("f" + std::to_string(i) + ".nef"), contenu('m', 1000 + i));
    ecrire(b.dir.path() / "disque/a/big.nef", contenu('n', 1 << 20));
    ecrire(b.dir.path() / "disque/b/same-size.nef", contenu('o', 1 << 20));
    std::atomic<int> lectures{0};
    poserObservateurLectures([&](const QString&) { ++lectures; });
    const Recherche r = b.chercherDans("disque");
    poserObservateurLectures({});
    EXPECT_EQ(r.fichiersExamines, 32);
    EXPECT_EQ(lectures.load(), 2);
    ASSERT_EQ(r.correspondances.size(), 1u);
    EXPECT_EQ(r.correspondances[0].copiesIdentiques, 1);
}

TEST(Retrouver, CancelledSearchesKeepNothing) {
    Bibliotheque b;
    b.importerPuisDeplacer("photos/A.jpg", contenu('x', 100));
    ecrire(b.dir.path() / "disque/A.jpg", contenu('x', 100));
    // Already set when the search starts, so nothing may be matched although a perfect copy is
    // waiting. Applying such a result is no error: it relinks 0 photos.
    std::atomic<bool> annuler{true};
    Recherche r = b.chercherDans("disque", &annuler);
    EXPECT_TRUE(r.annulee);
    EXPECT_TRUE(r.correspondances.empty());
    std::string erreur;
    EXPECT_EQ(appliquer(*b.cat, r, &erreur), 0);

    // Cancelled while the catalogue's photos are checked: the catalogue's own
    // existence test sets the flag.
    annuler = false;
    r = chercher(b.cat->empreintesContenu(), QString::fromStdString(b.chemin("disque")), &annuler,
                 [&](const QString&) {
                     annuler = true;
                     return false;
                 });
    EXPECT_TRUE(r.annulee);
    // The photo whose check set the flag is still counted as missing, but the search stops before
    // it looks for a match.
    EXPECT_EQ(r.manquantes, 1);
    EXPECT_TRUE(r.correspondances.empty());
}

// Sparse files stand in for cloud placeholders: counted, never read. What
// this machine's file systems report for ordinary files is checked too.
TEST(Retrouver, FilesOffTheLocalDiskAreNotRead) {
    Bibliotheque b;
    b.importerPuisDeplacer("photos/P.heic", contenu('h', 65536));
    const fs::path creux = b.dir.path() / "disque/P.heic";
    fs::create_directories(creux.parent_path());
    // Extending a new file with ftruncate gives it a length without writing data. It has the size
    // and extension of the missing photo, so only its lack of local data keeps it from being read.
    const int fd = ::open(creux.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 65536), 0);
    ::close(fd);
    EXPECT_TRUE(horsDisque(QString::fromStdString(creux.string())));
    ecrire(b.dir.path() / "disque/small.heic", "x");
    // An empty file has no data on disk either, yet nothing of it is elsewhere: having no blocks
    // is not enough to be off the disk. A path that does not exist is not off the disk either.
    ecrire(b.dir.path() / "disque/empty.heic", "");
    EXPECT_FALSE(horsDisque(QString::fromStdString(b.chemin("disque/small.heic"))));
    EXPECT_FALSE(horsDisque(QString::fromStdString(b.chemin("disque/empty.heic"))));
    EXPECT_FALSE(horsDisque(QString::fromStdString(b.chemin("disque/absent.heic"))));

    std::atomic<int> lectures{0};
    poserObservateurLectures([&](const QString&) { ++lectures; });
    const Recherche r = b.chercherDans("disque");
    poserObservateurLectures({});
    EXPECT_EQ(r.nuage, 1);
    EXPECT_EQ(lectures.load(), 0);
    // The placeholder is not taken as a match on its name and size alone: the photo stays not
    // found, and the summary reports the file that could not be compared beside it.
    EXPECT_EQ(r.introuvables, 1);
    EXPECT_EQ(messageBilan(0, 0, r.doublons(), r.sansEmpreinte, r.introuvables, r.nuage).toStdString(),
              "Aucune photo retrouvée. 1 fichier du nuage sans copie locale n'a pas été comparé. 1 photo reste "
              "introuvable.");
}

// Photos moved into folders named with accents come back with their paths'
// bytes as they are on disk, precomposed (the usual form here) or not.
TEST(Retrouver, RelinkIntoFoldersWithAccents) {
    Bibliotheque b;
    const auto ete = b.importerPuisDeplacer("photos/IMG_0001.CR3", contenu('1', 2000));
    const auto noel = b.importerPuisDeplacer("photos/IMG_0002.CR3", contenu('2', 2000));
    const auto decompose = b.importerPuisDeplacer("photos/IMG_0003.CR3", contenu('3', 2000));
    const std::string eteNfc = "\xC3\x89t\xC3\xA9 2024";          // "Été 2024", precomposed
    const std::string noelNfc = "No\xC3\xABl";                      // "Noël"
    // The literal is cut in two because a hexadecimal escape takes every hexadecimal digit after
    // it, and the "c" of "compos" is one. The name mixes both forms, "E" plus a combining accent
    // and precomposed "é", so normalizing the whole path either way would change its bytes and
    // fail the comparison below.
    const std::string eteNfd = "E\xCC\x81t\xC3\xA9 d\xC3\xA9" "compos\xC3\xA9";  // "É" as E + U+0301
    ecrire(b.dir.path() / "rangées" / eteNfc / "IMG_0001.CR3", contenu('1', 2000));
    ecrire(b.dir.path() / "rangées" / eteNfc / noelNfc / "IMG_0002.CR3", contenu('2', 2000));
    ecrire(b.dir.path() / "rangées" / eteNfd / "IMG_0003.CR3", contenu('3', 2000));

    const Recherche r = b.chercherDans("rangées");
    ASSERT_EQ(r.correspondances.size(), 3u);
    std::string erreur;
    ASSERT_EQ(appliquer(*b.cat, r, &erreur), 3) << erreur;
    EXPECT_EQ(b.cat->photoById(ete)->file_path, b.chemin("rangées/" + eteNfc + "/IMG_0001.CR3"));
    EXPECT_EQ(b.cat->photoById(noel)->file_path, b.chemin("rangées/" + eteNfc + "/" + noelNfc + "/IMG_0002.CR3"));
    EXPECT_EQ(b.cat->photoById(decompose)->file_path, b.chemin("rangées/" + eteNfd + "/IMG_0003.CR3"));
    for (auto id : {ete, noel, decompose}) EXPECT_TRUE(fs::exists(b.cat->photoById(id)->file_path.str()));
}

TEST(Retrouver, RelinkRefusedByTheCatalogue) {
    Bibliotheque b;
    const auto id = b.importerPuisDeplacer("photos/A.jpg", contenu('x', 100));
    ecrire(b.dir.path() / "disque/A.jpg", contenu('x', 100));
    const Recherche r = b.chercherDans("disque");
    ASSERT_EQ(r.correspondances.size(), 1u);
    // Writes are refused for as long as this object lives, so it has to be kept in a named
    // variable until the checks are done.
    const auto suspension = b.cat->suspendWritesForImport();
    std::string erreur;
    // A refusal gives -1 with a message, unlike the 0 of a result with nothing to relink, and the
    // photo keeps its old path.
    EXPECT_EQ(appliquer(*b.cat, r, &erreur), -1);
    EXPECT_FALSE(erreur.empty());
    EXPECT_EQ(b.cat->photoById(id)->file_path, b.chemin("photos/A.jpg"));
}

TEST(Retrouver, FingerprintsReadInBatches) {
    TempDir dir;
    // The same pair type carries an id with a path on the way in and an id with a fingerprint on
    // the way out.
    std::vector<PhotoChemin> chemins;
    for (int i = 0; i < 7; ++i) {
        ecrire(dir.path() / ("f" + std::to_string(i)), contenu(char('a' + i), 100));
        chemins.emplace_back(i, dir.file("f" + std::to_string(i)));
    }
    chemins.emplace_back(7, dir.file("absent"));
    const int fdCreux = ::open(dir.file("cloud").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fdCreux, 100000), 0);
    ::close(fdCreux);
    chemins.emplace_back(8, dir.file("cloud"));

    // Only the seven readable files fill batches; the absent one and the cloud one take no place
    // in them. A size of 3 gives 3 + 3 + 1, the rest being handed over at the end. A size of 0
    // behaves like 1, and 50 gives one partial batch of 7.
    struct Case {
        std::size_t taille;
        std::vector<std::size_t> lots;
    } const cases[] = {{0, {1, 1, 1, 1, 1, 1, 1}}, {1, {1, 1, 1, 1, 1, 1, 1}}, {3, {3, 3, 1}}, {7, {7}}, {50, {7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taille);
        std::vector<std::size_t> lots;
        std::vector<PhotoChemin> tout;
        int nuage = 0;
        const int n = lireEmpreintes(
            chemins, nullptr,
            [&](std::vector<PhotoChemin> lot) {
                lots.push_back(lot.size());
                tout.insert(tout.end(), lot.begin(), lot.end());
            },
            c.taille, &nuage);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(nuage, 1);
        EXPECT_EQ(lots, c.lots);
        ASSERT_EQ(tout.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            // The order of the input is kept across batches, so each id can be checked against the
            // fingerprint of its own file.
            EXPECT_EQ(tout[std::size_t(i)].first, i);
            EXPECT_EQ(tout[std::size_t(i)].second, catalog_empreinte::empreinteRapide(dir.file("f" + std::to_string(i))));
        }
    }
    // Without a receiver the fingerprints are still counted; cancelled, the
    // last partial batch is not handed over.
    EXPECT_EQ(lireEmpreintes(chemins, nullptr, {}, 3, nullptr), 7);
    std::atomic<bool> annuler{false};
    std::vector<std::size_t> lots;
    lireEmpreintes(
        chemins, &annuler,
        [&](std::vector<PhotoChemin> lot) {
            lots.push_back(lot.size());
            // Set while the first batch is being received. No later batch may arrive, so the only
            // size recorded is 2.
            annuler = true;
        },
        2, nullptr);
    EXPECT_EQ(lots, std::vector<std::size_t>{2});
}

TEST(Retrouver, MissingFingerprintsFilledInTheCatalogue) {
    TempDir dir;
    auto cat = testmeta::nouveauCatalogue(dir);
    // Imported while the files were not there: no fingerprint.
    const auto a = testmeta::ajouterPhoto(*cat, dir.file("Été/A.jpg"));
    const auto b = testmeta::ajouterPhoto(*cat, dir.file("Été/B.jpg"));
    const auto c = testmeta::ajouterPhoto(*cat, dir.file("Été/C.jpg"));
    ecrire(dir.path() / "Été/A.jpg", "a");
    ecrire(dir.path() / "Été/B.jpg", "b");
    ecrire(dir.path() / "present.jpg", "p");
    testmeta::ajouterPhoto(*cat, dir.file("present.jpg"));  // fingerprinted at import
    EXPECT_EQ(cheminsSansEmpreinte(*cat),
              (std::vector<PhotoChemin>{{a, dir.file("Été/A.jpg")}, {b, dir.file("Été/B.jpg")}, {c, dir.file("Été/C.jpg")}}));

    {
        // While writes are suspended nothing can be stored, so the count is 0 and not the two
        // fingerprints that could be read. The block ends the suspension, and the same call then
        // fills both.
        const auto suspension = cat->suspendWritesForImport();
        EXPECT_EQ(remplirEmpreintesManquantes(*cat, nullptr, nullptr), 0);
    }
    EXPECT_EQ(cheminsSansEmpreinte(*cat).size(), 3u);
    EXPECT_EQ(remplirEmpreintesManquantes(*cat, nullptr, nullptr), 2);
    // C.jpg was never written, so it cannot be read and stays in the list, where a later pass can
    // pick it up.
    EXPECT_EQ(cheminsSansEmpreinte(*cat), (std::vector<PhotoChemin>{{c, dir.file("Été/C.jpg")}}));
    for (const EmpreinteContenuEntree& e : cat->empreintesContenu())
        if (e.id == a) EXPECT_EQ(e.unique_hash, catalog_empreinte::empreinteRapide(dir.file("Été/A.jpg")));
}

}  // namespace
}  // namespace vantorel::retrouver
