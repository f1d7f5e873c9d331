#pragma once
// The catalogue resources of one print job (RessourcesImpression: the looks
// of every bound photo prepared once and kept alive while the job runs) and
// the protected publication of a PDF (publierPdfProtege: written beside the
// destination, checked, then committed in one rename while the resources are
// still valid).

#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/looks/look_prepare.h"
#include "engine/model/cancel_token.h"

namespace vantorel::print {

// Prepared by one thread, then only read: valider and correspondA may run on
// several threads at once (they read the resources' current generation,
// which another thread may advance at any moment).
class RessourcesImpression {
public:
    // Replaces the whole state: prepares, in order, the look of every photo
    // bound to catalogue resources, stopping at the first failure; returns
    // valider(erreurSortie).
    bool preparer(const QList<PhotoRecord>& photos, QString* erreurSortie = nullptr);
    // True when preparation succeeded and every prepared look is still
    // usable; otherwise false with the reason in *erreurSortie (when given),
    // which is left untouched on true.
    bool valider(QString* erreurSortie = nullptr) const;
    // Same photos in the same order (id, path, develop text, ISO, the very
    // same resources object); with `exigerValidite`, also still valid.
    bool correspondA(const QList<PhotoRecord>& autres, bool exigerValidite) const;

    QList<PhotoRecord> photos;
    std::vector<engine::looks::LookPrepare> looks;  // one per bound photo, in photo order
    QString erreur;                                 // the first preparation error
};

// Writes the whole PDF to the temporary path; false with a message.
using EcrivainPdf = std::function<bool(const QString& cheminTemporaire, QString* erreur)>;

// Publishes the PDF that `ecrivain` writes at `destination`: a hidden
// ".ar-print-XXXXXX.pdf" beside it, checked to start with "%PDF-" and to end
// with "%%EOF" within its last 1,024 bytes, then copied by 1 MiB chunks into
// a save file that replaces the destination on commit. Refuses with "Export
// annulé." when `annulation` is raised, with valider's message when the
// resources changed, with "PDF écrit illisible." or the file's error text.
// On every false return the destination is as it was and no temporary file
// stays behind. The calling thread; `annulation` is only read.
bool publierPdfProtege(const QString& destination, const RessourcesImpression& ressources,
                       const EcrivainPdf& ecrivain, QString* erreur, const CancelToken* annulation);

}  // namespace vantorel::print
