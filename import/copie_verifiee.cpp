#include "import/copie_verifiee.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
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

// Hashes the blocks it is handed on a thread of its own, one at a time.
class HachageParallele {
public:
    explicit HachageParallele(EVP_MD_CTX* ctx) : ctx_(ctx), fil_([this] { boucle(); }) {}
    ~HachageParallele() {
        {
            std::lock_guard l(m_);
            fin_ = true;
        }
        cv_.notify_all();
        fil_.join();
    }
    HachageParallele(const HachageParallele&) = delete;
    HachageParallele& operator=(const HachageParallele&) = delete;

    // The block stays untouched until attendre() returns.
    void confier(const unsigned char* donnees, std::size_t n) {
        {
            std::lock_guard l(m_);
            donnees_ = donnees;
            n_ = n;
            aFaire_ = true;
        }
        cv_.notify_all();
    }
    // False when a block could not be hashed.
    bool attendre() {
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return !aFaire_; });
        return ok_;
    }

private:
    void boucle() {
        std::unique_lock l(m_);
        for (;;) {
            cv_.wait(l, [this] { return aFaire_ || fin_; });
            if (!aFaire_) return;
            const unsigned char* d = donnees_;
            const std::size_t n = n_;
            l.unlock();
            const bool r = EVP_DigestUpdate(ctx_, d, n) == 1;
            l.lock();
            ok_ = ok_ && r;
            aFaire_ = false;
            cv_.notify_all();
        }
    }

    EVP_MD_CTX* ctx_;
    std::mutex m_;
    std::condition_variable cv_;
    const unsigned char* donnees_ = nullptr;
    std::size_t n_ = 0;
    bool aFaire_ = false;
    bool fin_ = false;
    bool ok_ = true;
    std::thread fil_;  // last: starts once the rest is built
};

