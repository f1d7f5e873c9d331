/*
 * Opens, reads and replaces files whose names come from outside the program. Reading goes through
 * ouvrirFichierRegulier, which checks the open descriptor and hands it over in a FichierRegulier;
 * lireFichierRegulier then reads until end of file under the size bound. Replacing makes the
 * missing folders first, fills a temporary file in the target's own folder, syncs it and renames
 * it over the name. A descriptor has one owner at a time, and each transfer sets the former owner
 * to -1. System error codes are kept in a local before any later call can change errno.
 */
#include "engine/model/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vantorel::engine {

namespace {

// Closes its descriptor on each way out of a function. Code that closes the descriptor itself or
// gives it away must set fd to -1, or it would be closed a second time.
struct DescripteurAcces {
    int fd = -1;
    explicit DescripteurAcces(int f) : fd(f) {}
    ~DescripteurAcces() {
        if (fd >= 0) ::close(fd);
    }
    DescripteurAcces(const DescripteurAcces&) = delete;
    DescripteurAcces& operator=(const DescripteurAcces&) = delete;
};

void raisonAcces(std::string* raison, int err) {
    if (raison != nullptr) *raison = std::strerror(err);
}

// Creates the missing folders of `dossier`, each with its parent's
// permission bits less group and other write.
bool creerDossiersAcces(const std::filesystem::path& dossier, std::string* raison) {
    std::vector<std::filesystem::path> manquants;
    std::filesystem::path p = dossier;
    struct ::stat st {};
    // Climbs until something exists. For /a/b/c with only /a present, the list becomes /a/b/c,
    // /a/b and st describes /a. For a relative x/y the climb ends on an empty path. Errors other
    // than ENOENT stop it, since they don't show that the folder is missing.
    while (!p.empty() && ::stat(p.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            raisonAcces(raison, errno);
            return false;
        }
        manquants.push_back(p);
        const std::filesystem::path parent = p.parent_path();
        if (parent == p) break;
        p = parent;
    }
    // Nothing was missing, so st describes dossier itself, which may still be something other than
    // a folder.
    if (manquants.empty()) {
        if (S_ISDIR(st.st_mode)) return true;
        raisonAcces(raison, ENOTDIR);
        return false;
    }
    // The existing ancestor's mode (the current folder's for a relative path).
    if (p.empty() && ::stat(".", &st) != 0) {
        raisonAcces(raison, errno);
        return false;
    }
    // An ancestor at 0775 gives 0755 and one at 0750 gives 0750. The owner bits are forced on so
    // that the next level can be created inside.
    mode_t mode = (st.st_mode & 0755) | 0700;
    // Reverse order, because the list runs from the deepest folder up and mkdir needs the parent
    // to exist. EEXIST is accepted since another process may have made the folder meanwhile.
    for (auto it = manquants.rbegin(); it != manquants.rend(); ++it) {
        // The umask can only take more away.
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) {
            raisonAcces(raison, errno);
            return false;
        }
    }
    // EEXIST above does not tell a folder from a file of that name, so the final path is checked
    // again.
    if (::stat(dossier.c_str(), &st) != 0) {
        raisonAcces(raison, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        raisonAcces(raison, ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace

FichierRegulier::~FichierRegulier() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left closed, so that only one of the two objects closes the descriptor.
FichierRegulier::FichierRegulier(FichierRegulier&& autre) noexcept : fd_(autre.fd_), etat_(autre.etat_) {
    autre.fd_ = -1;
}

FichierRegulier& FichierRegulier::operator=(FichierRegulier&& autre) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = autre.fd_;
        etat_ = autre.etat_;
        autre.fd_ = -1;
    }
    return *this;
}

// Afterwards ouvert() is false and the destructor does nothing, while taille() and etat() still
// answer from the saved status.
int FichierRegulier::liberer() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FichierRegulier ouvrirFichierRegulier(const std::string& chemin, std::uint64_t max, LectureFichier* etat,
                                      std::string* raison, LiensSymboliques liens) {
    const auto refuser = [&](LectureFichier e, const char* texte) {
        if (etat != nullptr) *etat = e;
        if (raison != nullptr) *raison = texte;
        return FichierRegulier();
    };
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    int drapeaux = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (liens == LiensSymboliques::refuses) drapeaux |= O_NOFOLLOW;
    DescripteurAcces f(::open(chemin.c_str(), drapeaux));
    if (f.fd < 0) {
        const int err = errno;
        if (err == ELOOP && liens == LiensSymboliques::refuses)
            return refuser(LectureFichier::illisible, "lien symbolique refusé");
        if (etat != nullptr) *etat = LectureFichier::illisible;
        raisonAcces(raison, err);
        return FichierRegulier();
    }
    struct ::stat st {};
    if (::fstat(f.fd, &st) != 0) {
        const int err = errno;
        if (etat != nullptr) *etat = LectureFichier::illisible;
        raisonAcces(raison, err);
        return FichierRegulier();
    }
    // Excluding a negative size here is what makes the unsigned conversion in the next test valid.
    if (!S_ISREG(st.st_mode) || st.st_size < 0)
        return refuser(LectureFichier::illisible, "pas un fichier ordinaire");
    if (std::uint64_t(st.st_size) > max) return refuser(LectureFichier::tropGrand, "fichier trop grand");
    // The current flags are read first so that only O_NONBLOCK is removed.
    const int fl = ::fcntl(f.fd, F_GETFL);
    if (fl < 0 || ::fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const int err = errno;
        if (etat != nullptr) *etat = LectureFichier::illisible;
        raisonAcces(raison, err);
        return FichierRegulier();
    }
    if (etat != nullptr) *etat = LectureFichier::ok;
    FichierRegulier ouvert(f.fd, st);
    // The returned object now owns the descriptor; without this line f would close it on return.
    f.fd = -1;
    return ouvert;
}

LectureFichier lireFichierRegulier(const std::string& chemin, std::size_t max, std::string& contenu,
                                   struct ::stat* etat, std::string* raison) {
    contenu.clear();
    LectureFichier e = LectureFichier::illisible;
    FichierRegulier f = ouvrirFichierRegulier(chemin, max, &e, raison);
    if (!f.ouvert()) return e;
    const struct ::stat st = f.etat();
    // One byte beyond the size shows a file that grew since fstat.
    std::string octets(std::min<std::size_t>(std::size_t(st.st_size), max) + 1, '\0');
    std::size_t lus = 0;
    for (;;) {
        // With size 10 and max 100 the buffer holds 11 bytes, and the read after the tenth returns
        // 0. If the file grew, a full buffer doubles to 22 and so on, up to 101; filling that last
        // byte proves the content exceeds max.
        if (lus == octets.size()) {
            if (octets.size() > max) {
                if (raison != nullptr) *raison = "fichier trop grand";
                return LectureFichier::tropGrand;
            }
            octets.resize(std::min(octets.size() * 2, max + 1));
        }
        const ssize_t n = ::read(f.descripteur(), octets.data() + lus, octets.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            raisonAcces(raison, errno);
            return LectureFichier::illisible;
        }
        if (n == 0) break;
        lus += std::size_t(n);
    }
    octets.resize(lus);
    contenu = std::move(octets);
    // This is the status taken at opening, so st_size can differ from the length of contenu if the
    // file changed since.
    if (etat != nullptr) *etat = st;
    return LectureFichier::ok;
}

EcritureFichier remplacerFichier(const std::string& chemin, const void* octets, std::size_t taille,
                                 std::string* raison) {
    const std::filesystem::path cible(chemin);
    const std::filesystem::path dossier = cible.has_parent_path() ? cible.parent_path() : std::filesystem::path(".");
    // A name ending in a slash has no file part and is refused as a folder.
    if (cible.filename().empty()) {
        raisonAcces(raison, EISDIR);
        return EcritureFichier::creationImpossible;
    }
    if (!creerDossiersAcces(dossier, raison)) return EcritureFichier::creationImpossible;
    struct ::stat sd {};
    if (::stat(dossier.c_str(), &sd) != 0) {
        raisonAcces(raison, errno);
        return EcritureFichier::creationImpossible;
    }
    // A leading dot and a random end: never taken for a file of the folder.
    std::string modele = (dossier / ("." + cible.filename().string() + ".XXXXXX")).string();
    // mkostemp writes the chosen name back into modele, which rename and unlink use below. Staying
    // in the target's folder keeps both names on one file system, as rename requires.
    DescripteurAcces f(::mkostemp(modele.data(), O_CLOEXEC));  // O_EXCL, 0600: never an existing file or link
    if (f.fd < 0) {
        raisonAcces(raison, errno);
        return EcritureFichier::creationImpossible;
    }
    int err = 0;
    // A folder at 0755 gives a file at 0644, one at 0700 gives 0600. fchmod is not subject to the
    // umask.
    bool ok = ::fchmod(f.fd, sd.st_mode & 0644) == 0;
    if (!ok) err = errno;
    const char* p = static_cast<const char*>(octets);
    std::size_t faits = 0;
    while (ok && faits < taille) {
        const ssize_t n = ::write(f.fd, p + faits, taille - faits);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is treated as a full disk, otherwise the loop could spin without progress.
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            ok = false;
        } else {
            faits += std::size_t(n);
        }
    }
    // Synced before the rename, so that a crash cannot leave the name on a file whose bytes never
    // reached the disk.
    if (ok && ::fsync(f.fd) != 0) err = errno, ok = false;
    // close can report a delayed write error; the ok test keeps an earlier error from being
    // replaced.
    if (::close(f.fd) != 0 && ok) err = errno, ok = false;
    f.fd = -1;
    // rename replaces the directory entry: a link at the name is not followed.
    if (ok && ::rename(modele.c_str(), chemin.c_str()) != 0) err = errno, ok = false;
    if (!ok) {
        ::unlink(modele.c_str());
        raisonAcces(raison, err != 0 ? err : EIO);
        return EcritureFichier::ecritureImpossible;
    }
    // Syncing the folder makes the rename itself durable. Its result is not used, as the new file
    // is already in place.
    DescripteurAcces d(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) ::fsync(d.fd);
    return EcritureFichier::ok;
}

}  // namespace vantorel::engine
