#include "export/output_names.h"

#include "export/assemblage_octets.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vantorel::exporter::detail {

namespace {

// The names held by the exports of this process, as absolute clean paths.
struct NomsEnVol {
    std::mutex verrou;
    std::multiset<std::string> noms;
};

NomsEnVol& nomsEnVol() {
    static NomsEnVol* noms = new NomsEnVol;  // outlives every export thread
    return *noms;
}

// The temporary files held by the exports of this process: path -> descriptor.
struct TemporairesOuverts {
    std::mutex verrou;
    std::map<std::string, int> fds;
    std::map<int, std::string> abimes;  // descriptors whose content was left half rewritten: why
};

TemporairesOuverts& temporairesOuverts() {
    static TemporairesOuverts* t = new TemporairesOuverts;
    return *t;
}

constexpr char kSuffixeTemporaire[] = ".arl-tmp";
constexpr int kLongueurAlea = 16;

std::string nomCle(const QString& chemin) {
    return QFile::encodeName(QDir::cleanPath(QDir(chemin).absolutePath())).toStdString();
}

// An entry of any kind (a dangling link included) is at the path.
bool nomEntreePresente(const QString& chemin) {
    struct stat st {};
    return ::lstat(QFile::encodeName(chemin).constData(), &st) == 0;
}

QString nomCandidat(const QDir& dossier, const QString& base, const QString& suffixe, const QString& extension,
                    int n) {
    const QString debut = sansCaracteresDeControle(base + suffixe);
    const QString nom = n <= 1 ? debut + QLatin1Char('.') + extension
                               : debut + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + extension;
    return dossier.filePath(nom);
}

constexpr int kNomNumeroMax = 1'000'000;

// The first candidate that no export holds and no entry occupies. Under the
// lock. Empty past the last number.
QString nomLibre(const QDir& dossier, const QString& base, const QString& suffixe, const QString& extension,
                 const std::multiset<std::string>& tenus) {
    for (int n = 1; n <= kNomNumeroMax; ++n) {
        const QString p = nomCandidat(dossier, base, suffixe, extension, n);
        if (tenus.count(nomCle(p)) == 0 && !nomEntreePresente(p)) return p;
    }
    return {};
}

QString nomErrno(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool memeFichier(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "<final>.<16 hex>.arl-tmp", or "<final>.arl-tmp" as earlier versions named it.
bool estTemporaireDe(const std::string& entree, const std::string& final) {
    const std::string debut = final + ".";
    const std::size_t s = sizeof(kSuffixeTemporaire) - 1;
    if (entree == final + kSuffixeTemporaire) return true;
    if (entree.size() != debut.size() + kLongueurAlea + s || entree.compare(0, debut.size(), debut) != 0 ||
        entree.compare(entree.size() - s, s, kSuffixeTemporaire) != 0)
        return false;
    for (std::size_t i = debut.size(); i < debut.size() + kLongueurAlea; ++i)
        if (std::strchr("0123456789abcdef", entree[i]) == nullptr || entree[i] == '\0') return false;
    return true;
}

// Removes the temporary files of `final` in the folder that no process
// holds: a writer keeps its own locked from creation to rename, so one that
// can be locked here was left by a writer that is gone.
void supprimerTemporairesPerimes(int dossierFd, const std::string& final) {
    const int fdListe = ::openat(dossierFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdListe < 0) return;
    DIR* d = ::fdopendir(fdListe);
    if (d == nullptr) {
        ::close(fdListe);
        return;
    }
    std::vector<std::string> candidats;
    while (const dirent* e = ::readdir(d))
        if (estTemporaireDe(e->d_name, final)) candidats.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& nom : candidats) {
        const int fd = ::openat(dossierFd, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat ouvert {}, nomme {};
        if (::fstat(fd, &ouvert) == 0 && S_ISREG(ouvert.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dossierFd, nom.c_str(), &nomme, AT_SYMLINK_NOFOLLOW) == 0 && memeFichier(ouvert, nomme))
            ::unlinkat(dossierFd, nom.c_str(), 0);
        ::close(fd);  // releases the lock
    }
}

std::string alea() {
    unsigned char octets[kLongueurAlea / 2];
    std::size_t lu = 0;
    while (lu < sizeof(octets)) {
        const ssize_t n = ::getrandom(octets + lu, sizeof(octets) - lu, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        lu += std::size_t(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char o : octets) {
        s += kHex[o >> 4];
        s += kHex[o & 15];
    }
    return s;
}

// Creates a temporary file of `final` of its own, exclusively, and locks it.
// The descriptor, -1 with errno set when it cannot.
int creerTemporaire(int dossierFd, const std::string& final, std::string* nom) {
    for (int essai = 0; essai < 100; ++essai) {
        const std::string n = final + "." + alea() + kSuffixeTemporaire;
        const int fd = ::openat(dossierFd, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // A cleaner that locked it first takes it for stale: another name.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        *nom = n;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Takes the name `p` in the folder: its stale temporaries removed, one of this
// writer's own created and locked, the name marked in flight (the caller holds
// the set's lock). The descriptor; -1 with the reason, and the folder closed,
// when the temporary cannot be made.
int prendreNom(NomsEnVol& vol, int dossierFd, const QString& p, std::string* nomTemporaire, QString* raison) {
    const std::string final = QFile::encodeName(QFileInfo(p).fileName()).toStdString();
    supprimerTemporairesPerimes(dossierFd, final);
    const int fd = creerTemporaire(dossierFd, final, nomTemporaire);
    if (fd < 0) {
        if (raison != nullptr) *raison = nomErrno(errno);
        ::close(dossierFd);
        return -1;
    }
    vol.noms.insert(nomCle(p));
    return fd;
}

}  // namespace

QString sansCaracteresDeControle(QString texte) {
    for (QChar& c : texte)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('_');
    return texte;
}

QString cheminDeSortie(const QDir& dossier, const QString& base, const QString& suffixe, const QString& extension,
                       bool overwrite) {
    if (overwrite) return nomCandidat(dossier, base, suffixe, extension, 1);
    NomsEnVol& vol = nomsEnVol();
    std::lock_guard<std::mutex> garde(vol.verrou);
    return nomLibre(dossier, base, suffixe, extension, vol.noms);
}

QString refusSuffixe(const QString& suffixe) {
    if (suffixe.contains(QLatin1Char('/')) || suffixe.contains(QChar(u'\0')))
        return QStringLiteral("Suffixe de nom de fichier refusé : %1")
            .arg(QString(suffixe).replace(QChar(u'\0'), QStringLiteral("\\0")));
    return {};
}

int descripteurTemporaire(const std::string& chemin) {
    TemporairesOuverts& t = temporairesOuverts();
    std::lock_guard<std::mutex> garde(t.verrou);
    const auto it = t.fds.find(chemin);
    return it == t.fds.end() ? -1 : it->second;
}

namespace {

bool reecrireDepuisZero(int fd, const std::vector<std::string_view>& morceaux) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    errno = 0;
    return ecrireMorceaux(fd, morceaux);
}

}  // namespace

bool reecrireTemporaire(const std::string& chemin, const std::vector<std::string_view>& morceaux,
                        std::string_view ancien, std::string* raison) {
    const int fd = descripteurTemporaire(chemin);
    if (fd < 0) {
        if (raison != nullptr) *raison = std::strerror(EBADF);
        return false;
    }
    if (reecrireDepuisZero(fd, morceaux)) return true;
    const int e = errno != 0 ? errno : EIO;
    if (raison != nullptr) *raison = std::strerror(e);
    if (ancien.empty() || !reecrireDepuisZero(fd, {ancien})) {
        TemporairesOuverts& t = temporairesOuverts();
        std::lock_guard<std::mutex> garde(t.verrou);
        t.abimes[fd] = std::strerror(e);
    }
    return false;
}

NomReserve::NomReserve(QString chemin, int numero, QString base, QString suffixe, QString extension, QDir dossier,
                       bool overwrite, int dossierFd, int fd, QString nomTemporaire)
    : chemin_(std::move(chemin)),
      numero_(numero),
      temporaire_(dossier.filePath(nomTemporaire)),
      base_(std::move(base)),
      suffixe_(std::move(suffixe)),
      extension_(std::move(extension)),
      dossier_(std::move(dossier)),
      overwrite_(overwrite),
      actif_(true),
      temporaireVivant_(true),
      dossierFd_(dossierFd),
      fd_(fd),
      nomTemporaire_(std::move(nomTemporaire)) {
    tenus_.push_back(nomCle(chemin_));
    TemporairesOuverts& t = temporairesOuverts();
    std::lock_guard<std::mutex> garde(t.verrou);
    t.fds[QFile::encodeName(temporaire_).toStdString()] = fd_;
}

NomReserve::NomReserve(NomReserve&& a) noexcept
    : chemin_(std::move(a.chemin_)),
      numero_(a.numero_),
      temporaire_(std::move(a.temporaire_)),
      base_(std::move(a.base_)),
      suffixe_(std::move(a.suffixe_)),
      extension_(std::move(a.extension_)),
      dossier_(std::move(a.dossier_)),
      overwrite_(a.overwrite_),
      actif_(a.actif_),
      temporaireVivant_(a.temporaireVivant_),
      dossierFd_(a.dossierFd_),
      fd_(a.fd_),
      nomTemporaire_(std::move(a.nomTemporaire_)),
      tenus_(std::move(a.tenus_)) {
    a.actif_ = false;
    a.temporaireVivant_ = false;
    a.dossierFd_ = -1;
    a.fd_ = -1;
}

NomReserve::~NomReserve() {
    abandonner();
    liberer();
    if (dossierFd_ >= 0) ::close(dossierFd_);
}

std::optional<NomReserve> NomReserve::reserver(const QDir& dossier, const QString& base, const QString& suffixe,
                                               const QString& extension, bool overwrite, QString* raison) {
    const int dossierFd =
        ::open(QFile::encodeName(dossier.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossierFd < 0) {
        if (raison != nullptr) *raison = nomErrno(errno);
        return std::nullopt;
    }
    NomsEnVol& vol = nomsEnVol();
    std::lock_guard<std::mutex> garde(vol.verrou);
    for (int n = 1; n <= kNomNumeroMax; ++n) {
        const QString p = nomCandidat(dossier, base, suffixe, extension, n);
        if (vol.noms.count(nomCle(p)) != 0) continue;
        if (!overwrite && nomEntreePresente(p)) continue;
        std::string nomTemporaire;
        const int fd = prendreNom(vol, dossierFd, p, &nomTemporaire, raison);
        if (fd < 0) return std::nullopt;
        return NomReserve(p, n, base, suffixe, extension, dossier, overwrite, dossierFd, fd,
                          QFile::decodeName(QByteArray::fromStdString(nomTemporaire)));
    }
    ::close(dossierFd);
    if (raison != nullptr) *raison = QStringLiteral("aucun nom libre");
    return std::nullopt;
}

std::optional<NomReserve> NomReserve::pourChemin(const QString& chemin, QString* raison) {
    const QFileInfo info(chemin);
    const QDir dossier = info.absoluteDir();
    const int dossierFd =
        ::open(QFile::encodeName(dossier.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossierFd < 0) {
        if (raison != nullptr) *raison = nomErrno(errno);
        return std::nullopt;
    }
    const QString p = dossier.filePath(info.fileName());
    NomsEnVol& vol = nomsEnVol();
    std::lock_guard<std::mutex> garde(vol.verrou);
    std::string nomTemporaire;
    const int fd = prendreNom(vol, dossierFd, p, &nomTemporaire, raison);
    if (fd < 0) return std::nullopt;
    return NomReserve(p, 1, info.completeBaseName(), QString(), info.suffix(), dossier, true, dossierFd, fd,
                      QFile::decodeName(QByteArray::fromStdString(nomTemporaire)));
}

bool NomReserve::nomTemporaireEstLeMien() const {
    struct stat ouvert {}, nomme {};
    return fd_ >= 0 && ::fstat(fd_, &ouvert) == 0 &&
           ::fstatat(dossierFd_, QFile::encodeName(nomTemporaire_).constData(), &nomme, AT_SYMLINK_NOFOLLOW) == 0 &&
           memeFichier(ouvert, nomme);
}

void NomReserve::abandonner() {
    if (temporaireVivant_) {
        // Only the file this export created: never what took its name.
        if (nomTemporaireEstLeMien()) ::unlinkat(dossierFd_, QFile::encodeName(nomTemporaire_).constData(), 0);
        temporaireVivant_ = false;
    }
    if (fd_ >= 0) {
        {
            TemporairesOuverts& t = temporairesOuverts();
            std::lock_guard<std::mutex> garde(t.verrou);
            t.fds.erase(QFile::encodeName(temporaire_).toStdString());
            t.abimes.erase(fd_);
        }
        ::close(fd_);  // releases the lock
        fd_ = -1;
    }
}

void NomReserve::liberer() {
    if (!actif_) return;
    NomsEnVol& vol = nomsEnVol();
    std::lock_guard<std::mutex> garde(vol.verrou);
    // The temporary file's name and every final name tried.
    for (const std::string& cle : tenus_) {
        const auto it = vol.noms.find(cle);
        if (it != vol.noms.end()) vol.noms.erase(it);
    }
    actif_ = false;
}

bool NomReserve::finaliser(QString* final, QString* raison) {
    auto echec = [&](const QString& pourquoi) {
        if (raison != nullptr) *raison = pourquoi;
        abandonner();
        return false;
    };
    if (!temporaireVivant_) return echec(QStringLiteral("fichier temporaire déjà retiré"));
    std::optional<std::string> abime;
    {
        TemporairesOuverts& t = temporairesOuverts();
        std::lock_guard<std::mutex> garde(t.verrou);
        if (const auto it = t.abimes.find(fd_); it != t.abimes.end()) abime = it->second;
    }
    if (abime) return echec(QStringLiteral("fichier incomplet : %1").arg(QString::fromLocal8Bit(abime->c_str())));
    if (::fsync(fd_) != 0) return echec(nomErrno(errno));
    if (!nomTemporaireEstLeMien())
        return echec(QStringLiteral("le fichier temporaire %1 a été remplacé par un autre programme").arg(temporaire_));
    const QByteArray depuis = QFile::encodeName(nomTemporaire_);
    // After a rename that replaces nothing, the final name was made by it:
    // it holds this file, or what took the temporary's name in the instant
    // between the check above and the rename. That is refused, and an entry
    // no export delivers (a link, a folder) is taken away again. After a
    // rename that replaces, another export may already have replaced this
    // file in turn, as overwriting allows: nothing to check there.
    auto livre = [&](bool verifier) {
        struct stat ouvert {}, nomme {};
        const QByteArray vers = QFile::encodeName(QFileInfo(chemin_).fileName());
        if (verifier &&
            (::fstat(fd_, &ouvert) != 0 || ::fstatat(dossierFd_, vers.constData(), &nomme, AT_SYMLINK_NOFOLLOW) != 0 ||
             !memeFichier(ouvert, nomme))) {
            if (!S_ISREG(nomme.st_mode)) ::unlinkat(dossierFd_, vers.constData(), S_ISDIR(nomme.st_mode) ? AT_REMOVEDIR : 0);
            temporaireVivant_ = false;
            return echec(
                QStringLiteral("le fichier temporaire %1 a été remplacé par un autre programme").arg(temporaire_));
        }
        temporaireVivant_ = false;
        if (::fsync(dossierFd_) != 0) {
            const int e = errno;
            if (e != EINVAL && e != EROFS) {
                if (raison != nullptr) *raison = nomErrno(e);
                abandonner();
                return false;
            }
        }
        abandonner();  // closes the descriptor, releases the lock
        if (final != nullptr) *final = chemin_;
        return true;
    };
    if (overwrite_) {
        if (::renameat(dossierFd_, depuis.constData(), dossierFd_,
                       QFile::encodeName(QFileInfo(chemin_).fileName()).constData()) != 0)
            return echec(nomErrno(errno));
        return livre(false);
    }
    int erreur = 0;
    for (int essais = 0; essais < 1000; ++essais) {
        const QByteArray vers = QFile::encodeName(QFileInfo(chemin_).fileName());
        int r = ::renameat2(dossierFd_, depuis.constData(), dossierFd_, vers.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // A file system without the flag: a hard link never replaces either.
            r = ::linkat(dossierFd_, depuis.constData(), dossierFd_, vers.constData(), 0);
            if (r == 0) {
                ::unlinkat(dossierFd_, depuis.constData(), 0);
            } else if (errno != EEXIST) {
                // Nor hard links: the check and the rename under the lock of the names.
                NomsEnVol& vol = nomsEnVol();
                std::lock_guard<std::mutex> garde(vol.verrou);
                if (nomEntreePresente(chemin_)) {
                    errno = EEXIST;
                } else {
                    r = ::renameat(dossierFd_, depuis.constData(), dossierFd_, vers.constData());
                }
            }
        }
        if (r == 0) return livre(true);
        erreur = errno;
        if (errno != EEXIST) break;
        // Taken since it was chosen: the next free number, held as well.
        NomsEnVol& vol = nomsEnVol();
        std::lock_guard<std::mutex> garde(vol.verrou);
        int n = numero_ + 1;
        QString suivant;
        for (; n <= kNomNumeroMax; ++n) {
            suivant = nomCandidat(dossier_, base_, suffixe_, extension_, n);
            if (vol.noms.count(nomCle(suivant)) == 0 && !nomEntreePresente(suivant)) break;
        }
        if (n > kNomNumeroMax) break;
        chemin_ = suivant;
        numero_ = n;
        vol.noms.insert(nomCle(chemin_));
        tenus_.push_back(nomCle(chemin_));
    }
    return echec(erreur == EEXIST || erreur == 0 ? QStringLiteral("aucun nom libre") : nomErrno(erreur));
}

}  // namespace vantorel::exporter::detail
