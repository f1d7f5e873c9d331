/*
 * Writes contact sheets and opens the slideshow and print dialogs for a list of photos. The
 * contact sheet is made without a dialog, by translating the window's settings and returning the
 * library's result; the other two methods block in a modal dialog until it closes.
 */
#include "app/service_impression_programme.h"

#include "print/contact_sheet.h"
#include "ui/diaporama/diaporama_dialog.h"
#include "ui/print/print_dialog.h"

namespace vantorel {

namespace {

class ServiceImpressionProgramme final : public ServiceImpression {
public:
    ResultatPlancheContact genererPlancheContact(const QList<PhotoRecord>& photos,
                                                 const ReglagesPlancheContact& r) override {
        // The settings are copied field by field, so a field added to the window's type has no
        // effect until it is copied here too. The margin is in millimetres.
        print::ContactSheetSettings s;
        s.cols = r.colonnes;
        s.rows = r.lignes;
        s.title = r.titre;
        s.captions = r.legendes;
        s.margin = r.margeMm;
        s.outputDir = r.dossier;
        s.fileName = r.nomFichier;
        const print::ContactSheetResult p = print::generateContactSheet(photos, s, nullptr);
        return {p.ok, p.path, p.error, p.pages};
    }

    void ouvrirDiaporama(QWidget* parent, const QString& cheminCatalogue, const QList<PhotoRecord>& photos) override {
        DiaporamaDialog dialogue(parent);
        dialogue.setContexte(cheminCatalogue, photos);
        dialogue.exec();
    }

    void ouvrirImpression(QWidget* parent, const QList<PhotoRecord>& photos, bool libre) override {
        PrintDialog dialogue(parent);
        dialogue.setPhotos(photos);
        // Selected after the photos are set and before the dialog opens. When libre is false, the
        // dialog keeps the layout mode it starts with.
        if (libre) dialogue.selectLayoutMode(print::Free);
        dialogue.exec();
    }
};

}  // namespace

std::shared_ptr<ServiceImpression> serviceImpressionProgramme() {
    return std::make_shared<ServiceImpressionProgramme>();
}

}  // namespace vantorel
