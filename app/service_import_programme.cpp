#include "app/service_import_programme.h"

#include "import/develop_defaults.h"
#include "import/import_worker.h"
#include "ui/shell/service_import.h"

namespace vantorel {

namespace {

class ServiceImportProgramme : public ServiceImport {
public:
    ImportWorker* creerTravailleur(std::shared_ptr<Catalog> catalogue, const ImportOptions& options) override {
        return new ImportWorker(std::move(catalogue), options);
    }
    // Read again at each import, so that a change of the preferences takes
    // effect at the next one.
    ReglagesNouveauxImports reglagesNouveauxImports() override {
        ReglagesNouveauxImports r;
        r.versionRendu = versionRenduPourNouveauxImports();
        r.dematricage = dematricagePourNouveauxImports();
        r.exposition = expositionPourNouveauxImports();
        r.profilLook = profilLookPourNouveauxImports();
        r.correctionsObjectif = correctionsObjectifPourNouveauxImports();
        return r;
    }
    // This build has no import dialog yet: the window imports folders
    // (command line, watched folders) without it.
    bool demander(QWidget*, const std::shared_ptr<Catalog>&, ImportRequest*) override { return false; }
};

}  // namespace

std::shared_ptr<ServiceImport> serviceImportProgramme() { return std::make_shared<ServiceImportProgramme>(); }

}  // namespace vantorel
