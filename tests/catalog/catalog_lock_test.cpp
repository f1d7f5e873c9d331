// Two programs on one catalogue: a second writer is refused at once with a
// message naming the holder, readers are not, a killed holder leaves no lock,
// and every connection waits for a lock another one holds instead of failing.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"
#include "tests/support/chemin_construction.h"

extern char** environ;

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::TempDir;

// The second program, its standard input held open until it is let go.
class Tiers {
public:
    explicit Tiers(std::vector<std::string> args) {
        int entree[2], sortie[2];
        if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, entree[0], 0);
        posix_spawn_file_actions_adddup2(&actions, sortie[1], 1);
        const std::string programme = vantorel::testsupport::cheminConstruit(ARL_CATALOGUE_TIERS);
        args.insert(args.begin(), programme);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        debut_ = Clock::now();
        if (::posix_spawn(&pid_, programme.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(entree[0]);
        ::close(sortie[1]);
        entree_ = entree[1];
        sortie_ = sortie[0];
    }
    ~Tiers() {
        lacher();
        attendre();
        if (sortie_ >= 0) ::close(sortie_);
    }

    // The first line it writes, waited for up to 20 s; empty without one.
    std::string ligne() {
        std::string texte;
        const Clock::time_point limite = Clock::now() + std::chrono::seconds(20);
        while (texte.find('\n') == std::string::npos && Clock::now() < limite) {
            pollfd p{sortie_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char tampon[512];
            const ssize_t n = ::read(sortie_, tampon, sizeof tampon);
            if (n <= 0) break;
            texte.append(tampon, std::size_t(n));
        }
        ms_ = std::chrono::duration<double, std::milli>(Clock::now() - debut_).count();
        return texte.substr(0, texte.find('\n'));
    }
    // Milliseconds from its start to its first line.
    double ms() const { return ms_; }
    pid_t pid() const { return pid_; }
    void lacher() {
        if (entree_ >= 0) ::close(entree_);
        entree_ = -1;
    }
    void tuer() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        attendre();
    }

private:
    void attendre() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int entree_ = -1, sortie_ = -1;
    Clock::time_point debut_;
    double ms_ = 0;
};

std::string contenu(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::int64_t ajouterPhoto(Catalog& c, const std::string& chemin) {
    PhotoRecord r;
    r.file_path = chemin;
    r.file_name = fs::path(chemin).filename().string();
    r.ext = "jpg";
    std::string erreur;
    const std::optional<std::int64_t> id = c.addPhoto(r, &erreur);
    EXPECT_TRUE(id) << erreur;
    return id.value_or(-1);
}

TEST(CatalogLock, ASecondProgramIsRefusedAtOnceWhileReadersAndThisProgramGoOn) {
    TempDir dir;
    const std::string chemin = dir.file("bibliotheque.vtcat");
    const fs::path verrou = chemin + ".lock";
    {
        std::string erreur;
        std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
        ASSERT_TRUE(c) << erreur;
        ajouterPhoto(*c, "/photos/a.jpg");
        EXPECT_TRUE(fs::exists(verrou));
        EXPECT_NE(contenu(verrou).find("pid " + std::to_string(::getpid()) + "\n"), std::string::npos);

        const std::string refus = "refus 5 le catalogue « " + chemin +
                                  " » est déjà ouvert par une autre instance d'Ardelune Studio (processus " +
                                  std::to_string(::getpid());
        for (const char* mode : {"ouvrir", "ecrire"}) {
            SCOPED_TRACE(mode);
            Tiers t({mode, chemin});
            const std::string l = t.ligne();
            EXPECT_EQ(l.substr(0, refus.size()), mode == std::string("ouvrir") ? refus : "refus 0" + refus.substr(7));
            EXPECT_NE(l.find("\u00A0; fermez-la avant de l'ouvrir ici"), std::string::npos) << l;
            EXPECT_LT(t.ms(), 1000.0);
            std::printf("second programme refusé en %.0f ms (%s)\n", t.ms(), mode);
        }
        // A reader sees what the writer committed.
        Tiers lecteur({"lire", chemin});
        EXPECT_EQ(lecteur.ligne(), "ouvert 1");

        // This program's own connections share the hold.
        std::unique_ptr<Catalog> autre = Catalog::open(chemin, &erreur);
        ASSERT_TRUE(autre) << erreur;
        std::unique_ptr<Catalog> importeur = Catalog::openExistingForImport(chemin, true, &erreur);
        ASSERT_TRUE(importeur) << erreur;
        ajouterPhoto(*importeur, "/photos/b.jpg");
        EXPECT_EQ(autre->photoCount(), 2);
        c.reset();
        autre.reset();
        Tiers encore({"ouvrir", chemin});
        EXPECT_EQ(encore.ligne().substr(0, 7), "refus 5");
    }
    // Nothing left once the last connection is closed; then anyone may open.
    EXPECT_FALSE(fs::exists(verrou));
    Tiers apres({"ouvrir", chemin});
    EXPECT_EQ(apres.ligne(), "ouvert 2");
}

TEST(CatalogLock, AKilledHolderLeavesNoLockBehind) {
    TempDir dir;
    const std::string chemin = dir.file("tenu.vtcat");
    Tiers tenant({"ouvrir", chemin, "tenir"});
    ASSERT_EQ(tenant.ligne(), "ouvert 0");

    OpenError code = OpenError::None;
    std::string erreur;
    const Clock::time_point t0 = Clock::now();
    EXPECT_FALSE(Catalog::open(chemin, &erreur, &code));
    const double refusMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_LT(refusMs, 1000.0);
    EXPECT_EQ(code, OpenError::InUse);
    EXPECT_NE(erreur.find("(processus " + std::to_string(tenant.pid()) + " sur "), std::string::npos) << erreur;
    // The refusal touched nothing: no companion files of a creation.
    EXPECT_TRUE(fs::exists(chemin));

    tenant.tuer();
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur, &code);
    ASSERT_TRUE(c) << erreur;
    EXPECT_EQ(code, OpenError::None);
    EXPECT_NE(contenu(chemin + ".lock").find("pid " + std::to_string(::getpid())), std::string::npos);
    c.reset();
    EXPECT_FALSE(fs::exists(chemin + ".lock"));
}

// SQLite's default file system with its sleep noted: a connection waiting
// for a lock sleeps between its attempts.
struct SommeilNote {
    static inline sqlite3_vfs* base = nullptr;
    static inline std::atomic<int> sommeils{0};
    sqlite3_vfs vfs{};
    SommeilNote() {
        base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "arl-sommeil-note";
        vfs.xSleep = [](sqlite3_vfs*, int us) {
            ++sommeils;
            return base->xSleep(base, us);
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    ~SommeilNote() {
        sqlite3_vfs_register(base, 1);
        sqlite3_vfs_unregister(&vfs);
    }
};

// A read the window makes while a write waits, and whether it answered right.
struct LectureAttendue {
    const char* nom;
    std::function<bool()> lire;
};

// Each read answers right and at once: the write waits five seconds, a read
// that waited for it takes them.
void lireSansAttendre(const std::vector<LectureAttendue>& cas) {
    for (const LectureAttendue& k : cas) {
        const Clock::time_point t0 = Clock::now();
        EXPECT_TRUE(k.lire()) << k.nom;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        EXPECT_LT(ms, 1000.0) << k.nom;
    }
}

// True once a connection is seen sleeping between its attempts at a lock.
bool ecritureEnAttente() {
    const Clock::time_point limite = Clock::now() + std::chrono::seconds(4);
    while (SommeilNote::sommeils == 0 && Clock::now() < limite) std::this_thread::yield();
    return SommeilNote::sommeils.load() > 0;
}

// Every opening waits up to the busy time-out for a write lock held by
// another connection: a write started while it is held goes through once it
// is let go, and fails with SQLite's busy message only after the time-out.
TEST(CatalogBusy, EveryConnectionWaitsForALockHeldElsewhere) {
    SommeilNote note;
    TempDir dir;
    const std::string chemin = dir.file("attente.vtcat");
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c) << erreur;
    const auto attente = [](Catalog& cat) {
        sqlite3_stmt* st = nullptr;
        int ms = -1;
        if (sqlite3_prepare_v2(CatalogTestAccess::db(cat), "PRAGMA busy_timeout;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            ms = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return ms;
    };
    EXPECT_EQ(attente(*c), Catalog::kBusyTimeoutMs);
    for (bool ecriture : {false, true}) {
        std::unique_ptr<Catalog> autre = Catalog::openExistingForImport(chemin, ecriture, &erreur);
        ASSERT_TRUE(autre) << erreur;
        EXPECT_EQ(attente(*autre), Catalog::kBusyTimeoutMs);
    }
    std::unique_ptr<Catalog> lecture = Catalog::openReadOnly(chemin, &erreur);
    ASSERT_TRUE(lecture) << erreur;
    EXPECT_EQ(attente(*lecture), Catalog::kBusyTimeoutMs);

    testsupport::RawDb tiers(chemin, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(tiers.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
    SommeilNote::sommeils = 0;
    std::optional<std::int64_t> id;
    std::string erreurEcrivain;
    std::thread ecrivain([&] {
        PhotoRecord r;
        r.file_path = "/photos/attendue.jpg";
        r.file_name = "attendue.jpg";
        id = c->addPhoto(r, &erreurEcrivain);
    });
    // Let go once the write is seen waiting for the lock.
    EXPECT_TRUE(ecritureEnAttente());
    ASSERT_TRUE(tiers.exec("COMMIT;", &erreur)) << erreur;
    ecrivain.join();
    EXPECT_TRUE(id) << erreurEcrivain;

    ASSERT_TRUE(tiers.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
    // The whole time-out asked of SQLite, counted rather than slept.
    testsupport::AttenteSqliteComptee sommeils;
    PhotoRecord r;
    r.file_path = "/photos/refusee.jpg";
    r.file_name = "refusee.jpg";
    EXPECT_FALSE(c->addPhoto(r, &erreur));
    EXPECT_GE(sommeils.demandeMs(), Catalog::kBusyTimeoutMs - 100.0);
    EXPECT_NE(erreur.find("database is locked"), std::string::npos) << erreur;
    tiers.exec("ROLLBACK;");
}

// While a write of this catalogue waits for another program's lock (up to
// the busy time-out, holding the catalogue's mutex), the reads the window
// makes on its thread go on at once through a connection of their own, and
// see what was committed; once the write lands they see it.
TEST(CatalogBusy, ReadsGoOnWhileAWriteWaitsForAnotherProgramsLock) {
    SommeilNote note;
    TempDir dir;
    const std::string chemin = dir.file("lectures.vtcat");
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c) << erreur;
    PhotoRecord r;
    r.file_path = "/photos/lue.jpg";
    r.file_name = "lue.jpg";
    const std::optional<std::int64_t> id = c->addPhoto(r, &erreur);
    ASSERT_TRUE(id) << erreur;
    ASSERT_TRUE(c->setRating(*id, 1));
    ASSERT_TRUE(c->setDevelopParamsWithHistory(*id, R"({"exposure":0.5})", "Exposition", "{}"));
    const std::optional<std::int64_t> mot = c->ensureKeywordPath("Voyage/Rome", &erreur);
    ASSERT_TRUE(mot) << erreur;
    ASSERT_TRUE(c->assignKeyword(*id, *mot));

    testsupport::RawDb tiers(chemin, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(tiers.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
    SommeilNote::sommeils = 0;
    std::atomic<bool> ecrit{false};
    std::thread ecrivain([&] { ecrit = c->setRating(*id, 4); });
    ASSERT_TRUE(ecritureEnAttente()) << "the write never waited";

    const std::vector<std::int64_t> ids{*id};
    const std::vector<LectureAttendue> cas = {
        {"photoById", [&] { const auto p = c->photoById(*id); return p && p->rating == 1; }},
        {"photosByIds", [&] { const auto v = c->photosByIds(ids); return v.size() == 1 && v[0].rating == 1; }},
        {"flagsByIds", [&] { return c->flagsByIds(ids).size() == 1; }},
        {"photoPathsByIds", [&] { const auto v = c->photoPathsByIds(ids); return v.size() == 1 && v[0].file_name == "lue.jpg"; }},
        {"commonIptcOfPhotos", [&] { const auto i = c->commonIptcOfPhotos(ids); return i && i->photos == 1; }},
        {"developHistory", [&] { const auto h = c->developHistory(*id, 5); return h.size() == 1 && h[0].label == "Exposition"; }},
        {"aHistoriqueDeveloppement", [&] { return c->aHistoriqueDeveloppement(*id); }},
        {"keywordTree", [&] { return c->keywordTree().size() == 2; }},
        {"keywordPathsForPhoto", [&] { const auto v = c->keywordPathsForPhoto(*id); return v.size() == 1 && v[0] == "Voyage/Rome"; }},
        {"keywordPathCounts", [&] {
             const auto v = c->keywordPathCounts(ids);
             return std::any_of(v.begin(), v.end(), [](const auto& k) { return k.path == "Voyage/Rome" && k.photos == 1; });
         }},
    };
    lireSansAttendre(cas);
    EXPECT_FALSE(ecrit.load()) << "the write was still waiting";
    ASSERT_TRUE(tiers.exec("COMMIT;", &erreur)) << erreur;
    ecrivain.join();
    EXPECT_TRUE(ecrit.load());
    const auto p = c->photoById(*id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rating, 4);
}

// The second program's path, given relative to the test program's folder, is
// found from any current folder (the relative text alone is not).
TEST(CatalogLockTiers, TheSecondProgramIsFoundFromAnyCurrentFolder) {
    const std::filesystem::path avant = std::filesystem::current_path();
    TempDir ailleurs;
    std::filesystem::current_path(ailleurs.path());
    const std::filesystem::path programme = testsupport::cheminConstruit(ARL_CATALOGUE_TIERS);
    const bool executable = ::access(programme.c_str(), X_OK) == 0;
    const bool texteSeul = ::access(ARL_CATALOGUE_TIERS, F_OK) == 0;
    std::filesystem::current_path(avant);
    EXPECT_TRUE(programme.is_absolute()) << programme;
    EXPECT_TRUE(executable) << programme;
    EXPECT_FALSE(texteSeul) << ARL_CATALOGUE_TIERS;
}

// The listing, the develop texts an earlier listing still owes and the
// counts the window asks on its thread go on as well while a write waits for
// another program's lock: they see what was committed, a write this thread
// made just before among it, the develop texts of that moment; once the
// write lands a new listing sees it and the earlier one keeps its moment.
TEST(CatalogBusy, ListingsGoOnWhileAWriteWaitsForAnotherProgramsLock) {
    SommeilNote note;
    TempDir dir;
    const std::string chemin = dir.file("listage.vtcat");
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c) << erreur;
    std::vector<std::int64_t> ids;
    for (const char* nom : {"a.jpg", "b.jpg", "c.jpg"}) {
        PhotoRecord r;
        r.file_path = std::string("/photos/") + nom;
        r.file_name = nom;
        const std::optional<std::int64_t> id = c->addPhoto(r, &erreur);
        ASSERT_TRUE(id) << erreur;
        ids.push_back(*id);
    }
    ASSERT_TRUE(c->setDevelopParamsWithHistory(ids[0], R"({"exposure":0.5})", "Exposition", "{}"));
    const std::optional<std::int64_t> album = c->createCollection("Album", kCollectionManual, -1, std::string(), &erreur);
    ASSERT_TRUE(album) << erreur;
    ASSERT_TRUE(c->addToCollection(*album, ids[0]));
    ASSERT_TRUE(c->addToCollection(*album, ids[1]));
    // This thread's own write, just before the other program takes its lock.
    ASSERT_TRUE(c->setRating(ids[1], 3));
    // A listing made before, whose develop texts are still owed.
    const std::vector<PhotoRecord> avant = c->listPhotos(PhotoFilter());

    testsupport::RawDb tiers(chemin, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(tiers.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
    SommeilNote::sommeils = 0;
    std::atomic<bool> ecrit{false};
    std::thread ecrivain([&] {
        ecrit = c->setDevelopParamsWithHistory(ids[0], R"({"exposure":1.5})", "Exposition", R"({"exposure":0.5})");
    });
    ASSERT_TRUE(ecritureEnAttente()) << "the write never waited";

    PhotoFilter tout;
    PhotoFilter dansAlbum;
    dansAlbum.collectionId = *album;
    PhotoFilter notees;
    notees.minRating = 3;
    const auto noteDe = [&](const std::vector<PhotoRecord>& v, std::int64_t id) {
        for (const PhotoRecord& r : v)
            if (r.id == id) return r.rating;
        return -1;
    };
    const auto texteDe = [&](const std::vector<PhotoRecord>& v, std::int64_t id) {
        for (const PhotoRecord& r : v)
            if (r.id == id) return r.develop_params.str();
        return std::string();
    };
    const std::vector<LectureAttendue> cas = {
        {"listPhotos", [&] {
             const std::vector<PhotoRecord> v = c->listPhotos(tout);
             return v.size() == 3 && noteDe(v, ids[1]) == 3 && texteDe(v, ids[0]) == R"({"exposure":0.5})";
         }},
        {"listPhotos of an album", [&] { return c->listPhotos(dansAlbum).size() == 2; }},
        {"listPhotos rated", [&] {
             const std::vector<PhotoRecord> v = c->listPhotos(notees);
             return v.size() == 1 && v[0].id == ids[1];
         }},
        {"an owed develop text", [&] { return texteDe(avant, ids[0]) == R"({"exposure":0.5})"; }},
        {"countPhotos", [&] { return c->countPhotos(dansAlbum) == 2; }},
        {"countWithoutValue", [&] { return c->countWithoutValue(tout, Catalog::FilterField::CameraModel) == 3; }},
    };
    lireSansAttendre(cas);
    EXPECT_FALSE(ecrit.load()) << "the write was still waiting";
    ASSERT_TRUE(tiers.exec("COMMIT;", &erreur)) << erreur;
    ecrivain.join();
    ASSERT_TRUE(ecrit.load());
    const std::vector<PhotoRecord> apres = c->listPhotos(tout);
    ASSERT_EQ(apres.size(), 3u);
    EXPECT_EQ(texteDe(apres, ids[0]), R"({"exposure":1.5})");
    // The earlier listing keeps its moment.
    EXPECT_EQ(texteDe(avant, ids[0]), R"({"exposure":0.5})");
}

}  // namespace
}  // namespace vantorel
