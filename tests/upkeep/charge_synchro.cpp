// The sync of a large catalogue, timed: a catalogue of 100,000 photos made
// in code (2 KB develop texts, 5 keywords each) and two other machines'
// files on one folder; push then pull, then a second run with nothing
// changed, which must write no catalogue value (the catalogue's digest is
// compared). Prints the snapshot, the reading and the writing of the JSON
// texts and the merge apart, the peak memory, and the time of the JSON
// library's own parse of the same machine file in a bare child process.
//
//   taskset -c 0,1 arl_charge_synchro [folder] [photos] [keep]
//   (ARL_CHARGE_MODELE=<folder>: the catalogue and files made once, copied for each run)

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "upkeep/sync_engine.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <openssl/sha.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace vantorel;
using Horloge = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so a change of the system time cannot distort a phase.
double secondes(Horloge::time_point debut) {
    return std::chrono::duration<double>(Horloge::now() - debut).count();
}

// A file that cannot be opened gives an empty text, not an error.
std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string empreinte(const fs::path& p) {
    const std::string octets = lire(p);
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(octets.data()), octets.size(), d);
    // Two digits for each byte and one terminator. Each snprintf writes its own terminator, which
    // the next pair overwrites; the last one ends the text.
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

// Gives valid JSON of about 2 KB. For i = 10 the exposure is 3; the 23 bytes of the opening grow
// by tens to 2003, and the closing quote and brace make 2005.
std::string texteDeveloppement(int i) {
    std::string t = "{\"exposure\":" + std::to_string(i % 7) + ",\"notes\":\"";
    while (t.size() < 2000) t += "abcdefghij";
    return t + "\"}";
}

