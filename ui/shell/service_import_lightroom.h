#pragma once
// What the window asks of the Lightroom catalogue import: its modal dialog
// over the open catalogue, and the import run it starts on the window's
// import thread. None in this build: the Fichier entry stays disabled unless
// the window's Services record holds one.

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
        // What the report holds for the user to review.
        int reglagesParPhoto = 0;            // per-photo develop entries
        int collectionsDynamiquesEcartees = 0;  // smart collections not taken over
        int fichiersIntrouvables = 0;
        int fichiersManquantsIgnores = 0;
        int listeManquants = 0;               // missing files listed
        int avertissements = 0;
        int collectionsDynamiquesCreees = 0;
        QString versionCatalogue;             // Lightroom catalogue version read
        QString versionCameraRaw;
    };
    virtual Bilan bilan() const = 0;
    // Restores the catalogue from the recovery archive; false with the reason.
    using Restauration = std::function<bool(const QString& archive, QString* erreur)>;
    // The report dialog, not blocking, once the run has ended; `source` is
    // the chosen catalogue or archive. It offers `restaurer` when the report
    // names a recovery archive, labelled for a new catalogue or in place.
    virtual void montrerRapport(QWidget* parent, const QString& source, Restauration restaurer,
                                bool nouveauCatalogue) = 0;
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
    // Puts `catalogue` back in the state saved in the recovery archive.
    virtual bool restaurerArchive(Catalog& catalogue, const QString& archive, QString* message) = 0;
    // A new catalogue set built from the archive at `cible`, opened; null on
    // failure with the reason.
    virtual std::shared_ptr<Catalog> restaurerEnNouveauCatalogue(const QString& archive, const QString& cible,
                                                                 QString* message) = 0;
};

} // namespace vantorel
