#pragma once
// An import service that is there but never asked to run: the window then
// offers its import entries.

#include "ui/shell/service_import.h"

namespace vantorel::testsfenetre {

struct ImportPresent : ServiceImport {
    ImportWorker* creerTravailleur(std::shared_ptr<Catalog>, const ImportOptions&) override { return nullptr; }
    ReglagesNouveauxImports reglagesNouveauxImports() override { return {}; }
    bool demander(QWidget*, const std::shared_ptr<Catalog>&, ImportRequest*) override { return false; }
};

}  // namespace vantorel::testsfenetre
