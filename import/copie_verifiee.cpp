#include "import/copie_verifiee.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
#include "engine/compute/voie_serie.h"
#include "engine/model/file_access.h"
#include "import/bilan_carte.h"
#include "import/import_logic.h"

namespace vantorel {

namespace {

constexpr std::size_t kBlocCopie = 4194304;

QString trCopie(const char* texte) { return QCoreApplication::translate("ImportWorker", texte); }

struct CopieEvpFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Closes a descriptor once, unless the copy closed it itself to check it.
class DescripteurCopie {
public:
    explicit DescripteurCopie(int fd) : fd_(fd) {}
    ~DescripteurCopie() {
        if (fd_ >= 0) ::close(fd_);
    }
    DescripteurCopie(const DescripteurCopie&) = delete;
    DescripteurCopie& operator=(const DescripteurCopie&) = delete;
    int get() const { return fd_; }
    bool fermer() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool ecrireToutCopie(int fd, const unsigned char* donnees, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, donnees, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        donnees += w;
        n -= std::size_t(w);
    }
    return true;
}

// Hashes the blocks it is handed on a serial lane, one at a time, beside the
// reads and writes of the copy (on the caller when the lane has no thread).
class HachageParallele {
public:
    explicit HachageParallele(EVP_MD_CTX* ctx) : ctx_(ctx) {}
    HachageParallele(const HachageParallele&) = delete;
    HachageParallele& operator=(const HachageParallele&) = delete;

