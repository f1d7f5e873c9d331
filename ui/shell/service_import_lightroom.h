#pragma once
// What the window asks of the Lightroom catalogue import: its modal dialog
// over the open catalogue, and the import run it starts on the window's
// import thread. None in this build: the Fichier entry stays disabled until
// a program installs one.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace vantorel {

class Catalog;

// One import, as the dialog set it up (catalogue path and options).
class ImportLightroom {
public:
    virtual ~ImportLightroom() = default;
    // Imports on the calling thread, reporting (done, total, label; a
    // negative total while unknown); stops at its next check once
    // `annulation` is raised, keeping what it imported.
    virtual void executer(const std::function<void(int, int, const QString&)>& progression,
                          const std::atomic<bool>& annulation) = 0;
    // Counts of what was imported, read once the run has ended.
    struct Bilan {
        bool reussi = false;
        int photos = 0;
        int collections = 0;
        int motsCles = 0;
        int piles = 0;
    };
    virtual Bilan bilan() const = 0;
    // The import report, modal, once the run has ended.
    virtual void montrerRapport(QWidget* parent) = 0;
};

// The user's choice in the import dialog.
struct ChoixImportLightroom {
    QString cheminCatalogue;
    // The extracted copy of a zipped backup (null otherwise): its files stay
    // on disk while a holder keeps it.
    std::shared_ptr<void> copieZip;
    std::unique_ptr<ImportLightroom> import;
};

class ServiceImportLightroom {
public:
    virtual ~ServiceImportLightroom() = default;
    // Runs the import dialog; nothing (or an empty path) when the user does
    // not start an import. The run holds the catalogue handle it is given.
    virtual ChoixImportLightroom choisir(QWidget* parent, const std::shared_ptr<Catalog>& catalogue) = 0;
};

// Installs the service used from then on (not owned; null: none).
void installerServiceImportLightroom(ServiceImportLightroom* service);
ServiceImportLightroom* serviceImportLightroom();

} // namespace vantorel
