#pragma once
// Photo import as the window reaches it: the service that makes the workers
// of import runs (ImportWorker, moved to a thread of its own), gives the
// develop defaults of new photos and opens the import dialog. Handed to the
// window in its Services record by the program that has the import; without
// it the window offers no import.

#include <QString>

#include <functional>
#include <memory>

#include "import/bilan_carte.h"
#include "import/import_request.h"
#include "import/import_worker.h"

class QWidget;

namespace vantorel {

class Catalog;

// The develop defaults given to new photos.
struct ReglagesNouveauxImports {
    int versionRendu = 1;
    QString dematricage;
    double exposition = 0;
    QString profilLook;
    bool correctionsObjectif = false;
};

class ServiceImport {
public:
    virtual ~ServiceImport() = default;
    // A worker without parent for one run on `catalogue`, which it keeps to
    // its end.
    virtual ImportWorker* creerTravailleur(std::shared_ptr<Catalog> catalogue, const ImportOptions& options) = 0;
    virtual ReglagesNouveauxImports reglagesNouveauxImports() = 0;
    // The import dialog over `catalogue`; false when the user starts nothing.
    virtual bool demander(QWidget* parent, const std::shared_ptr<Catalog>& catalogue, ImportRequest* demande) = 0;
};

// Ejects a memory card; the removable-volume service. `fin` is called on the
// interface thread with the outcome and its sentence.
class ServiceVolumes {
public:
    virtual ~ServiceVolumes() = default;
    virtual void ejecter(const QString& carte, std::function<void(bool reussie, const QString& message)> fin) = 0;
};

}  // namespace vantorel
