#pragma once
// The assisted-sort store beside a catalogue ("<catalogue>.tri.sqlite"): the
// analyses keyed by photo id and file fingerprint, and the photos the user
// chose to keep. One object per thread; several objects may share the file
// (write-ahead log, 5000 ms busy timeout).

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "auto/tri/analyse_photo.h"

struct sqlite3;

namespace vantorel::tri {

using PaireGardee = std::pair<qint64, std::string>;

class MagasinTri {
public:
    MagasinTri() = default;
    ~MagasinTri();
    MagasinTri(const MagasinTri&) = delete;
    MagasinTri& operator=(const MagasinTri&) = delete;

    static QString cheminPourCatalogue(const QString& catalogue);

    // Opens or creates the file; false with a French text when it cannot be
    // read or was written by a newer schema (the object then stays closed).
    bool ouvrir(const QString& chemin, QString* erreur = nullptr);
    void fermer();
    bool estOuvert() const { return db_ != nullptr; }
    const QString& chemin() const { return chemin_; }

    bool exec(const char* sql, QString* erreur = nullptr) const;

    std::optional<AnalysePhoto> analyse(qint64 photoId, const std::string& empreinte) const;
    // Stores or replaces a valid analysis; false for an invalid one, a closed
    // store or a statement that does not complete (busy past the timeout).
    bool enregistrer(const AnalysePhoto& analyse);
    bool garder(qint64 photoId, const std::string& empreinte);
    bool estGardee(qint64 photoId, const std::string& empreinte) const;
    std::set<PaireGardee> gardees() const;

private:
    sqlite3* db_ = nullptr;
    QString chemin_;
};

}  // namespace vantorel::tri
