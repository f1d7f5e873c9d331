#pragma once
// The names of exported files: the name an export plans, the free name it
// takes, and the name held while its temporary file ("<name>.arl-tmp") is
// written, up to the rename that gives the file its final name. Several
// exports of one process may pick names in one folder at once: choosing a
// name and creating its temporary file are one step under a process-wide
// lock, and a name held by an export counts as taken for every other one.

#include <QDir>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vantorel::exporter::detail {

// folder/base + suffix + "." + extension; without overwrite, when a file is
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
    // numbered only while another export holds it), removes a stale
    // temporary file of that name, and creates the temporary file
    // exclusively. Nothing, with the system's reason, when it cannot.
    static std::optional<NomReserve> reserver(const QDir& dossier, const QString& base, const QString& suffixe,
                                              const QString& extension, bool overwrite, QString* raison);

    NomReserve(NomReserve&& autre) noexcept;
    NomReserve& operator=(NomReserve&&) = delete;
    NomReserve(const NomReserve&) = delete;
    ~NomReserve();

    const QString& chemin() const { return chemin_; }
    const QString& temporaire() const { return temporaire_; }

    // Renames the temporary file to the final name: with overwrite, one
    // rename(2) that replaces what is there; without, a rename that never
    // replaces a file (on a clash, the next free number). The final path in
    // *final. False when the rename fails (the temporary file is removed).
    bool finaliser(QString* final);

    // Removes the temporary file.
    void abandonner();

private:
    NomReserve(QString chemin, int numero, QString base, QString suffixe, QString extension, QDir dossier,
               bool overwrite);
    void liberer();

    QString chemin_;
    int numero_ = 1;  // 1 for the plain name, n for "-n"
    QString temporaire_;
    QString base_, suffixe_, extension_;
    QDir dossier_;
    bool overwrite_ = false;
    bool actif_ = false;  // holds the name
    bool temporaireVivant_ = false;
    std::vector<std::string> tenus_;  // the names held: the first and every one tried since
};

}  // namespace vantorel::exporter::detail