// Reads up to one block, less only at the end of the file.
bool lireBlocCopie(int fd, unsigned char* bloc, ssize_t* lus) {
    std::size_t total = 0;
    while (total < kBlocCopie) {
        const ssize_t n = ::read(fd, bloc + total, kBlocCopie - total);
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
                    bool* carteDisparue, const ContexteCopie& contexte) {
    auto echec = [&](const char* raison, bool lecture) {
        if (lecture && carteDisparue) *carteDisparue = carteAbsente(contexte.racineCarte);
        if (erreur) *erreur = trCopie(raison);
        return false;
    };
    DescripteurCopie entree(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (entree.get() < 0) return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture impossible sur la carte"), true);
    struct ::stat st {};
    if (::fstat(entree.get(), &st) != 0)
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture impossible sur la carte"), true);
    const qint64 taille = qint64(st.st_size);
    ::posix_fadvise(entree.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const unsigned mode = modeFichiersNouveaux();
    DescripteurCopie sortie(
        ::open(QFile::encodeName(cible).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, mode));
    if (sortie.get() < 0)
        return echec(
            QT_TRANSLATE_NOOP("ImportWorker", "écriture impossible dans la destination (droits insuffisants ?)"),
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
    qint64 total = 0;
    int courant = 0;
    ssize_t n = 0;
    if (arretDemande()) return echec(QT_TRANSLATE_NOOP("ImportWorker", "copie arrêtée"), false);
    if (!lireBlocCopie(entree.get(), blocs[courant].get(), &n))
        return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture interrompue sur la carte"), true);
    while (n > 0) {
        unsigned char* bloc = blocs[courant].get();
        if (parallele) hacheur->confier(bloc, std::size_t(n));
        if (!ecrireToutCopie(sortie.get(), bloc, std::size_t(n)))
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture interrompue (disque plein ?)"), false);
        // The disk starts writing now, while the block is hashed.
        ::sync_file_range(sortie.get(), off_t(total), off_t(n), SYNC_FILE_RANGE_WRITE);
        if (contexte.verifierCopie && !parallele && EVP_DigestUpdate(ctx.get(), bloc, std::size_t(n)) != 1)
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
        total += n;
        if (contexte.apresBloc) contexte.apresBloc(total);
        if (arretDemande()) return echec(QT_TRANSLATE_NOOP("ImportWorker", "copie arrêtée"), false);
        const int suivant = parallele ? 1 - courant : courant;
        ssize_t m = 0;
        const bool lu = lireBlocCopie(entree.get(), blocs[suivant].get(), &m);
        if (parallele && !hacheur->attendre())
            return echec(QT_TRANSLATE_NOOP("ImportWorker", "écriture non confirmée par le disque"), false);
        if (!lu) return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture interrompue sur la carte"), true);
        courant = suivant;
        n = m;
    }
    if (total != taille) return echec(QT_TRANSLATE_NOOP("ImportWorker", "lecture incomplète sur la carte"), true);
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

QString creerFichierTemporaireCopie(const QString& dossier) {
    QByteArray modele = QFile::encodeName(dossier + QStringLiteral("/.ardelune-copie-XXXXXX"));
    const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::fchmod(fd, modeFichiersNouveaux());
    if (::close(fd) != 0) {
        ::unlink(modele.constData());
        return {};
    }
    return QFile::decodeName(modele);
}

QString creerDossierTemporaireCopie(const QString& dossier) {
    QByteArray modele = QFile::encodeName(dossier + QStringLiteral("/.ardelune-copie-XXXXXX"));
    if (::mkdtemp(modele.data()) == nullptr) return {};
    return QFile::decodeName(modele);
}

namespace {

// The catalogue masters of one file size, by stored quick fingerprint, and
// those whose fingerprint the catalogue does not know.
struct MaitresDeTaille {
    std::unordered_multimap<std::string, std::string> parEmpreinte;  // fingerprint -> path
    std::vector<std::string> sansEmpreinte;
};

// The pre-check's look-ups, living for one call.
class RechercheJumeaux {
public:
    explicit RechercheJumeaux(qint64* octets) : octets_(octets) {}

    void indexer(Catalog& catalogue) {
        for (EmpreinteContenuEntree& e : catalogue.empreintesContenu()) {
            if (e.file_size < 1 || e.file_path.empty()) continue;
            MaitresDeTaille& m = parTaille_[e.file_size];
            if (catalog_empreinte::estEmpreinteRapide(e.unique_hash))
                m.parEmpreinte.emplace(std::move(e.unique_hash), std::move(e.file_path));
            else
                m.sansEmpreinte.push_back(std::move(e.file_path));
        }
    }

    bool dejaAuCatalogue(const QString& fichierCarte, qint64 taille) {
        const auto it = parTaille_.find(taille);
        if (it == parTaille_.end()) return false;
        MaitresDeTaille& m = it->second;
        const std::string rapideCarte =
            catalog_empreinte::empreinteRapide(QFile::encodeName(fichierCarte).toStdString());
        compter(std::min<qint64>(taille, kQuickMax));
        if (rapideCarte.empty()) return false;
        QString completCarte;
        bool illisible = false;
        auto memeContenu = [&](const std::string& maitre) {
            // Gone or off the local disk: passed over, never read.
            if (illisible || !surDisqueLocal(maitre)) return false;
            if (completCarte.isEmpty()) {
                completCarte = import_logic::sha256File(fichierCarte);
                compter(taille);
                if (completCarte.isEmpty()) {
                    illisible = true;
                    return false;
                }
            }
            return empreinteComplete(maitre, taille) == completCarte;
        };
        const auto [debut, fin] = m.parEmpreinte.equal_range(rapideCarte);
        for (auto j = debut; j != fin; ++j)
            if (memeContenu(j->second)) return true;
        // Masters the catalogue has no fingerprint for get one, each once,
        // until one holds this content.
        while (!m.sansEmpreinte.empty() && !illisible) {
            std::string chemin = std::move(m.sansEmpreinte.back());
            m.sansEmpreinte.pop_back();
            if (!surDisqueLocal(chemin)) continue;
            std::string rapide = catalog_empreinte::empreinteRapide(chemin);
            compter(std::min<qint64>(taille, kQuickMax));
            if (rapide.empty()) continue;
            const bool candidat = rapide == rapideCarte;
            auto place = m.parEmpreinte.emplace(std::move(rapide), std::move(chemin));
            if (candidat && memeContenu(place->second)) return true;
        }
        return false;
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
    std::unordered_map<qint64, MaitresDeTaille> parTaille_;
    std::unordered_map<std::string, QString> completes_;
};

}  // namespace

bool preparerCarte(Catalog& catalogue, QStringList& files, import_logic::BilanCarte& bilan, QStringList& extra,
                   const QString& destination, qint64 espaceLibreImpose, qint64* octetsHaches) {
    if (octetsHaches) *octetsHaches = 0;
    RechercheJumeaux recherche(octetsHaches);
    recherche.indexer(catalogue);
    QStringList restent;
    restent.reserve(files.size());
    for (const QString& f : files) {
        const qint64 taille = QFileInfo(f).size();
        if (recherche.dejaAuCatalogue(f, taille)) {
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

}  // namespace vantorel
