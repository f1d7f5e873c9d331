/*
 * Keeps RGB looks as files named by the SHA-256 of their canonical text. Publishing serialises the
 * record, writes and syncs a temporary file inside the store directory, links it under its final
 * name, removes the temporary, and then ends in the same verified load that readers use. Loading
 * trusts neither the name nor the metadata: it hashes the bytes it read, compares them with the
 * id, and only then parses them. Calls share just the root path, fixed at construction, and a
 * process-wide counter that keeps temporary names apart.
 */
#include "engine/looks/look_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "engine/compute/engine_options.h"

namespace vantorel::engine::looks {

namespace {

// Same bound as lireJsonRgb puts on a text, applied here to the file size so that an oversized
// file is refused before a buffer is allocated for it.
constexpr off_t kTailleMaxLookStocke = 2097152;

bool echecMagasin(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Sole owner of a descriptor. Copying is deleted because two owners would close the same number
// twice, and the second close could hit a descriptor opened meanwhile by another thread.
struct DescripteurMagasin {
    int fd = -1;
    explicit DescripteurMagasin(int f) : fd(f) {}
    ~DescripteurMagasin() {
        if (fd >= 0) ::close(fd);
    }
    DescripteurMagasin(const DescripteurMagasin&) = delete;
    DescripteurMagasin& operator=(const DescripteurMagasin&) = delete;
    // Leaves -1 behind, so the destructor does nothing after an explicit close. publier relies on
    // this to examine the result of close itself.
    int liberer() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

bool memeInstantMagasin(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::atomic<uint64_t> compteurPublicationsLook{0};

// A symbolic link placed at the name does not pass for its target, and a failed lookup counts as a
// different file.
bool memeFichierMagasin(int dir, const std::string& nom, dev_t dev, ino_t ino) {
    struct stat st {};
    return ::fstatat(dir, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev &&
           st.st_ino == ino;
}

// Gives the open file `fd` the name `nom` in `dir`; fails with EEXIST when the
// name is taken and with ENOENT when the file lost its last name meanwhile.
// /proc/self/fd needs no privilege; AT_EMPTY_PATH serves where /proc is absent
// and the process may use it.
bool lierDescripteurMagasin(int fd, int dir, const std::string& nom) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), dir, nom.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // ENOENT has two causes here. If /proc/self/fd can be reached, the file itself has no name
    // left and the failure stands; otherwise /proc is absent and the second form is tried. The
    // caller reads errno after false.
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) return false;
    return ::linkat(fd, "", dir, nom.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

std::filesystem::path ProfilLookStore::racineParDefaut() {
    const EngineOptions& options = engineOptions();
    if (!options.lookStoreRoot.empty()) return std::filesystem::path(options.lookStoreRoot);
    std::filesystem::path base;
    const std::string& xdg = options.xdgDataHome;
    // A relative XDG_DATA_HOME is ignored, and the path under HOME is used instead.
    if (!xdg.empty() && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string& home = options.home;
        if (home.empty()) return {};
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / "Ardelune Studio" / "look-store" / "v2";
}

bool ProfilLookStore::estId(const std::string& t) {
    // 12 characters of prefix plus 64 digits make 76. The digits become a file name, so this check
    // also keeps separators and dots out of it; uppercase is refused, which leaves one spelling
    // per id.
    if (t.size() != 76 || t.rfind(kPrefixeIdLook, 0) != 0) return false;
    for (std::size_t i = 12; i < t.size(); ++i)
        if (!((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'a' && t[i] <= 'f'))) return false;
    return true;
}

std::string ProfilLookStore::identifiant(const ProfilLookDonnees& donnees) {
    const std::string texte = ecrireJsonRgb(donnees);
    // Without this test a refused record would get the hash of an empty text, which looks like a
    // valid id.
    if (texte.empty()) return {};
    return std::string(kPrefixeIdLook) + sha256LookBytes(texte);
}

ProfilLookStore::ProfilLookStore(const std::filesystem::path& root) {
    if (root.empty()) return;
    std::error_code ec;
    const auto a = std::filesystem::absolute(root, ec);
    root_ = (ec ? root : a).lexically_normal();
}

std::shared_ptr<const ProfilLookDonnees> ProfilLookStore::charger(const std::string& id, std::string* erreur) const {
    if (erreur != nullptr) erreur->clear();
    if (root_.empty() || !estId(id)) {
        echecMagasin(erreur, "Identifiant ou racine de profil immuable invalide");
        return nullptr;
    }
    const std::string hex = id.substr(12);
    DescripteurMagasin dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) {
        echecMagasin(erreur, "Magasin Look immuable absent ou inaccessible");
        return nullptr;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the regular-file test
    // below then refuses it.
    DescripteurMagasin f(::openat(dir.fd, (hex + ".json").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    ::close(dir.liberer());
    if (f.fd < 0) {
        echecMagasin(erreur, "Ressource Look immuable absente ou inaccessible");
        return nullptr;
    }
    constexpr const char* kCorrompu = "Ressource Look immuable modifiée ou corrompue";
    struct stat avant {}, apres {};
    if (::fstat(f.fd, &avant) != 0 || !S_ISREG(avant.st_mode) || avant.st_size < 1 ||
        avant.st_size > kTailleMaxLookStocke) {
        echecMagasin(erreur, kCorrompu);
        return nullptr;
    }
    std::string octets(std::size_t(avant.st_size), '\0');
    std::size_t lu = 0;
    while (lu < octets.size()) {
        const ssize_t n = ::read(f.fd, octets.data() + lu, octets.size() - lu);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the size measured above, so it was shortened during the
        // read.
        if (n <= 0) {
            echecMagasin(erreur, kCorrompu);
            return nullptr;
        }
        lu += std::size_t(n);
    }
    // No change-time check: a publisher linking or removing another name of
    // this file moves it without touching the bytes, which the hash proves.
    if (::fstat(f.fd, &apres) != 0 || apres.st_ino != avant.st_ino || apres.st_size != avant.st_size ||
        !memeInstantMagasin(apres.st_mtim, avant.st_mtim) || sha256LookBytes(octets) != hex) {
        echecMagasin(erreur, kCorrompu);
        return nullptr;
    }
    auto look = std::make_shared<ProfilLookDonnees>();
    std::string message;
    if (!lireJsonRgb(octets, look.get(), &message)) {
        if (erreur != nullptr) *erreur = message.empty() ? "Ressource Look immuable invalide" : message;
        return nullptr;
    }
    return look;
}

bool ProfilLookStore::publier(const ProfilLookDonnees& donnees, std::string* id, std::string* erreur,
                              const std::function<void(const std::filesystem::path&)>& apresEcriture) const {
    if (erreur != nullptr) erreur->clear();
    const std::string texte = ecrireJsonRgb(donnees);
    const std::string ident = texte.empty() ? std::string() : std::string(kPrefixeIdLook) + sha256LookBytes(texte);
    // The text is read back in memory before the disk is touched, so nothing is written that a
    // later load would reject as a record.
    if (texte.empty() || ident.empty() || !lireJsonRgb(texte, nullptr, nullptr) || root_.empty())
        return echecMagasin(erreur, "Profil immuable non publiable");
    const auto chargerFinal = [&]() {
        if (charger(ident, erreur) == nullptr) return false;
        if (id != nullptr) *id = ident;
        return true;
    };
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) return echecMagasin(erreur, "Création du magasin Look impossible");
    DescripteurMagasin dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return echecMagasin(erreur, "Magasin Look immuable absent ou inaccessible");
    struct stat sd {};
    // Tested on the open descriptor, not on the path. Mode 0755 passes; 0775 fails because the
    // group may write.
    if (::fstat(dir.fd, &sd) != 0 || sd.st_uid != ::geteuid() || (sd.st_mode & 022) != 0)
        return echecMagasin(erreur, "Magasin Look accessible en écriture à un tiers");
    const std::string final = ident.substr(12) + ".json";
    struct stat sf {};
    // An existing file is never replaced: it is verified, and if it is corrupt publishing fails
    // with the loader's message.
    if (::fstatat(dir.fd, final.c_str(), &sf, AT_SYMLINK_NOFOLLOW) == 0) return chargerFinal();
    if (errno != ENOENT) return echecMagasin(erreur, "Contrôle du fichier Look existant impossible");

    const std::string temp = ".look-" + std::to_string(::getpid()) + "-" +
                             std::to_string(compteurPublicationsLook.fetch_add(1));
    DescripteurMagasin f(
        ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (f.fd < 0) return echecMagasin(erreur, "Création exclusive du profil temporaire impossible");
    struct stat st {};
    bool ecrit = ::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(f.fd, 0600) == 0;
    for (std::size_t fait = 0; ecrit && fait < texte.size();) {
        const ssize_t n = ::write(f.fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ecrit = false;
        else fait += std::size_t(n);
    }
    // The content is synced before the link is made, so the final name is not given to data still
    // waiting to be written.
    ecrit = ecrit && ::fsync(f.fd) == 0;
    // A second handle keeps the written inode alive until the end: its number
    // cannot be handed to another file, so the identity checks below are exact,
    // and the link is made from this handle, never from the temporary's name.
    DescripteurMagasin tenu(::fcntl(f.fd, F_DUPFD_CLOEXEC, 0));
    // close comes first in the expression so that it runs even after a failed write, and its own
    // error counts as a write failure.
    ecrit = ::close(f.liberer()) == 0 && ecrit && tenu.fd >= 0;
    if (apresEcriture) apresEcriture(root_ / temp);
    if (!memeFichierMagasin(dir.fd, temp, st.st_dev, st.st_ino))
        return echecMagasin(erreur, "Profil temporaire remplacé avant publication, chemin conservé");
    int errLien = 0;
    if (ecrit) {
        if (!lierDescripteurMagasin(tenu.fd, dir.fd, final))
            errLien = errno;
        else if (!memeFichierMagasin(dir.fd, final, st.st_dev, st.st_ino))
            return echecMagasin(erreur, "Identité du profil publié différente du temporaire créé");
    }
    // Removal works by name, so the name is checked again just before it; a file that is not ours
    // stays in place.
    if (!memeFichierMagasin(dir.fd, temp, st.st_dev, st.st_ino))
        return echecMagasin(erreur, "Profil temporaire remplacé avant retrait, chemin conservé");
    if (::unlinkat(dir.fd, temp.c_str(), 0) != 0) return echecMagasin(erreur, "Retrait du temporaire créé impossible");
    if (!ecrit) return echecMagasin(erreur, "Écriture du profil immuable impossible");
    // EEXIST means another publisher linked the name first. That is no failure, since chargerFinal
    // verifies whatever stands there.
    if (errLien != 0 && errLien != EEXIST) return echecMagasin(erreur, "Publication exclusive du profil impossible");
    // Syncing the directory makes the new name itself durable, not just the file's content.
    if (::fsync(dir.fd) != 0) return echecMagasin(erreur, "Synchronisation du magasin Look impossible");
    return chargerFinal();
}

}  // namespace vantorel::engine::looks
