#pragma once
// The export dialog as the main window uses it: set up on the batch's photos,
// run modally, then read. The window creates one per export through the
// service of its Services record; without one the export entries stay
// disabled.

#include <QDialog>

#include <memory>
#include <vector>

#include "catalog/photo_record.h"
#include "export/export_settings.h"

class QWidget;

namespace vantorel {

class DialogueExport {
public:
    virtual ~DialogueExport() = default;
    // Opens the size section on its AI upscale control.
    virtual void ouvrirAgrandissement() = 0;
    virtual void setProofPhoto(const PhotoRecord& photo) = 0;
    virtual void setSelectionPhotos(const std::vector<PhotoRecord>& photos) = 0;
    // QDialog::Accepted when the user starts the export.
    virtual int exec() = 0;
    virtual exporter::ExportSettings settings() const = 0;
    // "Après l'export :" asks to show the destination folder.
    virtual bool afficherDossierApresExport() const = 0;
};

class ServiceExport {
public:
    virtual ~ServiceExport() = default;
    // The dialog for a batch of `nombrePhotos` photos, child of parent.
    virtual std::unique_ptr<DialogueExport> creerDialogue(int nombrePhotos, QWidget* parent) = 0;
};

// The program's service: each export opens the export dialog.
std::shared_ptr<ServiceExport> serviceExportDialogue();

}  // namespace vantorel
