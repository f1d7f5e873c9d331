#pragma once
// Web-gallery creation as the window starts it: the gallery wizard, then the
// gallery job that renders the gallery and may publish it on its own thread.
// Supplied by the gallery code; without it "Galerie web…" stays disabled.

#include "catalog/photo_record.h"
#include "ui/shell/service_publication.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vantorel {

class Catalog;

// How a gallery run ended.
struct FinGalerieWeb {
    bool ok = false;
    QString dossier;         // the local output folder
    QString adresse;         // the public address; empty when nothing was uploaded
    QList<QString> erreurs;  // one line per problem
};

class ServiceGalerieWeb {
public:
    using Progression = std::function<void(const QString& phase, int fait, int total)>;
    using Fin = std::function<void(const FinGalerieWeb& fin)>;

    virtual ~ServiceGalerieWeb() = default;
    // The gallery wizard on the photos of the catalogue, modal; nothing when
    // cancelled.
    virtual std::optional<OptionsGaleriePubliee> choisirOptions(const QList<PhotoRecord>& photos, Catalog* catalogue,
                                                                QWidget* parent) = 0;
    // Starts a run on the job's own thread. `progression` (a total below 1:
    // a phase without a count) and then `fin`, once, are called from that
    // thread.
    virtual void demarrer(const QList<PhotoRecord>& photos, const OptionsGaleriePubliee& options,
                          Progression progression, Fin fin) = 0;
    // Asks the running run to stop; it still ends through `fin`.
    virtual void annuler() = 0;
    // True from demarrer until the run has ended.
    virtual bool enCours() const = 0;
};

}  // namespace vantorel
