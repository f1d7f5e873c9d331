#include "export/output_names.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    const QString nom = n <= 1 ? base + suffixe + QLatin1Char('.') + extension
                               : base + suffixe + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + extension;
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

}  // namespace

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

NomReserve::NomReserve(QString chemin, int numero, QString base, QString suffixe, QString extension, QDir dossier,
                       bool overwrite)
    : chemin_(std::move(chemin)),
      numero_(numero),
      temporaire_(chemin_ + QStringLiteral(".arl-tmp")),
      base_(std::move(base)),
      suffixe_(std::move(suffixe)),
      extension_(std::move(extension)),
      dossier_(std::move(dossier)),
      overwrite_(overwrite),
      actif_(true),
      temporaireVivant_(true) {
    tenus_.push_back(nomCle(chemin_));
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
      tenus_(std::move(a.tenus_)) {
    a.actif_ = false;
    a.temporaireVivant_ = false;
}

NomReserve::~NomReserve() {
    abandonner();
    liberer();
}

std::optional<NomReserve> NomReserve::reserver(const QDir& dossier, const QString& base, const QString& suffixe,
                                               const QString& extension, bool overwrite, QString* raison) {
    NomsEnVol& vol = nomsEnVol();
    std::lock_guard<std::mutex> garde(vol.verrou);
    for (int n = 1; n <= kNomNumeroMax; ++n) {
        const QString p = nomCandidat(dossier, base, suffixe, extension, n);
        if (vol.noms.count(nomCle(p)) != 0) continue;
        if (!overwrite && nomEntreePresente(p)) continue;
        // Not held by this process: a temporary file of that name is stale.
        const QByteArray temporaire = QFile::encodeName(p + QStringLiteral(".arl-tmp"));
        ::unlink(temporaire.constData());
        const int fd = ::open(temporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another process took it in between
            if (raison != nullptr) *raison = nomErrno(errno);
            return std::nullopt;
        }
        ::close(fd);
        vol.noms.insert(nomCle(p));
        return NomReserve(p, n, base, suffixe, extension, dossier, overwrite);
    }
    if (raison != nullptr) *raison = QStringLiteral("aucun nom libre");
    return std::nullopt;
}

void NomReserve::abandonner() {
    if (!temporaireVivant_) return;
    ::unlink(QFile::encodeName(temporaire_).constData());
    temporaireVivant_ = false;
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

bool NomReserve::finaliser(QString* final) {
    if (!temporaireVivant_) return false;
    const QByteArray depuis = QFile::encodeName(temporaire_);
    if (overwrite_) {
        if (::rename(depuis.constData(), QFile::encodeName(chemin_).constData()) != 0) {
            abandonner();
            return false;
        }
        temporaireVivant_ = false;
        if (final != nullptr) *final = chemin_;
        return true;
    }
    for (int essais = 0; essais < 1000; ++essais) {
        const QByteArray vers = QFile::encodeName(chemin_);
        int r = ::renameat2(AT_FDCWD, depuis.constData(), AT_FDCWD, vers.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // A file system without the flag: a hard link never replaces either.
            r = ::link(depuis.constData(), vers.constData());
            if (r == 0) {
                ::unlink(depuis.constData());
            } else if (errno != EEXIST) {
                // Nor hard links: the check and the rename under the lock of the names.
                NomsEnVol& vol = nomsEnVol();
                std::lock_guard<std::mutex> garde(vol.verrou);
                if (nomEntreePresente(chemin_)) {
                    errno = EEXIST;
                } else {
                    r = ::rename(depuis.constData(), vers.constData());
                }
            }
        }
        if (r == 0) {
            temporaireVivant_ = false;
            if (final != nullptr) *final = chemin_;
            return true;
        }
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
    abandonner();
    return false;
}

}  // namespace vantorel::exporter::detail
