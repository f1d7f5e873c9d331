#pragma once
// The names of exported files: the name an export plans, the free name it
// takes, and the name held while its temporary file is written, up to the
// rename that gives the file its final name. Several exports of one process
// may pick names in one folder at once: choosing a name and creating its
// temporary file are one step under a process-wide lock, and a name held by
// an export counts as taken for every other one. Across programs, each
// temporary file has a name of its own ("<name>.<16 hex>.arl-tmp", created
// exclusively) and stays locked (flock) by its writer from creation to
// rename: a temporary file is removed as stale only when no one holds it.

#include <QDir>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::exporter::detail {

// The text with every control character (C0, DEL, C1) and line or
// paragraph separator replaced by "_": a name part that a file manager, a
// shell or a list of files would show broken or take for two.
QString sansCaracteresDeControle(QString texte);

// folder/base + suffix + "." + extension, base and suffix without their
// control characters (sansCaracteresDeControle); without overwrite, when a file is
// there or another export of this process holds that name, the first of
// base + suffix + "-2", "-3"... that is neither.
QString cheminDeSortie(const QDir& dossier, const QString& base, const QString& suffixe, const QString& extension,
                       bool overwrite);

// The suffix refusal: a suffix holding "/" or NUL would put the file
// elsewhere. The message "Suffixe de nom de fichier refusé : %1", else empty.
QString refusSuffixe(const QString& suffixe);

// A final name held by this export, with its temporary file created. Moved,
// never copied; the destructor releases the name and removes the temporary
// file unless it was renamed.
class NomReserve {
public:
    // Chooses the name as cheminDeSortie does (overwrite: the plain name,
    // numbered only while another export holds it), removes the temporary
    // files of that name that no process holds, and creates its own
    // temporary file exclusively, locked. Nothing, with the system's reason,
    // when it cannot.
    static std::optional<NomReserve> reserver(const QDir& dossier, const QString& base, const QString& suffixe,
                                              const QString& extension, bool overwrite, QString* raison);
    // For a writer handed its exact path: the temporary file of `chemin`,
    // which finaliser renames over whatever is there.
    static std::optional<NomReserve> pourChemin(const QString& chemin, QString* raison);

    NomReserve(NomReserve&& autre) noexcept;
    NomReserve& operator=(NomReserve&&) = delete;
    NomReserve(const NomReserve&) = delete;
    ~NomReserve();

    const QString& chemin() const { return chemin_; }
    const QString& temporaire() const { return temporaire_; }
    // The temporary file, open for reading and writing from its creation to
    // finaliser or abandonner; the writers write through it, never through
    // the name. Borrowed: -1 once finished.
    int descripteur() const { return fd_; }

    // Flushes the temporary file to the disk, checks that its name still
    // holds it, and renames it to the final name: with overwrite, one rename
    // that replaces what is there; without, a rename that never replaces a
    // file (on a clash, the next free number). Then flushes the folder. The
    // final path in *final. False when any step fails, with the system's
    // reason in *raison (the temporary file is removed).
    bool finaliser(QString* final, QString* raison = nullptr);

    // Removes the temporary file.
    void abandonner();

private:
    NomReserve(QString chemin, int numero, QString base, QString suffixe, QString extension, QDir dossier,
               bool overwrite, int dossierFd, int fd, QString nomTemporaire);
    void liberer();
    bool nomTemporaireEstLeMien() const;

    QString chemin_;
    int numero_ = 1;  // 1 for the plain name, n for "-n"
    QString temporaire_;
    QString base_, suffixe_, extension_;
    QDir dossier_;
    bool overwrite_ = false;
    bool actif_ = false;  // holds the name
    bool temporaireVivant_ = false;
    int dossierFd_ = -1;  // the folder, for every step by name inside it
    int fd_ = -1;         // the temporary file, locked
    QString nomTemporaire_;  // its name in the folder
    std::vector<std::string> tenus_;  // the names held: the first and every one tried since
};

// The descriptor of a temporary file that an export of this process holds,
// by its path (as NomReserve::temporaire gives it); -1 for any other path.
// Borrowed: valid while that export holds its name. The writers that are
// handed a path look here first, so that they write through the descriptor
// that created the file and never reopen its name.
int descripteurTemporaire(const std::string& chemin);

// Rewrites a temporary file held by this process (descripteurTemporaire(chemin)
// >= 0) in place through its descriptor with the pieces. When they cannot be
// written whole, the former content `ancien` is put back; when there is none
// (empty) or that fails as well, the export's finaliser refuses the file.
// False with the system's reason.
bool reecrireTemporaire(const std::string& chemin, const std::vector<std::string_view>& morceaux,
                        std::string_view ancien, std::string* raison);

}  // namespace vantorel::exporter::detail