// Fills the folder in three steps: the photos through the catalogue, ratings and develop texts
// through SQLite directly, then keywords and the two machine files through the catalogue and the
// sync engine again.
bool fabriquer(const fs::path& dossier, int photos) {
    std::string erreur;
    auto cat = Catalog::open((dossier / "a.vtcat").string(), &erreur);
    if (!cat) return std::fprintf(stderr, "%s\n", erreur.c_str()), false;
    std::vector<PhotoRecord> lot;
    for (int i = 0; i < photos; ++i) {
        PhotoRecord r;
        // A thousand photos to a folder: number 12345 becomes /photos/12/IMG_12345.nef. Capture
        // times are all alike, so only paths, names and sizes tell the photos apart.
        r.file_path = "/photos/" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".nef";
        r.file_name = "IMG_" + std::to_string(i) + ".nef";
        r.file_size = 20000000 + i;
        r.captured_at = "2024-05-01T10:00:00";
        lot.push_back(std::move(r));
    }
    const auto inseres = cat->addPhotosBatch(lot, &erreur);
    {
        // Ratings and develop texts written beside the catalogue, in one transaction.
        sqlite3* db = nullptr;
        if (sqlite3_open((dossier / "a.vtcat").c_str(), &db) != SQLITE_OK) return false;
        // The catalogue keeps its own connection open on this file, so a lock held there is waited
        // for, up to 5 s, and does not fail the write at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE photos SET rating = ?1, develop_params = ?2 WHERE id = ?3", -1, &st, nullptr);
        for (std::size_t i = 0; i < inseres.items.size(); ++i) {
            const std::string texte = texteDeveloppement(int(i));
            sqlite3_bind_int(st, 1, int(i % 6));
            // SQLite takes its own copy: the binding stays on the statement after this turn's
            // string is gone.
            sqlite3_bind_text(st, 2, texte.c_str(), int(texte.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, inseres.items[i].id);
            sqlite3_step(st);
            // A stepped statement must be reset before it can be bound again; the old bindings
            // stay until the next turn replaces them.
            sqlite3_reset(st);
        }
        // Finalized before the close, which sqlite3_close refuses while a statement is still open.
        sqlite3_finalize(st);
        const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) return false;
    }
    // Photo i goes to group i % 100, so the photo at 250 is in group 50 and gets Groupe50/Mot0 to
    // Groupe50/Mot4. This makes 500 distinct keyword paths, assigned in 100 calls and not one for
    // each photo.
    std::vector<std::vector<std::int64_t>> groupes(100);
    for (std::size_t i = 0; i < inseres.items.size(); ++i) groupes[i % 100].push_back(inseres.items[i].id);
    for (int g = 0; g < 100; ++g) {
        std::vector<std::string> mots;
        for (int k = 0; k < 5; ++k) mots.push_back("Groupe" + std::to_string(g) + "/Mot" + std::to_string(k));
        if (!cat->assignKeywordsBatch(groupes[std::size_t(g)], mots, &erreur))
            return std::fprintf(stderr, "%s\n", erreur.c_str()), false;
    }
    // Two other machines: the same photos, a tenth of them edited later there.
    sync::FolderStore magasin((dossier / "partage").string());
    sync::Engine moteur(*cat, magasin, "0");
    for (const char* id : {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccccccccccccccc"}) {
        // Starting from an empty delta, so the photos are described in full with the given stamp.
        // The machine id is then replaced, which turns the same snapshot into another machine's
        // file.
        sync::MachineDelta autre = moteur.buildLocalDelta(sync::MachineDelta(), "2024-06-01T00:00:00");
        autre.machineId = id;
        int n = 0;
        // Machine b edits positions 0, 10, 20 and so on, machine c positions 5, 15, 25, so the two
        // never touch the same photo. With 100,000 photos that is 10,000 edits each, stamped later
        // than the rest of the snapshot.
        for (auto& [cle, photo] : autre.photos)
            if (n++ % 10 == (id[0] == 'b' ? 0 : 5)) photo.fields[sync::Field::Rating] = {"5", "2030-01-01T00:00:00"};
        if (!magasin.writeMachine(autre, &erreur)) return std::fprintf(stderr, "%s\n", erreur.c_str()), false;
    }
    return true;
}

// User and system time of this process, in seconds.
double tempsProcesseur() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Whole seconds and microseconds are added apart: 1 s and 2 s with 600,000 and 700,000 µs give
    // 4.3. Time spent in child processes is not in it.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double memoireDePointe() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports this value in kilobytes, so 204800 gives 200. It is a peak: it never goes down
    // while the process lives.
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dossier = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "arl-charge-synchro";
    const int photos = argc > 2 ? std::atoi(argv[2]) : 100000;
    // Whatever the named folder held is deleted first, so the first argument must be a folder
    // given over to this program.
    fs::remove_all(dossier);
    fs::create_directories(dossier / "partage");
    // Must differ from the two ids used in fabriquer, or the pull would take one of their files
    // for this machine's own.
    const std::string moi = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

    // Made in a child, so that this process's peak memory is the sync's alone.
    // A model folder named by ARL_CHARGE_MODELE is made once and copied for each later run.
    const char* modele = std::getenv("ARL_CHARGE_MODELE");
    const fs::path source = modele ? fs::path(modele) : dossier;
    auto t = Horloge::now();
    // Emptied before the fork, as the child inherits the buffer and could print its pending text a
    // second time.
    std::fflush(stdout);
    // An existing model is used as it stands; the photo count given on the command line takes
    // effect only when the model is made.
    if (!modele || !fs::exists(source / "a.vtcat")) {
        if (modele) fs::remove_all(source), fs::create_directories(source / "partage");
        // The child leaves through _exit, so it runs none of the exit handlers or static
        // destructors copied from the parent.
        if (const pid_t enfant = ::fork(); enfant == 0) {
            ::_exit(fabriquer(source, photos) ? 0 : 1);
        } else {
            int etat = 0;
            ::waitpid(enfant, &etat, 0);
            // The exit code has a meaning only after a normal end, hence the order of the two
            // tests. A child killed by a signal stops the run as well.
            if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0) return 1;
        }
    }
    if (modele) fs::copy(source, dossier, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::printf("catalogue de %d photos et deux autres machines faits en %.1f s\n", photos, secondes(t));
    const fs::path autre = dossier / "partage" / "machine-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.json";
    std::printf("fichier d'une machine : %.1f Mo\n", double(fs::file_size(autre)) / 1e6);

    // The floor: the JSON library's parse of one machine file, in a bare child.
    std::fflush(stdout);
    if (const pid_t enfant = ::fork(); enfant == 0) {
        // Read before the clock starts, so the printed time is the parse alone.
        const std::string texte = lire(autre);
        const auto d = Horloge::now();
        // With exceptions off, malformed text gives a discarded value, which is no object and
        // prints as 0 photos.
        const auto doc = nlohmann::json::parse(texte, nullptr, false);
        std::printf("plancher : nlohmann::json::parse seul %.2f s (%zu photos)\n", secondes(d),
                    doc.is_object() ? doc["photos"].size() : 0);
        // _exit does not flush stdio, so the line would be lost without this.
        std::fflush(stdout);
        ::_exit(0);
    } else {
        int etat = 0;
        ::waitpid(enfant, &etat, 0);
    }

    // The phases apart, in a child with its own connection, so that the peak
    // memory below is the run's.
    std::fflush(stdout);
    // The branches are the other way round here: the parent waits in the first one and the child
    // does the work in the second.
    if (const pid_t enfant = ::fork(); enfant != 0) {
        int etat = 0;
        ::waitpid(enfant, &etat, 0);
    } else {
        std::string erreur;
        auto cat = Catalog::open((dossier / "a.vtcat").string(), &erreur);
        if (!cat) ::_exit(1);
        sync::FolderStore magasin((dossier / "partage").string());
        sync::Engine moteur(*cat, magasin, moi);
        t = Horloge::now();
        // The comma operator runs the listing first, drops its size, and only then reads the
        // clock, so the whole call is inside the measured time.
        std::printf("liste des photos du catalogue : %.2f s, ", (cat->listPhotos(PhotoFilter{}).size(), secondes(t)));
        t = Horloge::now();
        std::printf("mots-clés de toutes les photos : %.2f s\n", (cat->keywordPathsByPhoto().size(), secondes(t)));
        t = Horloge::now();
        const sync::MachineDelta local = moteur.buildLocalDelta(sync::MachineDelta(), sync::nowIso());
        std::printf("instantané du catalogue et règle des changements : %.2f s\n", secondes(t));
        t = Horloge::now();
        const std::string texte = local.toJson();
        std::printf("écriture du texte JSON : %.2f s (%.1f Mo)\n", secondes(t), double(texte.size()) / 1e6);
        t = Horloge::now();
        sync::MachineDelta relu;
        // The file is read inside the measured call, unlike in the bare parse above, so the two
        // times do not cover the same work.
        sync::MachineDelta::fromJson(lire(autre), &relu, &erreur);
        std::printf("lecture d'un fichier de machine (lu, analysé, converti) : %.2f s\n", secondes(t));
        std::fflush(stdout);
        // _exit runs no destructors, so the catalogue is closed by hand. The engine still refers
        // to it and must not be used after this.
        cat.reset();
        ::_exit(0);
    }

    std::string erreur;
    auto cat = Catalog::open((dossier / "a.vtcat").string(), &erreur);
    if (!cat) return std::fprintf(stderr, "%s\n", erreur.c_str()), 1;
    sync::FolderStore magasin((dossier / "partage").string());
    sync::Engine moteur(*cat, magasin, moi);

    // One time for both push and pull, so the pass has a single stamp however long it takes.
    const std::string now = sync::nowIso();
    // Taken here so that the processor time printed later leaves out the copying of the model.
    double processeur = tempsProcesseur();
    t = Horloge::now();
    sync::Engine::PushResult envoi;
    if (!moteur.push(now, &envoi, &erreur)) return std::fprintf(stderr, "%s\n", erreur.c_str()), 1;
    const double tempsEnvoi = secondes(t);
    t = Horloge::now();
    sync::Engine::PullResult reception;
    if (!moteur.pull(now, &reception, &erreur)) return std::fprintf(stderr, "%s\n", erreur.c_str()), 1;
    const double tempsReception = secondes(t);
    std::printf("mémoire de pointe après le premier passage : %.0f Mo, processeur %.2f s\n", memoireDePointe(),
                tempsProcesseur() - processeur);
    std::printf("premier passage : envoi %.2f s (%d champs), réception %.2f s (%d appliqués, %zu conflits), total %.2f s\n",
                tempsEnvoi, envoi.stampedFields, tempsReception, reception.applied, reception.conflicts.size(),
                tempsEnvoi + tempsReception);
    std::printf("réception : lecture des fichiers des autres machines %.2f s, fusion %.2f s, écritures %.2f s\n",
                reception.secondesLecture, reception.secondesFusion, reception.secondesEcriture);
    // Closed so that the digest is taken with no connection open on the file. The first engine
    // refers to this catalogue, which is why a second one is built on the reopened one.
    cat.reset();

    const std::string avant = empreinte(dossier / "a.vtcat");
    cat = Catalog::open((dossier / "a.vtcat").string(), &erreur);
    sync::Engine second(*cat, magasin, moi);
    // A minute ahead of the clock, so the second pass is later than the first even when both fall
    // within the same second.
    const std::string plusTard = sync::isoFromEpochSeconds(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + 60);
    processeur = tempsProcesseur();
    t = Horloge::now();
    if (!second.push(plusTard, &envoi, &erreur)) return std::fprintf(stderr, "%s\n", erreur.c_str()), 1;
    // The clock is not restarted for the pull: with 2.0 s here and 3.5 s after it, the pull took
    // 1.5 s.
    const double tempsSecondEnvoi = secondes(t);
    // Nothing won: the pull leaves the file the push has just written.
    const auto versionPropre = [&] { return magasin.machineVersion(moi); };
    // The version of this machine's file between push and pull; if it is the same afterwards, the
    // pull did not rewrite the file.
    const std::string apresEnvoi = versionPropre();
    if (!second.pull(plusTard, &reception, &erreur)) return std::fprintf(stderr, "%s\n", erreur.c_str()), 1;
    const double tempsSecond = secondes(t);
    std::printf("second passage : envoi %.2f s, réception %.2f s (fichier de cette machine %s), processeur %.2f s\n",
                tempsSecondEnvoi, tempsSecond - tempsSecondEnvoi,
                versionPropre() == apresEnvoi ? "laissé tel quel" : "RÉÉCRIT", tempsProcesseur() - processeur);
    cat.reset();
    // Compares the bytes of the whole file, so a write shows here even if the engine's own
    // counters do not mention it.
    const bool inchange = empreinte(dossier / "a.vtcat") == avant;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("second passage sans changement : %.2f s, %d champs envoyés, %d appliqués, catalogue %s\n", tempsSecond,
                envoi.stampedFields, reception.applied, inchange ? "inchangé" : "MODIFIÉ");
    std::printf("mémoire de pointe : %.0f Mo\n", double(usage.ru_maxrss) / 1024.0);
    // Any third argument keeps the folder, whatever its value.
    if (argc <= 3) fs::remove_all(dossier);
    // Status 2 means the second pass changed or applied something; a step that failed has already
    // returned 1.
    return inchange && reception.applied == 0 ? 0 : 2;
}