    // The block stays untouched until attendre() returns.
    void confier(const unsigned char* donnees, std::size_t n) {
        voie_.confier([this, donnees, n] {
            if (EVP_DigestUpdate(ctx_, donnees, n) != 1) ok_ = false;
        });
    }
    // False when a block could not be hashed.
    bool attendre() {
        voie_.attendre();
        return ok_;
    }

private:
    EVP_MD_CTX* ctx_;
    bool ok_ = true;  // written by the lane's jobs, read once they have ended
    engine::VoieSerie voie_;  // last: its jobs end before the rest goes
};

// Reads `voulu` bytes (at most one block), less only at the end of the file.
bool lireBlocCopie(int fd, unsigned char* bloc, std::size_t voulu, ssize_t* lus) {
    std::size_t total = 0;
    while (total < voulu) {
        const ssize_t n = ::read(fd, bloc + total, voulu - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        total += std::size_t(n);
    }
    *lus = ssize_t(total);
    return true;
}

// The umask as /proc tells it, without changing it (umask(2) only reads by
// writing, which races with other threads creating files).
unsigned lireUmask() {
    QFile statut(QStringLiteral("/proc/self/status"));
    if (statut.open(QIODevice::ReadOnly)) {
        for (const QByteArray& ligne : statut.readAll().split('\n')) {
            if (!ligne.startsWith("Umask:")) continue;
            bool ok = false;
            const unsigned m = ligne.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return m & 0777;
        }
    }
    return 022;
}

// False for files whose content is not on this machine's disks: network
// file systems and cloud placeholders (fewer allocated blocks than bytes).
bool surDisqueLocal(const std::string& chemin) {
    struct ::stat st {};
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size > 0 && qint64(st.st_blocks) * 512 < qint64(st.st_size)) return false;
    struct ::statfs fs {};
    if (::statfs(chemin.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs, cloud drives)
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x013111A8UL:  // IBRIX
    case 0x47504653UL:  // GPFS
    case 0x0BD00BD0UL:  // Lustre
        return false;
    default:
        return true;
    }
}

}  // namespace

bool carteAbsente(const QString& racineCarte) {
    return !racineCarte.isEmpty() && !QFileInfo::exists(racineCarte);
}

unsigned modeFichiersNouveaux() {
    static const unsigned mode = 0666U & ~lireUmask();
    return mode;
}

bool copierParBlocs(const QString& source, const QString& cible, QByteArray* digest, QString* erreur,
                    bool* carteDisparue, const ContexteCopie& contexte, bool* sourceRefusee) {
    if (sourceRefusee) *sourceRefusee = false;
    auto echec = [&](const char* raison, bool lecture) {
        if (lecture && carteDisparue) *carteDisparue = carteAbsente(contexte.racineCarte);
        if (erreur) *erreur = trCopie(raison);
        return false;
    };
    // The source as it was found no longer: its copy would be neither the
    // file that was chosen nor the one now there.
    auto refus = [&](const char* raison) {
        if (sourceRefusee) *sourceRefusee = true;
        return echec(raison, false);
    };
    const char* const kModifiee =
        QT_TRANSLATE_NOOP("ImportWorker", "source modifiée pendant la copie (taille ou date changée), copie retirée");
    // A link is followed to a regular file: never to a device or a FIFO, whose
    // reads would not end. Only the bytes of its size at opening are copied.
    const QByteArray nomSource = QFile::encodeName(source);
    const engine::FichierRegulier entree =
        engine::ouvrirFichierRegulier(nomSource.toStdString(), std::numeric_limits<std::uint64_t>::max());
    if (!entree.ouvert()) {
        struct ::stat st {};
        if (::stat(nomSource.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return refus(QT_TRANSLATE_NOOP("ImportWorker", "pas un fichier ordinaire (tube, périphérique ou dossier)"));
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture impossible sur la carte"), true);
    }
    const struct ::stat avant = entree.etat();
    const qint64 taille = qint64(avant.st_size);
    ::posix_fadvise(entree.descripteur(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const unsigned mode = modeFichiersNouveaux();
    DescripteurCopie sortie(
        ::open(QFile::encodeName(cible).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, mode));
    if (sortie.get() < 0)
        return echec(
            QT_TRANSLATE_NOOP("ImportWorker", "écriture impossible dans la destination (droits insuffisants\u00a0?)"),
            false);
    // A temporary file made private by mkstemp gets the permissions of any
    // new file, which the final rename keeps.
    ::fchmod(sortie.get(), mode);

    std::unique_ptr<EVP_MD_CTX, CopieEvpFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
    // A file of several blocks is hashed on a second thread, each block while
    // it is written and the next one read: two buffers then.
    const bool parallele = contexte.verifierCopie && taille > qint64(kBlocCopie);
    std::unique_ptr<unsigned char[]> blocs[2];
    blocs[0].reset(new unsigned char[kBlocCopie]);
    if (parallele) blocs[1].reset(new unsigned char[kBlocCopie]);
    std::optional<HachageParallele> hacheur;
    if (parallele) hacheur.emplace(ctx.get());

    auto arretDemande = [&] { return contexte.arret && contexte.arret->load(std::memory_order_relaxed); };
    const int fd = entree.descripteur();
    qint64 total = 0;
    auto voulu = [&] { return std::size_t(std::min<qint64>(qint64(kBlocCopie), taille - total)); };
    int courant = 0;
    ssize_t n = 0;
    if (arretDemande()) return echec(QT_TRANSLATE_NOOP("ImportWorker", "copie arrêtée"), false);
    if (!lireBlocCopie(fd, blocs[courant].get(), voulu(), &n))
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture interrompue sur la carte"), true);
    while (n > 0) {
        unsigned char* bloc = blocs[courant].get();
        if (parallele) hacheur->confier(bloc, std::size_t(n));
        if (!ecrireToutCopie(sortie.get(), bloc, std::size_t(n)))
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture interrompue (disque plein\u00a0?)"), false);
        // The disk starts writing now, while the block is hashed.
        ::sync_file_range(sortie.get(), off_t(total), off_t(n), SYNC_FILE_RANGE_WRITE);
        if (contexte.verifierCopie && !parallele && EVP_DigestUpdate(ctx.get(), bloc, std::size_t(n)) != 1)
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
        total += n;
        if (contexte.apresBloc) contexte.apresBloc(total);
        if (arretDemande()) return echec(QT_TRANSLATE_NOOP("ImportWorker", "copie arrêtée"), false);
        const int suivant = parallele ? 1 - courant : courant;
        ssize_t m = 0;
        const bool lu = lireBlocCopie(fd, blocs[suivant].get(), voulu(), &m);
        if (parallele && !hacheur->attendre())
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
        if (!lu) return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture interrompue sur la carte"), true);
        courant = suivant;
        n = m;
    }
    if (total != taille) {
        // Shorter than at its opening: the card went, or the file was cut.
        if (!contexte.racineCarte.isEmpty())
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture incomplète sur la carte"), true);
        return refus(kModifiee);
    }
    // Bytes past the size of its opening, or another modification time: the
    // file was being written while it was copied.
    unsigned char octet = 0;
    ssize_t encore = 0;
    do {
        encore = ::pread(fd, &octet, 1, off_t(taille));
    } while (encore < 0 && errno == EINTR);
    struct ::stat apres {};
    if (encore != 0 || ::fstat(fd, &apres) != 0 || apres.st_size != avant.st_size ||
        apres.st_mtim.tv_sec != avant.st_mtim.tv_sec || apres.st_mtim.tv_nsec != avant.st_mtim.tv_nsec)
        return refus(kModifiee);
    if (::fsync(sortie.get()) != 0)
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
    // The copy is on the disk: its pages may go, so that the verifying read
    // reads what the disk holds, not the cache.
    ::posix_fadvise(sortie.get(), 0, 0, POSIX_FADV_DONTNEED);
    if (!sortie.fermer())
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1)
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
    if (digest) *digest = QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
    return true;
}

qint64 espaceLibre(const QString& dossier) {
    QString chemin = dossier;
    while (!chemin.isEmpty() && !QFileInfo(chemin).isDir()) {
        const QString parent = QFileInfo(chemin).absolutePath();
        if (parent == chemin) break;
        chemin = parent;
    }
    if (chemin.isEmpty()) return -1;
    struct ::statvfs vfs {};
    if (::statvfs(QFile::encodeName(chemin).constData(), &vfs) != 0) return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

TemporaireCopie::~TemporaireCopie() {
    if (fd_ >= 0) ::close(fd_);
}

TemporaireCopie::TemporaireCopie(TemporaireCopie&& autre) noexcept
    : chemin_(std::move(autre.chemin_)), fd_(autre.fd_) {
    autre.fd_ = -1;
}

TemporaireCopie& TemporaireCopie::operator=(TemporaireCopie&& autre) noexcept {
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        chemin_ = std::move(autre.chemin_);
        fd_ = autre.fd_;
        autre.fd_ = -1;
    }
    return *this;
}

namespace {

constexpr char kPrefixeTemporaire[] = ".ardelune-copie-";

// "<dossier>/.ardelune-copie-XXXXXX", as mkstemp and mkdtemp fill it in.
QByteArray modeleTemporaire(const QString& dossier) {
    return QFile::encodeName(dossier + QLatin1Char('/') + QLatin1String(kPrefixeTemporaire) +
                             QStringLiteral("XXXXXX"));
}

bool estTemporaireCopie(const char* nom) {
    const std::size_t p = sizeof(kPrefixeTemporaire) - 1;
    if (std::strlen(nom) != p + 6 || std::strncmp(nom, kPrefixeTemporaire, p) != 0) return false;
    for (std::size_t i = p; i < p + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(nom[i]))) return false;
    return true;
}

// Locks the new entry at `chemin` (its descriptor fd): false when a cleaner
// took it first, or removed it meanwhile.
bool tenirTemporaire(int fd, const QByteArray& chemin) {
    struct ::stat ouvert {}, nomme {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &ouvert) == 0 && ouvert.st_nlink > 0 &&
           ::lstat(chemin.constData(), &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
           ouvert.st_ino == nomme.st_ino;
}

constexpr int kEssaisTemporaire = 16;

}  // namespace

TemporaireCopie creerFichierTemporaireCopie(const QString& dossier) {
    for (int essai = 0; essai < kEssaisTemporaire; ++essai) {
        QByteArray modele = modeleTemporaire(dossier);
        const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
        if (fd < 0) return {};
        if (!tenirTemporaire(fd, modele)) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, modeFichiersNouveaux());
        return TemporaireCopie(QFile::decodeName(modele), fd);
    }
    return {};
}

TemporaireCopie creerDossierTemporaireCopie(const QString& dossier) {
    for (int essai = 0; essai < kEssaisTemporaire; ++essai) {
        QByteArray modele = modeleTemporaire(dossier);
        if (::mkdtemp(modele.data()) == nullptr) return {};
        const int fd = ::open(modele.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return {};
        if (!tenirTemporaire(fd, modele)) {
            ::close(fd);
            continue;
        }
        return TemporaireCopie(QFile::decodeName(modele), fd);
    }
    return {};
}

int retirerTemporairesCopieAbandonnes(const QString& dossier) {
    const int dfd = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    std::vector<std::string> candidats;
    if (DIR* d = ::fdopendir(::fcntl(dfd, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* e = ::readdir(d))
            if (estTemporaireCopie(e->d_name)) candidats.emplace_back(e->d_name);
        ::closedir(d);
    }
    int retires = 0;
    for (const std::string& nom : candidats) {
        const int fd = ::openat(dfd, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A live copy holds its temporary from its creation to its rename: one
        // that can be locked here was left by an import that is gone.
        struct ::stat ouvert {}, nomme {};
        if (::fstat(fd, &ouvert) == 0 && (S_ISREG(ouvert.st_mode) || S_ISDIR(ouvert.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, nom.c_str(), &nomme, AT_SYMLINK_NOFOLLOW) == 0 && ouvert.st_dev == nomme.st_dev &&
            ouvert.st_ino == nomme.st_ino) {
            std::error_code ec;
            if (S_ISREG(ouvert.st_mode) ? ::unlinkat(dfd, nom.c_str(), 0) == 0
                                        : std::filesystem::remove_all(
                                              std::filesystem::path(QFile::encodeName(dossier).toStdString()) / nom,
                                              ec) > 0 && !ec)
                ++retires;
        }
        ::close(fd);
    }
    ::close(dfd);
    return retires;
}

namespace {

// The catalogue masters of one file size, by stored quick fingerprint, and
// those whose fingerprint the catalogue does not know.
struct MaitresDeTaille {
    std::unordered_multimap<std::string, std::string> parEmpreinte;  // fingerprint -> path
    std::vector<std::string> sansEmpreinte;
};

// True when `chemin` is a regular file of `taille` bytes.
bool fichierDeTaille(const std::string& chemin, qint64 taille) {
    struct ::stat st {};
    return ::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) == taille;
}

// The look-ups of the catalogue's content for one call: the masters (those
// below `racine` only, when it is given) indexed by size, then compared by
// quick fingerprint and, with `contenuComplet`, by the SHA-256 of the whole
// content.
class RechercheJumeaux {
public:
    RechercheJumeaux(qint64* octets, bool contenuComplet) : octets_(octets), contenuComplet_(contenuComplet) {}

    void indexer(Catalog& catalogue, const std::string& racine = {}) {
        for (EmpreinteContenuEntree& e : catalogue.empreintesContenu()) {
            if (e.file_size < 1 || e.file_path.empty()) continue;
            if (!racine.empty() && e.file_path.compare(0, racine.size(), racine) != 0) continue;
            MaitresDeTaille& m = parTaille_[e.file_size];
            if (catalog_empreinte::estEmpreinteRapide(e.unique_hash))
                m.parEmpreinte.emplace(std::move(e.unique_hash), std::move(e.file_path));
            else
                m.sansEmpreinte.push_back(std::move(e.file_path));
        }
    }

    // The master holding the content of `fichier`, or null.
    const std::string* jumeau(const QString& fichier, qint64 taille) {
        const auto it = parTaille_.find(taille);
        if (it == parTaille_.end()) return nullptr;
        MaitresDeTaille& m = it->second;
        const std::string rapide = catalog_empreinte::empreinteRapide(QFile::encodeName(fichier).toStdString());
        compter(std::min<qint64>(taille, kQuickMax));
        if (rapide.empty()) return nullptr;
        QString complet;
        bool illisible = false;
        auto memeContenu = [&](const std::string& maitre) {
            // Without the whole content: the master is still there, whole.
            if (!contenuComplet_) return fichierDeTaille(maitre, taille);
            // Gone or off the local disk: passed over, never read.
            if (illisible || !surDisqueLocal(maitre)) return false;
            if (complet.isEmpty()) {
                complet = import_logic::sha256File(fichier);
                compter(taille);
                if (complet.isEmpty()) {
                    illisible = true;
                    return false;
                }
            }
            return empreinteComplete(maitre, taille) == complet;
        };
        const auto [debut, fin] = m.parEmpreinte.equal_range(rapide);
        for (auto j = debut; j != fin; ++j)
            if (memeContenu(j->second)) return &j->second;
        // Masters the catalogue has no fingerprint for get one, each once,
        // until one holds this content.
        while (!m.sansEmpreinte.empty() && !illisible) {
            std::string chemin = std::move(m.sansEmpreinte.back());
            m.sansEmpreinte.pop_back();
            if (!surDisqueLocal(chemin)) continue;
            std::string empreinte = catalog_empreinte::empreinteRapide(chemin);
            compter(std::min<qint64>(taille, kQuickMax));
            if (empreinte.empty()) continue;
            const bool candidat = empreinte == rapide;
            auto place = m.parEmpreinte.emplace(std::move(empreinte), std::move(chemin));
            if (candidat && memeContenu(place->second)) return &place->second;
        }
        return nullptr;
    }

private:
    static constexpr qint64 kQuickMax = 262144;  // bytes a quick fingerprint reads at most

    void compter(qint64 n) {
        if (octets_) *octets_ += n;
    }

    const QString& empreinteComplete(const std::string& chemin, qint64 taille) {
        auto [it, nouveau] = completes_.try_emplace(chemin);
        if (nouveau) {
            it->second = import_logic::sha256File(QFile::decodeName(QByteArray::fromStdString(chemin)));
            compter(taille);
        }
        return it->second;
    }

    qint64* octets_;
    bool contenuComplet_;
    std::unordered_map<qint64, MaitresDeTaille> parTaille_;
    std::unordered_map<std::string, QString> completes_;
};

}  // namespace

bool preparerCarte(Catalog& catalogue, QStringList& files, import_logic::BilanCarte& bilan, QStringList& extra,
                   const QString& destination, qint64 espaceLibreImpose, qint64* octetsHaches) {
    if (octetsHaches) *octetsHaches = 0;
    RechercheJumeaux recherche(octetsHaches, true);
    recherche.indexer(catalogue);
    QStringList restent;
    restent.reserve(files.size());
    for (const QString& f : files) {
        const qint64 taille = QFileInfo(f).size();
        if (recherche.jumeau(f, taille) != nullptr) {
            ++bilan.dejaAuCatalogue;
            continue;
        }
        restent << f;
        bilan.octetsACopier += taille;
    }
    files = restent;
    bilan.aCopier = int(files.size());
    bilan.octetsLibres = espaceLibreImpose >= 0 ? espaceLibreImpose : espaceLibre(destination);
    if (bilan.octetsLibres < 0) return true;
    if (bilan.octetsLibres < bilan.octetsACopier) {
        bilan.espaceInsuffisant = true;
        extra << import_logic::messageEspaceInsuffisant(bilan.octetsACopier, bilan.octetsLibres, QLocale());
        return false;
    }
    return true;
}

QStringList copiesDejaImportees(Catalog& catalogue, const QStringList& files, const QString& destination) {
    QStringList copies;
    if (destination.isEmpty()) return copies;
    const std::string racine =
        QFile::encodeName(QDir::cleanPath(QFileInfo(destination).absoluteFilePath()) + QLatin1Char('/')).toStdString();
    RechercheJumeaux recherche(nullptr, false);
    recherche.indexer(catalogue, racine);
    copies.reserve(files.size());
    for (const QString& f : files) {
        const std::string* maitre = recherche.jumeau(f, QFileInfo(f).size());
        copies << (maitre ? QFile::decodeName(QByteArray::fromStdString(*maitre)) : QString());
    }
    return copies;
}

}  // namespace vantorel
