// The program's export service over the export dialog.
#include "ui/shell/service_export.h"

#include "ui/export/export_dialog.h"

namespace vantorel {

namespace {

// Forwards each call of the window's export interface unchanged to an ExportDialog it owns, so
// callers holding a DialogueExport need not include the dialog's header.
class DialogueExportProgramme final : public DialogueExport {
public:
    DialogueExportProgramme(int nombrePhotos, QWidget* parent) : dialogue_(nombrePhotos, parent) {}
    void ouvrirAgrandissement() override { dialogue_.ouvrirAgrandissement(); }
    void setProofPhoto(const PhotoRecord& photo) override { dialogue_.setProofPhoto(photo); }
    void setSelectionPhotos(const std::vector<PhotoRecord>& photos) override { dialogue_.setSelectionPhotos(photos); }
    int exec() override { return dialogue_.exec(); }
    exporter::ExportSettings settings() const override { return dialogue_.settings(); }
    bool afficherDossierApresExport() const override { return dialogue_.afficherDossierApresExport(); }

private:
    // Held by value: the dialog closes with exec but lives until this object goes, so settings()
    // can still be read in between. This object must go before the parent widget, which deletes
    // its remaining children.
    ExportDialog dialogue_;
};

class ServiceExportProgramme final : public ServiceExport {
public:
    std::unique_ptr<DialogueExport> creerDialogue(int nombrePhotos, QWidget* parent) override {
        return std::make_unique<DialogueExportProgramme>(nombrePhotos, parent);
    }
};

}  // namespace

// The service has no state of its own, so services from separate calls are interchangeable.
std::shared_ptr<ServiceExport> serviceExportDialogue() { return std::make_shared<ServiceExportProgramme>(); }

}  // namespace vantorel
