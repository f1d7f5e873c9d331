#pragma once
// What the import worker does on the disks directly: the copy of one file in
// 4 MiB blocks with its SHA-256 computed on the way and the copy forced to
// the disk, the memory-card pre-check (photos the catalogue already holds,
// free space), the copies an earlier import made already, and the temporary
// names copies go through, held while they live and removed once abandoned.
// Worker thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>

namespace vantorel {

class Catalog;

namespace import_logic {
struct BilanCarte;
}

// What a copy needs of its run.
struct ContexteCopie {
    const std::atomic<bool>* arret = nullptr;  // stop request, read before each block
    bool verifierCopie = true;                 // compute the SHA-256 while copying
    QString racineCarte;                       // card mount path; empty when not a card
    // Called after each block written with the bytes copied so far (tests
    // use it to act between blocks).
    std::function<void(qint64)> apresBloc;
};

// True when `racineCarte` is not empty and no longer exists.
bool carteAbsente(const QString& racineCarte);

// Copies `source` onto `cible` (created or truncated, given the permissions
// 0666 less the umask), synced to the disk, its pages then dropped from the
// cache so that a verifying read reads the disk. The source must be a regular
// file (a symbolic link is followed to one; a FIFO or a device is refused at
// once); exactly the bytes of its size at opening are copied, and a source
// that grew, shrank or got another modification time meanwhile is refused.
// True when `cible` holds the whole file; *digest then receives the hex
// SHA-256 of the bytes read (of an empty input when not verifying). False
// with a reason in *erreur (context "ImportWorker"); on read failures
// *carteDisparue is set to carteAbsente(), else left as it was;
// *sourceRefusee (when given) tells a refusal of the source (not a regular
// file, changed during the copy) from the other failures. The caller removes
// `cible` after a failure.
bool copierParBlocs(const QString& source, const QString& cible, QByteArray* digest, QString* erreur,
                    bool* carteDisparue, const ContexteCopie& contexte, bool* sourceRefusee = nullptr);

// Bytes available to the user on the volume of `dossier`, measured on its
// nearest existing ancestor; negative when the system cannot tell.
qint64 espaceLibre(const QString& dossier);

// The permissions new files get here: 0666 less the process umask.
unsigned modeFichiersNouveaux();

// A copy's temporary file or a card run's temporary folder, locked (flock)
// from its creation to the end of the object, so that another import, of
// this process or another, takes it for live. Closing lets it go; nothing is
// removed. Move-only.
class TemporaireCopie {
public:
    TemporaireCopie() = default;
    TemporaireCopie(QString chemin, int fd) : chemin_(std::move(chemin)), fd_(fd) {}
    ~TemporaireCopie();
    TemporaireCopie(TemporaireCopie&& autre) noexcept;
    TemporaireCopie& operator=(TemporaireCopie&& autre) noexcept;
    TemporaireCopie(const TemporaireCopie&) = delete;
    TemporaireCopie& operator=(const TemporaireCopie&) = delete;

    // Empty when nothing could be made.
    const QString& chemin() const { return chemin_; }

private:
    QString chemin_;
    int fd_ = -1;
};

// A new empty file ".ardelune-copie-XXXXXX" in `dossier` with the
// permissions of modeFichiersNouveaux, held; empty when it cannot be made.
TemporaireCopie creerFichierTemporaireCopie(const QString& dossier);

// A new folder ".ardelune-copie-XXXXXX" in `dossier` (exactly the path made),
// held; empty when it cannot be made.
TemporaireCopie creerDossierTemporaireCopie(const QString& dossier);

// Removes from `dossier` (not below it) the files and folders
// ".ardelune-copie-XXXXXX" that no import holds: those an import left when it
// ended abruptly (killed, a power cut). The number removed.
int retirerTemporairesCopieAbandonnes(const QString& dossier);

// Copy mode: for each of `files`, in order, the catalogue photo below
// `destination` that an earlier import made of it (a master of the same size
// and quick fingerprint, catalog/quick_fingerprint.h, whose file is still
// there with that size), or an empty path. Sources are read for their
// fingerprint only; the masters are not read.
QStringList copiesDejaImportees(Catalog& catalogue, const QStringList& files, const QString& destination);

// Removes from `files` (card files, in order) those whose content the
// catalogue already holds and fills the summary's dejaAuCatalogue, aCopier,
// octetsACopier, octetsLibres and espaceInsuffisant. A catalogue master of
// the same size is compared by its stored quick fingerprint first (computed
// when unknown); contents are hashed in full only when those agree. Files
// off the local disk (network file systems, cloud placeholders) are never
// read and never match. Free space: `espaceLibreImpose` when not negative,
// else espaceLibre(destination). False, with the space message appended to
// `extra`, when the photos to copy do not fit. *octetsHaches, when given,
// receives the bytes hashed.
bool preparerCarte(Catalog& catalogue, QStringList& files, import_logic::BilanCarte& bilan, QStringList& extra,
                   const QString& destination, qint64 espaceLibreImpose, qint64* octetsHaches = nullptr);

}  // namespace vantorel
